/*
 * Tests the parts that make up a file list: the text rules for searching and sorting, the bar that
 * edits a filter, and the list that pages rows and removes them. The bar and the list are driven
 * through their own child controls or signals, and results are read from the filter, the row model
 * or spies. Removal runs through a real storage model in a harness with scripted answers, so it
 * must settle before the disk is checked. The widgets are never shown, so the tests ask isHidden,
 * which reports a widget's own state, instead of isVisible, which would be false throughout.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <QApplication>
#include <QMenu>
#include <QLineEdit>
#include <QSignalSpy>

#include "DesignSystem/Button.h"
#include "DesignSystem/EmptyState.h"
#include "DesignSystem/MenuPicker.h"
#include "DesignSystem/SearchField.h"
#include "DesignSystem/Text.h"
#include "Features/Storage/Components/FileRowList.h"
#include "Features/Storage/Components/FileRowModel.h"
#include "Features/Storage/Files/FileListLocale.h"
#include "Features/Storage/Files/FilterBar.h"
#include "Features/Storage/Files/RemovableList.h"
#include "support/StorageModelHarness.h"

using namespace quillmere;

namespace {

// Sizes grow with the index, so the largest row is the last one: 400 rows end at 1000 + 399 = 1399
// bytes. The paging tests need no files behind these paths.
std::vector<FileRowData> numbered(size_t count, const std::string& folder = "/nowhere") {
    std::vector<FileRowData> rows;
    for (size_t i = 0; i < count; ++i)
        rows.push_back({.path = folder + "/f" + std::to_string(i), .name = "f" + std::to_string(i),
                        .bytes = 1000 + i, .kind = StorageKind::documents});
    return rows;
}

} // namespace

TEST(FileListLocale, ToolkitRules) {
    const auto& rules = FileListLocale::rules();
    EXPECT_TRUE(rules.contains("Documents.zip", "DOC"));
    EXPECT_TRUE(rules.contains("~/Documents/Old", "doc"));
    // Accents count while case does not: "Resume" misses "Résumé", but "RÉSUMÉ" finds it.
    EXPECT_FALSE(rules.contains("Résumé.pdf", "Resume"));
    EXPECT_TRUE(rules.contains("Résumé.pdf", "RÉSUMÉ"));
    // Gives one rank for each name, at the same index as the input. A lower rank sorts first, and
    // names that compare equal share a rank.
    const auto ranks = rules.ranks({"file10", "File9", "file9", "alpha"});
    EXPECT_LT(ranks[3], ranks[1]);
    EXPECT_LT(ranks[1], ranks[0]) << "digit runs compare by value";
    EXPECT_EQ(ranks[1], ranks[2]) << "case is ignored";
    // The input starts in the wrong order. Compared character by character "file10" would stay
    // ahead, because '1' comes before '9'; by value 9 comes before 10.
    const auto sorted = ListFilter{.sort = SortKey::name}.apply(
        {{.path = "/b", .name = "file10"}, {.path = "/a", .name = "file9"}}, rules);
    EXPECT_EQ(sorted[0].name, "file9");
}

TEST(FilterBar, ControlsWriteTheFilter) {
    FilterBar bar;
    QSignalSpy changed(&bar, &FilterBar::filterChanged);
    EXPECT_EQ(bar.searchField()->lineEdit()->placeholderText(), "Filter by name or folder");
    // Its box: 8-pixel corners washed at 0.07, an edge only while it has the focus.
    EXPECT_EQ(bar.searchField()->look(), (SearchField::Look{.radius = 8, .wash = 0.07, .edgeAtRest = false, .paddingX = 10}));
    EXPECT_EQ(bar.sortMenu()->toolTip().contains("Sort by"), true);

    bar.setKinds({StorageKind::archives});
    EXPECT_EQ(bar.kindMenu(), nullptr) << "one kind: no kind menu";
    bar.setKinds({StorageKind::archives, StorageKind::documents});
    ASSERT_NE(bar.kindMenu(), nullptr);
    // These action pointers are used again after setFilter, so setting a filter must keep the
    // menu's actions and not rebuild them.
    const auto actions = bar.kindMenu()->menu()->actions();
    // Four actions for two kinds: "All Kinds", a separator, then one for each kind.
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), "All Kinds");
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), "Archives");
    EXPECT_FALSE(actions[2]->icon().isNull());

    // Setting the filter shows it without a word back.
    bar.setFilter({.search = "x", .sort = SortKey::name, .kind = StorageKind::documents});
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(bar.searchField()->text(), "x");
    EXPECT_EQ(bar.sortMenu()->text(), "Name");
    EXPECT_EQ(bar.kindMenu()->text(), "Documents");

    // Changing the field's text counts as an edit and is reported, unlike setFilter above.
    bar.searchField()->lineEdit()->setText("DOC");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(bar.filter().search, "DOC");
    actions[0]->trigger();
    EXPECT_EQ(bar.filter().kind, std::nullopt);
    bar.sortMenu()->menu()->actions()[1]->trigger();
    // Each control changes only its own part: the search text outlives both menu choices, and the
    // kind stays cleared after the sort changes.
    EXPECT_EQ(bar.filter(), (ListFilter{.search = "DOC", .sort = SortKey::oldest}));
    // One signal each for the search, the kind and the sort.
    EXPECT_EQ(changed.count(), 3);
}

TEST(RemovableList, PagesAndShowMore) {
    test::StorageModelHarness harness;
    RemovableList list(*harness.model);
    auto rows = numbered(400);
    list.setRows(rows, {});
    EXPECT_EQ(list.list()->model()->rowCount(), 150);
    EXPECT_FALSE(list.showMoreButton()->isHidden());
    // The button offers one page or what is left, whichever is smaller: 400 - 150 leaves 250, so
    // 150 more; after the next page 100 are left and it offers 100.
    EXPECT_EQ(list.showMoreButton()->text(), "Show 150 more of 250 remaining");
    // The row of 1399 bytes is not on the first page yet. Scaling to the shown rows alone would
    // make the bars change length with each page.
    EXPECT_EQ(list.list()->model()->maxBytes(), 1399u) << "bars scale to the largest of all rows";
    list.showMoreButton()->click();
    EXPECT_EQ(list.list()->model()->rowCount(), 300);
    EXPECT_EQ(list.showMoreButton()->text(), "Show 100 more of 100 remaining");
    list.showMoreButton()->click();
    EXPECT_EQ(list.list()->model()->rowCount(), 400);
    EXPECT_TRUE(list.showMoreButton()->isHidden());

    // A new filter keeps the limit.
    list.setRows(numbered(151), {});
    // The limit was raised above 150 by the clicks, so all 151 rows fit. The fresh list below
    // starts at 150 and leaves one over.
    EXPECT_EQ(list.list()->model()->rowCount(), 151);
    RemovableList fresh(*harness.model);
    fresh.setRows(numbered(151), {});
    EXPECT_EQ(fresh.showMoreButton()->text(), "Show 1 more of 1 remaining");
    // Exactly one full page leaves nothing to show, so the button goes.
    fresh.setRows(numbered(150), {});
    EXPECT_TRUE(fresh.showMoreButton()->isHidden());
    fresh.setEmptyText("No large files found.");
    fresh.setRows({}, {});
    EXPECT_FALSE(fresh.emptyState()->isHidden());
    EXPECT_TRUE(fresh.list()->isHidden());
    EXPECT_TRUE(fresh.showMoreButton()->isHidden());
}

TEST(RemovableList, TicksOpensAndRemovesOneRowThroughTheModel) {
    test::StorageModelHarness harness;
    const std::string folder = harness / "Downloads";
    std::filesystem::create_directories(folder + "/sub");
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // identity is read below.
    std::ofstream(folder + "/a.zip") << "zip";
    std::vector<FileRowData> rows{{.path = folder + "/a.zip", .name = "a.zip", .bytes = 4096,
                                   .identity = ItemIdentity::at(folder + "/a.zip")},
                                  {.path = folder + "/sub", .name = "sub", .bytes = 100, .isDirectory = true},
                                  {.path = folder + "/B.app", .name = "B.app", .bytes = 10, .isDirectory = true,
                                   .isPackage = true}};
    RemovableList list(*harness.model);
    list.setOptions({.opens = true});
    list.setRows(rows, {});
    const auto* model = list.list()->model();
    EXPECT_TRUE(model->item(1)->opens);
    // Both rows are directories and the option is on, so the package flag alone makes the
    // difference.
    EXPECT_FALSE(model->item(2)->opens) << "a package is not opened as a folder";

    QSignalSpy edited(&list, &RemovableList::selectionEdited);
    // Emits the inner list's signal, as a tick on the row would, to check that the outer list
    // passes it on and updates the row.
    emit list.list()->toggleRequested(QString::fromStdString(rows[0].path));
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(*model->item(0)->selected, true);

    // Cancelled: nothing happens. Confirmed: the file goes to the Trash and leaves the list in place.
    harness.confirmer->answers = {std::nullopt, 0};
    // Takes the first scripted answer, nullopt, which cancels. The second request below takes 0
    // and confirms.
    emit list.list()->removeRequested(QString::fromStdString(rows[0].path));
    ASSERT_TRUE(test::settle(*harness.model));
    ASSERT_EQ(harness.confirmer->asked.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(rows[0].path));
    emit list.list()->removeRequested(QString::fromStdString(rows[0].path));
    ASSERT_TRUE(test::settle(*harness.model));
    EXPECT_FALSE(std::filesystem::exists(rows[0].path));
    EXPECT_TRUE(std::filesystem::exists(harness.trash("a.zip")));

    // Attached only now, so it counts resets from the next setRows and not from the first filling.
    QSignalSpy reset(list.list()->model(), &QAbstractItemModel::modelReset);
    list.setRows({rows[1], rows[2]}, {rows[0].path});
    EXPECT_EQ(reset.count(), 0) << "a removed row is taken out, not the list rebuilt";
    EXPECT_EQ(model->rowCount(), 2);
    // The largest size falls from 4096 to 100 with the row that left, so the scale must be worked
    // out again even without a reset.
    EXPECT_EQ(model->maxBytes(), 100u) << "the bars follow the new largest row";
}
