/*
 * Turns hand-built organizer states into what the organizer's screens should say, and compares the
 * result field by field, without a widget or a file on disk. Small builders make planned moves,
 * skipped items and preview states under one made-up home, and the tests pass them to the
 * presenter's functions for the header, banner, waiting notes, preview, cards, review and done
 * screens. Several tests change one state step by step, so a later expectation rests on the
 * changes above it and the order of the statements matters. Much of the checking is on exact
 * wording, including singular and plural forms.
 */
#include <gtest/gtest.h>

#include "Features/Organizer/OrganizerPresenter.h"

using namespace quillmere;
using namespace quillmere::OrganizerPresenter;

namespace {

// Downloads must lie under the home, since the expected texts shorten it to ~/Downloads by cutting
// this prefix.
const std::string kHome = "/home/robin";
const std::string kDownloads = "/home/robin/Downloads";

// Builds a move whose file lands in the given folder inside Downloads. An empty destinationName
// keeps the file's own name; another one stands for a rename on a clash, so "b.png" with "b 2.png"
// ends at Images/b 2.png while the source still says b.png. The modified default of 1000 is for
// tests that don't look at dates.
PlannedMove move(const std::string& name, FileCategory category, const std::string& folder, uint64_t bytes,
                 std::optional<Date> modified = 1000, const std::string& destinationName = {}) {
    return {.source = kDownloads + "/" + name,
            .category = category,
            .relativeFolder = folder,
            .destination = kDownloads + "/" + folder + "/" + (destinationName.empty() ? name : destinationName),
            .bytes = bytes,
            .modified = modified};
}

// Size and date stay unset unless given, which is how a row comes to show a dash for them.
SkippedItem skipped(const std::string& name, SkipReason reason, std::optional<uint64_t> bytes = std::nullopt,
                    std::optional<Date> modified = std::nullopt) {
    return {.name = name, .path = kDownloads + "/" + name, .reason = reason, .bytes = bytes, .modified = modified};
}

// Sets the plan's root here, so callers list just moves and skipped items. The excluded set holds
// full source paths, not names.
OrganizerState previewOf(OrganizePlan plan, std::set<std::string> excluded = {}) {
    plan.root = kDownloads;
    return {.phase = OrganizerPhase::preview, .folder = kDownloads, .plan = std::move(plan), .excluded = std::move(excluded)};
}

// The date formatter gives the same text for every date, which keeps locale and time zone out of
// the expectations. Rows that sort by date must therefore be ordered by the stored value, as their
// texts are equal.
Context context() { return {.home = kHome, .order = TextOrder::standard, .shortDate = [](Date) { return "1/1/70"; }}; }

// Reads one text field from the rows through a member pointer, in row order, so a whole table
// column can be compared in a single expectation.
std::vector<std::string> column(const std::vector<TableRow>& rows, std::string TableRow::*field) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.*field);
    return out;
}

} // namespace

