/*
 * Turns an organize plan into what the screens list: rows, totals per category, moves grouped by
 * folder and counts of skip reasons. entries() fills the optional fields of a row differently for
 * moves and skipped items, and kind() and the sort helpers read the row's state back from which of
 * them are set. The functions work on their arguments alone and keep nothing between calls.
 */
#include "App/Organizer/OrganizerEntry.h"

#include <algorithm>
#include <limits>
#include <map>

#include "Organizer/FileOrganizer.h"

namespace quillmere {

// The first match wins: a move's category, then a skipped file's type, then the note. The note is
// matched against the skip reason's text, so it must stay exactly what entries() stored.
std::string OrganizerEntry::kind() const {
    if (category) return std::string(toString(*category));
    if (type) return std::string(toString(*type));
    if (note == toString(SkipReason::folder)) return "Folder";
    if (note == toString(SkipReason::symlink)) return std::string(kLink);
    return "Other";
}

namespace {

// The type of a skipped item, as far as it is a file whose name tells one. A partial download is
// named for what it will be ("clip.mp4.part"). An unrecognised item stays without: its name may
// look like a document while it is a device node or a pipe.
std::optional<FileCategory> typeOf(const SkippedItem& item) {
    switch (item.reason) {
    case SkipReason::recentlyModified:
    case SkipReason::nameTaken: return FileOrganizer::classify(item.name);
    // The last suffix marks the download, so the name is classified without it.
    case SkipReason::inProgress: return FileOrganizer::classify(OrganizerPath::stem(item.name));
    case SkipReason::folder:
    case SkipReason::symlink:
    case SkipReason::unknownType: break;
    }
    return std::nullopt;
}

} // namespace

// Rows without a date come first in ascending order.
Date OrganizerEntry::sortDate() const { return modified.value_or(std::numeric_limits<Date>::lowest()); }

std::string OrganizerEntry::sortDestination() const {
    // A folder that is set but empty still counts as a destination and is returned as it is.
    if (folder) return *folder;
    return "~" + note.value_or("");
}

std::vector<OrganizerEntry> entries(const OrganizePlan& plan, const std::set<std::string>& excluded) {
    std::vector<OrganizerEntry> rows;
    rows.reserve(plan.moves.size() + plan.skipped.size());
    for (const auto& move : plan.moves) {
        // Matched on the full source path, the same string that becomes the row's id. An unticked
        // move trades its folder for the note but keeps its category, so kind() gives the same
        // answer either way.
        const bool unticked = excluded.contains(move.source);
        rows.push_back({.id = move.source,
                        .name = move.name(),
                        .bytes = move.bytes,
                        .modified = move.modified,
                        .category = move.category,
                        .folder = unticked ? std::nullopt : std::optional(move.relativeFolder),
                        .note = unticked ? std::optional(std::string(OrganizerEntry::kUnchecked)) : std::nullopt,
                        .type = std::nullopt});
    }
    for (const auto& item : plan.skipped)
        rows.push_back({.id = item.path,
                        .name = item.name,
                        .bytes = item.bytes,
                        .modified = item.modified,
                        .category = std::nullopt,
                        .folder = std::nullopt,
                        .note = std::string(toString(item.reason)),
                        .type = typeOf(item)});
    return rows;
}

std::vector<CategoryTotal> CategoryTotal::make(const std::vector<PlannedMove>& moves) {
    std::vector<CategoryTotal> totals;
    // The outer loop fixes the order of the totals, whatever order the moves come in. Two moves of
    // 10 and 20 bytes into the same folder give one folder, a count of 2 and 30 bytes.
    for (FileCategory category : FileCategories::allCases) {
        CategoryTotal total{.category = category};
        for (const auto& move : moves) {
            if (move.category != category) continue;
            total.folders.insert(move.relativeFolder);
            ++total.count;
            total.bytes += move.bytes;
            if (move.isRenamed()) ++total.renamed;
        }
        if (total.count > 0) totals.push_back(std::move(total));
    }
    return totals;
}

namespace OrganizerOrder {

std::vector<OrganizerEntry> byName(std::vector<OrganizerEntry> rows, const TextOrder::Compare& order) {
    // The comparison is three-way, so "less than" is a negative result. Names that compare equal,
    // such as two differing only in case under a case-blind order, keep their incoming order.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const OrganizerEntry& a, const OrganizerEntry& b) { return order(a.name, b.name) < 0; });
    return rows;
}

std::vector<FolderGroup> byFolder(const std::vector<PlannedMove>& moves, const TextOrder::Compare& order) {
    std::vector<FolderGroup> groups;
    for (const auto& move : moves) {
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const FolderGroup& g) { return g.path == move.relativeFolder; });
        // insert() returns an iterator to the new group, which stays valid for the next line even
        // when the vector has reallocated.
        if (it == groups.end()) it = groups.insert(groups.end(), FolderGroup{.path = move.relativeFolder, .moves = {}});
        it->moves.push_back(move);
    }
    for (auto& group : groups)
        std::stable_sort(group.moves.begin(), group.moves.end(), [&](const PlannedMove& a, const PlannedMove& b) {
            // Compares the names the files have now, not those they get at the destination, so a
            // renamed move sorts under its old name.
            return order(OrganizerPath::lastComponent(a.source), OrganizerPath::lastComponent(b.source)) < 0;
        });
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const FolderGroup& a, const FolderGroup& b) { return order(a.path, b.path) < 0; });
    return groups;
}

std::vector<std::pair<SkipReason, int>> reasonsByCount(const std::vector<SkippedItem>& skipped) {
    // The map lists the reasons in enum order, and the stable sort below keeps that order among
    // equal counts: counts of 2, 5, 2 become 5, then both 2s as they stood. A reason with no items
    // has no entry.
    std::map<SkipReason, int> counts;
    for (const auto& item : skipped) ++counts[item.reason];
    std::vector<std::pair<SkipReason, int>> pairs(counts.begin(), counts.end());
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return pairs;
}

} // namespace OrganizerOrder

} // namespace quillmere
