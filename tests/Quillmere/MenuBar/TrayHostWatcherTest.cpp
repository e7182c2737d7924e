#include <gtest/gtest.h>

#include <QDBusConnectionInterface>

#include "MenuBar/TrayHostWatcher.h"
#include "support/EventLoop.h"
#include "support/PrivateSessionBus.h"

using namespace quillmere;

TEST(TrayHostWatcher, AHostThatAppearsLaterIsNoticedOnTheBusAndByAsking) {
    test::PrivateSessionBus bus;
    if (!bus.problem().empty()) GTEST_SKIP() << bus.problem();
    bool host = false;
    int appeared = 0;
    int disappeared = 0;
    TrayHostWatcher watcher([&] { return host; }, bus.connection(), 60'000);
    QObject::connect(&watcher, &TrayHostWatcher::appeared, [&] { ++appeared; });
    QObject::connect(&watcher, &TrayHostWatcher::disappeared, [&] { ++disappeared; });
    EXPECT_FALSE(watcher.available());

    // A StatusNotifier watcher takes its name: the watcher asks again a moment later.
    host = true;
    ASSERT_TRUE(bus.connection().interface()->registerService(QStringLiteral("org.kde.StatusNotifierWatcher")).isValid());
    EXPECT_TRUE(test::waitFor([&] { return appeared == 1; }, 5000));
    EXPECT_TRUE(watcher.available());

    host = false;
    bus.connection().interface()->unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    EXPECT_TRUE(test::waitFor([&] { return disappeared == 1; }, 5000));

    // An XEmbed tray is only found by asking: a repeated answer signals nothing.
    watcher.recheck();
    host = true;
    watcher.recheck();
    watcher.recheck();
    EXPECT_EQ(appeared, 2);
    EXPECT_EQ(disappeared, 1);
}

TEST(TrayHostWatcher, WithoutAHostItAsksOnATimer) {
    bool host = false;
    int appeared = 0;
    TrayHostWatcher watcher([&] { return host; }, QDBusConnection(QStringLiteral("no bus")), 20);
    QObject::connect(&watcher, &TrayHostWatcher::appeared, [&] { ++appeared; });
    host = true;
    EXPECT_TRUE(test::waitFor([&] { return appeared == 1; }, 2000));
}
