#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QStringListModel>
#include <QTest>
#include <QVBoxLayout>

#include "DesignSystem/Lists/KeyedRowsModel.h"
#include "DesignSystem/Lists/ListTable.h"
#include "support/AccessEvents.h"

using namespace quillmere;

namespace {

struct FileLine {
    std::string name;
    std::string size;

    bool operator==(const FileLine&) const = default;
    const std::string& key() const { return name; }
    static int columnCount() { return 2; }
    static QVariant header(int column) { return column == 0 ? QStringLiteral("Name") : QStringLiteral("Size"); }
    QVariant data(int column, int role) const {
        if (role == Qt::DisplayRole || role == Roles::sort) return QString::fromStdString(column == 0 ? name : size);
        return {};
    }
};

// A field, a table of `rows` rows and a button, one under the other; a table as tall as its rows
// stands in a page that scrolls, as the applications list does.
struct Window {
    QWidget window;
    KeyedRowsModel<FileLine>* model = nullptr;
    QLineEdit* before = nullptr;
    ListTable* table = nullptr;
    QPushButton* after = nullptr;
    QScrollArea* page = nullptr;

    explicit Window(int rows, bool tallTable = false) {
        model = new KeyedRowsModel<FileLine>(&window);
        std::vector<FileLine> lines;
        for (int i = 0; i < rows; ++i) lines.push_back({"file " + std::to_string(i), std::to_string(i) + " KB"});
        model->setRows(std::move(lines));
        auto* column = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        column->addWidget(before);
        auto* body = new QWidget;
        auto* inner = new QVBoxLayout(body);
        table = new ListTable(body);
        table->setSourceModel(model);
        table->sortByColumn(0, Qt::AscendingOrder);
        if (tallTable) {
            table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            table->setFixedHeight(table->horizontalHeader()->sizeHint().height() + rows * 30 + 2);
        }
        inner->addWidget(table);
        page = new QScrollArea(&window);
        page->setWidgetResizable(true);
        page->setWidget(body);
        page->setFocusPolicy(Qt::NoFocus);
        column->addWidget(page, 1);
        after = new QPushButton(QStringLiteral("Next"), &window);
        column->addWidget(after);
        window.resize(400, 260);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    int currentRow() const { return table->currentIndex().row(); }
    QImage look() const { return table->grab().toImage(); }
};

// The paint events a widget receives.
class Paints : public QObject {
public:
    explicit Paints(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

void tab(bool backward = false) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, backward ? Qt::ShiftModifier : Qt::NoModifier);
}

} // namespace

// Tab enters the table once and leaves it on the next press, either way round, whatever cell is
// current; the arrows move the current row, which the keyboard user sees ringed.
TEST(RowFocus, ATableIsOneTabStopThatTheArrowsMoveWithin) {
    for (auto mode : {QAbstractItemView::SingleSelection, QAbstractItemView::NoSelection}) {
        SCOPED_TRACE(mode == QAbstractItemView::NoSelection ? "rows as buttons" : "selectable rows");
        Window w(4);
        w.table->setSelectionMode(mode);
        const QImage unfocused = w.look();

        w.before->setFocus(Qt::TabFocusReason);
        tab();
        ASSERT_EQ(QApplication::focusWidget(), w.table);
        EXPECT_EQ(w.currentRow(), 0) << "a row is current as the table takes the focus";
        EXPECT_NE(w.look(), unfocused) << "the focused row shows it";

        QTest::keyClick(w.table, Qt::Key_Down);
        QTest::keyClick(w.table, Qt::Key_Right); // along the row: still the same row
        EXPECT_EQ(w.currentRow(), 1);
        if (mode == QAbstractItemView::SingleSelection) {
            EXPECT_EQ(w.table->selectedKey(), "file 1");
        }
        const QImage ringed = w.look();

        tab();
        EXPECT_EQ(QApplication::focusWidget(), w.after) << "Tab leaves the table from any cell";
        const QImage left = w.look();
        EXPECT_NE(left, ringed) << "the ring goes with the focus";

        tab(true);
        EXPECT_EQ(QApplication::focusWidget(), w.table) << "Shift+Tab comes back to the table";
        EXPECT_EQ(w.currentRow(), 1) << "on the row it left, not on a cell from the end";
        EXPECT_EQ(w.look(), ringed);
        tab(true);
        EXPECT_EQ(QApplication::focusWidget(), w.before) << "Shift+Tab leaves it too";

        w.table->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(w.look(), left) << "a click's focus draws no ring";
    }
}

// The keyboard coming to a table is heard once, as the row it lands on (its current cell): not as the
// table too, whether the row was made current as the focus came or was current already, either way
// round.
TEST(RowFocus, TheKeyboardComingToATableIsHeardOnceOnItsRow) {
    Window w(4);
    w.before->setFocus(Qt::TabFocusReason);
    test::AccessEvents heard;
    const auto landing = [&](bool backward) {
        heard.clear();
        tab(backward);
        QApplication::processEvents(); // nothing more comes later
        return heard.focused();
    };
    EXPECT_EQ(landing(false), std::vector<QString>{QStringLiteral("file 0")});
    ASSERT_EQ(QApplication::focusWidget(), w.table);
    for (const auto& e : heard.of(QAccessible::Focus)) EXPECT_EQ(e.role, QAccessible::Cell);

    QTest::keyClick(w.table, Qt::Key_Down);
    tab();
    EXPECT_EQ(landing(true), std::vector<QString>{QStringLiteral("file 1")});
    tab(true);
    EXPECT_EQ(landing(false), std::vector<QString>{QStringLiteral("file 1")});
}

// A table as tall as its rows does not scroll: the page around it brings the current row into
// view as the arrows move it, also when the keyboard arrives with a row far down current.
TEST(RowFocus, ThePageAroundATallTableFollowsTheCurrentRow) {
    Window w(30, true);
    QScrollBar* bar = w.page->verticalScrollBar();
    const auto rowShown = [&] {
        const QRect row = w.table->visualRect(w.table->currentIndex());
        const QRect inPage(w.table->viewport()->mapTo(w.page->viewport(), row.topLeft()), row.size());
        return w.page->viewport()->rect().contains(inPage);
    };
    w.before->setFocus(Qt::TabFocusReason);
    tab();
    ASSERT_EQ(QApplication::focusWidget(), w.table);
    QTest::keyClick(w.table, Qt::Key_End);
    EXPECT_EQ(w.currentRow(), 29);
    EXPECT_GT(bar->value(), 0);
    EXPECT_TRUE(rowShown());

    tab();
    bar->setValue(0);
    tab(true);
    QApplication::processEvents(); // the page scrolls once the focus has settled
    EXPECT_EQ(QApplication::focusWidget(), w.table);
    EXPECT_TRUE(rowShown()) << "the current row, not the table's top";
}

// A live re-sort moves the row the keyboard is on (a process using more memory than a moment ago):
// the view moves with it, so the ringed row stays where it stood on screen and the others move
// round it, where it went out of sight before.
TEST(RowFocus, ARowMovedByAReSortStaysWhereItStood) {
    Window w(30);
    const auto lines = [](const std::string& moved) {
        std::vector<FileLine> out;
        for (int i = 0; i < 30; ++i) {
            const std::string name = "file " + std::to_string(i);
            out.push_back({name, name == moved ? "A15x" : (i < 10 ? "A0" : "A") + std::to_string(i)});
        }
        return out;
    };
    w.model->setRows(lines({}));
    w.table->sortByColumn(1, Qt::AscendingOrder);
    w.before->setFocus(Qt::TabFocusReason);
    tab();
    ASSERT_EQ(QApplication::focusWidget(), w.table);
    QTest::keyClick(w.table, Qt::Key_Down);
    QTest::keyClick(w.table, Qt::Key_Down);
    ASSERT_EQ(w.currentRow(), 2);
    const QString key = w.table->currentIndex().siblingAtColumn(0).data().toString();
    const int top = w.table->visualRect(w.table->currentIndex()).top();
    ASSERT_LT(w.table->viewport()->height(), 12 * (w.table->visualRect(w.table->currentIndex()).height()));

    w.model->setRows(lines(key.toStdString()));
    QApplication::processEvents();
    EXPECT_EQ(w.table->currentIndex().siblingAtColumn(0).data().toString(), key) << "the row the keyboard is on goes with its line";
    EXPECT_EQ(w.currentRow(), 15);
    EXPECT_EQ(w.table->visualRect(w.table->currentIndex()).top(), top);
}

// A tick that adds, drops and re-sorts rows repaints the table once, ringed or not: the ring's
// layer asks for no repaint of its own while no ring shows, and a shown ring follows its row in
// the view's own repaint.
TEST(RowFocus, ATickRepaintsTheTableOnce) {
    for (bool ringed : {false, true}) {
        SCOPED_TRACE(ringed ? "ringed" : "no ring");
        Window w(6);
        if (ringed) {
            w.before->setFocus(Qt::TabFocusReason);
            tab();
            QTest::keyClick(w.table, Qt::Key_Down);
        } else {
            w.after->setFocus(Qt::TabFocusReason);
        }
        QTest::qWait(50);
        Paints viewport(w.table->viewport());
        for (int tick = 1; tick <= 3; ++tick) {
            std::vector<FileLine> lines;
            for (int i = 0; i < 6; ++i)
                lines.push_back({"file " + std::to_string((i + tick) % 7), std::to_string(i + tick) + " KB"});
            w.model->setRows(std::move(lines));
            QTest::qWait(50);
            EXPECT_EQ(viewport.count, 1) << "tick " << tick;
            // What the window shows is what a fresh paint of it gives: the ring stands on its row.
            const QImage shown = w.window.screen()->grabWindow(w.window.winId()).toImage();
            EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), w.window.grab().toImage().convertToFormat(QImage::Format_RGB32))
                << "tick " << tick;
            viewport.count = 0; // grabbing paints too
        }
    }
}

