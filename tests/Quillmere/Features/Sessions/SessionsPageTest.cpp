#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <nlohmann/json.hpp>

#include "App/AppModel.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/EmptyState.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/Figures.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/TextField.h"
#include "Features/Sessions/SessionDetailCard.h"
#include "Features/Sessions/SessionsPage.h"
#include "Platform/Command.h"
#include "support/AccessEvents.h"
#include "support/EventLoop.h"
#include "support/HeldKey.h"
#include "support/ModelOptions.h"
#include "support/SettingsGuard.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

constexpr Date kStart = 1'800'000'000;

SessionSummary summaryNamed(const std::string& name, Date start, double length) {
    SessionSummary s;
    s.name = name;
    s.start = start;
    s.end = start + length;
    return s;
}

// A sessions page over a real model on files in a temporary folder, on a wall clock the test
// moves; sessions stored by an earlier run are written before the model opens the database.
struct Fixture {
    test::TempDir dir;
    test::SettingsGuard units;
    std::shared_ptr<Date> now = std::make_shared<Date>(kStart);
    std::unique_ptr<AppModel> model;
    std::unique_ptr<SessionsPage> page;

    std::string databasePath() const { return dir / "history.sqlite"; }

    // Stored as the model stores them; `json` replaces the summary's text when given.
    int64_t storeSession(const std::string& name, Date start, std::optional<std::string> json = {}) {
        HistoryStore store(databasePath());
        const int64_t id = store.startSession(name, start);
        store.finishSession(id, name, start, start + 600, json.value_or(summaryNamed(name, start, 600).toJSON()));
        return id;
    }

    SessionsPage& open(std::optional<AppModel::Options> given = {}) {
        AppModel::Options options = given ? std::move(*given) : test::modelOptionsIn(dir);
        if (!given) options.clocks.wall = [now = now] { return *now; };
        model = std::make_unique<AppModel>(std::move(options));
        page = std::make_unique<SessionsPage>(
            *model, [](Date d) { return "on " + std::to_string(static_cast<int64_t>(d)); },
            [now = now, given = given.has_value()] { return given ? Clock::now() : *now; });
        page->resize(1000, 900);
        page->show();
        settle();
        return *page;
    }
    void settle() { ASSERT_TRUE(model->settleWorker(10)); }
    // Meeting, Build and Lunch, newest first, on a page whose window has the keyboard.
    SessionsPage& openThreeRecords() {
        storeSession("Lunch", kStart - 300);
        storeSession("Build", kStart - 200);
        storeSession("Meeting", kStart - 100);
        SessionsPage& shown = open();
        shown.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&shown));
        return shown;
    }

    ~Fixture() {
        page.reset();
        if (model) model->settleWorker(10);
    }

    std::vector<std::string> rowNames() const {
        std::vector<std::string> names;
        for (auto* row : page->rows()) names.push_back(row->row().name);
        return names;
    }
    void clickRow(size_t index) {
        SessionRowWidget* row = page->rows().at(index);
        auto* label = row->detailLabel()->parentWidget();
        QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
    }
    std::string sqlite(const std::string& query) const {
        return Command::run("/usr/bin/sqlite3", {databasePath(), query}, 10).value_or("<failed>");
    }
};

void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

// The card's title as shown.
bool titled(const Card* card, const QString& title) {
    for (const Label* label : card->findChildren<Label*>())
        if (label->text() == title && label->isVisibleTo(card)) return true;
    return false;
}

} // namespace

TEST(SessionsPage, StartWithAnEmptyNameRecordsSessionAndEmptiesTheField) {
    Fixture f;
    SessionsPage& page = f.open();
    EXPECT_EQ(page.noSavedState()->message(), QStringLiteral("No saved sessions yet."));
    EXPECT_FALSE(page.noSavedState()->isHidden());
    EXPECT_TRUE(page.detailCard()->isHidden());
    EXPECT_EQ(page.nameField()->width(), 260);
    EXPECT_EQ(page.nameField()->placeholderText(), QStringLiteral("Session name (optional)"));
    EXPECT_FALSE(page.clock()->isActive());

    click(page.startButton());
    ASSERT_TRUE(f.model->sessions().isRecording());
    EXPECT_EQ(f.model->sessions().session()->name, "Session");
    EXPECT_TRUE(page.nameField()->text().isEmpty());
    EXPECT_FALSE(page.startButton()->isVisible());
    EXPECT_TRUE(page.stopButton()->isVisible());
    EXPECT_TRUE(page.clock()->isActive());
    f.settle();
    EXPECT_TRUE(page.rows().empty()) << "the running recording's row is not listed";

    // A name of spaces is recorded as typed.
    click(page.stopButton());
    page.nameField()->setText(QStringLiteral("  "));
    click(page.startButton());
    EXPECT_EQ(f.model->sessions().session()->name, "  ");
    EXPECT_TRUE(page.nameField()->text().isEmpty());
}

