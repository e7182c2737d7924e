#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDialog>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include "App/MainWindow.h"
#include "App/SignalQuit.h"
#include "App/SingleInstance.h"
#include "Features/Root/RootView.h"
#include "Platform/Linux/ChildProcess.h"
#include "support/EventLoop.h"
#include "support/FuseVolumes.h"
#include "support/PrivateSessionBus.h"
#include "support/ShellFixture.h"

using namespace quillmere;

namespace {

const QString kWatcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPeer = QStringLiteral(QUILLMERE_SOURCE_DIR "/tests/support/status-notifier-watcher");

bool windowShown(Application& app) { return app.windows().window() && app.windows().window()->isVisible(); }

// Minute rows in the history database, read through a connection of the test's own.
int minuteRows(const std::string& path) {
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM system_samples WHERE res = 60", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

} // namespace

TEST(Application, LaunchModesOnFirstAndLaterLaunches) {
    struct Case {
        QStringList arguments;
        std::string stored; // settings lines before the launch
        bool window;
        Page page;
        bool welcome;
    };
    for (const auto& c : std::vector<Case>{
             {{}, "", true, Page::overview, true},
             {{"--login"}, "", false, Page::overview, false},
             {{"--background"}, "", false, Page::overview, true}, // the welcome waits for the window
             {{"--login", "--page", "memory"}, "", true, Page::memory, false},
             {{}, "hasOnboarded=true", true, Page::overview, false},
         }) {
        test::ShellFixture f(true, c.stored);
        f.app->launch(c.arguments);
        const QString shown = c.arguments.join(QLatin1Char(' ')) + QStringLiteral(" / ") + QString::fromStdString(c.stored);
        EXPECT_EQ(windowShown(*f.app), c.window) << shown.toStdString();
        EXPECT_EQ(f.model().demand().windowVisible, c.window) << shown.toStdString();
        EXPECT_EQ(f.model().navigation().selectedPage(), c.page) << shown.toStdString();
        EXPECT_EQ(f.model().navigation().showWelcome(), c.welcome) << shown.toStdString();
        // No sheet was shown: the first run is not used up.
        EXPECT_EQ(f.model().settings().hasOnboarded(), c.stored == "hasOnboarded=true") << shown.toStdString();
    }
}

// The welcome counts as given only when its sheet was on screen: a login launch leaves it for
// the next launch that opens the window, which shows it once.
TEST(Application, TheWelcomeIsUsedUpOnlyByShowingItsSheet) {
    test::ShellFixture f;
    int sheets = 0;
    auto withSheet = [&] {
        f.app->windows().setContentFactory([&](QWidget* parent) {
            auto* root = new RootView(f.model(), parent);
            root->setWelcomeSheet([&](AppModel&, QWidget* owner) {
                ++sheets;
                return new QDialog(owner);
            });
            return root;
        });
    };
    withSheet();
    f.app->launch({QStringLiteral("--login")});
    EXPECT_FALSE(f.model().settings().hasOnboarded());

    f.restart();
    withSheet();
    f.app->launch({});
    EXPECT_EQ(sheets, 1);
    EXPECT_TRUE(f.model().settings().hasOnboarded());

    f.restart();
    withSheet();
    f.app->launch({});
    EXPECT_TRUE(windowShown(*f.app));
    EXPECT_FALSE(f.model().navigation().showWelcome());
    EXPECT_EQ(sheets, 1);
}

TEST(Application, WithoutATrayALoginLaunchStillOpensTheWindow) {
    test::ShellFixture f(false);
    f.app->launch({QStringLiteral("--login")});
    EXPECT_TRUE(windowShown(*f.app));
    EXPECT_FALSE(f.model().navigation().showWelcome());
}

// A second launch as a real program: it finds this process listening, hands over its arguments,
// exits 0, and the window here comes up on the page it named.
TEST(Application, ASecondLaunchHandsItsPageToTheRunningProgram) {
    test::ShellFixture f;
    f.app->launch({QStringLiteral("--background")});
    ASSERT_FALSE(windowShown(*f.app));
    const std::string runtime = f.dir.mkdir("runtime");
    SingleInstance instance(QString::fromStdString(runtime + "/quillmere.sock"));
    ASSERT_EQ(instance.start({}), SingleInstance::Role::primary);
    QObject::connect(&instance, &SingleInstance::argumentsReceived, f.app.get(), &Application::handOver);

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime));
    // Anything it would touch after a failed hand-over stays in the test's folder.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(f.dir / "config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(f.dir / "data"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), QString::fromStdString(f.dir / "state"));
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(QUILLMERE_APP), {QStringLiteral("--page"), QStringLiteral("cpu")});
    ASSERT_TRUE(test::waitFor([&] { return second.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_TRUE(windowShown(*f.app));
    EXPECT_EQ(f.model().navigation().selectedPage(), Page::cpu);
    // It never got as far as opening a database of its own.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(f.dir / "data/Quillmere/history.sqlite")));
}

// SIGTERM takes the Quit path: the minutes closed since the last periodic write reach the
// database before the program ends, instead of dying with it.
TEST(Application, SigtermWritesTheClosedMinutesBeforeQuitting) {
    test::ShellFixture f;
    SignalQuit quitOnSignals;
    f.app->launch({QStringLiteral("--background")});
    int beforeSignal = -1;
    // Five ticks, 40 s of history apart, close at least two minutes; the periodic write is a
    // minute of real time away, so they are only pending when the signal comes.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (f.model().ticks() < 5 || beforeSignal >= 0) return;
        beforeSignal = minuteRows(f.historyPath());
        ::kill(::getpid(), SIGTERM);
    });
    poll.start(20);
    // Never hang the suite. Tied to this test: a stray exit after it ends would make every later
    // event loop return at once.
    QObject scope;
    QTimer::singleShot(20000, &scope, [] { QCoreApplication::exit(3); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(beforeSignal, 0);
    EXPECT_GE(minuteRows(f.historyPath()), 2);
}

// Without a tray the window is the only way to the program: closing it quits through the same
// path as the menu's Quit, so the closed minutes reach the database. With a tray it only hides.
TEST(Application, ClosingTheWindowQuitsOnlyWithoutATray) {
    for (bool tray : {false, true}) {
        SCOPED_TRACE(tray ? "with a tray" : "without a tray");
        test::ShellFixture f(tray);
        f.app->launch({});
        ASSERT_TRUE(windowShown(*f.app));
        int beforeClose = -1;
        QObject scope; // the timers below end with this round
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (f.model().ticks() < 5 || beforeClose >= 0) return;
            beforeClose = minuteRows(f.historyPath());
            f.app->windows().window()->close();
            // Still running a moment later: the program lives on in the tray.
            if (tray) QTimer::singleShot(300, &scope, [] { QCoreApplication::exit(7); });
        });
        poll.start(20);
        QTimer::singleShot(20000, &scope, [] { QCoreApplication::exit(3); }); // never hang the suite
        EXPECT_EQ(QApplication::exec(), tray ? 7 : 0);
        EXPECT_FALSE(windowShown(*f.app));
        if (tray) continue;
        EXPECT_EQ(beforeClose, 0);
        EXPECT_GE(minuteRows(f.historyPath()), 2);
    }
}

