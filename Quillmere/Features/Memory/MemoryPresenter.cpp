/*
 * Turns one SystemSnapshot into the texts, values and hues of the memory page, keeping no state
 * between calls. present takes one of two branches, depending on whether the snapshot has memory
 * figures, and ranks the applications in either case. chart describes the pressure curve
 * separately and needs no snapshot, so the page can set it up once.
 */
#include "Features/Memory/MemoryPresenter.h"

#include <fmt/format.h>

#include "DesignSystem/StatusStyle.h"
#include "Utilities/Formatters.h"

namespace quillmere::MemoryPresenter {

MetricParts::Chart chart() {
    return {.lines = {{"Pressure", "memPressure", Hues::memory}}, .yMax = 100, .height = 110, .area = true,
            .label = MetricParts::wholePercent};
}

View present(const SystemSnapshot& s) {
    View view;
    if (const auto& m = s.memory) {
        const auto bytes = [](uint64_t v) { return Formatters::bytes(static_cast<double>(v)); };
        view.subtitle = bytes(m->total) + " of memory";
        // The cast drops any fraction, so 72.9 would go into the label as 72.
        view.badge = Badge{StatusStyle::pressureLabel(m->pressure, static_cast<int>(m->pressurePercent())),
                           StatusStyle::status(m->pressure)};
        view.used = {.value = bytes(m->used),
                     .caption = "used of " + bytes(m->total) + " (" + Formatters::percent(m->usedFraction(), 0) + ")"};
        view.swap = {{"Swap used", bytes(m->swapUsed), {}},
                     {"Swap total", bytes(m->swapTotal), {}},
                     {"Swap-ins / outs", fmt::format("{:.0f} / {:.0f} pages/s", m->swapInRate, m->swapOutRate), {}}};
        // Free memory has a legend entry but no segment: with a total of 16 GB and segments adding
        // up to 12, the other 4 are the unfilled quarter.
        view.composition = {{"App", static_cast<double>(m->app), Hues::memory, 1},
                            {"Wired", static_cast<double>(m->wired), Hues::elevated, 1},
                            {"Compressed", static_cast<double>(m->compressed), Hues::high, 1},
                            {"Cached", static_cast<double>(m->cached), Hues::good, 0.6}};
        view.total = static_cast<double>(m->total);
        view.legend = {{"App memory", bytes(m->app), Hues::memory},
                       {"Wired", bytes(m->wired), Hues::elevated},
                       {"Compressed", bytes(m->compressed), Hues::high},
                       {"Cached files", bytes(m->cached), Hues::good},
                       {"Free", bytes(m->free), {}}};
    } else {
        // The kernel's figures could not be read this tick: unavailable, never zero.
        const std::string unavailable(StatusStyle::kUnavailable);
        // The labels and their order repeat those above, so the rows stay put when the figures
        // come and go. Subtitle, badge, composition and total keep their empty defaults.
        view.used = {.value = unavailable};
        view.swap = {{"Swap used", unavailable, {}}, {"Swap total", unavailable, {}}, {"Swap-ins / outs", unavailable, {}}};
        view.legend = {{"App memory", unavailable, Hues::memory},
                       {"Wired", unavailable, Hues::elevated},
                       {"Compressed", unavailable, Hues::high},
                       {"Cached files", unavailable, Hues::good},
                       {"Free", unavailable, {}}};
    }

    const auto ranking = MetricParts::top(
        s.applications, [](const ApplicationSnapshot& a) { return std::optional(static_cast<double>(a.memory)); }, kAppRows, 1);
    // The bars share one scale, so the rows can be compared with each other: at a scale of 4 GB,
    // an application using 1 GB gets 0.25.
    for (const auto* a : ranking.apps)
        view.apps.push_back({.key = a->key, .name = a->name, .value = Formatters::bytes(a->memory),
                             .detail = MetricParts::processCount(*a),
                             .fraction = static_cast<double>(a->memory) / ranking.scale, .hue = Hues::memory});
    return view;
}

} // namespace quillmere::MemoryPresenter
