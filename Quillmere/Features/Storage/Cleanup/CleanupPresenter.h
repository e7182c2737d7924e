#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "App/Storage/StorageTypes.h"
#include "DesignSystem/Tone.h"
#include "Features/Storage/Components/FileRowData.h"
#include "Storage/CleanupCatalog.h"

// The cleanup tab without widgets: which rows show in which state, what a row offers, the safe
// total and the selection. Rebuilt from the storage model on every refresh; nothing is cached.
namespace quillmere::CleanupPresenter {

inline constexpr std::string_view kArtifactsId = "artifacts";
inline constexpr std::string_view kArtifactsName = "Project Build Folders";
inline constexpr std::string_view kArtifactsSymbol = "folder.badge.gearshape";
inline constexpr std::string_view kArtifactsExplanation =
    "node_modules, build output, virtual environments and other folders your tools recreate. Found by Analyze Storage.";

inline constexpr std::string_view kSafeCaption = "can be cleared safely";
inline constexpr std::string_view kRefresh = "Refresh";
inline constexpr std::string_view kRefreshSymbol = "arrow.clockwise";
inline constexpr std::string_view kSelectSafe = "Select Safe Items";
inline constexpr std::string_view kSelectSafeSymbol = "checkmark.circle";
inline constexpr std::string_view kNothingRemoved = "Nothing is removed until you confirm.";
inline constexpr std::string_view kBlurb =
    "Caches, logs, build output and package downloads that apps and tools recreate on demand. Clearing them frees "
    "space and can make some apps feel snappier after a reset.";
inline constexpr std::string_view kCleanUp = "Clean Up…";

inline constexpr std::string_view kMeasuring = "Measuring…";
inline constexpr std::string_view kRunAnalyze = "Run Analyze Storage to find these.";
inline constexpr std::string_view kNotScanned = "Not scanned yet.";
inline constexpr std::string_view kScan = "Scan";
inline constexpr std::string_view kAnalyze = "Analyze Storage";
inline constexpr std::string_view kEmptyTrash = "Empty Trash…";
inline constexpr std::string_view kEmptyTrashSymbol = "trash";
inline constexpr std::string_view kShowFewer = "Show fewer";
inline constexpr std::string_view kSelectAllIn = "Select all in ";
inline constexpr std::string_view kChevron = "chevron.right";

inline constexpr size_t kPageSize = 25;        // items an expanded row shows before "Show all"
inline constexpr int kIndent = 40;             // items of a row without tick boxes
inline constexpr int kSelectableIndent = 62;   // under the name, past the tick box

struct Section {
    enum class State { loading, notScanned, denied, ready };

    std::string id;
    std::string name;
    std::string symbol;
    CleanupCategory::Group group = CleanupCategory::Group::system;
    Safety safety = Safety::safe;
    std::string explanation;
    std::vector<Removable> items;
    State state = State::loading;
    std::optional<CleanupCategory> category; // absent for the build folders row
    bool isTrash = false;
    bool toolInstalled = false; // its command's tool is there to run; only then is it offered
    std::vector<UnreachedVolume> unreached; // volumes its scan couldn't list (for the Trash, their Trash)

    bool operator==(const Section&) const = default;

    // Rows whose items the selection bar counts: neither the Trash nor a tool's own.
    bool selectable() const { return safety != Safety::unsafe && !isTrash; }
    uint64_t bytes() const;
};

// What the tab reads of the storage model.
struct Inputs {
    std::vector<CleanupCategory> catalog;
    std::map<std::string, StorageScanner::Access> scanned; // categories whose scan has finished
    std::set<std::string> busy;                             // categories being scanned
    std::map<std::string, std::vector<UnreachedVolume>> unreached; // by category: what its scan couldn't list
    std::function<std::vector<Removable>(const CleanupCategory&)> items;
    std::vector<Removable> artifacts;
    bool analyzed = false; // a full analysis result exists
    // Whether a path exists (following links); the file system when not given.
    std::function<bool(const std::string&)> exists;
};

std::vector<Section> sections(const Inputs& inputs);

// Items of the selectable rows by path; a later row's item replaces an earlier one's.
std::map<std::string, Removable> allItems(const std::vector<Section>& sections);
// The selected paths that a selectable row still offers, in the selection's order.
std::vector<Removable> selectedItems(const std::vector<Section>& sections, const std::set<std::string>& selection);
// Bytes of the rows that are safe (not merely "Review first") and not the Trash: what "Select
// Safe Items" ticks.
uint64_t safeTotal(const std::vector<Section>& sections);
// "Select Safe Items": the whole new selection, replacing any ticks made before.
std::set<std::string> safeSelection(const std::vector<Section>& sections);

// A row's tick box: all of its items, some, or none selected.
std::set<std::string> toggleAll(const Section& section, std::set<std::string> selection);
std::set<std::string> toggle(const std::string& path, std::set<std::string> selection);

struct Tick {
    std::string symbol; // "checkmark.circle.fill", "minus.circle.fill" or "circle"
    bool enabled = true;
    bool accent = false; // else secondary at 0.6
    std::string accessibleLabel;
    bool operator==(const Tick&) const = default;
};

enum class ButtonAction { scan, analyze };

struct Tool {
    std::string title;
    bool running = false; // a spinner in place of the title
    bool enabled = true;
    bool operator==(const Tool&) const = default;
};

// One row as SectionRow lays it out, header left to right, then the items.
struct Row {
    std::string id;
    std::optional<Tick> tick; // absent: not selectable
    std::string symbol;
    Hue chip = Hue::green;
    std::string name;
    Safety safety = Safety::safe;
    std::optional<std::string> summary; // absent on a denied row
    // Two lines at most, save where it says a volume couldn't be reached: that last sentence is
    // never cut off.
    bool summaryWhole = false;
    // The trailing controls, in order.
    bool spinner = false;
    std::optional<std::string> button; // "Scan" or "Analyze Storage"
    std::string buttonName;            // as a screen reader hears it: "Scan Trash", not every row's "Scan"
    std::string buttonDescription;     // what tells the row's "Analyze Storage" from the page's
    ButtonAction buttonAction = ButtonAction::scan;
    bool buttonEnabled = true;
    std::optional<std::string> size;
    bool sizeMuted = false;
    bool emptyTrash = false;
    std::optional<Tool> tool;
    std::optional<bool> chevron; // present: turned a quarter while expanded
    bool expandable = false;     // a click on the header toggles the list
    bool showsItems = false;
    int indent = kIndent;
    std::vector<FileRowItem> items; // the visible ones
    uint64_t maxBytes = 1;
    std::optional<std::string> more; // "Show all N items" or "Show fewer"

    bool operator==(const Row&) const = default;
};

struct RowState {
    const std::set<std::string>* selection = nullptr;
    std::optional<std::string> commandRunning;
    bool scanning = false;
    bool expanded = false;
    bool showAll = false;
};

size_t selectedCount(const Section& section, const std::set<std::string>& selection);
// The row's second line; volumes named with home as "~".
std::optional<std::string> summary(const Section& section, const std::string& home = {});
Row row(const Section& section, const RowState& state, const std::string& home);

struct Group {
    std::string title;
    std::vector<std::string> sections; // ids, in the order of `sections`
    bool operator==(const Group&) const = default;
};

struct View {
    std::string safeTotal;
    bool selectSafeEnabled = false;
    std::vector<Group> groups; // groups with no row get no card
    int64_t selectedCount = 0;
    uint64_t selectedBytes = 0;
    bool operator==(const View&) const = default;
};

View present(const std::vector<Section>& sections, const std::set<std::string>& selection);

} // namespace quillmere::CleanupPresenter
