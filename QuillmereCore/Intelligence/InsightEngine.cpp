/*
 * Runs a fixed series of rules over one snapshot and its context; a rule appends to the output
 * when its conditions hold and otherwise leaves it alone. insights first gathers pointers to the
 * applications not keyed "system", and memoryShare and powerShare pick their top app from that
 * list, while containers walks the snapshot's full list. The rules share only the output vector
 * and do not read what earlier ones added. Their call order therefore matters only within a level,
 * because the final sort puts warnings first and keeps equal levels in the order they were added.
 */
#include "Intelligence/InsightEngine.h"

#include <algorithm>
#include <ctime>

#include <fmt/format.h>

#include "Intelligence/Wording.h"
#include "Models/PageKeys.h"
#include "Utilities/Ascii.h"
#include "Utilities/ByteUnits.h"
#include "Utilities/Formatters.h"

namespace quillmere::InsightEngine {

namespace {

using Level = Insight::Level;

// The first ten characters are the day, as in "2025-03-09" from "2025-03-09T14:00:00Z". Shorter
// text is returned whole.
std::string isoDay(Date date) {
    const std::string iso = ISO8601::format(date);
    return iso.size() >= 10 ? iso.substr(0, 10) : iso;
}

// Measures the largest app against the sum of the listed apps, not against the machine's installed
// memory. With 8 GiB in all, an app holding 3 GiB has a share of 0.375 and gives an info, and one
// holding 4 GiB reaches 0.5 and gives a notice.
void memoryShare(const std::vector<const ApplicationSnapshot*>& apps, std::vector<Insight>& out) {
    if (apps.empty()) return;
    uint64_t total = 0;
    const ApplicationSnapshot* top = nullptr;
    for (auto* app : apps) {
        total += app->memory;
        if (!top || app->memory > top->memory) top = app;
    }
    // The floor of 1 GiB keeps a large share of a small total from being reported. top is set by
    // now, because the list is not empty.
    if (total == 0 || top->memory <= ByteUnits::GiB) return;
    const double share = static_cast<double>(top->memory) / static_cast<double>(total);
    if (!(share >= 0.3)) return;
    out.push_back({.id = "mem-share", .level = share >= 0.5 ? Level::notice : Level::info, .symbol = "memorychip",
                   .title = top->name + " is responsible for " + Wording::whole(share * 100) + "% of application memory",
                   .evidence = Formatters::bytes(top->memory) + " across " + std::to_string(top->pids.size()) +
                               " processes, out of " + Formatters::bytes(total) + " used by all apps.",
                   .appKey = top->key, .destination = PageKey::memory});
}

// The length of the stretch comes from the context, but the level and the figures come from the
// snapshot. The title therefore names the pressure as it is now, even if it differed earlier in
// the stretch. Exactly 60 seconds is enough.
void pressure(const SystemSnapshot& s, const InsightContext& c, std::vector<Insight>& out) {
    if (!c.pressureElevatedFor || !(*c.pressureElevatedFor >= 60) || !s.memory) return;
    const auto& m = *s.memory;
    out.push_back({.id = "pressure", .level = Level::warning, .symbol = "gauge.with.dots.needle.67percent",
                   .title = "Your computer has been under " + Ascii::lowercased(label(m.pressure)) +
                            " memory pressure for " + Formatters::duration(*c.pressureElevatedFor),
                   .evidence = "Memory pressure " + std::to_string(m.pressurePercent()) + "%, " +
                               Formatters::bytes(m.compressed) + " compressed, " + Formatters::bytes(m.swapUsed) +
                               " swap.",
                   .destination = PageKey::memory});
}

// Exactly 1 GiB of swap says nothing, 3 GiB gives an info and 5 GiB a notice. The rate of
// swap-outs is shown but does not affect the level.
void swap(const SystemSnapshot& s, std::vector<Insight>& out) {
    if (!s.memory || s.memory->swapUsed <= ByteUnits::GiB) return;
    const auto& m = *s.memory;
    out.push_back({.id = "swap", .level = m.swapUsed > 4 * ByteUnits::GiB ? Level::notice : Level::info,
                   .symbol = "arrow.left.arrow.right",
                   .title = "Linux is using " + Formatters::bytes(m.swapUsed) + " of swap",
                   .evidence = "Swap means memory contents were written to disk because RAM ran short. "
                               "Swap-outs right now: " +
                               Wording::whole(m.swapOutRate) + " pages/s.",
                   .destination = PageKey::memory});
}

// Adds up the memory of every application whose name contains either word in any letter case. That
// sum alone decides whether the insight appears; the snapshot's docker section only changes the
// evidence, by supplying a count of running containers.
void containers(const SystemSnapshot& s, std::vector<Insight>& out) {
    uint64_t mem = 0;
    const ApplicationSnapshot* first = nullptr;
    for (const auto& app : s.applications) {
        if (!Wording::containsIgnoringCase(app.name, "docker") && !Wording::containsIgnoringCase(app.name, "orbstack"))
            continue;
        mem += app.memory;
        // The insight links to the first match in snapshot order, which need not be the one using
        // the most memory.
        if (!first) first = &app;
    }
    if (mem <= ByteUnits::GiB) return;
    std::string evidence;
    if (s.docker) {
        const auto running = std::count_if(s.docker->containers.begin(), s.docker->containers.end(),
                                           [](const DockerContainer& c) { return c.state == "running"; });
        evidence = std::to_string(running) + " running container" + (running == 1 ? "" : "s") +
                   ". The VM keeps its memory even when containers are idle.";
    } else {
        evidence = "The Docker VM keeps its memory reserved even when containers are idle.";
    }
    out.push_back({.id = "docker", .level = mem > 4 * ByteUnits::GiB ? Level::notice : Level::info, .symbol = "shippingbox",
                   .title = "Docker is using " + Formatters::bytes(mem) + " of memory", .evidence = std::move(evidence),
                   .appKey = first ? std::optional<std::string>(first->key) : std::nullopt,
                   .destination = PageKey::projects});
}

void longServer(const SystemSnapshot& s, std::vector<Insight>& out) {
    const DevServer* oldest = nullptr;
    for (const auto& server : s.devServers)
        if (!oldest || server.uptime > oldest->uptime) oldest = &server;
    // Only the longest-running server is reported, and only from 86400 seconds, one full day. With
    // no servers oldest stays null and nothing is added.
    if (!oldest || !(oldest->uptime >= 86400)) return;
    out.push_back({.id = "long-server", .level = Level::info, .symbol = "server.rack",
                   .title = "A development server has been running for " + Formatters::duration(oldest->uptime),
                   .evidence = oldest->kind + " on port " + Wording::joinedPorts(oldest->ports, ", ") + ", " +
                               oldest->activity + ", " + Formatters::bytes(oldest->memory) + ".",
                   .destination = PageKey::projects});
}

// Gathers all idle servers into a single insight instead of one for each. Ports are appended in
// server order, and a server with several contributes them all.
void idleServers(const SystemSnapshot& s, std::vector<Insight>& out) {
    size_t count = 0;
    uint64_t memory = 0;
    std::vector<uint16_t> ports;
    for (const auto& server : s.devServers) {
        if (!server.isIdle) continue;
        ++count;
        memory += server.memory;
        ports.insert(ports.end(), server.ports.begin(), server.ports.end());
    }
    if (count == 0) return;
    // The ending of the title carries both noun and verb: "1 dev server looks idle", "3 dev
    // servers look idle".
    out.push_back({.id = "idle-servers", .level = Level::notice, .symbol = "moon.zzz",
                   .title = std::to_string(count) + " dev server" + (count == 1 ? " looks" : "s look") + " idle",
                   .evidence = "Together they hold " + Formatters::bytes(memory) + " and ports " +
                               Wording::joinedPorts(ports, ", ") + ".",
                   .destination = PageKey::projects});
}

void drain(const InsightContext& c, std::vector<Insight>& out) {
    if (!c.currentDrainPerHour || !c.typicalDrainPerHour) return;
    const double cur = *c.currentDrainPerHour, typ = *c.typicalDrainPerHour;
    // The fixed floor of 8 keeps a small rate such as 3 against 1 from being reported. Above it
    // the current rate must exceed one and a half times the typical one: 12 against 7 passes, as
    // 10.5 is below 12, but 12 against 8 does not.
    if (!(cur > 8 && typ > 0 && typ * 1.5 < cur)) return;
    out.push_back({.id = "drain", .level = Level::notice, .symbol = "battery.25percent",
                   .title = "Your battery is draining faster than usual",
                   .evidence = Wording::whole(cur) + "% per hour now, versus " + Wording::whole(typ) +
                               "% per hour on battery over the past week.",
                   .destination = PageKey::battery});
}

void powerShare(const SystemSnapshot& s, const std::vector<const ApplicationSnapshot*>& apps,
                std::vector<Insight>& out) {
    const auto total = s.totalAppPower();
    // The minimum total avoids shares of a negligible draw and keeps the divisor below above zero.
    if (!total || !(*total > 0.5)) return;
    const ApplicationSnapshot* top = nullptr;
    // Apps without a power reading are passed over, so top can stay null even when there is a
    // total; the next check covers that.
    for (auto* app : apps)
        if (app->powerW && (!top || *app->powerW > *top->powerW)) top = app;
    if (!top) return;
    const double share = *top->powerW / *total;
    // An app drawing 3 of a total of 6 has a share of 0.5 and is reported; one drawing 2 of 6 is
    // not.
    if (!(share >= 0.4)) return;
    out.push_back({.id = "power-share", .level = Level::info, .symbol = "bolt",
                   .title = top->name + " is drawing " + Wording::whole(share * 100) + "% of app power",
                   .evidence = Formatters::power(top->powerW) + " of " + Formatters::power(total) +
                               " measured across all apps right now.",
                   .appKey = top->key, .destination = PageKey::battery});
}

void folderGrowth(const InsightContext& c, std::vector<Insight>& out) {
    for (const auto& g : c.storageGrowth) {
        // Drops shrinkage and small growth. It also leaves only positive values for the cast to
        // unsigned below, where a negative one would turn into a huge size.
        if (g.bytes <= 1'000'000'000) continue;
        // The path in the id keeps insights for different folders apart, as this rule can add
        // several.
        out.push_back({.id = "storage-" + g.path, .level = Level::info, .symbol = "externaldrive.badge.plus",
                       .title = g.name + " grew by " + Formatters::storage(static_cast<uint64_t>(g.bytes)) + " since " +
                                (g.sinceText.empty() ? isoDay(g.since) : g.sinceText),
                       .evidence = g.path, .destination = PageKey::storage});
    }
}

// Tests only the free fraction, unlike the storage row of the health report, which also has a
// fixed floor in bytes. 9 GB free of 60 GB is 15%, so it is low there but adds no warning here.
void diskLow(const SystemSnapshot& s, std::vector<Insight>& out) {
    auto root = s.disk.root();
    if (!root || root->total == 0) return;
    const double f = static_cast<double>(root->available) / static_cast<double>(root->total);
    if (!(f < 0.1)) return;
    out.push_back({.id = "disk-low", .level = Level::warning, .symbol = "internaldrive",
                   .title = root->name + " has " + Formatters::storage(root->available) + " free",
                   .evidence = Wording::whole(f * 100) + "% of " + Formatters::storage(root->total) +
                               ". Linux needs free space for swap, updates and caches.",
                   .destination = PageKey::storage});
}

void aiModels(const SystemSnapshot& s, std::vector<Insight>& out) {
    for (const auto& w : s.aiWorkloads) {
        if (w.models.empty()) continue;
        // A single model is named, while several are only counted, which keeps the title to one
        // line.
        const std::string models = w.models.size() == 1 ? w.models.front() : std::to_string(w.models.size()) + " models";
        std::string evidence = "Process memory " + Formatters::bytes(w.memory);
        // Model memory is listed beside process memory, not added to it, and is left out when
        // unknown.
        if (w.modelMemory) evidence += ", model memory " + Formatters::bytes(*w.modelMemory);
        out.push_back({.id = "ai-" + std::to_string(w.pid), .level = Level::info, .symbol = "brain",
                       .title = w.runtime + " has " + models + " loaded", .evidence = evidence + ".",
                       .destination = PageKey::ai});
    }
}

void thermal(const SystemSnapshot& s, std::vector<Insight>& out) {
    const auto& t = s.thermal;
    // An empty optional compares unequal to both levels, so past this line the state holds a value
    // and can be dereferenced in the title.
    if (t.state != ThermalLevel::serious && t.state != ThermalLevel::critical) return; // absent too
    std::string evidence = "CPU " + Formatters::temperature(t.cpuTemperature);
    if (!t.fans.empty()) evidence += ", fans " + Wording::fanList(t.fans);
    out.push_back({.id = "thermal", .level = Level::warning, .symbol = "thermometer.high",
                   .title = "Linux reports " + Ascii::lowercased(label(*t.state)) + " thermal pressure",
                   .evidence = evidence + ".", .destination = PageKey::thermal});
}

} // namespace

std::vector<Insight> insights(const SystemSnapshot& snapshot, const InsightContext& context) {
    std::vector<const ApplicationSnapshot*> apps; // every application but the operating system's own
    for (const auto& app : snapshot.applications)
        if (app.key != "system") apps.push_back(&app);

    std::vector<Insight> out;
    memoryShare(apps, out);
    pressure(snapshot, context, out);
    swap(snapshot, out);
    containers(snapshot, out);
    longServer(snapshot, out);
    idleServers(snapshot, out);
    drain(context, out);
    powerShare(snapshot, apps, out);
    folderGrowth(context, out);
    diskLow(snapshot, out);
    aiModels(snapshot, out);
    thermal(snapshot, out);
    // Sorts from warning down to info. It must be stable so that ties keep the call order: a
    // pressure warning stays ahead of a disk-low one.
    std::stable_sort(out.begin(), out.end(), [](const Insight& a, const Insight& b) { return a.level > b.level; });
    return out;
}

} // namespace quillmere::InsightEngine
