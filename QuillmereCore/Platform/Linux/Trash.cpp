#include "Platform/Linux/Trash.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <set>
#include <unordered_set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Linux/ApartRecords.h"
#include "Platform/Linux/ChosenMove.h"
#include "Platform/Linux/DirList.h"
#include "Platform/Linux/ErrorText.h"
#include "Platform/Linux/FileReplace.h"
#include "Platform/Linux/ItemIdentity.h"
#include "Platform/Linux/ModifiedTime.h"
#include "Platform/Linux/MountInfo.h"
#include "Platform/Linux/MountRoots.h"
#include "Platform/Linux/RemovalErrors.h"
#include "Platform/Linux/TreeRemoval.h"
#include "Platform/Linux/UniqueFd.h"
#include "Platform/Linux/VolumeTraits.h"
#include "Platform/Linux/WorkApart.h"
#include "Utilities/HomePath.h"
#include "Utilities/NameFit.h"
#include "Utilities/NameList.h"
#include "Utilities/PathComponents.h"
#include "Utilities/PercentEncoding.h"
#include "Utilities/TextNumbers.h"
#include "Utilities/UTF8.h"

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

// Moves the entry into one trash folder; the recorded path is `recorded`, `looked` what a look at
// the entry saw before, its times included. 0 or an errno; for a failure of the trash's own
// folders rather than of the move, `trashPart` is the folder's path. ESTALE with `changed` set
// when the name held another item than the chosen one.
int place(int parentFd, const std::string& name, const struct statx& looked, int trashFd, const std::string& trashPath,
          const std::string& recorded, Date deletionDate, const TreeRemoval::Chosen& chosen, std::string& location,
          std::string& trashPart, bool& changed) {
    int error = 0;
    UniqueFd files = openSubfolder(trashFd, "files", error);
    if (!files) {
        trashPart = trashPath + "/files";
        return error;
    }
    UniqueFd info = openSubfolder(trashFd, "info", error);
    if (!info) {
        trashPart = trashPath + "/info";
        return error;
    }
    const std::string text = infoText(recorded, deletionDate);
    for (int number = 1; number <= kMaxNumber; ++number) {
        const std::string candidate = storedName(name, number);
        const std::string infoName = candidate + std::string(kInfoSuffix);
        // The info file claims the name: O_EXCL, so two trashing at once never share one.
        UniqueFd infoFile(::openat(info.get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                   0600));
        if (!infoFile) {
            if (errno == EEXIST) continue;
            trashPart = trashPath + "/info";
            return errno;
        }
        const int writeError = FileReplace::writeAll(infoFile.get(), text);
        infoFile.reset();
        if (writeError != 0) {
            ::unlinkat(info.get(), infoName.c_str(), 0);
            trashPart = trashPath + "/info";
            return writeError;
        }
        // Only the chosen item stays in the trash; another one put at the name goes back.
        const auto taken = ChosenMove::move(parentFd, name, files.get(), candidate, chosen);
        if (taken.changed) {
            changed = true;
            // When the name was taken again meanwhile, it stays in the trash, restorable with its info.
            if (!taken.leftThere) ::unlinkat(info.get(), infoName.c_str(), 0);
            return ESTALE;
        }
        if (taken.error == 0) {
            location = trashPath + "/files/" + candidate;
            // Restored later, it comes back as old as it went.
            if (ModifiedTime::mayRedate(files.get())) ModifiedTime::putBack(files.get(), candidate.c_str(), looked);
            return 0;
        }
        ::unlinkat(info.get(), infoName.c_str(), 0);
        if (taken.error != EEXIST) return taken.error;
    }
    return EEXIST;
}

// The top folder of the mount holding the open folder `parentFd` at `parentPath`: its mount point
// in mountinfo, found by the folder's mount id, else the longest mount point above the path.
// Without mountinfo, the highest ancestor on the same device.
std::string topFolder(int parentFd, const std::string& parentPath, dev_t device, const std::vector<MountEntry>& mounts) {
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

// An opened Trash folder when the user owns it; else none, `error` EPERM. None stays none.
UniqueFd usersOwn(UniqueFd fd, int& error) {
    if (!fd) return fd;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || st.st_uid != ::getuid()) {
        error = EPERM;
        return {};
    }
    return fd;
}

