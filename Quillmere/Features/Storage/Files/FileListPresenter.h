#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Features/Storage/Components/FileRowData.h"
#include "Features/Storage/Files/ListFilter.h"

// What the file-list toolkit shows, without widgets: the filter bar's menus and the removable
// list's rows and paging.
namespace quillmere::FileListPresenter {

inline constexpr std::string_view kSearchPrompt = "Filter by name or folder";
inline constexpr std::string_view kSearchSymbol = "magnifyingglass";
inline constexpr std::string_view kAllKinds = "All Kinds";
inline constexpr std::string_view kSortTooltip = "Sort by";
inline constexpr std::string_view kSelectAll = "Select All";
inline constexpr std::string_view kDeselectAll = "Deselect All";
inline constexpr int kKindMenuWidth = 150;
inline constexpr int kSortMenuWidth = 120;
inline constexpr int kPageSize = 150;

struct KindEntry {
    std::optional<StorageKind> kind; // none: "All Kinds"
    std::string title;
    std::string symbol;
    bool separatorBefore = false;
    bool operator==(const KindEntry&) const = default;
};

// The kind menu's entries, or none when fewer than two kinds are offered (no menu then).
std::vector<KindEntry> kindEntries(const std::vector<StorageKind>& kinds);
// Which entry shows `kind`; 0 ("All Kinds") for a kind the menu does not offer.
int kindIndex(const std::vector<KindEntry>& entries, std::optional<StorageKind> kind);
std::vector<std::string> sortTitles();

struct Page {
    size_t shown = 0;                     // rows on show
    std::optional<std::string> showMore; // "Show k more of r remaining", while rows are left
    bool operator==(const Page&) const = default;
};

// What a list of `count` rows shows with `limit` rows allowed.
Page page(size_t count, size_t limit);

struct ListOptions {
    bool opens = false;   // plain folders open in the host
    bool showKind = true;
};

// Whether any row can be ticked: then every row keeps the tick box's column.
bool ticks(const std::vector<FileRowData>& rows);
// The list's rows as its FileRow delegate takes them: selectable and removable unless the
// protection rules keep the row's item.
std::vector<FileRowItem> items(const std::vector<FileRowData>& rows, size_t shown, const std::set<std::string>& selection,
                               const ListOptions& options);
// What fills a row's size bar: the largest of all rows, on show or not; 1 for none.
uint64_t maxBytes(const std::vector<FileRowData>& rows);

// "N items · size" over `rows` (the singular for exactly one).
std::string summary(const std::vector<FileRowData>& rows, const LocaleRules& rules);
// "Select All" while nothing is selected, else "Deselect All"; none without rows.
std::optional<std::string> selectAllTitle(size_t rows, bool selectionEmpty);

} // namespace quillmere::FileListPresenter
