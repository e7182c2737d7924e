/*
 * Works out what a file list shows from plain rows, with no widgets involved: the kind filter's
 * entries, the sort titles, paging, the row items and the summary. The functions keep no state, so
 * selection, limit and options come in with each call.
 */
#include "Features/Storage/Files/FileListPresenter.h"

#include <algorithm>

#include "Utilities/Formatters.h"

namespace quillmere::FileListPresenter {

std::vector<KindEntry> kindEntries(const std::vector<StorageKind>& kinds) {
    // With fewer than two kinds a filter could not narrow anything, so there are no entries.
    if (kinds.size() < 2) return {};
    std::vector<KindEntry> entries{{.kind = std::nullopt, .title = std::string(kAllKinds), .symbol = {}}};
    // The entry without a kind stays first and a separator follows it, which kindIndex relies on.
    for (size_t i = 0; i < kinds.size(); ++i)
        entries.push_back({.kind = kinds[i],
                           .title = std::string(name(kinds[i])),
                           .symbol = std::string(symbol(kinds[i])),
                           .separatorBefore = i == 0});
    return entries;
}

int kindIndex(const std::vector<KindEntry>& entries, std::optional<StorageKind> kind) {
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].kind == kind) return static_cast<int>(i);
    // A kind that is no longer listed falls back to the first entry, all kinds.
    return 0;
}

std::vector<std::string> sortTitles() {
    std::vector<std::string> titles;
    for (SortKey key : allSortKeys) titles.emplace_back(toString(key));
    return titles;
}

Page page(size_t count, size_t limit) {
    if (limit >= count) return {.shown = count, .showMore = std::nullopt};
    const size_t remaining = count - limit;
    // The last step may be shorter than a page: with 130 rows and a limit of 100, 30 remain, and
    // the button offers those 30 or kPageSize, whichever is smaller.
    const size_t next = std::min(remaining, static_cast<size_t>(kPageSize));
    return {.shown = limit,
            .showMore = "Show " + std::to_string(next) + " more of " + std::to_string(remaining) + " remaining"};
}

bool ticks(const std::vector<FileRowData>& rows) {
    return std::any_of(rows.begin(), rows.end(), [](const FileRowData& r) { return r.removable; });
}

std::vector<FileRowItem> items(const std::vector<FileRowData>& rows, size_t shown, const std::set<std::string>& selection,
                               const ListOptions& options) {
    std::vector<FileRowItem> out;
    shown = std::min(shown, rows.size());
    out.reserve(shown);
    // Asked of all rows, not just those shown, so the tick column does not appear halfway through
    // as more rows are revealed.
    const bool column = ticks(rows);
    for (size_t i = 0; i < shown; ++i) {
        const FileRowData& row = rows[i];
        // A row that cannot be removed has no tick state at all, even if its path is in the
        // selection. A package is a directory too, but does not open as one.
        out.push_back({.row = row,
                       .selected = row.removable ? std::optional<bool>(selection.contains(row.path)) : std::nullopt,
                       .toggles = column,
                       .opens = options.opens && row.isDirectory && !row.isPackage,
                       .removes = row.removable});
    }
    return out;
}

uint64_t maxBytes(const std::vector<FileRowData>& rows) {
    // An empty list answers 1, not 0.
    if (rows.empty()) return 1;
    uint64_t largest = 0;
    for (const auto& row : rows) largest = std::max(largest, row.bytes);
    return largest;
}

std::string summary(const std::vector<FileRowData>& rows, const LocaleRules& rules) {
    uint64_t bytes = 0;
    for (const auto& row : rows) bytes += row.bytes;
    const auto count = static_cast<int64_t>(rows.size());
    // Only a count of exactly one takes the singular, so an empty list reads "0 items".
    return rules.grouped(count) + (count == 1 ? " item" : " items") + " \u00b7 " + Formatters::storage(bytes);
}

std::optional<std::string> selectAllTitle(size_t rows, bool selectionEmpty) {
    if (rows == 0) return std::nullopt;
    // A single selected row is enough to turn the title into the deselecting one.
    return std::string(selectionEmpty ? kSelectAll : kDeselectAll);
}

} // namespace quillmere::FileListPresenter