// A per-user trash folder of a volume: a real folder, ours, not a link; made when missing and
// `create` is set.
UniqueFd openOwnFolder(int parentFd, const char* name, bool create, int& error) {
    if (create && ::mkdirat(parentFd, name, 0700) != 0 && errno != EEXIST) {
        error = errno;
        return {};
    }
    UniqueFd fd(::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) error = errno == ELOOP ? ENOTDIR : errno;
    return usersOwn(std::move(fd), error);
}

// The home Trash: a link to a folder of the user's is followed (someone keeps it on another
// disk), whether it is being filled or emptied.
UniqueFd openHome(const Env& env, bool create, int& error) {
    const std::string home = homeTrash(env);
    if (create)
        if (const int made = makeFolders(home, 0700); made != 0) {
            error = made;
            return {};
        }
    UniqueFd fd(::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) error = errno;
    return usersOwn(std::move(fd), error);
}

// The device the home Trash is on, or would be made on: where its path leads, else the nearest
// folder above it that exists. Known without the Trash being usable.
std::optional<dev_t> homeDevice(const std::string& trash) {
    std::string path = trash;
    for (;;) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) return st.st_dev;
        const auto slash = path.rfind('/');
        if (slash == std::string::npos || path == "/") return std::nullopt;
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
}

// Why a Trash can't take an item because its volume is full; `where` is "at …" or "on …".
std::string fullTrash(const std::string& where) {
    return fmt::format("The Trash {} can't take this item: the volume is full; choose Delete Immediately, or make "
                       "room first",
                       where);
}

bool isFull(int error) { return error == ENOSPC || error == EDQUOT; }

