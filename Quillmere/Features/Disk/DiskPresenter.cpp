/*
 * Turns one system snapshot and the day's usage into the text, fractions and hues of the disk
 * page, keeping no state between calls. present() fills the figures, totals, volumes and
 * application rows in one pass, while chart() describes the two curves on its own. Both format
 * throughput with the same rate helper, so the figures and the chart labels agree on the unit.
 */
#include "Features/Disk/DiskPresenter.h"

#include "Utilities/Formatters.h"

namespace quillmere::DiskPresenter {

namespace {

// Disk rates stay in bytes whatever unit the user chose for network rates.
std::string rate(double bytesPerSecond) { return Formatters::rate(bytesPerSecond, RateUnit::bytes); }
std::string bytes(double value) { return Formatters::bytes(value); }

} // namespace

// The comparison is strict: a volume at exactly 0.9 keeps the disk hue, one at 0.91 gets the high
// hue.
Hue volumeHue(double usedFraction) { return usedFraction > 0.9 ? Hues::high : Hues::disk; }

MetricParts::Chart chart() {
    return {.lines = {{"Read", "diskRead", Hues::disk}, {"Write", "diskWrite", Hues::diskWrite}}, .yMax = std::nullopt,
            .height = 140, .area = true, .label = rate, .labelUnit = MetricParts::wholeByteRate};
}

View present(const SystemSnapshot& s, const DailyUsage& daily) {
    const DiskSnapshot& d = s.disk;
    View view;
    view.read = {.value = rate(d.readBytesPerSec), .caption = "Read", .hue = Hues::disk};
    view.write = {.value = rate(d.writeBytesPerSec), .caption = "Write", .hue = Hues::diskWrite};
    view.totals = {{"Read since boot", bytes(static_cast<double>(d.totalRead)), {}},
                   {"Written since boot", bytes(static_cast<double>(d.totalWritten)), {}},
                   {"Read today", bytes(daily.today.diskRead), {}},
                   {"Written today", bytes(daily.today.diskWrite), {}}};

    view.volumes.reserve(d.volumes.size());
    for (const auto& v : d.volumes) {
        // Taken once, so the bar's length and its hue come from the same number.
        const double used = v.usedFraction();
        view.volumes.push_back({.mountPoint = v.mountPoint, .name = v.name, .fileSystem = v.fileSystem,
                                .space = Formatters::storage(v.available) + " free of " + Formatters::storage(v.total),
                                .fraction = used, .hue = volumeHue(used)});
    }

    // Reads count as much as writes.
    const auto ranking = MetricParts::top(
        s.applications, [](const ApplicationSnapshot& a) { return std::optional(a.diskReadRate + a.diskWriteRate); }, kAppRows, 1);
    // The bar compares applications with each other: with a scale of 10 MB/s, one that reads 3 and
    // writes 2 gets a fraction of 0.5.
    for (const auto* a : ranking.apps)
        view.apps.push_back({.key = a->key, .name = a->name, .value = "R " + rate(a->diskReadRate) + " W " + rate(a->diskWriteRate),
                             .fraction = (a->diskReadRate + a->diskWriteRate) / ranking.scale, .hue = Hues::disk});
    return view;
}

} // namespace quillmere::DiskPresenter
