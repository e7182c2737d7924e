/*
 * Turns an OrganizerState into finished texts, figures, flags and rows, so that whoever draws them
 * has nothing left to decide. The functions keep no state between calls: sort order, open groups
 * and locale helpers come in as arguments, and a changed state means calling again. preview and
 * review both drop the excluded moves from the plan first, so their counts and sizes agree, while
 * done reads the finished run instead of the plan. review and done build their category rows and
 * their Before and After cards through the same helpers, which tell moving files from staying ones
 * by matching a move's source with an entry's id.
 */
#include "Features/Organizer/OrganizerPresenter.h"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "Organizer/FileCategory.h"
#include "Utilities/Formatters.h"
#include "Utilities/HomePath.h"

namespace quillmere::OrganizerPresenter {

namespace {

// Any count but 1 takes the "s", so 0 gives "0 files". Fits only words whose plural is a plain
// "s".
std::string plural(int count, std::string_view word) {
    return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

// An absent folder gives an empty name, so the sentences built around it still come out, with a
// gap where the name would be.
std::string folderName(const std::optional<std::string>& folder) {
    return folder ? std::string(OrganizerPath::lastComponent(*folder)) : std::string();
}

std::string folderLabel(const std::optional<std::string>& folder) { return folderName(folder) + "/"; }

// Changes ASCII letters only. The bytes of a multi-byte UTF-8 character lie outside A to Z and
// pass through untouched, and the result doesn't depend on the locale.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string countAndSize(int count, uint64_t bytes) { return std::to_string(count) + " · " + Formatters::storage(bytes); }

// Callers look entry ids up in this set, so a move's source must be the very string its entry has
// as id; otherwise a moved file would be shown as staying.
std::set<std::string> sources(const std::vector<PlannedMove>& moves) {
    std::set<std::string> out;
    for (const auto& move : moves) out.insert(move.source);
    return out;
}

// The day is that of the local time zone, so one instant can give different days on differently
// set machines. tm_year counts from 1900 and tm_mon from 0: 124, 0 and 5 become "2024-01-05".
std::string isoDay(Date date) {
    const auto t = static_cast<time_t>(date);
    struct tm local {};
    localtime_r(&t, &local);
    return fmt::format("{:04}-{:02}-{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

} // namespace

std::string subtitle(OrganizerPhase phase) {
    switch (phase) {
    case OrganizerPhase::idle:
        return "Sorts loose files into tidy folders by type. Nothing is deleted or overwritten, and every run can be "
               "undone.";
    case OrganizerPhase::preview: return "Here is everything in the folder and what would happen to it. Nothing has moved.";
    case OrganizerPhase::review: return "Compare before and after. Nothing moves until you confirm.";
    case OrganizerPhase::done: return "Finished. Undo puts every file back where it was.";
    }
    // Reached only by a value that matches no case. With no default in the switch, a compiler set
    // to warn about it can point out a phase added later without a text.
    return {};
}

// Trailing slashes go first, so that "/a/Docs//" is named "Docs"; the size check keeps a lone "/"
// from being emptied. preview uses this title too, for a plan that was refused.
std::string refusalTitle(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return "Can't organize “" + std::string(OrganizerPath::lastComponent(path)) + "”";
}

Header header(const OrganizerState& state, const std::string& home) {
    Header out{.undo = std::nullopt, .chooseEnabled = !state.running};
    // The done screen has an undo button of its own, see showsUndo in done, so the header offers
    // none there.
    if (state.phase == OrganizerPhase::done) return out;
    if (const OrganizeJournal* newest = state.newestUndoable())
        // The help keeps "files" for a single file too: its wording is fixed. Of a run cut short, only
        // the moves it made are restored.
        out.undo = UndoButton{.help = "Restore " + std::to_string(newest->movesMade()) + " files in " +
                                      HomePath::abbreviated(newest->root, home),
                              .enabled = !state.running};
    return out;
}

// Works in two passes over the history: runs whose folder is being waited for, grouped, then runs
// an undo finished only in part. A run gets at most one note, and outside the idle phase there are
// none.
std::vector<WaitingNote> waitingNotes(const OrganizerState& state, const std::string& home) {
    std::vector<WaitingNote> notes;
    if (state.phase != OrganizerPhase::idle) return notes;
    // Runs of one folder wait together, apart from runs of a folder that stood at the same path before.
    struct Folder {
        // The abbreviated path is both what the note prints and half of the key that groups runs;
        // the other half is where, the state of the folder.
        std::string shown;
        RunFolder where;
        std::vector<UUID> runs;
    };
    // A list searched in order, not a map, so the notes follow the history: each folder stands
    // where its first waiting run was met.
    std::vector<Folder> folders;
    for (const auto& journal : state.history) {
        const auto waiting = state.waiting.find(journal.id);
        // The run the banner names as awayRun gets no note beside it. Once that banner is gone,
        // the next call lists the run again.
        if (waiting == state.waiting.end() || (state.banner && state.banner->awayRun == journal.id)) continue;
        const std::string shown = HomePath::abbreviated(journal.root, home);
        auto folder = std::find_if(folders.begin(), folders.end(),
                                   [&](const Folder& f) { return f.shown == shown && f.where == waiting->second; });
        // insert returns an iterator to the new element. The old one can't be used, as growing the
        // vector invalidates it.
        if (folder == folders.end()) folder = folders.insert(folders.end(), {.shown = shown, .where = waiting->second, .runs = {}});
        folder->runs.push_back(journal.id);
    }
    for (auto& folder : folders) {
        // Settled here because folder.runs is moved into the note below, after the texts are made.
        const bool one = folder.runs.size() == 1;
        const std::string count = one ? "The run in " + folder.shown : std::to_string(folder.runs.size()) + " runs in " + folder.shown;
        // One run gives "The run in ~/Docs waits for its", three give "3 runs in ~/Docs wait for
        // their". The lookAlike text starts from count instead, as its sentence goes on with
        // "can't be undone".
        const std::string runs = count + (one ? " waits for its" : " wait for their");
        // A folder that only looks like the run's may be all there is: no return is promised.
        WaitingNote note{.text = folder.where == RunFolder::another
                                     ? runs + " own folder to come back: " + folder.shown + " is another folder now."
                                 : folder.where == RunFolder::lookAlike
                                     ? count + " can't be undone now: " + folder.shown + " doesn't look like the folder " +
                                           (one ? "it organized, as nothing it made" : "they organized, as nothing they made") +
                                           " is there."
                                     : runs + " folder to come back.",
                         .forget = "Forget",
                         .forgetHelp = one ? "Forget this run. Its files stay where it put them, and it can't be undone."
                                           : "Forget these runs. Their files stay where they put them, and they can't be "
                                             "undone.",
                         .forgetEnabled = !state.running,
                         .runs = std::move(folder.runs)};
        notes.push_back(std::move(note));
    }
    // A run an undo left files of: where it waits for them, with its Forget.
    for (const auto& journal : state.history) {
        // A run still in waiting was dealt with by the first pass, or left to the banner, and must
        // not appear a second time.
        if (!journal.partlyUndone || state.waiting.contains(journal.id)) continue;
        // The moves still in the journal are taken as the files left to put back, not as all the
        // run once made. The number also picks between "it" and "them" in the text.
        const int files = static_cast<int>(journal.moves.size());
        notes.push_back({.text = "The run in " + HomePath::abbreviated(journal.root, home) + " still lists " +
                                 plural(files, "file") + " that couldn't be put back: " +
                                 (files == 1 ? "it wasn't where the run left it" : "they weren't where the run left them") +
                                 ", or something was in the way. Undo tries " + (files == 1 ? "it" : "them") +
                                 " once more.",
                         .forget = "Forget",
                         .forgetHelp = "Forget this run. Its files stay where they are, and it can't be undone.",
                         .forgetEnabled = !state.running,
                         .runs = {journal.id}});
    }
    return notes;
}

std::optional<Banner> banner(const OrganizerState& state) {
    if (!state.banner) return std::nullopt;
    // The error test comes before the warning test, so a banner flagged as both is shown red. One
    // with neither flag counts as a success.
    if (state.banner->isError) return Banner{"exclamationmark.triangle.fill", state.banner->text, Hue::red};
    if (state.banner->isWarning) return Banner{"exclamationmark.triangle.fill", state.banner->text, Hue::orange};
    return Banner{"checkmark.circle.fill", state.banner->text, Hue::green};
}

// Bars are scaled to the largest category, not to the total: counts of 8, 4 and 2 give fractions
// 1.0, 0.5 and 0.25. A category going to a single folder shows that folder; one spread over
// several shows how many. The preview passes showRenames as false, review and done as true.
std::vector<CategoryRow> categoryRows(const std::vector<PlannedMove>& moves, bool showRenames) {
    const auto totals = CategoryTotal::make(moves);
    // Starts at 1 so that the division below can't have zero as its divisor.
    int largest = 1;
    for (const auto& t : totals) largest = std::max(largest, t.count);
    std::vector<CategoryRow> rows;
    for (const auto& t : totals) {
        const std::string title(toString(t.category));
        rows.push_back(
            {.symbol = std::string(symbol(t.category)),
             .title = title,
             .destination = t.folders.size() == 1
                                ? *t.folders.begin() + "/"
                                : title + "/ · " + std::to_string(t.folders.size()) + " month folders",
             .renamed = showRenames && t.renamed > 0 ? std::optional(std::to_string(t.renamed) + " renamed") : std::nullopt,
             .fraction = static_cast<double>(t.count) / largest,
             .figures = countAndSize(t.count, t.bytes)});
    }
    return rows;
}

// Goes from the surest knowledge to the vaguest: the category of a planned move, the file's type,
// then the note.
std::string itemSymbol(const OrganizerEntry& entry) {
    if (entry.category) return std::string(symbol(*entry.category));
    if (entry.type) return std::string(symbol(*entry.type)); // as its Kind says
    // A folder is recognised by the text of its note, which must equal
    // toString(SkipReason::folder) exactly. If the note were worded differently, folders would get
    // the "doc" symbol.
    return entry.note && *entry.note == toString(SkipReason::folder) ? "folder" : "doc";
}

namespace {

// Whether the item moves is the caller's to say, as the entry alone doesn't settle it for the
// Before card. An unknown size stays absent instead of reading as zero.
ItemRow itemRow(const OrganizerEntry& entry, bool moves) {
    return {.id = entry.id,
            .symbol = itemSymbol(entry),
            .name = entry.name,
            .moves = moves,
            .size = entry.bytes ? std::optional(Formatters::storage(*entry.bytes)) : std::nullopt};
}

} // namespace

// Takes every entry, moving or not, and marks those whose id is in moving. The rows are sorted by
// name here, so the order of entries doesn't matter.
BeforeCard beforeCard(const std::vector<OrganizerEntry>& entries, const std::set<std::string>& moving,
                      const std::optional<std::string>& folder, const TextOrder::Compare& order) {
    BeforeCard card{.count = std::to_string(entries.size()) + " items, all in one folder",
                    .folderLabel = folderLabel(folder),
                    .rows = {}};
    for (const auto& entry : OrganizerOrder::byName(entries, order))
        card.rows.push_back(itemRow(entry, moving.contains(entry.id)));
    return card;
}

// Groups the moves by target folder and puts what stays below them. The staying rows keep the
// order they come in, unlike those of the Before card.
AfterCard afterCard(const std::vector<PlannedMove>& moves, const std::vector<OrganizerEntry>& staying,
                    const std::string& title, const std::optional<std::string>& folder,
                    const std::set<std::string>& expanded, const TextOrder::Compare& order) {
    const auto groups = OrganizerOrder::byFolder(moves, order);
    std::set<std::string> paths;
    for (const auto& g : groups) paths.insert(g.path);
    // With groups A and B and only A open, the toggle reads "Expand all" and leads to {A, B}; with
    // both open it reads "Collapse all" and leads to the empty set. Paths in expanded that match
    // no group here don't affect this. With no groups at all, all_of is true.
    const bool allOpen = std::all_of(paths.begin(), paths.end(), [&](const auto& p) { return expanded.contains(p); });
    AfterCard card{.title = title,
                   .count = std::to_string(groups.size()) + " folders",
                   .toggle = allOpen ? "Collapse all" : "Expand all",
                   .toggled = allOpen ? std::set<std::string>{} : paths,
                   .folderLabel = folderLabel(folder),
                   .groups = {},
                   .unchangedHeading = std::nullopt,
                   .staying = {}};
    for (const auto& g : groups) {
        uint64_t bytes = 0;
        // The first move's category gives the symbol of the whole group, so byFolder must not
        // return a group without moves. figures is filled in after the loop, once the bytes are
        // added up.
        AfterGroup group{.path = g.path,
                         .heading = g.path + "/",
                         .symbol = std::string(symbol(g.moves.front().category)),
                         .figures = {},
                         .open = expanded.contains(g.path),
                         .rows = {}};
        for (const auto& move : g.moves) {
            // The row's name comes from the destination, not the source, so a renamed file appears
            // under its new name.
            bytes += move.bytes;
            group.rows.push_back({.name = std::string(OrganizerPath::lastComponent(move.destination)),
                                  .renamed = move.isRenamed(),
                                  .size = Formatters::storage(move.bytes)});
        }
        group.figures = countAndSize(static_cast<int>(g.moves.size()), bytes);
        card.groups.push_back(std::move(group));
    }
    if (!staying.empty()) {
        card.unchangedHeading = "Unchanged in " + folderName(folder) + "/ (" + std::to_string(staying.size()) + ")";
        for (const auto& entry : staying) card.staying.push_back(itemRow(entry, false));
    }
    return card;
}

// Counts of 3 for a reason "X" and 1 for "Y" give "Left in place: 3 x, 1 y." With nothing skipped
// there is no note at all, not an empty one.
std::optional<std::string> skippedNote(const std::vector<SkippedItem>& skipped) {
    const auto pairs = OrganizerOrder::reasonsByCount(skipped);
    if (pairs.empty()) return std::nullopt;
    std::string text = "Left in place: ";
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(pairs[i].second) + " " + lower(std::string(toString(pairs[i].first)));
    }
    return text + ".";
}

// From name ascending, size descending, a click on name only flips it to descending. A click on
// size gives size ascending, then name ascending: a newly leading column starts ascending whatever
// its direction was before.
SortOrder clicked(const SortOrder& order, Column column) {
    if (!order.empty() && order.front().column == column) {
        SortOrder out = order;
        out.front().ascending = !out.front().ascending;
        return out;
    }
    SortOrder out{{column, true}};
    // The former keys stay on as tie-breakers in their old order. Leaving out the clicked column
    // keeps it from being in the list twice.
    for (const auto& key : order)
        if (key.column != column) out.push_back(key);
    return out;
}

namespace {

// A row with its text keys made once, so a sort of n rows builds 2n texts, not 2n log n.
struct Keyed {
    // Points into the vector of rows that sorted holds, which must not grow or shrink while the
    // keys are in use.
    OrganizerEntry* entry;
    std::string kind;
    std::string destination;
};

// Gives a negative, zero or positive result for ascending order; the caller applies the direction.
// Texts go through the given order, sizes and dates through plain "<".
int compare(const Keyed& a, const Keyed& b, Column column, const TextOrder::Compare& order) {
    auto three = [](auto x, auto y) { return x < y ? -1 : y < x ? 1 : 0; };
    switch (column) {
    case Column::name: return order(a.entry->name, b.entry->name);
    case Column::kind: return order(a.kind, b.kind);
    case Column::size: return three(a.entry->sortBytes(), b.entry->sortBytes());
    case Column::modified: return three(a.entry->sortDate(), b.entry->sortDate());
    case Column::destination: return order(a.destination, b.destination);
    // The tick column tells no rows apart, so sorting by it falls through to the next key.
    case Column::tick: return 0;
    }
    return 0;
}

} // namespace

std::vector<OrganizerEntry> sorted(std::vector<OrganizerEntry> rows, const SortOrder& sortOrder,
                                   const TextOrder::Compare& order) {
    std::vector<Keyed> keyed;
    keyed.reserve(rows.size());
    for (auto& row : rows) keyed.push_back({&row, row.kind(), row.sortDestination()});
    // The first key that tells two rows apart decides. The sort is stable, so rows equal in every
    // key keep their incoming order, and an empty sortOrder changes nothing.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        for (const auto& key : sortOrder) {
            const int c = compare(a, b, key.column, order);
            // Descending flips the sign test instead of reversing the finished list, which would
            // also reverse the rows that tie.
            if (c != 0) return key.ascending ? c < 0 : c > 0;
        }
        return false;
    });
    std::vector<OrganizerEntry> out;
    out.reserve(rows.size());
    // Entries are moved out only now, because the comparisons read them through the pointers.
    for (const auto& k : keyed) out.push_back(std::move(*k.entry));
    return out;
}