// One state is carried through the header checks: first no history, then one move, then two with a
// run under way, then a pending run, then the done phase.
TEST(OrganizerPresenter, SubtitlesHeaderAndBanner) {
    EXPECT_EQ(subtitle(OrganizerPhase::review), "Compare before and after. Nothing moves until you confirm.");
    EXPECT_EQ(subtitle(OrganizerPhase::done), "Finished. Undo puts every file back where it was.");
    // The trailing slash must not leave an empty name: "/home/robin/" still gives "robin".
    EXPECT_EQ(refusalTitle("/home/robin/"), "Can't organize “robin”");

    OrganizerState state;
    EXPECT_EQ(header(state, kHome), (Header{.undo = std::nullopt, .chooseEnabled = true}));
    OrganizeJournal journal{.id = {}, .date = 0, .root = kDownloads, .moves = {{"a", "b"}}, .createdDirectories = {}};
    state.history = {journal};
    // The help text keeps its plural at one file, unlike the banner and headline sentences.
    EXPECT_EQ(header(state, kHome).undo, (UndoButton{.help = "Restore 1 files in ~/Downloads", .enabled = true}));
    state.history[0].moves.push_back({"c", "d"});
    state.running = true;
    // While something runs the undo stays on show but is disabled, and the chooser is disabled
    // with it.
    EXPECT_EQ(header(state, kHome), (Header{.undo = UndoButton{.help = "Restore 2 files in ~/Downloads", .enabled = false},
                                            .chooseEnabled = false}));
    // A run cut short restores only the moves it made.
    state.history[0].pending = true;
    // The journal now has three records, one of them marked unsure, so the count in the help stays
    // at 3 - 1 = 2.
    state.history[0].moves.push_back({.source = "e", .destination = "f", .unsure = true});
    EXPECT_EQ(header(state, kHome).undo->help, "Restore 2 files in ~/Downloads");
    state.phase = OrganizerPhase::done; // the done screen has its own undo
    EXPECT_FALSE(header(state, kHome).undo);

    EXPECT_FALSE(banner(state));
    struct Case {
        OrganizerBanner banner;
        Banner shown;
    };
    // Error and warning share a symbol and differ in hue, red against orange; a banner with
    // neither flag gets the green check mark.
    for (const auto& c : std::vector<Case>{
             {{.text = "Restored 0 files to ~/A.", .isError = true},
              {"exclamationmark.triangle.fill", "Restored 0 files to ~/A.", Hue::red}},
             {{.text = "Restored 2 files to ~/A, but…", .isWarning = true},
              {"exclamationmark.triangle.fill", "Restored 2 files to ~/A, but…", Hue::orange}},
             {{.text = "Restored 2 files to ~/A."}, {"checkmark.circle.fill", "Restored 2 files to ~/A.", Hue::green}},
         }) {
        state.banner = c.banner;
        EXPECT_EQ(banner(state), c.shown) << c.banner.text;
    }
}

