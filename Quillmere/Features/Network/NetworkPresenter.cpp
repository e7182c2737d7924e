/*
 * Works out the network page's texts from a snapshot and two sets of byte totals, keeping nothing
 * between calls. present filters interfaces and connections in the snapshot's order, while
 * applications are ranked by their traffic. Rates and amounts go through the shared formatters, so
 * they read alike across the cards. chart stands apart and only describes the two curves.
 */
#include "Features/Network/NetworkPresenter.h"

#include <algorithm>

#include <fmt/format.h>

#include "Utilities/Ascii.h"
#include "Utilities/Formatters.h"

namespace quillmere::NetworkPresenter {

namespace {

// Gives chart() a plain function of one double for its labels. Application rows call
// Formatters::rate directly, since their rates may be missing.
std::string rate(double bytesPerSecond) { return Formatters::rate(bytesPerSecond); }
std::string bytes(double value) { return Formatters::bytes(value); }

// Searches the list from the start, but at most kConnectionRows times a view, as present asks only
// for connections it keeps. A pid without a process in the snapshot reads "pid 4321".
std::string processName(const std::vector<ProcessSnapshot>& processes, int32_t pid) {
    for (const auto& p : processes)
        if (p.pid == pid) return p.name;
    return fmt::format("pid {}", pid);
}

} // namespace

std::optional<std::string> subtitle(const NetworkSnapshot& n) {
    const auto primary = n.primary();
    if (!primary) return std::nullopt;
    const std::string_view kind = toString(primary->kind);
    // ASCII case is ignored: a display name "Ethernet" with the kind "ethernet" is shown once,
    // while "eth0" would give "eth0 · ethernet".
    if (Ascii::lowercased(primary->displayName) == Ascii::lowercased(kind)) return primary->displayName;
    return primary->displayName + " \u00B7 " + std::string(kind);
}

// Throughput has no fixed ceiling, so yMax stays empty, unlike the 100 of the memory pressure
// chart.
MetricParts::Chart chart() {
    return {.lines = {{"Download", "netIn", Hues::networkIn}, {"Upload", "netOut", Hues::networkOut}}, .yMax = std::nullopt,
            .height = 140, .area = true, .label = rate, .labelUnit = MetricParts::wholeByteRate};
}

View present(const SystemSnapshot& s, const DailyUsage& daily, const Totals& sinceLaunch) {
    const NetworkSnapshot& n = s.network;
    View view;
    view.subtitle = subtitle(n);
    view.download = {.value = rate(n.inRate), .caption = "Download", .hue = Hues::networkIn};
    view.upload = {.value = rate(n.outRate), .caption = "Upload", .hue = Hues::networkOut};
    view.totals = {{"Received today", bytes(daily.today.netIn), {}},
                   {"Sent today", bytes(daily.today.netOut), {}},
                   {"Since launch \u2193", bytes(sinceLaunch.netIn), {}},
                   {"Since launch \u2191", bytes(sinceLaunch.netOut), {}}};

    for (const auto& i : n.interfaces) {
        if (!i.isUp) continue;
        view.interfaces.push_back({.name = i.name, .displayName = i.displayName, .primary = i.isPrimary,
                                   // Linux names an interface by itself: "eth0" once, not "eth0  eth0 · Ethernet".
                                   .detail = i.displayName == i.name ? std::string(toString(i.kind))
                                                                     : i.name + " \u00B7 " + std::string(toString(i.kind)),
                                   .rates = "\u2193 " + rate(i.inRate) + "  \u2191 " + rate(i.outRate)});
    }

    // Linux has no unprivileged per-process byte counter, so the list is normally empty.
    if (!s.perProcessNetworkAvailable) view.appsNote = "Linux doesn't report network traffic per application.";
    // A missing rate counts as zero here, so 300 in with no figure for out ranks as 300. The bar's
    // fraction below must use the same sum, or its length would disagree with the order; the value
    // text gets the rates as they are.
    const auto ranking = MetricParts::top(
        s.applications,
        [](const ApplicationSnapshot& a) { return std::optional(a.netInRate.value_or(0) + a.netOutRate.value_or(0)); }, kAppRows, 1,
        0.0);
    for (const auto* a : ranking.apps)
        view.apps.push_back({.key = a->key, .name = a->name,
                             .value = "\u2193 " + Formatters::rate(a->netInRate) + " \u2191 " + Formatters::rate(a->netOutRate),
                             .fraction = (a->netInRate.value_or(0) + a->netOutRate.value_or(0)) / ranking.scale,
                             .hue = Hues::networkIn});

    for (const auto& c : s.connections) {
        // The limit counts kept rows, not connections looked at: with 20 established among 40, the
        // first 15 of those 20 are shown.
        if (view.connections.size() == kConnectionRows) break;
        if (c.state != "Established") continue;
        view.connections.push_back({.id = c.id(), .process = processName(s.processes, c.pid),
                                    .remote = fmt::format("{}:{}", c.remoteAddress, c.remotePort)});
    }
    // Connections in other states don't count, so this text can appear although s.connections has
    // entries.
    if (view.connections.empty()) view.noConnections = "No active connections from your own apps.";
    return view;
}

} // namespace quillmere::NetworkPresenter
