/*
 * Asks the local AI servers over HTTP which models they hold and files the answers under each
 * listener's pid. aiModels picks the listeners by port, gives each a ModelRequest, drives all
 * transfers together on one curl multi handle in the calling thread, and parses the bodies only
 * once the loop has ended. curl holds pointers into the request list, so the list must be complete
 * before the first handle is set up. A failure shows as a missing map entry or an empty map, not
 * as an error.
 */
#include "Collectors/AIServerCollector.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Linux/CurlLibrary.h"
#include "Utilities/JSONMember.h"
#include "Utilities/Saturating.h"

namespace quillmere::AIServerCollector {

using nlohmann::json;

namespace {

// A reported size in bytes: negative or non-numeric counts 0, a huge one saturates.
uint64_t byteCount(const json& value) {
    // Tested first because is_number_integer is also true for unsigned values: one above the
    // int64_t range would turn negative below and count 0.
    if (value.is_number_unsigned()) return value.get<uint64_t>();
    if (value.is_number_integer()) return static_cast<uint64_t>(std::max<int64_t>(value.get<int64_t>(), 0));
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // Negated so that NaN counts 0 as well.
        if (!(d > 0)) return 0;
        // The bound is 2^64, the first double that no longer fits; casting it would be undefined.
        // So 1e20 saturates, while 1536.7 becomes 1536.
        if (d >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
        return static_cast<uint64_t>(d);
    }
    return 0;
}

// The named member when it is an array of objects.
const json* objectArray(const json& body, const char* key) {
    // A failed parse gives a discarded value, which is no object, so malformed text ends here too.
    if (!body.is_object()) return nullptr;
    auto it = body.find(key);
    if (it == body.end() || !JSONMember::isArrayOf(*it, &json::is_object)) return nullptr;
    // Points into `body`, so the caller must keep the parsed document alive while using it.
    return &*it;
}

// Past kMaxAnswer the transfer is stopped (a short count ends it with a write error), so a server
// streaming without end costs 8 MB, not all our memory; the server then counts as unavailable.
size_t appendBody(char* data, size_t size, size_t count, void* user) {
    auto& body = *static_cast<std::string*>(user);
    const size_t bytes = size * count;
    // The body never grows past kMaxAnswer, so the subtraction cannot wrap. With 8,388,000 bytes
    // held, a chunk of 608 still fits and one of 609 is refused whole.
    if (bytes > kMaxAnswer - body.size()) return 0;
    body.append(data, bytes);
    return bytes;
}

// One transfer and its outcome. `easy` stays null when curl gives no handle, and `ok` stays false
// until a finished transfer reports success, so an interrupted request counts as failed.
struct ModelRequest {
    int32_t pid = 0;
    bool ollama = false;
    std::string url;
    std::string body;
    CURL* easy = nullptr;
    bool ok = false;
};

} // namespace

std::optional<LoadedModels> ollamaModels(std::string_view body) {
    const json answer = json::parse(body, nullptr, false);
    const json* models = objectArray(answer, "models");
    if (!models) return std::nullopt;
    LoadedModels out;
    uint64_t memory = 0;
    for (const auto& model : *models) {
        if (auto name = model.find("name"); name != model.end() && name->is_string())
            out.names.push_back(name->get<std::string>());
        if (auto size = model.find("size"); size != model.end()) memory = Saturating::add(memory, byteCount(*size));
    }
    // A total of 0, from missing or unusable sizes, is not written, so memory keeps the default of
    // a new LoadedModels.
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
        // The type test must come before get_ref, which throws on a non-string. An entry without a
        // state is treated as not loaded.
        if (state == model.end() || !state->is_string() || state->get_ref<const std::string&>() != "loaded") continue;
        if (auto id = model.find("id"); id != model.end() && id->is_string()) out.names.push_back(id->get<std::string>());
    }
    return out;
}

