// What a tick costs the projects, ports and local AI pages on the main thread: a developer's
// machine with six projects of two to four servers, 40 listening ports, three containers and two
// AI runtimes, whose figures move every tick (CPU, memory, idle times) while the sets stay the
// same, as between two port scans. The presenters alone; then the model's apply() with the page
// built but hidden, shown and refreshing, repainting what changed, and painting the whole page.
// Offscreen.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "App/AppModel.h"
#include "Features/AI/AIPage.h"
#include "Features/AI/AIPresenter.h"
#include "Features/Ports/PortsPage.h"
#include "Features/Ports/PortsPresenter.h"
#include "Features/Projects/ProjectsPage.h"
#include "Features/Projects/ProjectsPresenter.h"
#include "support/ModelOptions.h"
#include "PageTick.h"
#include "WidgetBenchMain.h"

using namespace quillmere;

namespace {

// A fixed time in place of the real clock, so ages and timestamps come out the same on every run.
constexpr Date kStart = 1'800'000'000;

// One snapshot is kept and changed in place. The constructor settles which projects, servers,
// ports, containers and runtimes exist; next() moves their figures and hands out a copy.
struct DevMachine {
    SystemSnapshot snapshot;
    int tick = 0;

    DevMachine() {
        snapshot.memory->total = 32ull << 30;
        // Counts up across the projects. They have 2, 3, 4, 2, 3 and 4 servers, so the 18 servers
        // take pids 5000 to 5017.
        int32_t pid = 5000;
        for (int p = 0; p < 6; ++p) {
            // The key is also the root path. The oldest start lies one hour before kStart for the
            // first project and six hours for the last.
            ProjectSnapshot project{.key = fmt::format("/home/robin/src/project-{}", p),
                                    .name = fmt::format("project-{}", p),
                                    .rootPath = fmt::format("/home/robin/src/project-{}", p),
                                    .kinds = {"Vite", "Node"},
                                    .oldestStart = kStart - 3600.0 * (p + 1)};
            for (int s = 0; s < 2 + p % 3; ++s) {
                // Ten ports are set aside per project and at most four used, so numbers never
                // collide: the last server of the last project gets 3053.
                const uint16_t port = static_cast<uint16_t>(3000 + p * 10 + s);
                DevServer server{.pid = pid, .name = fmt::format("server-{}-{}", p, s), .kind = "Vite", .ports = {port},
                                 .memory = 100'000'000, .activity = "working", .projectKey = project.key};
                project.pids.push_back(pid);
                project.ports.push_back(port);
                // The project and the snapshot's own list each get a copy of the server. next()
                // changes just the project's copy, so the entries in `devServers` keep their first
                // figures.
                project.servers.push_back(server);
                snapshot.devServers.push_back(server);
                snapshot.processes.push_back({.pid = pid, .name = "node", .user = "robin", .uid = 1000,
                                              .appKey = "exe:node"});
                // The server listens on both the IPv4 and the IPv6 loopback address, which gives
                // two rows with the same port and pid.
                snapshot.ports.push_back({.port = port, .address = "127.0.0.1", .proto = "TCP", .pid = pid});
                snapshot.ports.push_back({.port = port, .address = "::1", .proto = "TCP", .pid = pid});
                ++pid;
            }
            snapshot.projects.push_back(project);
        }
        // Here `pid` is 5018, one past the last project server. No project key is set, so this
        // server stands outside the projects.
        snapshot.devServers.push_back({.pid = pid, .name = "http.server", .kind = "Python http.server", .ports = {8000},
                                       .memory = 20'000'000, .activity = "idle"});
        snapshot.ports.push_back({.port = 8000, .address = "*", .proto = "TCP", .pid = pid});
        // Neither this pid nor the 900 below has an entry in `processes`, so these rows cover
        // ports whose process is not in the list.
        snapshot.ports.push_back({.port = 22, .address = "0.0.0.0", .proto = "TCP", .pid = 1});
        snapshot.ports.push_back({.port = 53, .address = "127.0.0.53", .proto = "UDP", .pid = 900});
        // Two running containers with a published port (the escape is a right arrow, as in
        // 8080→80) and one that has exited and has none.
        snapshot.docker = DockerStatus{.socketPath = "/run/user/1000/docker.sock", .reachable = true,
                                       .containers = {{.id = "a1", .name = "web-1", .image = "nginx:1.27",
                                                       .status = "Up 2 hours", .ports = {"8080\u219280"}},
                                                      {.id = "b2", .name = "db-1", .image = "postgres:16",
                                                       .status = "Up 2 hours", .ports = {"5432\u21925432"}},
                                                      {.id = "c3", .name = "cache", .image = "redis:7",
                                                       .status = "Exited (0) 3 days ago"}}};
        // One runtime with its models and their memory known, and one with neither, so both forms
        // of a row are presented.
        snapshot.aiWorkloads = {{.pid = 7000, .runtime = "Ollama", .processName = "ollama",
                                 .models = {"llama3.1:8b", "nomic-embed-text:latest"}, .modelMemory = 5'500'000'000ull,
                                 .memory = 6'000'000'000ull, .ports = {11434}},
                                {.pid = 7001, .runtime = "llama.cpp", .processName = "llama-server",
                                 .memory = 2'000'000'000ull, .ports = {8081}}};
        // Only the first runtime gets a process entry; pid 7001 has none.
        snapshot.processes.push_back({.pid = 7000, .name = "ollama", .user = "robin", .uid = 1000});
    }

    // The returned snapshot is a copy, so a model or page still holding an earlier one never sees
    // it change.
    std::shared_ptr<const SystemSnapshot> next() {
        ++tick;
        // Both clocks advance by one second, in step with the interval of 1.
        snapshot.timestamp = kStart + tick;
        snapshot.monotonic = 100'000 + tick;
        snapshot.interval = 1;
        // Between 0 and 1, with a period of about 21 ticks.
        const double wave = 0.5 + 0.5 * std::sin(0.3 * tick);
        for (auto& project : snapshot.projects) {
            project.cpu = 0.1 * wave;
            // Grows by 4096 bytes a tick and never falls back, so the figure differs on each tick.
            project.memory += 4096;
            for (auto& server : project.servers) {
                server.memory += 4096;
                // Idle on ticks 11 to 19 of every 20, and all the projects' servers switch
                // together. At tick 11 the idle time is 660 s; while they work it is absent, not
                // zero.
                server.isIdle = tick % 20 > 10;
                server.idleFor = server.isIdle ? std::optional(60.0 * tick) : std::nullopt;
            }
        }
        for (auto& w : snapshot.aiWorkloads) {
            w.cpu = wave;
            w.gpu = 0.3 * wave;
        }
        return std::make_shared<const SystemSnapshot>(snapshot);
    }
};

// The model is built from `dir` and so must be declared after it; it is then also destroyed first.
struct Bench {
    test::TempDir dir;
    AppModel model{test::modelOptionsIn(dir)};
    DevMachine machine;

    Bench() {
        // Set before the first snapshot, so the model takes that one as it would with the window
        // open.
        model.setWindowVisible(true);
        // A first tick, so that a page is built over a filled model and not an empty one.
        model.apply(machine.next());
        model.settleWorker(30);
    }
};

template <typename Page>
void devPageTick(benchmark::State& state) {
    // Made anew each time the library calls the function, so each run starts from the same tick.
    // The page comes after it because it refers to the model and has to be destroyed first.
    Bench b;
    Page page(b.model);
    bench::pageTick(state, page, b.model, [&b] { return b.machine.next(); });
}

} // namespace

static void BM_DevPresenters(benchmark::State& state) {
    DevMachine machine;
    // One snapshot serves all iterations, so making it is not timed.
    const auto snapshot = machine.next();
    // Returns the key itself, which keeps the cost of looking up application names out of the
    // figure.
    const PortsPresenter::AppName appName = [](const std::string& key) { return key; };
    for (auto _ : state) {
        auto projects = ProjectsPresenter::present(*snapshot, kStart);
        auto ports = PortsPresenter::present(*snapshot, appName);
        auto ai = AIPresenter::present(*snapshot);
        benchmark::DoNotOptimize(projects);
        benchmark::DoNotOptimize(ports);
        benchmark::DoNotOptimize(ai);
    }
}
BENCHMARK(BM_DevPresenters)->Unit(benchmark::kMicrosecond);

static void BM_ProjectsTick(benchmark::State& state) { devPageTick<ProjectsPage>(state); }
// The arguments are the modes of bench::pageTick(). The step from 0 to 1 is the page's own
// refresh. Set 3 against 1 and not against 2, since mode 3 paints the page directly and processes
// no events in the loop.
BENCHMARK(BM_ProjectsTick)->ArgName("page")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

static void BM_PortsTick(benchmark::State& state) { devPageTick<PortsPage>(state); }
BENCHMARK(BM_PortsTick)->ArgName("page")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

static void BM_AITick(benchmark::State& state) { devPageTick<AIPage>(state); }
BENCHMARK(BM_AITick)->ArgName("page")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return widgetBenchMain(argc, argv); }
