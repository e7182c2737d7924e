/*
 * Runs the container engine probe against fake HTTP servers on Unix sockets in temporary folders.
 * docker() takes candidate paths, settles on the first that exists, sends one request and turns
 * the JSON list into a DockerStatus. unixSocketGET is also called directly, where the time-out,
 * the size cap or the path length is the point. The last test covers how the candidate list is
 * built, whose order matters because later paths are not tried after a failure.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Collectors/ContainerEngineCollector.h"
#include "Platform/Linux/FileRead.h"
#include "support/FakeHTTPServer.h"
#include "support/TempDir.h"

using namespace quillmere;
using namespace quillmere::ContainerEngineCollector;
using test::FakeHTTPServer;

namespace {

// A missing fixture gives empty text, so it shows up as a failed expectation on the answer and not
// as a file error.
std::string fixture(const std::string& name) {
    return FileRead::file(std::string(QUILLMERE_FIXTURES) + "/devservices/" + name).value_or("");
}

// The same text covers a refused connection, a path that is too long and an answer that can't be
// used, so callers can't tell these apart by it.
const std::string kNotRespondingText = "Docker isn't responding on its socket.";

} // namespace

TEST(ContainerProbe, AsksTheEngineOnceAndReadsEveryContainer) {
    test::TempDir dir;
    const std::string socket = dir / "docker.sock";
    auto engine = FakeHTTPServer::onUnixSocket(socket, FakeHTTPServer::answering(fixture("containers.json")));
    ASSERT_TRUE(engine);

    const DockerStatus status = docker({socket});

    ASSERT_EQ(engine->requests().size(), 1u);
    // The request is compared byte for byte. HTTP/1.0 lets the end of the connection mark the end
    // of the body and keeps the server from sending it in chunks.
    EXPECT_EQ(engine->requests()[0], "GET /containers/json?all=1 HTTP/1.0\r\nHost: docker\r\n\r\n");

    EXPECT_EQ(status.socketPath, socket);
    EXPECT_TRUE(status.reachable);
    EXPECT_EQ(status.error, std::nullopt);
    ASSERT_EQ(status.containers.size(), 3u);

    // A published port reads as public, arrow, private; the escape takes exactly four hex digits,
    // so the text after 8080 is an arrow followed by 80. A port that isn't published, such as 443,
    // stands alone.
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
    // Ports are sorted as strings, so 9000 comes last because its first character is greater than
    // 1.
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
    // Only a well-formed JSON array of objects counts as reachable. One bad element rejects the
    // whole list, so the container with Id x is not kept either. An empty list is a good answer
    // and must not be reported as an error.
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
        // A fresh folder each time round leaves the socket path free for the next server to bind.
        test::TempDir dir;
        const std::string socket = dir / "docker.sock";
        auto engine = FakeHTTPServer::onUnixSocket(socket, [&](const std::string&) {
            return FakeHTTPServer::Reply{c.answer};
        });
        ASSERT_TRUE(engine);
        const DockerStatus status = docker({socket});
        EXPECT_EQ(status.socketPath, socket);
        EXPECT_EQ(status.reachable, c.reachable);
        EXPECT_TRUE(status.containers.empty());
        EXPECT_EQ(status.error, c.reachable ? std::nullopt : std::optional<std::string>(kNotRespondingText));
    }
}

TEST(ContainerProbe, OnlyTheFirstExistingCandidateIsAsked) {
    test::TempDir dir;
    const std::string stale = dir / "stale.sock", live = dir / "live.sock", missing = dir / "missing.sock";
    // The socket file exists but nothing answers on it. Existence alone decides the choice, so
    // this path is picked and then fails.
    ASSERT_TRUE(FakeHTTPServer::makeStaleSocket(stale));
    auto engine = FakeHTTPServer::onUnixSocket(live, FakeHTTPServer::answering("[]"));
    ASSERT_TRUE(engine);

    EXPECT_EQ(docker({missing, dir / "also-missing.sock"}), DockerStatus::unavailable());
    EXPECT_EQ(docker({}), DockerStatus::unavailable());

    const DockerStatus refused = docker({missing, stale, live});
    // The chosen path stays in the status with the error, which shows which engine failed.
    EXPECT_EQ(refused, (DockerStatus{.socketPath = stale, .error = kNotRespondingText}));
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
    dir.write(socket.substr(dir.path().size() + 1), ""); // exists, so it is chosen
    // Linux holds a socket address path in 108 bytes. The folder has at least 110 characters and
    // the file name adds 12, so the limit is surely passed.
    ASSERT_GT(socket.size(), kMaxSocketPath);

    // The request fails outright; a shortened path could name a different socket.
    EXPECT_EQ(unixSocketGET(kContainersPath, socket, 1), std::nullopt);
    EXPECT_EQ(docker({socket}), (DockerStatus{.socketPath = socket, .error = kNotRespondingText}));
}

TEST(ContainerProbe, EngineThatHoldsTheConnectionOpen) {
    test::TempDir dir;
    const std::string socket = dir / "docker.sock";

    // Answers, then never closes: the receive time-out ends the read and the body is used.
    auto lingering = FakeHTTPServer::onUnixSocket(socket, [](const std::string&) {
        // The second member set to true keeps the connection open after the answer is sent.
        return FakeHTTPServer::Reply{FakeHTTPServer::http(R"([{"Id":"abc"}])"), true};
    });
    ASSERT_TRUE(lingering);
    auto body = unixSocketGET(kContainersPath, socket, 1);
    ASSERT_TRUE(body);
    EXPECT_EQ(*body, R"([{"Id":"abc"}])");
    lingering.reset();
    // The old server and its socket file must both be gone, since binding to a path that still
    // exists fails.
    std::filesystem::remove(socket);

    // Accepts and never answers: nothing but the time-out.
    auto silent = FakeHTTPServer::onUnixSocket(socket, [](const std::string&) { return FakeHTTPServer::Reply{}; });
    ASSERT_TRUE(silent);
    // With no bytes received the time-out gives no result, unlike above, where a complete body had
    // already arrived.
    EXPECT_EQ(unixSocketGET(kContainersPath, socket, 1), std::nullopt);
    // A time-out below one second still times out rather than waiting for ever.
    EXPECT_EQ(unixSocketGET(kContainersPath, socket, 0.2), std::nullopt);
}

TEST(ContainerProbe, AnswerPastTheCapIsCut) {
    test::TempDir dir;
    const std::string socket = dir / "docker.sock";
    // Blank padding keeps this a valid empty array if read to its end, so a rejection can only
    // come from the cut.
    std::string huge = "[" + std::string(kMaxAnswer + 1'000'000, ' ') + "]";
    auto engine = FakeHTTPServer::onUnixSocket(socket, [&](const std::string&) {
        return FakeHTTPServer::Reply{FakeHTTPServer::http(huge)};
    });
    ASSERT_TRUE(engine);

    auto body = unixSocketGET(kContainersPath, socket, 2);
    ASSERT_TRUE(body);
    EXPECT_LT(body->size(), kMaxAnswer + kReceiveBuffer) << "stops after the chunk that passes the cap";
    // The cap also counts the header bytes, which are not part of the body; 200 leaves room for
    // them.
    EXPECT_GT(body->size(), kMaxAnswer - 200);

    // The cut loses the closing bracket, so the text no longer parses and the engine counts as not
    // responding.
    EXPECT_EQ(docker({socket}).error, kNotRespondingText);
}

TEST(ContainerProbe, CandidatesFromTheEnvironment) {
    Env env = Env::make("/home/ada", {}, {}, {}, {}, "/run/user/1000");
    EXPECT_EQ(dockerSocketCandidates(env), (std::vector<std::string>{
                                               "/run/user/1000/docker.sock",
                                               "/home/ada/.docker/desktop/docker.sock",
                                               "/var/run/docker.sock",
                                               "/run/user/1000/podman/podman.sock",
                                               "/home/ada/.colima/default/docker.sock",
                                           }));

    env.dockerHost = "unix:///srv/engine.sock";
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
