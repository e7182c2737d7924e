/*
 * Checks how a file list is narrowed, ordered and turned into what the screen shows. Rows built by
 * row() go through ListFilter::apply, which searches, filters by kind and sorts, while kindOptions
 * and selectedRemovables read the same rows for menu choices and removal. The presenter tests then
 * check menu entries, paging, item flags and summary texts made from such rows. Each test builds
 * its own rows and shares no state, so the order of the tests doesn't matter.
 */
#include <gtest/gtest.h>

#include "Features/Storage/Files/FileListPresenter.h"
#include "Features/Storage/Files/ListFilter.h"

using namespace quillmere;
namespace P = FileListPresenter;

namespace {

// The path is derived from the name, so two rows given one name also share a path. Kind, date and
// subtitle stay empty unless a test passes them, which makes a plain row the "nothing known" case.
FileRowData row(std::string name, uint64_t bytes = 1, std::optional<StorageKind> kind = std::nullopt,
                std::optional<Date> date = std::nullopt, std::optional<std::string> subtitle = std::nullopt) {
    return {.path = "/home/robin/" + name, .name = name, .bytes = bytes, .kind = kind, .date = date,
            .subtitle = std::move(subtitle)};
}

// Reducing rows to names lets one comparison check both which rows are left and their order.
std::vector<std::string> names(const std::vector<FileRowData>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.name);
    return out;
}

} // namespace

TEST(SortKey, RawValuesInMenuOrder) {
    EXPECT_EQ(P::sortTitles(), (std::vector<std::string>{"Size", "Last Opened", "Name"}));
    // Parsing takes the menu title exactly as written: "Last Opened" gives SortKey::oldest, while
    // the lower-case "size" and the enumerator's own name "oldest" give nothing.
    EXPECT_EQ(sortKeyFromString("Last Opened"), SortKey::oldest);
    EXPECT_EQ(sortKeyFromString("size"), std::nullopt);
    EXPECT_EQ(sortKeyFromString("oldest"), std::nullopt);
}

TEST(ListFilter, SearchMatchesNameOrSubtitle) {
    // notes.txt can match "DOC" through its subtitle alone. The row named plain is found by the
    // empty search and by none of the others.
    const std::vector<FileRowData> rows{row("Documents.zip"), row("notes.txt", 1, {}, {}, "~/Documents/Old"),
                                        row("Résumé.pdf"), row("two words.txt"), row("plain", 1, {}, {}, "~")};
    struct Case { std::string search; std::vector<std::string> expected; };
    for (const auto& c : std::vector<Case>{
             {"", {"Documents.zip", "notes.txt", "Résumé.pdf", "two words.txt", "plain"}},
             {"DOC", {"Documents.zip", "notes.txt"}},
             {"Resume", {}},                 // accents are significant
             {"résumé", {"Résumé.pdf"}},     // but case is not, for these letters too
             {" ", {"two words.txt"}},       // a blank is searched for, not trimmed away
             {"robin", {}}}) {               // the path itself is not searched
        ListFilter filter{.search = c.search};
        EXPECT_EQ(names(filter.apply(rows)), c.expected) << '"' << c.search << '"';
    }
}

TEST(ListFilter, KindFilterDropsKindlessRows) {
    const std::vector<FileRowData> rows{row("a.zip", 3, StorageKind::archives), row("b", 2),
                                        row("c.pdf", 1, StorageKind::documents)};
    // A row without a kind, such as b, fails the filter instead of passing as unknown. A kind that
    // no row has gives an empty list.
    EXPECT_EQ(names(ListFilter{.kind = StorageKind::archives}.apply(rows)), std::vector<std::string>{"a.zip"});
    EXPECT_EQ(names(ListFilter{.kind = StorageKind::video}.apply(rows)), std::vector<std::string>{});
}

