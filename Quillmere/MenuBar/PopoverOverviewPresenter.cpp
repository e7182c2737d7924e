/*
 * Turns a system snapshot, the live series and the insights into plain values that the overview
 * tab can draw and compare. present() formats each reading, picks its bar fraction and takes its
 * sparkline points through newest(). The result holds copies, so it stays valid after the spans it
 * was made from change. The order of the rows matters to the tab, which places the pressure line
 * by position.
 */
#include "MenuBar/PopoverOverviewPresenter.h"

#include <algorithm>

#include "DesignSystem/StatusStyle.h"
#include "Utilities/Formatters.h"

namespace quillmere::PopoverOverviewPresenter {

// With 100 points, first is 60 and the values at 60 to 99 are returned; with 10 points, first is 0
// and all ten are. The size is compared before subtracting because 10 - 40 would wrap around in
// size_t. The divisor must not be zero.
std::vector<double> newest(std::span<const TimedValue> points, double divisor) {
    const size_t first = points.size() > kSparklinePoints ? points.size() - kSparklinePoints : 0;
    std::vector<double> out;
    out.reserve(points.size() - first);
    for (size_t i = first; i < points.size(); ++i) out.push_back(points[i].value / divisor);
    return out;
}

View present(const SystemSnapshot& s, const Series& series, const std::vector<Insight>& insights) {
    View view;
    // A reading that failed this tick shows as unavailable, never as zero.
    const auto cpu = s.cpu ? std::optional(s.cpu->usage) : std::nullopt;
    view.rows.push_back({.symbol = "cpu", .title = "CPU", .value = cpu ? Formatters::percent(*cpu, 0) : std::string(StatusStyle::kUnavailable),
                         .fraction = cpu, .hue = Hues::cpu, .series = newest(series.cpu), .ceiling = 1.0,
                         .page = Page::cpu});
    const auto& memory = s.memory;
    // Dividing by the total turns bytes into shares, so 8 GB used of 16 GB plots as 0.5 against
    // the ceiling of 1.0. When memory is unreadable or its total is 0, the divisor becomes 1 to
    // avoid dividing by zero.
    const double total = memory ? static_cast<double>(memory->total) : 0;
    view.rows.push_back({.symbol = "memorychip", .title = "Memory",
                         .value = memory ? Formatters::bytes(memory->used) + " of " + Formatters::bytes(memory->total)
                                         : std::string(StatusStyle::kUnavailable),
                         .fraction = memory ? std::optional(memory->usedFraction()) : std::nullopt,
                         .hue = Hues::memory, .series = newest(series.memUsed, total == 0 ? 1 : total),
                         .ceiling = 1.0, .page = Page::memory});
    // Areas the machine lacks (no graphics card, nothing measuring heat) get no row, as a missing
    // battery gets none.
    const auto gpu = s.gpu.utilization;
    if (!s.gpu.isAbsent())
        view.rows.push_back({.symbol = "rectangle.3.group", .title = "GPU",
                             .value = gpu ? Formatters::percent(*gpu, 0) : std::string(StatusStyle::kUnavailable),
                             .fraction = gpu, .hue = Hues::gpu, .series = newest(series.gpu),
                             .ceiling = gpu ? std::optional<double>(1.0) : std::nullopt, .page = Page::gpu});
    // No fraction is set, so the row has no bar. The value shows both directions, but the
    // sparkline follows incoming traffic alone.
    view.rows.push_back({.symbol = "network", .title = "Network",
                         .value = "↓ " + Formatters::rate(s.network.inRate) + "  ↑ " + Formatters::rate(s.network.outRate),
                         .hue = Hues::networkIn, .series = newest(series.netIn), .page = Page::network});
    // The bar and the sparkline tell different things here: the bar is the used share of the root
    // volume, the line is the write rate. Without a root volume, rootUsed stays empty and the bar
    // is left out.
    std::optional<double> rootUsed;
    if (const auto root = s.disk.root()) rootUsed = root->usedFraction(); // as df counts it
    view.rows.push_back({.symbol = "internaldrive", .title = "Disk",
                         .value = "R " + Formatters::rate(s.disk.readBytesPerSec, RateUnit::bytes) + "  W " +
                                  Formatters::rate(s.disk.writeBytesPerSec, RateUnit::bytes),
                         .fraction = rootUsed, .hue = Hues::disk, .series = newest(series.diskWrite),
                         .page = Page::disk});
    // The cast to double comes before the division, so 80 percent gives 0.8 and not the 0 of an
    // integer division.
    if (s.battery.isPresent)
        view.rows.push_back({.symbol = "battery.75percent", .title = "Battery",
                             .value = std::to_string(s.battery.percent) + "% · " + std::string(toString(s.battery.state)),
                             .fraction = static_cast<double>(s.battery.percent) / 100, .hue = Hues::battery,
                             .series = newest(series.battery), .page = Page::battery});
    // Always the CPU's, whichever reading the tray shows.
    if (!s.thermal.isAbsent())
        view.rows.push_back({.symbol = "thermometer.medium", .title = "Temperature",
                             .value = Formatters::temperature(s.thermal.cpuTemperature), .hue = Hues::thermal,
                             .series = newest(series.cpuTemp), .page = Page::thermal});

    // The cast to int drops any fraction, so 42.9 would show as 42.
    if (memory)
        view.pressure = PressureLine{.pressure = memory->pressure, .percent = static_cast<int>(memory->pressurePercent()),
                                     .swap = "Swap " + Formatters::bytes(memory->swapUsed)};

    // The cards keep the order of the insights passed in; those past the first kInsightCards are
    // dropped.
    for (size_t i = 0; i < insights.size() && i < kInsightCards; ++i)
        view.insights.push_back({.symbol = insights[i].symbol, .hue = StatusStyle::insightHue(insights[i].level),
                                 .title = insights[i].title, .evidence = insights[i].evidence});
    return view;
}

} // namespace quillmere::PopoverOverviewPresenter
