/*
 * Drives an AppModel kept on temporary files, mostly by handing snapshots straight to apply() and
 * reading back its lists, totals, health and demand. History work runs on a worker, so a test
 * settles that worker before it reads the database or expects an answer to have arrived. Counters
 * connected to the model's signals show both when it speaks and when it stays silent. Two tests
 * call start() instead, so that snapshots come from the engine with a scripted builder, and wait
 * for the outcome in the event loop.
 */
#include <gtest/gtest.h>

#include <future>
#include <memory>

#include <QCoreApplication>
#include <QThread>

#include <filesystem>

#include "App/AppModel.h"
#include "Sessions/SessionSummary.h"
#include "support/EventLoop.h"
#include "support/ModelOptions.h"
#include "support/ScriptedBuilder.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

constexpr Date kStart = 1'800'000'000; // a wall-clock instant for scripted snapshots

// A model on files in a temporary folder, never the user's own.
struct Fixture {
    // Declared before the model, so it is destroyed after it: the folder outlives everything that
    // has files open in it.
    test::TempDir dir;
    // Borrowed: the builder itself is moved into the model's options, so this pointer is good only
    // while the model lives.
    test::ScriptedBuilder* builder = nullptr;
    std::unique_ptr<AppModel> model;

    // The settings file must be written before the model is constructed on that folder. Extra
    // lines land under [General], separated by newlines.
    explicit Fixture(const std::string& settingsLines = {}) {
        dir.write("Quillmere.conf", "[General]\n" + settingsLines + "\n");
        auto scripted = std::make_unique<test::ScriptedBuilder>();
        builder = scripted.get();
        AppModel::Options options = test::modelOptionsIn(dir);
        options.builder = std::move(scripted);
        model = std::make_unique<AppModel>(std::move(options));
        settle(); // the worker opens the history, which some tests then write directly
    }

    // ASSERT_TRUE returns from the function it stands in, so it needs a void function and can't be
    // used in the constructor itself. A failure here marks the test as failed but does not stop
    // the caller.
    void settle() { ASSERT_TRUE(model->settleWorker(10)); }
};

// A snapshot `t` seconds after kStart, on a monotonic clock that runs alongside.
SystemSnapshot tickAt(double t, double interval = 2) {
    SystemSnapshot s = SystemSnapshot::empty(kStart + t);
    s.interval = interval;
    s.monotonic = 10'000 + t;
    // 16 GiB, or 17,179,869,184 bytes. The ull suffix keeps the shift from overflowing a 32-bit
    // int.
    s.memory->total = 16ull << 30;
    return s;
}

// Each alert gets a fresh random id, so two with the same date and title are still different
// alerts.
Alert alertAt(Date date, const std::string& title, AlertKind kind = AlertKind::lowStorage) {
    return Alert{.id = UUID::random(), .date = date, .kind = kind, .severity = AlertSeverity::warning,
                 .title = title, .body = "Body of " + title, .subject = "/", .notify = false};
}

std::vector<std::string> titles(const std::vector<Alert>& alerts) {
    std::vector<std::string> out;
    for (const auto& a : alerts) out.push_back(a.title);
    return out;
}

} // namespace

