#include "Storage/StorageCleaner.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string_view>
#include <unordered_set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Command.h"
#include "Platform/Linux/ApartRecords.h"
#include "Platform/Linux/DirList.h"
#include "Platform/Linux/ErrorText.h"
#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/HomeFolder.h"
#include "Platform/Linux/MountInfo.h"
#include "Platform/Linux/MountRoots.h"
#include "Platform/Linux/PathWalk.h"
#include "Platform/Linux/RemovalErrors.h"
#include "Platform/Linux/Trash.h"
#include "Platform/Linux/TreeRemoval.h"
#include "Platform/Linux/UniqueFd.h"
#include "Platform/Linux/VolumeTraits.h"
#include "Platform/Linux/WorkApart.h"
#include "Storage/FolderAccess.h"
#include "Utilities/HomePath.h"
#include "Utilities/PathComponents.h"
#include "Utilities/UTF8.h"

namespace quillmere::StorageCleaner {

// The places the rules protect, written from one form of the home folder.
struct Places {
    std::string home;
    // False for a home that is "/" or one of the system's own folders (HOME=/etc): nothing below
    // it is the user's.
    bool holdsHome = true;
    Trash::Trashes trashes;                         // which paths lie in one of the user's Trashes
    std::set<std::string, std::less<>> homeFolders; // names directly in home
    std::vector<std::string> subtrees;              // absolute
};

// The places written from home as given, and from where it really is (its links resolved).
struct HomeForms {
    Places given;
    Places real;
};

using Identity = std::pair<dev_t, ino_t>;

// A place on a volume that may not answer, as the mount table tells it without asking the volume:
// the volume's device and the path inside it (from the volume's own top, as the table's root is).
struct Spot {
    dev_t device = 0;
    std::string inside;
};

// A protected folder on such a volume, known by its spot: any mount of that volume reaches it.
struct DistantPlace {
    Spot spot;
    std::string reason;
    bool whole = false; // a subtree: nothing at or below it; else only the folder itself
    bool trash = false; // one of the user's Trashes: kept whole from what rearranges files
};

// The folders the rules protect, by device and inode, with the refusal each gives: a second
// path to one (a bind mount, the volume mounted twice) reaches the same identity. Those on a
// volume that may not answer are known by the mount table instead.
struct Identities {
    std::map<Identity, std::string> subtrees; // nothing at or below them
    std::map<Identity, std::string> folders;  // not these folders themselves
    std::map<Identity, std::string> trashes;  // the user's Trashes: only trashed items may go
    std::vector<DistantPlace> distant;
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
                                        "/.thunderbird",
                                        "/.aws",
                                        "/.kube",
                                        "/.docker",
                                        // A Flatpak app's own home holds the same kinds of place.
                                        "/.var/app/*/config",
                                        "/.var/app/*/.mozilla",
                                        "/.var/app/*/.thunderbird"};

bool startsWith(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }

using RealPath::standardized;

// Every link resolved as far as no volume that may not answer is asked (but the one `reach` lets
// be asked): what lies past one is taken as written.
std::string resolved(const std::string& standard, VolumeReach* reach = nullptr) {
    VolumeReach none;
    return RealPath::resolved(standard, reach ? reach : &none);
}

// Whether the path is the subtree or lies below it; a "*" component of the subtree stands for any
// one name. Both are standardized.
bool within(std::string_view path, std::string_view subtree) {
    if (subtree.find('*') == std::string_view::npos) return atOrBelow(path, subtree);
    const auto parts = pathComponents(path);
    const auto pattern = pathComponents(subtree);
    if (parts.size() < pattern.size()) return false;
    for (size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i] != "*" && pattern[i] != parts[i]) return false;
    return true;
}

// The folder a subtree's "*" stands in, and what follows it; absent for a plain subtree.
std::optional<std::pair<std::string, std::string>> wildcard(const std::string& subtree) {
    const auto star = subtree.find("/*/");
    if (star == std::string::npos) return std::nullopt;
    return std::make_pair(subtree.substr(0, star), subtree.substr(star + 2));
}

// A subtree with its links resolved: a pattern only up to its "*".
std::string resolvedSubtree(const std::string& subtree, VolumeReach& reach) {
    if (const auto parts = wildcard(subtree)) return resolved(parts->first, &reach) + "/*" + parts->second;
    return resolved(subtree, &reach);
}

// Which paths lie in one of the user's Trashes, the home Trash's links resolved within `reach`.
Trash::Trashes trashesWithin(const Env& env, const std::vector<std::string>& mountPoints, VolumeReach& reach) {
    const std::string trash = standardized(Trash::homeTrash(env));
    return Trash::Trashes(trash, mountPoints, ::getuid(), resolved(trash, &reach));
}

// Where `real`, a path that leads onto the volume `mount` shows, lies on that volume.
std::optional<Spot> spotOn(const MountEntry& mount, const std::string& real) {
    if (!atOrBelow(real, mount.mountPoint) && mount.mountPoint != "/") return std::nullopt;
    const std::string below = mount.mountPoint == "/" ? real : real.substr(mount.mountPoint.size());
    const std::string inside = mount.root == "/" ? (below.empty() ? "/" : below) : mount.root + below;
    return Spot{.device = makedev(mount.major, mount.minor), .inside = inside};
}

// The rules by the mount table for an item at `spot`: a protected folder there, or one it lies below.
std::optional<Verdict> judgeDistant(const Spot& spot, const Identities& ids) {
    for (const auto& place : ids.distant)
        if (place.spot.device == spot.device &&
            (place.whole ? atOrBelow(spot.inside, place.spot.inside) : spot.inside == place.spot.inside))
            return Verdict::refuse(place.reason);
    return std::nullopt;
}

std::vector<std::string> mountPoints(const std::vector<MountEntry>& mounts) {
    std::vector<std::string> points;
    for (const auto& mount : mounts) points.push_back(mount.mountPoint);
    return points;
}

