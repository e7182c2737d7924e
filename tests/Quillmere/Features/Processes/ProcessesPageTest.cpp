#include <gtest/gtest.h>

#include <csignal>

#include <QAccessible>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTest>

#include <unistd.h>

#include "App/AppModel.h"
#include "DesignSystem/Badges.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/Lists/ListHeader.h"
#include "DesignSystem/Lists/ListTable.h"
#include "DesignSystem/Lists/Roles.h"
#include "DesignSystem/SearchField.h"
#include "DesignSystem/Text.h"
#include "Features/Processes/ProcessesPage.h"
#include "support/AccessEvents.h"
#include "support/Children.h"
#include "support/EventLoop.h"
#include "support/FakeFileManager.h"
#include "support/MachineProcesses.h"
#include "support/ModelOptions.h"
#include "support/ScriptedConfirmer.h"
#include "support/Snapshots.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

SystemSnapshot sample(uint64_t bashMemory = 100) {
    SystemSnapshot s = test::snapshotAt(test::kMay1, 2);
    const uint32_t me = ::getuid();
    s.processes = {
        {.pid = 12, .name = "kworker", .user = "root", .uid = me + 1, .memory = 300, .appKey = "system"},
        {.pid = 123, .name = "bash", .path = "/usr/bin/bash", .user = "robin", .uid = me, .memory = bashMemory,
         .appKey = "exe:bash"},
        {.pid = 4000, .name = "<i>x</i>", .user = "robin", .uid = me, .memory = 200, .appKey = "exe:x"},
    };
    s.applications = {{.key = "exe:bash", .name = "bash", .pids = {123}}};
    s.processCount = 412;
    s.restrictedProcessCount = 37;
    s.otherUsersProcessCount = 37;
    s.otherUsersRestrictedCount = 37;
    return s;
}

struct Fixture {
    test::TempDir dir;
    std::unique_ptr<AppModel> model = std::make_unique<AppModel>(test::modelOptionsIn(dir));
    test::ScriptedConfirmer confirmer;
    std::unique_ptr<ProcessesPage> page;

    explicit Fixture(std::optional<QDBusConnection> bus = std::nullopt) {
        confirmer.whenEmpty = 0; // every confirmation accepted
        model->apply(sample());
        page = std::make_unique<ProcessesPage>(*model, nullptr, ProcessesPage::Actions{.confirmer = &confirmer, .bus = bus});
        page->resize(1000, 700);
        page->show();
    }
    ~Fixture() {
        page.reset();
        model->settleWorker(10);
    }

    std::vector<std::string> shownPids() const {
        std::vector<std::string> out;
        const auto* proxy = page->table()->proxy();
        for (int r = 0; r < proxy->rowCount(); ++r) out.push_back(proxy->index(r, 0).data(Roles::key).toString().toStdString());
        return out;
    }
    QString cell(const std::string& pid, int column) const {
        const auto* proxy = page->table()->proxy();
        for (int r = 0; r < proxy->rowCount(); ++r)
            if (proxy->index(r, 0).data(Roles::key).toString().toStdString() == pid)
                return proxy->index(r, column).data(Qt::DisplayRole).toString();
        return QStringLiteral("(none)");
    }
    bool hintShown() const { return page->hint()->isVisibleTo(page.get()); }
};

bool lists(const SystemSnapshot& s, pid_t pid) {
    return std::any_of(s.processes.begin(), s.processes.end(), [pid](const ProcessSnapshot& p) { return p.pid == pid; });
}

} // namespace

