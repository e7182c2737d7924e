#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Linux/Env.h"
#include "Platform/Linux/MountInfo.h"
#include "Platform/Linux/Trash.h"
#include "Platform/Linux/TreeRemoval.h"
#include "Storage/CleanupCatalog.h"

namespace quillmere {

namespace WorkApart {
class Child;
}

struct RemovalFailure {
    std::string path;
    std::string reason; // fit to show as it is; for a folder deleted part-way, the first failure inside
    // A folder deleted part-way still stands, holding what could not go; the rest is set only then.
    bool partly = false;
    uint64_t freed = 0;        // what the part that went gave back to the disk
    // What stands there after the removal gave up, counted whole, nothing mounted inside included;
    // both 0 when only what is mounted inside held it.
    int64_t stayedFiles = 0;   // files left in it
    int64_t stayedFolders = 0; // folders left, itself included
    // Where what stayed stands when it could not have its name back (another item took it while
    // it was being deleted): "…/Old (being deleted by Quillmere)". Empty when it kept its path.
    // Also where the remains of a deletion cut short earlier stand, for an item gone from its path.
    std::string leftAt;
    // The removal was stopped before it was done with the item (the program quit): it stands
    // under its own name, whole or, when `partly`, in part, with what stayed left uncounted.
    bool stopped = false;

    bool operator==(const RemovalFailure&) const = default;
};

// What one removal request did.
struct RemovalReport {
    std::vector<std::string> removed; // trashed or deleted whole, in request order
    // What deleting for good gave back to the disk, measured as it went: the blocks of each file
    // whose last link went, folders deleted part-way included.
    uint64_t freed = 0;
    uint64_t trashed = 0; // given sizes of what went to the Trash
    int64_t trashedItems = 0; // how many went to the Trash, whatever their size (a link has next to none)
    // Left where they are: Move to Trash of what already lies in one of the user's Trashes.
    std::vector<std::string> alreadyInTrash;
    std::vector<RemovalFailure> failures; // items refused, failed or deleted part-way, in request order
    // What is mounted inside the items deleted for good (another volume, a bind mount), by path:
    // never entered, so kept whole, with the folders above it.
    std::vector<TreeRemoval::Mount> mounts;

    bool operator==(const RemovalReport&) const = default;
};

// Where the storage feature removes files: fixed protection rules first, then the Trash or
// permanent deletion; also emptying the Trash and running the catalog's cleanup tools.
namespace StorageCleaner {

// Why a folder deleted for good stays when only a btrfs subvolume inside holds it.
inline constexpr std::string_view kHeldBySubvolume = "A btrfs subvolume, a volume of its own, is inside it";

struct Verdict {
    bool allowed = true;
    std::string reason; // the refusal's text; empty when allowed

    bool operator==(const Verdict&) const = default;

    static Verdict allow() { return {}; }
    static Verdict refuse(std::string reason) { return {.allowed = false, .reason = std::move(reason)}; }
};

struct Item {
    std::string path;
    uint64_t bytes = 0; // the caller's size, only added up
    // What the user chose. Absent, whatever the path names when the removal looks at it goes, as with rm.
    std::optional<ItemIdentity> identity;
    // The caller has no size for it, as it lies on a volume the caller may not ask: it is measured
    // where it is removed, just before it goes to the Trash, and added up as a given size is.
    bool measureThere = false;

    bool operator==(const Item&) const = default;
};

// What emptying the Trashes did.
struct EmptyReport {
    uint64_t freed = 0;                   // the blocks of each file this run deleted whose last link went
    std::vector<RemovalFailure> failures; // each Trash that could not be emptied, with the first failure
    std::vector<std::string> unreached;   // mount points of volumes that didn't answer: their Trashes stay
    // What is mounted inside a Trash (a mount point that travelled there with its folder), by path:
    // kept whole, with the trashed item holding it.
    std::vector<TreeRemoval::Mount> mounts;
    // The trashed items still there afterwards, for what is mounted inside them or for a failure, by path.
    std::vector<std::string> keptItems;
    // Stopped between two entries (the program quit): what was not reached stays, each item whole
    // or, a folder being emptied, under its own name; how many items stayed, where it was counted.
    bool stopped = false;
    int64_t stayedItems = 0;

    bool operator==(const EmptyReport&) const = default;
};

struct CommandOutcome {
    bool success = false;
    std::string output;

