/*
 * Measures what it costs to read the facts of the processes running on this machine, and to group
 * them into applications. The first three benchmarks list the pids again in each iteration and
 * divide the time by the processes seen, so machines with different loads can be compared. The
 * last one gathers its inputs beforehand and times the grouping alone.
 */
#include <benchmark/benchmark.h>

#include "Aggregation/AppGrouper.h"
#include "Platform/Linux/DesktopEntries.h"
#include "Platform/ProcessReader.h"

using namespace quillmere;

// What every tick reads of every process: the table facts, usage and threads in one pass.
static void BM_ProcessReaderTickAllProcesses(benchmark::State& state) {
    // Made outside the loop, so one reader serves all iterations and its construction is not
    // timed.
    ProcessReader reader;
    size_t processes = 0;
    for (auto _ : state) {
        // Listing is part of the measured time. A process can end between this call and its
        // reading, yet it still counts as one processed.
        auto pids = reader.allPIDs();
        for (int32_t pid : pids) benchmark::DoNotOptimize(reader.sample(pid));
        processes += pids.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(processes));
    // The rate is processes per second, and inverting it gives seconds per process: 20,000
    // processes in 1 s show as 50 µs.
    state.counters["time_per_process"] =
        benchmark::Counter(static_cast<double>(processes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ProcessReaderTickAllProcesses)->Unit(benchmark::kMillisecond);

// The same facts through the three separate calls.
static void BM_ProcessReaderSeparateCalls(benchmark::State& state) {
    ProcessReader reader;
    size_t processes = 0;
    for (auto _ : state) {
        auto pids = reader.allPIDs();
        for (int32_t pid : pids) {
            // Compare the result with BM_ProcessReaderTickAllProcesses: the difference is what the
            // single pass saves.
            benchmark::DoNotOptimize(reader.bsdInfo(pid));
            benchmark::DoNotOptimize(reader.usage(pid));
            benchmark::DoNotOptimize(reader.threadCount(pid));
        }
        processes += pids.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(processes));
    state.counters["time_per_process"] =
        benchmark::Counter(static_cast<double>(processes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ProcessReaderSeparateCalls)->Unit(benchmark::kMillisecond);

// What a process costs the first time it is seen: path, arguments, cgroup, working folder, user.
static void BM_ProcessReaderFirstSight(benchmark::State& state) {
    ProcessReader reader;
    size_t processes = 0;
    for (auto _ : state) {
        auto pids = reader.allPIDs();
        for (int32_t pid : pids) {
            // Needed for the uid below, so its cost is part of this figure as well.
            auto info = reader.bsdInfo(pid);
            benchmark::DoNotOptimize(reader.path(pid));
            benchmark::DoNotOptimize(reader.arguments(pid));
            benchmark::DoNotOptimize(reader.cgroup(pid));
            benchmark::DoNotOptimize(reader.currentDirectory(pid));
            // Without info there is no uid to look up, as when the process has ended since the
            // listing.
            if (info) benchmark::DoNotOptimize(ProcessReader::userName(info->uid));
        }
        processes += pids.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(processes));
    state.counters["time_per_process"] =
        benchmark::Counter(static_cast<double>(processes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ProcessReaderFirstSight)->Unit(benchmark::kMillisecond);

// Keys for every process of the machine, once the inputs are read.
static void BM_AppGrouperAssign(benchmark::State& state) {
    ProcessReader reader;
    DesktopEntries entries;
    // Loaded before the loop, so reading the desktop entries stays out of the grouping time.
    entries.refresh();
    std::vector<AppGrouper::Input> inputs;
    // Processes without info are left out, so there can be fewer inputs than pids. Each one kept
    // is given as its own responsible process.
    for (int32_t pid : reader.allPIDs())
        if (auto info = reader.bsdInfo(pid))
            inputs.push_back({.pid = pid, .ppid = info->ppid, .responsiblePID = pid, .name = info->name,
                              .path = reader.path(pid), .cgroup = reader.cgroup(pid),
                              .isKernelThread = info->isKernelThread});
    for (auto _ : state) benchmark::DoNotOptimize(AppGrouper::assign(inputs, entries));
    // The inputs are fixed, so the total is a plain product, not a running sum.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * inputs.size()));
}
BENCHMARK(BM_AppGrouperAssign)->Unit(benchmark::kMicrosecond);
