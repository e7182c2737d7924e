// The process side of one tick (samplers, process sample, ports, applications, the published
// list) on this machine with 1,000 extra sleeping processes, which the benchmark starts.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Collectors/GPUCollector.h"
#include "Engine/Cadence.h"
#include "Engine/ProcessTick.h"
#include "Platform/Linux/DRMClients.h"
#include "Platform/ProcessReader.h"
#include "Platform/SocketScanner.h"
#include "Utilities/Time.h"

using namespace quillmere;

namespace {

constexpr int kChildren = 1000;

// Sleeping children that die with the benchmark, however it ends.
class Sleepers {
public:
    Sleepers() {
        pids_.reserve(kChildren);
        for (int i = 0; i < kChildren; ++i) {
            pid_t pid = ::fork();
            if (pid == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                const char* argv[] = {"sleep", "3600", nullptr};
                ::execv("/bin/sleep", const_cast<char* const*>(argv));
                ::_exit(127);
            }
            if (pid > 0) pids_.push_back(pid);
        }
        // Young processes without an application are watched for their move into an app's unit
        // (one more small read each); measure the steady state of processes past that age.
        std::this_thread::sleep_for(std::chrono::duration<double>(ProcessCollector::kCgroupSettle + 0.5));
    }
    ~Sleepers() {
        for (pid_t pid : pids_) ::kill(pid, SIGKILL);
        for (pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
    }
    size_t count() const { return pids_.size(); }

private:
    std::vector<pid_t> pids_;
};

Sleepers& sleepers() {
    static Sleepers children;
    return children;
}

void run(benchmark::State& state, const SamplingDemand& demand, bool everythingDue,
         const SamplingSettings& settings = {}) {
    const size_t started = sleepers().count();
    ProcessTick tick;
    Cadence cadence;
    double last = 0;
    SystemSnapshot snapshot;
    auto once = [&] {
        TickFrame frame;
        frame.now = Clock::now();
        frame.t = Monotonic::now();
        frame.interval = last > 0 ? frame.t - last : 0;
        last = frame.t;
        frame.demand = demand;
        frame.settings = settings;
        frame.due = [&](const std::string& key, double period) {
            return everythingDue || cadence.due(key, period, frame.t);
        };
        snapshot = SystemSnapshot{};
        tick.read(frame, snapshot);
    };
    once(); // every process's facts are read once per incarnation: keep that out of the figure
    for (auto _ : state) {
        once();
        benchmark::DoNotOptimize(snapshot);
    }
    state.counters["children"] = static_cast<double>(started);
    state.counters["processes"] = static_cast<double>(snapshot.processCount.value_or(0));
    state.counters["published"] = static_cast<double>(snapshot.processes.size());
    state.counters["applications"] = static_cast<double>(snapshot.applications.size());
    state.counters["ports"] = static_cast<double>(snapshot.ports.size());
}

// Nothing visible: the list is trimmed; slower readings follow their periods between ticks.
void BM_ProcessTickHidden(benchmark::State& state) { run(state, {}, false); }
// Nothing visible, other users' processes left out. The 1,000 children are this user's, so this
// is the cost of telling the rest apart and leaving them out.
void BM_ProcessTickHiddenOwnOnly(benchmark::State& state) {
    run(state, {}, false, {.includeSystemProcesses = false});
}
// The main window on the processes page.
void BM_ProcessTickWindow(benchmark::State& state) {
    run(state, {.windowVisible = true, .pages = {"processes"}}, false);
}
// The worst tick: the GPU reading and the port scan due at once.
void BM_ProcessTickAllDue(benchmark::State& state) {
    run(state, {.windowVisible = true, .pages = {"ports", "gpu"}}, true);
}
// The first tick: every process's path, arguments, cgroup and classification are read.
void BM_ProcessTickFirst(benchmark::State& state) {
    sleepers();
    for (auto _ : state) {
        ProcessTick tick;
        TickFrame frame{.now = Clock::now(), .t = Monotonic::now(), .demand = {.windowVisible = true}};
        frame.due = [](const std::string&, double) { return false; };
        SystemSnapshot snapshot;
        tick.read(frame, snapshot);
        benchmark::DoNotOptimize(snapshot);
    }
}

// The port scan over the user's processes, as the tick makes it once its period is due: the
// scanner kept from scan to scan (descriptor tables read again only where something changed),
// beside reading every process's descriptors each time.
std::vector<SocketScanner::Process> ownProcesses() {
    sleepers();
    ProcessReader reader;
    std::vector<SocketScanner::Process> own;
    for (int32_t pid : reader.allPIDs())
        if (auto info = reader.bsdInfo(pid); info && info->uid == ::getuid()) own.push_back({pid, info->startTicks});
    return own;
}
void BM_PortScan(benchmark::State& state) {
    const auto own = ownProcesses();
    SocketScanner scanner(::getuid());
    scanner.scan(own, false);
    size_t read = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scanner.scan(own, false));
        read += scanner.tablesRead();
    }
    state.counters["processes"] = static_cast<double>(own.size());
    state.counters["tables"] = benchmark::Counter(static_cast<double>(read), benchmark::Counter::kAvgIterations);
}
void BM_PortScanReadingEverything(benchmark::State& state) {
    const auto own = ownProcesses();
    for (auto _ : state) {
        const auto table = SocketTable::read();
        SocketReader::Result result;
        for (const auto& p : own) SocketReader::collect(p.pid, SocketReader::socketDescriptors(p.pid), false, table, result);
        benchmark::DoNotOptimize(result);
    }
    state.counters["processes"] = static_cast<double>(own.size());
}

// The per-process GPU reading as the tick makes it (no scan unless a card's driver publishes
// per-client time), beside the scan of every process's descriptors it spares.
void BM_PerProcessGPUTime(benchmark::State& state) {
    sleepers();
    for (auto _ : state) benchmark::DoNotOptimize(GPUCollector::perProcessGPUTime());
}
void BM_GPUClientScan(benchmark::State& state) {
    sleepers();
    for (auto _ : state) benchmark::DoNotOptimize(DRMClients::gpuTime());
}

} // namespace

BENCHMARK(BM_ProcessTickHidden)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessTickHiddenOwnOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessTickWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessTickAllDue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessTickFirst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PortScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PortScanReadingEverything)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerProcessGPUTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GPUClientScan)->Unit(benchmark::kMillisecond);