TEST(ProcessesPage, FilterSubtitleAndPlainNames) {
    Fixture f;
    // Memory, largest first.
    EXPECT_EQ(f.shownPids(), (std::vector<std::string>{"12", "4000", "123"}));
    EXPECT_EQ(f.page->subtitleLabel()->text(),
              QStringLiteral("412 processes \u00B7 37 owned by other users (limited metrics)"));

    f.page->filterField()->setText(QStringLiteral("123"));
    EXPECT_EQ(f.shownPids(), (std::vector<std::string>{"123"}));
    f.page->filterField()->setText(QStringLiteral("12"));
    EXPECT_EQ(f.shownPids(), (std::vector<std::string>{"12"}));
    f.page->filterField()->setText(QStringLiteral("BASH"));
    EXPECT_EQ(f.shownPids(), (std::vector<std::string>{"123"}));
    f.page->filterField()->setText(QStringLiteral("none of these"));
    EXPECT_TRUE(f.shownPids().empty());
    // Titles keep their side without rows to take it from.
    const auto alignment = [&f](int column) {
        return f.page->table()->model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(alignment(ProcessesPresenter::memory), int(Qt::AlignRight));
    EXPECT_EQ(alignment(ProcessesPresenter::name), 0);
    EXPECT_EQ(f.page->subtitleLabel()->text(),
              QStringLiteral("412 processes \u00B7 37 owned by other users (limited metrics)"));
    f.page->filterField()->setText(QString());

    // A name is text, never markup.
    EXPECT_EQ(f.cell("4000", ProcessesPresenter::name), QStringLiteral("<i>x</i>"));
    ASSERT_TRUE(f.page->table()->selectKey("4000"));
    EXPECT_EQ(f.page->selectionText()->text(), QStringLiteral("<i>x</i> \u2014 pid 4000"));
    EXPECT_EQ(f.page->selectionText()->textFormat(), Qt::PlainText);
    EXPECT_EQ(f.cell("4000", ProcessesPresenter::app), QStringLiteral("exe:x")); // the key itself once it is not listed
    EXPECT_EQ(f.cell("123", ProcessesPresenter::app), QStringLiteral("bash"));
}

// The page scrolls around the table: in a short window the table keeps 420 px and the page scrolls
// to its foot; in a tall one the table takes the height left, filling the page without scrolling.
TEST(ProcessesPage, TheTableIsAtLeast420HighAndThePageScrollsAroundIt) {
    Fixture f;
    QScrollArea* scroll = f.page->scrollArea();
    ASSERT_NE(scroll, nullptr);
    const auto filled = [&] { return scroll->widget()->sizeHint().height() >= scroll->viewport()->height() - 1; };
    f.page->resize(1000, 500);
    ASSERT_TRUE(test::waitFor([&] { return scroll->verticalScrollBar()->maximum() > 0; }));
    EXPECT_EQ(f.page->table()->height(), 420);
    f.page->resize(1000, 1100);
    ASSERT_TRUE(test::waitFor([&] { return f.page->table()->height() > 420 && filled(); }));
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
}

TEST(ProcessesPage, TheSelectionIsKeptByPid) {
    Fixture f;
    EXPECT_TRUE(f.hintShown());
    ASSERT_TRUE(f.page->table()->selectKey("123"));
    EXPECT_EQ(f.page->selectedPid(), 123);
    EXPECT_FALSE(f.hintShown());
    EXPECT_TRUE(f.page->revealButton()->isEnabled());
    EXPECT_TRUE(f.page->quitButton()->isEnabled());

    // bash grows to the top: the rows move, the selection goes with its row.
    f.model->apply(sample(1000));
    EXPECT_EQ(f.shownPids(), (std::vector<std::string>{"123", "12", "4000"}));
    EXPECT_EQ(f.page->table()->selectedKey(), "123");
    EXPECT_EQ(f.page->selectedPid(), 123);

    // Hidden by the filter: the hint; back when the filter is cleared.
    f.page->filterField()->setText(QStringLiteral("kw"));
    EXPECT_TRUE(f.hintShown());
    EXPECT_EQ(f.page->selectedPid(), 123);
    f.page->filterField()->setText(QString());
    EXPECT_FALSE(f.hintShown());
    EXPECT_EQ(f.page->table()->selectedKey(), "123");
    EXPECT_EQ(f.page->selectionText()->text(), QStringLiteral("bash \u2014 pid 123 \u00B7 /usr/bin/bash"));

    // Another user's process, path unknown: nothing to reveal, nothing to stop.
    ASSERT_TRUE(f.page->table()->selectKey("12"));
    EXPECT_EQ(f.page->selectedPid(), 12);
    EXPECT_FALSE(f.page->revealButton()->isEnabled());
    EXPECT_FALSE(f.page->quitButton()->isEnabled());
    EXPECT_FALSE(f.page->forceQuitButton()->isEnabled());

    // The App column cannot be sorted; the others can.
    EXPECT_FALSE(f.page->table()->header()->isSortable(ProcessesPresenter::app));
    EXPECT_TRUE(f.page->table()->header()->isSortable(ProcessesPresenter::user));
}

TEST(ProcessesPage, RevealAsksTheFileManager) {
    test::TempDir dir;
    const std::string program = dir.write("program", "#!/bin/sh\n");
    test::PrivateBus bus(dir);
    QDBusConnection client = bus.connect(QStringLiteral("processes-client"));
    QDBusConnection peer = bus.connect(QStringLiteral("processes-peer"));
    ASSERT_TRUE(client.isConnected() && peer.isConnected());
    test::FakeFileManager manager;
    ASSERT_TRUE(manager.publish(peer));
    {
        Fixture f(client);
        SystemSnapshot s = sample();
        s.processes[1].path = program;
        f.model->apply(s);
        ASSERT_TRUE(f.page->table()->selectKey("123"));
        f.page->revealButton()->click();
        ASSERT_TRUE(test::waitFor([&] { return !manager.shown.isEmpty(); }));
        EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(QString::fromStdString(program)).toString()});
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("processes-client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("processes-peer"));
}

// Real children, read from /proc as the sampler reads them; the confirmation is accepted.
TEST(ProcessesPage, QuitAndForceQuitEndRealProcesses) {
    Fixture f;
    ProcessTick tick;
    test::WaitingChild gentle({"/bin/sleep", "1000"});
    test::WaitingChild stubborn({"/bin/sleep", "1001"});
    ASSERT_GT(gentle.pid, 0);
    ASSERT_GT(stubborn.pid, 0);
    // The child has become sleep once /proc names it so.
    ASSERT_TRUE(test::waitFor([&] {
        const auto s = test::processesNow(tick, 0);
        int named = 0;
        for (const auto& p : s.processes)
            if ((p.pid == gentle.pid || p.pid == stubborn.pid) && p.name == "sleep") ++named;
        return named == 2;
    }));
    double t = 1;
    f.model->apply(test::processesNow(tick, t++));

    const struct {
        test::WaitingChild& child;
        Button* button;
        int signal;
    } cases[] = {{gentle, f.page->quitButton(), SIGTERM}, {stubborn, f.page->forceQuitButton(), SIGKILL}};
    f.page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.page.get()));
    for (const auto& c : cases) {
        const std::string pid = std::to_string(c.child.pid);
        ASSERT_TRUE(f.page->table()->selectKey(pid)) << pid;
        ASSERT_TRUE(c.button->isEnabled());
        const size_t asked = f.confirmer.asked.size();
        c.button->setFocus(Qt::TabFocusReason);
        c.button->click();
        ASSERT_EQ(f.confirmer.asked.size(), asked + 1);
        EXPECT_EQ(f.confirmer.asked.back().message,
                  (c.signal == SIGKILL ? "Force quit \u201Csleep\u201D (PID " : "Quit \u201Csleep\u201D (PID ") + pid + ")?");
        EXPECT_EQ(test::reap(c.child.pid), c.signal);
        c.child.pid = -1; // reaped

        // The row stays until a later snapshot no longer lists the process.
        EXPECT_NE(f.cell(pid, ProcessesPresenter::name), QStringLiteral("(none)"));
        const SystemSnapshot next = test::processesNow(tick, t++);
        EXPECT_FALSE(lists(next, std::stoi(pid)));
        f.model->apply(next);
        EXPECT_EQ(f.cell(pid, ProcessesPresenter::name), QStringLiteral("(none)"));
        EXPECT_TRUE(f.hintShown());
        // The buttons went with the row: the keyboard goes on in the table, not in some field.
        EXPECT_EQ(QApplication::focusWidget(), f.page->table());
    }
}