Places places(const Env& env, bool resolveLinks, Trash::Trashes trashes, VolumeReach& reach) {
    const std::string home = standardized(env.home);
    const HomeFolder forms{.given = home, .real = resolved(home, &reach)};
    Places out{.home = resolveLinks ? forms.real : home,
               .holdsHome = !forms.isSystemFolder(),
               .trashes = std::move(trashes)};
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
    for (auto& subtree : subtrees) out.subtrees.push_back(resolveLinks ? resolvedSubtree(subtree, reach) : std::move(subtree));
    return out;
}

// Both forms of home's places, each knowing the home Trash written either way.
HomeForms homeForms(const Env& env, const std::vector<std::string>& mountPoints, VolumeReach& reach) {
    const auto both = trashesWithin(env, mountPoints, reach);
    return {.given = places(env, false, both, reach), .real = places(env, true, both, reach)};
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
    const bool inHome = at.holdsHome && startsWith(path, home + "/");
    // The user's own Trashes are theirs wherever XDG_DATA_HOME or a volume puts them.
    const auto trash = at.trashes.locate(path);
    const bool inOwnTrash = trash && !trash->shared;
    if (!inHome && !inOwnTrash) return Verdict::refuse(std::string(kOutsideHome));
    for (const auto& subtree : at.subtrees)
        if (within(path, subtree)) return Verdict::refuse(std::string(kNeeded));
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

// Rules 4 to 9 on the path as written. One written from where home really is (home or a parent
// of it reached through a link, and the removal's own resolved path) is judged from there.
std::optional<Verdict> judgeWritten(const std::string& path, const Places& given, const Places& real) {
    const HomeFolder home{.given = given.home, .real = real.home};
    return judge(path, home.writtenFromReal(path) ? real : given);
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

// The parent folder of an item, opened one component at a time (a path of any length), with
// the real path it was reached by, checked again to lead to it through real folders only.
// Absent when the folder is gone (`error` ENOENT) or cannot be pinned to one path.
std::optional<PathWalk::Folder> openParent(const std::string& parent, VolumeReach& reach, int& error) {
    auto folder = PathWalk::openFolder(parent, O_RDONLY, &reach);
    if (!folder) {
        error = errno == ENOTDIR ? ENOENT : errno;
        return std::nullopt;
    }
    // A folder above it renamed or swapped for a link since it was walked.
    if (!namesFolder(folder->real, folder->fd.get())) {
        error = ESTALE;
        return std::nullopt;
    }
    return folder;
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

Identity identity(const struct stat& st) { return {st.st_dev, st.st_ino}; }

// Whether what a look saw at a name is the item seen before: where a rename just put it, a volume
// may have given it the present as its modification time.
bool isChosen(const ItemIdentity& chosen, const ItemIdentity& now, TreeRemoval::Look look) {
    const unsigned renamed = look == TreeRemoval::Look::arrived ? ItemIdentity::modifiedTime : ItemIdentity::none;
    return chosen.judge(now, renamed) == ItemIdentity::Judgement::same;
}

// Said beside the item's name, which it does not repeat.
constexpr std::string_view kChangedSinceListed = "Changed since it was listed";
constexpr std::string_view kRemounted = "Its volume was unmounted since it was listed; analyze again";
constexpr std::string_view kCannotTell = "Quillmere can't tell whether it was replaced since it was listed; analyze again";
constexpr std::string_view kNotReached = "The removal was stopped before it got to it";
constexpr std::string_view kStoppedPartWay = "The removal was stopped part-way; the rest of it stayed";
constexpr std::string_view kCutShort = "An earlier deletion of it was cut short";

// The remains of the item `name` of the open folder a deletion cut short left beside it under the
// name it gave them, when they are there: the chosen item's own, when it was listed. A deletion
// takes the first free number, so the search ends at the first that is free.
std::optional<std::string> remainsOf(int parentFd, const std::string& name, const std::optional<ItemIdentity>& listed) {
    for (int number = 1; number <= TreeRemoval::kMaxStaged; ++number) {
        const std::string staged = TreeRemoval::stagedName(name, number);
        const auto found = ItemIdentity::at(parentFd, staged.c_str());
        if (!found) return std::nullopt;
        if ((!listed || isChosen(*listed, *found, TreeRemoval::Look::arrived)) && !TreeRemoval::underWay(parentFd, staged))
            return staged;
    }
    return std::nullopt;
}

constexpr std::string_view kStoppedAnswering =
    "The volume at {} stopped answering while it was being removed; analyze again once it answers";

Identities identities(const Places& at, const Env& env, const std::vector<MountEntry>& mounts, VolumeReach& reach) {
    Identities out;
    // Where no volume that may not answer is mounted, a plain look; else a walk that stops short of
    // one, which then protects by the mount table what lies there.
    const bool wary = reach.anyDistant();
    auto add = [&](std::map<Identity, std::string>& into, const std::string& path, std::string reason) {
        struct stat st {};
        if (!wary) {
            if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) into.emplace(identity(st), std::move(reason));
            return;
        }
        if (const auto folder = PathWalk::openFolder(path, O_PATH, &reach)) {
            if (::fstat(folder->fd.get(), &st) == 0) into.emplace(identity(st), std::move(reason));
        } else if (errno == EREMOTE && reach.stop()) {
            const MountEntry mount = reach.stop()->mount;
            if (const auto real = PathWalk::real(path, &reach))
                if (auto spot = spotOn(mount, *real))
                    out.distant.push_back({.spot = std::move(*spot), .reason = std::move(reason),
                                           .whole = &into == &out.subtrees, .trash = &into == &out.trashes});
        }
    };
    for (const auto& subtree : at.subtrees) {
        if (const auto parts = wildcard(subtree)) {
            if (wary && !PathWalk::openFolder(parts->first, O_PATH, &reach)) continue;
            for (const auto& name : DirList::names(parts->first))
                add(out.subtrees, parts->first + "/" + name + parts->second, std::string(kNeeded));
        } else {
            add(out.subtrees, subtree, std::string(kNeeded));
        }
    }
    add(out.folders, "/", std::string(kTopLevel));
    add(out.folders, at.home, std::string(kTopLevel));
    for (const auto& name : at.homeFolders)
        add(out.folders, at.home + "/" + name, fmt::format("\u201C{}\u201D is a standard Linux folder.", name));
    for (const auto& trash : Trash::all(env, mounts)) {
        add(out.trashes, trash.path, std::string(kTrashNeeds));
        for (const auto* folder : {"", "/files", "/info"}) add(out.folders, trash.path + folder, std::string(kTrashNeeds));
    }
    return out;
}

std::optional<std::string> refusalIn(const std::map<Identity, std::string>& in, const struct stat& st) {
    const auto at = in.find(identity(st));
    if (at == in.end()) return std::nullopt;
    return at->second;
}

std::optional<uint64_t> mountOf(int fd) {
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) != 0 || (sx.stx_mask & STATX_MNT_ID) == 0) return std::nullopt;
    return sx.stx_mnt_id;
}