// Without a plan there is at most the scanning line. With one, the summary and table stay up even
// while a new scan runs, and only the organize button is disabled.
Preview preview(const OrganizerState& state, const SortOrder& sortOrder, const Context& context) {
    Preview out;
    const std::string name = folderName(state.folder);
    if (!state.plan) {
        if (state.scanning) out.scanning = "Reading " + name + "…";
        return out;
    }
    const OrganizePlan& plan = *state.plan;
    const OrganizePlan chosen = plan.removing(state.excluded);
    // The total is taken from the whole plan, the moving count from what is still ticked. With 10
    // moves, 4 skipped items and 3 moves excluded, total is 14, moving is 7 and staying is 7.
    const int total = static_cast<int>(plan.moves.size() + plan.skipped.size());
    const int moving = static_cast<int>(chosen.moves.size());
    const int staying = total - moving;
    const int folders = chosen.folderCount();

    Summary summary{.name = name,
                    .path = state.folder ? HomePath::abbreviated(*state.folder, context.home) : std::string(),
                    .settled = moving == 0,
                    .line = {},
                    .tiles = {{"Items in folder", std::to_string(total), std::nullopt},
                              {"Will move", std::to_string(moving), kMovesHue},
                              {"Stay in place", std::to_string(staying), std::nullopt},
                              {"New folders", std::to_string(folders), std::nullopt},
                              {"Size to move", Formatters::storage(chosen.totalBytes()), std::nullopt}},
                    .categories = categoryRows(chosen.moves, false),
                    .skipped = skippedNote(plan.skipped),
                    // A plan that is being replaced is not the one to review.
                    .organizeEnabled = moving > 0 && !state.scanning};
    // A folder that cannot be listed shows nothing, but it is not empty; nor is one never organized.
    if (plan.refused) {
        // settled was set from moving == 0, which also holds for a plan without moves that was
        // refused or couldn't be read, so both branches take it back. They come before the moving
        // == 0 case, whose texts would otherwise call such a folder empty or tidy.
        summary.settled = false;
        summary.line = refusalTitle(plan.root) + ": " + *plan.refused;
    } else if (plan.unreadable) {
        summary.settled = false;
        summary.line = "Can't read \u201C" + name + "\u201D: " + *plan.unreadable + ".";
    } else if (moving == 0)
        summary.line = total == 0 ? "This folder is empty."
                                  : "Nothing to sort: every item here is already tidy or a type Quillmere leaves alone.";
    else
        summary.line = std::to_string(moving) + " of " + std::to_string(total) + " items will move into " +
                       std::to_string(folders) + " folder" + (folders == 1 ? "" : "s") + " inside " + name + ". " +
                       std::to_string(staying) + " stay where they are.";
    out.summary = std::move(summary);

    const auto rows = sorted(entries(plan, state.excluded), sortOrder, context.order);
    out.tableTitle = "All items (" + std::to_string(rows.size()) + ")";
    out.rows.reserve(rows.size());
    for (const auto& entry : rows) {
        // The checkbox hangs on the category and the move on the folder, so a file can have a box
        // and still be shown as staying.
        const bool isMove = entry.category.has_value();
        // A missing size or date shows as a dash. When the context brings no shortDate, isoDay
        // writes the date.
        out.rows.push_back(
            {.id = entry.id,
             .hasTick = isMove,
             .ticked = isMove && !state.excluded.contains(entry.id),
             .symbol = itemSymbol(entry),
             .name = entry.name,
             .kind = entry.kind(),
             .size = entry.bytes ? Formatters::storage(*entry.bytes) : "—",
             .modified = entry.modified ? (context.shortDate ? context.shortDate(*entry.modified) : isoDay(*entry.modified))
                                        : "—",
             .whatHappens = entry.folder ? "Move to " + *entry.folder + "/" : "Stays — " + lower(entry.note.value_or("")),
             .moves = entry.folder.has_value()});
    }
    return out;
}

