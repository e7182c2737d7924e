/*
 * Turns the organizer's enums into labels and back, takes names apart, and answers questions about
 * plans and journals. Two rules tell whether a file or folder seen now is the recorded one: each
 * copies the recorded identity, adjusts the device number where it may have changed, and leaves
 * the comparison to ItemIdentity. The current identities are handed in by the caller. The plan
 * methods leave their plan untouched and return new values.
 */
#include "Organizer/OrganizerRecords.h"

#include <algorithm>
#include <map>

namespace quillmere {

std::string_view toString(OrganizeGrouping grouping) {
    switch (grouping) {
    case OrganizeGrouping::kind: return "By kind";
    case OrganizeGrouping::kindAndMonth: return "By kind, then month";
    }
    // Reached only by a value outside the enum, such as one cast from a number.
    return "By kind";
}

// The match is exact, case included, so changing a label in toString makes settings stored with
// the old one unreadable.
std::optional<OrganizeGrouping> organizeGroupingFromString(std::string_view label) {
    for (auto grouping : organizeGroupings)
        if (toString(grouping) == label) return grouping;
    return std::nullopt;
}

std::string_view toString(SkipReason reason) {
    switch (reason) {
    case SkipReason::folder: return "Folder";
    case SkipReason::symlink: return "Alias or link";
    case SkipReason::inProgress: return "Still downloading";
    case SkipReason::recentlyModified: return "Changed a moment ago";
    case SkipReason::unknownType: return "Unrecognized type";
    case SkipReason::nameTaken: return "A file has the folder's name";
    }
    return "Unrecognized type";
}

std::optional<SkipReason> skipReasonFromString(std::string_view text) {
    // This list is separate from the enum: a new reason must be added here as well as in toString,
    // or its text is not read back.
    for (auto reason : {SkipReason::folder, SkipReason::symlink, SkipReason::inProgress,
                        SkipReason::recentlyModified, SkipReason::unknownType, SkipReason::nameTaken})
        if (toString(reason) == text) return reason;
    return std::nullopt;
}

// A path that ends in "/" gives empty text, so strip trailing slashes first.
std::string_view OrganizerPath::lastComponent(std::string_view path) {
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// "archive.tar.gz" gives "gz", ".bashrc" and "README" give nothing.
std::string_view OrganizerPath::extension(std::string_view name) {
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

std::string_view OrganizerPath::stem(std::string_view name) {
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return name;
    return name.substr(0, dot);
}

bool MoveRecord::isMovedFile(const ItemIdentity& now, unsigned leeway, Date runDate, uint64_t device) const {
    if (now.type() != ItemIdentity::Type::file) return false;
    // Without a recorded modification time, the file must have one now, no later than the run: for
    // a run at 1000, a file modified at 1000 passes and one at 1001 does not.
    if ((!moved || !moved->modified()) && !(now.modified() && static_cast<Date>(now.modified()->seconds) <= runDate))
        return false;
    if (!moved) return true;
    ItemIdentity expected = *moved;
    // Only the device is replaced; the recorded inode number stays and still has to fit, unless
    // `leeway` excuses it.
    if (auto inode = expected.inode()) expected.setInode(ItemIdentity::Inode{.device = device, .number = inode->number});
    return expected.matches(now, leeway);
}

bool FolderIdentity::sameFolder(const FolderIdentity& now) const {
    // Another volume, or one that can't be told now.
    if (serial && now.serial != serial) return false;
    // A recorded place settles the answer: path and file system type must be equal, and the inode
    // number is excused. A `now` without a place does not match.
    if (place) return now.place == place && folder.matches(now.folder, ItemIdentity::inodeNumber);
    // An id of 0 proves nothing: 7 against 9 is another volume, while 7 against 0 leaves the
    // device number to decide.
    if (volume != 0 && now.volume != 0 && volume != now.volume) return false;
    // A volume known by its id or serial may come back under another device number.
    ItemIdentity expected = folder;
    // The new device number is accepted only once a serial or two equal ids have vouched for the
    // volume; otherwise the recorded device stays in the comparison.
    if (const auto inode = expected.inode(); inode && now.folder.inode() && (serial || (volume != 0 && now.volume != 0)))
        expected.setInode(ItemIdentity::Inode{.device = now.folder.inode()->device, .number = inode->number});
    return expected.matches(now.folder);
}

size_t OrganizeJournal::movesMade() const {
    return static_cast<size_t>(std::count_if(moves.begin(), moves.end(), [](const MoveRecord& m) { return !m.unsure; }));
}

std::string PlannedMove::name() const { return std::string(OrganizerPath::lastComponent(source)); }

// Compares the last components alone, so a move to another folder under the same name is not a
// rename.
bool PlannedMove::isRenamed() const {
    return OrganizerPath::lastComponent(destination) != OrganizerPath::lastComponent(source);
}

uint64_t OrganizePlan::totalBytes() const {
    uint64_t total = 0;
    for (const auto& move : moves) total += move.bytes;
    return total;
}

int OrganizePlan::folderCount() const {
    // The views point into the strings of `moves`, which outlive this set. Two moves to "Images"
    // and one to "Images/2024-05" count as 2.
    std::set<std::string_view> folders;
    for (const auto& move : moves) folders.insert(move.relativeFolder);
    return static_cast<int>(folders.size());
}

std::vector<std::pair<FileCategory, std::vector<PlannedMove>>> OrganizePlan::byCategory(
    const TextOrder::Compare& order) const {
    std::map<FileCategory, std::vector<PlannedMove>> groups;
    for (const auto& move : moves) groups[move.category].push_back(move);
    std::vector<std::pair<FileCategory, std::vector<PlannedMove>>> out;
    // Walking allCases sets the order of the groups; categories without moves are left out.
    for (auto category : FileCategories::allCases) {
        auto it = groups.find(category);
        if (it == groups.end()) continue;
        auto& list = it->second;
        // Names that compare equal stay in listing order.
        std::stable_sort(list.begin(), list.end(), [&](const PlannedMove& a, const PlannedMove& b) {
            return order(OrganizerPath::lastComponent(a.source), OrganizerPath::lastComponent(b.source)) < 0;
        });
        out.emplace_back(category, std::move(list));
    }
    return out;
}

OrganizePlan OrganizePlan::removing(const std::set<std::string>& sources) const {
    // The other fields are carried over, so removed moves do not turn up among the skipped items;
    // sources that match no move have no effect.
    OrganizePlan out{.root = root, .grouping = grouping, .skipped = skipped, .unreadable = unreadable, .refused = refused};
    for (const auto& move : moves)
        if (!sources.contains(move.source)) out.moves.push_back(move);
    return out;
}

} // namespace quillmere
