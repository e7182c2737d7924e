#include "Storage/StorageCleaner.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "Platform/Command.h"
#include "Platform/Linux/ErrorText.h"
#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/MountInfo.h"
#include "Platform/Linux/Trash.h"
#include "Platform/Linux/TreeRemoval.h"
#include "Platform/Linux/UniqueFd.h"
#include "Storage/FolderAccess.h"
#include "Utilities/PathComponents.h"
#include "Utilities/UTF8.h"

namespace quillmere::StorageCleaner {

// The places the rules protect, written from one form of the home folder.
struct Places {
    std::string home;
    std::string trash;                              // the home trash
    Trash::Trashes trashes;                         // which paths lie in one of the user's Trashes
    std::set<std::string, std::less<>> homeFolders; // names directly in home
    std::vector<std::string> subtrees;              // absolute
};

namespace {

constexpr std::string_view kNotAbsolute = "Not an absolute path.";
constexpr std::string_view kNotAPath = "Not a valid path.";
constexpr std::string_view kTopLevel = "This is a top-level folder.";
constexpr std::string_view kWholeApps = "Only whole apps can be removed from /Applications.";
constexpr std::string_view kOutsideHome = "Files outside your home folder aren't touched.";
constexpr std::string_view kNeeded = "Linux or another app needs this location.";
constexpr std::string_view kHidden = "Hidden configuration items in your home folder are kept.";
constexpr std::string_view kTopLibrary = "This is a top-level Library folder.";
constexpr std::string_view kResolvesOutside = "This location resolves outside your home folder.";
constexpr std::string_view kChanged = "This location changed while it was being checked.";
constexpr std::string_view kTrashNeeds = "The Trash needs this location.";

constexpr size_t kOutputTail = 600;
// What a run keeps of a tool's output: far more than the characters shown, so blanks at its end
// still leave them, and never the whole of a tool that prints gigabytes.
constexpr size_t kOutputKept = 64 * 1024;

constexpr std::array kProtectedHomeFolders{"Desktop", "Documents", "Downloads", "Library",   "Movies",   "Music",
                                           "Pictures", "Public",   "Applications", ".Trash", "Videos", "Templates"};
constexpr std::array kAllowedHomeDotFolders{".npm",  ".cache",    ".gradle",   ".bun",     ".yarn",
                                            ".pnpm-store", ".cargo", ".orbstack", ".colima", ".ollama",
                                            ".lmstudio",   ".nvm",   ".m2"};
constexpr std::array kProtectedSubtrees{"/.ssh",
                                        "/.gnupg",
                                        "/Library/Keychains",
                                        "/Library/Mobile Documents",
                                        "/Library/CloudStorage",
                                        "/Library/Preferences",
                                        "/Library/Mail",
                                        "/.pki",
                                        "/.local/share/keyrings",
                                        "/.password-store",
                                        "/.config",
                                        "/.mozilla",
                                        "/.thunderbird"};

bool startsWith(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }

// "." and empty components dropped, ".." taken back, no trailing slash; "/" when nothing is left.
std::string standardized(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    if (parts.empty()) return "/";
    std::string out;
    for (const auto part : parts) {
        out.push_back('/');
        out.append(part);
    }
    return out;
}

// Every link resolved in the part of the path that exists; the rest appended as written.
std::string resolved(const std::string& standard) {
    std::string head = standard;
    std::string tail;
    for (;;) {
        if (char* real = ::realpath(head.c_str(), nullptr)) {
            std::string out(real);
            std::free(real);
            if (out == "/" && !tail.empty()) return tail;
            return out + tail;
        }
        if (head == "/") return standard;
        const auto slash = head.rfind('/');
        tail = head.substr(slash) + tail;
        head = slash == 0 ? "/" : head.substr(0, slash);
    }
}

std::vector<std::string> mountPoints() {
    std::vector<std::string> points;
    for (auto& mount : MountInfo::read()) points.push_back(std::move(mount.mountPoint));
    return points;
}

Places places(const Env& env, bool resolveLinks, const std::vector<std::string>& mounts) {
    const std::string home = standardized(env.home);
    const std::string standardTrash = standardized(Trash::homeTrash(env));
    const std::string trash = resolveLinks ? resolved(standardTrash) : standardTrash;
    Places out{.home = resolveLinks ? resolved(home) : home, .trash = trash,
               .trashes = Trash::Trashes(trash, mounts, ::getuid())};
    out.homeFolders.insert(kProtectedHomeFolders.begin(), kProtectedHomeFolders.end());
    const UserDirs& dirs = env.userDirs;
    for (const auto* dir : {&dirs.desktop, &dirs.download, &dirs.documents, &dirs.music, &dirs.pictures, &dirs.videos,
                            &dirs.templates, &dirs.publicShare}) {
        const std::string folder = standardized(*dir);
        if (folder != home && StoragePath::parent(folder) == home) out.homeFolders.insert(StoragePath::lastComponent(folder));
    }
    std::vector<std::string> subtrees;
    for (const auto* suffix : kProtectedSubtrees) subtrees.push_back(home + suffix);
    // The same places where the XDG variables move them, when that is inside home.
    for (const auto& moved : {standardized(env.configHome), standardized(env.dataHome) + "/keyrings"})
        if (startsWith(moved, home + "/")) subtrees.push_back(moved);
    for (auto& subtree : subtrees) out.subtrees.push_back(resolveLinks ? resolved(subtree) : std::move(subtree));
    return out;
}

// Rules 4 to 9 on one form of the path: a decision, or none when they let it through.
std::optional<Verdict> judge(const std::string& path, const Places& at) {
    const std::string& home = at.home;
    if (path == "/" || path == home) return Verdict::refuse(std::string(kTopLevel));
    if (startsWith(path, "/Applications/")) {
        const auto parts = pathComponents(std::string_view(path).substr(14));
        if (parts.size() == 1 && parts.front().ends_with(".app")) return Verdict::allow();
        return Verdict::refuse(std::string(kWholeApps));
    }
    const bool inHome = home != "/" && startsWith(path, home + "/");
    // The user's own Trashes are theirs wherever XDG_DATA_HOME or a volume puts them.
    const auto trash = at.trashes.locate(path);
    const bool inOwnTrash = trash && !trash->shared;
    if (!inHome && !inOwnTrash) return Verdict::refuse(std::string(kOutsideHome));
    for (const auto& subtree : at.subtrees)
        if (path == subtree || startsWith(path, subtree + "/")) return Verdict::refuse(std::string(kNeeded));
    // Taking away a trash's own folder, "info" above all, would strand what it holds.
    if (trash && !trash->isTrashedItem()) return Verdict::refuse(std::string(kTrashNeeds));
    if (!inHome) return std::nullopt; // the rules below are about home's own folders
    const auto below = pathComponents(std::string_view(path).substr(home.size() + 1));
    if (below.size() == 1) {
        const std::string_view name = below.front();
        if (at.homeFolders.contains(name))
            return Verdict::refuse(fmt::format("\u201C{}\u201D is a standard Linux folder.", name));
        if (name.starts_with('.') &&
            std::find(kAllowedHomeDotFolders.begin(), kAllowedHomeDotFolders.end(), name) == kAllowedHomeDotFolders.end())
            return Verdict::refuse(std::string(kHidden));
    }
    if (below.size() == 2 && (below.front() == "Library" || below.front() == ".local"))
        return Verdict::refuse(std::string(kTopLibrary));
    return std::nullopt;
}

// Whether `path` names the open folder now: each of its components opened in turn without
// following a link, ending at the folder's own inode.
bool namesFolder(const std::string& path, int folderFd) {
    UniqueFd at(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (const auto part : pathComponents(path)) {
        if (!at) return false;
        at = UniqueFd(::openat(at.get(), std::string(part).c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    struct stat reached {};
    struct stat folder {};
    return at && ::fstat(at.get(), &reached) == 0 && ::fstat(folderFd, &folder) == 0 &&
           reached.st_dev == folder.st_dev && reached.st_ino == folder.st_ino;
}

// The parent folder of an item, opened, with the real path it has: the kernel's name for the
// descriptor, checked to lead to it through real folders only. Absent when the folder is gone
// (`error` ENOENT) or cannot be pinned to one path.
std::optional<std::pair<UniqueFd, std::string>> openParent(const std::string& parent, int& error) {
    UniqueFd fd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) {
        error = errno == ENOTDIR ? ENOENT : errno;
        return std::nullopt;
    }
    std::string real;
    if (auto named = FileRead::link("/proc/self/fd/" + std::to_string(fd.get()))) {
        real = std::move(*named);
    } else if (char* text = ::realpath(parent.c_str(), nullptr)) {
        real = text;
        std::free(text);
    }
    if (real.empty() || real.front() != '/' || !namesFolder(real, fd.get())) {
        error = ESTALE;
        return std::nullopt;
    }
    return std::make_pair(std::move(fd), std::move(real));
}

std::string tail(const std::string& text, size_t characters) {
    size_t count = 0;
    size_t at = text.size();
    while (at > 0 && count < characters) {
        --at;
        // Count code points: a continuation byte belongs to the character before it.
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) ++count;
    }
    return text.substr(at);
}

std::string trimmed(const std::string& text) {
    constexpr std::string_view blanks = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Paths the rules refuse before reading them.
std::optional<Verdict> malformed(const std::string& path) {
    // The system reads a path only up to its first NUL byte: the rules would judge one path and
    // the removal act on another.
    if (path.find('\0') != std::string::npos) return Verdict::refuse(std::string(kNotAPath));
    if (!startsWith(path, "/")) return Verdict::refuse(std::string(kNotAbsolute));
    if (path.find("/../") != std::string::npos || path.ends_with("/..")) return Verdict::refuse(std::string(kNotAbsolute));
    return std::nullopt;
}

using Identity = std::pair<dev_t, ino_t>;

// The folders the rules protect, by device and inode, with the refusal each gives: a second
// path to one (a bind mount, the volume mounted twice) reaches the same identity.
struct Identities {
    std::map<Identity, std::string> subtrees; // nothing at or below them
    std::map<Identity, std::string> folders;  // not these folders themselves
};

Identities identities(const Places& at) {
    Identities out;
    auto add = [](std::map<Identity, std::string>& into, const std::string& path, std::string reason) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) into.emplace(Identity{st.st_dev, st.st_ino}, std::move(reason));
    };
    for (const auto& subtree : at.subtrees) add(out.subtrees, subtree, std::string(kNeeded));
    add(out.folders, "/", std::string(kTopLevel));
    add(out.folders, at.home, std::string(kTopLevel));
    for (const auto& name : at.homeFolders)
        add(out.folders, at.home + "/" + name, fmt::format("\u201C{}\u201D is a standard Linux folder.", name));
    for (const auto* folder : {"", "/files", "/info"}) add(out.folders, at.trash + folder, std::string(kTrashNeeds));
    return out;
}

// The rules by identity for the entry `name` of an open folder: the entry itself when it is a
// protected folder, and every folder above it, through ".." up to the root, for the subtrees.
std::optional<Verdict> judgeIdentity(int parentFd, const std::string& name, const Identities& ids) {
    auto refusal = [](const std::map<Identity, std::string>& in, const struct stat& st) -> std::optional<Verdict> {
        const auto found = in.find(Identity{st.st_dev, st.st_ino});
        if (found == in.end()) return std::nullopt;
        return Verdict::refuse(found->second);
    };
    struct stat item {};
    if (::fstatat(parentFd, name.c_str(), &item, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(item.st_mode)) {
        if (auto refused = refusal(ids.folders, item)) return refused;
        if (auto refused = refusal(ids.subtrees, item)) return refused;
    }
    UniqueFd at(::fcntl(parentFd, F_DUPFD_CLOEXEC, 0));
    struct stat here {};
    while (at && ::fstat(at.get(), &here) == 0) {
        if (auto refused = refusal(ids.subtrees, here)) return refused;
        UniqueFd up(::openat(at.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat above {};
        if (!up || ::fstat(up.get(), &above) != 0) break;
        if (above.st_dev == here.st_dev && above.st_ino == here.st_ino) break; // the root
        at = std::move(up);
    }
    return std::nullopt;
}

} // namespace

WrittenRules::WrittenRules(const Env& env, const std::vector<std::string>& mountPoints)
    : places_(std::make_shared<const Places>(places(env, false, mountPoints))) {}

Verdict WrittenRules::operator()(const std::string& path) const {
    if (auto early = malformed(path)) return *early;
    const auto written = judge(standardized(path), *places_);
    return written ? *written : Verdict::allow();
}

Verdict verdict(const std::string& path, const Env& env) {
    if (auto early = malformed(path)) return *early;
    const auto mounts = mountPoints();
    const std::string standard = standardized(path);
    const auto written = judge(standard, places(env, false, mounts));
    if (written && !written->allowed) return *written;

    const std::string parent = StoragePath::parent(standard);
    const std::string name = StoragePath::lastComponent(standard);
    const std::string realParent = resolved(parent);
    const Places real = places(env, true, mounts);
    // A whole app in /Applications was let through by its own rule.
    if (!written) {
        const auto within = [&](const std::string& folder) {
            return realParent == folder || startsWith(realParent, folder + "/");
        };
        const auto trash = real.trashes.locate(realParent);
        if (!within(real.home) && !(trash && !trash->shared) && !startsWith(realParent, "/Applications/"))
            return Verdict::refuse(std::string(kResolvesOutside));
    }
    // The same rules where the item really is, so a linked folder cannot lead around them.
    if (const auto there = judge(StoragePath::join(realParent, name), real); there && !there->allowed) return *there;
    // And by identity, so a second path to a protected folder reaches nothing either.
    UniqueFd parentFd(::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (parentFd)
        if (auto refused = judgeIdentity(parentFd.get(), name, identities(real))) return *refused;
    return Verdict::allow();
}

RemovalReport remove(const std::vector<Item>& items, bool permanently, const Env& env) {
    RemovalReport report;
    const Places real = places(env, true, mountPoints());
    const Identities protectedFolders = identities(real);
    auto fail = [&report](const std::string& path, std::string reason) {
        report.failures.push_back({.path = path, .reason = std::move(reason)});
    };

    for (const auto& item : items) {
        if (const Verdict v = verdict(item.path, env); !v.allowed) {
            fail(item.path, v.reason);
            continue;
        }
        const std::string standard = standardized(item.path);
        const std::string name = StoragePath::lastComponent(standard);

        // Everything below acts through this descriptor, pinned to the real path that is judged
        // next: swapping a folder for a link afterwards changes nothing.
        int error = 0;
        auto opened = openParent(StoragePath::parent(standard), error);
        if (!opened) {
            if (error == ESTALE) fail(item.path, std::string(kChanged));
            else if (error != ENOENT) fail(item.path, errorText(error));
            continue;
        }
        const UniqueFd& parentFd = opened->first;
        const std::string& realParent = opened->second;
        const std::string realPath = StoragePath::join(realParent, name);
        if (const Verdict v = verdict(realPath, env); !v.allowed) {
            fail(item.path, v.reason);
            continue;
        }
        if (auto refused = judgeIdentity(parentFd.get(), name, protectedFolders)) {
            fail(item.path, refused->reason);
            continue;
        }

        struct stat st {};
        if (::fstatat(parentFd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) fail(item.path, errorText(errno));
            continue;
        }

        // The verdict let through only items inside a trash's "files".
        const auto inTrash = real.trashes.locate(realPath);
        if (permanently || inTrash) {
            TreeRemoval::Tally tally;
            const int failed = TreeRemoval::removeAt(parentFd.get(), name.c_str(), &tally);
            report.freed += tally.freed;
            if (failed != 0) {
                if (tally.gone == 0) fail(item.path, errorText(failed));
                else
                    report.failures.push_back({.path = item.path, .reason = errorText(failed), .partly = true,
                                               .freed = tally.freed, .stayedFiles = tally.stayedFiles,
                                               .stayedFolders = tally.stayedFolders});
                continue;
            }
            // A trashed item's info goes with it, or the Trash would list a ghost.
            if (inTrash && inTrash->below.size() == 2) {
                UniqueFd info(::open((inTrash->trash + "/info").c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (info) ::unlinkat(info.get(), (name + ".trashinfo").c_str(), 0);
            }
            report.removed.push_back(item.path);
        } else {
            const auto moved = Trash::moveAt(parentFd.get(), realParent, name, env);
            if (!moved.ok()) {
                fail(item.path, moved.error);
                continue;
            }
            report.removed.push_back(item.path);
            report.trashed += item.bytes;
        }
    }
    return report;
}

EmptyReport emptyTrash(const Env& env, const std::vector<MountEntry>& mounts) {
    EmptyReport report;
    for (const auto& found : Trash::all(env, mounts)) {
        const std::string& trash = found.path;
        const std::string files = trash + "/files";
        const uint64_t before = StorageScanner::measure(files, {}, env.home).bytes;
        const auto error = Trash::emptyFolder(trash, env);
        const uint64_t after = error ? StorageScanner::measure(files, {}, env.home).bytes : 0;
        report.freed += before > after ? before - after : 0;
        if (error) report.failures.push_back({.path = trash, .reason = *error});
    }
    return report;
}

CommandOutcome run(const CleanupCommand& command, double timeout) {
    const auto executable = command.resolved();
    if (!executable) return {.success = false, .output = command.title + " isn't available: the tool isn't installed."};
    const auto result =
        Command::execute(*executable, command.arguments, timeout,
                         {.bytes = kOutputKept, .keep = Command::OutputLimit::Keep::tail}, Command::StandardError::intoOutput);
    if (!result) return {.success = false, .output = errorText(errno) + "."};
    if (result->timedOut) return {.success = false, .output = "Timed out."};

    const bool success = result->exitStatus == 0;
    const std::string text = trimmed(UTF8::repaired(result->output));
    if (!text.empty()) return {.success = success, .output = tail(text, kOutputTail)};
    if (success) return {.success = true, .output = "Done."};
    // A tool ended by a signal reports the signal's number as its status.
    return {.success = false, .output = fmt::format("Exited with status {}.", result->exitStatus.value_or(result->signal.value_or(-1)))};
}

} // namespace quillmere::StorageCleaner
