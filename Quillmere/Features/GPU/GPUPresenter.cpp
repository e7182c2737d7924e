/*
 * Decides what the GPU page says about a snapshot, as text, fractions and optional parts.
 * present() asks in turn whether there is a GPU, whether it reports an overall utilization and
 * whether it reports figures per application; a part left empty is one the page does not show.
 * Utilization is held as a fraction, with 1.0 for the whole GPU.
 */
#include "Features/GPU/GPUPresenter.h"

#include "DesignSystem/StatusStyle.h"
#include "Utilities/Formatters.h"

namespace quillmere::GPUPresenter {

namespace {

std::string percentLabel(double fraction) { return Formatters::percent(fraction, 0); }

std::string percentOrUnavailable(std::optional<double> fraction) {
    return fraction ? Formatters::percent(fraction, 0) : std::string(StatusStyle::kUnavailable);
}

} // namespace

MetricParts::Absence noCard() {
    return {"No graphics card", "rectangle.3.group",
            "No graphics card was found on this computer, so there is no GPU activity to show."};
}

MetricParts::Chart chart() {
    // The axis ends at 1.0 whatever the data, so a light load draws as a low curve and is not
    // stretched to full height.
    return {.lines = {{"GPU", "gpu", Hues::gpu}}, .yMax = 1.0, .height = 140, .area = true, .label = percentLabel};
}

View present(const SystemSnapshot& s, const DailyUsage& daily) {
    const GPUSnapshot& g = s.gpu;
    View view;
    // Leaves with only absent set, so no note or idle text appears beside the notice.
    if (g.isAbsent()) {
        view.absent = noCard();
        return view;
    }
    view.subtitle = g.name;
    if (g.utilization) {
        view.utilization = MetricParts::Figure{.value = Formatters::percent(g.utilization, 0), .caption = "Device utilization"};
        view.stats = {
            {"Renderer", percentOrUnavailable(g.rendererUtilization), {}},
            {"Tiler", percentOrUnavailable(g.tilerUtilization), {}},
            {"Memory in use",
             g.memoryInUse ? Formatters::bytes(static_cast<double>(*g.memoryInUse)) : std::string(StatusStyle::kUnavailable), {}},
            {"Today avg / peak",
             daily.gpuToday ? Formatters::percent(daily.gpuToday->avg, 0) + " / " + Formatters::percent(daily.gpuToday->peak, 0)
                            : std::string("\u2014"),
             {}}};
    } else {
        view.utilizationNote = "This computer's GPU driver doesn't expose utilization counters.";
    }

    if (!g.perAppAvailable) view.perAppNote = "Per-app GPU time isn't exposed by this GPU driver.";
    // An application without a GPU figure yields no value here, and the loop below relies on such
    // applications being left out when it dereferences a->gpu.
    const auto ranking = MetricParts::top(
        s.applications, [](const ApplicationSnapshot& a) { return a.gpu; }, kAppRows, 1, 0.001);
    // An absolute share of the GPU, not scaled to the busiest application.
    for (const auto* a : ranking.apps)
        view.apps.push_back({.key = a->key, .name = a->name, .value = Formatters::percent(a->gpu, 0), .fraction = *a->gpu,
                             .hue = Hues::gpu});
    // An empty list means idle only if the driver reports per-application figures; otherwise
    // perAppNote explains the gap.
    if (view.apps.empty() && g.perAppAvailable) view.idleText = "No application is using the GPU right now.";
    return view;
}

} // namespace quillmere::GPUPresenter
