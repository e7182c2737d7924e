#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include "../tests/support/TempDir.h"
#include "Platform/Linux/Env.h"
#include "Platform/Linux/UniqueFd.h"
#include "Storage/StorageCleaner.h"

using namespace quillmere;

// Removing 100,000 items the way the storage page asks for it, each item carrying what its list
// saw: a folder of 100,000 small files deleted for good, and 100,000 files chosen one by one,
// deleted for good or moved to the Trash. Only the removal is timed; making the files and
// looking at them as a list would are not. Run it with --benchmark_repetitions for medians.
// What else is mounted weighs on each item only through the mount table: run it again beside a
// share (sshfs) and hundreds of mounts, in a mount namespace of its own (unshare -m), for the cost
// of those.
namespace {

// `count` small files in `folder`, by name.
std::vector<std::string> fill(const std::string& folder, int64_t count) {
    std::filesystem::create_directories(folder);
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::vector<std::string> paths;
    paths.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        const std::string name = "item " + std::to_string(i) + ".txt";
        UniqueFd file(::openat(dir.get(), name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        [[maybe_unused]] auto written = ::write(file.get(), "x", 1);
        paths.push_back(folder + "/" + name);
    }
    return paths;
}

// An item as a list hands it over: its path with what was seen there.
StorageCleaner::Item listed(const std::string& path) {
    return {.path = path, .bytes = 4096, .identity = ItemIdentity::at(path)};
}

// The CPU this thread has used: on a machine others share, a steadier measure than the clock.
double threadSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

template <typename Prepare>
void run(benchmark::State& state, bool permanently, Prepare prepare) {
    quillmere::test::TempDir dir;
    const std::string home = std::filesystem::canonical(dir.path()).string() + "/home";
    const Env env = Env::make(home, home + "/.local/share");
    for (auto _ : state) {
        const std::vector<StorageCleaner::Item> items = prepare(home, state.range(0));
        const auto start = std::chrono::steady_clock::now();
        const double cpu = threadSeconds();
        const auto report = StorageCleaner::remove(items, permanently, env);
        state.counters["removal_cpu_ms"] = (threadSeconds() - cpu) * 1e3;
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!report.failures.empty() || report.removed.size() != items.size())
            state.SkipWithError("not everything was removed");
        std::filesystem::remove_all(home);
    }
}

std::vector<StorageCleaner::Item> oneFolder(const std::string& home, int64_t count) {
    fill(home + "/build/out", count);
    return {listed(home + "/build/out")};
}

std::vector<StorageCleaner::Item> eachFile(const std::string& home, int64_t count) {
    std::vector<StorageCleaner::Item> items;
    for (const auto& path : fill(home + "/Downloads/many", count)) items.push_back(listed(path));
    return items;
}

void BM_DeleteFolderOfFiles(benchmark::State& state) { run(state, true, oneFolder); }
void BM_DeleteEachFile(benchmark::State& state) { run(state, true, eachFile); }
void BM_TrashEachFile(benchmark::State& state) { run(state, false, eachFile); }

} // namespace

BENCHMARK(BM_DeleteFolderOfFiles)->Arg(100'000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteEachFile)->Arg(10'000)->Arg(100'000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrashEachFile)->Arg(10'000)->Arg(100'000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
