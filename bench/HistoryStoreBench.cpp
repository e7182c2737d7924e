/*
 * Measures a history database at the size of a month's use, both filling it and reading it back.
 * The first call of history() builds the data in a temporary folder and keeps it for the whole
 * run, so the benchmarks share one store. Filling it is timed there by hand, and BM_Ingest30Days
 * reports the result as counters. The two query benchmarks then ask for ranges that end at the
 * simulated clock's last moment.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "../tests/support/TempDir.h"
#include "History/HistoryRange.h"
#include "History/HistoryStore.h"

using namespace quillmere;

// Thirty days of snapshots every 2 s with 40 applications, ingested through the store with its
// flushes and maintenance driven by a simulated clock; the history page's queries then run on it.
namespace {

constexpr int kApps = 40;
constexpr double kStep = 2;
constexpr double kDays = 30;

// Members are destroyed in reverse order, so the store goes before the folder that holds its
// database file. Keep `dir` declared ahead of `store`.
struct History {
    quillmere::test::TempDir dir;
    // Shared with the clock functions given to the store: writing through this pointer moves the
    // store's time.
    std::shared_ptr<Date> now = std::make_shared<Date>(0);
    std::unique_ptr<HistoryStore> store;
    double ingestSeconds = 0;
    int64_t snapshots = 0;
};

// Holds what stays constant through the run. The ingest loop reuses this one snapshot, so the 40
// keys and names are formatted once and not for each step.
SystemSnapshot makeSnapshot() {
    SystemSnapshot s = SystemSnapshot::empty(0);
    s.interval = kStep;
    s.memory->availablePercent = 40;
    s.battery.isPresent = true;
    s.thermal.fans = {{.id = 0, .rpm = 1800}};
    for (int i = 0; i < kApps; ++i)
        s.applications.push_back({.key = fmt::format("/usr/share/applications/app{:02}.desktop", i),
                                  .name = fmt::format("Application {}", i),
                                  .bundleID = fmt::format("app{:02}.desktop", i),
                                  .powerW = 0.5});
    return s;
}

// Figures move with time so every minute differs and the application ranking changes.
void advance(SystemSnapshot& s, Date t, int64_t n) {
    // Runs between 0 and 1 with a period of about 5,655 snapshots, a little over three hours at 2
    // s each. CPU usage therefore moves between 0.1 and 0.7.
    const double wave = 0.5 + 0.5 * std::sin(static_cast<double>(n) / 900.0);
    s.timestamp = t;
    s.cpu->usage = 0.1 + 0.6 * wave;
    s.cpu->user = s.cpu->usage * 0.7;
    s.cpu->system = s.cpu->usage * 0.3;
    s.memory->used = 8'000'000'000 + static_cast<uint64_t>(wave * 4e9);
    s.memory->app = s.memory->used / 2;
    s.disk.readBytesPerSec = 1e5 * wave;
    s.disk.writeBytesPerSec = 2e5 * wave;
    s.network.inRate = 3e4 * wave;
    s.network.outRate = 1e4 * wave;
    // Climbs from 20 to 99 and drops back to 20 after 80 snapshots, which is 160 s.
    s.battery.percent = 20 + n % 80;
    s.thermal.cpuTemperature = 45 + 20 * wave;
    for (int i = 0; i < kApps; ++i) {
        auto& app = s.applications[i];
        // The offset of 97 per application shifts the phases apart, so different applications lead
        // at different times.
        app.cpu = 0.002 + 0.05 * std::fabs(std::sin(static_cast<double>(n + i * 97) / 300.0));
        app.memory = static_cast<uint64_t>(50'000'000 + i * 10'000'000);
        app.diskWriteRate = i % 3 == 0 ? 1000 : 0;
    }
}

History& history() {
    static std::unique_ptr<History> built = [] {
        auto made = std::make_unique<History>();
        History& h = *made;
        // Rounded down to a whole minute: 1,000,030 becomes 1,000,020. The start, a whole number
        // of days earlier, falls on a minute too.
        const Date end = std::floor(Clock::now() / 60) * 60;
        const Date start = end - kDays * 86400;
        auto now = h.now;
        *now = start;
        // The monotonic clock runs with the simulated wall clock, so flushes come once a simulated
        // minute and maintenance once a simulated hour.
        h.store = std::make_unique<HistoryStore>(
            h.dir / "history.sqlite", HistoryClock{.wall = [now] { return *now; }, .monotonic = [now] { return *now; }});
        SystemSnapshot s = makeSnapshot();
        const auto began = std::chrono::steady_clock::now();
        int64_t n = 0;
        // 2,592,000 s in steps of 2 give 1,296,000 snapshots, the last one 2 s before `end`. The
        // simulated clock moves first, so the store reads the snapshot's own time during ingest.
        for (Date t = start; t < end; t += kStep, ++n) {
            *now = t;
            advance(s, t, n);
            h.store->ingest(s);
        }
        *now = end;
        // The final flush and maintenance count towards the ingest time.
        h.store->flush();
        h.store->maintain(end);
        h.ingestSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        h.snapshots = n;
        return made;
    }();
    return *built;
}

void BM_Ingest30Days(benchmark::State& state) {
    // The fill lands inside this iteration only when nothing has called history() earlier; the
    // counters hold the real cost either way.
    for (auto _ : state) benchmark::DoNotOptimize(history().store.get());
    const History& h = history();
    state.counters["ingest_s"] = h.ingestSeconds;
    state.counters["snapshots"] = static_cast<double>(h.snapshots);
    // For example, 64.8 s over 1,296,000 snapshots is 50 µs each.
    state.counters["us_per_snapshot"] = h.ingestSeconds * 1e6 / static_cast<double>(h.snapshots);
    state.counters["db_bytes"] = static_cast<double>(h.store->sizeOnDisk());
}
BENCHMARK(BM_Ingest30Days)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SystemRows(benchmark::State& state) {
    History& h = history();
    // The argument is an index, and DenseRange(0, 4) includes both ends, so the array needs at
    // least five ranges.
    const HistoryRange range = allHistoryRanges[static_cast<size_t>(state.range(0))];
    // The simulated end, not the real clock, which has moved on while the store was being filled.
    const Date now = *h.now;
    size_t rows = 0;
    for (auto _ : state) {
        auto result = h.store->systemRows(now - seconds(range), now);
        rows = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel(std::string(toString(range)));
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_SystemRows)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_TopApps(benchmark::State& state) {
    History& h = history();
    const HistoryRange range = allHistoryRanges[static_cast<size_t>(state.range(0))];
    const Date now = *h.now;
    size_t apps = 0;
    for (auto _ : state) {
        // Takes just the start of the range, where systemRows() takes both ends.
        auto result = h.store->topApps(now - seconds(range), 25);
        apps = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel(std::string(toString(range)));
    state.counters["apps"] = static_cast<double>(apps);
}
BENCHMARK(BM_TopApps)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

} // namespace
