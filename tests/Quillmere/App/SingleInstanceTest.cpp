#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QSignalSpy>

#include "App/SingleInstance.h"
#include "support/EventLoop.h"
#include "support/FakeHTTPServer.h"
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
