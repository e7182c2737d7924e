#include "Platform/Linux/PathWalk.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Platform/Linux/HomeFolder.h"
#include "Utilities/PathComponents.h"

namespace quillmere::PathWalk {

namespace {

constexpr int kMaxLinks = 40; // the kernel's own limit on links followed in one path

// A folder reached by a walk: open (O_PATH), with the real components of its path. A walk kept out
// of a volume also holds the components it did not walk, the first of them the one it stopped at.
struct Reached {
    UniqueFd at;
    std::vector<std::string> real;
    std::vector<std::string> unwalked;
};

UniqueFd openRoot() { return UniqueFd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)); }

// The folder `name` of the open folder, opened as a walk opens it. Where `mount` holds the id of
// the mount the open folder is on, it is kept when the step stays on that mount and forgotten when
// it crosses onto another (or can't tell), so a walk asks each folder's mount only where it may
// have changed.
UniqueFd openStep(int folderFd, const std::string& name, std::optional<uint64_t>* mount) {
    constexpr int kFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    if (mount && *mount) {
        open_how how{.flags = kFlags, .mode = 0, .resolve = RESOLVE_NO_XDEV};
        const long fd = ::syscall(SYS_openat2, folderFd, name.c_str(), &how, sizeof how);
        if (fd >= 0) return UniqueFd(static_cast<int>(fd));
        // Anything but another mount, or a kernel that can't tell (before 5.6), is the step's own
        // failure, the walk still in the same folder.
        if (errno != EXDEV && errno != ENOSYS && errno != EPERM) return {};
        mount->reset();
    }
    return UniqueFd(::openat(folderFd, name.c_str(), kFlags));
}

// What a link opened with O_PATH | O_NOFOLLOW says; empty with errno set when it can't be read.
std::string linkTarget(int linkFd) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(linkFd, "", target.data(), target.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < target.size()) {
            target.resize(static_cast<size_t>(n));
            if (target.empty()) errno = ENOENT;
            return target;
        }
        target.resize(target.size() * 2);
    }
}

std::string joined(const std::vector<std::string>& parts) {
    if (parts.empty()) return "/";
    std::string out;
    for (const auto& part : parts) out.append("/").append(part);
    return out;
}

// Walks the path into `reached`: 0, or the errno of the first step that failed, EREMOTE where
// `reach` keeps it out of a volume. Only the last component may name something other than a folder.
int walk(std::string_view path, Reached& reached, VolumeReach* reach = nullptr) {
    reached.at = openRoot();
    reached.real.clear();
    if (!reached.at) return errno;
    std::vector<std::string> pending; // the next component last
    auto push = [&pending](std::string_view text) {
        const auto parts = pathComponents(text);
        for (auto part = parts.rbegin(); part != parts.rend(); ++part) pending.emplace_back(*part);
    };
    push(path);
    int links = 0;
    // The mount the folder reached is on, once a look has told it and while the walk stays there.
    std::optional<uint64_t> mount;
    const bool wary = reach && reach->anyDistant();
    while (!pending.empty()) {
        const std::string part = std::move(pending.back());
        pending.pop_back();
        if (part == ".") continue;
        if (part == "..") {
            // The folder reached is real, so its ".." is the one its path names ("/" at the top).
            if (reached.real.empty()) continue;
            UniqueFd up(::openat(reached.at.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!up) return errno;
            reached.at = std::move(up);
            reached.real.pop_back();
            mount.reset();
            continue;
        }
        // Where no volume that may not answer is mounted, nothing is asked.
        if (wary && !reach->mayEnter(reached.at.get(), joined(reached.real), part, &mount)) {
            reached.unwalked.push_back(part);
            reached.unwalked.insert(reached.unwalked.end(), pending.rbegin(), pending.rend());
            return EREMOTE;
        }
        // A folder, the common case, opens as one; only what doesn't is looked at.
        UniqueFd next = openStep(reached.at.get(), part, wary ? &mount : nullptr);
        if (next) {
            reached.at = std::move(next);
            reached.real.push_back(part);
            continue;
        }
        if (errno != ENOTDIR && errno != ELOOP) return errno;
        struct stat st {};
        next = UniqueFd(::openat(reached.at.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!next || ::fstat(next.get(), &st) != 0) return errno;
        if (S_ISLNK(st.st_mode)) {
            if (++links > kMaxLinks) return ELOOP;
            const std::string target = linkTarget(next.get());
            if (target.empty()) return errno;
            if (target.front() == '/') {
                reached.at = openRoot();
                reached.real.clear();
                mount.reset();
                if (!reached.at) return errno;
            }
            push(target);
            continue;
        }
        if (!pending.empty()) return ENOTDIR;
        reached.at = std::move(next);
        reached.real.push_back(part);
        mount.reset();
    }
    return 0;
}

} // namespace

std::optional<Folder> openFolder(const std::string& path, int flags) { return openFolder(path, flags, nullptr); }

std::optional<Folder> openFolder(const std::string& path, int flags, VolumeReach* reach) {
    Reached reached;
    if (const int error = walk(path, reached, reach); error != 0) {
        errno = error;
        return std::nullopt;
    }
    UniqueFd fd(::openat(reached.at.get(), ".", flags | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return std::nullopt;
    return Folder{.fd = std::move(fd), .real = joined(reached.real)};
}

std::optional<std::string> real(const std::string& path, VolumeReach* reach) {
    Reached reached;
    if (const int error = walk(path, reached, reach); error == EREMOTE) {
        // As far as it went, the rest as written.
        std::string rest;
        for (const auto& part : reached.unwalked) rest.append("/").append(part);
        return RealPath::standardized(joined(reached.real) + rest);
    } else if (error != 0) {
        errno = error;
        return std::nullopt;
    }
    return joined(reached.real);
}

int lstat(const std::string& path, struct stat& st) {
    if (::lstat(path.c_str(), &st) == 0) return 0;
    if (errno != ENAMETOOLONG) return errno;
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? std::string() : path.substr(slash + 1);
    Reached reached;
    // A path that ends in a name stats that name itself, a link as a link.
    const bool named = !name.empty() && name != "." && name != "..";
    if (const int error = walk(named ? std::string_view(path).substr(0, slash) : std::string_view(path), reached);
        error != 0)
        return error;
    const int done = named ? ::fstatat(reached.at.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW)
                           : ::fstat(reached.at.get(), &st);
    return done == 0 ? 0 : errno;
}

int openForReading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != ENAMETOOLONG) return fd;
    auto folder = openFolder(path, O_RDONLY);
    return folder ? folder->fd.release() : -1;
}

} // namespace quillmere::PathWalk