// What is wrong with a folder of the home Trash (the Trash itself, "files" or "info"), in words
// that name the folder rather than a bare system error. Paths are written with home as "~".
std::string homeProblem(const std::string& folder, int error, const Env& env) {
    const std::string shown = UTF8::displaySafe(HomePath::abbreviated(folder, env.home));
    if (isFull(error)) return fullTrash("at " + UTF8::displaySafe(HomePath::abbreviated(homeTrash(env), env.home)));
    struct stat link {};
    const bool exists = ::lstat(folder.c_str(), &link) == 0;
    struct stat st {};
    const bool leads = exists && ::stat(folder.c_str(), &st) == 0;
    if (exists && S_ISLNK(link.st_mode)) {
        if (!leads || !S_ISDIR(st.st_mode))
            return fmt::format("The Trash folder {} is a link that doesn't lead to a folder", shown);
        // Only the home Trash itself may be a link; its own folders never.
        if (error == ELOOP || error == ENOTDIR) return fmt::format("The Trash folder {} is a link, not a folder", shown);
    }
    if (leads && !S_ISDIR(st.st_mode)) return fmt::format("The Trash folder {} is not a folder", shown);
    if (error == EPERM) return fmt::format("The Trash folder {} belongs to another user", shown);
    if (error == ENOTDIR)
        // Something above it is in the way of making it.
        for (std::string above = folder; above.size() > 1;) {
            above = above.substr(0, std::max<size_t>(above.rfind('/'), 1));
            if (::stat(above.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
                return fmt::format("The Trash folder {} can't be made: {} is not a folder", shown,
                                   UTF8::displaySafe(HomePath::abbreviated(above, env.home)));
        }
    return fmt::format("The Trash folder {} can't be used: {}", shown, errorText(error));
}

// A volume's Trash, $topdir/.Trash-$uid or $topdir/.Trash/$uid: never through a link, and the
// shared .Trash only when it is a sticky real folder.
UniqueFd openVolume(const std::string& trash, bool create, int& error) {
    const std::string uid = std::to_string(::getuid());
    const auto slash = trash.rfind('/');
    if (slash == std::string::npos) {
        error = EINVAL;
        return {};
    }
    const std::string name = trash.substr(slash + 1);
    const std::string above = slash == 0 ? "/" : trash.substr(0, slash);
    if (name == ".Trash-" + uid) {
        UniqueFd top(::open(above.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!top) {
            error = errno;
            return {};
        }
        return openOwnFolder(top.get(), name.c_str(), create, error);
    }
    const auto sharedSlash = above.rfind('/');
    if (name != uid || sharedSlash == std::string::npos || above.substr(sharedSlash + 1) != ".Trash") {
        error = EINVAL;
        return {};
    }
    const std::string topPath = sharedSlash == 0 ? "/" : above.substr(0, sharedSlash);
    UniqueFd top(::open(topPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!top) {
        error = errno;
        return {};
    }
    struct stat shared {};
    if (::fstatat(top.get(), ".Trash", &shared, AT_SYMLINK_NOFOLLOW) != 0) {
        error = errno;
        return {};
    }
    if (!S_ISDIR(shared.st_mode) || (shared.st_mode & S_ISVTX) == 0) {
        error = EPERM;
        return {};
    }
    UniqueFd sharedFd(::openat(top.get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!sharedFd) {
        error = errno;
        return {};
    }
    return openOwnFolder(sharedFd.get(), name.c_str(), create, error);
}

// One rule for every Trash, whether it is filled or emptied.
UniqueFd openTrash(const std::string& trash, const Env& env, bool create, int& error) {
    return trash == homeTrash(env) ? openHome(env, create, error) : openVolume(trash, create, error);
}

// Deletes what one open Trash holds; 0 or the first errno, ECANCELED when `stop` ended it. What
// another emptier took first is no failure, and only what this run unlinked is added to `tally`.
int emptyAt(int trashFd, TreeRemoval::Tally* tally, const std::function<void()>& beat = {},
            const TreeRemoval::Stop& stop = {}) {
    int first = 0;
    auto keep = [&first](int error) {
        if (first == 0 && error != 0) first = error;
    };

    UniqueFd info(::openat(trashFd, "info", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const int infoError = info ? 0 : errno;
    UniqueFd files(::openat(trashFd, "files", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // Each item's info goes as soon as the item has, so a stop between two items leaves no info
    // of one gone, which another Trash reader would list as still there.
    const TreeRemoval::Gone infoToo = [&info](const std::string& name) {
        if (info) ::unlinkat(info.get(), (name + std::string(kInfoSuffix)).c_str(), 0);
    };
    if (files) keep(TreeRemoval::removeContents(files.get(), tally, stop, infoToo));
    else if (errno != ENOENT) keep(errno);
    if (first == ECANCELED) return first;

    // An item that could not be deleted keeps its info, so it still shows in the Trash; an info
    // whose item was missing already goes. What stays is listed once, rather than looked for item
    // by item: thousands may.
    if (info) {
        std::unordered_set<std::string> stayed;
        if (const UniqueDir dir = files ? UniqueDir::adopt(::openat(files.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
                                        : UniqueDir()) {
            while (const dirent* entry = ::readdir(dir.get())) {
                if (beat) beat();
                stayed.emplace(entry->d_name);
            }
        }
        std::vector<std::string> gone;
        if (const UniqueDir dir = UniqueDir::adopt(::dup(info.get()))) {
            while (const dirent* entry = ::readdir(dir.get())) {
                if (beat) beat();
                const std::string_view infoName(entry->d_name);
                if (infoName.size() <= kInfoSuffix.size() || !infoName.ends_with(kInfoSuffix)) continue;
                if (!stayed.contains(std::string(infoName.substr(0, infoName.size() - kInfoSuffix.size()))))
                    gone.emplace_back(infoName);
            }
        }
        for (const auto& infoName : gone)
            if (::unlinkat(info.get(), infoName.c_str(), 0) != 0 && errno != ENOENT) keep(errno);
    } else if (infoError != ENOENT) {
        keep(infoError);
    }

    if (::unlinkat(trashFd, "directorysizes", 0) != 0 && errno != ENOENT) keep(errno);
    return first;
}

// Why a folder with mount points inside it stays out of the Trash, naming where they are inside
// it: the first few, then how many more.
std::string mountedInside(const std::string& folder, const std::vector<std::string>& mountPoints) {
    constexpr size_t kNamed = 3;
    std::vector<std::string> names;
    for (const auto& point : mountPoints)
        names.push_back("\u201C" + UTF8::displaySafe(point.substr(folder.size() + 1)) + "\u201D");
    const bool one = mountPoints.size() == 1;
    return fmt::format("{} mounted inside it, at {}; unmount {} first, or choose Delete Immediately, which keeps what "
                       "is mounted",
                       one ? "Another volume is" : "Other volumes are", NameList::joined(names, kNamed, "place", "places"),
                       one ? "it" : "them");
}

// Why a folder holding btrfs subvolumes stays out of the Trash: no unmount frees them, and
// emptying the Trash would keep them.
std::string subvolumesInside(const std::vector<std::string>& inside) {
    constexpr size_t kNamed = 3;
    std::vector<std::string> names;
    for (const auto& path : inside) names.push_back("\u201C" + UTF8::displaySafe(path) + "\u201D");
    const bool one = inside.size() == 1;
    return fmt::format("{} inside it, at {}, which the Trash doesn't take; choose Delete Immediately to delete "
                       "everything else in it, or remove {} first: {}",
                       one ? "A btrfs subvolume, a volume of its own, is" : "Btrfs subvolumes, volumes of their own, are",
                       NameList::joined(names, kNamed, "place", "places"), one ? "the subvolume" : "the subvolumes",
                       RemovalErrors::subvolumeRemovedBy("Delete Immediately"));
}

// Why a folder on btrfs stays out of the Trash where btrfs can't tell whether a subvolume is inside.
constexpr std::string_view kSubvolumesUntold =
    "Quillmere can't tell whether a btrfs subvolume, which the Trash doesn't take, is inside it; choose Delete "
    "Immediately, which keeps every subvolume inside that holds anything";

// Kernel file systems hold no Trash; a squashfs is read-only; a name looked up below an autofs
// trigger is taken for a volume to mount.
bool mayHoldTrash(std::string_view fsType) {
    static constexpr std::array<std::string_view, 20> never{
        "proc",   "sysfs",  "devtmpfs", "devpts",  "cgroup",      "cgroup2", "squashfs",
        "securityfs", "debugfs", "tracefs", "bpf", "pstore",      "configfs", "mqueue",
        "hugetlbfs", "binfmt_misc", "efivarfs", "fusectl", "nsfs", "autofs"};
    return std::find(never.begin(), never.end(), fsType) == never.end();
}

// A Trash folder of the user's with the identity of what was opened, so a volume mounted twice
// gives its Trash once.
struct Opened {
    std::string path;
    std::pair<dev_t, ino_t> identity;
};

// Where the user's Trashes at the top of one volume would be: the folder in a shared .Trash first,
// then .Trash-$uid.
std::array<std::string, 2> trashPlaces(const std::string& mountPoint, const std::string& uid) {
    const std::string base = mountPoint == "/" ? std::string() : mountPoint;
    return {base + "/.Trash/" + uid, base + "/.Trash-" + uid};
}

// The user's Trashes at the top of one volume.
std::vector<Opened> trashesAt(const std::string& mountPoint, const std::string& uid) {
    std::vector<Opened> out;
    for (const std::string& trash : trashPlaces(mountPoint, uid)) {
        int error = 0;
        struct stat st {};
        if (UniqueFd fd = openVolume(trash, false, error); fd && ::fstat(fd.get(), &st) == 0)
            out.push_back({.path = trash, .identity = {st.st_dev, st.st_ino}});
    }
    return out;
}

// The same look made in a helper, with what the kind `look` tells of each Trash found: its answer
// read back below, one entry per place, null where there is none.
std::string lookedAt(const std::string& mountPoint, const std::string& uid, const std::string& look,
                     const nlohmann::json& lookInput, const WorkApart::Child& child) {
    const auto found = trashesAt(mountPoint, uid);
    child.beat();
    nlohmann::json answer = nlohmann::json::array();
    for (const std::string& trash : trashPlaces(mountPoint, uid)) {
        const auto at = std::find_if(found.begin(), found.end(), [&](const Opened& one) { return one.path == trash; });
        if (at == found.end()) {
            answer.push_back(nullptr);
            continue;
        }
        nlohmann::json one{{"device", static_cast<uint64_t>(at->identity.first)},
                           {"inode", static_cast<uint64_t>(at->identity.second)}};
        if (!look.empty()) {
            nlohmann::json input = lookInput;
            input["trash"] = trash;
            const std::string looked = WorkApart::perform(look, input, child);
            one["looked"] = nlohmann::json::binary_t(std::vector<uint8_t>(looked.begin(), looked.end()));
        }
        answer.push_back(std::move(one));
    }
    // Binary, so a look's own bytes (names that aren't UTF-8) come back as they are.
    const auto bytes = nlohmann::json::to_cbor(answer);
    return std::string(bytes.begin(), bytes.end());
}

// What the helper saw, as lookedAt wrote it.
std::vector<std::pair<Opened, std::optional<std::string>>> readLook(const std::string& answer, const std::string& mountPoint,
                                                                    const std::string& uid) {
    std::vector<std::pair<Opened, std::optional<std::string>>> out;
    const auto told = nlohmann::json::from_cbor(answer, true, false);
    if (!told.is_array()) return out;
    const auto places = trashPlaces(mountPoint, uid);
    for (size_t i = 0; i < places.size() && i < told.size(); ++i) {
        const auto& one = told[i];
        if (!one.is_object() || !one.contains("device") || !one.contains("inode") ||
            !one["device"].is_number_unsigned() || !one["inode"].is_number_unsigned())
            continue;
        std::optional<std::string> looked;
        if (const auto it = one.find("looked"); it != one.end() && it->is_binary())
            looked = std::string(it->get_binary().begin(), it->get_binary().end());
        out.push_back({Opened{.path = places[i],
                              .identity = {static_cast<dev_t>(one["device"].get<uint64_t>()),
                                           static_cast<ino_t>(one["inode"].get<uint64_t>())}},
                       std::move(looked)});
    }
    return out;
}

// Every Trash of the user's; with `patience`, those of volumes that may not answer too, each looked
// at by a helper that is left behind when it doesn't answer. A volume mounted inside a Trash (it
// travelled there with a trashed folder) holds none of the user's Trashes and is never looked at.
Survey lookForTrashes(const Env& env, const std::vector<MountEntry>& mounts, std::optional<double> patience,
                      const std::string& look) {
    const std::string uid = std::to_string(::getuid());
    std::vector<std::string> points;
    for (const auto& mount : mounts) points.push_back(mount.mountPoint);
    const Trashes trashes(homeTrash(env), points, ::getuid());
    auto insideATrash = [&](const std::string& point) {
        const auto location = trashes.locate(point);
        return location && (location->shared || !location->below.empty());
    };
    // A volume below one that may not answer is reached through it: as silent as that one.
    auto belowDistant = [&](const MountEntry& mount) {
        return std::any_of(mounts.begin(), mounts.end(), [&](const MountEntry& above) {
            return MountInfo::mayNotAnswer(above.fsType) && above.mountPoint != "/" &&
                   mount.mountPoint.starts_with(above.mountPoint + "/");
        });
    };
    auto distant = [&](const MountEntry& mount) { return MountInfo::mayNotAnswer(mount.fsType) || belowDistant(mount); };

    std::vector<WorkApart::Job> jobs;
    std::vector<std::optional<size_t>> distantAt; // per mount: its place among the jobs
    for (const auto& mount : mounts) {
        const bool apart = patience && mayHoldTrash(mount.fsType) && distant(mount) && !insideATrash(mount.mountPoint);
        distantAt.push_back(apart ? std::optional(jobs.size()) : std::nullopt);
        if (!apart) continue;
        jobs.push_back({.volume = makedev(mount.major, mount.minor),
                        .kind = kLook,
                        .input = {{"mountPoint", mount.mountPoint}, {"uid", uid}, {"look", look}, {"home", env.home}}});
    }
    const auto answered = WorkApart::run(jobs, patience.value_or(0));

    Survey out;
    std::set<std::pair<dev_t, ino_t>> seen;
    auto add = [&](const Opened& trash, const std::string& top, std::optional<std::string> looked) {
        if (seen.insert(trash.identity).second)
            out.found.push_back({.path = trash.path, .top = top, .looked = std::move(looked)});
    };
    int error = 0;
    struct stat st {};
    if (UniqueFd home = openHome(env, false, error); home && ::fstat(home.get(), &st) == 0)
        add({.path = homeTrash(env), .identity = {st.st_dev, st.st_ino}}, {}, std::nullopt);
    for (size_t i = 0; i < mounts.size(); ++i) {
        const auto& mount = mounts[i];
        if (distantAt[i]) {
            const auto& reply = answered[*distantAt[i]];
            if (reply.answer)
                for (auto& [trash, looked] : readLook(*reply.answer, mount.mountPoint, uid))
                    add(trash, mount.mountPoint, std::move(looked));
            else if (reply.error != 0)
                out.failed.emplace_back(mount.mountPoint, reply.error);
            else
                out.unreached.push_back(mount.mountPoint);
        } else if (mayHoldTrash(mount.fsType) && !distant(mount) && !insideATrash(mount.mountPoint)) {
            for (const auto& trash : trashesAt(mount.mountPoint, uid)) add(trash, mount.mountPoint, std::nullopt);
        }
    }
    return out;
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
        stem = NameFit::cut(stem, kLongest - numbered.size() - extension.size());
    }
    return stem + numbered + extension;
}

Result moveAt(int parentFd, const std::string& parentPath, const std::string& name, const Env& env, Date deletionDate,
              const TreeRemoval::Chosen& chosen, MountRoots* mounts) {
    struct statx looked {};
    struct stat parent {};
    MountRoots read;
    MountRoots& roots = mounts ? *mounts : read;
    // A mount point cannot be renamed; one of a volume that may not answer is known without asking it.
    if (roots.distantAround(parentFd, parentPath, name).second) return {.error = std::string(kMountedHere)};
    if (const int error = lookAt(parentFd, name.c_str(), looked, ItemIdentity::kMask | STATX_ATIME); error != 0)
        return {.error = errorText(error)};
    if (TreeRemoval::pause) TreeRemoval::pause(TreeRemoval::Moment::looked, parentFd, name.c_str());
    if (chosen && !chosen(ItemIdentity::of(looked), TreeRemoval::Look::before))
        return {.error = RemovalErrors::text(ESTALE), .changed = true};
    if (::fstat(parentFd, &parent) != 0) return {.error = errorText(errno)};
    const dev_t device = deviceOf(looked);
    // A mount point cannot be renamed.
    if (roots.at(parentFd, name.c_str(), looked)) return {.error = std::string(kMountedHere)};
    // Another device where nothing is mounted: a subvolume, a volume of its own that the Trash
    // would carry along, and that no walk enters.
    if (device != parent.st_dev) {
        if (VolumeTraits::onBtrfs(parentFd))
            return {.error = "It is a btrfs subvolume, a volume of its own, which the Trash doesn't take; " +
                             RemovalErrors::subvolumeRemovedBy("Delete Immediately")};
        return {.error = "It is a subvolume, a volume of its own, which isn't moved to the Trash"};
    }
    const std::string original = (parentPath == "/" ? std::string() : parentPath) + "/" + name;
    // A folder would carry what is mounted inside it into the Trash, and emptying the Trash would
    // then reach that volume.
    if (S_ISDIR(looked.stx_mode)) {
        if (const auto inside = mountPointsBelow(original, *roots.table()); !inside.empty())
            return {.error = mountedInside(original, inside)};
        // So would a btrfs subvolume, which no mount table lists.
        if (VolumeTraits::onBtrfs(parentFd)) {
            const UniqueFd folder(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            // Gone, or no folder since the look: the move's own look at the chosen item tells.
            if (folder || (errno != ENOENT && errno != ENOTDIR && errno != ELOOP)) {
                // A folder that can't be read can't be asked either.
                const auto inside = folder ? subvolumesBelow(folder.get()) : std::nullopt;
                if (!inside) return {.error = std::string(kSubvolumesUntold)};
                if (!inside->empty()) return {.error = subvolumesInside(*inside)};
            }
        }
    }
    // fusefat refuses to rename a folder, and a mark refuses any move; the words say what to do instead.
    const RemovalErrors::Context where{.folderIntoFuseTrash = S_ISDIR(looked.stx_mode) && VolumeTraits::onFuse(parentFd),
                                       .item = RemovalErrors::markOf(looked),
                                       .folder = RemovalErrors::markAt(parentFd)};
    // Why the move itself failed; a full volume is said as such, naming the Trash in `trashWords`.
    auto moveFailed = [&where](int error, const std::string& trashWords) {
        return isFull(error) ? fullTrash(trashWords) : RemovalErrors::text(error, where);
    };
    auto shown = [&env](const std::string& path) { return UTF8::displaySafe(HomePath::abbreviated(path, env.home)); };

    Result result;
    const std::string home = homeTrash(env);
    // Only an item on the home Trash's own device needs it: one on another volume goes to that
    // volume's Trash whatever state the home Trash is in.
    if (const auto homeOn = homeDevice(home); !homeOn || *homeOn == device) {
        int homeError = 0;
        UniqueFd homeFd = openHome(env, true, homeError);
        if (!homeFd) return {.error = homeProblem(home, homeError, env)};
        struct stat homeStat {};
        if (::fstat(homeFd.get(), &homeStat) == 0 && homeStat.st_dev == device) {
            std::string trashPart;
            const int error = place(parentFd, name, looked, homeFd.get(), home, original, deletionDate, chosen,
                                    result.location, trashPart, result.changed);
            // One file system mounted twice still refuses the rename: go to the volume's trash.
            if (error != EXDEV) {
                if (error != 0)
                    result.error = trashPart.empty() ? moveFailed(error, "at " + shown(home)) : homeProblem(trashPart, error, env);
                return result;
            }
        }
    }

    const std::string top = topFolder(parentFd, parentPath, device, *roots.table());
    // Relative to the top, as the volume may be mounted elsewhere next time.
    const std::string recorded = top == "/"                          ? original.substr(1)
                                 : original.starts_with(top + "/") ? original.substr(top.size() + 1)
                                                                   : original;
    const std::string uid = std::to_string(::getuid());
    const std::string base = top == "/" ? std::string() : top;
    int lastError = ENOENT;
    // An administrator's shared .Trash first, then the user's own folder at the top.
    for (const std::string& trash : {base + "/.Trash/" + uid, base + "/.Trash-" + uid}) {
        int error = 0;
        UniqueFd trashFd = openVolume(trash, true, error);
        if (!trashFd) {
            // A volume without a shared .Trash is the usual case, not the failure worth telling.
            if (trash.ends_with("/.Trash-" + uid) || error != ENOENT) lastError = error;
            continue;
        }
        std::string trashPart;
        error = place(parentFd, name, looked, trashFd.get(), trash, recorded, deletionDate, chosen, result.location,
                      trashPart, result.changed);
        if (error == 0) return result;
        // The move itself failed (its own folder read-only, say): another Trash would fare no better.
        if (trashPart.empty() && error != EXDEV)
            return {.error = moveFailed(error, "on " + shown(top)), .changed = result.changed};
        lastError = error;
    }
    // A Trash that is there but full is no missing Trash.
    if (isFull(lastError)) return {.error = fullTrash("on " + shown(top))};
    return {.error = fmt::format("The volume at {} has no Trash that can take this item: {}", shown(top),
                                 errorText(lastError))};
}

Emptied emptyFolder(const std::string& trash, const Env& env, TreeRemoval::Tally* tally, const TreeRemoval::Stop& stop) {
    int error = 0;
    UniqueFd trashFd = openTrash(trash, env, false, error);
    if (!trashFd) return {.error = error == ENOENT ? std::nullopt : std::optional(errorText(error))};
    TreeRemoval::Tally own;
    TreeRemoval::Tally& counted = tally ? *tally : own;
    const int failed = emptyAt(trashFd.get(), &counted, {}, stop);
    if (failed == ECANCELED) return {.stopped = true};
    if (failed != 0) return {.error = RemovalErrors::text(failed, {.inside = counted.marked})};
    return {};
}

std::optional<std::string> empty(const Env& env) { return emptyFolder(homeTrash(env), env).error; }

std::string emptyApart(const nlohmann::json& input, const WorkApart::Child& child) {
    const std::string trash = input.at("trash").get<std::string>();
    const Env env = ApartRecords::envFrom(input.at("env"));
    // This process is the helper's own: every step of the removal tells the caller it goes on.
    const std::function<void()> beat = [&child] { child.beat(); };
    TreeRemoval::beatAtEveryMoment(beat);
    TreeRemoval::Tally counted;
    int error = 0;
    int failed = 0;
    // At a quit, or given up on once the volume answers, it stops between two entries.
    const TreeRemoval::Stop stop = [&child] { return child.stopped(); };
    if (UniqueFd trashFd = openTrash(trash, env, false, error)) failed = emptyAt(trashFd.get(), &counted, beat, stop);
    else if (error != ENOENT) failed = error;
    nlohmann::json mounts = nlohmann::json::array();
    for (const auto& mount : counted.mounts) mounts.push_back({mount.path, mount.folder});
    // What stays is listed here too: the caller never asks this volume itself.
    const auto left = failed != 0 ? DirList::names(trash + "/files") : std::vector<std::string>{};
    // A name that isn't UTF-8 is told with its odd bytes replaced, never lost with the answer.
    return nlohmann::json{{"failed", failed}, {"freed", counted.freed}, {"gone", counted.gone},
                          {"stayedFiles", counted.stayedFiles}, {"stayedFolders", counted.stayedFolders},
                          {"mounts", mounts}, {"marked", static_cast<int>(counted.marked)}, {"left", left}}
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string lookApart(const nlohmann::json& input, const WorkApart::Child& child) {
    return lookedAt(input.at("mountPoint").get<std::string>(), input.at("uid").get<std::string>(),
                    input.at("look").get<std::string>(), {{"home", input.at("home")}}, child);
}

Apart emptyFolderApart(const std::string& trash, const MountEntry& volume, const Env& env, TreeRemoval::Tally* tally,
                       double patience, const TreeRemoval::Stop& stop) {
    const auto reply = WorkApart::run({{.volume = makedev(volume.major, volume.minor),
                                        .kind = kEmpty,
                                        .input = {{"trash", trash}, {"env", ApartRecords::toJson(env)}}}},
                                      patience, stop)
                           .front();
    if (reply.error != 0) return {.error = errorText(reply.error)};
    const auto& answer = reply.answer;
    if (!answer) return {.answered = false};
    const auto told = nlohmann::json::parse(*answer, nullptr, false);
    if (!told.is_object()) return {.answered = false};
    if (tally) {
        tally->freed += told.value("freed", uint64_t{0});
        tally->gone += told.value("gone", int64_t{0});
        tally->stayedFiles += told.value("stayedFiles", int64_t{0});
        tally->stayedFolders += told.value("stayedFolders", int64_t{0});
        for (const auto& mount : told.value("mounts", nlohmann::json::array()))
            if (mount.is_array() && mount.size() == 2 && mount[0].is_string() && mount[1].is_boolean())
                tally->mounts.push_back({.path = mount[0].get<std::string>(), .folder = mount[1].get<bool>()});
    }
    const int failed = told.value("failed", 0);
    if (failed == 0) return {};
    Apart apart;
    for (const auto& name : told.value("left", nlohmann::json::array()))
        if (name.is_string()) apart.left.push_back(name.get<std::string>());
    if (failed == ECANCELED) {
        apart.stopped = true;
        return apart;
    }
    const int marked = told.value("marked", 0);
    const auto inside = marked >= 0 && marked <= static_cast<int>(RemovalErrors::Mark::appendOnly)
                            ? static_cast<RemovalErrors::Mark>(marked)
                            : RemovalErrors::Mark::none;
    apart.error = RemovalErrors::text(failed, {.inside = inside});
    return apart;
}

Survey survey(const Env& env, const std::vector<MountEntry>& mounts, double patience, const std::string& look) {
    return lookForTrashes(env, mounts, patience, look);
}

std::vector<Found> all(const Env& env, const std::vector<MountEntry>& mounts) {
    return lookForTrashes(env, mounts, std::nullopt, {}).found;
}

Trashes::Trashes(std::string homeTrash, std::vector<std::string> mountPoints, uid_t uid, std::string resolvedHomeTrash)
    : home_(std::move(homeTrash)), resolvedHome_(std::move(resolvedHomeTrash)), mountPoints_(std::move(mountPoints)),
      uid_(std::to_string(uid)) {
    std::sort(mountPoints_.begin(), mountPoints_.end());
}

std::optional<Location> Trashes::locate(std::string_view path) const {
    auto belowFrom = [](const std::vector<std::string_view>& parts, size_t first) {
        return std::vector<std::string>(parts.begin() + static_cast<long>(first), parts.end());
    };
    for (const std::string* home : {&home_, &resolvedHome_})
        if (!home->empty() && atOrBelow(path, *home))
            return Location{.trash = *home, .below = belowFrom(pathComponents(path.substr(home->size())), 0)};
    const auto parts = pathComponents(path);
    auto folderBefore = [&](size_t i) {
        const auto at = static_cast<size_t>(parts[i].data() - path.data());
        return at <= 1 ? std::string("/") : std::string(path.substr(0, at - 1));
    };
    auto isMountPoint = [&](const std::string& folder) {
        return std::binary_search(mountPoints_.begin(), mountPoints_.end(), folder);
    };
    auto upTo = [&](size_t i) {
        const auto end = static_cast<size_t>(parts[i].data() + parts[i].size() - path.data());
        return std::string(path.substr(0, end));
    };
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i] == ".Trash-" + uid_) {
            if (isMountPoint(folderBefore(i))) return Location{.trash = upTo(i), .below = belowFrom(parts, i + 1)};
        } else if (parts[i] == ".Trash" && isMountPoint(folderBefore(i))) {
            if (i + 1 < parts.size() && parts[i + 1] == uid_)
                return Location{.trash = upTo(i + 1), .below = belowFrom(parts, i + 2)};
            // Another user's Trash, or the shared folder itself: never an item of ours.
            return Location{.trash = upTo(i), .below = {}, .shared = true};
        }
    }
    return std::nullopt;
}

bool Trashes::holdsTrashedItem(std::string_view path) const {
    const auto location = locate(path);
    return location && location->isTrashedItem();
}

} // namespace quillmere::Trash