    bool operator==(const CommandOutcome&) const = default;
};

// Whether the path may be removed. The rules hold for the path as written (standardized), for
// where it really is (its parent with every link resolved), and for the folders they protect by
// identity (device and inode of the item and of every folder above it), so neither a link nor a
// bind mount leads them anywhere they protect. The item itself is never resolved: removing a
// link removes the link. Home reached through a link (HOME a link, /home a link to var/home) is
// home written either way, so the removal's own resolved path is judged as the one it came from.
Verdict verdict(const std::string& path, const Env& env = Env::current());
struct HomeForms;

// Which paths lie in one of the user's Trashes: the home Trash, written from home as given or from
// where its links lead, and each volume's at one of `mountPoints`.
Trash::Trashes trashes(const Env& env, const std::vector<std::string>& mountPoints);

// The rules on paths as written, reading the disk only once, for where home and its protected
// places really are: what a screen may offer. A path written from where home really is counts as
// in home. Whatever they refuse, the removal refuses too. `mountPoints` are where volumes keep
// their Trashes.
class WrittenRules {
public:
    WrittenRules(const Env& env, const std::vector<std::string>& mountPoints);
    Verdict operator()(const std::string& path) const;

private:
    std::shared_ptr<const HomeForms> places_;
};

// The places kept whole: the protected subtrees and the user's Trashes, each with everything below
// it. What rearranges the files of a folder (the organizer) asks it first, whatever the user
// says, and again of each folder it has opened to work in. Built once for a batch of questions.
class ProtectedAreas {
public:
    explicit ProtectedAreas(const Env& env = Env::current());

    // Why nothing may be moved into, out of or within the folder, or absent. Judged as the path
    // is written, with its links resolved, and by identity: the folder and every folder above it,
    // also above the top of a bind mount, so neither a link nor a second mount leads into one. A
    // folder that merely holds a protected one (home itself) is not inside it.
    std::optional<std::string> reason(const std::string& folder) const;
    // The same for a folder already open, where it is now.
    std::optional<std::string> reason(int folderFd) const;

private:
    struct Rules;
    std::shared_ptr<const Rules> rules_;
};

// Judges every item, then moves it to the Trash, or deletes it when `permanently` (an item of a
// Trash with its info). An item already in a Trash stays there when it is to be trashed: moving
// it changes nothing, and erasing it is asked for only as such. Each item is acted on through
// its opened parent folder, checked to be the folder that was judged, whatever the length of its
// path. An item that is gone is skipped silently; one whose name now holds another item than
// the one chosen is left alone, a failure naming it. An item deleted for good is taken out of its
// name before it is looked at last, so what another program puts there meanwhile is never erased.
// A folder that could be deleted only in part is a failure that says what went and what stayed.
// What is mounted inside a folder is never entered: a delete keeps it whole and names it, and a
// folder holding one stays out of the Trash; so is a btrfs subvolume, which a delete removes only
// when it is empty. An item gone from its path whose remains stand beside it under the name a
// deletion gives (one cut short by a kill) is a failure that says where they are.
// `stop` is asked between items and between the entries of a folder being deleted: once it says
// so, that folder stands under its own name again, and it and every item not reached yet are
// failures marked `stopped`.
RemovalReport remove(const std::vector<Item>& items, bool permanently, const Env& env = Env::current(),
                     const TreeRemoval::Stop& stop = {});

// For each path, whether it names an item already in one of the user's Trashes, judged where
// `remove` judges it: in its parent folder with every link resolved, so a link into the Trash
// leads there. What the question before a removal asks about.
std::vector<bool> inTrash(const std::vector<std::string>& paths, const Env& env = Env::current());

// Deletes everything in every Trash of the user's on the mounted volumes (the home Trash and each
// volume's, network and FUSE ones included), each opened by the same rule that fills it, and
// counts what that freed. The Trash of a volume that may not answer (network, FUSE) is looked at
// and emptied by a helper process; a volume that goes Trash::kPatience seconds without answering is
// not waited for: it is named as unreached. What is mounted inside a Trash is neither entered nor
// looked at: it is kept. What another program empties at the same time is neither a failure nor
// counted here. `stop` is asked between two entries, also by the child emptying a distant Trash:
// once it says so, what is left stays, and the items still there are counted (those of a distant
// Trash not begun are not looked for).
EmptyReport emptyTrash(const Env& env, const std::vector<MountEntry>& mounts, const TreeRemoval::Stop& stop = {});

// The helper's work (WorkApart) of removing the items that lie on one volume that may not answer,
// which the caller judged by their paths and the mount table: judged again there and removed, each
// told as it goes.
inline constexpr const char* kRemove = "remove";
std::string removeApart(const nlohmann::json& input, const WorkApart::Child& child);

// Runs the command's tool with its arguments, standard output and error together, for at most
// `timeout` seconds (then its whole process group is ended). The output is the tail of what it
// printed, or a sentence about how it ended.
CommandOutcome run(const CleanupCommand& command, double timeout);

} // namespace StorageCleaner
} // namespace quillmere
