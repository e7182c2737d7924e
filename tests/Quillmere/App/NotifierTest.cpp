/*
 * Follows an alert from its rule to the desktop: escaping of the body, detection of the installed
 * desktop entry, and the Notify call that a peer on a private session bus receives. The bus tests
 * share a fixture that starts the peer. They feed alerts in either as scripted snapshots through
 * the whole AppModel or by hand through an AlertCenter. Each then takes the peer's log line,
 * strips the time from it and compares the rest with the text built by logged().
 */
#include <gtest/gtest.h>

#include "App/AppModel.h"
#include "App/Notifier.h"
#include "support/ModelOptions.h"
#include "support/PrivateSessionBus.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

// What the peer logs for one Notify call, after its timestamp.
std::string logged(const std::string& title, const std::string& body) {
    // Title and body go in exactly as given, so a caller passes the body already escaped, as the
    // peer would see it. The leading space matches the one withoutTime() leaves in place.
    return " Notify \"Quillmere\" 0 \"quillmere\" \"" + title + "\" \"" + body +
           "\" [] {\"desktop-entry\": \"quillmere\"} -1";
}

// Cuts at the first space and keeps it, so the timestamp itself must hold none. A line without a
// space makes substr throw std::out_of_range, which fails the test.
std::string withoutTime(const std::string& line) { return line.substr(line.find(' ')); }

} // namespace

// Outside the anonymous namespace: the tests derive from it with external linkage.
class NotifierOnABus : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test goes on
        // to wait for a peer that never started.
        if (!bus.startNotificationPeer()) GTEST_FAIL() << bus.problem();
    }
    // GoogleTest builds a new fixture for each test, so calls logged in one test can't be counted
    // in another.
    test::PrivateSessionBus bus;
};

TEST(Notifier, EscapesMarkupInTheBodyOnly) {
    EXPECT_EQ(Notifier::escapedBody("Tom & Jerry <beta> \"quoted\" 'x'"),
              "Tom &amp; Jerry &lt;beta&gt; \"quoted\" 'x'");
    // The input counts as plain text even if it looks escaped: its "&" becomes "&amp;" and the
    // remaining "amp;" follows unchanged.
    EXPECT_EQ(Notifier::escapedBody("&amp;"), "&amp;amp;");
    EXPECT_EQ(Notifier::escapedBody("Größe 10 °C"), QString::fromUtf8("Größe 10 °C"));
}

TEST(Notifier, InstalledMeansTheDesktopEntryIsFound) {
    test::TempDir dir;
    const Env env = Env::make(dir / "home", dir / "data", "", "", "", "", dir / "share");
    // Asked before the file exists and again afterwards with the same Env, so only the desktop
    // entry can account for the change.
    EXPECT_FALSE(Notifier::isInstalled(env));
    dir.write("share/applications/quillmere.desktop", "[Desktop Entry]\nName=Quillmere\n");
    EXPECT_TRUE(Notifier::isInstalled(env));
}