TEST(SessionsPage, TheElapsedFigureRunsOnlyWhileShownAndRecording) {
    Fixture f;
    SessionsPage& page = f.open();
    f.model->startSession("Build");
    struct Case {
        double after;
        const char* elapsed;
    };
    for (const Case& c : {Case{0, "0s"}, Case{42, "42s"}, Case{75, "1 min"}, Case{119, "1 min"}, Case{3700, "1h 1m"}}) {
        *f.now = kStart + c.after;
        page.requestRefresh(); // what the clock's firing does
        EXPECT_EQ(page.elapsedFigure()->value().toStdString(), c.elapsed) << c.after;
    }
    EXPECT_EQ(page.clock()->interval(), 1000);
    EXPECT_TRUE(page.clock()->isActive());
    page.hide();
    EXPECT_FALSE(page.clock()->isActive());
    page.show();
    EXPECT_TRUE(page.clock()->isActive());
    f.model->stopSession();
    EXPECT_FALSE(page.clock()->isActive());
}

TEST(SessionsPage, StopReturnsToANewSessionAtOnceThenListsItFirstWithItsDetail) {
    Fixture f;
    f.storeSession("Earlier", kStart - 7200);
    SessionsPage& page = f.open();
    EXPECT_EQ(f.rowNames(), (std::vector<std::string>{"Earlier"}));
    EXPECT_EQ(page.rows()[0]->detailLabel()->text().toStdString(),
              "on " + std::to_string(static_cast<int64_t>(kStart - 7200)) + " \u00b7 10 min");

    page.nameField()->setText(QStringLiteral("Compile"));
    click(page.startButton());
    EXPECT_TRUE(titled(page.recordingCard(), QStringLiteral("Recording")));
    *f.now = kStart + 125;
    click(page.stopButton());
    EXPECT_TRUE(page.startButton()->isVisible()); // at once, before the store answers
    EXPECT_TRUE(titled(page.recordingCard(), QStringLiteral("New session")));

    f.settle();
    EXPECT_EQ(f.rowNames(), (std::vector<std::string>{"Compile", "Earlier"}));
    ASSERT_FALSE(page.detailCard()->isHidden());
    EXPECT_EQ(page.detailCard()->view().title, "Compile");
    EXPECT_EQ(page.detailCard()->view().stats.at(0).value, "2 min");
}

TEST(SessionsPage, SelectingDecodesStrictlyAndDeletingKeepsTheDetail) {
    Fixture f;
    nlohmann::json missing = nlohmann::json::parse(summaryNamed("Missing", kStart, 60).toJSON());
    missing.erase("cpu");
    f.storeSession("Missing", kStart - 300, missing.dump());
    f.storeSession("Broken", kStart - 200, "{\"name\": ");
    f.storeSession("Good", kStart - 100);
    SessionsPage& page = f.open();
    ASSERT_EQ(f.rowNames(), (std::vector<std::string>{"Good", "Broken", "Missing"}));

    f.clickRow(0);
    ASSERT_FALSE(page.detailCard()->isHidden());
    EXPECT_EQ(page.detailCard()->view().title, "Good");
    f.clickRow(1);
    EXPECT_TRUE(page.detailCard()->isHidden());
    f.clickRow(0);
    EXPECT_FALSE(page.detailCard()->isHidden());
    f.clickRow(2);
    EXPECT_TRUE(page.detailCard()->isHidden());

    // Deleting the shown session: the row goes after the reload, the detail stays.
    f.clickRow(0);
    click(page.rows()[0]->deleteButton());
    f.settle();
    EXPECT_EQ(f.rowNames(), (std::vector<std::string>{"Broken", "Missing"}));
    EXPECT_FALSE(page.detailCard()->isHidden());
    EXPECT_EQ(page.detailCard()->view().title, "Good");
    EXPECT_EQ(f.sqlite("SELECT count(*) FROM sessions"), "2\n");
    EXPECT_EQ(page.rows()[0]->deleteButton()->toolTip().contains(QStringLiteral("Delete this session record")), true);
}