// The first snapshot raises the tick count and is announced by snapshotApplied, but it adds no
// live point, no totals and no first sample. Those begin with the second.
TEST(AppModel, TheFirstSnapshotOnlyCounts) {
    Fixture f;
    AppModel& m = *f.model;
    EXPECT_FALSE(m.hasFirstSample());
    EXPECT_EQ(m.snapshot().interval, 0);
    EXPECT_TRUE(m.snapshot().applications.empty());
    EXPECT_TRUE(m.alerts().alerts().empty());
    EXPECT_TRUE(m.health().empty());

    int firstSignals = 0, applied = 0, totalsSignals = 0;
    QObject::connect(&m, &AppModel::hasFirstSampleChanged, [&] { ++firstSignals; });
    QObject::connect(&m.totals(), &UsageTotals::launchTotalsChanged, [&] { ++totalsSignals; });
    QObject::connect(&m, &AppModel::snapshotApplied, [&] { ++applied; });

    // It carries a disk rate but an interval of 0, and the totals must still be empty afterwards.
    SystemSnapshot first = tickAt(0, 0);
    first.disk.readBytesPerSec = 1000;
    m.apply(first);
    EXPECT_EQ(m.ticks(), 1);
    EXPECT_FALSE(m.hasFirstSample());
    EXPECT_TRUE(m.live().points(LiveKey::cpu).empty());
    EXPECT_EQ(m.totals().launchTotals(), Totals{});

    SystemSnapshot second = tickAt(2);
    second.disk.readBytesPerSec = 1000;
    second.network.outRate = 50;
    m.apply(second);
    m.apply(tickAt(4)); // nothing read or sent: the totals stay, unsignalled
    EXPECT_TRUE(m.hasFirstSample());
    EXPECT_EQ(firstSignals, 1);
    EXPECT_EQ(totalsSignals, 1);
    EXPECT_EQ(applied, 3);
    EXPECT_EQ(m.live().points(LiveKey::cpu).size(), 2u);
    // Rates times the interval of 2 s: 1000 × 2 = 2000 bytes read and 50 × 2 = 100 sent. The third
    // tick adds a live point but nothing here.
    EXPECT_EQ(m.totals().launchTotals(), (Totals{.diskRead = 2000, .netOut = 100}));
}

TEST(AppModel, InsightsAndHealthOnTheirCadenceAndTheSummary) {
    Fixture f;
    AppModel& m = *f.model;
    int healthSignals = 0;
    QObject::connect(&m, &AppModel::healthChanged, [&] { ++healthSignals; });

    // Nothing on screen: only every sixth tick.
    for (int i = 1; i <= 5; ++i) m.apply(tickAt(2.0 * i));
    EXPECT_TRUE(m.health().empty());
    // The sixth tick is the first to compute health while nothing is visible.
    m.apply(tickAt(12));
    ASSERT_FALSE(m.health().empty());
    EXPECT_EQ(m.statusSummary(), "Everything looks normal");
    EXPECT_EQ(healthSignals, 1);

    // The same snapshot is applied for ticks 7 to 12, so the summary can change only because the
    // cadence comes round, not because the data did.
    SystemSnapshot pressed = tickAt(14);
    pressed.memory->pressure = MemoryPressure::warning;
    for (int i = 7; i <= 11; ++i) m.apply(pressed);
    EXPECT_EQ(m.statusSummary(), "Everything looks normal") << "not recomputed before tick 12";
    m.apply(pressed);
    EXPECT_EQ(m.statusSummary(), "Memory needs attention");
    EXPECT_EQ(healthSignals, 2);

    // A window opens: every tick counts, and an unchanged report signals nothing.
    m.setWindowVisible(true);
    pressed.thermal.state = ThermalLevel::fair;
    m.apply(pressed);
    EXPECT_EQ(m.statusSummary(), "Memory, Thermals need attention");
    m.apply(pressed);
    // One signal each for the first report at tick 6, the memory warning at tick 12 and the
    // thermal state at tick 13. Tick 14 repeats the report and adds none.
    EXPECT_EQ(healthSignals, 3);
}

TEST(AppModel, AlertsNewestFirstCappedAndRecorded) {
    Fixture f;
    AppModel& m = *f.model;
    std::vector<Alert> old;
    // Dates fall as i grows, so the batch is already newest first, as handle() is given it.
    for (int i = 0; i < 299; ++i) old.push_back(alertAt(kStart - i, "old " + std::to_string(i)));
    m.alerts().handle(old);
    m.alerts().handle({alertAt(kStart + 1, "new 1"), alertAt(kStart + 1, "new 2", AlertKind::sustainedCPU),
                       alertAt(kStart + 1, "new 3")});

    const auto& list = m.alerts().alerts();
    ASSERT_EQ(list.size(), 300u);
    // The three new alerts share one date and keep the order in which they were handed over.
    EXPECT_EQ(titles({list.begin(), list.begin() + 4}),
              (std::vector<std::string>{"new 1", "new 2", "new 3", "old 0"}));
    // 299 + 3 = 302 alerts against a cap of 300, so the two oldest, "old 297" and "old 298", drop
    // out.
    EXPECT_EQ(list.back().title, "old 296");

    // Recording happens on the worker, so the rows can be counted only once it has settled.
    f.settle();
    const auto stored = m.history()->alerts(1000);
    ASSERT_EQ(stored.size(), 302u) << "every alert is recorded, also those cut from the list";
    bool found = false;
    for (const auto& row : stored) {
        if (row.title != "new 2") continue;
        found = true;
        EXPECT_EQ(row.rule, "sustainedCPU");
        EXPECT_EQ(row.severity, "warning");
        EXPECT_EQ(row.body, "Body of new 2");
        EXPECT_EQ(row.subject, "/");
    }
    EXPECT_TRUE(found);
}

