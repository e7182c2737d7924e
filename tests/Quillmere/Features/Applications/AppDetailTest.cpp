/*
 * Tests the application detail against real surroundings: child processes that receive signals, a
 * private D-Bus with a fake file manager, a script in place of gio, and a history database on
 * disk. A snapshot is applied to the model, a detail is opened on it, and its buttons are clicked
 * as a user would. Effects outside the click itself are awaited with waitFor, since they arrive
 * from another process, over the bus or from the model's worker. The worker is settled before the
 * model and its temporary directory go away.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include <QCoreApplication>

#include <sys/stat.h>

#include "App/AppModel.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/Charts/HistoryChart.h"
#include "Features/Applications/AppDetail.h"
#include "Features/Applications/ApplicationsPage.h"
#include "History/HistoryStore.h"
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

// A history that never answers: these tests are about the actions.
AppDetail::Loader silent() {
    return [](QObject*, const std::string&, Date, std::function<void(std::vector<AppRow>)>) {};
}

// The pointer leads into s.applications, so it is good only until `s` is assigned again or
// destroyed. Null means that no application holds the pid.
const ApplicationSnapshot* applicationOf(const SystemSnapshot& s, pid_t pid) {
    for (const auto& a : s.applications)
        if (std::find(a.pids.begin(), a.pids.end(), pid) != a.pids.end()) return &a;
    return nullptr;
}

// Members are destroyed in reverse order, so `dir` must stay first: the model's options point into
// it, and it has to outlive the model.
struct Fixture {
    test::TempDir dir;
    std::unique_ptr<AppModel> model = std::make_unique<AppModel>(test::modelOptionsIn(dir));
    test::ScriptedConfirmer confirmer;

    // Answer 0 lets an action go ahead: the quit test scripts no answer, and its children still
    // get their signal.
    Fixture() { confirmer.whenEmpty = 0; }
    ~Fixture() { model->settleWorker(10); }

    // The detail refers to the fixture's model and confirmer, so it must be destroyed first. A
    // local declared after the fixture is.
    std::unique_ptr<AppDetail> detail(const ApplicationSnapshot& app, std::optional<QDBusConnection> bus = std::nullopt) {
        auto d = std::make_unique<AppDetail>(*model, app, AppDetail::Actions{.confirmer = &confirmer, .loader = silent(), .bus = bus});
        d->resize(900, 700);
        d->show();
        return d;
    }
};

} // namespace

// 45 real processes: the detail lists the 30 largest, and quitting ends all 45.
TEST(AppDetail, QuitEndsEveryProcessNotOnlyTheListedOnes) {
    Fixture f;
    std::vector<std::unique_ptr<test::WaitingChild>> children;
    ApplicationSnapshot app{.key = "exe:sleep", .name = "sleep"};
    SystemSnapshot s = test::snapshotAt(Clock::now(), 2);
    for (int i = 0; i < 45; ++i) {
        children.push_back(std::make_unique<test::WaitingChild>(std::vector<std::string>{"/bin/sleep", "1000"}));
        ASSERT_GT(children.back()->pid, 0);
    }
    for (size_t i = 0; i < children.size(); ++i) {
        app.pids.push_back(children[i]->pid);
        ProcessSnapshot p = test::processSnapshotOf(children[i]->pid, "sleep");
        // Memory falls from 100 MiB to 56 MiB in the order the children were started, so the 30
        // listed ones are children 0 to 29.
        p.memory = (100 - i) << 20;
        p.appKey = app.key;
        s.processes.push_back(p);
    }
    std::sort(app.pids.begin(), app.pids.end());
    s.applications = {app};
    // Only the snapshot carries the processes with their memory, so it has to reach the model
    // before the detail is asked for its lines.
    f.model->apply(s);

    auto detail = f.detail(app);
    const auto lines = detail->processLines();
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines.front()[1], QStringLiteral("pid %1").arg(children.front()->pid)); // the largest first
    EXPECT_EQ(lines.back()[1], QStringLiteral("pid %1").arg(children[29]->pid));

    detail->quitButton()->click();
    ASSERT_EQ(f.confirmer.asked.size(), 1u);
    EXPECT_EQ(f.confirmer.asked[0].message, "Quit sleep?");
    EXPECT_EQ(f.confirmer.asked[0].informative, "45 processes will close.");
    for (auto& child : children) {
        // SIGTERM as the cause of death shows that Quit asks the processes to end and does not
        // kill them outright.
        EXPECT_EQ(test::reap(child->pid), SIGTERM);
        // Once reaped, the number may be given to another process, so the child object must not
        // keep it.
        child->pid = -1;
    }
}

// Reveal shows the desktop entry in the file manager; Show launches the entry through gio, as an
// argument vector; an executable without an entry offers neither.
TEST(AppDetail, RevealAndShowUseTheDesktopEntry) {
    Fixture f;
    const std::string entry = f.dir.write("applications/org.example.Tool.desktop", "[Desktop Entry]\nName=Tool\n");
    const std::string launched = f.dir / "gio-arguments";
    // Each argument goes on a line of its own, so one that was split or joined on the way would
    // change the file.
    const std::string fakeGio = f.dir.write("bin/gio", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + launched + "'\n");
    ::chmod(fakeGio.c_str(), 0755);

    test::PrivateBus bus(f.dir);
    QDBusConnection client = bus.connect(QStringLiteral("detail-client"));
    QDBusConnection peer = bus.connect(QStringLiteral("detail-peer"));
    // Two connections to the same bus, so the call to the file manager really travels from the
    // detail's side to another peer.
    ASSERT_TRUE(client.isConnected() && peer.isConnected());
    test::FakeFileManager manager;
    ASSERT_TRUE(manager.publish(peer));
    {
        const ApplicationSnapshot app{.key = entry, .name = "Tool", .bundleID = "org.example.Tool", .bundlePath = entry,
                                      .isRunningApp = true};
        auto detail = f.detail(app, client);
        ASSERT_FALSE(detail->revealButton()->isHidden());
        ASSERT_FALSE(detail->showButton()->isHidden());
        detail->revealButton()->click();
        ASSERT_TRUE(test::waitFor([&] { return !manager.shown.isEmpty(); }));
        EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(QString::fromStdString(entry)).toString()});

        const QByteArray path = qgetenv("PATH");
        // The fake directory goes in front so that the click finds this gio before an installed
        // one. The old PATH returns right after, which keeps the change away from whatever runs
        // later.
        qputenv("PATH", QByteArray::fromStdString(f.dir / "bin") + ":" + path);
        detail->showButton()->click();
        qputenv("PATH", path);
        // The script runs on its own time. Until it has written, the file is missing or incomplete
        // and reads as a shorter text, so each try opens it anew and compares the whole content.
        ASSERT_TRUE(test::waitFor([&] {
            std::ifstream in(launched);
            std::stringstream text;
            text << in.rdbuf();
            return text.str() == "launch\n" + entry + "\n";
        }));

        auto bare = f.detail({.key = "exe:worker", .name = "worker"});
        EXPECT_TRUE(bare->revealButton()->isHidden());
        EXPECT_TRUE(bare->showButton()->isHidden());
    }
    // The inner block has ended, so the detail that was given the client connection is gone before
    // that connection is closed.
    QDBusConnection::disconnectFromBus(QStringLiteral("detail-client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("detail-peer"));
}

// A real process's application, its minutes written by the real store: the applications page's
// detail reads them from the database on the model's worker and charts them. The process holds
// 40 MiB, so the store counts its application as active.
TEST(AppDetail, ChartsTheStoredMinutesOfARealProcess) {
    test::TempDir dir;
    test::WaitingChild child({"/usr/bin/python3", "-c", "import time; held = b'x' * (40 << 20); time.sleep(1000)"});
    ASSERT_GT(child.pid, 0);
    ProcessTick tick;
    SystemSnapshot now;
    // The child needs time to start and fill its buffer. Each try takes a new snapshot, until the
    // application that holds the pid is above 40 MiB.
    ASSERT_TRUE(test::waitFor([&] {
        now = test::processesNow(tick, 0);
        const auto* app = applicationOf(now, child.pid);
        return app && app->memory > (40u << 20);
    }));
    // Copied, because the page and the store use it independently of `now`, into which the pointer
    // leads.
    const ApplicationSnapshot app = *applicationOf(now, child.pid);

    // Four closed minutes, ten minutes ago, of this application alone.
    const int64_t first = (static_cast<int64_t>(Clock::now()) / 60 - 10) * 60;
    {
        HistoryStore store(dir / "history.sqlite");
        // Samples fall on seconds 1 and 31 of five minutes in a row. The fifth leads past the end
        // of the fourth, so four complete minutes can be counted on; the checks below accept more.
        for (int m = 0; m <= 4; ++m)
            for (int half = 0; half < 2; ++half) {
                SystemSnapshot s = test::snapshotAt(static_cast<Date>(first + 60 * m + 30 * half + 1), 30, {app});
                store.ingest(s);
            }
        // Flushed and closed at the end of this block, so the rows are on disk before the model is
        // made on the same directory.
        store.flush();
    }

    auto model = std::make_unique<AppModel>(test::modelOptionsIn(dir));
    model->apply(now);
    {
        ApplicationsPage page(*model);
        page.resize(1000, 900);
        page.show();
        model->navigation().setSelectedAppKey(app.key);
        ASSERT_NE(page.detail(), nullptr);
        // The rows come from the worker, so the detail exists at once but its history follows
        // later.
        ASSERT_TRUE(test::waitFor([&] { return page.detail()->rows().size() >= 4; }));
        const auto& points = page.detail()->memoryChart()->points();
        ASSERT_EQ(points.size(), page.detail()->rows().size());
        // A point carries the start of its minute, not the time of the first sample, which was one
        // second later.
        EXPECT_EQ(points.front().date, static_cast<double>(first));
        // The fourth point lies 3 * 60 seconds after the first, so no minute in between is
        // missing.
        EXPECT_EQ(points[3].date, static_cast<double>(first + 180));
        // Every sample held the same memory figure, so the stored minute has to give it back
        // unchanged.
        EXPECT_EQ(points.front().value, static_cast<double>(app.memory));
        EXPECT_TRUE(page.detail()->memoryChart()->isVisibleTo(page.detail()));
        ASSERT_TRUE(page.detail()->view().history);
        EXPECT_EQ(page.detail()->view().history->memoryCaption, "Memory over 24 hours");
    }
    // The page is gone by now, and the worker has to finish while the database's directory still
    // exists.
    model->settleWorker(10);
}