// The top folder of `top`, a mount that shows only part of its file system (a bind mount of a
// folder), opened where another mount shows the folders above it; none when no mount does.
UniqueFd shownWhole(const MountEntry& top, const struct stat& folder, const std::vector<MountEntry>& mounts) {
    std::vector<const MountEntry*> wider;
    for (const auto& mount : mounts)
        if (mount.major == top.major && mount.minor == top.minor && mount.root != top.root &&
            (mount.root == "/" || startsWith(top.root, mount.root + "/")))
            wider.push_back(&mount);
    std::sort(wider.begin(), wider.end(), [](auto a, auto b) { return a->root.size() < b->root.size(); });
    for (const MountEntry* mount : wider) {
        const std::string base = mount->mountPoint == "/" ? std::string() : mount->mountPoint;
        const std::string path = base + (mount->root == "/" ? top.root : top.root.substr(mount->root.size()));
        UniqueFd fd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat st {};
        // A mount point covered since, or a folder renamed meanwhile, shows another folder.
        if (fd && ::fstat(fd.get(), &st) == 0 && identity(st) == identity(folder)) return fd;
    }
    return {};
}

// The first answer `judge` gives for the open folder or any folder above it, up to the root.
// Above the top of a bind mount of a folder the walk goes on where another mount shows that
// folder's real parents, so a second path into a protected tree does not hide what holds it.
template <typename Judge>
std::optional<std::string> firstAbove(int folderFd, const std::vector<MountEntry>& mounts, Judge judge) {
    UniqueFd at(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    // A step up carries what it saw of the folder above into the next step: every removal walks
    // this way twice, and asking each folder once keeps that cheap.
    std::optional<struct stat> seen;
    std::optional<std::optional<uint64_t>> seenMount;
    for (int steps = 0; at && steps < 4096; ++steps) {
        struct stat here {};
        if (seen) here = *seen;
        else if (::fstat(at.get(), &here) != 0) break;
        if (auto answer = judge(here)) return answer;
        UniqueFd up(::openat(at.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat above {};
        if (!up || ::fstat(up.get(), &above) != 0) break;
        const bool isRoot = identity(above) == identity(here);
        const auto mount = seenMount ? *seenMount : mountOf(at.get());
        std::optional<std::optional<uint64_t>> aboveMount;
        if (mount && !isRoot) aboveMount = mountOf(up.get());
        if (mount && (isRoot || mount != *aboveMount)) {
            const auto entry = std::find_if(mounts.begin(), mounts.end(), [&](const MountEntry& m) {
                return static_cast<uint64_t>(m.mountID) == *mount;
            });
            if (entry != mounts.end() && entry->root != "/")
                if (UniqueFd whole = shownWhole(*entry, here, mounts)) {
                    at = std::move(whole);
                    seen.reset();
                    seenMount.reset();
                    continue;
                }
        }
        if (isRoot) break;
        at = std::move(up);
        seen = above;
        seenMount = aboveMount;
    }
    return std::nullopt;
}

// The rules by identity for the entry `name` of an open folder: the entry itself when it is a
// protected folder, and every folder above it for the subtrees.
std::optional<Verdict> judgeIdentity(int parentFd, const std::string& name, const Identities& ids,
                                     const std::vector<MountEntry>& mounts) {
    struct stat item {};
    if (::fstatat(parentFd, name.c_str(), &item, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(item.st_mode)) {
        if (auto refused = refusalIn(ids.folders, item)) return Verdict::refuse(*refused);
        if (auto refused = refusalIn(ids.subtrees, item)) return Verdict::refuse(*refused);
    }
    if (auto refused = firstAbove(parentFd, mounts, [&](const struct stat& st) { return refusalIn(ids.subtrees, st); }))
        return Verdict::refuse(*refused);
    return std::nullopt;
}

// The path rules of the places kept whole, on one form of a folder's path.
std::optional<std::string> keptWhole(const std::string& path, const Places& at) {
    for (const auto& subtree : at.subtrees)
        if (within(path, subtree)) return std::string(kNeeded);
    if (at.trashes.locate(path)) return std::string(kTrashNeeds);
    return std::nullopt;
}

} // namespace

Trash::Trashes trashes(const Env& env, const std::vector<std::string>& mountPoints) {
    VolumeReach reach;
    return trashesWithin(env, mountPoints, reach);
}

WrittenRules::WrittenRules(const Env& env, const std::vector<std::string>& mountPoints) {
    // Made on the main thread: the protected places are resolved only for a home reached through
    // a link, the one case in which the rules on written paths ask for them.
    VolumeReach reach;
    const auto both = trashesWithin(env, mountPoints, reach);
    Places given = places(env, false, both, reach);
    Places real = resolved(given.home, &reach) != given.home ? places(env, true, both, reach) : given;
    places_ = std::make_shared<const HomeForms>(HomeForms{.given = std::move(given), .real = std::move(real)});
}

Verdict WrittenRules::operator()(const std::string& path) const {
    if (auto early = malformed(path)) return *early;
    const auto written = judgeWritten(standardized(path), places_->given, places_->real);
    return written ? *written : Verdict::allow();
}

namespace {

// What every verdict of one request rests on: the mounts, both forms of home's places, and the
// protected folders by identity. Made once per request, not once per item.
struct Grounds {
    std::shared_ptr<const std::vector<MountEntry>> mounts;
    HomeForms forms;
    Identities ids;
};

// By the mount table `reach` goes by, asking no volume that may not answer but the one it lets be asked.
Grounds groundsFor(const Env& env, VolumeReach& reach) {
    auto mounts = reach.roots().table();
    HomeForms forms = homeForms(env, mountPoints(*mounts), reach);
    Identities ids = identities(forms.real, env, *mounts, reach);
    return {.mounts = std::move(mounts), .forms = std::move(forms), .ids = std::move(ids)};
}

// The rules on one path, asking no volume that `reach` keeps out of: what lies on one is judged by
// its path and the mount table. `parentFolder`, when given, is the path's parent already opened
// where it really is; else it is opened here.
Verdict verdictOn(const std::string& path, const Grounds& grounds, VolumeReach& reach,
                  const PathWalk::Folder* parentFolder = nullptr) {
    if (auto early = malformed(path)) return *early;
    const std::string standard = standardized(path);
    const Places& real = grounds.forms.real;
    const auto written = judgeWritten(standard, grounds.forms.given, real);
    if (written && !written->allowed) return *written;

    const std::string parent = StoragePath::parent(standard);
    const std::string name = StoragePath::lastComponent(standard);
    std::optional<PathWalk::Folder> opened;
    std::optional<VolumeReach::Stop> apart; // the parent lies on a volume it may not ask
    if (!parentFolder) {
        opened = PathWalk::openFolder(parent, O_PATH, &reach);
        if (!opened && errno == EREMOTE) apart = reach.stop();
    }
    if (opened) parentFolder = &*opened;
    const std::string realParent = parentFolder ? parentFolder->real : resolved(parent, &reach);
    // A whole app in /Applications was let through by its own rule.
    if (!written) {
        const auto trash = real.trashes.locate(realParent);
        if (!atOrBelow(realParent, real.home) && !(trash && !trash->shared) && !startsWith(realParent, "/Applications/"))
            return Verdict::refuse(std::string(kResolvesOutside));
    }
    // The same rules where the item really is, so a linked folder cannot lead around them.
    const std::string realPath = StoragePath::join(realParent, name);
    if (const auto there = judge(realPath, real); there && !there->allowed) return *there;
    // And by identity, so a second path to a protected folder reaches nothing either: by the
    // mount table where the item lies on a volume it may not ask, or is where one is mounted.
    if (parentFolder && !reach.mayEnter(parentFolder->fd.get(), realParent, name)) apart = reach.stop();
    if (apart) {
        if (const auto spot = spotOn(apart->mount, realPath))
            if (auto refused = judgeDistant(*spot, grounds.ids)) return *refused;
    } else if (parentFolder) {
        if (auto refused = judgeIdentity(parentFolder->fd.get(), name, grounds.ids, *grounds.mounts)) return *refused;
    }
    return Verdict::allow();
}

// Where in a Trash the item at a standardized path lies, judged as the removal judges it: in its
// parent folder with every link resolved. A parent that can't be opened is judged by as much of
// its path as resolves.
std::optional<Trash::Location> trashedItemAt(const std::string& standard, const Trash::Trashes& trashes,
                                             VolumeReach& reach) {
    const auto opened = PathWalk::openFolder(StoragePath::parent(standard), O_PATH, &reach);
    const std::string real =
        opened ? StoragePath::join(opened->real, StoragePath::lastComponent(standard)) : resolved(standard, &reach);
    auto location = trashes.locate(real);
    if (!location || !location->isTrashedItem()) return std::nullopt;
    return location;
}

} // namespace

Verdict verdict(const std::string& path, const Env& env) {
    if (auto early = malformed(path)) return *early;
    VolumeReach reach;
    return verdictOn(path, groundsFor(env, reach), reach);
}

struct ProtectedAreas::Rules {
    Places written;
    Places real;
    Identities ids;
    std::shared_ptr<const std::vector<MountEntry>> mounts;
};

ProtectedAreas::ProtectedAreas(const Env& env) {
    VolumeReach reach;
    Grounds grounds = groundsFor(env, reach);
    rules_ = std::make_shared<const Rules>(Rules{.written = std::move(grounds.forms.given),
                                                 .real = std::move(grounds.forms.real),
                                                 .ids = std::move(grounds.ids),
                                                 .mounts = std::move(grounds.mounts)});
}

std::optional<std::string> ProtectedAreas::reason(const std::string& folder) const {
    if (folder.empty() || folder.front() != '/' || folder.find('\0') != std::string::npos) return std::nullopt;
    const std::string standard = standardized(folder);
    if (auto kept = keptWhole(standard, rules_->written)) return kept;
    if (auto kept = keptWhole(resolved(standard), rules_->real)) return kept;
    // The folder as the system opens it, following its links as a run would.
    UniqueFd fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return fd ? reason(fd.get()) : std::nullopt;
}

std::optional<std::string> ProtectedAreas::reason(int folderFd) const {
    const Identities& ids = rules_->ids;
    if (auto real = FileRead::link("/proc/self/fd/" + std::to_string(folderFd)); real && startsWith(*real, "/")) {
        if (auto kept = keptWhole(*real, rules_->real)) return kept;
        // A protected place on a volume that may not answer is known by the mount table alone, so
        // a second mount of that volume leads into it as surely as its own path.
        if (const MountEntry* mount = ids.distant.empty() ? nullptr : MountInfo::holding(*rules_->mounts, *real))
            if (const auto spot = spotOn(*mount, *real))
                for (const auto& place : ids.distant)
                    if ((place.whole || place.trash) && place.spot.device == spot->device &&
                        atOrBelow(spot->inside, place.spot.inside))
                        return place.reason;
    }
    return firstAbove(folderFd, *rules_->mounts, [&](const struct stat& st) {
        if (auto kept = refusalIn(ids.subtrees, st)) return kept;
        return refusalIn(ids.trashes, st);
    });
}

namespace {

// Judges one item and removes it, into `report`, asking no volume that `reach` keeps out of.
// `reached`, when given, is called once the item itself answered a look, before anything of it moves;
// `beat`, all along a measure of it, which asks its volume at every entry.
void removeOne(const Item& item, bool permanently, const Env& env, const Grounds& grounds, VolumeReach& reach,
               RemovalReport& report, const std::function<void()>& reached, const TreeRemoval::Stop& stop = {},
               const std::function<void()>& beat = {}, const TreeRemoval::TakenOut& takenOut = {},
               bool apart = false) {
    const Places& real = grounds.forms.real;
    auto fail = [&report](const std::string& path, std::string reason) {
        report.failures.push_back({.path = path, .reason = std::move(reason)});
    };

    if (const Verdict v = verdictOn(item.path, grounds, reach); !v.allowed) {
        fail(item.path, v.reason);
        return;
    }
    // Judged as written; what the path leads to is opened next.
    if (TreeRemoval::pause) TreeRemoval::pause(TreeRemoval::Moment::looked, AT_FDCWD, item.path.c_str());
    const std::string standard = standardized(item.path);
    const std::string name = StoragePath::lastComponent(standard);

    // Everything below acts through this descriptor, pinned to the real path that is judged
    // next: swapping a folder for a link afterwards changes nothing.
    int error = 0;
    auto opened = openParent(StoragePath::parent(standard), reach, error);
    if (!opened) {
        if (error == ESTALE) fail(item.path, std::string(kChanged));
        else if (error != ENOENT) fail(item.path, errorText(error));
        return;
    }
    const UniqueFd& parentFd = opened->fd;
    const std::string& realParent = opened->real;
    const std::string realPath = StoragePath::join(realParent, name);
    // Judged again where it really is, by identity through the pinned folder.
    if (const Verdict v = verdictOn(realPath, grounds, reach, &*opened); !v.allowed) {
        fail(item.path, v.reason);
        return;
    }
    // Where a volume that may not answer is mounted: never asked, moved or entered, but kept as
    // what is mounted inside a folder deleted for good is.
    if (!reach.mayEnter(parentFd.get(), realParent, name)) {
        if (permanently) report.mounts.push_back({.path = item.path, .folder = true});
        else fail(item.path, std::string(Trash::kMountedHere));
        return;
    }

    const auto seen = ItemIdentity::at(parentFd.get(), name.c_str());
    if (!seen) {
        // Gone is no failure, unless what a deletion cut short left of it still stands beside it.
        if (errno != ENOENT) fail(item.path, errorText(errno));
        else if (const auto remains = remainsOf(parentFd.get(), name, item.identity))
            report.failures.push_back({.path = item.path,
                                       .reason = std::string(kCutShort),
                                       .leftAt = StoragePath::join(StoragePath::parent(standard), *remains)});
        return;
    }
    if (reached) reached();
    if (TreeRemoval::pause) TreeRemoval::pause(TreeRemoval::Moment::looked, parentFd.get(), name.c_str());
    // Another program may have put something else at the name since the list was made. It is
    // asked again at the last step, as the name can change under us at any moment.
    TreeRemoval::Chosen chosen;
    if (item.identity) {
        const ItemIdentity& listed = *item.identity;
        if (const auto judged = listed.judge(*seen); judged != ItemIdentity::Judgement::same) {
            // A mount let go of while it may still be there is no mount known to be gone.
            const bool mountKnown = listed.mount() != 0 && listed.inode() && !VolumeTraits::forgotten(listed.mount());
            fail(item.path, std::string(judged == ItemIdentity::Judgement::changed ? kChangedSinceListed
                                        : mountKnown                                ? kRemounted
                                                                                    : kCannotTell));
            return;
        }
        chosen = [&listed](const ItemIdentity& now, TreeRemoval::Look look) { return isChosen(listed, now, look); };
    }

    // The verdict let through only items inside a trash's "files".
    const auto inTrash = real.trashes.locate(realPath);
    if (inTrash && !permanently) {
        // Trashed already: moving it again changes nothing, and it is erased only when asked so.
        report.alreadyInTrash.push_back(item.path);
        return;
    }
    // Apart, stopped while its looks waited on the volume (the caller gave up on it), it stays as
    // it was; here the looks took no time, and a stop is seen between the removal's entries.
    if (apart && stop && stop()) {
        report.failures.push_back({.path = item.path, .reason = std::string(kNotReached), .stopped = true});
        return;
    }
    if (permanently) {
        // What goes is the item judged here, listed or not: taken out of its name first, so
        // what another program swaps in afterwards is never erased.
        const TreeRemoval::Chosen judged = [&seen = *seen](const ItemIdentity& now, TreeRemoval::Look look) {
            return isChosen(seen, now, look);
        };
        TreeRemoval::Tally tally;
        const int failed =
            TreeRemoval::removeTakenOut(parentFd.get(), name, &tally, judged, stop, &reach.roots(), takenOut);
        report.freed += tally.freed;
        if (failed == ESTALE && tally == TreeRemoval::Tally{}) {
            fail(item.path, std::string(kChangedSinceListed));
            return;
        }
        // Gone meanwhile, taken by another program: neither removed here nor a failure.
        if (failed == 0 && tally == TreeRemoval::Tally{}) return;
        // Named where the user chose the item, as the rest of the report is.
        const std::string folder = StoragePath::parent(standard);
        for (const auto& mount : tally.mounts)
            report.mounts.push_back(
                {.path = StoragePath::join(folder, mount.path), .folder = mount.folder, .subvolume = mount.subvolume});
        const std::string leftAt = tally.leftAs.empty() ? std::string() : StoragePath::join(folder, tally.leftAs);
        if (failed == ECANCELED) {
            // What stays is not counted: a walk of it could outlast the quit that stopped it.
            report.failures.push_back({.path = item.path,
                                       .reason = std::string(tally.gone > 0 ? kStoppedPartWay : kNotReached),
                                       .partly = tally.gone > 0,
                                       .freed = tally.freed,
                                       .leftAt = leftAt,
                                       .stopped = true});
            return;
        }
        // Held only by what is mounted inside it, which the report names: a failure only when
        // more of it went, to say what.
        if (failed != 0 || !tally.mounts.empty()) {
            const std::string standsAs = tally.leftAs.empty() ? name : tally.leftAs;
            struct statx stands {};
            const bool stays = ::statx(parentFd.get(), standsAs.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &stands) == 0;
            // No unmount frees a subvolume: the reason says what it is.
            const bool subvolumesOnly = failed == 0 && std::all_of(tally.mounts.begin(), tally.mounts.end(),
                                                                   [](const auto& mount) { return mount.subvolume; });
            const std::string reason =
                subvolumesOnly ? std::string(kHeldBySubvolume)
                               : RemovalErrors::text(failed != 0 ? failed : EXDEV,
                                                     {.item = stays ? RemovalErrors::markOf(stands) : RemovalErrors::Mark::none,
                                                      .folder = RemovalErrors::markAt(parentFd.get()),
                                                      .inside = tally.marked});
            if (tally.gone > 0) {
                RemovalFailure part{.path = item.path, .reason = reason, .partly = true, .freed = tally.freed,
                                    .leftAt = leftAt};
                // What stands there now, counted whole: a walk stopped part-way (a folder moved
                // away under it) leaves far more than it met, and a mount kept keeps the
                // folders above it, which the walk does not count.
                if (stays) {
                    const auto left = StorageScanner::measure(StoragePath::join(realParent, standsAs), {}, env.home);
                    part.stayedFiles = left.files;
                    part.stayedFolders = S_ISDIR(stands.stx_mode) ? 1 + left.folders : 0;
                }
                report.failures.push_back(std::move(part));
            } else if (failed != 0 || !leftAt.empty()) {
                report.failures.push_back({.path = item.path, .reason = reason, .leftAt = leftAt});
            }
            return;
        }
        // A trashed item's info goes with it, or the Trash would list a ghost. The parent is
        // the Trash's "files", so its "info" is beside it, whatever the path's length.
        if (inTrash && inTrash->below.size() == 2) {
            UniqueFd trash(::openat(parentFd.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            UniqueFd info(trash ? ::openat(trash.get(), "info", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                                : -1);
            if (info) ::unlinkat(info.get(), (name + ".trashinfo").c_str(), 0);
        }
        report.removed.push_back(item.path);
    } else {
        // Before it moves: a volume that stopped answering while it was measured in the Trash would
        // leave it trashed but told as stayed.
        const uint64_t bytes = !item.measureThere ? item.bytes
                                                  : StorageScanner::measure(realPath, [&] {
                                                        if (beat) beat();
                                                        return stop && stop();
                                                    }, env.home).bytes;
        const auto moved = Trash::moveAt(parentFd.get(), realParent, name, env, Clock::now(), chosen, &reach.roots());
        if (!moved.ok()) {
            // Taken by another program (a second removal, a file manager) since it was looked
            // at: gone, as the user asked, and no failure.
            struct stat now {};
            if (!moved.changed && ::fstatat(parentFd.get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 &&
                errno == ENOENT)
                return;
            fail(item.path, moved.changed ? std::string(kChangedSinceListed) : moved.error);
            return;
        }
        report.removed.push_back(item.path);
        report.trashed += bytes;
        ++report.trashedItems;
    }
}

// What a helper tells of one item: that it answered, the name it was taken out to while it is
// deleted, or its report. Strings as their bytes, in CBOR.
std::string told(size_t item, const RemovalReport* report, const std::string& stagedAs = {}) {
    nlohmann::json part{{"item", item}};
    if (!stagedAs.empty()) part["stagedAs"] = stagedAs;
    if (report) {
        nlohmann::json failures = nlohmann::json::array();
        for (const auto& f : report->failures)
            failures.push_back({{"path", f.path}, {"reason", f.reason}, {"partly", f.partly}, {"freed", f.freed},
                                {"stayedFiles", f.stayedFiles}, {"stayedFolders", f.stayedFolders}, {"leftAt", f.leftAt},
                                {"stopped", f.stopped}});
        nlohmann::json mounts = nlohmann::json::array();
        for (const auto& mount : report->mounts)
            mounts.push_back({{"path", mount.path}, {"folder", mount.folder}, {"subvolume", mount.subvolume}});
        part["report"] = {{"removed", report->removed},         {"freed", report->freed},
                          {"trashed", report->trashed},         {"trashedItems", report->trashedItems},
                          {"alreadyInTrash", report->alreadyInTrash}, {"failures", failures},
                          {"mounts", mounts}};
    }
    const auto bytes = nlohmann::json::to_cbor(part);
    return std::string(bytes.begin(), bytes.end());
}

// What a helper told of one item, as `told` wrote it.
struct Told {
    size_t item = 0;
    std::string stagedAs;
    std::optional<RemovalReport> report;
};

std::optional<Told> readTold(const std::string& part) {
    try {
        const auto j = nlohmann::json::from_cbor(part);
        Told out{.item = j.at("item").get<size_t>(), .stagedAs = j.value("stagedAs", std::string())};
        if (!j.contains("report")) return out;
        const auto& r = j.at("report");
        RemovalReport report{.removed = r.at("removed").get<std::vector<std::string>>(),
                             .freed = r.at("freed").get<uint64_t>(),
                             .trashed = r.at("trashed").get<uint64_t>(),
                             .trashedItems = r.at("trashedItems").get<int64_t>(),
                             .alreadyInTrash = r.at("alreadyInTrash").get<std::vector<std::string>>()};
        for (const auto& f : r.at("failures"))
            report.failures.push_back({.path = f.at("path").get<std::string>(),
                                       .reason = f.at("reason").get<std::string>(),
                                       .partly = f.at("partly").get<bool>(),
                                       .freed = f.at("freed").get<uint64_t>(),
                                       .stayedFiles = f.at("stayedFiles").get<int64_t>(),
                                       .stayedFolders = f.at("stayedFolders").get<int64_t>(),
                                       .leftAt = f.at("leftAt").get<std::string>(),
                                       .stopped = f.at("stopped").get<bool>()});
        for (const auto& mount : r.at("mounts"))
            report.mounts.push_back({.path = mount.at("path").get<std::string>(),
                                     .folder = mount.at("folder").get<bool>(),
                                     .subvolume = mount.at("subvolume").get<bool>()});
        out.report = std::move(report);
        return out;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

nlohmann::json toJson(const Item& item) {
    nlohmann::json j{{"path", item.path}, {"bytes", item.bytes}};
    if (item.identity) j["identity"] = ApartRecords::toJson(*item.identity);
    if (item.measureThere) j["measureThere"] = true;
    return j;
}

Item itemFrom(const nlohmann::json& j) {
    Item item{.path = j.at("path").get<std::string>(), .bytes = j.at("bytes").get<uint64_t>()};
    if (j.contains("identity")) item.identity = ApartRecords::identityFrom(j["identity"]);
    item.measureThere = j.value("measureThere", false);
    return item;
}

void append(RemovalReport& into, RemovalReport&& one) {
    auto move = [](auto& to, auto& from) { to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end())); };
    move(into.removed, one.removed);
    into.freed += one.freed;
    into.trashed += one.trashed;
    into.trashedItems += one.trashedItems;
    move(into.alreadyInTrash, one.alreadyInTrash);
    move(into.failures, one.failures);
    move(into.mounts, one.mounts);
}

// Removes, each in a helper of its volume's (WorkApart), the items that lie on a volume that may
// not answer, after judging them here by their paths and the mount table; the reports of those
// items, absent for the rest. A volume that doesn't answer within Trash::kPatience seconds, or
// rests, keeps its items, each a failure that says so; one it stopped answering for while it was
// being deleted stands where the helper took it out to, until the helper, stopped, puts its name
// back once the volume answers.
std::vector<std::optional<RemovalReport>> removedApart(const std::vector<Item>& items, bool permanently, const Env& env,
                                                       const Grounds& grounds, VolumeReach& reach,
                                                       const TreeRemoval::Stop& stop) {
    std::vector<std::optional<RemovalReport>> out(items.size());
    struct Group {
        MountEntry mount;
        std::vector<size_t> items;
    };
    std::vector<Group> groups;
    // The volume each folder holding items lies on, when it may not answer: thousands of files of
    // one folder walk it once.
    std::map<std::string, std::optional<MountEntry>, std::less<>> apartAt;
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        if (malformed(item.path)) continue;
        const std::string parent = StoragePath::parent(standardized(item.path));
        auto known = apartAt.find(parent);
        if (known == apartAt.end()) {
            std::optional<MountEntry> on;
            if (!PathWalk::openFolder(parent, O_PATH, &reach) && errno == EREMOTE && reach.stop()) on = reach.stop()->mount;
            known = apartAt.emplace(parent, std::move(on)).first;
        }
        if (!known->second) continue;
        const MountEntry mount = *known->second;
        // What the paths and the mount table refuse needs no helper.
        if (const Verdict v = verdictOn(item.path, grounds, reach); !v.allowed) {
            out[i] = RemovalReport{.failures = {{.path = item.path, .reason = v.reason}}};
            continue;
        }
        // One helper for a volume, however many places it is mounted at.
        auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
            return g.mount.major == mount.major && g.mount.minor == mount.minor;
        });
        if (group == groups.end()) group = groups.insert(groups.end(), Group{.mount = mount, .items = {}});
        group->items.push_back(i);
    }
    if (groups.empty()) return out;

    std::vector<WorkApart::Job> jobs;
    const nlohmann::json place = ApartRecords::toJson(env);
    for (const Group& group : groups) {
        nlohmann::json list = nlohmann::json::array();
        for (const size_t i : group.items) list.push_back(toJson(items[i]));
        jobs.push_back({.volume = makedev(group.mount.major, group.mount.minor),
                        .kind = kRemove,
                        .input = {{"items", std::move(list)},
                                  {"permanently", permanently},
                                  {"env", place},
                                  {"device", {group.mount.major, group.mount.minor}}}});
    }
    const auto replies = WorkApart::run(jobs, Trash::kPatience, stop);
    for (size_t g = 0; g < groups.size(); ++g) {
        const Group& group = groups[g];
        const WorkApart::Reply& reply = replies[g];
        std::vector<bool> reached(group.items.size(), false);
        std::vector<std::string> stagedAs(group.items.size());
        for (const auto& part : reply.told) {
            auto one = readTold(part);
            if (!one || one->item >= group.items.size()) continue;
            if (one->report) out[group.items[one->item]] = std::move(one->report);
            else if (!one->stagedAs.empty()) stagedAs[one->item] = std::move(one->stagedAs);
            else reached[one->item] = true;
        }
        const std::string volume = UTF8::displaySafe(HomePath::abbreviated(group.mount.mountPoint, env.home));
        for (size_t k = 0; k < group.items.size(); ++k) {
            auto& report = out[group.items[k]];
            if (report) continue;
            const std::string& path = items[group.items[k]].path;
            const std::string reason = reply.error != 0 ? errorText(reply.error)
                                       : reached[k] ? fmt::format(kStoppedAnswering, volume)
                                                    : didNotAnswer({volume}) + ", so it stayed where it was";
            // Where it stands until its helper hears from the volume again.
            const std::string leftAt =
                stagedAs[k].empty() ? std::string() : StoragePath::join(StoragePath::parent(standardized(path)), stagedAs[k]);
            report = RemovalReport{.failures = {{.path = path, .reason = reason, .leftAt = leftAt}}};
        }
    }
    return out;
}

} // namespace

RemovalReport remove(const std::vector<Item>& items, bool permanently, const Env& env, const TreeRemoval::Stop& stop) {
    // One read of the mount table for every look of the request, however many items it holds.
    MountInfo::Snapshot mounts;
    VolumeReach reach(mounts.table());
    Grounds grounds = groundsFor(env, reach);
    // Where no volume that may not answer is mounted, nothing is looked for: every item is removed here.
    auto apart = reach.anyDistant() ? removedApart(items, permanently, env, grounds, reach, stop)
                                    : std::vector<std::optional<RemovalReport>>(items.size());
    RemovalReport report;
    for (size_t i = 0; i < items.size(); ++i) {
        if (apart[i]) {
            append(report, std::move(*apart[i]));
            continue;
        }
        if (stop && stop()) {
            report.failures.push_back({.path = items[i].path, .reason = std::string(kNotReached), .stopped = true});
            continue;
        }
        // Something mounted or unmounted meanwhile: the items after it are judged as a new request's.
        if (mounts.update()) {
            reach = VolumeReach(mounts.table());
            grounds = groundsFor(env, reach);
        }
        removeOne(items[i], permanently, env, grounds, reach, report, {}, stop);
    }
    return report;
}

std::string removeApart(const nlohmann::json& input, const WorkApart::Child& child) {
    // Another removal of the program's, in a helper of its own, must see what this one holds.
    TreeRemoval::holdAcrossProcesses = true;
    TreeRemoval::beatAtEveryMoment([&child] { child.beat(); });
    const Env env = ApartRecords::envFrom(input.at("env"));
    const bool permanently = input.at("permanently").get<bool>();
    std::vector<Item> items;
    for (const auto& item : input.at("items")) items.push_back(itemFrom(item));
    const auto& device = input.at("device");
    // This volume may be asked here, and only this one.
    VolumeReach own(makedev(device.at(0).get<uint32_t>(), device.at(1).get<uint32_t>()));
    const Grounds there = groundsFor(env, own);
    // Stopped, by a quit or by a caller that gave up waiting, it stops between two entries and puts
    // back what it took out, once the volume answers.
    const TreeRemoval::Stop stopped = [&child] { return child.stopped(); };
    for (size_t k = 0; k < items.size(); ++k) {
        RemovalReport one;
        if (child.stopped())
            one.failures.push_back({.path = items[k].path, .reason = std::string(kNotReached), .stopped = true});
        else
            removeOne(
                items[k], permanently, env, there, own, one, [&child, k] { child.tell(told(k, nullptr)); }, stopped,
                [&child] { child.beat(); },
                [&child, k](const std::string& staged) { child.tell(told(k, nullptr, staged)); }, true);
        child.tell(told(k, &one));
    }
    return {};
}

std::vector<bool> inTrash(const std::vector<std::string>& paths, const Env& env) {
    VolumeReach reach(std::make_shared<const std::vector<MountEntry>>(MountInfo::read()));
    const auto all = trashesWithin(env, mountPoints(*reach.roots().table()), reach);
    std::vector<bool> out;
    out.reserve(paths.size());
    for (const auto& path : paths)
        out.push_back(!malformed(path) && trashedItemAt(standardized(path), all, reach).has_value());
    return out;
}

namespace {

// How many entries a folder holds, counted without keeping their names; 0 when it can't be read.
int64_t entriesIn(const std::string& folder) {
    const UniqueDir dir = UniqueDir::adopt(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int64_t count = 0;
    if (dir)
        while (const dirent* entry = ::readdir(dir.get()))
            if (std::string_view name = entry->d_name; name != "." && name != "..") ++count;
    return count;
}

} // namespace

EmptyReport emptyTrash(const Env& env, const std::vector<MountEntry>& mounts, const TreeRemoval::Stop& stop) {
    auto survey = Trash::survey(env, mounts);
    EmptyReport report{.unreached = std::move(survey.unreached)};
    // No helper could be started to look there: the reason is the system's, not the volume's silence.
    for (const auto& [volume, error] : survey.failed) report.failures.push_back({.path = volume, .reason = errorText(error)});
    for (const auto& found : survey.found) {
        const MountEntry* volume = found.top.empty() ? nullptr : MountInfo::holding(mounts, found.top);
        const bool distant = volume && MountInfo::mayNotAnswer(volume->fsType);
        // Each item once, however many mounts or failures keep it; a failure may keep thousands.
        std::unordered_set<std::string> named(report.keptItems.begin(), report.keptItems.end());
        auto kept = [&report, &named](const std::string& item) {
            if (named.insert(item).second) report.keptItems.push_back(item);
        };
        if (report.stopped || (stop && stop())) {
            // Not begun: what it holds stays, counted where asking its volume can't hold up the quit.
            report.stopped = true;
            if (!distant) report.stayedItems += entriesIn(found.path + "/files");
            continue;
        }
        // Counted as it goes: with another emptier at work, what this run found is not what it deleted.
        TreeRemoval::Tally tally;
        std::optional<std::string> error;
        bool stopped = false;
        std::optional<std::vector<std::string>> left; // known already where the volume may not answer
        if (distant) {
            // It answered the survey, but may stop answering while it is being emptied.
            auto emptied = Trash::emptyFolderApart(found.path, *volume, env, &tally, Trash::kPatience, stop);
            if (!emptied.answered) {
                report.unreached.push_back(found.top);
                continue;
            }
            error = emptied.error;
            stopped = emptied.stopped;
            left = std::move(emptied.left);
        } else {
            auto emptied = Trash::emptyFolder(found.path, env, &tally, stop);
            error = std::move(emptied.error);
            stopped = emptied.stopped;
        }
        report.freed += tally.freed;
        // A mount point that travelled into the Trash with its folder stays, and so does that item.
        for (const auto& mount : tally.mounts) {
            report.mounts.push_back(
                {.path = found.path + "/files/" + mount.path, .folder = mount.folder, .subvolume = mount.subvolume});
            kept(found.path + "/files/" + mount.path.substr(0, mount.path.find('/')));
        }
        if (error) {
            report.failures.push_back({.path = found.path, .reason = *error});
            // What the failure kept there, to be named.
            for (const auto& name : left ? *left : DirList::names(found.path + "/files")) kept(found.path + "/files/" + name);
        } else if (stopped) {
            // Counted, not named: thousands may stay, and the quit that stopped it waits. A stop
            // after the last entry kept nothing.
            const int64_t stayed = left ? static_cast<int64_t>(left->size()) : entriesIn(found.path + "/files");
            report.stopped = report.stopped || stayed > 0;
            report.stayedItems += stayed;
        }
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
