/*
 * Reduces a system snapshot, the insights and the alerts to a small summary, writes it as JSON and
 * reads such JSON back. The snapshot is converted once in make; json and fromJSON then work on the
 * struct alone, so their key strings have to stay in step. An absent optional is left out on
 * writing and comes back absent on reading. The "{}" that stands for a failed write is turned down
 * on reading, because the required keys are missing.
 */
#include "Intelligence/TelemetryContext.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "Utilities/ByteUnits.h"
#include "Utilities/JSONMember.h"

namespace quillmere {

namespace {


// An absent optional passes, since it is never written. The figures inside topApps are checked
// too, so one NaN in a single application refuses the whole summary.
bool finite(const TelemetryContext& c) {
    auto ok = [](std::optional<double> v) { return !v || std::isfinite(*v); };
    if (!std::isfinite(c.capturedAt) || !ok(c.cpuPercent) || !ok(c.memoryUsedGB) || !ok(c.memoryTotalGB) ||
        !ok(c.swapGB) || !ok(c.cpuTemperatureC))
        return false;
    return std::all_of(c.topApps.begin(), c.topApps.end(), [&](const TelemetryContext::App& a) {
        return std::isfinite(a.cpuPercentOfCore) && std::isfinite(a.memoryMB) && ok(a.powerW);
    });
}

// A member of the wrong type counts as missing.
using JSONMember::integer;
using JSONMember::number;
using JSONMember::text;
using JSONMember::texts;

} // namespace

TelemetryContext TelemetryContext::make(const SystemSnapshot& s, const std::vector<Insight>& insightList,
                                        const std::vector<std::string>& alerts) {
    // The processor and memory fields are not named here and stay absent until filled below. The
    // battery percentage is taken only when a battery is present; otherwise its default of 0 would
    // read as an empty battery.
    TelemetryContext c{
        .capturedAt = s.timestamp,
        .mac = s.macModel,
        .thermalState = s.thermal.state ? std::optional(std::string(label(*s.thermal.state))) : std::nullopt,
        .cpuTemperatureC = s.thermal.cpuTemperature,
        .batteryPercent = s.battery.isPresent ? std::optional<int64_t>(s.battery.percent) : std::nullopt,
        .batteryHealthPercent = s.battery.healthPercent,
        .recentAlerts = alerts,
    };

    // A fraction becomes a percentage: 0.25 gives 25.
    if (s.cpu) c.cpuPercent = s.cpu->usage * 100;
    if (const auto& m = s.memory) {
        // Both sides are cast before dividing to keep the fraction: 1.5 GiB in use gives 1.5,
        // where integer division would give 1.
        c.memoryUsedGB = static_cast<double>(m->used) / static_cast<double>(ByteUnits::GiB);
        c.memoryTotalGB = static_cast<double>(m->total) / static_cast<double>(ByteUnits::GiB);
        c.memoryPressure = std::string(label(m->pressure));
        c.swapGB = static_cast<double>(m->swapUsed) / static_cast<double>(ByteUnits::GiB);
    }

    // Pointers are sorted instead of the applications, which leaves the const snapshot in its own
    // order and copies no records. They stay valid because s.applications is not changed here.
    std::vector<const ApplicationSnapshot*> apps;
    for (const auto& app : s.applications) apps.push_back(&app);
    // Stable, so applications with equal memory keep the snapshot's order and the cut to 12 below
    // gives the same result for the same input.
    std::stable_sort(apps.begin(), apps.end(), [](auto* a, auto* b) { return a->memory > b->memory; });
    if (apps.size() > 12) apps.resize(12);
    // The CPU figure is relative to one core and may pass 100: 1.5 becomes 150.
    for (auto* app : apps)
        c.topApps.push_back({.name = app->name, .processes = static_cast<int64_t>(app->pids.size()),
                             .cpuPercentOfCore = app->cpu * 100,
                             .memoryMB = static_cast<double>(app->memory) / static_cast<double>(ByteUnits::MiB), .powerW = app->powerW});

    for (const auto& server : s.devServers) {
        std::string ports;
        // A comma goes before each port but the first: 3000 and 3001 give "3000,3001".
        for (size_t i = 0; i < server.ports.size(); ++i) ports += (i ? "," : "") + std::to_string(server.ports[i]);
        c.devServers.push_back(server.kind + " :" + ports + " " + server.activity);
    }
    for (const auto& insight : insightList) c.insights.push_back(insight.title + ". " + insight.evidence);
    return c;
}

std::string TelemetryContext::json() const {
    // nlohmann would write a non-finite number as null; the summary refuses it instead.
    if (!finite(*this)) return "{}";
    nlohmann::json j; // std::map underneath: keys come out sorted at every level
    // The first keyed assignment turns the null value into an object.
    j["capturedAt"] = ISO8601::format(capturedAt);
    j["mac"] = mac;
    if (cpuPercent) j["cpuPercent"] = *cpuPercent;
    if (memoryUsedGB) j["memoryUsedGB"] = *memoryUsedGB;
    if (memoryTotalGB) j["memoryTotalGB"] = *memoryTotalGB;
    if (memoryPressure) j["memoryPressure"] = *memoryPressure;
    if (swapGB) j["swapGB"] = *swapGB;
    if (thermalState) j["thermalState"] = *thermalState;
    if (cpuTemperatureC) j["cpuTemperatureC"] = *cpuTemperatureC;
    if (batteryPercent) j["batteryPercent"] = *batteryPercent;
    if (batteryHealthPercent) j["batteryHealthPercent"] = *batteryHealthPercent;
    // Created before the loop so that the key exists as [] even with no applications; fromJSON
    // refuses a document without it.
    j["topApps"] = nlohmann::json::array();
    for (const auto& app : topApps) {
        nlohmann::json a{{"name", app.name}, {"processes", app.processes}, {"cpuPercentOfCore", app.cpuPercentOfCore},
                         {"memoryMB", app.memoryMB}};
        // Left out instead of written as null, like the optionals above.
        if (app.powerW) a["powerW"] = *app.powerW;
        j["topApps"].push_back(std::move(a));
    }
    j["devServers"] = devServers;
    j["insights"] = insights;
    j["recentAlerts"] = recentAlerts;
    try {
        // By default dump throws on text that is not valid UTF-8; with replace, the bad bytes
        // become U+FFFD and the rest of the summary survives.
        return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (...) {
        return "{}";
    }
}

std::optional<TelemetryContext> TelemetryContext::fromJSON(std::string_view input) {
    // With exceptions turned off, malformed input yields a discarded value, which the next line
    // tests.
    auto j = nlohmann::json::parse(input, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    auto capturedText = text(j, "capturedAt");
    // A missing date and an unreadable one both leave this empty and are refused together below.
    auto captured = capturedText ? ISO8601::parse(*capturedText) : std::nullopt;
    auto mac = text(j, "mac");
    auto servers = texts(j, "devServers");
    auto insightTexts = texts(j, "insights");
    auto alerts = texts(j, "recentAlerts");
    auto apps = j.find("topApps");
    // The comparison with end() has to come before is_array(), because the end iterator must not
    // be dereferenced.
    if (!captured || !mac || !servers || !insightTexts || !alerts || apps == j.end() || !apps->is_array())
        return std::nullopt;
    // For these optional figures a missing key or a wrong type just leaves the field absent; it
    // does not fail the read.
    TelemetryContext c{.capturedAt = *captured, .mac = *mac, .cpuPercent = number(j, "cpuPercent"),
                       .memoryUsedGB = number(j, "memoryUsedGB"), .memoryTotalGB = number(j, "memoryTotalGB"),
                       .memoryPressure = text(j, "memoryPressure"), .swapGB = number(j, "swapGB"),
                       .thermalState = text(j, "thermalState"), .cpuTemperatureC = number(j, "cpuTemperatureC"),
                       .batteryPercent = integer(j, "batteryPercent"),
                       .batteryHealthPercent = integer(j, "batteryHealthPercent"), .devServers = *servers,
                       .insights = *insightTexts, .recentAlerts = *alerts};
    // One bad entry rejects the whole document, not just that application. Entries keep the
    // document's order and number; the sort and the limit of 12 belong to make.
    for (const auto& a : *apps) {
        if (!a.is_object()) return std::nullopt;
        auto name = text(a, "name");
        auto processes = integer(a, "processes");
        auto cpuPercent = number(a, "cpuPercentOfCore");
        auto memory = number(a, "memoryMB");
        if (!name || !processes || !cpuPercent || !memory) return std::nullopt;
        c.topApps.push_back({.name = *name, .processes = *processes, .cpuPercentOfCore = *cpuPercent,
                             .memoryMB = *memory, .powerW = number(a, "powerW")});
    }
    return c;
}

} // namespace quillmere
