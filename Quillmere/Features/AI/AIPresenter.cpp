/*
 * Maps each AI workload of a snapshot to a card of ready-made text and button flags, keeping no
 * state between calls.
 */
#include "Features/AI/AIPresenter.h"

#include <fmt/format.h>

#include "App/ProcessActions.h"
#include "Features/Shared/ProcessLookup.h"
#include "Intelligence/Wording.h"
#include "Utilities/Formatters.h"

namespace quillmere::AIPresenter {

View present(const SystemSnapshot& s) {
    View view;
    view.empty = s.aiWorkloads.empty();
    for (const auto& w : s.aiWorkloads) {
        Card card{.pid = w.pid, .title = w.runtime, .process = w.processName};
        // Absent values read differently: no models gives "None", an unknown memory or GPU figure
        // "Unavailable", and no ports an empty string without the leading colon.
        card.stats = {
            {"Loaded models", w.models.empty() ? "None" : fmt::format("{}", fmt::join(w.models, ", "))},
            {"Model memory", w.modelMemory ? Formatters::bytes(*w.modelMemory) : "Unavailable"},
            {"Process memory", Formatters::bytes(w.memory)},
            {"CPU", Formatters::cpu(w.cpu)},
            {"GPU", w.gpu ? Formatters::percent(*w.gpu, 0) : "Unavailable"},
            {"Port", w.ports.empty() ? "" : ":" + Wording::joinedPorts(w.ports, " :")},
        };
        // Without a matching process in the same snapshot both flags stay false, so the card still
        // shows its figures but no button.
        if (const ProcessSnapshot* p = processWithPid(s, w.pid)) {
            card.hasProcess = true;
            card.canStop = ProcessActions::canSignal(*p).ok;
        }
        view.cards.push_back(std::move(card));
    }
    return view;
}

} // namespace quillmere::AIPresenter
