/*
 * Checks the view that P::present builds from a snapshot and a given time, with no page or model
 * involved. server() and shop() supply the input, and the tests change copies of it to reach the
 * edge cases. The tests cover the figures and server rows of a project card, the split between
 * project servers and others, and the containers. Expected sizes, rates and CPU text come from
 * Formatters, while durations, ports and button names are written out.
 */
#include <gtest/gtest.h>

#include "Features/Projects/ProjectsPresenter.h"
#include "Utilities/Formatters.h"

using namespace quillmere;
namespace P = ProjectsPresenter;

namespace {

// A fixed time, passed to present() in place of the clock, so that running times come out the same
// on every run.
constexpr Date kNow = 1'800'000'000;

// isIdle and idleFor are set separately, since a server can be known to be idle without a known
// duration.
DevServer server(int32_t pid, std::string name, bool idle = false, std::optional<double> idleFor = std::nullopt) {
    return {.pid = pid, .name = std::move(name), .kind = "Vite", .ports = {5173}, .memory = 120'000'000,
            .idleFor = idleFor, .isIdle = idle, .activity = "working"};
}

// Pid 202 belongs to the project but has no server entry, so the process count (3) differs from
// the server count (2). The memory, 300,000,000, likewise isn't the sum of the two servers'
// 240,000,000.
ProjectSnapshot shop() {
    return {.key = "/src/shop", .name = "shop", .rootPath = "/src/shop", .pids = {200, 201, 202},
            .ports = {3000, 5173}, .kinds = {"Vite", "Node"}, .cpu = 0.25, .memory = 300'000'000,
            .diskReadRate = 2048, .diskWriteRate = 0,
            .servers = {server(200, "vite", true, 7500), server(201, "api")}, .oldestStart = kNow - 3720};
}

// Gives a list holding the value, or an empty list when the card has no figure with that label.
std::vector<std::string> stat(const P::ProjectCard& card, const std::string& label) {
    for (const auto& s : card.stats)
        if (s.label == label) return {s.value};
    return {};
}

} // namespace

TEST(ProjectsPresenter, ProjectCardWithItsFiguresAndServers) {
    SystemSnapshot s;
    s.projects = {shop()};
    s.devServers = s.projects[0].servers;
    const auto view = P::present(s, kNow);
    EXPECT_FALSE(view.empty);
    ASSERT_EQ(view.projects.size(), 1u);
    const auto& card = view.projects[0];
    EXPECT_EQ(card.key, "/src/shop");
    EXPECT_EQ(card.title, "shop");
    EXPECT_EQ(card.kinds, "Vite \u00B7 Node");
    EXPECT_EQ(card.rootPath, "/src/shop");
    // The order matters as well as the labels: the page's tests pick figures by position, memory
    // at 1 and ports at 3.
    std::vector<std::string> labels;
    for (const auto& st : card.stats) labels.push_back(st.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"CPU", "Memory", "Processes", "Ports", "Disk R/W", "Running for"}));
    EXPECT_EQ(stat(card, "CPU")[0], Formatters::cpu(0.25));
    EXPECT_EQ(stat(card, "Memory")[0], Formatters::bytes(300'000'000));
    // Counted from the three pids, not from the two servers.
    EXPECT_EQ(stat(card, "Processes")[0], "3");
    EXPECT_EQ(stat(card, "Ports")[0], ":3000 :5173");
    EXPECT_EQ(stat(card, "Disk R/W")[0], Formatters::rate(2048, RateUnit::bytes) + " / " + Formatters::rate(0, RateUnit::bytes));
    // oldestStart lies 3720 seconds before kNow: 3600 + 120, so 1h 2m.
    EXPECT_EQ(stat(card, "Running for")[0], "1h 2m");
    ASSERT_EQ(card.servers.size(), 2u);
    // An idle time of 7500 seconds is 2 * 3600 + 300, so "Idle 2h 5m". The name for the stop
    // button adds the server and its port, which tells apart buttons that would otherwise read
    // alike.
    EXPECT_EQ(card.servers[0], (P::ServerRow{.pid = 200, .name = "vite", .activity = "working", .idle = "Idle 2h 5m",
                                             .memory = Formatters::bytes(120'000'000),
                                             .stopName = "Stop\u2026 vite on port 5173"}));
    // No value at all for a busy server, as opposed to the bare "Idle " of an idle one whose time
    // is unknown.
    EXPECT_EQ(card.servers[1].idle, std::nullopt);
    EXPECT_TRUE(card.stopAll);
    // Every server is in the project: no other servers' card.
    EXPECT_TRUE(view.others.empty());
}

