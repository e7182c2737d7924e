/*
 * Computes what the explorer tab shows as plain values, keeping no state between calls. Root, home
 * and current path are compared as text, so their spelling must agree. A listing feeds the rows,
 * the header and the removal list, and each treats the remainder entry differently: rows drops it,
 * summary adds its bytes but doesn't count it, and chosenItems takes it when its path is selected.
 */
#include "Features/Storage/Explorer/ExplorerPresenter.h"

#include <algorithm>

#include "App/Storage/StorageTexts.h"
#include "Features/Storage/Components/StorageFormat.h"
#include "Utilities/Formatters.h"

namespace quillmere::ExplorerPresenter {

// The order of the checks settles overlaps: a home of "/" is still called Home, not by the
// volume's name.
std::string rootName(const std::string& root, const std::string& home, const std::string& dataHome,
                     const std::optional<std::string>& volume) {
    if (root == home) return std::string(kHome);
    if (root == dataHome) return std::string(kAppData);
    if (root == "/") return volume ? *volume : std::string(kStartupDisk);
    return StoragePath::lastComponent(root);
}

std::string_view rootSymbol(const std::string& root) { return root == "/" ? "internaldrive" : "folder"; }

std::string rootMenuName(const std::string& rootName) { return std::string(kRootLabel) + ", " + rootName; }

// With root "/home/robin" and path "/home/robin/src/app", the prefix is 12 characters long; the
// loop cuts "src" at 12 to 15 and "app" at 16 to 19, giving three crumbs of which the last is
// current.
std::vector<Crumb> crumbs(const std::string& root, const std::string& path, const std::string& name) {
    std::vector<Crumb> out{{.name = name, .path = root, .current = path == root}};
    if (path == root) return out;
    // The closing slash keeps a sibling such as "/home/robin2" from passing as a folder below
    // "/home/robin". The root "/" already ends in one.
    const std::string prefix = root == "/" ? "/" : root + "/";
    // The root crumb returned here isn't current, since the folder on show is somewhere else.
    if (!path.starts_with(prefix)) return out;
    std::string at = root;
    size_t start = prefix.size();
    while (start <= path.size()) {
        // Without a further slash, find gives npos and min turns it into the path's end; start
        // then moves past the size and the loop stops.
        const size_t end = std::min(path.find('/', start), path.size());
        // Empty pieces, from a doubled or trailing slash, make no crumb.
        if (end > start) {
            std::string piece = path.substr(start, end - start);
            at = StoragePath::join(at, piece);
            out.push_back({.name = std::move(piece), .path = at});
        }
        start = end + 1;
    }
    out.back().current = true; // the last crumb is the folder on show
    return out;
}

std::optional<std::string> parent(const std::string& path, const std::string& root) {
    // Tested first, so the climb ends at the chosen root even when that folder has a parent of its
    // own.
    if (path == root) return std::nullopt;
    std::string up = StoragePath::parent(path);
    // "/" has nothing above it: an up button that reopens the same folder would only mislead.
    if (up.empty() || up == path) return std::nullopt;
    return up;
}

std::vector<QuickRoot> quickRoots(const std::string& home, const std::string& dataHome,
                                  const std::optional<std::string>& volume) {
    return {{.title = std::string(kHomeFolder), .symbol = "house", .path = home},
            {.title = volume ? *volume : std::string(kStartupDisk), .symbol = "internaldrive", .path = "/"},
            {.title = std::string(kAppData), .symbol = "books.vertical", .path = dataHome},
            {.title = std::string(kChooseFolder), .symbol = "folder.badge.plus", .path = {}, .separatorBefore = true}};
}

// Both callbacks may be empty, and calling an empty std::function throws, so each is tested before
// use: counts then fall back to plain digits and rows to removable.
std::vector<FileRowData> rows(const std::vector<FolderEntry>& listing, const std::function<std::string(int64_t)>& grouped,
                              const std::function<bool(const std::string&)>& removable) {
    std::vector<FileRowData> out;
    out.reserve(listing.size());
    for (const auto& entry : listing) {
        if (entry.isRemainder) continue;
        std::optional<std::string> subtitle;
        // Packages are directories too, but get no file count, just like plain files.
        if (entry.isDirectory && !entry.isPackage)
            subtitle = (grouped ? grouped(entry.fileCount) : std::to_string(entry.fileCount)) +
                       (entry.fileCount == 1 ? " file" : " files");
        out.push_back({.path = entry.path,
                       .name = entry.name,
                       .bytes = entry.bytes,
                       .kind = entry.kind,
                       .date = entry.modified,
                       .dateLabel = std::string(kDateLabel),
                       .isDirectory = entry.isDirectory,
                       .isPackage = entry.isPackage,
                       .subtitle = std::move(subtitle),
                       .safe = false,
                       .removable = !removable || removable(entry.path),
                       .identity = entry.identity});
    }
    return out;
}

Removable removable(const FolderEntry& entry) {
    return {.path = entry.path, .name = entry.name, .bytes = entry.bytes, .safe = false, .detail = std::nullopt,
            .chosen = entry.chosen()};
}

// The result follows the listing's order, not the set's, and a selected path that is no longer
// listed drops out silently.
std::vector<Removable> chosenItems(const std::vector<FolderEntry>& listing, const std::set<std::string>& selection) {
    std::vector<Removable> out;
    if (selection.empty()) return out;
    for (const auto& entry : listing)
        if (selection.contains(entry.path)) out.push_back(removable(entry));
    return out;
}

// Entries of 100 and 50 bytes with a remainder of 30 total 180 bytes in 2 items. A listing holding
// only a remainder reads as 0 items, yet isn't empty.
Summary summary(const std::vector<FolderEntry>& listing) {
    uint64_t total = 0;
    int64_t count = 0;
    for (const auto& entry : listing) {
        total += entry.bytes;
        count += entry.isRemainder ? 0 : 1;
    }
    // " items" for every count: the header reads as a measure, not a sentence.
    return {.header = Formatters::storage(total) + " in " + std::to_string(count) + " items", .empty = listing.empty()};
}

// An unreached volume takes precedence over the general text; it is wrapped in a list of one
// because notReached takes several.
std::string emptyMessage(const std::optional<UnreachedVolume>& unreached, const std::string& home) {
    if (!unreached) return std::string(kEmpty);
    return StorageTexts::notReached(StorageTexts::kFolder, {*unreached}, home);
}

std::string measuring(const std::string& path, const std::string& home) {
    return "Measuring " + StorageFormat::abbreviated(path, home) + "…";
}

bool showsWholeDiskNote(const std::string& root) { return root == "/"; }

} // namespace quillmere::ExplorerPresenter
