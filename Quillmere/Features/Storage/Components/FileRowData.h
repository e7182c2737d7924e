#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Storage/StorageKind.h"
#include "Storage/StorageModels.h"
#include "Utilities/Time.h"

namespace quillmere {

// One item of a storage file list, as a FileRow draws it. Hosts turn their records (files,
// folder entries, cleanup items, duplicates) into these.
struct FileRowData {
    std::string path; // absolute; the identity
    std::string name;
    uint64_t bytes = 0;
    std::optional<StorageKind> kind;
    std::optional<Date> date;
    std::string dateLabel; // what the date is, shown before it: "Modified", "Last opened"
    bool isDirectory = false;
    bool isPackage = false; // a bundle shown as one item
    std::optional<std::string> subtitle;
    bool safe = false; // not drawn; the host copies it into Removable::safe when it removes the row
    // The protection rules let it go; otherwise the row offers no removal and cannot be ticked.
    bool removable = true;
    // What the list saw at the path; absent, its removal asks only for the type it shows.
    std::optional<ItemIdentity> identity;

    bool operator==(const FileRowData&) const = default;
    const std::string& id() const { return path; }
};

// A row as a list hosts it: the item, whether it is selected, and which of the host's actions it
// offers. A host that gives no toggle shows no tick box; without open or remove the row offers no
// button or menu entry for them.
struct FileRowItem {
    FileRowData row;
    std::optional<bool> selected; // absent: the row is not selectable
    // The list ticks (and removes what is ticked): the tick box calls the host. A row of such a
    // list that cannot be ticked or removed has neither box nor remove button, but keeps their
    // places.
    bool toggles = false;
    bool opens = false;           // the item opens as a folder in the host
    bool removes = false;         // the host can remove it (and confirms)

    bool operator==(const FileRowItem&) const = default;
    const std::string& id() const { return row.path; }
};

} // namespace quillmere