// A page's question runs behind the model's own writes, so it reads what they wrote; answers
// come in order on the main thread, and a page gone meanwhile is never called back.
TEST(AppModel, PostedWorkFollowsTheModelsWritesAndAnswersOnlyLivingReceivers) {
    Fixture f;
    AppModel& m = *f.model;
    QObject page;
    std::vector<std::string> answers;
    // Both flags start at the opposite of what is expected, so a callback that never runs fails
    // the test too.
    bool workOnMainThread = true;
    bool answerOnMainThread = false;

    m.alerts().handle({alertAt(kStart, "written by the model")});
    m.post(
        &page,
        [history = m.history(), &workOnMainThread] {
            workOnMainThread = QThread::currentThread() == qApp->thread();
            return history->alerts(10);
        },
        [&](std::vector<StoredAlert> rows) {
            answerOnMainThread = QThread::currentThread() == qApp->thread();
            for (const auto& row : rows) answers.push_back("read " + row.title);
        });

    // A page deleted while its question is still running.
    std::promise<void> release;
    // A shared future can be copied into the work, while the test keeps the promise and decides
    // when the worker goes on.
    auto running = release.get_future().share();
    auto gone = std::make_unique<QObject>();
    m.post(gone.get(), [running] { running.wait(); }, [&] { answers.push_back("answered a deleted page"); });
    // Results that can only be moved.
    m.post(&page, [] { return std::make_unique<int>(7); },
           [&](std::unique_ptr<int> n) { answers.push_back("then " + std::to_string(*n)); });
    // The order matters: the receiver must go while its work cannot have finished, and the release
    // must come before settle(), which would otherwise wait on a blocked worker.
    gone.reset();
    release.set_value();
    f.settle();

    // The order shows that the answers follow the order of posting, and that the deleted page's
    // question held back neither of the others.
    EXPECT_EQ(answers, (std::vector<std::string>{"read written by the model", "then 7"}));
    EXPECT_FALSE(workOnMainThread);
    EXPECT_TRUE(answerOnMainThread);
}

TEST(AppModel, StoredAlertsMergeOnceAndStayCleared) {
    Fixture f;
    AppModel& m = *f.model;
    auto& history = *m.history();
    // Five rows go straight into the database, past the model's list. The one whose rule is
    // unknown must not be listed, which leaves four to merge.
    history.recordAlert(kStart - 100, "sustainedCPU", "critical", "stored critical", "b", std::nullopt);
    history.recordAlert(kStart - 200, "cpuSpike", "warning", "unknown rule", "b", std::nullopt);
    history.recordAlert(kStart - 300, "lowStorage", "", "no severity", "b", "/");
    history.recordAlert(kStart - 400, "diskWrite", "warning", "same date A", "b", std::nullopt);
    history.recordAlert(kStart - 400, "diskWrite", "warning", "same date B", "b", std::nullopt);

    // Fired and recorded before the stored alerts arrive: listed once.
    m.alerts().handle({alertAt(kStart, "fired now")});
    // Lets the fired alert reach the database first, so that loadStored() finds it there as well
    // as in the list.
    f.settle();
    m.alerts().loadStored();
    f.settle();

    // The order of two rows with the same date is taken from the history's own answer instead of
    // being assumed.
    std::vector<std::string> sameDate;
    for (const auto& row : history.alerts(10))
        if (row.title.starts_with("same date")) sameDate.push_back(row.title);
    const auto& list = m.alerts().alerts();
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(titles(list), (std::vector<std::string>{"fired now", "stored critical", "no severity", sameDate[0],
                                                      sameDate[1]}));
    EXPECT_EQ(list[1].kind, AlertKind::sustainedCPU);
    EXPECT_EQ(list[1].severity, AlertSeverity::critical);
    // An alert read back from the history must not notify the user again.
    EXPECT_FALSE(list[1].notify);
    // A row stored with an empty severity is read as info.
    EXPECT_EQ(list[2].severity, AlertSeverity::info);
    EXPECT_EQ(list[2].subject, "/");

    // A clear while the stored alerts are still on their way: they do not come back.
    m.alerts().loadStored();
    // The load's answer arrives only during the settle below, so it finds the list already cleared
    // and has to be dropped.
    m.clearAlerts();
    EXPECT_TRUE(m.alerts().alerts().empty());
    f.settle();
    EXPECT_TRUE(m.alerts().alerts().empty());
    EXPECT_TRUE(history.alerts(10).empty());

    // The clear discards only what was on its way; alerts fired later are listed as usual.
    m.alerts().handle({alertAt(kStart + 10, "after the clear")});
    EXPECT_EQ(titles(m.alerts().alerts()), std::vector<std::string>{"after the clear"});
}

