#include "Features/History/HistoryPresenter.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "Features/History/BucketRate.h"
#include "Features/Shared/HistoryStatus.h"

namespace quillmere::HistoryPresenter {

namespace {

// One point per row for which `value` gives a number; a row without the figure, or with a
// figure that is not a number, is left out rather than drawn as zero.
template <typename Value>
std::vector<Point> points(const std::vector<SystemRow>& rows, Value value) {
    std::vector<Point> out;
    out.reserve(rows.size());
    for (const SystemRow& row : rows) {
        const std::optional<double> v = value(row);
        if (v && std::isfinite(*v)) out.push_back({.date = static_cast<double>(row.bucket), .value = *v});
    }
    return out;
}

std::string appValue(const AppUsageSummary& app) {
    // Linux keeps no energy per process, so the line ends at the peak memory; kernel threads
    // ("Linux System" in a container) hold no memory of their own, and "peak 0 B" reads as a fault.
    std::string value = Formatters::cpu(app.avgCPU) + " avg";
    if (app.peakMemory > 0) value += " \u00B7 peak " + Formatters::bytes(app.peakMemory);
    return value;
}

} // namespace

std::string wholePercent(double percent) {
    if (!std::isfinite(percent)) return "\u2014";
    return fmt::format("{:.0f}%", std::trunc(percent) + 0.0); // + 0.0: no "-0%"
}

std::string axisLabel(const Chart& chart, double value) {
    switch (chart.axis) {
    case Axis::percent: return Formatters::percent(value, 0);
    case Axis::bytes: return Formatters::bytes(value);
    case Axis::wholePercent: return wholePercent(value);
    case Axis::networkRate: return Formatters::rate(value, chart.rateUnit);
    case Axis::diskRate: return Formatters::rate(value, RateUnit::bytes);
    case Axis::temperature: return Formatters::temperature(value);
    }
    return {};
}

namespace {

// A chart card: what it shows, and the figure it takes from a row (absent: the row has none).
struct ChartSpec {
    Chart look;
    bool optional = false; // shown only when some row holds the figure
    std::optional<double> (*value)(const SystemRow&);
};

const std::vector<ChartSpec>& chartSpecs() {
    using K = ChartKind;
    static const std::vector<ChartSpec> specs{
        {{.kind = K::cpu, .title = "CPU", .symbol = "cpu", .hue = Hues::cpu, .axis = Axis::percent, .yMax = 1.0},
         false, [](const SystemRow& r) { return std::optional(r.cpu); }},
        {{.kind = K::memory, .title = "Memory used", .symbol = "memorychip", .hue = Hues::memory, .axis = Axis::bytes},
         false, [](const SystemRow& r) { return std::optional(r.memUsed); }},
        {{.kind = K::pressure, .title = "Memory pressure", .symbol = "memorychip", .hue = Hues::elevated,
          .axis = Axis::wholePercent, .yMax = 100.0},
         false, [](const SystemRow& r) { return std::optional(r.pressure); }},
        {{.kind = K::gpu, .title = "GPU", .symbol = "rectangle.3.group", .hue = Hues::gpu, .axis = Axis::percent,
          .yMax = 1.0},
         true, [](const SystemRow& r) { return r.gpu; }},
        {{.kind = K::network, .title = "Network download", .symbol = "network", .hue = Hues::networkIn,
          .axis = Axis::networkRate},
         false, [](const SystemRow& r) { return bucketRate(r.netIn, r.res); }},
        {{.kind = K::disk, .title = "Disk write", .symbol = "internaldrive", .hue = Hues::diskWrite,
          .axis = Axis::diskRate},
         false, [](const SystemRow& r) { return bucketRate(r.diskWrite, r.res); }},
        {{.kind = K::temperature, .title = "CPU temperature", .symbol = "thermometer.medium", .hue = Hues::thermal,
          .axis = Axis::temperature},
         true, [](const SystemRow& r) { return r.cpuTemp; }},
        {{.kind = K::battery, .title = "Battery", .symbol = "battery.75percent", .hue = Hues::battery,
          .axis = Axis::wholePercent, .yMax = 100.0},
         true, [](const SystemRow& r) { return r.batteryPct; }},
    };
    return specs;
}

// The store keeps minutes for the last day, quarter hours for the week and hours before: a long
// range holds all three, and the dense minutes' peaks at its end would read as a spike. Rows
// finer than the coarsest are merged into buckets of its length, means weighted by the time each
// covers and byte totals added, so a bucket still filling (the current hour) has the rate of the
// time it covers, not of a whole bucket.
std::vector<SystemRow> evenBuckets(const std::vector<SystemRow>& rows) {
    int64_t step = 0;
    for (const SystemRow& row : rows) step = std::max(step, row.res);
    if (step <= 0) return rows;
    struct Sum {
        double weight = 0;
        double value = 0;
        void add(double v, double w) { value += v * w, weight += w; }
        void add(const std::optional<double>& v, double w) {
            if (v && std::isfinite(*v)) add(*v, w);
        }
        std::optional<double> mean() const { return weight > 0 ? std::optional(value / weight) : std::nullopt; }
    };
    std::vector<SystemRow> out;
    Sum cpu, memUsed, pressure, gpu, cpuTemp, battery;
    const auto close = [&] {
        SystemRow& r = out.back();
        r.cpu = cpu.mean().value_or(0), r.memUsed = memUsed.mean().value_or(0), r.pressure = pressure.mean().value_or(0);
        r.gpu = gpu.mean(), r.cpuTemp = cpuTemp.mean(), r.batteryPct = battery.mean();
        cpu = memUsed = pressure = gpu = cpuTemp = battery = Sum{};
    };
    for (const SystemRow& row : rows) {
        // A row of the coarsest grain keeps its own start; a finer one joins the bucket it falls in.
        const int64_t bucket = row.res >= step ? row.bucket : row.bucket - ((row.bucket % step) + step) % step;
        if (out.empty() || out.back().bucket != bucket) {
            if (!out.empty()) close();
            out.push_back({.bucket = bucket, .res = 0});
        }
        SystemRow& r = out.back();
        r.res += std::max<int64_t>(row.res, 0);
        r.netIn += row.netIn, r.diskWrite += row.diskWrite;
        const double w = static_cast<double>(std::max<int64_t>(row.res, 1));
        cpu.add(row.cpu, w), memUsed.add(row.memUsed, w), pressure.add(row.pressure, w);
        gpu.add(row.gpu, w), cpuTemp.add(row.cpuTemp, w), battery.add(row.batteryPct, w);
    }
    if (!out.empty()) close();
    return out;
}

} // namespace

std::vector<Chart> charts(const std::vector<SystemRow>& stored, RateUnit rateUnit) {
    const std::vector<SystemRow> rows = evenBuckets(stored);
    std::vector<Chart> out;
    for (const ChartSpec& spec : chartSpecs()) {
        // A figure only some rows hold gives points at those rows; one no row holds, no card.
        if (spec.optional &&
            std::none_of(rows.begin(), rows.end(), [&](const SystemRow& r) { return spec.value(r).has_value(); }))
            continue;
        Chart chart = spec.look;
        if (chart.axis == Axis::networkRate) chart.rateUnit = rateUnit;
        chart.points = points(rows, spec.value);
        out.push_back(std::move(chart));
    }
    return out;
}

std::vector<Chart> blankCharts(RateUnit rateUnit) {
    std::vector<Chart> out;
    for (const ChartSpec& spec : chartSpecs()) {
        out.push_back(spec.look);
        if (out.back().axis == Axis::networkRate) out.back().rateUnit = rateUnit;
    }
    return out;
}

View present(const HistoryState& state, const Settings& settings) {
    View view;
    if (state.earliest() && settings.date)
        view.subtitle = "Recording since " + settings.date(*state.earliest()) + " \u00B7 " +
                        Formatters::bytes(static_cast<double>(state.size())) + " on disk \u00B7 kept " +
                        std::to_string(settings.retentionDays) + " days";
    if (settings.historyError)
        view.problem = Problem{.title = std::string(kProblemTitle),
                               .message = historyStatus(*settings.historyError, settings.now) + " " +
                                          std::string(kProblemWay)};
    const bool charting = state.rows().size() > 1;
    // "Charts fill in as time passes" would be untrue while nothing is saved.
    view.collecting = !charting && !view.problem;
    if (charting) view.charts = charts(state.rows(), settings.rateUnit);

    view.appsTitle = "Applications over " + std::string(label(state.range()));
    const auto& top = state.top();
    // Bars are measured against the busiest application of all that came, never below 1 %.
    double scale = 0.01;
    for (const auto& app : top)
        if (std::isfinite(app.avgCPU)) scale = std::max(scale, app.avgCPU);
    for (size_t i = 0; i < std::min(top.size(), kAppsShown); ++i) {
        const auto& app = top[i];
        const double fraction = std::isfinite(app.avgCPU) ? std::clamp(app.avgCPU / scale, 0.0, 1.0) : 0.0;
        view.apps.push_back({.key = app.appKey, .name = app.name, .value = appValue(app), .fraction = fraction});
    }
    view.noApps = top.empty();
    return view;
}

std::string heading(HistoryRange range) { return "Quillmere \u2014 " + std::string(label(range)); }
std::string csvName(HistoryRange range) { return imageName(range) + ".csv"; }
std::string imageName(HistoryRange range) { return "Quillmere-" + std::string(toString(range)); }

AlertText exportFailed(const std::string& fileName, const std::string& reason) {
    std::string sentence = reason.empty() ? "The file could not be written." : reason;
    if (sentence.back() != '.') sentence += '.';
    return {.style = AlertText::Style::warning,
            .message = "\u201C" + fileName + "\u201D could not be saved.",
            .informative = sentence,
            .buttons = {"OK"}};
}

ConfirmRequest replaceRequest(const std::string& fileName, const std::string& folder) {
    return {.style = ConfirmStyle::warning,
            .message = "\u201C" + fileName + "\u201D already exists. Do you want to replace it?",
            .informative = "A file with the same name already exists in \u201C" + folder +
                           "\u201D. Replacing it will overwrite its current contents.",
            .buttons = {{.title = "Replace", .destructive = true}, {.title = "Cancel", .cancel = true}}};
}

} // namespace quillmere::HistoryPresenter
