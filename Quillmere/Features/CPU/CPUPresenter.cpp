/*
 * Turns a system snapshot, a five-minute average and the daily totals into the View that the CPU
 * page shows, without touching a widget. present() formats the texts and builds one Core per
 * processor core through coreLabel() and coreHue(), then ranks the applications. The functions
 * keep no state, so equal input gives an equal View and the page can compare two of them.
 */
#include "Features/CPU/CPUPresenter.h"

#include <algorithm>

#include <fmt/format.h>

#include "DesignSystem/StatusStyle.h"
#include "Utilities/Formatters.h"

namespace quillmere::CPUPresenter {

namespace {

using Kind = CoreLoad::Kind;

// Fixes the decimals at zero, so the chart gets a label function that takes just the fraction.
std::string percentLabel(double fraction) { return Formatters::percent(fraction, 0); }

} // namespace

// The kind is tested first, so an efficiency core at 0.95 stays good. For the others the limits
// belong to the upper step: 0.59 is accent, 0.6 elevated and 0.85 high.
Hue coreHue(const CoreLoad& core) {
    if (core.kind == Kind::efficiency) return Hues::good;
    if (core.usage < 0.6) return Hues::accent;
    if (core.usage < 0.85) return Hues::elevated;
    return Hues::high;
}

// The number is the core's id, not its place among cores of its kind: an efficiency core with id 4
// is E4 even if it is the first of them.
std::string coreLabel(const CoreLoad& core) {
    const char letter = core.kind == Kind::performance ? 'P' : core.kind == Kind::efficiency ? 'E' : 'C';
    return fmt::format("{}{}", letter, core.id);
}

MetricParts::Chart chart() {
    return {.lines = legend(), .yMax = 1.0, .height = 140, .area = true, .label = percentLabel};
}

// chart() takes its lines from here too, so the curves and the page's legend share names and hues.
std::vector<MetricParts::Line> legend() { return {{"User", "cpuUser", Hues::cpu}, {"System", "cpuSystem", Hues::thermal}}; }

View present(const SystemSnapshot& s, std::optional<double> fiveMinuteAverage, size_t coreHistories, const DailyUsage& daily) {
    View view;
    const std::string unavailable(StatusStyle::kUnavailable);
    // A failed read of the processor's counters shows as unavailable, never as an idle machine.
    if (const auto& cpu = s.cpu) {
        if (!cpu->brand.empty()) view.subtitle = cpu->brand;
        view.usage = {.value = Formatters::percent(cpu->usage, 0),
                      .caption = "User " + Formatters::percent(cpu->user, 0) + " \u00B7 System " + Formatters::percent(cpu->system, 0)};
    } else {
        view.usage = {.value = unavailable};
    }
    // Without processor data only the load average turns unavailable here; the two averages come
    // from other sources. Loads of 1.5, 0.75 and 2 read "1.50  0.75  2.00".
    view.stats = {{"5-min average", Formatters::percent(fiveMinuteAverage, 0), {}},
                  {"Today average", Formatters::percent(daily.cpuAverageToday, 0), {}},
                  {"Load average", s.cpu ? fmt::format("{:.2f}  {:.2f}  {:.2f}", s.cpu->loadAverage[0], s.cpu->loadAverage[1],
                                                       s.cpu->loadAverage[2])
                                         : unavailable,
                   {}}};

    if (s.cpu) {
        view.cores.reserve(s.cpu->cores.size());
        // Histories are matched by id, not by position: with 8 histories, id 7 gets a sparkline
        // and id 8 does not.
        for (const auto& c : s.cpu->cores)
            view.cores.push_back({.id = c.id, .label = coreLabel(c), .percent = Formatters::percent(c.usage, 0), .fraction = c.usage,
                                  .hue = coreHue(c),
                                  .sparkline = c.id >= 0 && static_cast<size_t>(c.id) < coreHistories});
        // Cores of one kind read C0, C1…: a note on E and P labels would explain nothing there.
        if (std::any_of(s.cpu->cores.begin(), s.cpu->cores.end(),
                        [](const CoreLoad& c) { return c.kind != Kind::unknown; }))
            view.coresNote = std::string(kCoresNote);
    }

    const auto ranking = MetricParts::top(
        s.applications, [](const ApplicationSnapshot& a) { return std::optional(a.cpu); }, kAppRows, 0.01);
    // The bar is relative to the ranking's scale, while the text gives the application's own load:
    // 0.5 on a scale of 2 fills a quarter.
    for (const auto* a : ranking.apps)
        view.apps.push_back({.key = a->key, .name = a->name, .value = Formatters::cpu(a->cpu), .detail = MetricParts::processCount(*a),
                             .fraction = a->cpu / ranking.scale, .hue = Hues::cpu});
    return view;
}

} // namespace quillmere::CPUPresenter