// Each case overrides the ports, start and servers of shop(); the other figures stay as they were
// and aren't checked again.
TEST(ProjectsPresenter, EdgesOfAProjectCard) {
    struct Case {
        const char* what;
        std::vector<uint16_t> ports;
        std::optional<Date> oldestStart;
        std::vector<DevServer> servers;
        std::string portsText, runningFor;
        bool stopAll;
        std::vector<std::optional<std::string>> idle;
    };
    // A missing start gives a dash, but a start equal to kNow gives "0s", so zero isn't taken for
    // unknown. 90000 seconds is 86400 + 3600, hence "1d 1h". "Stop all" needs two servers: one or
    // none leaves it off.
    const std::vector<Case> cases = {
        {"one server, no ports, start unknown", {}, std::nullopt, {server(200, "vite")}, "\u2014", "\u2014", false,
         {std::nullopt}},
        {"idle for an unknown time", {3000}, kNow - 30, {server(200, "vite", true)}, ":3000", "30s", false, {"Idle "}},
        {"no servers", {}, kNow, {}, "\u2014", "0s", false, {}},
        {"two servers", {3000, 5173}, kNow - 90000, {server(200, "a"), server(201, "b", true, 59)}, ":3000 :5173",
         "1d 1h", true, {std::nullopt, "Idle 59s"}},
    };
    for (const auto& c : cases) {
        // Adds the case's description to any failure inside the loop, as the line number alone
        // wouldn't tell which case failed.
        SCOPED_TRACE(c.what);
        ProjectSnapshot p = shop();
        p.ports = c.ports;
        p.oldestStart = c.oldestStart;
        p.servers = c.servers;
        SystemSnapshot s;
        s.projects = {p};
        // at(0) throws if no card was made, which fails the test instead of reading past the end.
        const auto card = P::present(s, kNow).projects.at(0);
        EXPECT_EQ(stat(card, "Ports")[0], c.portsText);
        EXPECT_EQ(stat(card, "Running for")[0], c.runningFor);
        EXPECT_EQ(card.stopAll, c.stopAll);
        std::vector<std::optional<std::string>> idle;
        for (const auto& r : card.servers) idle.push_back(r.idle);
        EXPECT_EQ(idle, c.idle);
    }
}

// A server is one of the others when its pid is in no project's pids. The view counts as empty
// when there are neither projects nor servers.
TEST(ProjectsPresenter, ServersOutsideEveryProjectAndTheEmptyState) {
    SystemSnapshot s;
    EXPECT_TRUE(P::present(s, kNow).empty);

    // A server alone, outside any project: not empty, listed under the other servers, no badge.
    s.devServers = {server(900, "http.server", true, 60)};
    auto view = P::present(s, kNow);
    EXPECT_FALSE(view.empty);
    EXPECT_TRUE(view.projects.empty());
    ASSERT_EQ(view.others.size(), 1u);
    EXPECT_EQ(view.others[0].pid, 900);
    // The server is idle and has been for 60 seconds, yet its row among the others gets no idle
    // text.
    EXPECT_EQ(view.others[0].idle, std::nullopt);
    EXPECT_EQ(view.others[0].stopName, "Stop\u2026 http.server on port 5173");
    // Two ports turn "port" into "ports" and are joined with a comma.
    s.devServers[0].ports = {8000, 8001};
    EXPECT_EQ(P::present(s, kNow).others[0].stopName, "Stop\u2026 http.server on ports 8000, 8001");

    // Beside a project: its servers stay in its card, the stray one only among the others. The
    // test is the project's pids, not the server's project key.
    s.projects = {shop()};
    // Pid 901 isn't among shop's 200, 201 and 202, so it lands among the others although its key
    // names the project. Pid 202 is left out of them by its pid alone, as shop() lists no such
    // server.
    DevServer stray = server(901, "rails");
    stray.projectKey = "/src/shop";
    s.devServers = {server(200, "vite"), stray, server(900, "http.server"), server(202, "worker")};
    view = P::present(s, kNow);
    std::vector<int32_t> others;
    for (const auto& r : view.others) others.push_back(r.pid);
    // In the order of devServers, where 901 comes before 900.
    EXPECT_EQ(others, (std::vector<int32_t>{901, 900}));
    for (const auto& r : view.projects[0].servers) EXPECT_NE(r.pid, 900);
}

// The optional list has three meanings: no value when there is no engine or it doesn't answer, an
// empty list when it answers with nothing running, and otherwise one row per container.
TEST(ProjectsPresenter, ContainersOnlyWhileTheEngineAnswers) {
    SystemSnapshot s;
    EXPECT_EQ(P::present(s, kNow).containers, std::nullopt) << "no engine";
    s.docker = DockerStatus{.socketPath = "/var/run/docker.sock", .error = "Docker isn't responding on its socket."};
    EXPECT_EQ(P::present(s, kNow).containers, std::nullopt) << "refused: no card, no error";

    s.docker = DockerStatus{.socketPath = "/run/user/1000/docker.sock", .reachable = true};
    auto view = P::present(s, kNow);
    ASSERT_TRUE(view.containers);
    EXPECT_TRUE(view.containers->empty()); // the card says "No containers running."
    // A page can therefore show its empty state and a containers card together.
    EXPECT_TRUE(view.empty) << "containers are no project";

    // The markup in the name has to come through unchanged, since how it is displayed is left to
    // the label. Two port mappings are joined with a comma.
    s.docker->containers = {{.id = "0123456789ab", .name = "<a href=x>y</a>", .image = "nginx:1.27", .state = "running",
                             .status = "Up 2 hours", .ports = {"8080\u219280", "8443\u2192443"}},
                            {.id = "ba9876543210", .name = "db", .image = "postgres:16", .status = "Exited (0)"}};
    view = P::present(s, kNow);
    ASSERT_EQ(view.containers->size(), 2u);
    EXPECT_EQ(view.containers->at(0), (P::ContainerRow{.id = "0123456789ab", .name = "<a href=x>y</a>",
                                                       .image = "nginx:1.27", .ports = "8080\u219280, 8443\u2192443",
                                                       .status = "Up 2 hours"}));
    // A container without ports gives an empty string, not the dash used for a project's ports.
    EXPECT_EQ(view.containers->at(1).ports, "");
}
