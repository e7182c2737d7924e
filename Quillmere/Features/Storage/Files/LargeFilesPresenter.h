#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "App/Storage/StorageTypes.h"
#include "Features/Storage/Components/FileRowData.h"
#include "Features/Storage/FilesMode.h"
#include "Features/Storage/Files/ListFilter.h"
#include "Storage/StorageModels.h"

// What the large-files tab shows in each of its modes, without widgets.
namespace quillmere::LargeFilesPresenter {

inline constexpr std::string_view kPromptSymbol = "doc.badge.ellipsis";
inline constexpr std::string_view kPromptTitle = "Find your biggest files";
inline constexpr std::string_view kPromptMessage =
    "Analyze Storage reads file sizes and dates across your home folder to list the largest, the forgotten and the "
    "duplicated files.";
inline constexpr std::string_view kPromptButton = "Analyze Storage";
inline constexpr std::string_view kMeasuring = "Measuring applications…";
inline constexpr std::string_view kNoDuplicates = "No duplicate files found.";
inline constexpr std::string_view kSelectExtraCopies = "Select Extra Copies";
inline constexpr std::string_view kMoveToTrash = "Move to Trash…";
inline constexpr std::string_view kOldestMark = "  \u00b7  oldest";
inline constexpr size_t kDuplicateGroupLimit = 80; // the duplicates view does not page
inline constexpr int kModePickerWidth = 560;

std::string_view explanation(FilesMode mode);
// Said after the applications' explanation only when the list holds an app that can be removed.
inline constexpr std::string_view kAppRemoval = "Removing an app moves it to the Trash; its settings stay.";
// The list's empty text; the duplicates view has its own.
std::string_view emptyText(FilesMode mode);

// One row of any mode. Applications show when they were last opened, or, undated (Linux keeps
// no such date), the folder they are installed in; every other mode shows the file's folder.
FileRowData row(const FileEntry& entry, FilesMode mode, std::string_view home, Date now);
// Whether the protection rules let a path go (StorageModel::removable); none: everything may.
using Removability = std::function<bool(const std::string& path)>;
// The rows of a list mode, in the model's order; none for the duplicates view. A row the rules
// refuse (an app installed for everyone, say) offers no removal.
std::vector<FileRowData> rows(FilesMode mode, const std::optional<ScanResult>& scan,
                              const std::optional<std::vector<FileEntry>>& apps, std::string_view home, Date now,
                              const Removability& removable = {});

struct DuplicateGroupView {
    std::string id;
    std::string title;  // the first file's name
    std::string detail; // "3 copies · 6.2 MB each"
    std::string save;   // "Save 12.4 MB"
    uint64_t bytesEach = 0;
    std::vector<FileRowData> files; // oldest first, marked "  ·  oldest"
    bool operator==(const DuplicateGroupView&) const = default;
};

struct DuplicatesView {
    std::string header; // "N sets · X reclaimable", counting the groups listed, sizing all
    bool canSelectExtra = false;
    bool canDeselect = false;
    std::vector<DuplicateGroupView> groups; // the first 80
    bool operator==(const DuplicatesView&) const = default;
};

DuplicatesView duplicates(const std::optional<ScanResult>& scan, const std::set<std::string>& selection,
                          std::string_view home, Date now);
// Every copy but the first of each listed group.
std::set<std::string> extraCopies(const DuplicatesView& view);
// The selected copies of the listed groups, with each file's note as the detail.
std::vector<Removable> duplicateRemovables(const std::optional<ScanResult>& scan, const std::set<std::string>& selection);

enum class Body { prompt, duplicates, measuring, list };

struct Input {
    FilesMode mode = FilesMode::largest;
    const std::optional<ScanResult>* scan = nullptr;
    bool scanning = false;
    const std::optional<std::vector<FileEntry>>* apps = nullptr;
    ListFilter filter;
    std::set<std::string> selection;
    std::string home;
    Date now = 0;
    Removability removable;
};

struct View {
    int mode = 0; // the segment on show
    std::string explanation;
    Body body = Body::prompt;
    bool busy = false; // the prompt's spinner
    // The list modes:
    bool filterBar = false;
    std::vector<StorageKind> kinds;
    std::vector<FileRowData> visible;
    std::string summary;
    std::optional<std::string> selectAll;
    bool showKind = true;
    std::string emptyText;
    DuplicatesView duplicates;
    // What the selection bar removes: only ticked rows on show.
    std::vector<Removable> removables;
    bool operator==(const View&) const = default;
};

View present(const Input& input, const LocaleRules& rules);

// "Select All" and "Deselect All" of the list's header.
std::set<std::string> selectAll(const View& view);

} // namespace quillmere::LargeFilesPresenter
