#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDialog>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <fcntl.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include "App/MainWindow.h"
#include "App/SignalQuit.h"
#include "App/SingleInstance.h"
#include "Features/Root/RootView.h"
#include "Platform/Linux/ChildProcess.h"
#include "Platform/Linux/FileRead.h"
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
    // Once the window has come up.
    EXPECT_TRUE(test::waitFor([&sheets] { return sheets == 1; }));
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

// Whether the process holds a file of a process's open under /proc, as sampling keeps them.
bool samples(pid_t pid) {
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        if (const auto target = FileRead::link(fd.path()); target && target->starts_with("/proc/") && target->ends_with("/stat"))
            return true;
    return false;
}

// The program, started offscreen as a user would start it, with its files in `root` and `home` as home.
std::optional<ChildProcess> launched(const std::string& root, const std::string& home,
                                     const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"HOME=" + home,
                                     "XDG_CONFIG_HOME=" + root + "/config",
                                     "XDG_DATA_HOME=" + root + "/data",
                                     "XDG_CACHE_HOME=" + root + "/cache",
                                     "XDG_STATE_HOME=" + root + "/state",
                                     "XDG_RUNTIME_DIR=" + root + "/runtime",
                                     "QT_QPA_PLATFORM=offscreen",
                                     QUILLMERE_APP};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return ChildProcess::spawn("/usr/bin/env", command);
}

// Looks every 20 ms until `done` holds, the program has ended or `seconds` have passed; whether
// `done` held. Runs no events: it may run in a forked child.
bool whileRunning(const ChildProcess& app, const std::function<bool()>& done, int seconds) {
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
         !app.hasExited() && std::chrono::steady_clock::now() < until;) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// SIGTERM, then whether the program ended within `seconds`.
bool endsOnSigterm(const ChildProcess& app, int seconds) {
    ::kill(app.pid(), SIGTERM);
    whileRunning(app, [] { return false; }, seconds);
    return app.hasExited();
}

} // namespace

// The program is open on Storage while a volume of the user's stops answering: a stick whose driver
// stopped at ~/.npm, where a job measuring the npm cache waits on it; or a share of another
// computer at ~/Documents whose link was cut (every packet dropped), where the program was handed,
// at launch, a file open there and a port it listens on, so sampling reads its own descriptors for
// that port, from its first tick, while one of them is on the share. (The stopped driver could not
// even let a file open on the stick be closed.) SIGTERM ends the program within 10 s all the same,
// its history written, where it once waited for as long as the volume did; and the next launch
// runs the program.
TEST(Application, SigtermEndsTheProgramWhileItsWorkWaitsOnAVolume) {
    test::TempDir dir;
    const std::string root = std::filesystem::canonical(dir.path()).string();
    std::string skipped;
    const auto runs = test::onFuseVolumes(
        root,
        [&](test::FuseVolume kind, const std::string& volume, test::FuseMount& mount) {
            test::ChildChecks check{.label = test::nameOf(kind)};
            const std::string home = root + "/home";
            const bool share = kind == test::FuseVolume::sshfsNet;
            const std::string kept = home + (share ? "/Documents" : "/.npm");
            std::filesystem::create_directories(kept);
            check(::mount(volume.c_str(), kept.c_str(), nullptr, MS_MOVE, nullptr) == 0, "kept on the volume");
            ::mkdir((root + "/runtime").c_str(), 0700);
            // Without close-on-exec: the program is handed both.
            int onShare = -1, listener = -1;
            if (share) {
                std::ofstream(kept + "/notes.txt") << "notes";
                onShare = ::open((kept + "/notes.txt").c_str(), O_RDONLY);
                listener = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in loopback{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}};
                check(onShare >= 0 && listener >= 0 &&
                          ::bind(listener, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback) == 0 &&
                          ::listen(listener, 4) == 0,
                      "a file open on the share and a listener to hand over");
            }
            mount.stopAnswering();
            test::AnswersAgainAfter guard(mount, 120);
            auto app = launched(root, home, {"--page", "storage"});
            if (onShare >= 0) ::close(onShare);
            if (listener >= 0) ::close(listener);
            if (!app) return 13;
            // On the stick, until a job waits on it; on the share, until the program samples (it
            // keeps files of the processes it reads open), its first tick reading its ports.
            check(whileRunning(*app, [&] { return share ? samples(app->pid()) : test::waitsOnFuseOrItsChildren(app->pid()); }, 60),
                  share ? "the program samples" : "a job waits on the stick");
            const bool ended = endsOnSigterm(*app, 10);
            check(ended && !guard.fired(), "ended within 10 s while the volume doesn't answer");
            if (!ended) app->signalGroup(SIGKILL);
            check(app->reap().exitStatus == 0, "ended as asked");
            check(std::filesystem::exists(root + "/data/Quillmere/history.sqlite"), "its history kept");

            // The next launch runs the program: it listens for the launches after it, and samples
            // (by then SIGTERM leads to its quit, not to the signal's default end).
            auto next = launched(root, home, {"--background"});
            if (!next) return 13;
            const std::string socket = root + "/runtime/quillmere.sock";
            check(whileRunning(*next, [&] { return std::filesystem::exists(socket) && samples(next->pid()); }, 30) &&
                      !next->hasExited(),
                  "the next launch runs");
            check(endsOnSigterm(*next, 10) && next->reap().exitStatus == 0, "and ends as asked");
            mount.answerAgain();
            ::umount2(kept.c_str(), MNT_DETACH);
            return check.status();
        },
        skipped, {test::FuseVolume::exfat, test::FuseVolume::sshfsNet});
    if (runs.empty()) GTEST_SKIP() << skipped;
    for (const auto& [kind, status] : runs) EXPECT_EQ(status, 0) << test::nameOf(kind);
}
