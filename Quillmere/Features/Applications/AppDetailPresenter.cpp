/*
 * Turns one application's snapshot, its processes and its history rows into a View of finished
 * texts and chart points. Nothing is fetched here: the clock comes in as `now`, and the history
 * range serves only to word the captions, so the rows must already belong to that range.
 */
#include "Features/Applications/AppDetailPresenter.h"

#include <algorithm>

#include "Utilities/Formatters.h"

namespace quillmere::AppDetailPresenter {

View present(const ApplicationSnapshot& app, const std::vector<ProcessSnapshot>& processes, HistoryRange range,
             const std::vector<AppRow>& rows, Date now) {
    View view;
    view.title = app.name;
    // The running time is measured against `now`, so its text ages from one call to the next; an
    // application without a start time gets a dash.
    view.stats = {
        {"CPU", Formatters::cpu(app.cpu)},
        {"Memory", Formatters::bytes(app.memory)},
        {"Processes", std::to_string(app.processCount())},
        {"Threads", std::to_string(app.threads)},
        {"Energy", Formatters::power(app.powerW)},
        {"GPU", app.gpu ? Formatters::percent(app.gpu, 0) : "Unavailable"},
        {"Disk read", Formatters::rate(app.diskReadRate, RateUnit::bytes)},
        {"Disk write", Formatters::rate(app.diskWriteRate, RateUnit::bytes)},
        {"Running since", app.startTime ? Formatters::duration(now - *app.startTime) : "\u2014"},
    };
    view.bundleLine = app.bundleID;
    view.canReveal = app.bundlePath.has_value();
    view.canShow = app.isRunningApp;

    // A single row would give one point and no line to draw, so with none or one the history stays
    // unset.
    if (rows.size() >= 2) {
        History h;
        h.memory.reserve(rows.size());
        h.cpu.reserve(rows.size());
        for (const AppRow& r : rows) {
            h.memory.push_back({r.date(), r.mem});
            h.cpu.push_back({r.date(), r.cpu});
        }
        h.memoryCaption = "Memory over " + std::string(label(range));
        h.cpuCaption = "CPU over " + std::string(label(range));
        view.history = std::move(h);
    }

    // Of 45 processes the first 30 are kept, of 12 all 12. Nothing is sorted here, so the cut
    // drops the smallest only if the caller passes them largest first.
    const size_t n = std::min(processes.size(), kProcessLimit);
    view.processes.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const ProcessSnapshot& p = processes[i];
        view.processes.push_back({.pid = p.pid,
                                  .name = p.name,
                                  .pidText = "pid " + std::to_string(p.pid),
                                  .cpu = Formatters::cpu(p.cpu),
                                  .memory = Formatters::bytes(p.memory)});
    }
    return view;
}

std::vector<std::string> rangeTitles() {
    std::vector<std::string> out;
    // Titles follow allHistoryRanges, so a position in this list is also the position of its range
    // there.
    for (HistoryRange r : allHistoryRanges) out.emplace_back(toString(r));
    return out;
}

} // namespace quillmere::AppDetailPresenter