// A run whose folder is away never blocks the others: the header undoes the newest run whose folder
// is there. The idle screen, where the undo is offered, tells of the runs that wait, each folder
// with its Forget, and says whether the path now leads to another folder, or to one that only looks
// like it (a copy of its stick); the run an undo just found away is the banner's to tell, in the
// banner's own colour.
TEST(OrganizerPresenter, RunsWaitingForTheirFolderAreToldWhereTheUndoIs) {
    // Random ids keep two runs in the same folder apart, and the number of moves shows up in the
    // undo's help, which tells which run the header picked.
    auto run = [](const std::string& folder, size_t moves) {
        return OrganizeJournal{.id = UUID::random(), .root = kHome + "/" + folder,
                               .moves = std::vector<MoveRecord>(moves, MoveRecord{"x", "y"})};
    };
    // b and b2 share the folder ~/b on purpose, to show when their notes merge and when they
    // don't.
    const OrganizeJournal c = run("c", 1), b = run("b", 3), b2 = run("b", 2), s = run("s", 4), a = run("a", 2);
    // The history is listed newest first. A run without an entry in waiting has its folder in
    // place, which here is true of a alone.
    OrganizerState state{.history = {c, b2, b, s, a},
                         .waiting = {{c.id, RunFolder::gone}, {b2.id, RunFolder::gone}, {b.id, RunFolder::another},
                                     {s.id, RunFolder::lookAlike}}};
    // The four newer runs are passed over, and a, the oldest, is offered with its 2 moves.
    EXPECT_EQ(header(state, kHome).undo, (UndoButton{.help = "Restore 2 files in ~/a", .enabled = true}));
    const std::string one = "Forget this run. Its files stay where it put them, and it can't be undone.";
    // Notes follow the history's order. b2 and b stay separate although they share a folder,
    // because one finds it gone and the other finds another folder at its path.
    EXPECT_EQ(waitingNotes(state, kHome),
              (std::vector<WaitingNote>{
                  {.text = "The run in ~/c waits for its folder to come back.", .forget = "Forget", .forgetHelp = one,
                   .runs = {c.id}},
                  {.text = "The run in ~/b waits for its folder to come back.", .forget = "Forget", .forgetHelp = one,
                   .runs = {b2.id}},
                  {.text = "The run in ~/b waits for its own folder to come back: ~/b is another folder now.",
                   .forget = "Forget", .forgetHelp = one, .runs = {b.id}},
                  {.text = "The run in ~/s can't be undone now: ~/s doesn't look like the folder it organized, as "
                           "nothing it made is there.",
                   .forget = "Forget", .forgetHelp = one, .runs = {s.id}}}));

    // Now b2 and b agree in both folder and state, so they fold into one note and the four notes
    // become three. Its wording turns plural, and its Forget covers both ids in history order.
    state.waiting[b2.id] = RunFolder::another;
    state.running = true;
    const auto notes = waitingNotes(state, kHome);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[1].text, "2 runs in ~/b wait for their own folder to come back: ~/b is another folder now.");
    EXPECT_EQ(notes[1].forgetHelp,
              "Forget these runs. Their files stay where they put them, and they can't be undone.");
    EXPECT_EQ(notes[1].runs, (std::vector<UUID>{b2.id, b.id}));
    EXPECT_FALSE(notes[1].forgetEnabled) << "while a run or an undo is under way";
    // s2 joins s in one note even though a stands between them in the history, so runs need not be
    // neighbours to be merged. The note keeps the place of s, at index 2.
    const OrganizeJournal s2 = run("s", 1);
    state.history.push_back(s2);
    state.waiting[s2.id] = RunFolder::lookAlike;
    EXPECT_EQ(waitingNotes(state, kHome).at(2).text,
              "2 runs in ~/s can't be undone now: ~/s doesn't look like the folder they organized, as nothing they "
              "made is there.");
    // Takes s2 out of the history again, so that the notes left to expect below are the one for
    // the ~/b pair and the one for s.
    state.history.pop_back();

    // The banner of an undo that found c away tells of c itself, and keeps its colour.
    state.running = false;
    // awayRun ties the banner to c, whose own note is then dropped: of the three notes, two
    // remain.
    state.banner = OrganizerBanner{.text = "Nothing was moved back…", .isError = true, .awayRun = c.id};
    EXPECT_EQ(waitingNotes(state, kHome).size(), 2u);
    EXPECT_EQ(banner(state), (Banner{"exclamationmark.triangle.fill", "Nothing was moved back…", Hue::red}));
    // Elsewhere than the idle screen, the user is about another folder.
    for (const auto phase : {OrganizerPhase::preview, OrganizerPhase::review, OrganizerPhase::done}) {
        state.phase = phase;
        EXPECT_TRUE(waitingNotes(state, kHome).empty());
    }
    // With every run waiting there is nothing for the header to undo.
    state.phase = OrganizerPhase::idle;
    // Without a, each run in the history has an entry in waiting, so the header finds none to
    // offer.
    state.history = {c, b, s};
    EXPECT_FALSE(header(state, kHome).undo);
}

// A run an undo left files of stays listed, and can still be undone from the header; the idle
// screen tells how many files it still lists, with a Forget of its own.
TEST(OrganizerPresenter, ARunAnUndoLeftFilesOfCanBeForgotten) {
    OrganizeJournal left{.id = UUID::random(), .root = kHome + "/p",
                         .moves = std::vector<MoveRecord>(2, MoveRecord{"x", "y"}), .partlyUndone = true};
    const OrganizeJournal away{.id = UUID::random(), .root = kHome + "/a", .moves = {MoveRecord{"x", "y"}}};
    // The partly undone run has no entry in waiting: its folder is there, which is why the header
    // still offers it.
    OrganizerState state{.history = {left, away}, .waiting = {{away.id, RunFolder::gone}}};
    EXPECT_EQ(header(state, kHome).undo, (UndoButton{.help = "Restore 2 files in ~/p", .enabled = true}));
    const auto notes = waitingNotes(state, kHome);
    ASSERT_EQ(notes.size(), 2u);
    // Although this run comes first in the history, its note follows the one for the run that
    // waits for its folder.
    EXPECT_EQ(notes[1], (WaitingNote{.text = "The run in ~/p still lists 2 files that couldn't be put back: they "
                                             "weren't where the run left them, or something was in the way. Undo "
                                             "tries them once more.",
                                     .forget = "Forget",
                                     .forgetHelp = "Forget this run. Its files stay where they are, and it can't be undone.",
                                     .runs = {left.id}}));
    // With one move left the whole sentence turns singular, its pronouns and verbs included.
    state.history[0].moves.pop_back();
    EXPECT_EQ(waitingNotes(state, kHome).at(1).text,
              "The run in ~/p still lists 1 file that couldn't be put back: it wasn't where the run left it, or "
              "something was in the way. Undo tries it once more.");
}

