/*
 * Asks a container engine for its containers over a unix socket and turns the JSON answer into a
 * DockerStatus. docker picks the first candidate path that exists, unixSocketGET does the exchange
 * and returns the body, and containerList decodes it, one container call per element. A failed
 * exchange travels on as an absent body, so containerList handles it together with unreadable
 * JSON.
 */
#include "Collectors/ContainerEngineCollector.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>

#include "Platform/Linux/UniqueFd.h"
#include "Utilities/JSONMember.h"

namespace quillmere::ContainerEngineCollector {

using nlohmann::json;

namespace {

// True for whatever stat can reach at the path, socket or not; whether an engine answers only
// shows at connect.
bool exists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// The first `count` characters (code points, not bytes) of a UTF-8 text.
std::string prefixCharacters(const std::string& text, size_t count) {
    size_t i = 0;
    for (size_t seen = 0; i < text.size() && seen < count; ++seen) {
        // Step over the lead byte, then over its continuation bytes (10xxxxxx), so the cut falls
        // between characters.
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return text.substr(0, i);
}

std::string textMember(const json& object, const char* key) { return JSONMember::text(object, key).value_or(""); }

DockerContainer container(const json& object) {
    DockerContainer c;
    c.id = prefixCharacters(textMember(object, "Id"), 12);

    // Stays when Names is missing or empty; otherwise the first name replaces it without its
    // leading slash, "/web" becoming "web".
    c.name = "container";
    if (auto names = object.find("Names"); names != object.end() && JSONMember::isArrayOf(*names, &json::is_string) &&
                                           !names->empty()) {
        std::string first = names->front().get<std::string>();
        if (first.starts_with("/")) first.erase(0, 1);
        c.name = std::move(first);
    }

    c.image = textMember(object, "Image");
    c.state = textMember(object, "State");
    c.status = textMember(object, "Status");

    if (auto ports = object.find("Ports"); ports != object.end() && JSONMember::isArrayOf(*ports, &json::is_object)) {
        for (const auto& port : *ports) {
            auto privatePort = port.find("PrivatePort");
            // Without a whole-number private port there is nothing to show, so only this entry is
            // skipped.
            if (privatePort == port.end() || !privatePort->is_number_integer()) continue;
            auto publicPort = port.find("PublicPort");
            // A published port reads public→private, as in "8080→80"; an unpublished one is just
            // "80".
            if (publicPort != port.end() && publicPort->is_number_integer())
                c.ports.push_back(fmt::format("{}\u2192{}", publicPort->get<int64_t>(), privatePort->get<int64_t>()));
            else
                c.ports.push_back(fmt::format("{}", privatePort->get<int64_t>()));
        }
        // std::unique drops only equal neighbours, so the sort must come first. A port bound on
        // both IPv4 and IPv6 would otherwise show twice. The order is that of text: "443" comes
        // before "80".
        std::sort(c.ports.begin(), c.ports.end());
        c.ports.erase(std::unique(c.ports.begin(), c.ports.end()), c.ports.end());
    }

    // A single label that is not a string makes the whole map ignored, and project keeps its
    // default.
    if (auto labels = object.find("Labels"); labels != object.end() && labels->is_object() &&
                                             std::all_of(labels->begin(), labels->end(),
                                                         [](const json& v) { return v.is_string(); })) {
        if (auto project = labels->find("com.docker.compose.project"); project != labels->end())
            c.project = project->get<std::string>();
    }
    return c;
}

} // namespace

std::vector<std::string> dockerSocketCandidates(const Env& env) {
    std::vector<std::string> out;
    if (env.dockerHost.starts_with("unix://") && env.dockerHost.size() > 7) out.push_back(env.dockerHost.substr(7));
    if (!env.runtimeDir.empty()) out.push_back(env.runtimeDir + "/docker.sock");
    out.push_back(env.home + "/.docker/desktop/docker.sock");
    out.push_back("/var/run/docker.sock");
    if (!env.runtimeDir.empty()) out.push_back(env.runtimeDir + "/podman/podman.sock");
    out.push_back(env.home + "/.colima/default/docker.sock");
    return out;
}

DockerStatus docker() {
    // Built on the first call and kept, so later changes to the environment do not alter the list.
    static const std::vector<std::string> candidates = dockerSocketCandidates();
    return docker(candidates);
}

DockerStatus docker(const std::vector<std::string>& candidates) {
    auto socket = std::find_if(candidates.begin(), candidates.end(), exists);
    if (socket == candidates.end()) return DockerStatus::unavailable();
    return containerList(*socket, unixSocketGET(kContainersPath, *socket, kDockerTimeout));
}

std::string request(std::string_view path) {
    // With HTTP/1.0 the server closes the connection after its answer, which is how the receive
    // loop finds the end. It also rules out chunked encoding, which unixSocketGET would not undo.
    return fmt::format("GET {} HTTP/1.0\r\nHost: docker\r\n\r\n", path);
}

std::optional<std::string> unixSocketGET(const std::string& path, const std::string& socketPath, double timeout) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return std::nullopt;

    // Whole seconds; a zero time-out would mean "wait forever", so at least one.
    timeval limit{};
    // Fractions are dropped, so 2.9 gives 2 s. NaN, infinity and values under 1 give 1 s, and the
    // ceiling of one day keeps the cast in range.
    limit.tv_sec = std::isfinite(timeout) && timeout >= 1 ? static_cast<time_t>(std::min(timeout, 86400.0)) : 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a small fixed array, so the length must be checked before the memcpy. An
    // embedded NUL would make the kernel see a shorter path.
    if (socketPath.empty() || socketPath.size() > kMaxSocketPath || socketPath.find('\0') != std::string::npos)
        return std::nullopt;
    std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return std::nullopt;

    // One send; MSG_NOSIGNAL so an engine that hung up cannot kill us with SIGPIPE.
    const std::string bytes = request(path);
    ssize_t sent;
    do sent = ::send(fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent < 1) return std::nullopt;

    std::string answer;
    char buffer[kReceiveBuffer];
    while (answer.size() <= kMaxAnswer) {
        const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
        // A signal interrupted the wait before any data came, so read again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break; // closed, failed or timed out: use what arrived
        answer.append(buffer, static_cast<size_t>(n));
    }

    // The first blank line ends the headers. The HTTP status is not looked at: an error body is a
    // JSON object, not an array, and so ends up as an error in containerList.
    auto end = answer.find("\r\n\r\n");
    if (end == std::string::npos) return std::nullopt;
    return answer.substr(end + 4);
}

DockerStatus containerList(const std::string& socketPath, const std::optional<std::string>& body) {
    DockerStatus status{.socketPath = socketPath};
    // An absent body is given the same discarded value that parse, with exceptions off, returns
    // for bad JSON, so the one test below catches both.
    const json list = body ? json::parse(*body, nullptr, false) : json(json::value_t::discarded);
    if (!JSONMember::isArrayOf(list, &json::is_object)) {
        status.error = kNotResponding;
        return status;
    }
    status.reachable = true;
    status.containers.reserve(list.size());
    for (const auto& object : list) status.containers.push_back(container(object));
    return status;
}

} // namespace quillmere::ContainerEngineCollector
