/*
 * Turns the running development servers and AI workloads into rows of display text, keeping the
 * order of both inputs. Servers are cut off at a fixed number of rows, workloads are not.
 */
#include "MenuBar/PopoverDevPresenter.h"

#include "Intelligence/Wording.h"
#include "Utilities/Formatters.h"

namespace quillmere::PopoverDevPresenter {

View present(const std::vector<DevServer>& servers, const std::vector<AIWorkload>& workloads) {
    View view;
    view.nothingRunning = servers.empty() && workloads.empty();
    for (size_t i = 0; i < servers.size() && i < kServerRows; ++i) {
        const auto& s = servers[i];
        std::string detail = s.kind;
        // Kind "node" with ports 3000 and 3001 gives "node · :3000, :3001"; the first colon comes
        // from this literal, the later ones from the separator.
        if (!s.ports.empty()) detail += " · :" + Wording::joinedPorts(s.ports, ", :");
        view.servers.push_back({.pid = s.pid, .name = s.name, .detail = std::move(detail),
                                .memory = Formatters::bytes(s.memory), .idle = s.isIdle});
    }
    for (const auto& w : workloads) {
        std::string models;
        for (const auto& m : w.models) models += (models.empty() ? "" : ", ") + m;
        // Memory is the model's own where it is known, otherwise the workload's.
        view.workloads.push_back({.pid = w.pid, .runtime = w.runtime,
                                  .models = w.models.empty() ? "No model loaded" : models,
                                  .memory = Formatters::bytes(w.modelMemory.value_or(w.memory))});
    }
    return view;
}

} // namespace quillmere::PopoverDevPresenter
