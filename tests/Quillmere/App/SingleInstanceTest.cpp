#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "App/SingleInstance.h"
#include "support/EventLoop.h"
#include "support/FakeHTTPServer.h"
#include "support/OrdinaryUser.h"
#include "support/TempDir.h"

using namespace quillmere;

TEST(SingleInstance, AStaleSocketIsReplaced) {
    test::TempDir dir;
    const std::string path = dir / "quillmere.sock";
    ASSERT_TRUE(test::FakeHTTPServer::makeStaleSocket(path)); // as a crashed instance leaves it
    SingleInstance first(QString::fromStdString(path));
    ASSERT_EQ(first.start({}), SingleInstance::Role::primary);
    QSignalSpy received(&first, &SingleInstance::argumentsReceived);

    // A peer that is not a Quillmere launch is cut off and changes nothing.
    QLocalSocket stranger;
    stranger.connectToServer(QString::fromStdString(path));
    ASSERT_TRUE(stranger.waitForConnected(2000));
    stranger.write("{\"not\": \"a list\"}\n");
    stranger.flush();
    EXPECT_TRUE(test::waitFor([&] { return stranger.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(received.count(), 0);
}

TEST(SingleInstance, WithoutAListenerTheLaunchRunsItself) {
    test::TempDir dir;
    SingleInstance only(QString::fromStdString(dir / "missing/quillmere.sock"));
    EXPECT_EQ(only.start({QStringLiteral("--page"), QStringLiteral("cpu")}), SingleInstance::Role::primary);
    EXPECT_EQ(SingleInstance::defaultSocketPath(Env::make("/home/ann", {}, {}, {}, {}, "/run/user/1000")),
              QStringLiteral("/run/user/1000/quillmere.sock"));
}

namespace {

int openDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// A launch's hand-over, answered on this thread's event loop.
bool handsOver(const std::string& path, const QStringList& arguments) {
    QLocalSocket launch;
    launch.connectToServer(QString::fromStdString(path));
    if (!test::waitFor([&] { return launch.state() == QLocalSocket::ConnectedState; }, 5000)) return false;
    launch.write(QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact) + '\n');
    QByteArray answer;
    test::waitFor([&] {
        answer += launch.readAll();
        return answer.endsWith('\n');
    }, 5000);
    return answer == "ok\n";
}

} // namespace

// A same-user client that floods the socket until the descriptors run out, or holds its
// connections, or drips its line, must never cost the socket: the server pauses, cuts clients off
// after their time, and the next launch is still handed over.
TEST(SingleInstance, AFloodOfClientsNeverCostsTheSocket) {
#ifdef QUILLMERE_UBSAN
    // The checker tests each member call's object through a pipe, which a process starved of
    // descriptors cannot open, and reports every call made meanwhile.
    GTEST_SKIP() << "starves the process of descriptors, which the undefined-behaviour checker needs";
#endif
    test::TempDir dir;
    const std::string path = dir / "quillmere.sock";
    SingleInstance first(QString::fromStdString(path));
    first.clientTimeoutMs = 300;
    ASSERT_EQ(first.start({}), SingleInstance::Role::primary);
    QSignalSpy received(&first, &SingleInstance::argumentsReceived);

    QLocalSocket dripping;
    dripping.connectToServer(QString::fromStdString(path));
    ASSERT_TRUE(dripping.waitForConnected(2000));
    QTimer drip;
    QObject::connect(&drip, &QTimer::timeout, [&] { dripping.write("["); });
    drip.start(50);

    std::vector<int> flood;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    for (int i = 0; i < 40; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address); // a full queue refuses some
        flood.push_back(fd);
    }
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    rlimit starved = original;
    starved.rlim_cur = static_cast<rlim_t>(openDescriptors() + 2);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &starved), 0);
    test::waitFor([] { return false; }, 1500);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &original), 0);

    EXPECT_EQ(dripping.state(), QLocalSocket::UnconnectedState) << "a dripping client is cut off";
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0) << "the socket stays";
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    for (int fd : flood) ::close(fd);
    EXPECT_TRUE(handsOver(path, {QStringLiteral("--page"), QStringLiteral("cpu")}));
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received[0][0].toStringList(), (QStringList{QStringLiteral("--page"), QStringLiteral("cpu")}));
}