TEST(ListFilter, StableSorts) {
    const Date now = 1'700'000'000;
    // Three rows share 7 bytes and three have no date, so both orders have ties. By size, file10,
    // equal-a and File2 stay as they came in. By date, the dated rows run oldest first and the
    // undated ones follow in incoming order. By name, case is ignored and digits compare as
    // numbers, so File2 comes before file9 and file9 before file10.
    const std::vector<FileRowData> rows{row("undated-1", 5),
                                        row("file10", 7, {}, now - 86400),
                                        row("equal-a", 7, {}, now),
                                        row("undated-2", 9),
                                        row("file9", 1, {}, now - 10 * 365 * 86400.0),
                                        row("File2", 7)};
    struct Case { SortKey sort; std::vector<std::string> expected; };
    for (const auto& c : std::vector<Case>{
             {SortKey::size, {"undated-2", "file10", "equal-a", "File2", "undated-1", "file9"}},
             {SortKey::oldest, {"file9", "file10", "equal-a", "undated-1", "undated-2", "File2"}},
             {SortKey::name, {"equal-a", "File2", "file9", "file10", "undated-1", "undated-2"}}})
        EXPECT_EQ(names(ListFilter{.sort = c.sort}.apply(rows)), c.expected) << toString(c.sort);

    // Names that compare equal keep their incoming order.
    auto sorted = ListFilter{.sort = SortKey::name}.apply({{.path = "/1", .name = "report"}, {.path = "/2", .name = "Report"}});
    // The two names differ in case alone, so the path is checked to tell which row came first.
    EXPECT_EQ(sorted[0].path, "/1");
}

TEST(ListFilter, KindOptionsByNameInCharacterOrder) {
    // Two rows of documents check that a kind is listed once; c has no kind and adds no option.
    const std::vector<FileRowData> rows{row("a", 1, StorageKind::documents), row("b", 1, StorageKind::archives),
                                        row("c"), row("d", 1, StorageKind::documents),
                                        row("e", 1, StorageKind::applications), row("f", 1, StorageKind::appData)};
    // "App Data" before "Applications": a blank sorts before any letter.
    EXPECT_EQ(kindOptions(rows), (std::vector<StorageKind>{StorageKind::appData, StorageKind::applications,
                                                           StorageKind::archives, StorageKind::documents}));
}

TEST(SelectedRemovables, OnlyRowsOnShowInTheirOrder) {
    std::vector<FileRowData> rows{row("a", 10), row("b", 20), row("c", 30)};
    rows[1].safe = true;
    // The paths are written as c, b but the items come back as b, c, because the result follows
    // the rows. A path without a row in the list is dropped, so a selection that is no longer on
    // show can't be removed by accident.
    const auto items = selectedRemovables(rows, {rows[2].path, rows[1].path, "/home/robin/hidden"});
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], (Removable{.path = rows[1].path, .name = "b", .bytes = 20, .safe = true,
                                   .chosen = ItemIdentity::ofType(false)}));
    EXPECT_EQ(items[1].name, "c");
    EXPECT_TRUE(selectedRemovables(rows, {"/home/robin/hidden"}).empty());
    EXPECT_TRUE(selectedRemovables(rows, {}).empty());
}

TEST(FileListPresenter, KindMenuOnlyForTwoKinds) {
    EXPECT_TRUE(P::kindEntries({}).empty());
    // With one kind or none there is nothing to choose, so even "All Kinds" is left out.
    EXPECT_TRUE(P::kindEntries({StorageKind::archives}).empty());
    const auto entries = P::kindEntries({StorageKind::archives, StorageKind::documents});
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], (P::KindEntry{.kind = std::nullopt, .title = "All Kinds"}));
    EXPECT_EQ(entries[1].title, name(StorageKind::archives));
    EXPECT_EQ(entries[1].symbol, symbol(StorageKind::archives));
    // The separator divides "All Kinds" from the first real kind; the kinds themselves are not
    // divided.
    EXPECT_TRUE(entries[1].separatorBefore);
    EXPECT_FALSE(entries[2].separatorBefore);
    EXPECT_EQ(P::kindIndex(entries, StorageKind::documents), 2);
    // A kind missing from the menu falls back to index 0, the "All Kinds" entry.
    EXPECT_EQ(P::kindIndex(entries, StorageKind::video), 0);
}

