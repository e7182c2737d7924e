#include "MenuBar/PopoverAppsPresenter.h"

#include <algorithm>

#include "Utilities/Formatters.h"

namespace quillmere::PopoverAppsPresenter {

namespace {

// The first kRows by `measure`, largest first; a stable sort keeps equals in the snapshot's order.
template <typename Measure>
std::vector<const ApplicationSnapshot*> top(const std::vector<ApplicationSnapshot>& apps, Measure measure) {
    std::vector<const ApplicationSnapshot*> sorted;
    sorted.reserve(apps.size());
    for (const auto& a : apps) sorted.push_back(&a);
    std::stable_sort(sorted.begin(), sorted.end(), [&](auto* a, auto* b) { return measure(*a) > measure(*b); });
    if (sorted.size() > kRows) sorted.resize(kRows);
    return sorted;
}

} // namespace

View present(const std::vector<ApplicationSnapshot>& applications) {
    View view;
    const auto byMemory = top(applications, [](const auto& a) { return a.memory; });
    const double maxMemory = byMemory.empty() ? 1 : static_cast<double>(byMemory.front()->memory);
    for (const auto* a : byMemory)
        view.memory.push_back({.key = a->key, .name = a->name, .value = Formatters::bytes(a->memory),
                               .fraction = static_cast<double>(a->memory) / std::max(maxMemory, 1.0),
                               .hue = Hues::memory});

    const auto byCPU = top(applications, [](const auto& a) { return a.cpu; });
    // At least 0.01, so an idle machine shows empty bars rather than dividing by zero.
    const double maxCPU = byCPU.empty() ? 0.01 : std::max(byCPU.front()->cpu, 0.01);
    for (const auto* a : byCPU)
        view.cpu.push_back({.key = a->key, .name = a->name, .value = Formatters::cpu(a->cpu),
                            .fraction = a->cpu / maxCPU, .hue = Hues::cpu});

    view.collecting = applications.empty();
    return view;
}

} // namespace quillmere::PopoverAppsPresenter
