/*
 * Builds the projects page's view from a snapshot and a time, as plain strings and flags with no
 * state kept. Project servers and stray ones go through the same row builder, differing only in
 * whether idleness is shown. Containers are added only while the engine is reachable.
 */
#include "Features/Projects/ProjectsPresenter.h"

#include <algorithm>

#include <fmt/format.h>

#include "Features/Shared/StopName.h"
#include "Intelligence/Wording.h"
#include "Utilities/Formatters.h"

namespace quillmere::ProjectsPresenter {

namespace {

ServerRow serverRow(const DevServer& s, bool withIdle) {
    ServerRow row{.pid = s.pid,
                  .name = s.name,
                  .activity = s.activity,
                  .memory = Formatters::bytes(s.memory),
                  .stopName = stopName(kStop, s.name, s.ports)};
    // An idle server whose quiet time is unknown still says so, with nothing after the word.
    if (withIdle && s.isIdle) row.idle = "Idle " + (s.idleFor ? Formatters::duration(*s.idleFor) : std::string());
    return row;
}

ProjectCard projectCard(const ProjectSnapshot& p, Date now) {
    ProjectCard card{.key = p.key, .title = p.name, .kinds = fmt::format("{}", fmt::join(p.kinds, " \u00B7 ")), .rootPath = p.rootPath};
    // The labels and their order are the same for every project, with a dash where ports or a
    // start time are missing, so the page can update the values in place.
    card.stats = {
        {"CPU", Formatters::cpu(p.cpu)},
        {"Memory", Formatters::bytes(p.memory)},
        {"Processes", std::to_string(p.pids.size())},
        {"Ports", ports(p.ports)},
        {"Disk R/W", Formatters::rate(p.diskReadRate, RateUnit::bytes) + " / " +
                         Formatters::rate(p.diskWriteRate, RateUnit::bytes)},
        {"Running for", p.oldestStart ? Formatters::duration(now - *p.oldestStart) : "\u2014"},
    };
    for (const auto& s : p.servers) card.servers.push_back(serverRow(s, true));
    card.stopAll = p.servers.size() >= 2;
    return card;
}

} // namespace

std::string ports(const std::vector<uint16_t>& ports) {
    if (ports.empty()) return "\u2014";
    // The first port gets its colon here, the others from the separator: 3000 and 5173 give ":3000
    // :5173".
    return ":" + Wording::joinedPorts(ports, " :");
}

View present(const SystemSnapshot& s, Date now) {
    View view;
    // Containers do not count: with nothing but containers, the page shows its empty state and the
    // containers card together.
    view.empty = s.projects.empty() && s.devServers.empty();
    for (const auto& p : s.projects) view.projects.push_back(projectCard(p, now));
    for (const auto& server : s.devServers) {
        // Membership goes by the project's pids, not by its list of servers.
        const bool inProject = std::any_of(s.projects.begin(), s.projects.end(), [&](const ProjectSnapshot& p) {
            return std::find(p.pids.begin(), p.pids.end(), server.pid) != p.pids.end();
        });
        if (!inProject) view.others.push_back(serverRow(server, false));
    }
    if (s.docker && s.docker->reachable) {
        std::vector<ContainerRow> rows;
        for (const auto& c : s.docker->containers)
            rows.push_back({.id = c.id, .name = c.name, .image = c.image, .ports = fmt::format("{}", fmt::join(c.ports, ", ")),
                            .status = c.status});
        // Set even when there are no rows, since the page tells an empty list from an absent one.
        view.containers = std::move(rows);
    }
    return view;
}

} // namespace quillmere::ProjectsPresenter
