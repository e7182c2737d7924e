#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "Platform/Linux/ItemIdentity.h"
#include "Platform/Linux/RemovalErrors.h"

namespace quillmere {
class MountRoots;
}

namespace quillmere::TreeRemoval {

// Something mounted inside what a removal was given (another volume, a bind mount of a folder or
// of a file). It is never entered, emptied or unlinked: it stays whole, and so do the folders
// above it.
struct Mount {
    std::string path; // in a tally: below the folder the removal was given, the entry's own name first
    bool folder = true;
    // A btrfs subvolume, a volume of its own where nothing is mounted: no unmount frees it.
    bool subvolume = false;

    bool operator==(const Mount&) const = default;
};

// What a removal did, counted as it went.
struct Tally {
    uint64_t freed = 0;        // allocated bytes of the files whose last link went (folders not counted)
    int64_t gone = 0;          // entries removed, folders included
    int64_t stayedFiles = 0;   // files that could not be removed
    int64_t stayedFolders = 0; // folders that could not be entered or removed, though nothing in them stayed
    std::vector<Mount> mounts; // kept whole, no failure, and counted among neither of the above
    // The mark (chattr +i, +a) of the first entry that stayed because of one, its own or its folder's.
    RemovalErrors::Mark marked = RemovalErrors::Mark::none;
    // What was taken out of its name to be removed and stayed could not have its name back (another
    // item took it meanwhile): it stays beside it under this name. Empty otherwise.
    std::string leftAs;

    bool operator==(const Tally&) const = default;
};

// Which look at an item the question is about: before it is moved or removed, or where a rename
// just put it (some volumes give a renamed file the present as its modification time).
enum class Look { before, arrived };
// Whether what the name holds, as a look just saw it, is the item the caller means to remove.
using Chosen = std::function<bool(const ItemIdentity& now, Look look)>;

// The moments at which another program's rename can slip in between a look and the step the look
// guards. A test of such a race sets `pause` to act at them, so the race happens every time; a
// helper removing or emptying a Trash for the program (WorkApart) tells through it that
// the volume still answers. Unset, a removal only tests the pointer.
enum class Moment {
    listed, // a folder's entries were listed (`dirfd` is that folder, `name` empty), none yet touched
    looked, // the entry `name` of `dirfd` was looked at, and is about to be judged, moved, opened or unlinked
    claimed, // the name `name` of `dirfd` was claimed for a move (SafeRename), and the item is about to be renamed onto it
};
using Pause = void (*)(Moment moment, int dirfd, const char* name);
inline Pause pause = nullptr;
// In a process working apart on a volume (WorkApart): every moment also calls `beat`, telling the
// caller the volume still answers; what `pause` held before is still called after it. Once per process.
void beatAtEveryMoment(std::function<void()> beat);

// Asked before each entry: once it answers true the removal touches nothing more and answers
// ECANCELED (the program quits, and a removal making progress ends between two entries).
using Stop = std::function<bool()>;

// Removes the entry `name` of the open folder `dirfd`, and for a folder everything below it.
// Every step goes through a descriptor of an already opened folder and no link is ever
// followed: a link is removed as a link, and a folder swapped for anything else while it is
// being removed is left alone. Each subfolder entered is the one its folder's listing saw: one
// swapped in or made again since, or an entry whose type changed, stays. Nothing mounted inside
// is entered or unlinked (`tally` names it). Keeps going past failures; returns 0 or the first
// errno. An entry someone else removed meanwhile is no failure, nor is a mount kept. `tally`,
// when given, is added to.
// With `chosen`, the entry is asked about just before it is unlinked, or once a folder is open
// and before anything inside it goes; when it is not the one chosen nothing is touched, and the
// answer is ESTALE with nothing tallied. A subvolume inside goes only when it is empty.
// `mounts`, when given, is what the removal's looks at the mount table go by (one read for a whole
// request of many items); else the table is read when needed.
int removeAt(int dirfd, const char* name, Tally* tally = nullptr, const Chosen& chosen = {}, const Stop& stop = {},
             MountRoots* mounts = nullptr);

// Removes the entry as removeAt does, after taking it out of its name: it is renamed beside itself
// (stagedName, never replacing anything) when it is the chosen one, what was taken is asked
// about, and only that is removed, so an item another program puts at the name meanwhile is never
// touched. What was taken and not removed whole (another item than the chosen one, a folder
// deleted in part or holding a mount) goes back under its name, or stays as `tally.leftAs` says
// when that name was taken meanwhile; so does what a stop left of it. An entry that can't be
// renamed (a mount point, no room left for one more name) is removed in place by removeAt.
// `mounts` as for removeAt: where the entry holds a mount, its looks read the table again after
// each rename, which carries the mount along. `takenOut`, when given, hears the name it was taken
// out to, once it stands there.
using TakenOut = std::function<void(const std::string& staged)>;
int removeTakenOut(int dirfd, const std::string& name, Tally* tally = nullptr, const Chosen& chosen = {},
                   const Stop& stop = {}, MountRoots* mounts = nullptr, const TakenOut& takenOut = {});

// The name an entry has while it is being deleted, in its own folder so the rename stays on its
// volume, and in words that tell a user what it is should it ever be left behind:
// "report.pdf (being deleted by Quillmere)", then "…, 2)"; cut to fit one name's limit.
std::string stagedName(const std::string& name, int number);
// The numbers stagedName is ever given.
inline constexpr int kMaxStaged = 100;
// Whether a removal is at work on what stands under the name `staged` of the open folder: what a
// removal under way holds there is no remains of one cut short. A removal of this process, or of
// another of the program's that holds its names across processes.
bool underWay(int dirfd, const std::string& staged);
// Set in a process that removes for the program apart from it (WorkApart), whose removals another
// one's underWay must see.
inline std::atomic<bool> holdAcrossProcesses{false};

// Everything inside an open folder, as removeAt removes each entry; the folder itself stays. 0
// or the first errno. `gone`, when given, hears the name of each entry of the folder once it is
// gone whole, as it goes, so what stands for it elsewhere can go with it before a stop.
using Gone = std::function<void(const std::string& name)>;
int removeContents(int dirfd, Tally* tally = nullptr, const Stop& stop = {}, const Gone& gone = {});

} // namespace quillmere::TreeRemoval
