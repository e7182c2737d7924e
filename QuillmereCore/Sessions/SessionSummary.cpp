/*
 * Writes a session summary as JSON text and reads it back. toJSON() works on the copy made by
 * finite() and leaves out optional values that are absent. fromJSON() checks as it goes: a read()
 * overload tests each value's type, required() and optional() add the key lookup, and the first
 * failure makes the whole result absent. The two sides share no list of keys, so a key changed in
 * the writer must be changed in the reader as well.
 */
#include "Sessions/SessionSummary.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace quillmere {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

void zeroIfNotFinite(double& value) {
    if (!std::isfinite(value)) value = 0;
}

// For statistics that must be present: each bad half becomes 0 by itself, so an average of 3 with
// an infinite peak becomes 3 and 0.
void makeFinite(SessionSummary::Stat& stat) {
    zeroIfNotFinite(stat.average);
    zeroIfNotFinite(stat.peak);
}

// For optional statistics: one bad half drops the whole, since absence can be expressed here and a
// made-up 0 would look measured.
void dropIfNotFinite(std::optional<SessionSummary::Stat>& stat) {
    if (stat && !(std::isfinite(stat->average) && std::isfinite(stat->peak))) stat.reset();
}

ordered_json encode(const SessionSummary::Stat& s) {
    return ordered_json{{"average", s.average}, {"peak", s.peak}};
}

// Strict reading: every helper answers false when the value is missing, null or of the wrong type.
bool read(const json& v, double& out) {
    // Whole numbers pass as well, so 5 is read as 5.0.
    if (!v.is_number()) return false;
    out = v.get<double>();
    return true;
}

bool read(const json& v, int64_t& out) {
    // A number with a fraction or beyond 64 bits parses as a float and is refused here.
    if (v.is_number_unsigned()) {
        const auto u = v.get<uint64_t>();
        // The parser stores non-negative integers as unsigned, so the upper half of that range
        // must be refused before the cast: 9223372036854775808 is one too many.
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
        out = static_cast<int64_t>(u);
        return true;
    }
    // From parsed text, the integers that get this far are the negative ones.
    if (!v.is_number_integer()) return false;
    out = v.get<int64_t>();
    return true;
}

bool read(const json& v, int32_t& out) {
    int64_t wide = 0;
    // Read wide first, then checked against the narrow range: 3000000000 is refused instead of
    // wrapping to a negative number.
    if (!read(v, wide) || wide < std::numeric_limits<int32_t>::min() || wide > std::numeric_limits<int32_t>::max())
        return false;
    out = static_cast<int32_t>(wide);
    return true;
}

bool read(const json& v, std::string& out) {
    if (!v.is_string()) return false;
    out = v.get<std::string>();
    return true;
}

// RFC 3339 to the whole second, as the writer makes it.
bool readDate(const json& v, Date& out) {
    if (!v.is_string()) return false;
    // get_ref gives the stored string without a copy and throws on another type, so the check
    // above must come first.
    const auto& text = v.get_ref<const std::string&>();
    // Refuses fractional seconds, such as a time ending in 15.5, before the parser sees them.
    if (text.find_first_of(".,") != std::string::npos) return false;
    const auto date = ISO8601::parse(text);
    if (!date) return false;
    out = *date;
    return true;
}

// Declared ahead of the vector template because its call to read() finds only overloads declared
// above it; argument-dependent lookup does not reach into an unnamed namespace.
bool read(const json& v, SessionSummary::Stat& out);
bool read(const json& v, SessionSummary::AppLine& out);
bool read(const json& v, SessionSummary::ProcessLine& out);

// One bad element fails the whole array. `out` may then hold the elements before it, so a caller
// must not use it after false.
template <typename T>
bool read(const json& v, std::vector<T>& out) {
    if (!v.is_array()) return false;
    out.clear();
    out.reserve(v.size());
    for (const auto& element : v) {
        T item{};
        if (!read(element, item)) return false;
        out.push_back(std::move(item));
    }
    return true;
}

// A null value fails here like a missing key, because none of the read() overloads accepts null.
template <typename T>
bool required(const json& object, const char* key, T& out) {
    const auto it = object.find(key);
    return it != object.end() && read(*it, out);
}

// A missing key and null both mean absent; any other value must have the right type.
template <typename T>
bool optional(const json& object, const char* key, std::optional<T>& out) {
    // Cleared first, so that a true result for a missing key cannot leave an earlier value behind.
    out.reset();
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    T value{};
    if (!read(*it, value)) return false;
    out = std::move(value);
    return true;
}

// Fields are looked up by key, so their order does not matter and unknown keys are ignored. The
// chain stops at the first failure, leaving later fields as they were.
bool read(const json& v, SessionSummary::Stat& out) {
    return v.is_object() && required(v, "average", out.average) && required(v, "peak", out.peak);
}

bool read(const json& v, SessionSummary::AppLine& out) {
    return v.is_object() && required(v, "key", out.key) && required(v, "name", out.name) &&
           required(v, "avgCPU", out.avgCPU) && required(v, "cpuSeconds", out.cpuSeconds) &&
           required(v, "peakMemory", out.peakMemory) && required(v, "memoryChange", out.memoryChange) &&
           required(v, "energyJ", out.energyJ) && required(v, "diskWrite", out.diskWrite) &&
           required(v, "network", out.network) && required(v, "presentFraction", out.presentFraction);
}

