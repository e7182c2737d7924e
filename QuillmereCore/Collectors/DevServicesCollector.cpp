/*
 * Reports on local developer services: a container engine behind a unix socket, and AI servers
 * reached over HTTP. For containers, docker picks the first existing socket, unixSocketGET does
 * the exchange and containerList decodes the body. For AI servers, aiModels picks the matching
 * listening ports, runs the requests side by side with libcurl and hands each body to ollamaModels
 * or lmStudioModels. A failed container exchange becomes a status with an error text, while a
 * failed AI request is left out of the map.
 */
#include "Collectors/DevServicesCollector.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include <curl/curl.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>

#include "Platform/Linux/FileRead.h"

namespace quillmere::DevServicesCollector {

using nlohmann::json;

namespace {

// ---- Container engine ----

bool exists(const std::string& path) {
    // stat follows symbolic links, so a link to a missing socket counts as absent and the search
    // moves on to the next candidate.
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// The first `count` characters (code points, not bytes) of a UTF-8 text.
std::string prefixCharacters(const std::string& text, size_t count) {
    // A byte offset, while seen counts characters: with count 2, "aéb" is cut after 3 bytes, since
    // é takes two.
    size_t i = 0;
    for (size_t seen = 0; i < text.size() && seen < count; ++seen) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return text.substr(0, i);
}

// A missing member, a null and a value of another type all read as empty text, so one odd field
// does not cost the whole container.
std::string textMember(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The test is a pointer to one of json's own type checks. An empty array passes, since all_of
// holds when there are no elements; that is how containerList reports an engine without containers
// as reachable.
bool isArrayOf(const json& value, bool (json::*test)() const noexcept) {
    if (!value.is_array()) return false;
    return std::all_of(value.begin(), value.end(), [&](const json& element) { return (element.*test)(); });
}

DockerContainer container(const json& object) {
    DockerContainer c;
    c.id = prefixCharacters(textMember(object, "Id"), 12);

    // Fallback for when Names is missing, empty or holds anything but strings.
    c.name = "container";
    if (auto names = object.find("Names"); names != object.end() && isArrayOf(*names, &json::is_string) &&
                                           !names->empty()) {
        std::string first = names->front().get<std::string>();
        // Engines report names with a leading slash; only that one character is taken off.
        if (first.starts_with("/")) first.erase(0, 1);
        c.name = std::move(first);
    }

    c.image = textMember(object, "Image");
    c.state = textMember(object, "State");
    c.status = textMember(object, "Status");

    // One element that is not an object makes the whole list ignored, whereas an object without a
    // usable private port is only skipped.
    if (auto ports = object.find("Ports"); ports != object.end() && isArrayOf(*ports, &json::is_object)) {
        for (const auto& port : *ports) {
            auto privatePort = port.find("PrivatePort");
            if (privatePort == port.end() || !privatePort->is_number_integer()) continue;
            auto publicPort = port.find("PublicPort");
            if (publicPort != port.end() && publicPort->is_number_integer())
                c.ports.push_back(fmt::format("{}\u2192{}", publicPort->get<int64_t>(), privatePort->get<int64_t>()));
            else
                c.ports.push_back(fmt::format("{}", privatePort->get<int64_t>()));
        }
        // Sorting brings equal texts together, which std::unique needs. Two bindings of 8080 to 80
        // on different addresses become one "8080→80".
        std::sort(c.ports.begin(), c.ports.end());
        c.ports.erase(std::unique(c.ports.begin(), c.ports.end()), c.ports.end());
    }

    // The labels are used only when every value is a string, so the get below cannot throw.
    if (auto labels = object.find("Labels"); labels != object.end() && labels->is_object() &&
                                             std::all_of(labels->begin(), labels->end(),
                                                         [](const json& v) { return v.is_string(); })) {
        if (auto project = labels->find("com.docker.compose.project"); project != labels->end())
            c.project = project->get<std::string>();
    }
    return c;
}

// ---- Local AI servers ----

uint64_t saturatingAdd(uint64_t a, uint64_t b) {
    // Compared by subtraction because a + b might already have wrapped round. With b = 10, an a
    // more than 10 below the maximum is added normally and one less than 10 below gives the
    // maximum.
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

// A reported size in bytes: negative or non-numeric counts 0, a huge one saturates.
uint64_t byteCount(const json& value) {
    // Unsigned is tested first because is_number_integer is true for it as well, and a value above
    // the int64_t range would not survive being read as signed.
    if (value.is_number_unsigned()) return value.get<uint64_t>();
    if (value.is_number_integer()) return static_cast<uint64_t>(std::max<int64_t>(value.get<int64_t>(), 0));
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // Written as a negation so that NaN also gives 0.
        if (!(d > 0)) return 0;
        // The constant is 2^64, the first double too large for uint64_t; casting it or anything
        // larger would be undefined.
        if (d >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
        return static_cast<uint64_t>(d);
    }
    return 0;
}

// The named member when it is an array of objects.
const json* objectArray(const json& body, const char* key) {
    if (!body.is_object()) return nullptr;
    auto it = body.find(key);
    if (it == body.end() || !isArrayOf(*it, &json::is_object)) return nullptr;
    // Points into body, which must outlive the result. The callers keep the parsed answer in a
    // local for as long as they use the pointer.
    return &*it;
}

void initCurlOnce() {
    // libcurl's global set-up has to come before its other calls. call_once makes threads that
    // arrive together wait until the first has finished it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Past kMaxAnswer the transfer is stopped (a short count ends it with a write error), so a server
// streaming without end costs 8 MB, not all our memory; the server then counts as unavailable.
size_t appendBody(char* data, size_t size, size_t count, void* user) {
    auto& body = *static_cast<std::string*>(user);
    const size_t bytes = size * count;
    // body is never let past kMaxAnswer, so the subtraction cannot wrap. With 100 bytes of room
    // left, a chunk of 100 is taken and one of 101 ends the transfer.
    if (bytes > kMaxAnswer - body.size()) return 0;
    body.append(data, bytes);
    return bytes;
}

// One HTTP request, from the listening process it belongs to through to its outcome.
struct ModelRequest {
    int32_t pid = 0;
    bool ollama = false;
    std::string url;
    std::string body;
    // Created and cleaned up by aiModels; null when libcurl could not make a handle, and the
    // request is then skipped throughout.
    CURL* easy = nullptr;
    // Stays false until libcurl reports a finished transfer without error, so a partly filled body
    // is not parsed.
    bool ok = false;
};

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
    // Worked out once per process; the environment is not looked at again on later calls.
    static const std::vector<std::string> candidates = dockerSocketCandidates();
    return docker(candidates);
}

DockerStatus docker(const std::vector<std::string>& candidates) {
    auto socket = std::find_if(candidates.begin(), candidates.end(), exists);
    if (socket == candidates.end()) return DockerStatus::unavailable();
    return containerList(*socket, unixSocketGET(kContainersPath, *socket, kDockerTimeout));
}

std::string request(std::string_view path) {
    return fmt::format("GET {} HTTP/1.0\r\nHost: docker\r\n\r\n", path);
}

std::optional<std::string> unixSocketGET(const std::string& path, const std::string& socketPath, double timeout) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return std::nullopt;

    // Whole seconds; a zero time-out would mean "wait forever", so at least one.
    timeval limit{};
    // The limit holds for each blocked call, not for the whole exchange: a timeout of 2.0 allows 2
    // s of silence before every chunk.
    limit.tv_sec = std::isfinite(timeout) && timeout >= 1 ? static_cast<time_t>(std::min(timeout, 86400.0)) : 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Checked before the copy because sun_path has a fixed size. The address was zeroed above, so
    // the copied path is already followed by a NUL.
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
    // The size is tested before each read, so the answer can pass kMaxAnswer by one buffer at
    // most.
    while (answer.size() <= kMaxAnswer) {
        const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break; // closed, failed or timed out: use what arrived
        answer.append(buffer, static_cast<size_t>(n));
    }

    // Everything up to and including the blank line is dropped; the 4 below is the length of that
    // separator. An answer cut off within its headers has no separator and counts as failed.
    auto end = answer.find("\r\n\r\n");
    if (end == std::string::npos) return std::nullopt;
    return answer.substr(end + 4);
}

DockerStatus containerList(const std::string& socketPath, const std::optional<std::string>& body) {
    DockerStatus status{.socketPath = socketPath};
    // Parsing with exceptions off turns bad JSON into a discarded value. An absent body starts out
    // as one, so both take the error path below.
    const json list = body ? json::parse(*body, nullptr, false) : json(json::value_t::discarded);
    if (!isArrayOf(list, &json::is_object)) {
        status.error = kNotResponding;
        return status;
    }
    status.reachable = true;
    status.containers.reserve(list.size());
    for (const auto& object : list) status.containers.push_back(container(object));
    return status;
}

std::optional<LoadedModels> ollamaModels(std::string_view body) {
    const json answer = json::parse(body, nullptr, false);
    const json* models = objectArray(answer, "models");
    // No usable list means the answer is not what was asked for, and the result is absent. An
    // empty list is a valid answer: a server with no model loaded.
    if (!models) return std::nullopt;
    LoadedModels out;
    uint64_t memory = 0;
    for (const auto& model : *models) {
        // A model without a name is not listed, but its size still counts below.
        if (auto name = model.find("name"); name != model.end() && name->is_string())
            out.names.push_back(name->get<std::string>());
        if (auto size = model.find("size"); size != model.end()) memory = saturatingAdd(memory, byteCount(*size));
    }
    // A sum of 0 leaves memory absent, so sizes that were not reported do not show as zero bytes.
    if (memory > 0) out.memory = memory;
    return out;
}

std::optional<LoadedModels> lmStudioModels(std::string_view body) {
    const json answer = json::parse(body, nullptr, false);
    const json* data = objectArray(answer, "data");
    if (!data) return std::nullopt;
    LoadedModels out;
    for (const auto& model : *data) {
        auto state = model.find("state");
        // The listing also covers models that are downloaded but not loaded. The type test must
        // come before get_ref, which throws on anything but a string.
        if (state == model.end() || !state->is_string() || state->get_ref<const std::string&>() != "loaded") continue;
        if (auto id = model.find("id"); id != model.end() && id->is_string()) out.names.push_back(id->get<std::string>());
    }
    return out;
}

AIModelMap aiModels(const std::vector<ListeningPort>& listening, const AIServers& servers) {
    std::vector<ModelRequest> requests;
    for (const auto& entry : listening) {
        if (entry.proto != "TCP" || !(entry.isLoopback() || entry.isWildcard())) continue;
        // If both ports are set to the same number, this branch wins.
        if (entry.port == servers.ollamaPort)
            requests.push_back({.pid = entry.pid, .ollama = true,
                                .url = fmt::format("http://127.0.0.1:{}/api/ps", entry.port)});
        else if (entry.port == servers.lmStudioPort)
            requests.push_back({.pid = entry.pid, .ollama = false,
                                .url = fmt::format("http://127.0.0.1:{}/api/v0/models", entry.port)});
    }
    if (requests.empty()) return {};

    initCurlOnce();
    CURLM* multi = curl_multi_init();
    if (!multi) return {};
    // Seconds become milliseconds, with an hour as the ceiling: 2.5 gives 2500. Zero, negative and
    // non-finite values fall back to 1500.
    const long timeoutMs = std::isfinite(servers.timeout) && servers.timeout > 0
                               ? static_cast<long>(std::min(servers.timeout, 3600.0) * 1000)
                               : 1500;
    // From here until the clean-up requests must not grow or be reordered: libcurl holds pointers
    // to each element and to its body, and a reallocation would leave them dangling.
    for (auto& r : requests) {
        r.easy = curl_easy_init();
        if (!r.easy) continue;
        curl_easy_setopt(r.easy, CURLOPT_URL, r.url.c_str());
        // No proxy whatever the environment says: these are loopback servers.
        curl_easy_setopt(r.easy, CURLOPT_PROXY, "");
        curl_easy_setopt(r.easy, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(r.easy, CURLOPT_TIMEOUT_MS, timeoutMs);
        // libcurl may otherwise use signals for its time-outs, which does not go well with several
        // threads.
        curl_easy_setopt(r.easy, CURLOPT_NOSIGNAL, 1L);
        // Turns down an answer whose announced length is over the limit; appendBody stops those
        // that announce none.
        curl_easy_setopt(r.easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxAnswer));
        curl_easy_setopt(r.easy, CURLOPT_WRITEFUNCTION, appendBody);
        curl_easy_setopt(r.easy, CURLOPT_WRITEDATA, &r.body);
        curl_easy_setopt(r.easy, CURLOPT_PRIVATE, &r);
        curl_multi_add_handle(multi, r.easy);
    }

    // The transfers share this thread and run at the same time, so several silent servers cost
    // about one time-out together, not one each.
    int running = 0;
    do {
        if (curl_multi_perform(multi, &running) != CURLM_OK) break;
        // Sleeps until a socket is ready or 100 ms have passed, instead of spinning on perform.
        if (running > 0 && curl_multi_poll(multi, nullptr, 0, 100, nullptr) != CURLM_OK) break;
    } while (running > 0);

    int queued = 0;
    // Results must be collected before the handles are removed, because a message does not outlive
    // the removal of its handle.
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        ModelRequest* r = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &r);
        // CURLE_OK only says that the transfer completed. An HTTP error page gets this far too and
        // is dropped when the parser finds no model array in it.
        if (r) r->ok = message->data.result == CURLE_OK;
    }

    AIModelMap out;
    for (auto& r : requests) {
        if (!r.easy) continue;
        // Detach first, then clean up, and free the multi handle last, as libcurl requires. This
        // comes before the ok test so that failed requests release their handles too.
        curl_multi_remove_handle(multi, r.easy);
        curl_easy_cleanup(r.easy);
        if (!r.ok) continue;
        auto models = r.ollama ? ollamaModels(r.body) : lmStudioModels(r.body);
        // When one process listens on two matching sockets, both are asked and the later usable
        // answer replaces the earlier one.
        if (models) out[r.pid] = std::move(*models);
    }
    curl_multi_cleanup(multi);
    return out;
}

} // namespace quillmere::DevServicesCollector
