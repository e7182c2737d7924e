#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Linux/ItemIdentity.h"
#include "Utilities/Time.h"

namespace quillmere {

// What statx tells about one item, without following a symbolic link.
struct ItemProperties {
    bool isDirectory = false;
    bool isSymlink = false;
    bool isRegular = false;
    uint64_t allocatedBytes = 0;  // blocks × 512
    std::optional<Date> modified; // content modification
    std::optional<Date> created;  // only where the file system records a birth time
    ItemIdentity identity;        // from the same look

    bool operator==(const ItemProperties&) const = default;
};

struct ListedItem {
    std::string name;
    std::optional<ItemProperties> properties; // absent when statx failed

    bool operator==(const ListedItem&) const = default;
};

namespace FolderListing {

// The entries directly in a folder, in directory order, names beginning with "." left out.
// Absent when the folder cannot be opened or read; `error` then holds why.
std::optional<std::vector<ListedItem>> top(const std::string& folder, int& error);
std::optional<std::vector<ListedItem>> top(const std::string& folder);

// statx of one entry of an open folder, not following a link.
std::optional<ItemProperties> propertiesAt(int dirfd, const char* name);

} // namespace FolderListing
} // namespace quillmere
