#include <unordered_map>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include <signal.h>
#include <sys/stat.h>

#include "Engine/Cadence.h"
#include "Engine/DeveloperTick.h"
#include "Models/SnapshotJSON.h"
#include "Platform/Linux/FileRead.h"
#include "support/FakeHTTPServer.h"
#include "support/TempDir.h"

using namespace quillmere;
using test::FakeHTTPServer;

namespace {

// Added to a frame's running time to give its wall clock, so a result stamped with the wrong one
// of the two is easy to tell apart.
constexpr Date kEpoch = 1'800'000'000;

// A missing fixture gives empty text, which then shows up as failed expectations in the test that
// uses it.
std::string fixture(const std::string& name) {
    return FileRead::file(std::string(QUILLMERE_FIXTURES) + "/devservices/" + name).value_or("");
}

// A frame whose cadence test records what was asked and answers from a shared Cadence.
struct Frames {
    // Lives across the ticks of a test, since whether a reading is due depends on when it last
    // was.
    Cadence cadence;
    std::map<std::string, double> asked;

    // Builds the frame for one tick. The record is cleared first, so it holds only the keys this
    // tick asks about. The frame's due function points back to this object, which must therefore
    // outlive the frame.
    TickFrame at(double t, SamplingDemand demand, SamplingSettings settings = {}) {
        asked.clear();
        TickFrame frame;
        frame.now = kEpoch + t;
        frame.t = t;
        frame.demand = std::move(demand);
        frame.settings = settings;
        frame.due = [this, t](const std::string& key, double period) {
            // Recorded before the answer, so a key counts as asked even when it isn't due.
            asked[key] = period;
            return cadence.due(key, period, t);
        };
        return frame;
    }
};

// The process side of one tick: an Ollama server and a Vite server in a project.
struct ProcessSide {
    std::vector<ProcessSnapshot> processes;
    std::vector<ApplicationSnapshot> applications;
    std::vector<ListeningPort> ports;
    std::unordered_map<int32_t, double> lifetime;