// The tiles read, in order: items in the folder, files that move, items that stay, destination
// folders, and the size of what moves.
TEST(OrganizerPresenter, PreviewSentenceAndTiles) {
    struct Case {
        const char* what;
        OrganizerState state;
        std::string line;
        std::vector<std::string> tiles;
        bool organize;
    };
    // The sizes are chosen to show rounding in units of 1000 bytes: 1500 reads as 2 KB, and 1500 +
    // 2000 = 3500 reads as 4 KB.
    const auto png = move("a.png", FileCategory::images, "Images", 1500);
    const auto pdf = move("b.pdf", FileCategory::documents, "Documents", 2000);
    const auto link = skipped("l", SkipReason::symlink);
    const std::string nothing = "Nothing to sort: every item here is already tidy or a type Quillmere leaves alone.";
    // Unticking the sole move gives the same sentence and tiles as a folder with nothing to move:
    // 2 items, 0 moving, 2 staying. The empty folder has a sentence of its own.
    for (const auto& c : std::vector<Case>{
             {"empty", previewOf({}), "This folder is empty.", {"0", "0", "0", "0", "Zero KB"}, false},
             {"only skipped", previewOf({.moves = {}, .skipped = {link, skipped("f", SkipReason::folder)}}), nothing,
              {"2", "0", "2", "0", "Zero KB"}, false},
             {"all unticked", previewOf({.moves = {png}, .skipped = {link}}, {png.source}), nothing,
              {"2", "0", "2", "0", "Zero KB"}, false},
             {"one folder", previewOf({.moves = {png}, .skipped = {link}}),
              "1 of 2 items will move into 1 folder inside Downloads. 1 stay where they are.",
              {"2", "1", "1", "1", "2 KB"}, true},
             {"two folders", previewOf({.moves = {png, pdf}, .skipped = {}}),
              "2 of 2 items will move into 2 folders inside Downloads. 0 stay where they are.",
              {"2", "2", "0", "2", "4 KB"}, true},
         }) {
        const auto view = preview(c.state, kInitialSort, context());
        // An assertion rather than an expectation, because the lines after it dereference the
        // optional.
        ASSERT_TRUE(view.summary) << c.what;
        EXPECT_EQ(view.summary->line, c.line) << c.what;
        // In these cases the tidy seal and an enabled organize button are exact opposites. That
        // doesn't hold in general: the unreadable and refused folders below have neither.
        EXPECT_EQ(view.summary->settled, !c.organize) << c.what;
        std::vector<std::string> values;
        for (const auto& t : view.summary->tiles) values.push_back(t.value);
        EXPECT_EQ(values, c.tiles) << c.what;
        EXPECT_EQ(view.summary->organizeEnabled, c.organize) << c.what;
        EXPECT_EQ(view.summary->path, "~/Downloads");
    }

    // A folder that cannot be listed is not an empty one.
    const auto unreadable = preview(previewOf({.unreadable = "Permission denied"}), kInitialSort, context());
    ASSERT_TRUE(unreadable.summary);
    EXPECT_EQ(unreadable.summary->line, "Can't read \u201CDownloads\u201D: Permission denied.");
    EXPECT_FALSE(unreadable.summary->settled) << "no seal of a tidy folder";
    EXPECT_FALSE(unreadable.summary->organizeEnabled);
    // Nor is one never organized: its reason, and nothing to move.
    const auto refused = preview(previewOf({.refused = "Linux or another app needs this location."}), kInitialSort, context());
    ASSERT_TRUE(refused.summary);
    EXPECT_EQ(refused.summary->line, "Can't organize \u201CDownloads\u201D: Linux or another app needs this location.");
    EXPECT_FALSE(refused.summary->settled);
    EXPECT_FALSE(refused.summary->organizeEnabled);
    EXPECT_TRUE(refused.rows.empty());

    // Built without previewOf because there must be no plan yet: a first scan shows the reading
    // line and no summary.
    OrganizerState scanning{.phase = OrganizerPhase::preview, .folder = kDownloads, .scanning = true};
    EXPECT_EQ(preview(scanning, kInitialSort, context()).scanning, "Reading Downloads…");
    EXPECT_FALSE(preview(scanning, kInitialSort, context()).summary);
    // A rescan keeps the plan on screen but cannot be organized until it lands.
    auto rescanning = previewOf({.moves = {png}, .skipped = {}});
    rescanning.scanning = true;
    const auto view = preview(rescanning, kInitialSort, context());
    // With a plan at hand the summary stays in place of the reading line, and just the button is
    // held back.
    EXPECT_FALSE(view.scanning);
    EXPECT_FALSE(view.summary->organizeEnabled);
}