// The real engine over this machine and a temporary history database.
TEST(SessionsPage, ARealRecordingIsStoredListedAndReadBack) {
    Fixture f;
    AppModel::Options options = test::modelOptionsIn(f.dir);
    options.root = FsRoot{}; // this machine
    SessionsPage& page = f.open(std::move(options));
    f.model->setWindowVisible(true);
    f.model->start();
    int added = 0;
    QObject::connect(&f.model->sessions(), &SessionController::recorded, [&added] { ++added; });
    page.nameField()->setText(QStringLiteral("Real run"));
    click(page.startButton());
    ASSERT_TRUE(test::waitFor([&] { return added >= 4; }, 30'000)) << added << " snapshots recorded";
    click(page.stopButton());
    f.settle();

    ASSERT_FALSE(page.rows().empty());
    EXPECT_EQ(page.rows()[0]->row().name, "Real run");
    ASSERT_FALSE(page.detailCard()->isHidden());
    EXPECT_EQ(page.detailCard()->view().title, "Real run");
    EXPECT_EQ(page.detailCard()->view().stats.size(), 9u);
    EXPECT_EQ(f.sqlite("SELECT name, end IS NOT NULL, json_extract(summary, '$.samples') >= 3, "
                       "json_extract(summary, '$.name') FROM sessions ORDER BY id DESC LIMIT 1"),
              "Real run|1|1|Real run\n");
}

// Delete history (the settings page posts the store's clearAll to the model's worker) while a
// session records: the recording goes on, and at stop it is stored whole and listed.
TEST(SessionsPage, DeletingTheHistoryWhileRecordingKeepsTheRecording) {
    Fixture f;
    f.storeSession("Earlier", kStart - 7200);
    SessionsPage& page = f.open();
    ASSERT_EQ(f.rowNames(), (std::vector<std::string>{"Earlier"}));
    page.nameField()->setText(QStringLiteral("Build"));
    click(page.startButton());
    f.settle();
    ASSERT_GT(f.model->sessions().sessionID(), 0);

    f.model->post([history = f.model->history()] { history->clearAll(); });
    f.settle();
    EXPECT_EQ(f.sqlite("SELECT count(*) FROM sessions;"), "0\n");
    EXPECT_TRUE(f.model->sessions().isRecording());

    *f.now = kStart + 300;
    click(page.stopButton());
    f.settle();
    EXPECT_EQ(f.rowNames(), (std::vector<std::string>{"Build"}));
    EXPECT_EQ(f.sqlite("SELECT name, start, end, summary IS NOT NULL FROM sessions;"),
              "Build|" + std::to_string(static_cast<int64_t>(kStart)) + "|" +
                  std::to_string(static_cast<int64_t>(kStart + 300)) + "|1\n");
    ASSERT_FALSE(page.detailCard()->isHidden());
    EXPECT_EQ(page.detailCard()->view().title, "Build");
    EXPECT_TRUE(page.saveErrorLabel()->isHidden());
}

// A write that stores nothing (here triggers that drop every session write) is a failure the
// page shows, not a session that only looks saved.
TEST(SessionsPage, ASaveThatStoresNothingIsShown) {
    Fixture f;
    SessionsPage& page = f.open();
    ASSERT_EQ(f.sqlite("CREATE TRIGGER quietUpdate BEFORE UPDATE ON sessions BEGIN SELECT RAISE(IGNORE); END;"
                       "CREATE TRIGGER quietInsert BEFORE INSERT ON sessions WHEN NEW.summary IS NOT NULL "
                       "BEGIN SELECT RAISE(IGNORE); END;"),
              "");
    page.nameField()->setText(QStringLiteral("Build"));
    click(page.startButton());
    f.settle();
    *f.now = kStart + 60;
    click(page.stopButton());
    f.settle();
    QApplication::processEvents();
    EXPECT_TRUE(f.rowNames().empty());
    ASSERT_FALSE(page.saveErrorLabel()->isHidden());
    EXPECT_EQ(page.saveErrorLabel()->text().toStdString(),
              "\u201CBuild\u201D couldn't be saved (nothing was written to the history database).");

    // The next recording starts clean.
    click(page.startButton());
    EXPECT_TRUE(page.saveErrorLabel()->isHidden());
}

// The button pressed hands the focus to the one that takes its place, so it never jumps off to the
// window's first field (the sidebar's search, where typing would search pages).
TEST(SessionsPage, FocusGoesFromStartToStopAndBack) {
    Fixture f;
    SessionsPage& page = f.open();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    page.startButton()->setFocus(Qt::TabFocusReason);
    click(page.startButton());
    ASSERT_TRUE(test::waitFor([&] { return page.stopButton()->isVisible(); }));
    EXPECT_TRUE(page.stopButton()->hasFocus());
    click(page.stopButton());
    ASSERT_TRUE(test::waitFor([&] { return page.startButton()->isVisible(); }));
    EXPECT_TRUE(page.startButton()->hasFocus());
    f.settle();
}

// Each past session is heard as its row shows it, each delete button by the record it deletes. A
// record deleted from the keyboard leaves the keyboard in the list, on the next record's delete
// button (the one before at the end, the line that says the list is empty after the last), and
// nothing else takes the focus on the way.
TEST(SessionsPage, DeletingFromTheKeyboardStaysInTheListOnTheNextRecord) {
    Fixture f;
    SessionsPage& page = f.openThreeRecords();
    ASSERT_EQ(f.rowNames(), (std::vector<std::string>{"Meeting", "Build", "Lunch"}));
    const auto name = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).toStdString(); };
    EXPECT_EQ(name(page.rows()[0]->recordButton()), "Meeting, on 1799999900, 10 min");
    EXPECT_EQ(name(page.rows()[0]->deleteButton()), "Delete session record \u201cMeeting\u201d, on 1799999900");

    test::AccessEvents heard;
    const auto deleteFocused = [&] {
        heard.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        f.settle();
        QApplication::processEvents();
    };
    page.rows()[1]->deleteButton()->setFocus(Qt::TabFocusReason);
    deleteFocused();
    EXPECT_EQ(f.rowNames(), (std::vector<std::string>{"Meeting", "Lunch"}));
    EXPECT_TRUE(page.rows()[1]->deleteButton()->hasFocus());
    EXPECT_EQ(heard.focused(), std::vector<QString>{QStringLiteral("Delete session record \u201cLunch\u201d, on 1799999700")});

    deleteFocused();
    EXPECT_EQ(f.rowNames(), (std::vector<std::string>{"Meeting"}));
    EXPECT_TRUE(page.rows()[0]->deleteButton()->hasFocus());
    EXPECT_EQ(heard.focused().size(), 1u);

    deleteFocused();
    EXPECT_TRUE(page.rows().empty());
    EXPECT_TRUE(page.noSavedState()->hasFocus());
    EXPECT_EQ(heard.focused(), std::vector<QString>{QStringLiteral("No saved sessions yet.")});
    EXPECT_EQ(f.sqlite("SELECT count(*) FROM sessions"), "0\n");
}

