#include "Platform/Linux/Trash.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "Platform/Linux/ErrorText.h"
#include "Platform/Linux/MountInfo.h"
#include "Platform/Linux/SafeRename.h"
#include "Platform/Linux/TreeRemoval.h"
#include "Platform/Linux/UniqueFd.h"
#include "Utilities/PercentEncoding.h"

namespace quillmere::Trash {

namespace {

constexpr int kMaxNumber = 10'000;
constexpr std::string_view kInfoSuffix = ".trashinfo";

// mkdir -p; the folders made get `mode`.
int makeFolders(const std::string& path, mode_t mode) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    const auto slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        if (const int error = makeFolders(path.substr(0, slash), mode); error != 0) return error;
    if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return errno;
    return 0;
}

// A subfolder of an open trash folder, made when missing; never through a link.
UniqueFd openSubfolder(int trashFd, const char* name, int& error) {
    if (::mkdirat(trashFd, name, 0700) != 0 && errno != EEXIST) {
        error = errno;
        return {};
    }
    UniqueFd fd(::openat(trashFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) error = errno;
    return fd;
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Moves the entry into one trash folder; the recorded path is `recorded`. 0 or an errno.
int place(int parentFd, const std::string& name, int trashFd, const std::string& trashPath, const std::string& recorded,
          Date deletionDate, std::string& location) {
    int error = 0;
    UniqueFd files = openSubfolder(trashFd, "files", error);
    if (!files) return error;
    UniqueFd info = openSubfolder(trashFd, "info", error);
    if (!info) return error;
    const std::string text = infoText(recorded, deletionDate);
    for (int number = 1; number <= kMaxNumber; ++number) {
        const std::string candidate = storedName(name, number);
        const std::string infoName = candidate + std::string(kInfoSuffix);
        // The info file claims the name: O_EXCL, so two trashing at once never share one.
        UniqueFd infoFile(::openat(info.get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                   0600));
        if (!infoFile) {
            if (errno == EEXIST) continue;
            return errno;
        }
        const bool written = writeAll(infoFile.get(), text);
        const int writeError = errno;
        infoFile.reset();
        if (!written) {
            ::unlinkat(info.get(), infoName.c_str(), 0);
            return writeError != 0 ? writeError : EIO;
        }
        const int moved = SafeRename::move(parentFd, name.c_str(), files.get(), candidate.c_str());
        if (moved == 0) {
            location = trashPath + "/files/" + candidate;
            return 0;
        }
        ::unlinkat(info.get(), infoName.c_str(), 0);
        if (moved != EEXIST) return moved;
    }
    return EEXIST;
}

// The top folder of the mount holding the open folder `parentFd` at `parentPath`: its mount point
// in mountinfo, found by the folder's mount id, else the longest mount point above the path.
// Without mountinfo, the highest ancestor on the same device.
std::string topFolder(int parentFd, const std::string& parentPath, dev_t device) {
    const auto mounts = MountInfo::read();
    struct statx sx {};
    if (::statx(parentFd, "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) == 0 && (sx.stx_mask & STATX_MNT_ID) != 0)
        for (const auto& mount : mounts)
            if (static_cast<uint64_t>(mount.mountID) == sx.stx_mnt_id) return mount.mountPoint;
    if (const MountEntry* holder = MountInfo::holding(mounts, parentPath)) return holder->mountPoint;

    std::string top = parentPath;
    while (top != "/") {
        const auto slash = top.rfind('/');
        const std::string up = slash == 0 ? "/" : top.substr(0, slash);
        struct stat st {};
        if (::stat(up.c_str(), &st) != 0 || st.st_dev != device) break;
        top = up;
    }
    return top;
}

// A usable per-user trash folder of a volume: a real folder, ours, not a link.
UniqueFd openOwnFolder(int parentFd, const char* name, int& error) {
    if (::mkdirat(parentFd, name, 0700) != 0 && errno != EEXIST) {
        error = errno;
        return {};
    }
    UniqueFd fd(::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        error = errno;
        return {};
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || st.st_uid != ::getuid()) {
        error = EPERM;
        return {};
    }
    return fd;
}

} // namespace

std::string homeTrash(const Env& env) { return env.dataHome + "/Trash"; }

std::string infoText(std::string_view path, Date deletionDate) {
    const auto seconds = static_cast<time_t>(deletionDate);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    return fmt::format("[Trash Info]\nPath={}\nDeletionDate={:04}-{:02}-{:02}T{:02}:{:02}:{:02}\n",
                       PercentEncoding::encode(path), local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                       local.tm_hour, local.tm_min, local.tm_sec);
}

std::string storedName(const std::string& name, int number) {
    // The extension is what follows the last dot, unless that dot starts the name.
    const auto dot = name.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > 0 && dot + 1 < name.size();
    std::string stem = hasExtension ? name.substr(0, dot) : name;
    std::string extension = hasExtension ? name.substr(dot) : std::string();
    const std::string numbered = number <= 1 ? std::string() : fmt::format(" {}", number);
    // The info file's name must fit too.
    constexpr size_t kLongest = NAME_MAX - kInfoSuffix.size();
    if (stem.size() + numbered.size() + extension.size() > kLongest) {
        // An extension too long to keep is no extension worth keeping.
        if (extension.size() + numbered.size() > kLongest / 2) {
            stem += extension;
            extension.clear();
        }
        size_t keep = kLongest - numbered.size() - extension.size();
        // Never in the middle of a character.
        while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80) --keep;
        stem.resize(keep);
    }
    return stem + numbered + extension;
}

Result moveAt(int parentFd, const std::string& parentPath, const std::string& name, const Env& env, Date deletionDate) {
    struct stat item {};
    struct stat parent {};
    if (::fstatat(parentFd, name.c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0) return {.error = errorText(errno)};
    if (::fstat(parentFd, &parent) != 0) return {.error = errorText(errno)};
    // A mount point cannot be renamed.
    if (item.st_dev != parent.st_dev) return {.error = errorText(EBUSY)};
    const std::string original = (parentPath == "/" ? std::string() : parentPath) + "/" + name;

    Result result;
    const std::string home = homeTrash(env);
    if (const int made = makeFolders(home, 0700); made != 0) return {.error = errorText(made)};
    UniqueFd homeFd(::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat homeStat {};
    if (homeFd && ::fstat(homeFd.get(), &homeStat) == 0 && homeStat.st_dev == item.st_dev) {
        const int error = place(parentFd, name, homeFd.get(), home, original, deletionDate, result.location);
        // One file system mounted twice still refuses the rename: go to the volume's trash.
        if (error != EXDEV) {
            if (error != 0) result.error = errorText(error);
            return result;
        }
    }

    const std::string top = topFolder(parentFd, parentPath, item.st_dev);
    UniqueFd topFd(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!topFd) return {.error = errorText(errno)};
    // Relative to the top, as the volume may be mounted elsewhere next time.
    const std::string recorded = top == "/"                          ? original.substr(1)
                                 : original.starts_with(top + "/") ? original.substr(top.size() + 1)
                                                                   : original;
    const std::string uid = std::to_string(::getuid());
    const std::string base = top == "/" ? std::string() : top;
    int lastError = ENOENT;

    // An administrator's shared .Trash is used only when it is a real folder with the sticky bit.
    struct stat shared {};
    if (::fstatat(topFd.get(), ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(shared.st_mode) &&
        (shared.st_mode & S_ISVTX) != 0) {
        UniqueFd sharedFd(::openat(topFd.get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (sharedFd) {
            if (UniqueFd own = openOwnFolder(sharedFd.get(), uid.c_str(), lastError)) {
                const int error = place(parentFd, name, own.get(), base + "/.Trash/" + uid, recorded, deletionDate,
                                        result.location);
                if (error == 0) return result;
                lastError = error;
            }
        }
    }
    const std::string own = ".Trash-" + uid;
    if (UniqueFd ownFd = openOwnFolder(topFd.get(), own.c_str(), lastError)) {
        const int error = place(parentFd, name, ownFd.get(), base + "/" + own, recorded, deletionDate, result.location);
        if (error == 0) return result;
        lastError = error;
    }
    return {.error = fmt::format("The volume at {} has no Trash that can take this item ({}).", top,
                                 errorText(lastError))};
}

std::optional<std::string> empty(const Env& env) {
    UniqueFd trash(::open(homeTrash(env).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!trash) return errno == ENOENT ? std::nullopt : std::optional(errorText(errno));
    int first = 0;
    auto keep = [&first](int error) {
        if (first == 0 && error != 0) first = error;
    };

    UniqueFd files(::openat(trash.get(), "files", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (files) keep(TreeRemoval::removeContents(files.get()));
    else if (errno != ENOENT) keep(errno);

    // An item that could not be deleted keeps its info, so it still shows in the Trash.
    UniqueFd info(::openat(trash.get(), "info", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (info) {
        std::vector<std::string> gone;
        if (const UniqueDir dir = UniqueDir::adopt(::dup(info.get()))) {
            while (const dirent* entry = ::readdir(dir.get())) {
                const std::string_view infoName(entry->d_name);
                if (infoName.size() <= kInfoSuffix.size() || !infoName.ends_with(kInfoSuffix)) continue;
                const std::string itemName(infoName.substr(0, infoName.size() - kInfoSuffix.size()));
                struct stat st {};
                if (!files || ::fstatat(files.get(), itemName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                    gone.emplace_back(infoName);
            }
        }
        for (const auto& infoName : gone)
            if (::unlinkat(info.get(), infoName.c_str(), 0) != 0) keep(errno);
    } else if (errno != ENOENT) {
        keep(errno);
    }

    if (::unlinkat(trash.get(), "directorysizes", 0) != 0 && errno != ENOENT) keep(errno);
    if (first == 0) return std::nullopt;
    return errorText(first);
}

} // namespace quillmere::Trash