TEST(OrganizerPresenter, TableRowsAndTheirSort) {
    // The names differ in case and hold numbers, so a plain byte comparison would give another
    // order. c.png is a planned move that the user unticked; the two skipped items were never part
    // of the moves.
    const auto state = previewOf(
        {.moves = {move("b 10.png", FileCategory::images, "Images", 300, 50),
                   move("B 2.pdf", FileCategory::documents, "Documents", 100, std::nullopt),
                   move("c.png", FileCategory::images, "Images", 200, 30)},
         .skipped = {skipped("Folder A", SkipReason::folder), skipped("x.crdownload", SkipReason::inProgress, 7, 10)}},
        {kDownloads + "/c.png"});
    auto rows = preview(state, kInitialSort, context()).rows;
    EXPECT_EQ(preview(state, kInitialSort, context()).tableTitle, "All items (5)");
    // "B 2" comes before "b 10" because case is ignored and 2 is less than 10 as a number. Items
    // that stay are mixed in by name rather than grouped at the end.
    EXPECT_EQ(column(rows, &TableRow::name),
              (std::vector<std::string>{"B 2.pdf", "b 10.png", "c.png", "Folder A", "x.crdownload"}));
    EXPECT_EQ(column(rows, &TableRow::whatHappens),
              (std::vector<std::string>{"Move to Documents/", "Move to Images/", "Stays — unchecked", "Stays — folder",
                                        "Stays — still downloading"}));
    // An unset size shows as a dash, not as zero bytes; the date column treats an unset date the
    // same way.
    EXPECT_EQ(column(rows, &TableRow::size), (std::vector<std::string>{"100 bytes", "300 bytes", "200 bytes", "—", "7 bytes"}));
    EXPECT_EQ(column(rows, &TableRow::modified), (std::vector<std::string>{"—", "1/1/70", "1/1/70", "—", "1/1/70"}));
    EXPECT_EQ(column(rows, &TableRow::symbol), (std::vector<std::string>{"doc.text", "photo", "photo", "folder", "doc"}));
    // An unticked move keeps its tick box, so that it can be ticked again. A skipped item has
    // none, as there is no move to turn on.
    EXPECT_TRUE(rows[2].hasTick);
    EXPECT_FALSE(rows[2].ticked);
    EXPECT_FALSE(rows[3].hasTick);

    struct Case {
        std::vector<Column> clicks;
        std::vector<std::string> names;
    };
    // Each case replays header clicks from the initial order. A second click on the same column
    // reverses it. Unset sizes and dates sort before set ones: by size Folder A leads, then 7,
    // 100, 200 and 300 bytes. In the last case the click on the name, already ascending, turns it
    // descending, and that direction still decides between c.png and b 10.png once kind has been
    // clicked twice.
    for (const auto& c : std::vector<Case>{
             // What happens: moves by folder, then the staying items by their note.
             {{Column::destination}, {"B 2.pdf", "b 10.png", "Folder A", "x.crdownload", "c.png"}},
             {{Column::destination, Column::destination}, {"c.png", "x.crdownload", "Folder A", "b 10.png", "B 2.pdf"}},
             {{Column::size}, {"Folder A", "x.crdownload", "B 2.pdf", "c.png", "b 10.png"}},
             {{Column::modified}, {"B 2.pdf", "Folder A", "x.crdownload", "c.png", "b 10.png"}},
             // Kind first, the earlier name order breaking the ties within a kind.
             {{Column::kind}, {"B 2.pdf", "Folder A", "b 10.png", "c.png", "x.crdownload"}},
             {{Column::name, Column::kind, Column::kind}, {"x.crdownload", "c.png", "b 10.png", "Folder A", "B 2.pdf"}},
         }) {
        SortOrder order = kInitialSort;
        // The loop variable hides the column() helper just inside this loop; the call below it is
        // the helper again.
        for (Column column : c.clicks) order = clicked(order, column);
        EXPECT_EQ(column(preview(state, order, context()).rows, &TableRow::name), c.names);
    }
    // The latest click goes to the front and earlier keys stay behind it as tie breakers: size,
    // then kind, gives kind, size, name.
    EXPECT_EQ(clicked(clicked(kInitialSort, Column::size), Column::kind),
              (SortOrder{{Column::kind, true}, {Column::size, true}, {Column::name, true}}));
}