// A key held on a record's delete button deletes that record alone: the focus goes on to the next
// record's delete button as the list reloads, and the key's repeats, marked or as an accessibility
// bridge hands them on, press nothing there until the key comes up. A new press deletes the next.
TEST(SessionsPage, AKeyHeldOnDeleteDeletesOneRecord) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        for (const test::Repeats form : {test::Repeats::paired, test::Repeats::bridged}) {
            const std::string name = std::to_string(key) + (form == test::Repeats::bridged ? " bridged" : " paired");
            Fixture f;
            SessionsPage& page = f.openThreeRecords();
            page.rows()[0]->deleteButton()->setFocus(Qt::TabFocusReason);
            const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
            const auto send = [&](QEvent::Type type) {
                QKeyEvent event(type, key, modifiers, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
                QApplication::sendEvent(QApplication::focusWidget(), &event);
            };
            const auto settle = [&] {
                f.settle();
                QApplication::processEvents();
            };
            send(QEvent::KeyPress);
            for (int i = 0; i < 30; ++i) { // the list reloads while the key is held
                test::repeatKey(QApplication::focusWidget(), key, form, modifiers);
                settle();
            }
            send(QEvent::KeyRelease);
            settle();
            EXPECT_EQ(f.rowNames(), (std::vector<std::string>{"Build", "Lunch"})) << name;
            ASSERT_FALSE(page.rows().empty()) << name;
            EXPECT_TRUE(page.rows()[0]->deleteButton()->hasFocus()) << name;
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
            settle();
            EXPECT_EQ(f.rowNames(), std::vector<std::string>{"Lunch"}) << name << ": a new press deletes the next";
        }
}