// Scripted snapshots through the real model: memory pressure held for five minutes by a machine
// whose largest application has a name full of markup.
TEST_F(NotifierOnABus, AScriptedAlertReachesThePeerWithItsTitleAndEscapedBody) {
    test::TempDir dir;
    AppModel::Options options = test::modelOptionsIn(dir);
    options.installed = true;
    options.notificationBus = bus.connection();
    AppModel model(std::move(options));

    // Five snapshots 100 s apart span 400 s. Pressure has lasted 300 s at i = 3 and goes on at i =
    // 4, yet the model must list a single alert.
    for (int i = 0; i <= 4; ++i) {
        SystemSnapshot s = SystemSnapshot::empty(1'800'000'000 + 100.0 * i);
        s.interval = i == 0 ? 0 : 100;
        s.monotonic = 50'000 + 100.0 * i;
        s.memory->total = 16ull << 30;
        s.memory->pressure = MemoryPressure::warning;
        // 4ull << 30 is 4,294,967,296 bytes, which the body shows as 4.00 GB, so its units are
        // powers of 1024. The suffix also keeps the shift from overflowing an int.
        s.applications = {{.key = "exe:tj", .name = "Tom & Jerry <beta>", .pids = {42}, .memory = 4ull << 30}};
        model.apply(s);
    }
    ASSERT_EQ(model.alerts().alerts().size(), 1u);
    const Alert& alert = model.alerts().alerts().front();
    EXPECT_EQ(alert.title, "Memory pressure has been elevated for 5 min");
    // The alert keeps the raw name; the escaped form appears only in what the peer receives.
    EXPECT_EQ(alert.body, "Swap in use: 0 B. Tom & Jerry <beta> is the largest app at 4.00 GB.");

    const auto calls = bus.notifyCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    RecordProperty("peerLog", calls[0]);
    EXPECT_EQ(withoutTime(calls[0]),
              logged("Memory pressure has been elevated for 5 min",
                     "Swap in use: 0 B. Tom &amp; Jerry &lt;beta&gt; is the largest app at 4.00 GB."));
}

TEST_F(NotifierOnABus, OnlyWhenTheRuleThePreferenceAndTheInstallationAllow) {
    test::TempDir dir;
    AppSettings settings(QString::fromStdString(dir / "Quillmere.conf"));
    // Both notifiers share one connection, which lets the order of arrival show that nothing was
    // sent earlier, whichever of them might have sent it.
    const Notifier installed(true, bus.connection());
    const Notifier notInstalled(false, bus.connection());
    auto history = std::make_shared<HistoryStore>(dir / "history.sqlite");
    auto post = [](std::function<void()>) {}; // recording is not what this test is about
    AlertCenter center(history, post, settings, installed);
    AlertCenter uninstalled(history, post, settings, notInstalled);

    auto alert = [](const std::string& title, bool notify) {
        return Alert{.id = UUID::random(), .date = 1'800'000'000, .kind = AlertKind::lowStorage,
                     .severity = AlertSeverity::warning, .title = title, .body = "free < 10 %", .notify = notify};
    };
    // Each of the first three alerts fails exactly one condition: the rule's flag, the
    // installation, then the preference. The fourth meets all of them.
    center.handle({alert("rule says no", false)});
    uninstalled.handle({alert("not installed", true)});
    settings.setNotificationsEnabled(false);
    center.handle({alert("switched off", true)});
    settings.setNotificationsEnabled(true);
    center.handle({alert("Startup Disk is running out of space", true)});

    // Messages on one connection arrive in order: had an earlier one been sent, it would be first.
    const auto calls = bus.notifyCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(withoutTime(calls[0]), logged("Startup Disk is running out of space", "free &lt; 10 %"));
    // Three of the four alerts went to this center; "not installed" went to the other one.
    EXPECT_EQ(center.alerts().size(), 3u) << "listed whether posted or not";
}

// A name from outside that would reverse itself reaches the notification with the control
// neutralised, in the title and in the body.
TEST_F(NotifierOnABus, NamesCannotReverseThemselvesInANotification) {
    test::TempDir dir;
    AppSettings settings(QString::fromStdString(dir / "Quillmere.conf"));
    const Notifier installed(true, bus.connection());
    auto history = std::make_shared<HistoryStore>(dir / "history.sqlite");
    AlertCenter center(history, [](std::function<void()>) {}, settings, installed);
    // U+202E makes the text after it display right to left, so "gnp.exe" would read as "exe.png".
    // One U+FFFD must stand in its place.
    center.handle({Alert{.id = UUID::random(), .date = 1'800'000'000, .kind = AlertKind::sustainedCPU,
                         .severity = AlertSeverity::warning, .title = "\u202Egnp.exe is keeping the CPU busy",
                         .body = "\u202Egnp.exe: 100% on average for 10 min.", .notify = true}});
    const auto calls = bus.notifyCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].find("\u202E"), std::string::npos) << calls[0];
    EXPECT_EQ(withoutTime(calls[0]), logged("\uFFFDgnp.exe is keeping the CPU busy", "\uFFFDgnp.exe: 100% on average for 10 min."));
}
