/*
 * Times two separate pieces of work: the developer aggregations over a made-up process list, and
 * the parsing of a container list from JSON text. Both build their input before the timed loop, so
 * only the aggregation or parsing calls are measured. The process list, its ports and its
 * lifetimes share pids, which is what lets the aggregations relate them to each other.
 */
#include <unordered_map>
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "Aggregation/DevAggregator.h"
#include "Collectors/ContainerEngineCollector.h"

using namespace quillmere;

namespace {

// A busy developer machine: most processes are ordinary, one in ten is development tooling in
// one of twenty projects, and a few of those serve on local ports.
struct Machine {
    std::vector<ProcessSnapshot> processes;
    std::vector<ListeningPort> ports;
    std::unordered_map<int32_t, double> lifetime;

    explicit Machine(int count) {
        // Read once, so that start times lie exactly one minute apart, from one minute ago for the
        // first process back to count minutes ago for the last.
        const Date now = Clock::now();
        for (int i = 0; i < count; ++i) {
            const int32_t pid = 1000 + i;
            ProcessSnapshot p{.pid = pid,
                              .name = fmt::format("proc{}", i % 97),
                              .path = fmt::format("/usr/lib/app{}/bin/proc{}", i % 40, i % 97),
                              .startTime = now - 60.0 * (i + 1),
                              .cpu = 0.001 * (i % 13),
                              .memory = static_cast<uint64_t>(1'000'000) * (i % 300),
                              .appKey = fmt::format("/usr/share/applications/app{}.desktop", i % 40),
                              .commandLine = fmt::format("/usr/lib/app{}/bin/proc{} --type=renderer --lang=en", i % 40, i % 97)};
            // The index alone picks the role, so the mix is the same in every run: 500 processes
            // give 50 development ones, of which 17 get a port.
            if (i % 10 == 0) {
                p.name = "node";
                p.path = "/usr/bin/node";
                p.commandLine = fmt::format("node /home/ada/src/p{}/node_modules/.bin/vite", i % 20);
                p.isDevProcess = true;
                p.devKind = "Vite";
                p.projectKey = fmt::format("/home/ada/src/p{}", i % 20);
                // Nested in the development branch, so every port belongs to a development
                // process. The number follows the index, which keeps ports distinct: i = 30
                // listens on 3030 with pid 1030.
                if (i % 30 == 0) ports.push_back({.port = static_cast<uint16_t>(3000 + i), .address = "127.0.0.1", .proto = "TCP", .pid = pid});
            }
            lifetime[pid] = 0.5 * i;
            processes.push_back(std::move(p));
        }
    }
};

} // namespace

// The three developer aggregations of one tick over the full process list.
static void BM_DeveloperAggregationsPerTick(benchmark::State& state) {
    Machine machine(static_cast<int>(state.range(0)));
    // Pids divisible by three report no activity time, so both the present and the absent case are
    // exercised: 1001 gives 1 second, 1002 gives none.
    const Aggregator::ActivityOf activity = [](int32_t pid) {
        return ProcessActivity{.sinceActive = pid % 3 ? std::optional<double>(pid % 500) : std::nullopt,
                                           .observed = 600};
    };
    // Keeps what follows the last slash, so a key ending in "/p10" becomes "p10". Without a slash,
    // npos + 1 wraps to 0 and the whole key is kept.
    const Aggregator::ProjectNameOf name = [](const std::string& key) { return key.substr(key.rfind('/') + 1); };
    for (auto _ : state) {
        // Must come before the projects call, which takes this result as input.
        auto servers = Aggregator::devServers(machine.processes, machine.ports, 7200, activity, machine.lifetime);
        auto projects = Aggregator::projects(machine.processes, machine.ports, servers, name);
        auto workloads = Aggregator::aiWorkloads(machine.processes, {}, machine.ports, {});
        benchmark::DoNotOptimize(servers);
        benchmark::DoNotOptimize(projects);
        benchmark::DoNotOptimize(workloads);
    }
    // The argument is the process count, so the reported rate is processes per second, not ticks
    // per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DeveloperAggregationsPerTick)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

// Reading an engine's answer for many containers.
static void BM_ContainerListParse(benchmark::State& state) {
    std::string body = "[";
    for (int i = 0; i < state.range(0); ++i) {
        // A comma goes before every object but the first, since JSON allows no trailing one.
        if (i) body += ",";
        // Doubled braces are fmt's escape for literal ones. Each container lists the same public
        // port twice, and its Id is the index padded to 64 hex digits, so ids stay unique.
        body += fmt::format(
            R"({{"Id":"{:064x}","Names":["/svc-{}"],"Image":"img:{}","State":"running","Status":"Up 2 hours",)"
            R"("Ports":[{{"PrivatePort":80,"PublicPort":{},"Type":"tcp"}},{{"PrivatePort":80,"PublicPort":{},"Type":"tcp"}}],)"
            R"("Labels":{{"com.docker.compose.project":"p{}"}}}})",
            i, i, i, 8000 + i, 8000 + i, i % 7);
    }
    body += "]";
    for (auto _ : state) benchmark::DoNotOptimize(ContainerEngineCollector::containerList("/run/docker.sock", body));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_ContainerListParse)->Arg(200)->Unit(benchmark::kMicrosecond);
