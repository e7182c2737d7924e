#include "Platform/Linux/TreeRemoval.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cerrno>
#include <climits>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "Platform/Linux/ChosenMove.h"
#include "Platform/Linux/ItemIdentity.h"
#include "Platform/Linux/MountRoots.h"
#include "Platform/Linux/SafeRename.h"
#include "Platform/Linux/UniqueFd.h"
#include "Platform/Linux/VolumeTraits.h"
#include "Utilities/NameFit.h"

namespace quillmere::TreeRemoval {

namespace {

void keepFirst(int& first, int error) {
    if (first == 0) first = error;
}

// What a look at an entry asks for: its identity, and what removing it frees.
constexpr unsigned kLook = ItemIdentity::kMask | STATX_NLINK | STATX_BLOCKS;

// What the listing of a folder saw of a subfolder: who it was, and whether something was mounted there.
struct SeenFolder {
    ItemIdentity identity;
    bool mountRoot = false;
};

// An entry as its folder's listing saw it.
struct Entry {
    std::string name;
    // As readdir or a look at listing gave it; DT_UNKNOWN for the entry a removal was given, which
    // no listing saw.
    unsigned char type = DT_UNKNOWN;
    // A folder is looked at as it is listed, so the walk enters only that folder.
    std::unique_ptr<SeenFolder> folder;
};

unsigned char direntType(unsigned mode) {
    return static_cast<unsigned char>(S_ISDIR(mode) ? DT_DIR : S_ISLNK(mode) ? DT_LNK : DT_REG);
}

// Whether a listing's type and a look's are the same kind of item: a folder, a link, or anything else.
bool sameKind(unsigned char listed, unsigned mode) {
    auto kind = [](unsigned char type) { return type == DT_DIR || type == DT_LNK ? type : static_cast<unsigned char>(DT_REG); };
    return kind(listed) == direntType(mode);
}

// The entries of an open folder ("." and ".." left out), each subfolder looked at as it is listed;
// 0 or the errno that cut the listing.
int listEntries(int dirfd, std::vector<Entry>& entries, MountRoots& roots) {
    // A descriptor of our own for the listing, so the caller's keeps its position.
    const UniqueDir dir = UniqueDir::adopt(::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return errno;
    const auto distant = roots.distantIn(dirfd);
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* found = ::readdir(dir.get());
        if (!found) {
            error = errno;
            break;
        }
        const char* name = found->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        Entry entry{.name = name, .type = found->d_type};
        if (std::find(distant.begin(), distant.end(), entry.name) != distant.end()) {
            entry.type = DT_DIR;
            entry.folder = std::make_unique<SeenFolder>(SeenFolder{.mountRoot = true});
            entries.push_back(std::move(entry));
            continue;
        }
        // Most volumes say which entries are folders; where one doesn't, a look does.
        if (found->d_type == DT_DIR || found->d_type == DT_UNKNOWN) {
            struct statx st {};
            const int looked = lookAt(dirfd, name, st, kLook);
            if (looked == ENOENT) continue;
            if (looked == 0) {
                entry.type = direntType(st.stx_mode);
                if (S_ISDIR(st.stx_mode))
                    entry.folder = std::make_unique<SeenFolder>(
                        SeenFolder{.identity = ItemIdentity::of(st), .mountRoot = roots.at(dirfd, name, st)});
            }
        }
        entries.push_back(std::move(entry));
    }
    return error;
}

// Unlinks an entry that is no folder, `st` being what a look just saw of it; its blocks count as
// freed when its last link goes. 0 or the errno; one someone else removed meanwhile is no failure.
int unlinkFile(int dirfd, const char* name, const struct statx& st, Tally& tally) {
    if (::unlinkat(dirfd, name, 0) != 0) return errno == ENOENT ? 0 : errno;
    ++tally.gone;
    // Another link keeps the blocks; the last one to go gives them back.
    if (st.stx_nlink == 1) tally.freed += st.stx_blocks * 512;
    return 0;
}

// Notes the mark that refused an entry's removal: the entry's own (as `seen` saw it) or its folder's.
void noteMark(Tally& tally, int error, int dirfd, const struct statx& seen) {
    if (error != EPERM || tally.marked != RemovalErrors::Mark::none) return;
    tally.marked = RemovalErrors::markOf(seen);
    if (tally.marked == RemovalErrors::Mark::none) tally.marked = RemovalErrors::markAt(dirfd);
}

// The folder `name` of `dirfd`, opened without following a link and checked to be the one a look
// saw; ESTALE when another item stands there now.
UniqueFd openFolder(int dirfd, const char* name, const ItemIdentity& seen, int& error) {
    UniqueFd folder(::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) {
        // No folder, or a link, stands there now.
        error = errno == ENOTDIR || errno == ELOOP ? ESTALE : errno;
        return folder;
    }
    struct statx opened {};
    if (const int looked = lookAt(folder.get(), "", opened); looked != 0) error = looked;
    else if (seen.judge(ItemIdentity::of(opened)) != ItemIdentity::Judgement::same) error = ESTALE;
    else return folder;
    return UniqueFd();
}

// One folder on the way down: its name in the folder above, who it is, and the entries it
// still holds (listed before any removal: unlinking while readdir runs may skip entries).
struct Level {
    std::string name;
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<Entry> entries;
    bool kept = false; // something below it stayed, so it stays too
};

// The names this process's removals have taken items out to, by folder.
using StagedAt = std::tuple<dev_t, ino_t, std::string>;
struct Staged {
    std::mutex mutex;
    std::multiset<StagedAt> names;
};
Staged& staged() {
    static Staged all;
    return all;
}

std::optional<StagedAt> stagedAt(int dirfd, const std::string& name) {
    struct stat folder {};
    if (::fstat(dirfd, &folder) != 0) return std::nullopt;
    return StagedAt{folder.st_dev, folder.st_ino, name};
}

// A name the program's processes all see, for one staged name: a socket address of the abstract
// kind, which the kernel lets go of when the process holding it ends, however it ends.
sockaddr_un heldAddress(const StagedAt& at, socklen_t& length) {
    // FNV-1a: a name may be longer than an address holds.
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : std::get<2>(at)) hash = (hash ^ c) * 1099511628211ull;
    const std::string name = fmt::format("quillmere-removing:{}:{}:{}:{:016x}", ::getuid(),
                                         static_cast<uint64_t>(std::get<0>(at)), static_cast<uint64_t>(std::get<1>(at)), hash);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return address;
}

// Holds a name as one a removal is at work on, for as long as it lives; across processes too
// where this process works apart.
class Holding {
public:
    Holding(int dirfd, const std::string& name) : at_(stagedAt(dirfd, name)) {
        if (!at_) return;
        {
            const std::lock_guard lock(staged().mutex);
            staged().names.insert(*at_);
        }
        if (!holdAcrossProcesses) return;
        socklen_t length = 0;
        const sockaddr_un address = heldAddress(*at_, length);
        shown_ = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (shown_ && (::bind(shown_.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
                       ::listen(shown_.get(), 1) != 0))
            shown_.reset();
    }
    ~Holding() {
        if (!at_) return;
        const std::lock_guard lock(staged().mutex);
        staged().names.erase(staged().names.find(*at_));
    }
    Holding(const Holding&) = delete;
    Holding& operator=(const Holding&) = delete;

private:
    std::optional<StagedAt> at_;
    UniqueFd shown_;
};

// Whether another process of the program's holds the name: its address answers.
bool heldElsewhere(const StagedAt& at) {
    socklen_t length = 0;
    const sockaddr_un address = heldAddress(at, length);
    const UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    return probe && ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), length) == 0;
}

