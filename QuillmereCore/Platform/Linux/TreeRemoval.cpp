#include "Platform/Linux/TreeRemoval.h"

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "Platform/Linux/ChosenMove.h"
#include "Platform/Linux/ItemIdentity.h"
#include "Platform/Linux/SafeRename.h"
#include "Platform/Linux/UniqueFd.h"
#include "Utilities/NameFit.h"

namespace quillmere::TreeRemoval {

namespace {

constexpr int kMaxStaged = 100;

void keepFirst(int& first, int error) {
    if (first == 0) first = error;
}

// The entry names of an open folder ("." and ".." left out); 0 or the errno that cut the listing.
int listNames(int dirfd, std::vector<std::string>& names) {
    // A descriptor of our own for the listing, so the caller's keeps its position.
    const UniqueDir dir = UniqueDir::adopt(::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return errno;
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            error = errno;
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        names.emplace_back(name);
    }
    return error;
}

// What a look at an entry asks for: its identity, and what removing it frees.
constexpr unsigned kLook = ItemIdentity::kMask | STATX_NLINK | STATX_BLOCKS;

// Unlinks an entry that is no folder, `st` being what a look just saw of it; its blocks count as
// freed when its last link goes. 0 or the errno; one someone else removed meanwhile is no failure.
int unlinkFile(int dirfd, const char* name, const struct statx& st, Tally& tally) {
    if (::unlinkat(dirfd, name, 0) != 0) return errno == ENOENT ? 0 : errno;
    ++tally.gone;
    // Another link keeps the blocks; the last one to go gives them back.
    if (st.stx_nlink == 1) tally.freed += st.stx_blocks * 512;
    return 0;
}

// The folder `name` of `dirfd`, opened without following a link and checked to be the one
// fstatat saw; ESTALE when it was swapped in between.
UniqueFd openFolder(int dirfd, const char* name, const struct statx& seen, int& error) {
    UniqueFd folder(::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) {
        error = errno;
        return folder;
    }
    struct stat opened {};
    if (::fstat(folder.get(), &opened) != 0) error = errno;
    else if (opened.st_dev != deviceOf(seen) || opened.st_ino != seen.stx_ino) error = ESTALE;
    else return folder;
    return UniqueFd();
}

// One folder on the way down: its name in the folder above, who it is, and the entries it
// still holds (listed before any removal: unlinking while readdir runs may skip entries).
struct Level {
    std::string name;
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<std::string> entries;
    bool kept = false; // something below it stayed, so it stays too
};

// Removes the entries of the open folder `top`, and for a folder everything below it. Only the
// folder being emptied is open: the way back up goes through "..", checked to be the folder we
// came down from, so any depth works within a few descriptors.
int removeEntries(UniqueFd top, std::vector<std::string> entries, Tally& tally, const Chosen& chosen = {}) {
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

    for (;;) {
        if (auto& pending = levels.back().entries; !pending.empty()) {
            const std::string entry = std::move(pending.back());
            pending.pop_back();
            struct statx st {};
            if (const int looked = lookAt(current.get(), entry.c_str(), st, kLook); looked != 0) {
                if (looked != ENOENT) stays(tally.stayedFiles, looked);
                continue;
            }
            // Only the top entries are the caller's to judge; below them the walk checks itself.
            const bool atTop = levels.size() == 1;
            if (atTop && chosen && !chosen(ItemIdentity::of(st), Look::before)) return ESTALE;
            if (!S_ISDIR(st.stx_mode)) {
                if (const int error = unlinkFile(current.get(), entry.c_str(), st, tally); error != 0)
                    stays(tally.stayedFiles, error);
                continue;
            }
            // Another file system mounted here: its contents are not part of this folder.
            if (deviceOf(st) != topStat.st_dev) {
                stays(tally.stayedFolders, EXDEV);
                continue;
            }
            int error = 0;
            UniqueFd child = openFolder(current.get(), entry.c_str(), st, error);
            // Swapped between the look and the open: no longer the folder that was chosen.
            if (!child && atTop && chosen && error == ESTALE) return ESTALE;
            if (!child) {
                if (error == ENOENT) continue;
                // An empty folder we may not read can still go; a swapped one is left alone.
                if (error != ESTALE && ::unlinkat(current.get(), entry.c_str(), AT_REMOVEDIR) == 0) ++tally.gone;
                else if (error == ESTALE || errno != ENOENT) stays(tally.stayedFolders, error);
                continue;
            }
            Level below{.name = entry, .device = deviceOf(st), .inode = st.stx_ino};
            // A folder listed only in part keeps what was not listed, unseen: it counts itself.
            if (const int listed = listNames(child.get(), below.entries); listed != 0) {
                below.kept = true;
                ++tally.stayedFolders;
                keepFirst(first, listed);
            }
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
        } else if (errno != ENOENT) {
            // Held by what stayed inside it, it is not counted again.
            if (done.kept) levels.back().kept = true;
            else stays(tally.stayedFolders, errno);
        }
    }
}

} // namespace

int removeContents(int dirfd, Tally* tally) {
    UniqueFd own(::fcntl(dirfd, F_DUPFD_CLOEXEC, 0));
    if (!own) return errno;
    std::vector<std::string> names;
    const int listed = listNames(own.get(), names);
    Tally ignored;
    const int removed = removeEntries(std::move(own), std::move(names), tally ? *tally : ignored);
    return listed != 0 ? listed : removed;
}

int removeAt(int dirfd, const char* name, Tally* tally, const Chosen& chosen) {
    UniqueFd own(::fcntl(dirfd, F_DUPFD_CLOEXEC, 0));
    if (!own) return errno;
    Tally ignored;
    return removeEntries(std::move(own), {name}, tally ? *tally : ignored, chosen);
}

std::string stagedName(const std::string& name, int number) {
    const std::string suffix =
        number <= 1 ? std::string(" (being deleted by Quillmere)") : fmt::format(" (being deleted by Quillmere, {})", number);
    return NameFit::cut(name, NAME_MAX - suffix.size()) + suffix;
}

int removeTakenOut(int dirfd, const std::string& name, Tally* tally, const Chosen& chosen) {
    for (int number = 1; number <= kMaxStaged; ++number) {
        const std::string staged = stagedName(name, number);
        const auto taken = ChosenMove::move(dirfd, name, dirfd, staged, chosen);
        if (taken.changed) return ESTALE;
        if (taken.error == EEXIST) continue;
        // Gone meanwhile, as removeAt finds it.
        if (taken.error == ENOENT) return 0;
        if (taken.error != 0) break;
        int failed = 0;
        // A file just looked at where it arrived needs no second look.
        if (taken.arrived && !S_ISDIR(taken.arrived->stx_mode)) {
            Tally ignored;
            Tally& counted = tally ? *tally : ignored;
            failed = unlinkFile(dirfd, staged.c_str(), *taken.arrived, counted);
            if (failed != 0) ++counted.stayedFiles;
        } else {
            // Every look from here on is at where the rename put it.
            TreeRemoval::Chosen arrived;
            if (chosen) arrived = [&chosen](const ItemIdentity& now, Look) { return chosen(now, Look::arrived); };
            failed = removeAt(dirfd, staged.c_str(), tally, arrived);
        }
        // What stayed stands under its own name again.
        struct stat st {};
        if (failed != 0 && ::fstatat(dirfd, staged.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            SafeRename::move(dirfd, staged.c_str(), dirfd, name.c_str());
        return failed;
    }
    return removeAt(dirfd, name.c_str(), tally, chosen);
}

} // namespace quillmere::TreeRemoval