// Without a runtime folder the socket goes in a folder of the user's own that nobody else may
// enter; one someone else made first (or a file in its place) is passed over, never used.
TEST(SingleInstance, WithoutARuntimeFolderOnlyAPrivateFolderIsUsed) {
    test::TempDir dir;
    const Env env = Env::make(dir / "home", {}, {}, dir / "state");
    const std::string mine = "quillmere-" + std::to_string(::getuid());
    const std::string own = dir / "state/Quillmere/quillmere.sock";
    struct Case {
        std::string name;
        std::function<void(const std::string& tmp)> squat; // what is in the temporary folder first
        std::string expected;                             // relative to that folder, or `own`
    };
    std::vector<Case> cases{
        {"nothing", [](const std::string&) {}, mine + "/quillmere.sock"},
        {"a file", [&](const std::string& tmp) { std::ofstream(tmp + "/" + mine) << "squat"; }, own},
        {"an open folder", [&](const std::string& tmp) {
             ::mkdir((tmp + "/" + mine).c_str(), 0777);
             ::chmod((tmp + "/" + mine).c_str(), 0777);
         }, own},
        {"a link to a private folder", [&](const std::string& tmp) {
             ::mkdir((tmp + "/elsewhere").c_str(), 0700);
             std::filesystem::create_symlink(tmp + "/elsewhere", tmp + "/" + mine);
         }, own},
    };
    if (::geteuid() == 0)
        cases.push_back({"another user's folder", [&](const std::string& tmp) {
                             ::mkdir((tmp + "/" + mine).c_str(), 0700);
                             ::chown((tmp + "/" + mine).c_str(), test::kNobody, test::kNobody);
                         }, own});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir tmp;
        c.squat(tmp.path());
        const QString path = SingleInstance::defaultSocketPath(env, tmp.path());
        EXPECT_EQ(path.toStdString(), c.expected.front() == '/' ? c.expected : tmp / c.expected);
        struct stat info {};
        ASSERT_EQ(::stat(QFileInfo(path).absolutePath().toLocal8Bit().constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u);
        EXPECT_EQ(info.st_uid, ::geteuid());
        SingleInstance instance(path);
        EXPECT_EQ(instance.start({}), SingleInstance::Role::primary);
        EXPECT_TRUE(QFileInfo(path).exists());
    }
}

// An instance that is quitting takes connections but serves none until its socket goes: a launch
// meanwhile waits for it and then runs the program itself; one that answers nothing and stays
// is still unresponsive.
TEST(SingleInstance, ALaunchWhileTheInstanceQuitsRunsOnceItHasGone) {
    struct Case {
        const char* name;
        bool goes;     // the peer stops listening after a while
        bool unlinks;  // … and removes its socket, as a normal exit does (not when killed)
        SingleInstance::Role expected;
    };
    for (const Case& c : {Case{"exits", true, true, SingleInstance::Role::primary},
                          Case{"is killed", true, false, SingleInstance::Role::primary},
                          Case{"stays silent", false, false, SingleInstance::Role::unresponsive}}) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string path = dir / "quillmere.sock";
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        int quitting = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(quitting, 0);
        ASSERT_EQ(::bind(quitting, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(quitting, 16), 0);
        std::thread peer([&] {
            if (!c.goes) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (c.unlinks) ::unlink(path.c_str());
            ::close(std::exchange(quitting, -1));
        });
        SingleInstance launch(QString::fromStdString(path));
        EXPECT_EQ(launch.start({QStringLiteral("--page"), QStringLiteral("storage")}, 1500), c.expected);
        peer.join();
        if (quitting >= 0) ::close(quitting);
    }
}
