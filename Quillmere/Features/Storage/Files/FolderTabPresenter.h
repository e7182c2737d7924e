#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "App/Storage/StorageTypes.h"
#include "Features/Storage/Components/CapacitySegment.h"
#include "Features/Storage/Components/FileRowData.h"
#include "Features/Storage/Files/ListFilter.h"
#include "Features/Storage/StoragePagePresenter.h"
#include "Storage/StorageModels.h"

// What the Downloads and Documents tabs show, without widgets.
namespace quillmere::FolderTabPresenter {

// The folder a tab shows: its title, symbol, path and the blurb shown before the first scan.
using Folder = StoragePagePresenter::FolderTabInputs;

inline constexpr std::string_view kSpaceMap = "Space Map";
inline constexpr std::string_view kSpaceMapSymbol = "square.grid.3x3.square";
inline constexpr std::string_view kRescan = "Rescan";
inline constexpr std::string_view kRescanSymbol = "arrow.clockwise";
inline constexpr std::string_view kQuickSelect = "Quick select";
inline constexpr std::string_view kByItem = "By Item";
inline constexpr std::string_view kAllFiles = "All Files";
inline constexpr std::string_view kEmpty = "This folder is empty.";
inline constexpr std::string_view kMoveToTrash = "Move to Trash…";
inline constexpr std::string_view kLargestNote = "Showing the 1,500 largest files.";
inline constexpr size_t kLargestLimit = 1500; // what a folder scan keeps of its largest files
inline constexpr double kStaleAge = 15'724'800; // 182 days
inline constexpr uint64_t kLargeBytes = 100'000'000;
inline constexpr int kGroupWidth = 240;

// The folder's Rescan as a screen reader hears it. The page's header has a "Rescan" of its own, for
// the whole analysis: this one names the folder it scans ("Rescan Downloads"), as a cleanup row's
// Scan does.
std::string rescanName(const std::string& folderTitle);
// A row of the folder's own listing ("By Item").
FileRowData itemRow(const FolderEntry& entry, const LocaleRules& rules);
// A row of the folder's largest files ("All Files").
FileRowData fileRow(const FileEntry& entry, std::string_view home);
// The rows of a presentation, in the scan's order; none without a scan. The listing's remainder
// row is left out.
std::vector<FileRowData> rows(const ScanResult* scan, const std::string& path, bool byItem,
                              std::string_view home, const LocaleRules& rules);
// One segment per kind with bytes, largest first (equal sizes in kind order).
std::vector<CapacitySegment> segments(const ScanResult& scan, const LocaleRules& rules);

struct QuickPick {
    std::string title;
    std::string symbol;
    std::string sum;
    std::vector<std::string> paths; // what choosing it selects; never empty
    std::string tooltip;
    bool operator==(const QuickPick&) const = default;
};
// The picks that select something, in their fixed order; one that would select nothing is left out.
std::vector<QuickPick> quickPicks(const std::vector<FileEntry>& largest, Date now);

struct Input {
    Folder folder;
    const ScanResult* scan = nullptr; // none before the first scan
    bool busy = false;
    ListFilter filter;
    std::set<std::string> selection;
    bool byItem = true;
    std::string home;
    Date now = 0;
};

struct View {
    bool scanned = false;
    // Before the first scan: the prompt.
    std::string promptTitle;   // "Scan Downloads", also its button
    std::string promptMessage; // the blurb
    bool busy = false;
    // The summary card:
    std::string figure;
    std::string caption; // "1,234 files in Downloads"
    std::vector<CapacitySegment> segments;
    uint64_t totalBytes = 0;
    std::vector<QuickPick> picks;    // none: the "Quick select" card is left out unless its note shows
    std::optional<std::string> note; // "Showing the 1,500 largest files."
    // The list card:
    std::string emptyText; // kEmpty, or that the folder's volume didn't answer
    std::vector<StorageKind> kinds;
    std::vector<FileRowData> visible;
    std::string summary;
    std::optional<std::string> selectAll;
    // The selection bar, over every current row: hidden selected rows still count.
    std::vector<Removable> removables;
    bool operator==(const View&) const = default;
};

View present(const Input& input, const LocaleRules& rules);

} // namespace quillmere::FolderTabPresenter