// The confirmation runs its own event loop, so a tick can replace the snapshot while it is open:
// the process asked about is still the one signalled.
TEST(ProcessesPage, ATickWhileConfirmingStillSignalsTheSelectedProcess) {
    Fixture f;
    ProcessTick tick;
    test::WaitingChild child({"/bin/sleep", "1002"});
    ASSERT_GT(child.pid, 0);
    ASSERT_TRUE(test::waitFor([&] {
        for (const auto& p : test::processesNow(tick, 0).processes)
            if (p.pid == child.pid && p.name == "sleep") return true;
        return false;
    }));

    struct TickingConfirmer : Confirmer {
        AppModel* model;
        SystemSnapshot next;
        std::optional<size_t> confirm(const ConfirmRequest&) override {
            model->apply(next);
            return 0;
        }
    } ticking;
    ticking.model = f.model.get();
    ticking.next = sample(); // lists other processes only
    ProcessesPage page(*f.model, nullptr, ProcessesPage::Actions{.confirmer = &ticking});
    page.resize(1000, 700);
    page.show();
    f.model->apply(test::processesNow(tick, 2));
    ASSERT_TRUE(page.table()->selectKey(std::to_string(child.pid)));
    page.quitButton()->click();
    EXPECT_EQ(test::reap(child.pid), SIGTERM);
    child.pid = -1;
}