TEST(AppModel, RecordingsStoreTheirSummaryInTheirOwnRow) {
    Fixture f;
    AppModel& m = *f.model;
    m.stopSession(); // nothing running: nothing happens
    f.settle();
    EXPECT_TRUE(m.history()->sessions().empty());
    EXPECT_FALSE(m.sessions().lastSummary());

    // Stopped before the history has said which row is its own.
    m.startSession("");
    // This is the model's very first snapshot. It adds no live point, yet the recording counts it
    // as a sample.
    m.apply(tickAt(2));
    m.stopSession();
    f.settle();
    auto rows = m.history()->sessions();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "Session");
    // The row's id becomes known only after the stop, and the summary must still have gone into
    // that row.
    EXPECT_EQ(m.sessions().sessionID(), rows[0].id);
    ASSERT_TRUE(rows[0].summaryJSON);
    const auto summary = SessionSummary::fromJSON(*rows[0].summaryJSON);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->name, "Session");
    EXPECT_EQ(summary->samples, 1);
    EXPECT_EQ(m.sessions().lastSummary()->samples, 1);
    EXPECT_EQ(summary->gpu, std::nullopt) << "a statistic never seen is left out";

    // A second start while recording keeps the first recording.
    m.startSession("first");
    m.apply(tickAt(4));
    m.startSession("second");
    m.apply(tickAt(6));
    m.apply(tickAt(8));
    // The second start has closed the first recording, so its summary is already the last one
    // while "second" is running.
    EXPECT_EQ(m.sessions().lastSummary()->name, "first");
    m.stopSession();
    f.settle();
    rows = m.history()->sessions();
    ASSERT_EQ(rows.size(), 3u);
    // Keyed by name, so the check doesn't depend on the order in which the history returns its
    // rows.
    std::map<std::string, int64_t> samples;
    for (const auto& row : rows) {
        ASSERT_TRUE(row.summaryJSON) << row.name;
        ASSERT_TRUE(row.end) << row.name;
        const auto stored = SessionSummary::fromJSON(*row.summaryJSON);
        ASSERT_TRUE(stored) << row.name;
        EXPECT_EQ(stored->name, row.name);
        samples[row.name] = stored->samples;
    }
    // The snapshot at 2 s went to "Session", the one at 4 s to "first", and those at 6 and 8 s to
    // "second".
    EXPECT_EQ(samples, (std::map<std::string, int64_t>{{"Session", 1}, {"first", 1}, {"second", 2}}));
    EXPECT_FALSE(m.sessions().isRecording());
}