bool read(const json& v, SessionSummary::ProcessLine& out) {
    return v.is_object() && required(v, "pid", out.pid) && required(v, "name", out.name) &&
           required(v, "app", out.app) && required(v, "cpuSeconds", out.cpuSeconds) &&
           required(v, "peakMemory", out.peakMemory);
}

} // namespace

// Returns a repaired copy and leaves this object as it is. Integers and text need no repair.
SessionSummary SessionSummary::finite() const {
    SessionSummary s = *this;
    zeroIfNotFinite(s.start);
    zeroIfNotFinite(s.end);
    makeFinite(s.cpu);
    makeFinite(s.memoryUsed);
    dropIfNotFinite(s.gpu);
    dropIfNotFinite(s.cpuTemperature);
    dropIfNotFinite(s.systemPower);
    // The pointers lead into the copy `s`, so the loop changes its fields in place.
    for (double* value : {&s.swapPeak, &s.diskRead, &s.diskWrite, &s.netIn, &s.netOut}) zeroIfNotFinite(*value);
    for (auto& a : s.apps)
        for (double* value : {&a.avgCPU, &a.cpuSeconds, &a.peakMemory, &a.memoryChange, &a.energyJ, &a.diskWrite,
                              &a.network, &a.presentFraction})
            zeroIfNotFinite(*value);
    for (auto& p : s.processes) {
        zeroIfNotFinite(p.cpuSeconds);
        zeroIfNotFinite(p.peakMemory);
    }
    return s;
}

std::string SessionSummary::toJSON() const {
    // A non-finite number has no JSON form; it is made 0 (or its statistic dropped) first.
    const SessionSummary s = finite();
    // ordered_json keeps keys in the order they are added here, where plain json would sort them
    // by name.
    ordered_json j;
    j["name"] = s.name;
    j["start"] = ISO8601::format(s.start);
    j["end"] = ISO8601::format(s.end);
    j["samples"] = s.samples;
    j["cpu"] = encode(s.cpu);
    j["memoryUsed"] = encode(s.memoryUsed);
    j["memoryPressurePeak"] = s.memoryPressurePeak;
    j["swapPeak"] = s.swapPeak;
    // An absent statistic is left out rather than written as null; optional() reads both the same
    // way.
    if (s.gpu) j["gpu"] = encode(*s.gpu);
    if (s.cpuTemperature) j["cpuTemperature"] = encode(*s.cpuTemperature);
    if (s.systemPower) j["systemPower"] = encode(*s.systemPower);
    j["diskRead"] = s.diskRead;
    j["diskWrite"] = s.diskWrite;
    j["netIn"] = s.netIn;
    j["netOut"] = s.netOut;
    if (s.batteryStart) j["batteryStart"] = *s.batteryStart;
    if (s.batteryEnd) j["batteryEnd"] = *s.batteryEnd;
    // Set before the loop so that a summary without apps still writes an empty array; the reader
    // refuses a missing key. The same holds for processes below.
    j["apps"] = ordered_json::array();
    for (const auto& a : s.apps)
        j["apps"].push_back(ordered_json{{"key", a.key},
                                         {"name", a.name},
                                         {"avgCPU", a.avgCPU},
                                         {"cpuSeconds", a.cpuSeconds},
                                         {"peakMemory", a.peakMemory},
                                         {"memoryChange", a.memoryChange},
                                         {"energyJ", a.energyJ},
                                         {"diskWrite", a.diskWrite},
                                         {"network", a.network},
                                         {"presentFraction", a.presentFraction}});
    j["processes"] = ordered_json::array();
    for (const auto& p : s.processes)
        j["processes"].push_back(ordered_json{
            {"pid", p.pid}, {"name", p.name}, {"app", p.app}, {"cpuSeconds", p.cpuSeconds}, {"peakMemory", p.peakMemory}});
    j["launchedApps"] = s.launchedApps;
    j["quitApps"] = s.quitApps;
    // Process and application names are outside text: bytes that are not UTF-8 become U+FFFD rather
    // than failing the whole encoding.
    return j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::optional<SessionSummary> SessionSummary::fromJSON(std::string_view text) {
    // With exceptions turned off, malformed text gives a discarded value, which the next line
    // tests for.
    const json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    SessionSummary s;
    // Dates need their own helper: Date is a plain double, so required() would choose the number
    // overload and refuse the text form.
    const auto date = [&](const char* key, Date& out) {
        const auto it = j.find(key);
        return it != j.end() && readDate(*it, out);
    };
    const bool ok = required(j, "name", s.name) && date("start", s.start) && date("end", s.end) &&
                    required(j, "samples", s.samples) && required(j, "cpu", s.cpu) &&
                    required(j, "memoryUsed", s.memoryUsed) && required(j, "memoryPressurePeak", s.memoryPressurePeak) &&
                    required(j, "swapPeak", s.swapPeak) && optional(j, "gpu", s.gpu) &&
                    optional(j, "cpuTemperature", s.cpuTemperature) && optional(j, "systemPower", s.systemPower) &&
                    required(j, "diskRead", s.diskRead) && required(j, "diskWrite", s.diskWrite) &&
                    required(j, "netIn", s.netIn) && required(j, "netOut", s.netOut) &&
                    optional(j, "batteryStart", s.batteryStart) && optional(j, "batteryEnd", s.batteryEnd) &&
                    required(j, "apps", s.apps) && required(j, "processes", s.processes) &&
                    required(j, "launchedApps", s.launchedApps) && required(j, "quitApps", s.quitApps);
    // A partly filled summary is dropped here and does not reach the caller.
    if (!ok) return std::nullopt;
    return s;
}

} // namespace quillmere
