/*
 * Checks how loaded models are read from local Ollama and LM Studio servers and assigned to the
 * processes that own their ports. Two parsers turn an answer body into LoadedModels, or into
 * nullopt when the body is not a usable answer. aiModels picks the qualifying entries from a list
 * of listening ports, sends each an HTTP request and returns a map keyed by pid. Fake servers on
 * loopback record what they were asked, and their ports are passed in through AIServers, so no
 * fixed port is needed. A server that fails is missing from the map and does not disturb the
 * others.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "Collectors/AIServerCollector.h"
#include "Platform/Linux/FileRead.h"
#include "support/FakeHTTPServer.h"

using namespace quillmere;
using namespace quillmere::AIServerCollector;
using test::FakeHTTPServer;

namespace {

std::string fixture(const std::string& name) {
    // An unreadable fixture becomes empty text, so the test fails at its comparison instead of on
    // an empty optional.
    return FileRead::file(std::string(QUILLMERE_FIXTURES) + "/devservices/" + name).value_or("");
}

} // namespace

TEST(AIModelProbe, OllamaAnswers) {
    struct Case {
        const char* what;
        std::string body;
        std::optional<LoadedModels> expected;
    };
    // An empty LoadedModels means the server answered with nothing loaded, while nullopt means
    // there was no usable answer. Sizes are summed apart from names: 10 and 2.5 give 12, the
    // fraction dropped, although neither entry has a text name. 18446744073709551615 is already
    // the largest 64-bit value, so adding 1e30 must stop there and not wrap. A single entry that
    // is no object spoils the whole answer.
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
    // Models sit under "data" here and count when their state is exactly "loaded". A numeric id is
    // dropped but the answer still stands, so that case gives an empty result and not nullopt.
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
    auto ollama = FakeHTTPServer::onLoopback([](const std::string& request) {
        // The space after the path ends it, so a longer path or a query would get the 404 and
        // leave this server out of the result.
        if (request.starts_with("GET /api/ps ")) return FakeHTTPServer::Reply{FakeHTTPServer::http(fixture("ollama-ps.json"))};
        return FakeHTTPServer::Reply{FakeHTTPServer::http("{}", "404 Not Found")};
    });
    auto lmStudio = FakeHTTPServer::onLoopback([](const std::string& request) {
        if (request.starts_with("GET /api/v0/models ")) return FakeHTTPServer::Reply{FakeHTTPServer::http(fixture("lmstudio-models.json"))};
        return FakeHTTPServer::Reply{FakeHTTPServer::http("{}", "404 Not Found")};
    });
    ASSERT_TRUE(ollama && lmStudio);
    const AIServers servers{.ollamaPort = ollama->port(), .lmStudioPort = lmStudio->port()};

    // A proxy in the environment must not be used for loopback servers.
    const char* oldProxy = std::getenv("http_proxy");
    // Copied before setenv runs, because changing the environment may invalidate the pointer that
    // getenv returned.
    const std::string saved = oldProxy ? oldProxy : "";
    ::setenv("http_proxy", "http://127.0.0.1:9", 1);

    // Three of the six entries qualify: both for pid 10 and the TCP one for pid 20. The protocol,
    // the address and the port each rule out one of the rest.
    const std::vector<ListeningPort> listening = {
        {.port = ollama->port(), .address = "::1", .proto = "TCP", .pid = 10},          // asked at 127.0.0.1
        {.port = ollama->port(), .address = "127.0.0.1", .proto = "TCP", .pid = 10},    // same process again
        {.port = lmStudio->port(), .address = "*", .proto = "TCP", .pid = 20},
        {.port = lmStudio->port(), .address = "*", .proto = "UDP", .pid = 30},          // not TCP
        {.port = ollama->port(), .address = "192.168.1.20", .proto = "TCP", .pid = 40}, // an interface address
        {.port = 5173, .address = "127.0.0.1", .proto = "TCP", .pid = 50},              // not a model server
    };
    const AIModelMap models = aiModels(listening, servers);

    // Put back before the checks, since a failing ASSERT leaves the test at once and later tests
    // would inherit the dead proxy. A variable that was unset is removed again, not set to empty
    // text.
    if (oldProxy) ::setenv("http_proxy", saved.c_str(), 1);
    else ::unsetenv("http_proxy");

    // Pid 10 was asked twice but appears once, with 5.5 GB and not a doubled 11 GB.
    EXPECT_EQ(models, (AIModelMap{
                          {10, LoadedModels{{"llama3.1:8b", "nomic-embed-text:latest"}, 5'500'000'000ull}},
                          {20, LoadedModels{{"qwen2.5-7b-instruct"}}},
                      }));
    EXPECT_EQ(ollama->requests().size(), 2u) << "one request per qualifying entry";
    ASSERT_EQ(lmStudio->requests().size(), 1u);
    EXPECT_TRUE(lmStudio->requests()[0].starts_with("GET /api/v0/models HTTP/1.1\r\nHost: 127.0.0.1:"));
}

TEST(AIModelProbe, NoListenerNoRequest) {
    auto ollama = FakeHTTPServer::onLoopback(FakeHTTPServer::answering(fixture("ollama-ps.json")));
    ASSERT_TRUE(ollama);
    // Nothing in the lists below listens on port 1, so LM Studio is not asked either.
    const AIServers servers{.ollamaPort = ollama->port(), .lmStudioPort = 1};
    EXPECT_TRUE(aiModels({}, servers).empty());
    EXPECT_TRUE(aiModels({{.port = 8080, .address = "*", .proto = "TCP", .pid = 3}}, servers).empty());
    // Empty maps alone could also come from failed requests; this shows that none was sent.
    EXPECT_TRUE(ollama->requests().empty());
}

// An answer past the cap is that server being unavailable, whether its length was announced or
// not; it would be valid JSON if read to the end.
TEST(AIModelProbe, AnswerPastTheCapLeavesTheServerOut) {
    // The padding stands before the closing brace, so the body is 27 characters longer than
    // kMaxAnswer and is incomplete if cut at the cap.
    const std::string body = R"({"models": [{"name": "a"}])" + std::string(kMaxAnswer, ' ') + "}";
    auto announced = FakeHTTPServer::onLoopback(FakeHTTPServer::answering(body));
    // Without a Content-Length the end is known only when the connection closes, so the cap has to
    // hold while reading. The handler refers to body, which is declared before the servers and
    // therefore outlives them.
    auto unannounced = FakeHTTPServer::onLoopback([&](const std::string&) {
        return FakeHTTPServer::Reply{"HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n" + body};
    });
    auto small = FakeHTTPServer::onLoopback(FakeHTTPServer::answering(R"({"data": [{"id": "b", "state": "loaded"}]})"));
    ASSERT_TRUE(announced && unannounced && small);
    for (const auto* server : {announced.get(), unannounced.get()}) {
        const AIServers servers{.ollamaPort = server->port(), .lmStudioPort = small->port(), .timeout = 10};
        const AIModelMap models = aiModels({{.port = server->port(), .address = "*", .proto = "TCP", .pid = 1},
                                            {.port = small->port(), .address = "*", .proto = "TCP", .pid = 2}},
                                           servers);
        EXPECT_EQ(models.count(1), 0u);
        EXPECT_EQ(models.count(2), 1u) << "the other server is still asked";
    }
}

TEST(AIModelProbe, ServersThatFailAreLeftOut) {
    auto silent = FakeHTTPServer::onLoopback([](const std::string&) { return FakeHTTPServer::Reply{}; });
    auto broken = FakeHTTPServer::onLoopback([](const std::string&) {
        return FakeHTTPServer::Reply{FakeHTTPServer::http(R"({"error":"boom"})", "500 Internal Server Error")};
    });
    ASSERT_TRUE(silent && broken);

    // A port with nothing behind it: bind one, then let it go.
    uint16_t closedPort;
    {
        auto gone = FakeHTTPServer::onLoopback({});
        ASSERT_TRUE(gone);
        // Taken out now because gone is destroyed at the end of this block, which frees the port.
        closedPort = gone->port();
    }

    // The short timeout bounds the wait for the server that does not answer.
    const AIServers hung{.ollamaPort = silent->port(), .lmStudioPort = closedPort, .timeout = 0.3};
    EXPECT_TRUE(aiModels({{.port = silent->port(), .address = "127.0.0.1", .proto = "TCP", .pid = 7},
                          {.port = closedPort, .address = "127.0.0.1", .proto = "TCP", .pid = 8}},
                         hung)
                    .empty());
    // The request did arrive, so the empty map comes from the missing answer and not from a server
    // that was passed over.
    EXPECT_EQ(silent->requests().size(), 1u);

    const AIServers failing{.ollamaPort = broken->port(), .lmStudioPort = closedPort};
    EXPECT_TRUE(aiModels({{.port = broken->port(), .address = "0.0.0.0", .proto = "TCP", .pid = 9}}, failing).empty());
}