// Removes the entries of the open folder `top`, and for a folder everything below it. Only the
// folder being emptied is open: the way back up goes through "..", checked to be the folder we
// came down from, so any depth works within a few descriptors.
int removeEntries(UniqueFd top, std::vector<Entry> entries, MountRoots& roots, Tally& tally, const Chosen& chosen,
                  const Stop& stop, const Gone& gone = {}) {
    struct stat topStat {};
    if (::fstat(top.get(), &topStat) != 0) return errno;
    int first = 0;
    std::vector<Level> levels;
    levels.push_back({.device = topStat.st_dev, .inode = topStat.st_ino, .entries = std::move(entries)});
    UniqueFd current = std::move(top);
    // An entry that stays keeps every folder above it.
    auto stays = [&](int64_t& count, int error) {
        ++count;
        levels.back().kept = true;
        keepFirst(first, error);
    };
    // What is mounted there stays whole: named, not entered.
    auto keepMount = [&](const std::string& name, bool folder, bool subvolume = false) {
        std::string path;
        for (size_t i = 1; i < levels.size(); ++i) path += levels[i].name + "/";
        tally.mounts.push_back({.path = path + name, .folder = folder, .subvolume = subvolume});
        levels.back().kept = true;
    };
    // An entry of the top folder gone whole, by this removal or another.
    auto went = [&](bool atTop, const std::string& name) {
        if (atTop && gone) gone(name);
    };

    for (;;) {
        // Between two steps, never inside one: what stays is whole entries and the folders above them.
        if (stop && stop()) return ECANCELED;
        if (auto& pending = levels.back().entries; !pending.empty()) {
            const Entry entry = std::move(pending.back());
            pending.pop_back();
            const char* name = entry.name.c_str();
            // Only the top entries are the caller's to judge; below them the walk checks itself.
            const bool atTop = levels.size() == 1;
            std::optional<ItemIdentity> folder;
            if (entry.folder) {
                if (entry.folder->mountRoot) {
                    keepMount(entry.name, true);
                    continue;
                }
                folder = entry.folder->identity;
            } else {
                struct statx st {};
                if (const int looked = lookAt(current.get(), name, st, kLook); looked != 0) {
                    if (looked != ENOENT) stays(tally.stayedFiles, looked);
                    else went(atTop, entry.name);
                    continue;
                }
                if (pause) pause(Moment::looked, current.get(), name);
                if (atTop && chosen && !chosen(ItemIdentity::of(st), Look::before)) return ESTALE;
                // Listed as another kind of item: not what the listing saw.
                if (entry.type != DT_UNKNOWN && !sameKind(entry.type, st.stx_mode)) {
                    stays(S_ISDIR(st.stx_mode) ? tally.stayedFolders : tally.stayedFiles, ESTALE);
                    continue;
                }
                if (roots.at(current.get(), name, st)) {
                    keepMount(entry.name, S_ISDIR(st.stx_mode));
                    continue;
                }
                if (!S_ISDIR(st.stx_mode)) {
                    if (const int error = unlinkFile(current.get(), name, st, tally); error != 0) {
                        noteMark(tally, error, current.get(), st);
                        stays(tally.stayedFiles, error);
                    } else {
                        went(atTop, entry.name);
                    }
                    continue;
                }
                folder = ItemIdentity::of(st);
            }
            // Another file system where nothing is mounted (a btrfs subvolume) is a volume of its
            // own too: never entered, it goes only when empty, as a snapshot's stand-in for a
            // subvolume it copied always is.
            if (const auto inode = folder->inode(); inode && inode->device != topStat.st_dev) {
                if (::unlinkat(current.get(), name, AT_REMOVEDIR) == 0) {
                    ++tally.gone;
                    went(atTop, entry.name);
                } else if (errno != ENOENT) {
                    keepMount(entry.name, true, VolumeTraits::onBtrfs(current.get()));
                } else {
                    went(atTop, entry.name);
                }
                continue;
            }
            int error = 0;
            UniqueFd child = openFolder(current.get(), name, *folder, error);
            // Swapped between the look and the open: no longer the folder that was chosen.
            if (!child && atTop && chosen && error == ESTALE) return ESTALE;
            if (!child) {
                if (error == ENOENT) {
                    went(atTop, entry.name);
                    continue;
                }
                // An empty folder we may not read can still go; a swapped one is left alone.
                if (error != ESTALE && ::unlinkat(current.get(), name, AT_REMOVEDIR) == 0) {
                    ++tally.gone;
                    went(atTop, entry.name);
                } else if (error == ESTALE || errno != ENOENT) {
                    stays(tally.stayedFolders, error);
                } else {
                    went(atTop, entry.name);
                }
                continue;
            }
            Level below{.name = entry.name,
                        .device = static_cast<dev_t>(folder->inode() ? folder->inode()->device : 0),
                        .inode = static_cast<ino_t>(folder->inode() ? folder->inode()->number : 0)};
            // A folder listed only in part keeps what was not listed, unseen: it counts itself.
            if (const int listed = listEntries(child.get(), below.entries, roots); listed != 0) {
                below.kept = true;
                ++tally.stayedFolders;
                keepFirst(first, listed);
            }
            if (pause) pause(Moment::listed, child.get(), "");
            levels.push_back(std::move(below));
            current = std::move(child);
            continue;
        }
        if (levels.size() == 1) return first;
        UniqueFd up(::openat(current.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat upStat {};
        const Level& above = levels[levels.size() - 2];
        if (!up || ::fstat(up.get(), &upStat) != 0 || upStat.st_dev != above.device || upStat.st_ino != above.inode) {
            // Moved while being removed: what ".." leads to now is not ours to touch.
            ++tally.stayedFolders;
            keepFirst(first, up ? ESTALE : errno);
            return first;
        }
        current = std::move(up);
        const Level done = std::move(levels.back());
        levels.pop_back();
        if (::unlinkat(current.get(), done.name.c_str(), AT_REMOVEDIR) == 0) {
            ++tally.gone;
            went(levels.size() == 1, done.name);
        } else if (const int error = errno; error != ENOENT) {
            // Held by what stayed inside it, it is not counted again.
            if (done.kept) {
                levels.back().kept = true;
            } else {
                struct statx seen {};
                if (::statx(current.get(), done.name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &seen) == 0)
                    noteMark(tally, error, current.get(), seen);
                stays(tally.stayedFolders, error);
            }
        }
    }
}

} // namespace

int removeContents(int dirfd, Tally* tally, const Stop& stop, const Gone& gone) {
    UniqueFd own(::fcntl(dirfd, F_DUPFD_CLOEXEC, 0));
    if (!own) return errno;
    MountRoots roots;
    std::vector<Entry> entries;
    const int listed = listEntries(own.get(), entries, roots);
    if (pause) pause(Moment::listed, own.get(), "");
    Tally ignored;
    const int removed =
        removeEntries(std::move(own), std::move(entries), roots, tally ? *tally : ignored, {}, stop, gone);
    return listed != 0 ? listed : removed;
}

int removeAt(int dirfd, const char* name, Tally* tally, const Chosen& chosen, const Stop& stop, MountRoots* mounts) {
    UniqueFd own(::fcntl(dirfd, F_DUPFD_CLOEXEC, 0));
    if (!own) return errno;
    MountRoots read;
    MountRoots& roots = mounts ? *mounts : read;
    std::vector<Entry> entries;
    entries.push_back({.name = name});
    // A volume that may not answer is kept by the mount table's word, never asked.
    if (const auto distant = roots.distantIn(own.get()); std::find(distant.begin(), distant.end(), name) != distant.end())
        entries.back().folder = std::make_unique<SeenFolder>(SeenFolder{.mountRoot = true});
    Tally ignored;
    return removeEntries(std::move(own), std::move(entries), roots, tally ? *tally : ignored, chosen, stop);
}

namespace {

std::function<void()> beating;
Pause pausedBefore = nullptr;

void beatThenPause(Moment moment, int dirfd, const char* name) {
    beating();
    if (pausedBefore) pausedBefore(moment, dirfd, name);
}

} // namespace

void beatAtEveryMoment(std::function<void()> beat) {
    beating = std::move(beat);
    if (pause != beatThenPause) pausedBefore = std::exchange(pause, beatThenPause);
}

std::string stagedName(const std::string& name, int number) {
    const std::string suffix =
        number <= 1 ? std::string(" (being deleted by Quillmere)") : fmt::format(" (being deleted by Quillmere, {})", number);
    return NameFit::cut(name, NAME_MAX - suffix.size()) + suffix;
}

bool underWay(int dirfd, const std::string& name) {
    const auto at = stagedAt(dirfd, name);
    if (!at) return false;
    {
        const std::lock_guard lock(staged().mutex);
        if (staged().names.contains(*at)) return true;
    }
    return heldElsewhere(*at);
}

int removeTakenOut(int dirfd, const std::string& name, Tally* tally, const Chosen& chosen, const Stop& stop,
                   MountRoots* mounts, const TakenOut& takenOut) {
    Tally ignored;
    Tally& counted = tally ? *tally : ignored;
    const size_t mountsBefore = counted.mounts.size();
    for (int number = 1; number <= kMaxStaged; ++number) {
        const std::string staged = stagedName(name, number);
        const Holding holding(dirfd, staged);
        const auto taken = ChosenMove::move(dirfd, name, dirfd, staged, chosen);
        if (taken.changed) return ESTALE;
        if (taken.error == EEXIST) continue;
        // Gone meanwhile, as removeAt finds it.
        if (taken.error == ENOENT) return 0;
        if (taken.error != 0) break;
        // The kernel marks no change when a rename carries a mount along: where the table shows one
        // inside the folder that moved, it is read again after each rename of it.
        const bool carries = mounts && !(taken.arrived && !S_ISDIR(taken.arrived->stx_mode)) &&
                             mounts->anyBelow(dirfd, name);
        if (carries) mounts->readAgain();
        if (takenOut) takenOut(staged);
        int failed = 0;
        // A file just looked at where it arrived needs no second look.
        if (taken.arrived && !S_ISDIR(taken.arrived->stx_mode)) {
            failed = unlinkFile(dirfd, staged.c_str(), *taken.arrived, counted);
            if (failed != 0) {
                noteMark(counted, failed, dirfd, *taken.arrived);
                ++counted.stayedFiles;
            }
        } else {
            // Every look from here on is at where the rename put it.
            TreeRemoval::Chosen arrived;
            if (chosen) arrived = [&chosen](const ItemIdentity& now, Look) { return chosen(now, Look::arrived); };
            failed = removeAt(dirfd, staged.c_str(), &counted, arrived, stop, mounts);
        }
        // What stayed stands under its own name again, unless another item took that meanwhile.
        std::string standsAs = name;
        struct stat st {};
        if ((failed != 0 || counted.mounts.size() > mountsBefore) &&
            ::fstatat(dirfd, staged.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            SafeRename::move(dirfd, staged.c_str(), dirfd, name.c_str()) != 0) {
            standsAs = staged;
            counted.leftAs = staged;
        }
        if (carries) mounts->readAgain();
        // The mounts kept inside were named where the walk found them.
        for (size_t i = mountsBefore; i < counted.mounts.size(); ++i)
            if (std::string& path = counted.mounts[i].path; path == staged || path.starts_with(staged + "/"))
                path.replace(0, staged.size(), standsAs);
        return failed;
    }
    return removeAt(dirfd, name.c_str(), tally, chosen, stop, mounts);
}

} // namespace quillmere::TreeRemoval
