/*
 * Turns a stored summary into the display texts of the detail card. present formats the figures in
 * a fixed order, ranks the applications by processor time and joins the launched and quit names.
 * Missing values become a dash, a word or an unset optional, so the card needs no rules of its own
 * for them.
 */
#include "Features/Sessions/SessionDetailPresenter.h"

#include <algorithm>

#include "Utilities/Formatters.h"

namespace quillmere::SessionDetailPresenter {

namespace {

std::string pair(const std::string& a, const std::string& b) { return a + " / " + b; }

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& name : names) {
        if (!out.empty()) out += ", ";
        out += name;
    }
    return out;
}

std::string battery(const SessionSummary& s) {
    // Without a starting charge the figure is a dash, even if an end is known.
    if (!s.batteryStart) return "\u2014";
    // A missing end repeats the start: 80 alone reads "80% → 80%".
    return std::to_string(*s.batteryStart) + "% \u2192 " + std::to_string(s.batteryEnd.value_or(*s.batteryStart)) + "%";
}

} // namespace

View present(const SessionSummary& s) {
    using namespace Formatters;
    View view{.title = s.name};
    view.stats = {
        {"Duration", duration(s.end - s.start)},
        {"CPU avg / peak", pair(percent(s.cpu.average, 0), percent(s.cpu.peak, 0))},
        {"Memory avg / peak", pair(bytes(s.memoryUsed.average), bytes(s.memoryUsed.peak))},
        {"Pressure peak", s.memoryPressurePeak},
        {"Swap peak", bytes(s.swapPeak)},
        // Without utilisation counters the recorder stores no graphics figure.
        {"GPU avg", s.gpu ? percent(s.gpu->average, 0) : "Unavailable"},
        {"Disk read / written", pair(bytes(s.diskRead), bytes(s.diskWrite))},
        {"Network \u2193 / \u2191", pair(bytes(s.netIn), bytes(s.netOut))},
        {"Battery", battery(s)},
    };

    // Sorted and cut as a copy, since the summary belongs to the caller.
    std::vector<SessionSummary::AppLine> apps = s.apps;
    // Stable, so applications with equal processor time keep the summary's order. The sort has to
    // come before the cut: of twelve applications, the two with the least time drop out.
    std::stable_sort(apps.begin(), apps.end(),
                     [](const auto& a, const auto& b) { return a.cpuSeconds > b.cpuSeconds; });
    if (apps.size() > kTopShown) apps.resize(kTopShown);
    for (const auto& line : apps) {
        // Linux keeps no energy per process, so a line ends at its peak memory, if it had any.
        std::string figure = duration(line.cpuSeconds) + " CPU";
        if (line.peakMemory > 0) figure += " \u00b7 peak " + bytes(line.peakMemory);
        view.apps.push_back({line.key, line.name, std::move(figure)});
    }

    // Left unset for an empty list, which makes the card hide the line.
    if (!s.launchedApps.empty()) view.launched = std::string(kLaunched) + joined(s.launchedApps);
    if (!s.quitApps.empty()) view.quit = std::string(kQuit) + joined(s.quitApps);
    return view;
}

} // namespace quillmere::SessionDetailPresenter