// A StatusNotifier host that dies (the desktop's shell restarting without it) leaves the program
// with nothing on screen: the window comes up.
TEST(Application, TheWindowOpensWhenTheTrayHostGoes) {
    test::PrivateSessionBus bus;
    if (!bus.problem().empty()) GTEST_SKIP() << bus.problem();
    if (!bus.startPeer(QStringLiteral("/usr/bin/python3"), {kWatcherPeer, QStringLiteral("answering")}, kWatcherName))
        GTEST_SKIP() << bus.problem();
    // Qt's own answer on this platform is always "no tray": the host here is the watcher's name.
    auto connection = bus.connection();
    test::ShellFixture f({.probe = [connection] { return connection.interface()->isServiceRegistered(kWatcherName).value(); },
                          .bus = connection});
    f.app->launch({QStringLiteral("--background")});
    ASSERT_TRUE(test::waitFor([&] { return f.app->trayHost().answered(); }, 10000));
    EXPECT_TRUE(f.app->trayHost().available());
    EXPECT_FALSE(windowShown(*f.app));

    bus.killPeer();
    EXPECT_TRUE(test::waitFor([&] { return windowShown(*f.app); }, 10000));
}

// A watcher that holds its name but never answers: the window the launch asks for is there at
// once; a launch that wants none gets it when the question times out, as there is no tray to show.
TEST(Application, AWatcherThatNeverAnswersHoldsNothingUp) {
    test::PrivateSessionBus bus;
    if (!bus.problem().empty()) GTEST_SKIP() << bus.problem();
    if (!bus.startPeer(QStringLiteral("/usr/bin/python3"), {kWatcherPeer, QStringLiteral("silent")}, kWatcherName))
        GTEST_SKIP() << bus.problem();
    for (const char* argument : {"--page", "--login"}) {
        SCOPED_TRACE(argument);
        test::ShellFixture f({.probe = [] { return true; }, .bus = bus.connection(), .answerTimeout = 500});
        f.app->launch({QString::fromLatin1(argument), QStringLiteral("memory")});
        EXPECT_FALSE(f.app->trayHost().answered());
        EXPECT_EQ(windowShown(*f.app), std::string(argument) == "--page");
        EXPECT_TRUE(test::waitFor([&] { return windowShown(*f.app); }, 10000));
        EXPECT_FALSE(f.app->trayHost().usable());
    }
}