// A page is in demand while its count is above 0, so frames that share a key keep it alive until
// the last one leaves.
TEST(AppModel, DemandCountsRegistrationsPerKey) {
    Fixture f;
    AppModel& m = *f.model;
    PageRegistry& pages = m; // what the page frame sees
    int sent = 0;
    QObject::connect(&m, &AppModel::demandChanged, [&] { ++sent; });
    using Pages = std::set<std::string>;
    auto check = [&](const Pages& expected, const char* step) {
        EXPECT_EQ(m.demand().pages, expected) << step;
        EXPECT_EQ(m.engine().demand(), m.demand()) << step << ": the engine has it";
    };

    pages.registerPage("memory");
    pages.registerPage("memory");
    pages.unregisterPage("memory");
    check({"memory"}, "one of two frames left");
    pages.unregisterPage("memory");
    check({}, "both left");
    // Each of the four calls sends the demand, although only the first and the last changed the
    // set of pages.
    EXPECT_EQ(sent, 4);

    pages.registerPage("processes"); // the applications page
    pages.registerPage("processes"); // the processes page
    check({"processes"}, "one key for both pages");

    pages.unregisterPage("never");
    // Unregistering a key never seen leaves an entry at 0, whereas one that has been registered
    // can go below 0, as "cpu" does next.
    EXPECT_EQ(m.pageRefs().at("never"), 0);
    check({"processes"}, "unknown key");

    pages.registerPage("cpu");
    pages.unregisterPage("cpu");
    pages.unregisterPage("cpu");
    EXPECT_EQ(m.pageRefs().at("cpu"), -1);
    // The surplus unregister has to be paid back first: the count goes from -1 to 0 here, and only
    // the next registration brings the page into demand.
    pages.registerPage("cpu");
    check({"processes"}, "back at 0");
    pages.registerPage("cpu");
    check({"cpu", "processes"}, "at 1");

    m.setPopoverVisible(true);
    const int before = sent;
    m.setPopoverVisible(true);
    EXPECT_EQ(sent, before + 1) << "sent again unchanged";
    EXPECT_TRUE(m.engine().demand().popoverVisible);
}

// The setters alone are not expected to reach the engines; applySettings() hands the values on.
// The alert rules hold as soon as it returns, the others are checked once the worker has settled.
TEST(AppModel, ApplySettingsReachesTheEngines) {
    Fixture f;
    AppModel& m = *f.model;
    m.settings().setRetentionDays(0);
    m.settings().setBackgroundInterval(0.1);
    m.settings().setIdleThresholdHours(1.5);
    // A changed list takes effect only when it is handed back through setAlertRules().
    auto rules = m.settings().alertRules();
    rules[0].enabled = false;
    m.settings().setAlertRules(rules);

    m.applySettings();
    EXPECT_FALSE(m.alertEngine().rules().at(AlertKind::sustainedCPU).enabled) << "at once";
    f.settle();
    // Values below the minimum come out raised: 0 days becomes 1, and 0.1 s becomes 0.5 s. The
    // threshold is converted from hours to seconds, 1.5 × 3600 = 5400.
    EXPECT_EQ(m.history()->retentionDays(), 1);
    EXPECT_EQ(m.engine().settings().backgroundInterval, 0.5);
    EXPECT_EQ(m.engine().settings().idleServerThreshold, 5400);
}

TEST(AppModel, LookupsInTheSnapshot) {
    Fixture f;
    AppModel& m = *f.model;
    SystemSnapshot s = tickAt(2);
    s.applications = {{.key = "/usr/share/applications/org.gnome.Maps.desktop", .name = "Maps", .pids = {10, 11, 12}},
                      {.key = "exe:vim", .name = "vim", .pids = {20}}};
    s.processes = {{.pid = 11, .name = "a", .memory = 100}, {.pid = 20, .name = "vim", .memory = 900},
                   {.pid = 12, .name = "b", .memory = 300}, {.pid = 10, .name = "c", .memory = 100}};
    m.apply(s);

    EXPECT_EQ(m.app(std::nullopt), nullptr);
    EXPECT_EQ(m.app("exe:nano"), nullptr);
    ASSERT_NE(m.app("exe:vim"), nullptr);
    std::vector<int32_t> pids;
    for (const auto& p : m.processes(*m.app("/usr/share/applications/org.gnome.Maps.desktop"))) pids.push_back(p.pid);
    // Process 12 leads with 300. Processes 11 and 10 tie at 100 and follow the snapshot's process
    // list, not the application's own pids, where 10 comes first.
    EXPECT_EQ(pids, (std::vector<int32_t>{12, 11, 10})) << "largest first, equals in snapshot order";
    // Pids that are not in the snapshot are skipped, so an application that has ended gives an
    // empty list.
    EXPECT_TRUE(m.processes({.key = "gone", .pids = {99}}).empty());

    struct Case { std::string key, name; };
    // A key in the snapshot gives the application's name. Otherwise a path gives its last
    // component, ignoring a trailing slash, and any other key is returned as it is.
    for (const auto& c : std::vector<Case>{{"exe:vim", "vim"},
                                           {"/usr/share/applications/org.gnome.Maps.desktop", "Maps"},
                                           {"/opt/Old App.desktop", "Old App.desktop"},
                                           {"/opt/trailing/", "trailing"},
                                           {"exe:gone", "exe:gone"},
                                           {"system", "system"}})
        EXPECT_EQ(m.appName(c.key), c.name) << c.key;
}

