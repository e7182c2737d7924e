#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "../tests/support/TempDir.h"
#include "Platform/Linux/Env.h"
#include "Platform/Linux/Trash.h"
#include "Platform/Linux/UniqueFd.h"
#include "Storage/StorageCleaner.h"

using namespace quillmere;

// Empty Trash with 100,000 items in it: the program's path (what the storage page's Empty Trash
// runs: every Trash of the user's found, measured, emptied, measured again where something
// stayed) against the engine's own empty of the home Trash. Only the emptying is timed; filling
// the Trash again is not. Run it with --benchmark_repetitions for medians.
namespace {

// `count` trashed items as a file manager leaves them: a small file in files/ and its info.
void fill(const std::string& trash, int64_t count) {
    std::filesystem::create_directories(trash + "/files");
    std::filesystem::create_directories(trash + "/info");
    UniqueFd files(::open((trash + "/files").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    UniqueFd info(::open((trash + "/info").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const std::string infoText = "[Trash Info]\nPath=/home/u/item\nDeletionDate=2024-05-01T10:00:00\n";
    for (int64_t i = 0; i < count; ++i) {
        const std::string name = "item " + std::to_string(i) + ".txt";
        UniqueFd file(::openat(files.get(), name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        [[maybe_unused]] auto a = ::write(file.get(), "x", 1);
        UniqueFd record(::openat(info.get(), (name + ".trashinfo").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        [[maybe_unused]] auto b = ::write(record.get(), infoText.data(), infoText.size());
    }
}

template <typename Empty>
void run(benchmark::State& state, Empty empty) {
    quillmere::test::TempDir dir;
    const std::string home = std::filesystem::canonical(dir.path()).string() + "/home";
    const Env env = Env::make(home, home + "/.local/share");
    for (auto _ : state) {
        fill(Trash::homeTrash(env), state.range(0));
        const auto start = std::chrono::steady_clock::now();
        const bool emptied = empty(env);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!emptied) state.SkipWithError("the Trash was not emptied");
    }
}

void BM_EmptyTrashProgramPath(benchmark::State& state) {
    run(state, [](const Env& env) { return StorageCleaner::emptyTrash(env, {}).failures.empty(); });
}

void BM_EmptyTrashEngine(benchmark::State& state) {
    run(state, [](const Env& env) { return !Trash::empty(env); });
}

} // namespace

BENCHMARK(BM_EmptyTrashProgramPath)->Arg(100'000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyTrashEngine)->Arg(100'000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