namespace {


} // namespace

// The program is open on Storage while a stick of the user's stops answering (its driver stopped),
// so a job measuring the npm cache kept there waits on it: SIGTERM still ends the program, its
// history written, where it once waited for that job for as long as the stick did.
TEST(Application, SigtermEndsTheProgramWhileAJobWaitsOnAVolume) {
    test::TempDir dir;
    const std::string root = std::filesystem::canonical(dir.path()).string();
    std::string skipped;
    const auto runs = test::onFuseVolumes(
        root,
        [&](test::FuseVolume, const std::string& volume, test::FuseMount& mount) {
            test::ChildChecks check{.label = "exFAT"};
            const std::string home = root + "/home";
            std::filesystem::create_directories(home + "/.npm");
            check(::mount(volume.c_str(), (home + "/.npm").c_str(), nullptr, MS_MOVE, nullptr) == 0, "the npm cache on it");
            ::mkdir((root + "/runtime").c_str(), 0700);
            mount.stopAnswering();
            test::AnswersAgainAfter guard(mount, 120);
            auto app = ChildProcess::spawn(
                "/usr/bin/env", {"HOME=" + home, "XDG_CONFIG_HOME=" + root + "/config", "XDG_DATA_HOME=" + root + "/data",
                                 "XDG_CACHE_HOME=" + root + "/cache", "XDG_STATE_HOME=" + root + "/state",
                                 "XDG_RUNTIME_DIR=" + root + "/runtime", "QT_QPA_PLATFORM=offscreen", QUILLMERE_APP,
                                 "--page", "storage"});
            if (!app) return 13;
            bool waiting = false;
            for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                 !waiting && !app->hasExited() && std::chrono::steady_clock::now() < until;)
                if (!(waiting = test::waitsOnFuse(app->pid()))) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            check(waiting, "a job waits on the stick");
            const auto asked = std::chrono::steady_clock::now();
            ::kill(app->pid(), SIGTERM);
            while (!app->hasExited() && std::chrono::steady_clock::now() - asked < std::chrono::seconds(20))
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            check(app->hasExited() && !guard.fired(), "ended while the stick doesn't answer");
            const bool ended = app->hasExited();
            mount.answerAgain();
            if (!ended) app->signalGroup(SIGKILL);
            const auto ending = app->reap();
            check(ending.exitStatus == 0, "ended as asked");
            check(std::filesystem::exists(root + "/data/Quillmere/history.sqlite"), "its history kept");
            ::umount2((home + "/.npm").c_str(), MNT_DETACH);
            return check.status();
        },
        skipped, {test::FuseVolume::exfat});
    if (runs.empty()) GTEST_SKIP() << skipped;
    for (const auto& [kind, status] : runs) EXPECT_EQ(status, 0) << test::nameOf(kind);
}
