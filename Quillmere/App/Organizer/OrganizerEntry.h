#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Organizer/OrganizerRecords.h"
#include "Utilities/TextOrder.h"
#include "Utilities/Time.h"

namespace quillmere {

// One row of the organizer's tables and lists: a planned move or an item left in place.
struct OrganizerEntry {
    std::string id; // the move's source, or the item's path
    std::string name;
    std::optional<uint64_t> bytes;
    std::optional<Date> modified;
    std::optional<FileCategory> category;   // moves only
    std::optional<std::string> folder;      // a ticked move's destination folder
    std::optional<std::string> note;        // "Unchecked", or the skip reason's text
    // What a skipped file is, when its name tells: a recent file or one whose folder is taken is
    // of a category all the same.
    std::optional<FileCategory> type;

    bool operator==(const OrganizerEntry&) const = default;

    // The category's (or the skipped file's type's) title; "Folder", "Link" or "Other" otherwise.
    std::string kind() const;
    uint64_t sortBytes() const { return bytes.value_or(0); }
    // The earliest date there is when absent.
    Date sortDate() const;
    // The folder, else "~" and the note, so everything that stays sorts together by its note.
    std::string sortDestination() const;

    static constexpr std::string_view kUnchecked = "Unchecked";
    static constexpr std::string_view kLink = "Link";
};

// Every move (in plan order; those in `excluded` unticked), then every skipped item.
std::vector<OrganizerEntry> entries(const OrganizePlan& plan, const std::set<std::string>& excluded);

// What the moves of one category add up to.
struct CategoryTotal {
    FileCategory category = FileCategory::documents;
    std::set<std::string> folders; // distinct relative folders
    int count = 0;
    uint64_t bytes = 0;
    int renamed = 0;

    bool operator==(const CategoryTotal&) const = default;

    // One total per category that has moves, in category order.
    static std::vector<CategoryTotal> make(const std::vector<PlannedMove>& moves);
};

// The orders the screens show; every sort is stable.
namespace OrganizerOrder {

std::vector<OrganizerEntry> byName(std::vector<OrganizerEntry> rows, const TextOrder::Compare& order);

struct FolderGroup {
    std::string path; // the relative folder
    std::vector<PlannedMove> moves;
    bool operator==(const FolderGroup&) const = default;
};
// Groups by relative folder, each sorted by name, the groups by path.
std::vector<FolderGroup> byFolder(const std::vector<PlannedMove>& moves, const TextOrder::Compare& order);

// Skip reasons with their counts, largest count first (equal counts in the reasons' order).
std::vector<std::pair<SkipReason, int>> reasonsByCount(const std::vector<SkippedItem>& skipped);

} // namespace OrganizerOrder

} // namespace quillmere
