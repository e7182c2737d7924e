#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Linux/Env.h"
#include "Utilities/Time.h"

// The freedesktop.org Trash: the home trash in $XDG_DATA_HOME/Trash, and on other file systems
// the volume's own $topdir/.Trash/$uid or $topdir/.Trash-$uid. File managers list, restore and
// empty what lands here.
namespace quillmere::Trash {

struct Result {
    std::string location; // where the item now lives (…/files/<name>)
    std::string error;    // empty when the move worked

    bool operator==(const Result&) const = default;
    bool ok() const { return error.empty(); }
};

// $XDG_DATA_HOME/Trash.
std::string homeTrash(const Env& env);

// Moves the entry `name` of the open folder `parentFd` into the trash of its file system: its
// info file is made first (never replacing one), then the entry is renamed beside it. A name
// taken in the trash becomes "name 2.ext", "name 3.ext"… `parentPath` is the folder's real
// absolute path, recorded whole for restoring. Off the home trash's mount the item goes to the
// trash at the top of its own mount (a bind mount's top is where it is mounted). Nothing is ever
// copied between file systems.
Result moveAt(int parentFd, const std::string& parentPath, const std::string& name, const Env& env,
              Date deletionDate = Clock::now());

// Deletes everything in the home trash: its files, the info of every item that is gone, and the
// size cache. Absent when it worked, else the first failure's text.
std::optional<std::string> empty(const Env& env);

// The text of an info file: the path percent-encoded, the date as local time.
std::string infoText(std::string_view path, Date deletionDate);
// The name an item is stored under: "report.pdf" with number 2 → "report 2.pdf", number 1 is the
// name itself. A name too long to take ".trashinfo" after it is shortened, keeping its extension.
std::string storedName(const std::string& name, int number);

} // namespace quillmere::Trash