TEST(OrganizerPresenter, CategoryRowsBeforeAfterAndSkippedNote) {
    // Three images go to three different month folders and one of them is renamed, while the
    // document's folder has no month. That gives four destination folders but two categories.
    const std::vector<PlannedMove> moves{move("a.png", FileCategory::images, "Images/2024-05", 1000),
                                         move("b.png", FileCategory::images, "Images/2024-06", 1000, 1000, "b 2.png"),
                                         move("c.png", FileCategory::images, "Images/2024-07", 1000),
                                         move("d.pdf", FileCategory::documents, "Documents", 2000)};
    const auto rows = categoryRows(moves, true);
    ASSERT_EQ(rows.size(), 2u);
    // The month folders collapse into one row: 3 files of 1000 bytes read "3 · 3 KB", and the
    // single changed name gives "1 renamed".
    EXPECT_EQ(rows[0], (CategoryRow{.symbol = "photo", .title = "Images", .destination = "Images/ · 3 month folders",
                                    .renamed = "1 renamed", .fraction = 1.0, .figures = "3 · 3 KB"}));
    EXPECT_EQ(rows[1].destination, "Documents/");
    // The bar is measured by file count against the largest category: 1 document to 3 images is
    // 1/3. By bytes it would be 2000 to 3000, and against the total 1 in 4.
    EXPECT_DOUBLE_EQ(rows[1].fraction, 1.0 / 3);
    // The second argument decides whether renames are mentioned; the same moves without it carry
    // no such text.
    EXPECT_FALSE(categoryRows(moves, false)[0].renamed);

    // Given out of name order, so the card has to sort them: A, b, c, d.mp4. The indexes below
    // refer to the sorted rows.
    const std::vector<OrganizerEntry> before{{.id = "/d/b", .name = "b", .category = FileCategory::images},
                                             {.id = "/d/A", .name = "A", .note = "Folder"},
                                             {.id = "/d/c", .name = "c", .bytes = 5, .note = "Unrecognized type"},
                                             {.id = "/d/d.mp4", .name = "d.mp4", .note = "Changed a moment ago",
                                              .type = FileCategory::videos}};
    // The set holds the ids of the entries that move, here b alone, which ends up as row 1.
    const auto card = beforeCard(before, {"/d/b"}, std::string("/d"), TextOrder::standard);
    EXPECT_EQ(card.count, "4 items, all in one folder");
    EXPECT_EQ(card.folderLabel, "d/");
    EXPECT_EQ(card.rows[0], (ItemRow{.id = "/d/A", .symbol = "folder", .name = "A", .moves = false, .size = std::nullopt}));
    EXPECT_TRUE(card.rows[1].moves);
    // With neither a category nor a type to go by, the entry falls back to the plain document
    // symbol.
    EXPECT_EQ(card.rows[2].symbol, "doc");
    EXPECT_EQ(card.rows[2].size, "5 bytes");
    EXPECT_EQ(card.rows[3].symbol, symbol(FileCategory::videos)) << "a video left in place is still a video";

    // The set names the open folders, and the groups come sorted by path: Documents, then
    // Images/2024-05, 2024-06 and 2024-07. One of four is open, so the button offers to expand,
    // and toggled is the set to use after a click on it, with all four paths.
    auto after = afterCard(moves, {before[1]}, "After", std::string(kDownloads), {"Images/2024-05"}, TextOrder::standard);
    EXPECT_EQ(after.count, "4 folders");
    EXPECT_EQ(after.toggle, "Expand all");
    EXPECT_EQ(after.toggled.size(), 4u); // other plans' paths are dropped
    EXPECT_EQ(after.groups[0].heading, "Documents/");
    EXPECT_TRUE(after.groups[1].open);
    // The row shows the name the file will have, not its old one, and the flag marks it as
    // renamed.
    EXPECT_EQ(after.groups[2].rows, (std::vector<AfterRow>{{"b 2.png", true, "1 KB"}}));
    EXPECT_EQ(after.unchangedHeading, "Unchanged in Downloads/ (1)");
    // Feeds the toggled set back as the open one, as a click would. Now each group is open, so the
    // label flips and the next click would empty the set. Without a root the folder label is a
    // bare slash.
    after = afterCard(moves, {}, "After", std::nullopt, after.toggled, TextOrder::standard);
    EXPECT_EQ(after.toggle, "Collapse all");
    EXPECT_TRUE(after.toggled.empty());
    EXPECT_FALSE(after.unchangedHeading);
    EXPECT_EQ(after.folderLabel, "/");
    // With no groups at all there is none left closed, so the button counts as fully expanded.
    EXPECT_EQ(afterCard({}, {}, "After", std::nullopt, {}, TextOrder::standard).toggle, "Collapse all");

    EXPECT_FALSE(skippedNote({}));
    // The skipped items are tallied by reason: a, c and e are folders, b and f are of unknown
    // type, d is in progress. The reason's text stays singular whatever the count.
    EXPECT_EQ(skippedNote({skipped("a", SkipReason::folder), skipped("b", SkipReason::unknownType),
                           skipped("c", SkipReason::folder), skipped("d", SkipReason::inProgress),
                           skipped("e", SkipReason::folder), skipped("f", SkipReason::unknownType)}),
              "Left in place: 3 folder, 2 unrecognized type, 1 still downloading.");
}

