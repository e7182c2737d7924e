#include <gtest/gtest.h>

#include <QDBusConnectionInterface>

#include "MenuBar/TrayHostWatcher.h"
#include "support/EventLoop.h"
#include "support/PrivateSessionBus.h"

using namespace quillmere;

namespace {

const QString kWatcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kPeer = QStringLiteral(QUILLMERE_SOURCE_DIR "/tests/support/status-notifier-watcher");

} // namespace

TEST(TrayHostWatcher, AHostThatAppearsLaterIsNoticedOnTheBus) {
    test::PrivateSessionBus bus;
    if (!bus.problem().empty()) GTEST_SKIP() << bus.problem();
    bool host = false;
    int appeared = 0;
    int disappeared = 0;
    TrayHostWatcher watcher({.probe = [&] { return host; }, .bus = bus.connection(), .pollInterval = 60'000});
    QObject::connect(&watcher, &TrayHostWatcher::appeared, [&] { ++appeared; });
    QObject::connect(&watcher, &TrayHostWatcher::disappeared, [&] { ++disappeared; });
    ASSERT_TRUE(test::waitFor([&] { return watcher.answered(); }));
    EXPECT_FALSE(watcher.available());
    EXPECT_TRUE(watcher.usable());

    // A StatusNotifier watcher takes its name: the watcher asks again a moment later.
    host = true;
    ASSERT_TRUE(bus.connection().interface()->registerService(kWatcherName).isValid());
    EXPECT_TRUE(test::waitFor([&] { return appeared == 1; }));
    EXPECT_TRUE(watcher.available());

    host = false;
    bus.connection().interface()->unregisterService(kWatcherName);
    EXPECT_TRUE(test::waitFor([&] { return disappeared == 1; }));
    EXPECT_EQ(appeared, 1);
}

// Without a bus the answer is there at once, and asking again signals only a change.
TEST(TrayHostWatcher, WithoutABusItAnswersAtOnceAndAsksOnATimer) {
    bool host = false;
    int appeared = 0;
    int disappeared = 0;
    TrayHostWatcher watcher({.probe = [&] { return host; }, .bus = QDBusConnection(QStringLiteral("no bus")), .pollInterval = 20});
    EXPECT_TRUE(watcher.answered());
    EXPECT_TRUE(watcher.usable());
    QObject::connect(&watcher, &TrayHostWatcher::appeared, [&] { ++appeared; });
    QObject::connect(&watcher, &TrayHostWatcher::disappeared, [&] { ++disappeared; });
    host = true;
    EXPECT_TRUE(test::waitFor([&] { return appeared == 1; }));
    watcher.recheck();
    watcher.recheck();
    host = false;
    watcher.recheck();
    EXPECT_EQ(appeared, 1);
    EXPECT_EQ(disappeared, 1);
}

// Qt's first look at the bus is synchronous: a watcher that holds its name without answering
// would stall it for 25 s. The question is asked without waiting, and Qt only once it answered.
TEST(TrayHostWatcher, AWatcherThatNeverAnswersStallsNothingAndKeepsQtAway) {
    struct Case {
        const char* peer;
        bool usable;
        bool available;
    };
    for (const Case& c : {Case{"silent", false, false}, Case{"answering", true, true}}) {
        SCOPED_TRACE(c.peer);
        test::PrivateSessionBus bus;
        if (!bus.problem().empty()) GTEST_SKIP() << bus.problem();
        if (!bus.startPeer(QStringLiteral("/usr/bin/python3"), {kPeer, QString::fromLatin1(c.peer)}, kWatcherName))
            GTEST_SKIP() << bus.problem();
        int probed = 0;
        int settled = 0;
        TrayHostWatcher watcher({.probe = [&] { return ++probed, true; }, .bus = bus.connection(),
                                 .pollInterval = 60'000, .answerTimeout = 500});
        QObject::connect(&watcher, &TrayHostWatcher::settled, [&] { ++settled; });
        // Constructed without waiting for the answer.
        EXPECT_FALSE(watcher.answered());
        ASSERT_TRUE(test::waitFor([&] { return watcher.answered(); }, 10'000));
        EXPECT_EQ(settled, 1);
        EXPECT_EQ(watcher.usable(), c.usable);
        EXPECT_EQ(watcher.available(), c.available);
        EXPECT_EQ(probed > 0, c.usable);
    }
}
