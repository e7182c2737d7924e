#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QSignalSpy>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "App/SingleInstance.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

// A socket file nobody listens on, as a crashed instance leaves it.
void leaveStaleSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

} // namespace

TEST(SingleInstance, AStaleSocketIsReplaced) {
    test::TempDir dir;
    const std::string path = dir / "quillmere.sock";
    leaveStaleSocket(path);
    SingleInstance first(QString::fromStdString(path));
    ASSERT_EQ(first.start({}), SingleInstance::Role::primary);
    QSignalSpy received(&first, &SingleInstance::argumentsReceived);

    // A peer that is not a Quillmere launch is cut off and changes nothing.
    QLocalSocket stranger;
    stranger.connectToServer(QString::fromStdString(path));
    ASSERT_TRUE(stranger.waitForConnected(2000));
    stranger.write("{\"not\": \"a list\"}\n");
    stranger.flush();
    EXPECT_TRUE(test::waitFor([&] { return stranger.state() == QLocalSocket::UnconnectedState; }, 5000));
    EXPECT_EQ(received.count(), 0);
}

TEST(SingleInstance, WithoutAListenerTheLaunchRunsItself) {
    test::TempDir dir;
    SingleInstance only(QString::fromStdString(dir / "missing/quillmere.sock"));
    EXPECT_EQ(only.start({QStringLiteral("--page"), QStringLiteral("cpu")}), SingleInstance::Role::primary);
    EXPECT_EQ(SingleInstance::defaultSocketPath(Env::make("/home/ann", {}, {}, {}, {}, "/run/user/1000")),
              QStringLiteral("/run/user/1000/quillmere.sock"));
}