TEST(OrganizerPresenter, ReviewSentenceAndButtons) {
    const auto one = move("a.png", FileCategory::images, "Images", 1500);
    const auto clash = move("b.png", FileCategory::images, "Images", 1500, 1000, "b 2.png");
    // This state is changed in place through the rest of the test, and review() has to be called
    // again after each change, since a view is a result computed from the state at that moment.
    auto state = previewOf({.moves = {one}, .skipped = {}});
    state.phase = OrganizerPhase::review;
    auto view = *review(state, {}, context());
    // "files" stays plural at one while "folder" follows its number.
    EXPECT_EQ(view.sentence, "1 files (2 KB) will move into 1 folder inside ~/Downloads. Nothing is deleted or overwritten.");
    EXPECT_EQ(view.confirmLabel, "Confirm & Move 1 Files");
    EXPECT_TRUE(view.confirmEnabled);
    EXPECT_EQ(view.after.count, "1 folders"); // unlike the sentence, the card's count keeps its plural

    // The clash goes to the same folder under a new name, which adds the remark on the suffix but
    // leaves the folder count at 1.
    state.plan->moves.push_back(clash);
    view = *review(state, {}, context());
    // The sum is rounded, not its parts: 1500 + 1500 = 3000 gives 3 KB, where rounding each file
    // first would give 4.
    EXPECT_EQ(view.sentence, "2 files (3 KB) will move into 1 folder inside ~/Downloads. Nothing is deleted or "
                             "overwritten; name clashes get a “2” suffix.");

    // Unticked moves aren't dropped: both leave the groups and turn up among the items that stay.
    state.excluded = {one.source, clash.source};
    view = *review(state, {}, context());
    EXPECT_TRUE(view.sentence.starts_with("0 files (Zero KB) will move into 0 folders"));
    EXPECT_FALSE(view.confirmEnabled);
    EXPECT_TRUE(view.after.groups.empty());
    EXPECT_EQ(view.after.staying.size(), 2u);

    state.excluded.clear();
    // A run under way locks going back as well as confirming.
    state.running = true;
    view = *review(state, {}, context());
    EXPECT_EQ(view.confirmLabel, "Organizing…");
    EXPECT_FALSE(view.confirmEnabled);
    EXPECT_FALSE(view.backEnabled);
    state.running = false;
    // A rescan blocks confirming too, as the plan on screen may be about to change.
    state.scanning = true;
    EXPECT_FALSE(review(state, {}, context())->confirmEnabled);
    state.plan.reset();
    // Without a plan there is nothing to review, and the result is an empty optional. The calls
    // above dereference it and so depend on the plan being set.
    EXPECT_FALSE(review(state, {}, context()));
}