std::optional<Review> review(const OrganizerState& state, const std::set<std::string>& expanded, const Context& context) {
    if (!state.plan) return std::nullopt;
    const OrganizePlan chosen = state.plan->removing(state.excluded);
    std::vector<OrganizerEntry> staying;
    // Entries without a target folder stay, given the current exclusions. The loop keeps the
    // returned temporary alive until it ends, so moving entries out of it is sound.
    for (auto& entry : entries(*state.plan, state.excluded))
        if (!entry.folder) staying.push_back(std::move(entry));
    const int n = static_cast<int>(chosen.moves.size());
    const int f = chosen.folderCount();
    // Looks at the chosen moves only, so a renamed file that has been excluded doesn't bring up
    // the sentence about name clashes.
    const bool clash = std::any_of(chosen.moves.begin(), chosen.moves.end(), [](const auto& m) { return m.isRenamed(); });
    // The Before card gets the entries with nothing excluded, as it shows the folder as it is; the
    // sources of the chosen moves decide which rows are marked as moving.
    return Review{
        .sentence = std::to_string(n) + " files (" + Formatters::storage(chosen.totalBytes()) + ") will move into " +
                    std::to_string(f) + " folder" + (f == 1 ? "" : "s") + " inside " +
                    (state.folder ? HomePath::abbreviated(*state.folder, context.home) : std::string()) +
                    ". Nothing is deleted or overwritten" + (clash ? "; name clashes get a “2” suffix" : "") + ".",
        .confirmLabel = state.running ? "Organizing…" : "Confirm & Move " + std::to_string(n) + " Files",
        // A scan in flight is about to replace the plan under review.
        .confirmEnabled = !state.running && !state.scanning && n > 0,
        .backEnabled = !state.running,
        .categories = categoryRows(chosen.moves, true),
        .before = beforeCard(entries(*state.plan, {}), sources(chosen.moves), state.folder, context.order),
        .after = afterCard(chosen.moves, staying, "After", state.folder, expanded, context.order)};
}

