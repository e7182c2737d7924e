/*
 * Turns a folder's scan and the tab's state into plain values for the widgets, keeping nothing
 * between calls. present() is the way in: it fills the prompt, stops there without a scan, and
 * otherwise adds the summary, the quick picks and the list. The current rows are built once per
 * call and used twice over: the kinds on offer and the removables come from all of them, the
 * visible list and its count line from those that pass the filter.
 */
#include "Features/Storage/Files/FolderTabPresenter.h"

#include <algorithm>
#include <functional>

#include "App/Storage/StorageTexts.h"
#include "Features/Storage/Components/StorageFormat.h"
#include "Features/Storage/Components/Swatch.h"
#include "Features/Storage/Files/FileListPresenter.h"
#include "Utilities/Formatters.h"

namespace quillmere::FolderTabPresenter {

std::string rescanName(const std::string& folderTitle) { return std::string(kRescan) + " " + folderTitle; }

FileRowData itemRow(const FolderEntry& entry, const LocaleRules& rules) {
    std::optional<std::string> subtitle;
    // Only plain folders get a file count; files and packages have no subtitle. One file gives "1
    // file", none gives "0 files".
    if (entry.isDirectory && !entry.isPackage)
        subtitle = rules.grouped(entry.fileCount) + (entry.fileCount == 1 ? " file" : " files");
    return FileRowData{.path = entry.path,
                       .name = entry.name,
                       .bytes = entry.bytes,
                       .kind = entry.kind,
                       .date = entry.modified,
                       .dateLabel = "Modified",
                       .isDirectory = entry.isDirectory,
                       .isPackage = entry.isPackage,
                       .subtitle = std::move(subtitle),
                       .safe = false,
                       .identity = entry.chosen()};
}

FileRowData fileRow(const FileEntry& entry, std::string_view home) {
    // The length test comes first because size() - 4 would wrap around on a shorter path. The
    // match is case-sensitive, and the name alone is not enough: a directory ending in ".app"
    // becomes a package, a regular file with that ending does not.
    const bool app = entry.path.size() >= 4 && entry.path.compare(entry.path.size() - 4, 4, ".app") == 0;
    return FileRowData{.path = entry.path,
                       .name = entry.name,
                       .bytes = entry.bytes,
                       .kind = entry.kind,
                       .date = entry.lastUsed(),
                       .dateLabel = "Last opened",
                       .isDirectory = entry.isDirectory,
                       .isPackage = entry.isDirectory && app,
                       .subtitle = StorageFormat::abbreviated(entry.parent(), home),
                       .safe = false,
                       .identity = entry.chosen()};
}

std::vector<FileRowData> rows(const ScanResult* scan, const std::string& path, bool byItem,
                              std::string_view home, const LocaleRules& rules) {
    std::vector<FileRowData> out;
    if (!scan) return out;
    if (!byItem) {
        out.reserve(scan->largest.size());
        for (const auto& entry : scan->largest) out.push_back(fileRow(entry, home));
        return out;
    }
    const auto listing = scan->listings.find(path);
    // A scan without a listing for this path gives no rows, just as a missing scan does.
    if (listing == scan->listings.end()) return out;
    out.reserve(listing->second.size());
    for (const auto& entry : listing->second)
        if (!entry.isRemainder) out.push_back(itemRow(entry, rules));
    return out;
}

std::vector<CapacitySegment> segments(const ScanResult& scan, const LocaleRules& rules) {
    std::vector<CapacitySegment> out;
    for (StorageKind kind : allStorageKinds) {
        const auto total = scan.kinds.find(kind);
        // A kind whose files are all empty is skipped even though its count is above zero, since
        // it would have no width in the bar.
        if (total == scan.kinds.end() || total->second.bytes == 0) continue;
        out.push_back({.id = std::string(toString(kind)),
                       .label = std::string(name(kind)) + " (" + rules.grouped(total->second.count) + ")",
                       .bytes = total->second.bytes,
                       .color = swatch(kind),
                       .hatched = false,
                       .detail = std::nullopt});
    }
    // The segments were added in kind order, and a stable sort keeps that order for equal sizes;
    // with std::sort they could change places.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.bytes > b.bytes; });
    return out;
}

std::vector<QuickPick> quickPicks(const std::vector<FileEntry>& largest, Date now) {
    struct Rule {
        const char* title;
        const char* symbol;
        std::function<bool(const FileEntry&)> matches;
    };
    // The rules are tested independently, so one file can be in several picks: a 200 MB archive
    // counts under both "Archives" and "Larger than 100 MB". The size limit is inclusive, so
    // exactly 100,000,000 bytes matches.
    const std::vector<Rule> rules{
        {"Installers", "opticaldiscdrive", [](const FileEntry& e) { return e.kind == StorageKind::installers; }},
        {"Archives", "archivebox", [](const FileEntry& e) { return e.kind == StorageKind::archives; }},
        {"Not opened in 6 months", "clock",
         [now](const FileEntry& e) {
             const auto used = e.lastUsed();
             // A file with no known last use never counts as stale. The limit is 182 × 86,400 =
             // 15,724,800 seconds: last used 183 days ago matches, exactly 182 days ago does not.
             return used && *used < now - kStaleAge;
         }},
        {"Larger than 100 MB", "arrow.up.right.square", [](const FileEntry& e) { return e.bytes >= kLargeBytes; }}};
    std::vector<QuickPick> picks;
    for (const auto& rule : rules) {
        QuickPick pick{.title = rule.title, .symbol = rule.symbol};
        uint64_t sum = 0;
        for (const auto& entry : largest)
            if (rule.matches(entry)) {
                pick.paths.push_back(entry.path);
                sum += entry.bytes;
            }
        // A pick with nothing to select is left out rather than shown disabled at "Zero KB".
        if (pick.paths.empty()) continue;
        pick.sum = Formatters::storage(sum);
        pick.tooltip = "Selects " + std::to_string(pick.paths.size()) + " files so you can review them before removing.";
        picks.push_back(std::move(pick));
    }
    return picks;
}

View present(const Input& input, const LocaleRules& rules) {
    const ScanResult* scan = input.scan;
    View view;
    view.busy = input.busy;
    view.promptTitle = "Scan " + input.folder.title;
    view.promptMessage = input.folder.blurb;
    // Everything below reads the scan. Returning here leaves scanned false, which makes the tab
    // show the prompt and hide its cards.
    if (!scan) return view;
    view.scanned = true;
    // An empty text means there is nothing unreached to report, and only then may the list say
    // that the folder is empty.
    const std::string unreached = StorageTexts::notReached(StorageTexts::kFolder, scan->unreached, input.home);
    view.emptyText = unreached.empty() ? std::string(kEmpty) : unreached;
    view.figure = Formatters::storage(scan->totalBytes);
    view.caption = rules.grouped(scan->fileCount) + " files in " + input.folder.title;
    view.segments = segments(*scan, rules);
    view.totalBytes = scan->totalBytes;
    view.picks = quickPicks(scan->largest, input.now);
    // At 1,499 entries the list is below the scan's limit and needs no note; from 1,500 on,
    // smaller files may have been left out.
    if (!input.byItem && scan->largest.size() >= kLargestLimit) view.note = std::string(kLargestNote);
    const auto current = rows(scan, input.folder.path, input.byItem, input.home, rules);
    // Taken from the unfiltered rows: from the visible ones, choosing a kind would leave that kind
    // alone on offer and the menu would vanish.
    view.kinds = kindOptions(current);
    view.visible = input.filter.apply(current, rules);
    view.summary = FileListPresenter::summary(view.visible, rules);
    view.selectAll = FileListPresenter::selectAllTitle(view.visible.size(), input.selection.empty());
    // Looks through all current rows, not the visible ones. With 5 removable rows ticked and 3 of
    // them hidden by the filter, all 5 are still returned.
    view.removables = selectedRemovables(current, input.selection);
    return view;
}

} // namespace quillmere::FolderTabPresenter
