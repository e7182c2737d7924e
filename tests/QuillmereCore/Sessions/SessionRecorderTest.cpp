/*
 * Feeds hand-built snapshots to a recorder through add and compares its running totals, or the
 * summary made from them, with figures worked out by hand. A snapshot's rates are multiplied by
 * its interval to give amounts, while the machine's processor and memory readings count once per
 * sample, however long the interval. The order of the snapshots matters, because the first and
 * last ones decide which applications were launched or quit and how memory changed. The last test
 * carries a summary on through JSON and a history database in a temporary directory.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "History/HistoryStore.h"
#include "Sessions/SessionRecorder.h"
#include "support/Snapshots.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

using test::kMay1;
// Decimal megabytes: whole numbers that a double holds exactly, so memory figures can be compared
// with EXPECT_EQ. 100 of them stay below the 104'857'600-byte limit tested further down.
constexpr double MB = 1'000'000;

// The offset counts seconds from kMay1 and the interval is the stretch the rates cover. Neither is
// derived from the other, so a test keeps them consistent itself: at(95, 90) follows at(5, 2).
// Tests write through cpu and memory unchecked, so the snapshot has to come with both set.
SystemSnapshot at(double offset, double interval) { return test::snapshotAt(kMay1 + offset, interval); }

// The memory is cast to uint64_t, so it has to be finite and not negative. Passing false for
// running keeps the key out of the sets behind the launched and quit lists.
ApplicationSnapshot app(const std::string& key, const std::string& name, double cpu, double memory,
                        bool running = true) {
    return ApplicationSnapshot{.key = key, .name = name, .cpu = cpu, .memory = static_cast<uint64_t>(memory),
                               .isRunningApp = running};
}

// The appKey ties the process to an application's key, through which its line gets the
// application's name. A start time left out means it is unknown.
ProcessSnapshot process(int32_t pid, const std::string& name, const std::string& appKey, double cpu, double memory,
                        std::optional<Date> startTime = std::nullopt) {
    return ProcessSnapshot{.pid = pid, .name = name, .startTime = startTime, .cpu = cpu,
                           .memory = static_cast<uint64_t>(memory), .appKey = appKey};
}

} // namespace

// NaN needs a case of its own because it fails every ordered comparison: a test for interval <= 0
// would let it through. The recorders are compared whole, so a total or line picked up from such a
// snapshot would show as a difference.
TEST(SessionRecorder, SnapshotsWithoutIntervalOnlyTrackRunningApplications) {
    for (double interval : {0.0, -2.0, double(NAN)}) {
        SessionRecorder recorder("Build", kMay1);
        auto s = at(1, interval);
        s.applications = {app("a", "Alpha", 1, MB), app("system", "Linux System", 1, MB, false)};
        s.processes = {process(1, "p", "a", 1, MB)};
        recorder.add(s);
        SessionRecorder expected("Build", kMay1);
        expected.initialApps = std::set<std::string>{"a"};
        expected.lastApps = {"a"};
        EXPECT_EQ(recorder, expected) << interval;

        s.applications = {app("b", "Beta", 1, MB)};
        // The latest set is replaced, not merged, while the starting set stays put; otherwise the
        // quit list could not name an application that has gone.
        recorder.add(s);
        EXPECT_EQ(recorder.initialApps, std::set<std::string>{"a"}) << "set by the first snapshot only";
        EXPECT_EQ(recorder.lastApps, std::set<std::string>{"b"});
    }
}

// The interval of 300 is cut to 60, so one reading after a long gap isn't stretched over all of
// it: 10 × 60 = 600 bytes read, 2 × 60 = 120 sent. cpuSum and memSum take the plain readings,
// since their averages divide by samples, not by seconds.
TEST(SessionRecorder, LongIntervalCountsSixtySecondsButOneSample) {
    SessionRecorder recorder("r", kMay1);
    auto s = at(1, 300);
    s.cpu->usage = 0.5;
    s.memory->used = 1000;
    s.disk.readBytesPerSec = 10;
    s.network.outRate = 2;
    s.applications = {{.key = "a", .name = "A", .cpu = 2, .netInRate = 1, .powerW = 3}};
    recorder.add(s);
    EXPECT_EQ(recorder.elapsed, 60);
    EXPECT_EQ(recorder.samples, 1);
    EXPECT_EQ(recorder.cpuSum, 0.5);
    EXPECT_EQ(recorder.memSum, 1000);
    EXPECT_EQ(recorder.diskRead, 600);
    EXPECT_EQ(recorder.netOut, 120);
    // Application lines use the same 60 s: a cpu of 2 gives 120 s, 3 W give 180 J.
    const auto& line = recorder.apps.at("a");
    EXPECT_EQ(line.cpuSeconds, 120);
    EXPECT_EQ(line.energyJ, 180);
    EXPECT_EQ(line.network, 60);
}

// A sample whose readings failed counts as nothing: not an idle machine, and not every app quit.
TEST(SessionRecorder, SamplesThatCouldNotBeReadAreLeftOut) {
    SessionRecorder recorder("r", kMay1);
    auto good = at(1, 2);
    good.cpu->usage = 0.5;
    good.applications = {app("a", "Alpha", 1, MB)};
    recorder.add(good);

    // The interval here is a usable 2 and the application list is empty. If this sample counted,
    // elapsed would be 4 and Alpha would be listed as quit.
    auto failed = at(3, 2);
    failed.cpu.reset();
    failed.memory.reset();
    failed.processCount.reset();
    recorder.add(failed);
    EXPECT_EQ(recorder.samples, 1);
    EXPECT_EQ(recorder.elapsed, 2);
    EXPECT_EQ(recorder.lastApps, std::set<std::string>{"a"});
    const auto summary = recorder.summary(kMay1 + 10);
    EXPECT_EQ(summary.cpu.average, 0.5);
    EXPECT_TRUE(summary.quitApps.empty());
}

// A process gets a line when its cpu exceeds 0.005 or its memory exceeds 104'857'600 bytes;
// equalling both is not enough. One byte more suffices, and so does 0.0051 with no memory at all.
// NaN is greater than nothing, so it opens no line.
TEST(SessionRecorder, ProcessThresholdsAreStrict) {
    struct Case { double cpu; double memory; bool recorded; };
    for (const auto& c : std::vector<Case>{{0.005, 104'857'600, false},
                                           {0.005, 104'857'601, true},
                                           {0.0051, 0, true},
                                           {NAN, 0, false}}) {
        SessionRecorder recorder("r", kMay1);
        auto s = at(1, 2);
        s.processes = {process(7, "p", "k", c.cpu, c.memory)};
        recorder.add(s);
        EXPECT_EQ(recorder.procs.size(), c.recorded ? 1u : 0u) << c.cpu << " " << c.memory;
    }
}

TEST(SessionRecorder, ApplicationsKeepTheirFirstNameAndMemoryAcrossAbsence) {
    SessionRecorder recorder("r", kMay1);
    auto s = at(1, 2);
    s.applications = {app("a", "Alpha", 0.5, 100 * MB)};
    recorder.add(s);
    s = at(3, 2); // absent from this one
    recorder.add(s);
    s = at(5, 2);
    s.applications = {app("a", "Alpha 2", 0.25, 300 * MB)};
    s.processes = {process(9, "helper", "a", 1, 0)};
    recorder.add(s);

    // 0.5 × 2 + 0.25 × 2 = 1.5 s, from two samples out of three. The first and last memory come
    // from the samples the application was in, so its absence isn't read as a drop to 0.
    const auto& line = recorder.apps.at("a");
    EXPECT_EQ(line.name, "Alpha");
    EXPECT_EQ(line.cpuSeconds, 1.5);
    EXPECT_EQ(line.peakMemory, 300 * MB);
    EXPECT_EQ(recorder.appSamples.at("a"), 2);
    EXPECT_EQ(recorder.firstMemory.at("a"), 100 * MB);
    EXPECT_EQ(recorder.lastMemory.at("a"), 300 * MB);
    EXPECT_EQ(recorder.procs.at(9).line.app, "Alpha 2") << "process lines take the latest name";
}

// A pid handed to a new process during the recording starts a line of its own.
TEST(SessionRecorder, ReusedPidStartsANewProcessLine) {
    SessionRecorder recorder("r", kMay1);
    // The order matters: the unknown start must neither open a line nor wipe the known start time,
    // or 5000 would have nothing to differ from and both processes would merge.
    const std::vector<std::pair<ProcessSnapshot, const char*>> stream = {
        {process(10, "first", "a", 1, 0, 1000.0), "first process"},
        {process(10, "first", "a", 1, 0, 1001.0), "boot time moved by a second: same process"},
        {process(10, "first", "a", 1, 0, std::nullopt), "start unknown: same process"},
        {process(10, "second", "b", 0.5, 0, 5000.0), "another process"},
    };
    for (size_t i = 0; i < stream.size(); ++i) {
        auto s = at(2.0 * static_cast<double>(i + 1), 2);
        // Both applications are present with no use of their own, just to supply names for the
        // process lines.
        s.applications = {app("a", "Alpha", 0, 0), app("b", "Beta", 0, 0)};
        s.processes = {stream[i].first};
        recorder.add(s);
    }
    // Three samples of 1 × 2 s make 6 s, and the fourth adds 0.5 × 2 = 1 s to a fresh line. The
    // recorder keeps current lines by pid, so the finished one has to survive pid 10 being taken
    // over.
    const auto summary = recorder.summary(kMay1 + 10);
    EXPECT_EQ(summary.processes,
              (std::vector<SessionSummary::ProcessLine>{{.pid = 10, .name = "first", .app = "Alpha", .cpuSeconds = 6},
                                                        {.pid = 10, .name = "second", .app = "Beta", .cpuSeconds = 1}}));
}

// When both readings exist the battery's wins: 7 from the first sample and 3 from the second make
// 10, and the 100 reaches neither sum nor peak.
TEST(SessionRecorder, PowerFallsBackToTheThermalReadingAndPressureKeepsItsPeak) {
    SessionRecorder recorder("r", kMay1);
    auto s = at(1, 2);
    s.thermal.systemPowerW = 7;
    s.memory->pressure = MemoryPressure::critical;
    recorder.add(s);
    s = at(3, 2);
    s.battery = {.isPresent = true, .percent = 50, .systemPowerW = 3};
    s.thermal.systemPowerW = 100;
    recorder.add(s);
    EXPECT_EQ(recorder.powerN, 2);
    EXPECT_EQ(recorder.powerSum, 10);
    EXPECT_EQ(recorder.powerPeak, 7);
    EXPECT_EQ(recorder.pressurePeak, MemoryPressure::critical);
    EXPECT_EQ(recorder.batteryStart, 50);
}

// A scripted recording: the summary computed by hand, then stored in and read back from the
// sessions table unchanged (dates to the whole second).
TEST(SessionRecorder, ScriptedRecordingSummaryStoredAndReadBack) {
    // The fractions .25 and .75 let the stored dates tell cutting off from rounding: 100.75 has to
    // become 100, not 101.
    SessionRecorder recorder("Release build", kMay1 + 0.25);

    // With interval 0, Alpha's cpu of 5 adds nothing, but the snapshot fixes the starting set as
    // Alpha alone, so Beta can later count as launched.
    auto s0 = at(1, 0); // the engine's first tick
    s0.applications = {app("a", "Alpha", 5, MB)};
    recorder.add(s0);

    auto s1 = at(3, 2);
    s1.cpu->usage = 0.5;
    s1.memory = {.used = 1000, .swapUsed = 10};
    s1.gpu.utilization = 0.25;
    s1.thermal = {.cpuTemperature = 50, .cpuHottest = 60};
    s1.battery = {.isPresent = true, .percent = 80, .systemPowerW = 5};
    s1.disk = {.readBytesPerSec = 100, .writeBytesPerSec = 50};
    s1.network = {.inRate = 10, .outRate = 20};
    // The system line comes to 0.1 × 2 = 0.2 s and 50 MB, too little for the summary to keep it.
    s1.applications = {{.key = "a", .name = "Alpha", .cpu = 1, .memory = 200'000'000, .diskWriteRate = 1000,
                        .netInRate = 100, .netOutRate = 50, .powerW = 2, .isRunningApp = true},
                       app("system", "Linux System", 0.1, 50 * MB, false)};
    // Pid 11 stays under both process limits and gets no line.
    s1.processes = {process(10, "alpha", "a", 1, 200 * MB, 100.0), process(11, "idle", "system", 0.001, 10 * MB)};
    recorder.add(s1);

    auto s2 = at(5, 2);
    s2.cpu->usage = 0.75;
    s2.memory = {.used = 3000, .swapUsed = 5, .pressure = MemoryPressure::warning};
    s2.thermal = {.cpuTemperature = 70, .systemPowerW = 7};
    // Without a power reading from this battery, the thermal 7 is used; with the 5 before it the
    // average is 6.
    s2.battery = {.isPresent = true, .percent = 79};
    s2.disk = s1.disk;
    s2.network = s1.network;
    s2.applications = {{.key = "a", .name = "Alpha", .cpu = 0.5, .memory = 100'000'000, .diskWriteRate = 1000,
                        .netInRate = 100, .netOutRate = 50, .powerW = 2, .isRunningApp = true},
                       app("b", "Beta", 2, 10 * MB)};
    s2.processes = {process(10, "alpha", "a", 0.5, 100 * MB, 100.0), process(20, "beta", "b", 2, 10 * MB, 200.0)};
    recorder.add(s2);

    // Counted time is now 2 + 2 + 60 = 64 s, the divisor for each application's avgCPU.
    auto s3 = at(95, 90); // counts 60 s
    s3.cpu->usage = 0.25;
    s3.memory = {.used = 2000};
    s3.battery = {.isPresent = true, .percent = 78};
    s3.disk = s1.disk;
    s3.network = s1.network;
    s3.applications = {app("b", "Beta", 1, 20 * MB)};
    // Pid 10 comes back with start 150 instead of 100, so gamma gets its own line with 0.1 × 60 =
    // 6 s.
    s3.processes = {process(20, "beta", "b", 1, 10 * MB, 200.0), process(10, "gamma", "b", 0.1, 0, 150.0)};
    recorder.add(s3);

    const SessionSummary summary = recorder.summary(kMay1 + 100.75);
    // Steady rates run over 64 s: 100 × 64 = 6400 bytes read. Beta has 2 × 2 + 1 × 60 = 64 s,
    // hence avgCPU 1. Alpha has 1 × 2 + 0.5 × 2 = 3 s, and its rates cover 4 s: 2 × 4 = 8 J and
    // (100 + 50) × 4 = 600 bytes. Each was in two of the three counted samples.
    const SessionSummary expected{
        .name = "Release build",
        .start = kMay1 + 0.25,
        .end = kMay1 + 100.75,
        .samples = 3,
        .cpu = {.average = 0.5, .peak = 0.75},
        .memoryUsed = {.average = 2000, .peak = 3000},
        .memoryPressurePeak = "Elevated",
        .swapPeak = 10,
        .gpu = SessionSummary::Stat{.average = 0.25, .peak = 0.25},
        .cpuTemperature = SessionSummary::Stat{.average = 60, .peak = 70},
        .systemPower = SessionSummary::Stat{.average = 6, .peak = 7},
        .diskRead = 6400,
        .diskWrite = 3200,
        .netIn = 640,
        .netOut = 1280,
        .batteryStart = 80,
        .batteryEnd = 78,
        .apps = {{.key = "b", .name = "Beta", .avgCPU = 1, .cpuSeconds = 64, .peakMemory = 20 * MB,
                  .memoryChange = 10 * MB, .presentFraction = 2.0 / 3.0},
                 {.key = "a", .name = "Alpha", .avgCPU = 3.0 / 64, .cpuSeconds = 3, .peakMemory = 200 * MB,
                  .memoryChange = -100 * MB, .energyJ = 8, .diskWrite = 4000, .network = 600,
                  .presentFraction = 2.0 / 3.0}},
        .processes = {{.pid = 20, .name = "beta", .app = "Beta", .cpuSeconds = 64, .peakMemory = 10 * MB},
                      {.pid = 10, .name = "gamma", .app = "Beta", .cpuSeconds = 6, .peakMemory = 0},
                      {.pid = 10, .name = "alpha", .app = "Alpha", .cpuSeconds = 3, .peakMemory = 200 * MB}},
        .launchedApps = {"Beta"},
        .quitApps = {"Alpha"},
    };
    EXPECT_EQ(summary, expected);
    EXPECT_EQ(summary.duration(), 100.5);

    // Declared before the store, so the store is destroyed first and the directory outlives it.
    quillmere::test::TempDir dir;
    HistoryStore store(dir / "history.sqlite");
    const int64_t id = store.startSession(summary.name, summary.start);
    ASSERT_GT(id, 0);
    EXPECT_EQ(store.finishSession(id, summary.name, summary.start, summary.end, summary.toJSON()), std::nullopt);
    const auto sessions = store.sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].start, kMay1);
    EXPECT_EQ(sessions[0].end, kMay1 + 100);
    ASSERT_TRUE(sessions[0].summaryJSON);
    // The dates inside the JSON lose their fractions too, so both are replaced before the whole
    // summaries are compared.
    auto stored = expected;
    stored.start = kMay1;
    stored.end = kMay1 + 100;
    EXPECT_EQ(SessionSummary::fromJSON(*sessions[0].summaryJSON), stored);
}