// A table with no row has nothing to show the focus on or to read: Tab passes it by until rows
// come, and a table emptied while it holds the focus (its rows filtered away) hands it back to the
// stop before it rather than keep it where nothing shows.
TEST(RowFocus, AnEmptyTableIsNoStop) {
    Window w(2);
    w.before->setFocus(Qt::TabFocusReason);
    tab();
    ASSERT_EQ(QApplication::focusWidget(), w.table);
    w.model->setRows({});
    EXPECT_EQ(QApplication::focusWidget(), w.before);
    tab();
    EXPECT_EQ(QApplication::focusWidget(), w.after);

    w.model->setRows({{"file 9", "9 KB"}});
    tab(true);
    EXPECT_EQ(QApplication::focusWidget(), w.table);
}

// Rows all replaced in one update (a refresh where every key is new, a model made anew) leave the
// keyboard on the table at the place it had, rather than hand it to the stop before.
TEST(RowFocus, RowsAllReplacedKeepTheKeyboardInPlace) {
    Window w(4);
    w.before->setFocus(Qt::TabFocusReason);
    tab();
    QTest::keyClick(w.table, Qt::Key_Down);
    QTest::keyClick(w.table, Qt::Key_Down);
    ASSERT_EQ(w.currentRow(), 2);
    w.model->setRows({{"new 0", "1 KB"}, {"new 1", "1 KB"}, {"new 2", "1 KB"}, {"new 3", "1 KB"}});
    EXPECT_EQ(QApplication::focusWidget(), w.table);
    EXPECT_EQ(w.currentRow(), 2);
    w.model->setRows({{"last", "1 KB"}});
    EXPECT_EQ(QApplication::focusWidget(), w.table);
    EXPECT_EQ(w.currentRow(), 0);

    QStringListModel names({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    w.table->setSourceModel(&names);
    w.table->setCurrentIndex(w.table->model()->index(1, 0));
    names.setStringList({QStringLiteral("x"), QStringLiteral("y")}); // a reset
    EXPECT_EQ(QApplication::focusWidget(), w.table);
    EXPECT_EQ(w.currentRow(), 1);
    names.setStringList({QStringLiteral("z")});
    EXPECT_EQ(w.currentRow(), 0);
}

// The selected row going (its process quit) takes the selection along: the row that takes its
// place becomes current, not selected, until the user chooses it.
TEST(RowFocus, TheRowTakingASelectedRowsPlaceIsCurrentButNotChosen) {
    Window w(4);
    w.table->setFocus(Qt::TabFocusReason);
    w.table->selectRow(1);
    ASSERT_EQ(w.table->selectedKey(), "file 1");
    w.model->setRows({{"file 0", "0 KB"}, {"file 2", "2 KB"}, {"file 3", "3 KB"}});
    EXPECT_EQ(w.table->selectedKey(), std::nullopt);
    EXPECT_EQ(w.currentRow(), 1);
    EXPECT_EQ(w.table->currentIndex().data(Roles::key).toString(), QStringLiteral("file 2"));
    QTest::keyClick(w.table, Qt::Key_Space);
    EXPECT_EQ(w.table->selectedKey(), "file 2");

    w.table->selectRow(2); // the last row: the one above takes its place
    w.model->setRows({{"file 0", "0 KB"}, {"file 2", "2 KB"}});
    EXPECT_EQ(w.table->selectedKey(), std::nullopt);
    EXPECT_EQ(w.table->currentIndex().data(Roles::key).toString(), QStringLiteral("file 2"));
}

// A row that leaves under a tick hands its place to the next one: a screen reader is told of the
// new current row while the table has the keyboard, and not at all while it has not (it heard a
// cell of a table it was not in, gone before it could ask what it was). It is told once the update
// is over: told before, it asked about a cell that the removal or the re-sort had unmade.
TEST(RowFocus, ACurrentRowHandedOnIsHeardOnlyWhereTheKeyboardIs) {
    Window w(4);
    w.table->setFocus(Qt::TabFocusReason);
    w.table->selectRow(1);
    w.before->setFocus(Qt::TabFocusReason);
    test::AccessEvents heard;
    w.model->setRows({{"file 0", "0 KB"}, {"file 2", "2 KB"}, {"file 3", "3 KB"}});
    ASSERT_EQ(w.table->currentIndex().data(Roles::key).toString(), QStringLiteral("file 2"));
    EXPECT_TRUE(heard.of(QAccessible::Focus).empty());

    w.table->setFocus(Qt::TabFocusReason);
    w.table->sortByColumn(1, Qt::AscendingOrder);
    heard.clear();
    // The same update re-sorts the rows ("file 0" grows to the end), which makes their cells anew.
    w.model->setRows({{"file 0", "9 KB"}, {"file 3", "3 KB"}});
    QApplication::processEvents();
    ASSERT_EQ(w.table->currentIndex().data(Roles::key).toString(), QStringLiteral("file 3"));
    const auto told = heard.of(QAccessible::Focus);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].object, w.table);
    // Told once the update is over, of a cell that is still there when the reader asks.
    EXPECT_EQ(test::AccessEvents::nameNow(told[0]), QStringLiteral("file 3"));
}
