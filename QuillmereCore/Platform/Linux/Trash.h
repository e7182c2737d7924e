#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Linux/Env.h"
#include "Platform/Linux/MountInfo.h"
#include "Platform/Linux/MountRoots.h"
#include "Platform/Linux/TreeRemoval.h"
#include "Utilities/Time.h"

// The freedesktop.org Trash: the home trash in $XDG_DATA_HOME/Trash, and on other file systems
// the volume's own $topdir/.Trash/$uid or $topdir/.Trash-$uid. File managers list, restore and
// empty what lands here.
namespace quillmere::WorkApart {
class Child;
}

namespace quillmere::Trash {

struct Result {
    std::string location; // where the item now lives (…/files/<name>)
    std::string error;    // empty when the move worked
    bool changed = false; // the name no longer held the chosen item: nothing of it was moved

    bool operator==(const Result&) const = default;
    bool ok() const { return error.empty(); }
};

// $XDG_DATA_HOME/Trash.
std::string homeTrash(const Env& env);

// Why nothing is moved where a volume is mounted.
inline constexpr std::string_view kMountedHere = "Another volume is mounted here; unmount it first";

// Where a path lies in one of the user's Trashes.
struct Location {
    std::string trash;              // the Trash folder
    std::vector<std::string> below; // the components below it
    bool shared = false;            // a volume's shared .Trash, outside the user's own folder in it

    bool operator==(const Location&) const = default;
    // Only what was trashed is an item: entries inside "files", never the Trash's own folders.
    bool isTrashedItem() const { return !shared && below.size() >= 2 && below.front() == "files"; }
};

// Decides which paths lie in a Trash of the user's: the home Trash, and on each mounted volume
// $topdir/.Trash/$uid or $topdir/.Trash-$uid, where $topdir is a mount point. A folder merely
// named like a Trash anywhere else (a copied stick inside a backup) is an ordinary folder. The
// cleaner, the removal dialogs and their texts all ask this one place.
class Trashes {
public:
    // `resolvedHomeTrash`, when given, is the home Trash where its links lead (a home reached
    // through a link): paths written from there lie in it too.
    Trashes(std::string homeTrash, std::vector<std::string> mountPoints, uid_t uid, std::string resolvedHomeTrash = {});

    // By the text of an absolute, standardized path. A path inside a volume's shared
    // $topdir/.Trash but outside the user's own folder there is located in the shared folder,
    // as part of a Trash's structure.
    std::optional<Location> locate(std::string_view path) const;
    bool holdsTrashedItem(std::string_view path) const;
    const std::string& home() const { return home_; }

private:
    std::string home_;
    std::string resolvedHome_;
    std::vector<std::string> mountPoints_;
    std::string uid_;
};

// The user's Trashes that exist, the home Trash first, then each volume's in mount order, each
// folder once. A volume's Trash counts only as a real folder of the user's (and a shared .Trash
// only as a sticky real folder), the same rule that filling it follows. Kernel file systems hold
// none and are not looked at.
struct Found {
    std::string path; // the Trash folder
    std::string top;  // the volume's mount point; empty for the home Trash
    // For a Trash on a volume that may not answer: what the survey's `look` told of it, there.
    std::optional<std::string> looked;

    bool operator==(const Found&) const = default;
};
// Those on network and FUSE volumes too, where Move to Trash puts items as anywhere else. A look
// there can hang for as long as the volume doesn't answer (a server gone, a stopped driver): each
// such volume (and any mounted below one) is looked at by a helper process of its own (WorkApart),
// and one that hasn't answered within `patience` seconds is left out as unreached, its helper left
// behind; while that volume rests, it is unreached at once. What is mounted inside a Trash (it
// travelled there with a trashed folder) is no Trash of the user's and is never looked at.
struct Survey {
    std::vector<Found> found;
    std::vector<std::string> unreached; // mount points of the volumes that didn't answer in time
    // Mount points of the volumes no helper could be started for, with the errno of what failed.
    std::vector<std::pair<std::string, int>> failed;