TEST(OrganizerPresenter, DoneHeadlineFiguresAndFailures) {
    const auto a = move("a.png", FileCategory::images, "Images", 1000);
    const auto b = move("b.png", FileCategory::images, "Images", 1000);
    const auto c = move("c.pdf", FileCategory::documents, "Documents", 1000);
    OrganizerState state{.phase = OrganizerPhase::done, .folder = kDownloads};
    // Four items in total, three moves and a skipped folder; the figures for what stayed are
    // counted from these.
    OrganizePlan plan{.root = kDownloads, .moves = {a, b, c}, .skipped = {skipped("f", SkipReason::folder)}};
    // Builds a finished run from what moved and what failed. A run that moved nothing has no
    // journal, and so no undo. The journal's field must come before the one that moves executed
    // away: initializers run in order, and an emptied list would look like a run that moved
    // nothing.
    auto runOf = [&](std::vector<PlannedMove> executed, std::vector<OrganizerFailure> failures, double duration) {
        return OrganizerRun{.journal = executed.empty() ? std::nullopt : std::optional(OrganizeJournal{}),
                            .before = entries(plan, {}),
                            .executed = std::move(executed),
                            .failures = std::move(failures),
                            .duration = duration};
    };
    auto values = [](const Done& d) {
        std::vector<std::string> out;
        for (const auto& t : d.figures) out.push_back(t.value);
        return out;
    };

    state.run = runOf({a}, {}, 0.004);
    auto view = *done(state, {}, context());
    EXPECT_EQ(view.headline, "Moved 1 file into 1 folder inside ~/Downloads.");
    // The figures read: files moved, items left, folders, size, time. One of four items moved, so
    // 3 stayed, and 0.004 s rounds to 0.00.
    EXPECT_EQ(values(view), (std::vector<std::string>{"1", "3", "1", "1 KB", "0.00 s"}));
    EXPECT_TRUE(view.showsUndo);
    EXPECT_FALSE(view.failuresTitle);

    // b unticked, c failed: both stay, beside the skipped folder.
    state.run = runOf({a}, {{"c.pdf", "The file is gone"}}, 0.38);
    view = *done(state, {}, context());
    EXPECT_EQ(view.failuresTitle, "1 couldn't be moved and were left where they were:");
    EXPECT_EQ(view.failures, std::vector<std::string>{"c.pdf — The file is gone"});
    // The failed file is one of the 3 that stayed, along with b and the folder. It is not added a
    // second time on top of them.
    EXPECT_EQ(values(view)[1], "3");
    EXPECT_EQ(values(view)[4], "0.38 s");
    EXPECT_EQ(view.after.staying.size(), 3u);

    state.run = runOf({a, b}, {}, 1);
    // Folders are counted by distinct destination, so two files in Images make one folder.
    EXPECT_EQ(done(state, {}, context())->headline, "Moved 2 files into 1 folder inside ~/Downloads.");

    // Two failures under the same name are both kept, as entries are not merged by name. With
    // nothing moved the undo is left out, and the run under way would disable it in any case.
    state.run = runOf({}, {{"a.png", "x"}, {"a.png", "y"}}, 1);
    state.running = true;
    view = *done(state, {}, context());
    EXPECT_EQ(view.headline, "No files were moved.");
    EXPECT_FALSE(view.showsUndo);
    EXPECT_EQ(values(view)[0], "0");
    EXPECT_EQ(view.failures.size(), 2u);
    EXPECT_TRUE(view.categories.empty());
    EXPECT_FALSE(view.undoEnabled);
}