std::string took(double seconds) { return fmt::format("{:.2f} s", seconds); }

// Reports what was carried out, not what was planned: an entry of run.before whose id is not among
// the executed sources counts as left in place, a failed move included. With 10 entries before and
// 7 moves made, 3 are left. Gives nothing until there is a run.
std::optional<Done> done(const OrganizerState& state, const std::set<std::string>& expanded, const Context& context) {
    if (!state.run) return std::nullopt;
    const OrganizerRun& run = *state.run;
    const auto moved = sources(run.executed);
    std::vector<OrganizerEntry> staying;
    for (const auto& entry : run.before)
        if (!moved.contains(entry.id)) staying.push_back(entry);
    // A set, so a folder that received many files counts once in "Folders used" and in the
    // headline.
    std::set<std::string> folders;
    uint64_t bytes = 0;
    for (const auto& move : run.executed) {
        folders.insert(move.relativeFolder);
        bytes += move.bytes;
    }
    const int n = static_cast<int>(run.executed.size());
    const int f = static_cast<int>(folders.size());
    Done out{.headline = n == 0 ? std::string("No files were moved.")
                                : "Moved " + plural(n, "file") + " into " + plural(f, "folder") + " inside " +
                                      (state.folder ? HomePath::abbreviated(*state.folder, context.home) : std::string()) +
                                      ".",
             .figures = {{"Moved", std::to_string(n), kMovesHue},
                         {"Left in place", std::to_string(staying.size()), std::nullopt},
                         {"Folders used", std::to_string(f), std::nullopt},
                         {"Size", Formatters::storage(bytes), std::nullopt},
                         {"Took", took(run.duration), std::nullopt}},
             .categories = categoryRows(run.executed, true),
             .failuresTitle = std::nullopt,
             .failures = {},
             .showsUndo = run.journal.has_value(),
             .undoEnabled = !state.running,
             .before = beforeCard(run.before, moved, state.folder, context.order),
             .after = afterCard(run.executed, staying, "After", state.folder, expanded, context.order)};
    // Title and lines are filled together, so an absent title means there are no failures to list.
    if (!run.failures.empty()) {
        out.failuresTitle = std::to_string(run.failures.size()) + " couldn't be moved and were left where they were:";
        for (const auto& failure : run.failures) out.failures.push_back(failure.name + " — " + failure.reason);
    }
    return out;
}

} // namespace quillmere::OrganizerPresenter