// The real road: the engine's thread, the history's consumer, then the model on the main thread.
TEST(AppModel, StartRunsTheRoadOnce) {
    Fixture f("backgroundInterval=0.5\nretentionDays=3");
    AppModel& m = *f.model;
    m.start();
    // A repeated start must change nothing; a second connection would apply snapshots twice and
    // break the comparison with the builder's count.
    m.start();
    test::waitFor([&] { return m.ticks() >= 3; }, 20000);
    // The engine stops first so that the build count stands still, then the event loop delivers
    // what was still queued for the main thread. Only then can the two counts be equal.
    m.engine().stop();
    QCoreApplication::processEvents();
    ASSERT_GE(m.ticks(), 3);
    EXPECT_EQ(m.ticks(), f.builder->builds.load()) << "every snapshot applied exactly once";
    EXPECT_TRUE(m.hasFirstSample());
    // One fewer than the ticks, because the first snapshot adds no live point.
    EXPECT_EQ(m.live().points(LiveKey::cpu).size(), static_cast<size_t>(m.ticks() - 1));
    EXPECT_EQ(m.snapshot().cpu->usage, 0.25);
    EXPECT_EQ(m.history()->retentionDays(), 3);
    EXPECT_EQ(m.engine().settings().backgroundInterval, 0.5);
}

// A history that cannot be opened says why and since when, and the model learns when a later
// try opens it.
TEST(AppModel, HistoryErrorLastsUntilARetryOpensTheDatabase) {
    test::TempDir dir;
    dir.write("Quillmere.conf", "[General]\nbackgroundInterval=0.5\n");
    // The database path runs through this plain file, so its folder cannot exist and opening must
    // fail.
    const std::string blocker = dir.write("data", ""); // a file where the folder belongs
    AppModel::Options options = test::modelOptionsIn(dir);
    options.historyPath = blocker + "/history.sqlite";
    options.builder = std::make_unique<test::ScriptedBuilder>();
    AppModel m(std::move(options));
    // A short period lets the later try come well within the test's waiting time.
    m.history()->setOpenRetryPeriod(0.2);
    int changes = 0;
    QObject::connect(&m, &AppModel::historyErrorChanged, [&] { ++changes; });
    ASSERT_TRUE(m.settleWorker(10));
    ASSERT_TRUE(m.historyError());
    EXPECT_NE(m.historyError()->message.find(blocker + " is not a folder"), std::string::npos)
        << m.historyError()->message;
    EXPECT_GT(m.historyError()->date, 0);
    EXPECT_EQ(changes, 1);

    // The same path becomes a real folder, so the next try can succeed without the model being
    // told of the change.
    std::filesystem::remove(blocker);
    std::filesystem::create_directory(blocker);
    m.start();
    test::waitFor([&] { return !m.historyError(); }, 20000);
    m.engine().stop();
    EXPECT_EQ(m.historyError(), std::nullopt);
    EXPECT_TRUE(m.history()->isAvailable());
    // One change when the error appeared and one when it cleared; failed tries in between must not
    // signal again.
    EXPECT_EQ(changes, 2);
}

// Quitting says whether the closed minutes were written in the time given: a task ahead of the
// write (a page's long read of the history) holds the worker until the test lets it go, and then
// the program must end without waiting for it.
TEST(AppModel, ShutdownSaysWhetherTheHistoryWasWritten) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "the worker held" : "the worker free");
        Fixture f;
        std::promise<void> release;
        // The posted task is ahead of shutdown's write in the worker's queue and blocks it until
        // the promise is fulfilled.
        if (held) f.model->post([released = release.get_future().share()] { released.wait(); });
        // The held round gets only 0.05, since it has to run out of time; the free round gets 10
        // and should finish early.
        EXPECT_EQ(f.model->shutdown(held ? 0.05 : 10), !held);
        // The worker is still waiting in the task after shutdown() has given up, so it is let go
        // before the round ends.
        if (held) release.set_value();
    }
}