// The row the keyboard rests on is heard as the keyboard moves, never on a tick: rows that re-sort,
// come and go round it say nothing. When its own process ends the keyboard goes on in the table,
// on the row that takes its place, and a screen reader hears that row once, while it is still
// there to be asked about.
TEST(ProcessesPage, TheKeyboardsRowIsHeardWhenItMovesAndNotOnATick) {
    Fixture f;
    f.page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.page.get()));
    ListTable* table = f.page->table();
    const auto current = [table] { return table->currentIndex().data(Roles::key).toString().toStdString(); };
    const auto withMake = [](SystemSnapshot s, bool withX = true, uint64_t makeMemory = 50) {
        s.processes.push_back({.pid = 5000, .name = "make", .user = "robin", .uid = ::getuid(), .memory = makeMemory, .appKey = "exe:make"});
        if (!withX) std::erase_if(s.processes, [](const ProcessSnapshot& p) { return p.pid == 4000; });
        return s;
    };
    f.model->apply(withMake(sample()));
    table->setFocus(Qt::TabFocusReason);
    QTest::keyClick(table, Qt::Key_Down);
    ASSERT_EQ(current(), "4000");

    test::AccessEvents heard;
    f.model->apply(withMake(sample(1000))); // bash climbs over it
    SystemSnapshot fewer = withMake(sample(1000));
    std::erase_if(fewer.processes, [](const ProcessSnapshot& p) { return p.pid == 12; });
    f.model->apply(fewer); // one above it ends
    f.model->apply(withMake(sample(1000)));
    QApplication::processEvents();
    EXPECT_EQ(current(), "4000");
    EXPECT_TRUE(heard.of(QAccessible::Focus).empty());

    // Its own ends, and the row taking its place climbs in the same tick.
    f.model->apply(withMake(sample(1000), false, 500));
    QApplication::processEvents();
    EXPECT_EQ(current(), "5000");
    EXPECT_TRUE(table->hasFocus());
    const auto told = heard.of(QAccessible::Focus);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].name, QStringLiteral("make"));
    EXPECT_EQ(test::AccessEvents::nameNow(told[0]), QStringLiteral("make"));
}
