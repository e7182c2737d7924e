/*
 * Turns a snapshot's listening ports into rows of finished text for the page. present() sorts the
 * ports, classifies each with reach() and joins it to its process by pid, which decides whether
 * the row names an owner and offers a stop.
 */
#include "Features/Ports/PortsPresenter.h"

#include <algorithm>

#include "App/ProcessActions.h"
#include "Features/Shared/ProcessLookup.h"
#include "Features/Shared/StopName.h"

namespace quillmere::PortsPresenter {

Reach reach(const ListeningPort& port) {
    if (port.isWildcard()) return Reach::allInterfaces;
    if (port.isLoopback()) return Reach::localOnly;
    return Reach::address;
}

View present(const SystemSnapshot& s, const AppName& appName) {
    // Pointers into the snapshot spare copying the ports; the rows built from them hold their own
    // strings.
    std::vector<const ListeningPort*> sorted;
    sorted.reserve(s.ports.size());
    for (const auto& p : s.ports) sorted.push_back(&p);
    // No second key: one port on 127.0.0.1 and on ::1 keeps the snapshot's order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->port < b->port; });

    View view;
    view.rows.reserve(sorted.size());
    for (const ListeningPort* p : sorted) {
        Row row{.id = p->id(), .pid = p->pid, .port = ":" + std::to_string(p->port), .proto = p->proto,
                .reach = reach(*p)};
        switch (row.reach) {
        case Reach::allInterfaces: row.reachText = kAllInterfaces; break;
        case Reach::localOnly: row.reachText = kLocalOnly; break;
        case Reach::address: row.reachText = p->address; break;
        }
        if (const ProcessSnapshot* owner = processWithPid(s, p->pid)) {
            row.owner = owner->name;
            row.application = appName(owner->appKey);
            row.hasOwner = true;
            // Separate from hasOwner: a known owner that may not be signalled gives a disabled
            // button.
            row.canStop = ProcessActions::canSignal(*owner).ok;
            row.context = "It is listening on port " + std::to_string(p->port) + ".";
            row.stopName = stopName(kStop, owner->name, {p->port});
        } else {
            // The flags stay false and application, context and stopName stay empty, so the page
            // hides the button.
            row.owner = "pid " + std::to_string(p->pid);
        }
        view.rows.push_back(std::move(row));
    }
    return view;
}

} // namespace quillmere::PortsPresenter