    bool operator==(const Survey&) const = default;
};
inline constexpr double kPatience = 5.0;
// `look`, when given, is a kind of work the helper looking at a volume does too with each Trash it
// finds there, so that nothing of ours ever asks that volume: its input is the Trash's folder
// ("trash") and the user's "home", its answer the Trash's `looked`.
Survey survey(const Env& env, const std::vector<MountEntry>& mounts, double patience = kPatience,
              const std::string& look = {});
// Only the Trashes of volumes that can't hang a look (MountInfo::mayNotAnswer): for what is asked
// before every removal, which a volume that doesn't answer must not hold up.
std::vector<Found> all(const Env& env, const std::vector<MountEntry>& mounts);

// Moves the entry `name` of the open folder `parentFd` into the trash of its file system: its
// info file is made first (never replacing one), then the entry is renamed beside it. A name
// taken in the trash becomes "name 2.ext", "name 3.ext"… `parentPath` is the folder's real
// absolute path, recorded whole for restoring. Off the home trash's mount the item goes to the
// trash at the top of its own mount (a bind mount's top is where it is mounted). Nothing is ever
// copied between file systems. With `chosen`, the entry is asked about first, again just before
// the rename, and what landed in the trash after it: an item that is not the chosen one is put
// back under its name and the result says `changed`. Where a volume is mounted, at the entry or
// anywhere below it, nothing moves: the Trash would carry the volume along; so would it a btrfs
// subvolume, and where btrfs can't tell whether one is inside a folder, the folder stays too.
// `mounts`, when given, is what its looks at the mount table go by (one read for a whole request
// of many items); else the table is read as needed.
Result moveAt(int parentFd, const std::string& parentPath, const std::string& name, const Env& env,
              Date deletionDate = Clock::now(), const TreeRemoval::Chosen& chosen = {}, MountRoots* mounts = nullptr);

// Deletes everything in one Trash of the user's (the home Trash, or a volume's as `all` gives
// them): its files, the info of every item that is gone, and the size cache. A Trash is opened
// by the same rule that fills it: the home Trash may be a link to a folder of the user's, a
// volume's never. No error when it worked or there is no such Trash, else the first failure's
// text. Another program emptying it at the same time is no failure; `tally`, when given, counts
// only what this call deleted. `stop` is asked between two entries: once it says so, what is
// left stays, each item whole or (a folder being emptied) under its own name, with its info; the
// info of what went stays too, for the next emptying to take (nothing lists a Trash by its info).
struct Emptied {
    std::optional<std::string> error;
    bool stopped = false;

    bool operator==(const Emptied&) const = default;
};
Emptied emptyFolder(const std::string& trash, const Env& env, TreeRemoval::Tally* tally = nullptr,
                    const TreeRemoval::Stop& stop = {});
// The home Trash alone; the first failure's text.
std::optional<std::string> empty(const Env& env);

// emptyFolder done by a helper process, for a Trash on `volume`, which may not answer: not
// `answered` when the volume went `patience` seconds without answering or rests (the helper is left
// behind to stop between two entries once the volume answers, and what it had deleted is not
// counted); an error when no helper could be started. The helper sees `stop` between two entries.
struct Apart {
    std::optional<std::string> error;
    bool answered = true;
    bool stopped = false;
    // After an error or a stop, the names still in the Trash's files, as the helper saw them.
    std::vector<std::string> left;

    bool operator==(const Apart&) const = default;
};
Apart emptyFolderApart(const std::string& trash, const MountEntry& volume, const Env& env,
                       TreeRemoval::Tally* tally = nullptr, double patience = kPatience,
                       const TreeRemoval::Stop& stop = {});

// The helper's work (WorkApart): looking at the top of one volume for the user's Trashes, and
// emptying one of them.
inline constexpr const char* kLook = "trash-look";
std::string lookApart(const nlohmann::json& input, const WorkApart::Child& child);
inline constexpr const char* kEmpty = "trash-empty";
std::string emptyApart(const nlohmann::json& input, const WorkApart::Child& child);

// The text of an info file: the path percent-encoded, the date as local time.
std::string infoText(std::string_view path, Date deletionDate);
// The name an item is stored under: "report.pdf" with number 2 → "report 2.pdf", number 1 is the
// name itself. A name too long to take ".trashinfo" after it is shortened, keeping its extension.
std::string storedName(const std::string& name, int number);

} // namespace quillmere::Trash