AIModelMap aiModels(const std::vector<ListeningPort>& listening, const AIServers& servers) {
    std::vector<ModelRequest> requests;
    for (const auto& entry : listening) {
        if (entry.proto != "TCP" || !(entry.isLoopback() || entry.isWildcard())) continue;
        if (entry.port == servers.ollamaPort)
            requests.push_back({.pid = entry.pid, .ollama = true,
                                .url = fmt::format("http://127.0.0.1:{}/api/ps", entry.port)});
        else if (entry.port == servers.lmStudioPort)
            requests.push_back({.pid = entry.pid, .ollama = false,
                                .url = fmt::format("http://127.0.0.1:{}/api/v0/models", entry.port)});
    }
    if (requests.empty()) return {};

    const CurlLibrary* curl = CurlLibrary::get();
    if (!curl) return {};
    CURLM* multi = curl->multi_init();
    if (!multi) return {};
    // Seconds to whole milliseconds: 2.25 gives 2250, and 7200 is held to 3,600,000, which keeps
    // the cast in range. Zero, negative, NaN and infinite values take 1500.
    const long timeoutMs = std::isfinite(servers.timeout) && servers.timeout > 0
                               ? static_cast<long>(std::min(servers.timeout, 3600.0) * 1000)
                               : 1500;
    for (auto& r : requests) {
        r.easy = curl->easy_init();
        if (!r.easy) continue;
        curl->easy_setopt(r.easy, CURLOPT_URL, r.url.c_str());
        // No proxy whatever the environment says: these are loopback servers.
        curl->easy_setopt(r.easy, CURLOPT_PROXY, "");
        curl->easy_setopt(r.easy, CURLOPT_NOPROXY, "*");
        curl->easy_setopt(r.easy, CURLOPT_TIMEOUT_MS, timeoutMs);
        // Keeps libcurl from using signals for its timeouts, which matters because callers may be
        // on any thread.
        curl->easy_setopt(r.easy, CURLOPT_NOSIGNAL, 1L);
        // Refuses an answer whose declared length is too large before reading it; appendBody
        // catches one that declares none.
        curl->easy_setopt(r.easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxAnswer));
        curl->easy_setopt(r.easy, CURLOPT_WRITEFUNCTION, appendBody);
        curl->easy_setopt(r.easy, CURLOPT_WRITEDATA, &r.body);
        curl->easy_setopt(r.easy, CURLOPT_PRIVATE, &r);
        curl->multi_add_handle(multi, r.easy);
    }

    int running = 0;
    do {
        if (curl->multi_perform(multi, &running) != CURLM_OK) break;
        // Waits up to 100 ms for socket activity, so the loop does not spin while the servers are
        // thinking.
        if (running > 0 && curl->multi_poll(multi, nullptr, 0, 100, nullptr) != CURLM_OK) break;
    } while (running > 0);

    int queued = 0;
    // Results have to be collected before the handles are removed below, since removal invalidates
    // the messages.
    while (CURLMsg* message = curl->multi_info_read(multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        ModelRequest* r = nullptr;
        curl->easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &r);
        // Success here means the transfer completed, whatever the HTTP status: an error page also
        // sets `ok`, and the body parser then decides.
        if (r) r->ok = message->data.result == CURLE_OK;
    }

    AIModelMap out;
    for (auto& r : requests) {
        if (!r.easy) continue;
        // Each handle leaves the multi handle before it is freed, and the multi handle goes last.
        // This comes ahead of the `ok` test so that failed requests are released too; the body
        // belongs to the request and outlives the handle.
        curl->multi_remove_handle(multi, r.easy);
        curl->easy_cleanup(r.easy);
        if (!r.ok) continue;
        auto models = r.ollama ? ollamaModels(r.body) : lmStudioModels(r.body);
        if (models) out[r.pid] = std::move(*models);
    }
    curl->multi_cleanup(multi);
    return out;
}

} // namespace quillmere::AIServerCollector
