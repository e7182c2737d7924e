#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "App/Organizer/OrganizerEntry.h"
#include "App/Organizer/OrganizerState.h"
#include "DesignSystem/Tone.h"
#include "Utilities/TextOrder.h"
#include "Utilities/Time.h"

// Every text, count, row and enabled state of the organizer page, from the model's state and the
// page's view state (sort order, open groups). The page lays them out.
namespace quillmere::OrganizerPresenter {

// What the page hands in besides the state.
struct Context {
    std::string home;                                  // for "~"
    TextOrder::Compare order = TextOrder::standard;    // names as the user's language sorts them
    std::function<std::string(Date)> shortDate;        // the table's dates; none: ISO days
};

inline constexpr std::string_view kChooseFolder = "Choose Folder…";
inline constexpr std::string_view kPanelMessage = "Choose a folder of loose files to organize.";
inline constexpr std::string_view kGroupLabel = "Group";
inline constexpr std::string_view kPanelAccept = "Choose";
inline constexpr std::string_view kIdleTitle = "Choose a folder to tidy";
inline constexpr std::string_view kIdleText =
    "Try Downloads, Desktop or any folder full of loose files. You'll see every file and where it would go before "
    "anything moves.";
inline constexpr std::string_view kTableHint = "Untick a file to keep it where it is.";
// What moves: the "Will move" and "Moved" figures, the category bars and the table's "Move to".
inline constexpr Hue kMovesHue = Hues::good;
// The Before card marks what moves apart from those, with its dots and its legend.
inline constexpr Hue kBeforeDotHue = Hues::elevated;
inline constexpr std::string_view kAnotherFolder = "Organize another folder";

std::string subtitle(OrganizerPhase phase);
// "Can't organize “name”".
std::string refusalTitle(std::string_view path);

struct UndoButton {
    std::string label = "Undo last organize";
    std::string help; // "Restore 12 files in ~/Downloads"
    bool enabled = true;
    bool operator==(const UndoButton&) const = default;
};
struct Header {
    std::optional<UndoButton> undo; // absent on the done screen and without history
    bool chooseEnabled = true;
    bool operator==(const Header&) const = default;
};
// The undo takes the newest run whose folder is there: one that waits for its folder never blocks
// the others.
Header header(const OrganizerState& state, const std::string& home);

struct Banner {
    std::string symbol;
    std::string text;
    Hue hue = Hue::green;
    bool operator==(const Banner&) const = default;
};
// The model's banner: an error, a warning (done, with something to see to later) or a success.
std::optional<Banner> banner(const OrganizerState& state);

// The runs of one folder that wait for it, and what lets them go.
struct WaitingNote {
    std::string symbol = "info.circle.fill";
    std::string text;       // "The run in ~/b waits for its folder to come back."
    std::string forget;     // the button
    std::string forgetHelp; // what forgetting does
    bool forgetEnabled = true;
    std::vector<UUID> runs; // newest first
    bool operator==(const WaitingNote&) const = default;
};
inline constexpr Hue kWaitingHue = Hue::secondary;
// One note for each folder whose runs wait, where the undo is offered: on the idle screen. The run
// an undo just found away is the banner's to tell. Then one for each run an undo left files of.
std::vector<WaitingNote> waitingNotes(const OrganizerState& state, const std::string& home);

struct CategoryRow {
    std::string symbol;
    std::string title;
    std::string destination;            // "Images/" or "Images/ · 3 month folders"
    std::optional<std::string> renamed; // "2 renamed"
    double fraction = 0;                // of the largest count
    std::string figures;                // "4 · 12.3 MB"
    bool operator==(const CategoryRow&) const = default;
};
std::vector<CategoryRow> categoryRows(const std::vector<PlannedMove>& moves, bool showRenames);

// A row of the Before list or of the After card's unchanged items.
struct ItemRow {
    std::string id;
    std::string symbol;
    std::string name;
    bool moves = false;
    std::optional<std::string> size;
    bool operator==(const ItemRow&) const = default;
};
std::string itemSymbol(const OrganizerEntry& entry);

struct BeforeCard {
    std::string count;       // "7 items, all in one folder"
    std::string folderLabel; // "Downloads/"
    std::vector<ItemRow> rows;
    bool operator==(const BeforeCard&) const = default;
};
inline constexpr std::string_view kMovesLegend = "● moves";
BeforeCard beforeCard(const std::vector<OrganizerEntry>& entries, const std::set<std::string>& moving,
                      const std::optional<std::string>& folder, const TextOrder::Compare& order);

struct AfterRow {
    std::string name; // the name after the move
    bool renamed = false;
    std::string size;
    bool operator==(const AfterRow&) const = default;
};
struct AfterGroup {
    std::string path;    // the relative folder, the group's identity
    std::string heading; // "Images/"
    std::string symbol;
    std::string figures; // "3 · 1.2 MB"
    bool open = false;
    std::vector<AfterRow> rows;
    bool operator==(const AfterGroup&) const = default;
};
struct AfterCard {
    std::string title;
    std::string count;  // "3 folders", "1 folders"
    std::string toggle; // "Collapse all" or "Expand all"
    // What the toggle sets the open groups to.
    std::set<std::string> toggled;
    std::string folderLabel;
    std::vector<AfterGroup> groups;
    std::optional<std::string> unchangedHeading; // "Unchanged in Downloads/ (7)"
    std::vector<ItemRow> staying;
    bool operator==(const AfterCard&) const = default;
};
AfterCard afterCard(const std::vector<PlannedMove>& moves, const std::vector<OrganizerEntry>& staying,
                    const std::string& title, const std::optional<std::string>& folder,
                    const std::set<std::string>& expanded, const TextOrder::Compare& order);

// "Left in place: 3 folder, 1 still downloading."; absent when nothing is skipped.
std::optional<std::string> skippedNote(const std::vector<SkippedItem>& skipped);

// The file table's columns and its sort order: the first key decides, the next break ties, and
// rows equal under every key keep the plan's order.
enum class Column { tick, name, kind, size, modified, destination };
struct SortKey {
    Column column = Column::name;
    bool ascending = true;
    bool operator==(const SortKey&) const = default;
};
using SortOrder = std::vector<SortKey>;
inline const SortOrder kInitialSort{{Column::name, true}};
// A header click: the first column again turns round; another column goes first, ascending, the
// earlier keys staying behind it as tie-breakers.
SortOrder clicked(const SortOrder& order, Column column);
std::vector<OrganizerEntry> sorted(std::vector<OrganizerEntry> rows, const SortOrder& sortOrder,
                                   const TextOrder::Compare& order);

struct Tile {
    std::string label;
    std::string value;
    std::optional<Hue> color;
    bool operator==(const Tile&) const = default;
};

struct TableRow {
    std::string id;
    bool hasTick = false; // moves only
    bool ticked = false;
    std::string symbol;
    std::string name;
    std::string kind;
    std::string size;
    std::string modified;
    std::string whatHappens; // "Move to Images/" or "Stays — folder"
    bool moves = false;      // shown with the arrow, in green
    bool operator==(const TableRow&) const = default;
};

struct Summary {
    std::string name;                 // the folder's last component
    std::string path;                 // with "~"
    bool settled = false;             // nothing moves: the line stands with the seal symbol
    std::string line;
    std::vector<Tile> tiles;
    std::vector<CategoryRow> categories;
    std::optional<std::string> skipped;
    bool organizeEnabled = false;
    bool operator==(const Summary&) const = default;
};

struct Preview {
    std::optional<std::string> scanning; // "Reading Downloads…" while the first plan is made
    std::optional<Summary> summary;      // with a plan
    std::string tableTitle;              // "All items (9)"
    std::vector<TableRow> rows;
    bool operator==(const Preview&) const = default;
};
Preview preview(const OrganizerState& state, const SortOrder& sortOrder, const Context& context);

struct Review {
    std::string sentence;
    std::string confirmLabel;
    bool confirmEnabled = false;
    bool backEnabled = true;
    std::vector<CategoryRow> categories;
    BeforeCard before;
    AfterCard after;
    bool operator==(const Review&) const = default;
};
std::optional<Review> review(const OrganizerState& state, const std::set<std::string>& expanded, const Context& context);

struct Done {
    std::string headline;
    std::vector<Tile> figures;
    std::vector<CategoryRow> categories;
    std::optional<std::string> failuresTitle; // "2 couldn't be moved and were left where they were:"
    std::vector<std::string> failures;        // "name — reason"
    bool showsUndo = false;
    bool undoEnabled = false;
    BeforeCard before;
    AfterCard after;
    bool operator==(const Done&) const = default;
};
std::optional<Done> done(const OrganizerState& state, const std::set<std::string>& expanded, const Context& context);

// "0.38 s".
std::string took(double seconds);

} // namespace quillmere::OrganizerPresenter