    // The port links the runtime process to the model server: a test with a fake server passes
    // that server's port, the others pass 1, where no server is expected.
    explicit ProcessSide(uint16_t ollamaPort) {
        processes = {
            {.pid = 100, .name = "ollama", .path = "/usr/local/bin/ollama", .startTime = kEpoch - 600,
             .memory = 4'000'000'000ull},
            {.pid = 200, .name = "node", .startTime = kEpoch - 300, .memory = 300'000'000, .projectKey = "/src/shop",
             .isDevProcess = true, .devKind = "Vite"},
        };
        ports = {{.port = ollamaPort, .address = "127.0.0.1", .proto = "TCP", .pid = 100},
                 {.port = 5173, .address = "::1", .proto = "TCP", .pid = 200}};
    }

    DeveloperTick::Inputs inputs() const {
        // Every process gets the same activity, 3 seconds since it was last active, which the tick
        // reports as "working". The prefix in the project name shows that the name came from this
        // callback and not from the key.
        return {.processes = processes,
                .applications = applications,
                .ports = ports,
                .lifetimeCPUSeconds = lifetime,
                .activity = [](int32_t) { return ProcessActivity{.sinceActive = 3, .observed = 300}; },
                .projectName = [](const std::string& key) { return "project " + key; }};
    }
};

// Sources that find nothing: no engine socket, no model server, no busctl, no HID battery.
DeveloperTick::Sources nothing(const test::TempDir& dir) {
    // The paths lie in the test's own directory and are never created, so the outcome doesn't
    // depend on what is installed on the machine.
    return {.dockerSockets = {dir / "no-engine.sock"},
            .aiServers = {.ollamaPort = 1, .lmStudioPort = 2},
            .busctl = dir / "no-busctl",
            .root = FsRoot{dir / "root"}};
}

// Sources that find nothing but Bluetooth, read by a stand-in busctl whose script ends by printing
// the fixture's managed objects.
DeveloperTick::Sources withBusctl(test::TempDir& dir, const std::string& before) {
    // The extra shell lines run before the output, which lets a test delay the answer or leave a
    // trace of the start.
    auto busctl = dir.write("bin/busctl", "#!/bin/sh\n" + before + "cat '" + std::string(QUILLMERE_FIXTURES) +
                                              "/devservices/bluez-managed-objects.json'\n");
    // The script is started as a program, so it needs the execute permission.
    std::filesystem::permissions(busctl, std::filesystem::perms::owner_all);
    DeveloperTick::Sources sources = nothing(dir);
    sources.busctl = busctl;
    return sources;
}

} // namespace

TEST(DeveloperTick, CadenceOfTheSlowerReadings) {
    struct Case {
        const char* what;
        SamplingDemand demand;
        std::optional<double> aiModels, docker; // absent: not tested at all
        double bluetooth;
    };
    // Periods are in seconds. Models are asked every 5 with the window on a page that needs them,
    // every 60 with nothing visible, and not at all when what is visible doesn't show them.
    // Containers depend on the registered page even without a window. Bluetooth is asked in every
    // case: 300 when idle, 60 with a window, 20 once the devices page is registered.
    const std::vector<Case> cases = {
        {"nothing visible", {}, 60, {}, 300},
        {"nothing visible, container page registered", {.pages = {"docker"}}, 60, 5, 300},
        {"window with projects", {.windowVisible = true, .pages = {"projects"}}, 5, 5, 60},
        {"window with the AI page", {.windowVisible = true, .pages = {"ai"}}, 5, {}, 60},
        {"window with only cpu", {.windowVisible = true, .pages = {"cpu"}}, {}, {}, 60},
        {"popover with devices", {.popoverVisible = true, .pages = {"devices"}}, {}, {}, 20},
        {"hidden window still registering ai", {.pages = {"ai", "devices"}}, 60, {}, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        // A new tick and a new cadence for each row, so no earlier row influences what is asked.
        DeveloperTick tick(nothing(dir));
        ProcessSide side(1);
        Frames frames;
        SystemSnapshot snapshot;
        tick.read(frames.at(100, c.demand), side.inputs(), snapshot);
        // Looked up with count first, because indexing a map inserts a 0 for a missing key and
        // would hide that nothing was asked.
        EXPECT_EQ(frames.asked.count("aiModels") ? std::optional(frames.asked["aiModels"]) : std::nullopt, c.aiModels);
        EXPECT_EQ(frames.asked.count("docker") ? std::optional(frames.asked["docker"]) : std::nullopt, c.docker);
        EXPECT_EQ(frames.asked["bluetooth"], c.bluetooth);
    }
}

TEST(DeveloperTick, ShowsContainersAndLoadedModelsFromLiveServers) {
    test::TempDir dir;
    auto engine = FakeHTTPServer::onUnixSocket(dir / "docker.sock", FakeHTTPServer::answering(fixture("containers.json")));
    auto ollama = FakeHTTPServer::onLoopback(FakeHTTPServer::answering(fixture("ollama-ps.json")));
    ASSERT_TRUE(engine && ollama);
    // The first socket doesn't exist, so the tick has to move on to the second, and the reported
    // path must be that one.
    DeveloperTick tick({.dockerSockets = {dir / "missing.sock", dir / "docker.sock"},
                        .aiServers = {.ollamaPort = ollama->port(), .lmStudioPort = 2},
                        .busctl = dir / "no-busctl",
                        .root = FsRoot{dir / "root"}});
    // The process with pid 100 listens on the fake server's port, which is how the models end up
    // on its workload below.
    ProcessSide side(ollama->port());
    Frames frames;

    SystemSnapshot first;
    tick.read(frames.at(100, {.windowVisible = true, .pages = {"projects"}}), side.inputs(), first);
    ASSERT_TRUE(first.docker);
    EXPECT_TRUE(first.docker->reachable);
    EXPECT_EQ(first.docker->socketPath, dir / "docker.sock");
    ASSERT_EQ(first.docker->containers.size(), 3u);
    EXPECT_EQ(first.docker->containers[0].name, "web-1");

    ASSERT_EQ(first.aiWorkloads.size(), 1u);
    EXPECT_EQ(first.aiWorkloads[0].pid, 100);
    EXPECT_EQ(first.aiWorkloads[0].models, (std::vector<std::string>{"llama3.1:8b", "nomic-embed-text:latest"}));
    // The memory of the models from the server's answer, kept apart from the 4 GB of the process
    // itself.
    EXPECT_EQ(first.aiWorkloads[0].modelMemory, 5'500'000'000ull);

    ASSERT_EQ(first.devServers.size(), 1u);
    EXPECT_EQ(first.devServers[0].pid, 200);
    EXPECT_EQ(first.devServers[0].activity, "working");
    ASSERT_EQ(first.projects.size(), 1u);
    EXPECT_EQ(first.projects[0].name, "project /src/shop");
    EXPECT_EQ(first.projects[0].servers, first.devServers);

    // The snapshot's JSON carries them as the probe prints it.
    const nlohmann::json json = first;
    // The escape takes exactly four digits, so this is 8080, an arrow, then 80.
    EXPECT_EQ(json["docker"]["containers"][0]["ports"][1], "8080\u219280");
    EXPECT_EQ(json["aiWorkloads"][0]["models"][0], "llama3.1:8b");

    // The pages go away: nothing is asked again, and the last results stay in every snapshot.
    SystemSnapshot later;
    // Ten seconds later the period of 5 has passed, so only the changed page can explain that
    // neither server gets a second request.
    tick.read(frames.at(110, {.windowVisible = true, .pages = {"cpu"}}), side.inputs(), later);
    EXPECT_EQ(engine->requests().size(), 1u);
    EXPECT_EQ(ollama->requests().size(), 1u);
    EXPECT_EQ(later.docker, first.docker);
    ASSERT_EQ(later.aiWorkloads.size(), 1u);
    EXPECT_EQ(later.aiWorkloads[0].models, first.aiWorkloads[0].models);
    EXPECT_EQ(later.aiWorkloads[0].modelMemory, first.aiWorkloads[0].modelMemory);
}

TEST(DeveloperTick, WithoutServersNothingAndNoError) {
    test::TempDir dir;
    DeveloperTick tick(nothing(dir));
    ProcessSide side(1);
    Frames frames;
    SystemSnapshot snapshot;
    tick.read(frames.at(100, {.windowVisible = true, .pages = {"projects", "docker", "ai", "devices"}}), side.inputs(),
              snapshot);
    // No socket file at all means no engine, which is not an error; a socket that exists but
    // doesn't answer is one, as the next test shows.
    EXPECT_EQ(snapshot.docker, DockerStatus::unavailable());
    ASSERT_EQ(snapshot.aiWorkloads.size(), 1u) << "the runtime process is still a workload";
    EXPECT_TRUE(snapshot.aiWorkloads[0].models.empty());
    EXPECT_TRUE(tick.aiModels().empty());
    EXPECT_TRUE(snapshot.bluetooth.empty());
    // The first tick only started the Bluetooth reading. Waiting for its end makes sure that the
    // next tick finds the result.
    ASSERT_TRUE(tick.waitForBluetooth(60));
    SystemSnapshot next;
    tick.read(frames.at(101, {.windowVisible = true, .pages = {"devices"}}), side.inputs(), next);
    EXPECT_TRUE(next.bluetooth.empty());
    EXPECT_EQ(next.bluetoothUpdated, kEpoch + 100) << "read, and found nothing";
}

TEST(DeveloperTick, StaleEngineSocketReportsTheError) {
    test::TempDir dir;
    // The socket file is there, but nothing accepts connections on it.
    ASSERT_TRUE(FakeHTTPServer::makeStaleSocket(dir / "docker.sock"));
    DeveloperTick::Sources sources = nothing(dir);
    sources.dockerSockets = {dir / "docker.sock"};
    DeveloperTick tick(sources);
    ProcessSide side(1);
    Frames frames;
    SystemSnapshot snapshot;
    tick.read(frames.at(100, {.windowVisible = true, .pages = {"docker"}}), side.inputs(), snapshot);
    EXPECT_EQ(snapshot.docker, (DockerStatus{.socketPath = dir / "docker.sock",
                                             .error = "Docker isn't responding on its socket."}));
}

TEST(DeveloperTick, ProjectDetectionOffLeavesServersOnly) {
    test::TempDir dir;
    DeveloperTick tick(nothing(dir));
    ProcessSide side(1);
    Frames frames;
    SystemSnapshot snapshot;
    // Left over on purpose: with detection off the tick must clear the list, not merely leave it
    // alone.
    snapshot.projects.push_back({.key = "/stale"});
    tick.read(frames.at(100, {}, {.projectDetection = false}), side.inputs(), snapshot);
    EXPECT_TRUE(snapshot.projects.empty());
    EXPECT_EQ(snapshot.devServers.size(), 1u);
}

TEST(DeveloperTick, BluetoothKeepsItsReadingAndItsTime) {
    test::TempDir dir;
    const auto sources = withBusctl(dir, "");
    const std::string busctl = sources.busctl;
    DeveloperTick tick(sources);
    ProcessSide side(1);
    Frames frames;
    // With the devices page the Bluetooth period is 20 seconds, which the times below are chosen
    // around.
    const SamplingDemand devices{.windowVisible = true, .pages = {"devices"}};

    SystemSnapshot asking;
    tick.read(frames.at(100, devices), side.inputs(), asking);
    EXPECT_TRUE(asking.bluetooth.empty()) << "the reading runs beside the tick";
    EXPECT_FALSE(asking.bluetoothUpdated);
    ASSERT_TRUE(tick.waitForBluetooth(60));

    SystemSnapshot first;
    // Takes over the reading started at 100. The stamp stays at 100, because it tells when the
    // list was asked for and not when it was shown.
    tick.read(frames.at(102, devices), side.inputs(), first);
    EXPECT_EQ(first.bluetooth.size(), 4u);
    EXPECT_EQ(first.bluetoothUpdated, kEpoch + 100) << "the wall clock of the tick that asked";

    // From here on a new reading would find nothing, so a list that is still full can only be the
    // carried one.
    std::filesystem::remove(busctl);
    SystemSnapshot between;
    tick.read(frames.at(110, devices), side.inputs(), between);
    // If the tick had started a reading by mistake, this lets it finish before the next tick.
    ASSERT_TRUE(tick.waitForBluetooth(60));
    EXPECT_EQ(between.bluetooth, first.bluetooth) << "not due yet: the last list is carried";
    EXPECT_EQ(between.bluetoothUpdated, kEpoch + 100);

    // Exactly 20 seconds after the first request, so the reading is due. Its empty result is
    // picked up at 122 and replaces the old list, with 120 as its time.
    tick.read(frames.at(120, devices), side.inputs(), between);
    ASSERT_TRUE(tick.waitForBluetooth(60));
    SystemSnapshot due;
    tick.read(frames.at(122, devices), side.inputs(), due);
    EXPECT_TRUE(due.bluetooth.empty());
    EXPECT_EQ(due.bluetoothUpdated, kEpoch + 120);
}

// A busctl that hangs (a stuck bluetoothd) holds up no tick: the ticks go on serving the last list
// while it runs, start no second one, and take its answer once it comes.
TEST(DeveloperTick, AHungBusctlStallsNoTick) {
    test::TempDir dir;
    const std::string gate = dir / "gate";
    // Opening a named pipe for reading blocks until someone opens it for writing, so the script
    // hangs until the test lets it go.
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    // The script first appends its process id to a file. That gives the test a pid to probe and
    // leaves one line per start.
    const auto sources = withBusctl(dir, "echo $$ >> '" + dir / "started" + "'\nread line < '" + gate + "'\n");
    DeveloperTick tick(sources);
    ProcessSide side(1);
    Frames frames;
    const SamplingDemand devices{.windowVisible = true, .pages = {"devices"}};

    SystemSnapshot snapshot;
    // At 121 and 142 the period of 20 seconds has passed again, yet the reading from 100 still
    // runs, so no other may start.
    for (double t : {100.0, 102.0, 121.0, 142.0}) {
        tick.read(frames.at(t, devices), side.inputs(), snapshot);
        EXPECT_TRUE(snapshot.bluetooth.empty()) << t;
    }
    // Every tick above returned while busctl waited at its gate; it was started once.
    const auto started = [&] { return FileRead::file(dir / "started").value_or(""); };
    // The script starts beside the ticks, so its file may not exist yet; this polls for up to 6000
    // * 10 ms, a minute.
    for (int i = 0; i < 6000 && started().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto pid = FileRead::integer(dir / "started");
    ASSERT_TRUE(pid) << started();
    // Signal 0 delivers nothing and only reports whether the process exists.
    EXPECT_EQ(::kill(static_cast<pid_t>(*pid), 0), 0) << "still waiting";

    {
        // Opening the pipe for writing releases the script, and the end of the block flushes the
        // line and closes the pipe.
        std::ofstream open(gate);
        open << "go\n";
    }
    ASSERT_TRUE(tick.waitForBluetooth(60));
    tick.read(frames.at(144, devices), side.inputs(), snapshot);
    EXPECT_EQ(snapshot.bluetooth.size(), 4u);
    // The time of the request that was answered, not of the later ticks at 121 or 142 that found
    // it still running.
    EXPECT_EQ(snapshot.bluetoothUpdated, kEpoch + 100);
    EXPECT_EQ(started(), std::to_string(*pid) + "\n") << "no second busctl while the first hung";
}
