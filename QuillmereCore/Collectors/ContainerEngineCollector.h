#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Models/DockerStatus.h"
#include "Platform/Linux/Env.h"

// The container engine behind its unix socket. Stateless; callable from any thread.
namespace quillmere::ContainerEngineCollector {

inline constexpr const char* kContainersPath = "/containers/json?all=1";
inline constexpr double kDockerTimeout = 2.0;
inline constexpr size_t kReceiveBuffer = 16'384;
inline constexpr size_t kMaxAnswer = 8'388'608; // reading stops after the chunk that passes this
inline constexpr size_t kMaxSocketPath = 103;
inline constexpr const char* kNotResponding = "Docker isn't responding on its socket.";

// Where an engine may listen, in the order tried: DOCKER_HOST when it names a unix socket, the
// rootless engine, Docker Desktop, the system engine, Podman's compatible API, Colima.
std::vector<std::string> dockerSocketCandidates(const Env& env = Env::current());

// The container list from the first candidate that exists; only that one is asked. No candidate
// is `DockerStatus::unavailable()`; any trouble with the one asked is an unreachable status with
// the error text. Blocks for the exchange (at most about 2 s per stalled send or receive).
DockerStatus docker();
DockerStatus docker(const std::vector<std::string>& candidates);

// The whole request for a path: an HTTP/1.0 GET with the one Host header.
std::string request(std::string_view path);

// One HTTP/1.0 GET over a unix stream socket: the bytes after the first blank line of the
// answer, undecoded; absent on any failure or when the answer has no blank line. The time limit
// applies to each blocked send or receive, in whole seconds (at least one).
std::optional<std::string> unixSocketGET(const std::string& path, const std::string& socketPath, double timeout);

// The status for an answer body (absent: the exchange failed) read from `socketPath`.
DockerStatus containerList(const std::string& socketPath, const std::optional<std::string>& body);

} // namespace quillmere::ContainerEngineCollector