TEST(FileListPresenter, PagesOf150) {
    struct Case { size_t count, limit, shown; std::optional<std::string> more; };
    // The number shown is the smaller of count and limit, and the button offers at most 150 of the
    // rest. With 400 rows and a limit of 150, 250 remain and 150 are offered; at 300 the last 100
    // are offered; at 450 the limit passes the count and the button goes away.
    for (const auto& c : std::vector<Case>{{0, 150, 0, std::nullopt},
                                           {150, 150, 150, std::nullopt},
                                           {151, 150, 150, "Show 1 more of 1 remaining"},
                                           {400, 150, 150, "Show 150 more of 250 remaining"},
                                           {400, 300, 300, "Show 100 more of 100 remaining"},
                                           {400, 450, 400, std::nullopt}}) {
        const auto page = P::page(c.count, c.limit);
        EXPECT_EQ(page.shown, c.shown) << c.count << '/' << c.limit;
        EXPECT_EQ(page.showMore, c.more) << c.count << '/' << c.limit;
    }
}

TEST(FileListPresenter, ItemsOpenOnlyPlainFolders) {
    std::vector<FileRowData> rows{row("folder"), row("Tool.app"), row("file.txt")};
    rows[0].isDirectory = true;
    // A package is a directory too, but it must behave as a single item, so isDirectory alone may
    // not make a row open.
    rows[1].isDirectory = rows[1].isPackage = true;
    const auto items = P::items(rows, 3, {rows[2].path}, {.opens = true});
    EXPECT_TRUE(items[0].opens);
    EXPECT_FALSE(items[1].opens);
    EXPECT_FALSE(items[2].opens);
    EXPECT_EQ(items[2].selected, true);
    EXPECT_EQ(items[0].selected, false); // every row shows its tick box
    EXPECT_TRUE(items[0].toggles && items[0].removes);
    // The option overrides the row: without it even a plain folder doesn't open.
    EXPECT_FALSE(P::items(rows, 3, {}, {.opens = false})[0].opens);
    // The second argument caps how many rows become items, as a page limit does.
    EXPECT_EQ(P::items(rows, 2, {}, {}).size(), 2u);

    // A row the rules keep has no box; while another can be ticked it keeps the column, so the
    // list stands in line. A list of kept rows only has no column at all.
    rows[1].removable = false;
    auto kept = P::items(rows, 3, {}, {});
    // An empty optional means no tick box at all, unlike false, which is a box that isn't ticked.
    EXPECT_EQ(kept[1].selected, std::nullopt);
    EXPECT_FALSE(kept[1].removes);
    EXPECT_TRUE(kept[1].toggles);
    for (auto& r : rows) r.removable = false;
    for (const auto& item : P::items(rows, 3, {}, {})) EXPECT_FALSE(item.toggles || item.selected) << item.row.name;

    // An empty list gives 1 rather than 0, so the result can still serve as a divisor.
    EXPECT_EQ(P::maxBytes({}), 1u);
    EXPECT_EQ(P::maxBytes({row("a", 5), row("b", 9), row("c", 2)}), 9u);
}

TEST(FileListPresenter, SummaryAndSelectAll) {
    EXPECT_EQ(P::summary({}, plainRules()), "0 items \u00b7 Zero KB");
    EXPECT_EQ(P::summary({row("a", 1'234'567)}, plainRules()), "1 item \u00b7 1.2 MB");
    std::vector<FileRowData> many(1500, row("x", 1000));
    // The copies start out with one shared path, so the index is appended to make each path
    // distinct.
    for (size_t i = 0; i < many.size(); ++i) many[i].path += std::to_string(i);
    // 1,500 rows of 1,000 bytes make 1,500,000 bytes, shown as 1.5 MB in decimal units.
    EXPECT_EQ(P::summary(many, plainRules()), "1,500 items \u00b7 1.5 MB");
    EXPECT_EQ(P::selectAllTitle(0, true), std::nullopt);
    EXPECT_EQ(P::selectAllTitle(3, true), "Select All");
    EXPECT_EQ(P::selectAllTitle(3, false), "Deselect All");
}
