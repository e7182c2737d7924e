#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Engine/SystemTick.h"
#include "Platform/Linux/FileRead.h"
#include "support/Children.h"
#include "support/FakeHTTPServer.h"
#include "support/TempDir.h"

namespace quillmere::test {

inline std::string devServicesFixture(const std::string& name) {
    return std::string(QUILLMERE_FIXTURES) + "/devservices/" + name;
}

// Two TCP ports on 127.0.0.1 that nothing listens on right now, and never the same one: each
// probe stays bound until both are chosen, as a port just closed may be handed out again.
inline std::pair<uint16_t, uint16_t> freeLoopbackPorts() {
    uint16_t ports[2] = {0, 0};
    int fds[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
        fds[i] = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fds[i] >= 0 && ::bind(fds[i], reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fds[i], reinterpret_cast<sockaddr*>(&address), &length) == 0)
            ports[i] = ntohs(address.sin_port);
    }
    for (const int fd : fds)
        if (fd >= 0) ::close(fd);
    return {ports[0], ports[1]};
}

inline bool acceptsOnLoopback(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) ::close(fd);
    return ok;
}

// The developer services of a small machine, all real: a project folder (package.json, .git)
// with Python's http.server running in it on 127.0.0.1, a model server named "ollama" answering
// /api/ps from the fixture, and a container engine on a unix socket answering with the fixture's
// containers. `tick()` reads the machine as the engine does, with the projects, ports and AI pages
// shown.
struct DevPeers {
    TempDir dir;
    std::string project = dir / "shop";
    std::pair<uint16_t, uint16_t> ports = freeLoopbackPorts();
    uint16_t serverPort = ports.first;
    uint16_t ollamaPort = ports.second;
    std::unique_ptr<WaitingChild> server;
    std::unique_ptr<WaitingChild> ollama;
    std::unique_ptr<FakeHTTPServer> engine;
    SystemTick system;
    double t = 0;

    DevPeers()
        : system(FsRoot{}, DeveloperTick::Sources{.dockerSockets = {dir / "docker.sock"},
                                                  .aiServers = {.ollamaPort = ollamaPort, .lmStudioPort = 1, .timeout = 3},
                                                  .busctl = dir / "no-busctl"}) {
        dir.write("shop/package.json", "{\"name\": \"shop\"}\n");
        std::filesystem::create_directories(project + "/.git");
        server = std::make_unique<WaitingChild>(
            std::vector<std::string>{"/usr/bin/python3", "-m", "http.server", std::to_string(serverPort), "--bind",
                                     "127.0.0.1"},
            project);
        // Copies in the bare temporary folder, run from there: a path into the source tree among its
        // arguments would put the model server in this repository's project.
        const std::string ollamaProgram = dir / "bin/ollama";
        const std::string ollamaAnswer = dir / "bin/ollama-ps.json";
        std::filesystem::create_directories(dir / "bin");
        std::filesystem::copy_file(devServicesFixture("stand-ins/ollama"), ollamaProgram);
        std::filesystem::copy_file(devServicesFixture("ollama-ps.json"), ollamaAnswer);
        std::filesystem::permissions(ollamaProgram, std::filesystem::perms::owner_all);
        ollama = std::make_unique<WaitingChild>(
            std::vector<std::string>{ollamaProgram, std::to_string(ollamaPort), ollamaAnswer}, dir.path());
        engine = FakeHTTPServer::onUnixSocket(
            dir / "docker.sock",
            FakeHTTPServer::answering(FileRead::file(devServicesFixture("containers.json")).value_or("")));
    }

    // Both servers accept connections.
    bool up(int seconds = 15) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (acceptsOnLoopback(serverPort) && acceptsOnLoopback(ollamaPort)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // One tick as the engine makes it, every slower reading due, the window showing the developer
    // pages.
    SystemSnapshot tick() {
        t += 1;
        TickFrame frame{.now = Clock::now(), .t = t, .interval = t > 1 ? 1.0 : 0.0,
                        .demand = {.windowVisible = true, .pages = {"projects", "ports", "ai"}}};
        frame.due = [](const std::string&, double) { return true; };
        return system.build(frame);
    }

    // Ticks until `ready` holds of a snapshot (the servers' names and models take a moment to
    // show), at most `seconds`; the last snapshot read.
    SystemSnapshot tickUntil(const std::function<bool(const SystemSnapshot&)>& ready, int seconds = 15) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        SystemSnapshot s = tick();
        while (!ready(s) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            s = tick();
        }
        return s;
    }
};

} // namespace quillmere::test
