/*
 * Exercises two probes for local development services, using fake servers in place of real ones.
 * The container probe picks a Unix socket from a list of candidates, asks it once and turns the
 * answer into a DockerStatus. The AI probe starts from the list of listening ports, asks those
 * that match a known model server over loopback HTTP, and returns loaded models keyed by process
 * id. The two treat failure differently: a failed engine is reported with an error text, while a
 * failed model server is simply absent from the map.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Collectors/DevServicesCollector.h"
#include "Platform/Linux/FileRead.h"
#include "support/FakeHTTPServer.h"
#include "support/TempDir.h"

using namespace quillmere;
using namespace quillmere::DevServicesCollector;
using test::FakeHTTPServer;

namespace {

// Returns empty text when the file can't be read. The parsers reject empty text, so a lost fixture
// makes the test fail instead of passing unnoticed.
std::string fixture(const std::string& name) {
    return FileRead::file(std::string(QUILLMERE_FIXTURES) + "/devservices/" + name).value_or("");
}

// Compared literally with the status, so a change to the wording in the collector has to be made
// here too.
const std::string kNotRespondingText = "Docker isn't responding on its socket.";

} // namespace

// ---- Container engine ----

TEST(ContainerProbe, AsksTheEngineOnceAndReadsEveryContainer) {
    test::TempDir dir;
    const std::string socket = dir / "docker.sock";
    auto engine = FakeHTTPServer::onUnixSocket(socket, FakeHTTPServer::answering(fixture("containers.json")));
    ASSERT_TRUE(engine);

    const DockerStatus status = docker({socket});

    // Asserted before indexing: with no request recorded, the next line would read past the end of
    // the list.
    ASSERT_EQ(engine->requests().size(), 1u);
    // Pins the whole request, including the all=1 that makes the engine list stopped containers as
    // well as running ones.
    EXPECT_EQ(engine->requests()[0], "GET /containers/json?all=1 HTTP/1.0\r\nHost: docker\r\n\r\n");

    EXPECT_EQ(status.socketPath, socket);
    EXPECT_TRUE(status.reachable);
    EXPECT_EQ(status.error, std::nullopt);
    ASSERT_EQ(status.containers.size(), 3u);

    // Equality covers each listed member at once. The ports show the two forms: 443 is exposed but
    // not published, while 8080 is published and leads by an arrow to 80 inside the container.
    const DockerContainer web{.id = "3f4e8a2b9c1d",
                              .name = "web-1",
                              .image = "nginx:1.25",
                              .state = "running",
                              .status = "Up 2 hours",
                              .ports = {"443", "8080\u219280"}, // IPv4 and IPv6 mapping once; no PrivatePort skipped
                              .project = "shop"};
    EXPECT_EQ(status.containers[0], web);

    const DockerContainer& db = status.containers[1];
    EXPECT_EQ(db.name, "db");
    // The order is by characters, not by number: 10000 and 15432 both start with 1 and come before
    // 9000.
    EXPECT_EQ(db.ports, (std::vector<std::string>{"10000", "15432\u21925432", "9000"})) << "text order";
    EXPECT_EQ(db.project, std::nullopt);

    // Members missing or of the wrong type fall back instead of dropping the container.
    const DockerContainer odd{.name = "container"};
    EXPECT_EQ(status.containers[2], odd);
}

TEST(ContainerProbe, AnswersThatAreNotAContainerList) {
    struct Case {
        const char* what;
        std::string answer;
        bool reachable;
    };
    // Each answer but the first must be refused as a whole. The 404 body is valid JSON but an
    // object, the third answer ends in a valid list but never closes its headers, and the fifth
    // has one good element beside a number.
    const std::vector<Case> cases = {
        {"an empty list", FakeHTTPServer::http("[]"), true},
        {"an engine error object", FakeHTTPServer::http(R"({"message":"page not found"})", "404 Not Found"), false},
        {"no blank line after the headers", "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n[]", false},
        {"a body that is not JSON", FakeHTTPServer::http("<html>busy</html>"), false},
        {"a list holding a non-object", FakeHTTPServer::http(R"([{"Id":"x"}, 3])"), false},
        {"an empty answer", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const std::string socket = dir / "docker.sock";
        // The handler refers to the loop's case, which is sound because the server is destroyed
        // before the next case begins.
        auto engine = FakeHTTPServer::onUnixSocket(socket, [&](const std::string&) {
            return FakeHTTPServer::Reply{c.answer};
        });
        ASSERT_TRUE(engine);
        const DockerStatus status = docker({socket});
        EXPECT_EQ(status.socketPath, socket);
        EXPECT_EQ(status.reachable, c.reachable);
        EXPECT_TRUE(status.containers.empty());
        // The error is set exactly when the engine is not reachable, so a caller may test either
        // one.
        EXPECT_EQ(status.error, c.reachable ? std::nullopt : std::optional<std::string>(kNotRespondingText));
    }
}

TEST(ContainerProbe, OnlyTheFirstExistingCandidateIsAsked) {
    test::TempDir dir;
    const std::string stale = dir / "stale.sock", live = dir / "live.sock", missing = dir / "missing.sock";
    // Leaves a socket file with no server behind it, as a stopped engine might.
    ASSERT_TRUE(FakeHTTPServer::makeStaleSocket(stale));
    auto engine = FakeHTTPServer::onUnixSocket(live, FakeHTTPServer::answering("[]"));
    ASSERT_TRUE(engine);

    // When no candidate exists there is no path to report, and an empty candidate list gives the
    // same result.
    EXPECT_EQ(docker({missing, dir / "also-missing.sock"}), DockerStatus::unavailable());
    EXPECT_EQ(docker({}), DockerStatus::unavailable());

    const DockerStatus refused = docker({missing, stale, live});
    EXPECT_EQ(refused, (DockerStatus{.socketPath = stale, .error = kNotRespondingText}));
    // The live engine stands later in the list and would have answered; an empty request log shows
    // that the search ended at the stale path.
    EXPECT_TRUE(engine->requests().empty()) << "a later candidate is not tried";

    const DockerStatus skipped = docker({missing, live, stale});
    EXPECT_EQ(skipped, (DockerStatus{.socketPath = live, .reachable = true}));
}

TEST(ContainerProbe, SocketPathTooLongForTheAddress) {
    test::TempDir dir;
    std::string folder = dir.path();
    while (folder.size() < 110) folder += "/very-long-folder-name";
    std::filesystem::create_directories(folder);
    const std::string socket = folder + "/docker.sock";
    // The path is made relative to the temporary folder: its length plus one also drops the slash.
    // An ordinary file is enough, as the length check fails before its type could matter.
    dir.write(socket.substr(dir.path().size() + 1), ""); // exists, so it is chosen
    // Guards the set-up: with a short path the calls below would fail too, but only because the
    // file is no socket.
    ASSERT_GT(socket.size(), kMaxSocketPath);

    EXPECT_EQ(unixSocketGET(kContainersPath, socket, 1), std::nullopt);
    // The path is reported in full although it could not be used.
    EXPECT_EQ(docker({socket}), (DockerStatus{.socketPath = socket, .error = kNotRespondingText}));
}

TEST(ContainerProbe, EngineThatHoldsTheConnectionOpen) {
    test::TempDir dir;
    const std::string socket = dir / "docker.sock";

    // Answers, then never closes: the receive time-out ends the read and the body is used.
    auto lingering = FakeHTTPServer::onUnixSocket(socket, [](const std::string&) {
        // The flag after the text holds the connection open, so the end of the answer can't be
        // seen from a close.
        return FakeHTTPServer::Reply{FakeHTTPServer::http(R"([{"Id":"abc"}])"), true};
    });
    ASSERT_TRUE(lingering);
    // Takes about a second, because the read ends only when the time-out runs out.
    auto body = unixSocketGET(kContainersPath, socket, 1);
    ASSERT_TRUE(body);
    EXPECT_EQ(*body, R"([{"Id":"abc"}])");
    // Stops the first server before its path is reused; the file is then removed because a bind to
    // an existing path fails.
    lingering.reset();
    std::filesystem::remove(socket);

    // Accepts and never answers: nothing but the time-out.
    auto silent = FakeHTTPServer::onUnixSocket(socket, [](const std::string&) { return FakeHTTPServer::Reply{}; });
    ASSERT_TRUE(silent);
    // Nothing was received, so there is no body to return. The call with 0.2 matters because a
    // receive time-out of zero means no limit on Linux, which is what cutting a fraction to whole
    // seconds would produce.
    EXPECT_EQ(unixSocketGET(kContainersPath, socket, 1), std::nullopt);
    // A time-out below one second still times out rather than waiting for ever.
    EXPECT_EQ(unixSocketGET(kContainersPath, socket, 0.2), std::nullopt);
}

TEST(ContainerProbe, AnswerPastTheCapIsCut) {
    test::TempDir dir;
    const std::string socket = dir / "docker.sock";
    // A list holding nothing but blanks would parse as empty if it were read whole, so the error
    // expected at the end proves that it was cut.
    std::string huge = "[" + std::string(kMaxAnswer + 1'000'000, ' ') + "]";
    auto engine = FakeHTTPServer::onUnixSocket(socket, [&](const std::string&) {
        return FakeHTTPServer::Reply{FakeHTTPServer::http(huge)};
    });
    ASSERT_TRUE(engine);

    auto body = unixSocketGET(kContainersPath, socket, 2);
    ASSERT_TRUE(body);
    // The size is checked between chunks, so the answer may pass the cap by less than one receive
    // buffer.
    EXPECT_LT(body->size(), kMaxAnswer + kReceiveBuffer) << "stops after the chunk that passes the cap";
    // The lower bound shows that reading went on up to the cap; the allowance of 200 is for
    // headers taken off the front.
    EXPECT_GT(body->size(), kMaxAnswer - 200);

    EXPECT_EQ(docker({socket}).error, kNotRespondingText);
}

TEST(ContainerProbe, CandidatesFromTheEnvironment) {
    Env env = Env::make("/home/ada", {}, {}, {}, {}, "/run/user/1000");
    // The order is the order of preference, since docker() asks only the first path that exists.
    EXPECT_EQ(dockerSocketCandidates(env), (std::vector<std::string>{
                                               "/run/user/1000/docker.sock",
                                               "/home/ada/.docker/desktop/docker.sock",
                                               "/var/run/docker.sock",
                                               "/run/user/1000/podman/podman.sock",
                                               "/home/ada/.colima/default/docker.sock",
                                           }));

    env.dockerHost = "unix:///srv/engine.sock";
    // The scheme is stripped and the remaining path keeps its leading slash.
    EXPECT_EQ(dockerSocketCandidates(env).front(), "/srv/engine.sock");

    // A TCP engine is not ours to ask; without a runtime folder its two candidates go.
    Env plain = Env::make("/home/ada");
    plain.dockerHost = "tcp://127.0.0.1:2375";
    EXPECT_EQ(dockerSocketCandidates(plain), (std::vector<std::string>{
                                                 "/home/ada/.docker/desktop/docker.sock",
                                                 "/var/run/docker.sock",
                                                 "/home/ada/.colima/default/docker.sock",
                                             }));
}

// ---- Local AI servers ----

TEST(AIModelProbe, OllamaAnswers) {
    struct Case {
        const char* what;
        std::string body;
        std::optional<LoadedModels> expected;
    };
    // No value means the text is not an Ollama answer, while an empty LoadedModels means a server
    // with nothing loaded. Names and sizes are taken separately: a model without a text name still
    // adds its size, and 10 with 2.5 totals 12 because the fraction is dropped.
    // 18446744073709551615 is already the 64-bit maximum, so adding 1e30 must stay there and not
    // wrap round to a small total.
    const std::vector<Case> cases = {
        {"two models with sizes", fixture("ollama-ps.json"),
         LoadedModels{{"llama3.1:8b", "nomic-embed-text:latest"}, 5'500'000'000ull}},
        {"nothing loaded", R"({"models": []})", LoadedModels{}},
        {"no sizes", R"({"models": [{"name": "a"}, {"name": "b", "size": "big"}]})", LoadedModels{{"a", "b"}}},
        {"an unnamed model still counts its size", R"({"models": [{"size": 10}, {"name": 5, "size": 2.5}]})",
         LoadedModels{{}, 12}},
        {"a negative size counts nothing", R"({"models": [{"name": "a", "size": -4}]})", LoadedModels{{"a"}}},
        {"sizes past 64 bits saturate", R"({"models": [{"size": 18446744073709551615}, {"size": 1e30}]})",
         LoadedModels{{}, UINT64_MAX}},
        {"an error object", R"({"error": "server busy"})", std::nullopt},
        {"models not an array of objects", R"({"models": [{"name": "a"}, "b"]})", std::nullopt},
        {"not JSON", "Internal Server Error", std::nullopt},
        {"a top-level array", "[]", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ollamaModels(c.body), c.expected) << c.what;
}

TEST(AIModelProbe, LMStudioAnswers) {
    struct Case {
        const char* what;
        std::string body;
        std::optional<LoadedModels> expected;
    };
    // The state must match "loaded" exactly, including case. A loaded model whose id is not text
    // is skipped, yet the answer stays valid and gives an empty result, while a missing data
    // member gives none.
    const std::vector<Case> cases = {
        {"one of three loaded; capital Loaded does not count", fixture("lmstudio-models.json"),
         LoadedModels{{"qwen2.5-7b-instruct"}}},
        {"a loaded model without a text id", R"({"data": [{"id": 4, "state": "loaded"}]})", LoadedModels{}},
        {"sizes are not read", R"({"data": [{"id": "m", "state": "loaded", "size": 100}]})", LoadedModels{{"m"}}},
        {"no data", R"({"object": "list"})", std::nullopt},
        {"not JSON", "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(lmStudioModels(c.body), c.expected) << c.what;
}

TEST(AIModelProbe, AsksOnlyTheListeningServersAtTheLoopbackAddress) {
    // Any other path gets a 404, so a wrong request path would show up as missing models.
    auto ollama = FakeHTTPServer::onLoopback([](const std::string& request) {
        if (request.starts_with("GET /api/ps ")) return FakeHTTPServer::Reply{FakeHTTPServer::http(fixture("ollama-ps.json"))};
        return FakeHTTPServer::Reply{FakeHTTPServer::http("{}", "404 Not Found")};
    });
    auto lmStudio = FakeHTTPServer::onLoopback([](const std::string& request) {
        if (request.starts_with("GET /api/v0/models ")) return FakeHTTPServer::Reply{FakeHTTPServer::http(fixture("lmstudio-models.json"))};
        return FakeHTTPServer::Reply{FakeHTTPServer::http("{}", "404 Not Found")};
    });
    ASSERT_TRUE(ollama && lmStudio);
    // The fake servers listen on whatever ports they were given, so the ports are passed in and
    // the standard ones are not used.
    const AIServers servers{.ollamaPort = ollama->port(), .lmStudioPort = lmStudio->port()};

    // A proxy in the environment must not be used for loopback servers.
    const char* oldProxy = std::getenv("http_proxy");
    // Copied at once, because the pointer from getenv may no longer be valid after setenv changes
    // the variable.
    const std::string saved = oldProxy ? oldProxy : "";
    ::setenv("http_proxy", "http://127.0.0.1:9", 1);

    // Three of the six entries qualify: both for process 10 and the TCP one for process 20. Each
    // of the others fails on one point only, namely the protocol, the address or the port, so each
    // rule is tested by itself.
    const std::vector<ListeningPort> listening = {
        {.port = ollama->port(), .address = "::1", .proto = "TCP", .pid = 10},          // asked at 127.0.0.1
        {.port = ollama->port(), .address = "127.0.0.1", .proto = "TCP", .pid = 10},    // same process again
        {.port = lmStudio->port(), .address = "*", .proto = "TCP", .pid = 20},
        {.port = lmStudio->port(), .address = "*", .proto = "UDP", .pid = 30},          // not TCP
        {.port = ollama->port(), .address = "192.168.1.20", .proto = "TCP", .pid = 40}, // an interface address
        {.port = 5173, .address = "127.0.0.1", .proto = "TCP", .pid = 50},              // not a model server
    };
    const AIModelMap models = aiModels(listening, servers);

    // Put back before the checks, since a failing ASSERT leaves the test early and would let the
    // changed proxy leak into later tests. A variable that was unset is removed, not left empty.
    if (oldProxy) ::setenv("http_proxy", saved.c_str(), 1);
    else ::unsetenv("http_proxy");

    // The map is keyed by process id, so the two entries for process 10 end up as one. Its size is
    // the fixture's total over both models.
    EXPECT_EQ(models, (AIModelMap{
                          {10, LoadedModels{{"llama3.1:8b", "nomic-embed-text:latest"}, 5'500'000'000ull}},
                          {20, LoadedModels{{"qwen2.5-7b-instruct"}}},
                      }));
    // Entries are not merged before asking: the two addresses of process 10 cause two requests.
    EXPECT_EQ(ollama->requests().size(), 2u) << "one request per qualifying entry";
    ASSERT_EQ(lmStudio->requests().size(), 1u);
    EXPECT_TRUE(lmStudio->requests()[0].starts_with("GET /api/v0/models HTTP/1.1\r\nHost: 127.0.0.1:"));
}

TEST(AIModelProbe, NoListenerNoRequest) {
    auto ollama = FakeHTTPServer::onLoopback(FakeHTTPServer::answering(fixture("ollama-ps.json")));
    ASSERT_TRUE(ollama);
    // Port 1 is not in either list below, so the LM Studio side can't cause a request.
    const AIServers servers{.ollamaPort = ollama->port(), .lmStudioPort = 1};
    EXPECT_TRUE(aiModels({}, servers).empty());
    EXPECT_TRUE(aiModels({{.port = 8080, .address = "*", .proto = "TCP", .pid = 3}}, servers).empty());
    // The Ollama server is running and would answer, so an empty log proves that the port list
    // alone decides who is asked.
    EXPECT_TRUE(ollama->requests().empty());
}

// An answer past the cap is that server being unavailable, whether its length was announced or
// not; it would be valid JSON if read to the end.
TEST(AIModelProbe, AnswerPastTheCapLeavesTheServerOut) {
    // The padding alone is as long as the cap, so the text around it takes the body past the
    // limit.
    const std::string body = R"({"models": [{"name": "a"}])" + std::string(kMaxAnswer, ' ') + "}";
    auto announced = FakeHTTPServer::onLoopback(FakeHTTPServer::answering(body));
    auto unannounced = FakeHTTPServer::onLoopback([&](const std::string&) {
        // Built by hand without a Content-Length, so the client learns the size only while reading
        // and has to stop by its own count.
        return FakeHTTPServer::Reply{"HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n" + body};
    });
    auto small = FakeHTTPServer::onLoopback(FakeHTTPServer::answering(R"({"data": [{"id": "b", "state": "loaded"}]})"));
    ASSERT_TRUE(announced && unannounced && small);
    for (const auto* server : {announced.get(), unannounced.get()}) {
        // The generous time-out leaves the cap as the reason for the missing entry and not a slow
        // transfer.
        const AIServers servers{.ollamaPort = server->port(), .lmStudioPort = small->port(), .timeout = 10};
        const AIModelMap models = aiModels({{.port = server->port(), .address = "*", .proto = "TCP", .pid = 1},
                                            {.port = small->port(), .address = "*", .proto = "TCP", .pid = 2}},
                                           servers);
        // The process must be absent, not present with an empty model list, which would mean a
        // working server with nothing loaded.
        EXPECT_EQ(models.count(1), 0u);
        EXPECT_EQ(models.count(2), 1u) << "the other server is still asked";
    }
}

TEST(AIModelProbe, ServersThatFailAreLeftOut) {
    auto silent = FakeHTTPServer::onLoopback([](const std::string&) { return FakeHTTPServer::Reply{}; });
    auto broken = FakeHTTPServer::onLoopback([](const std::string&) {
        // The body is valid JSON, but the answer is still a failure and gives no entry.
        return FakeHTTPServer::Reply{FakeHTTPServer::http(R"({"error":"boom"})", "500 Internal Server Error")};
    });
    ASSERT_TRUE(silent && broken);

    // A port with nothing behind it: bind one, then let it go.
    uint16_t closedPort;
    {
        auto gone = FakeHTTPServer::onLoopback({});
        ASSERT_TRUE(gone);
        // The number is read while the server still holds the port; leaving the block destroys the
        // server, so later connections there find no listener.
        closedPort = gone->port();
    }

    // Two kinds of failure in one call: one server takes the request and stays silent for 0.3
    // seconds, the other has nothing listening.
    const AIServers hung{.ollamaPort = silent->port(), .lmStudioPort = closedPort, .timeout = 0.3};
    EXPECT_TRUE(aiModels({{.port = silent->port(), .address = "127.0.0.1", .proto = "TCP", .pid = 7},
                          {.port = closedPort, .address = "127.0.0.1", .proto = "TCP", .pid = 8}},
                         hung)
                    .empty());
    // The request did arrive, so the empty result comes from the time-out and not from the entry
    // being passed over.
    EXPECT_EQ(silent->requests().size(), 1u);

    const AIServers failing{.ollamaPort = broken->port(), .lmStudioPort = closedPort};
    EXPECT_TRUE(aiModels({{.port = broken->port(), .address = "0.0.0.0", .proto = "TCP", .pid = 9}}, failing).empty());
}
