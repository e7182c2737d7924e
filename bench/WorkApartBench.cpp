#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "Platform/Linux/MountedVolumes.h"
#include "Platform/Linux/WorkApart.h"

using namespace quillmere;

// One job done apart, as the disk sampler asks at every sample for each volume through FUSE: the
// helper started anew, told its job, its statfs answered and read back. The volume here answers
// at once (the folder the benchmark runs in), so what is timed is the helper's own cost. On a busy
// machine the wall time is mostly waiting for a processor: "helper_cpu" is the processor time the
// helpers took themselves, per job.
namespace {

double childrenSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_MeasureApart(benchmark::State& state) {
    struct stat here {};
    ::stat(".", &here);
    const double before = childrenSeconds();
    for (auto _ : state) {
        const auto replies =
            WorkApart::run({{.volume = here.st_dev, .kind = MountedVolumes::kMeasure, .input = {{"path", "."}}}}, 5);
        if (!replies.front().answer || replies.front().answer->empty()) state.SkipWithError("no answer");
    }
    // Reaped by the next job's call, so the last one is not counted: near enough over many.
    state.counters["helper_cpu"] = benchmark::Counter((childrenSeconds() - before) * 1000 / static_cast<double>(state.iterations()));
}

// The floor of any process started anew here: /bin/true, spawned and waited for.
void BM_SpawnTrue(benchmark::State& state) {
    const double before = childrenSeconds();
    char name[] = "true";
    char* argv[] = {name, nullptr};
    char* envp[] = {nullptr};
    for (auto _ : state) {
        pid_t pid = -1;
        if (::posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, envp) != 0) state.SkipWithError("no spawn");
        ::waitpid(pid, nullptr, 0);
    }
    state.counters["helper_cpu"] = benchmark::Counter((childrenSeconds() - before) * 1000 / static_cast<double>(state.iterations()));
}

} // namespace

BENCHMARK(BM_SpawnTrue)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_MeasureApart)->Unit(benchmark::kMillisecond)->MinTime(2);
