/*
 * Turns a system snapshot into the strings and rows of a process table. One filter test serves
 * both the table and the line below it: rows keeps the processes that pass it, and selection
 * applies it again to the selected pid, so the two cannot disagree for the same input. Nothing is
 * kept between calls; the containment test and the naming of unknown applications come in as
 * callbacks.
 */
#include "Features/Processes/ProcessesPresenter.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "App/ProcessActions.h"
#include "Utilities/Formatters.h"

namespace quillmere::ProcessesPresenter {

std::string_view header(int column) {
    static constexpr std::array<std::string_view, columnCount> titles{"Name", "PID", "CPU", "Memory", "User", "App"};
    // The range is checked before the cast, since a negative column would turn into a huge index.
    return column >= 0 && column < columnCount ? titles[static_cast<size_t>(column)] : std::string_view{};
}

int width(int column) {
    static constexpr std::array<int, columnCount> widths{140, 60, 64, 90, 90, 140};
    return column >= 0 && column < columnCount ? widths[static_cast<size_t>(column)] : 0;
}

std::string subtitle(const SystemSnapshot& snapshot) {
    const int64_t others = snapshot.otherUsersProcessCount;
    // Held within 0 to others, so the remainder below stays meaningful. With 40 restricted
    // processes, 37 of them among 37 of other users, othersLimited is 37 and ownLimited is 3.
    const int64_t othersLimited = std::clamp<int64_t>(snapshot.otherUsersRestrictedCount, 0, others);
    const int64_t ownLimited = std::max<int64_t>(snapshot.restrictedProcessCount - othersLimited, 0);
    std::string text = std::to_string(snapshot.processCount.value_or(0)) + " processes \u00B7 " + std::to_string(others) +
                       " owned by other users";
    // Without the check for others > 0, a machine with no such processes would match as 0 == 0 and
    // claim limited metrics.
    if (othersLimited == others && others > 0) text += " (limited metrics)";
    else if (othersLimited > 0) text += " (" + std::to_string(othersLimited) + " with limited metrics)";
    if (ownLimited > 0) text += " \u00B7 " + std::to_string(ownLimited) + " of yours with limited metrics";
    return text;
}

bool matches(const ProcessSnapshot& process, const std::string& search, const Contains& contains) {
    // A pid must match whole: "12" finds pid 12, but 123 only if its name contains "12".
    return search.empty() || contains(process.name, search) || std::to_string(process.pid) == search;
}

std::vector<Row> rows(const SystemSnapshot& snapshot, const std::string& search, const Contains& contains,
                      const AppName& missingAppName) {
    // A thousand processes share a few hundred applications: look each name up once.
    std::unordered_map<std::string, const std::string*> names;
    names.reserve(snapshot.applications.size());
    // Holds pointers into the snapshot, which outlives this call; if a key comes twice, the first
    // name stays.
    for (const auto& a : snapshot.applications) names.emplace(a.key, &a.name);
    std::unordered_map<std::string, std::string> missing;
    const auto appName = [&](const std::string& key) -> const std::string& {
        if (const auto found = names.find(key); found != names.end()) return *found->second;
        // Inserts an empty name and tells whether the key is new, so the callback runs once per
        // missing key however many processes share it.
        auto [it, fresh] = missing.try_emplace(key);
        if (fresh) it->second = missingAppName(key);
        return it->second;
    };

    std::vector<Row> out;
    out.reserve(snapshot.processes.size());
    for (const ProcessSnapshot& p : snapshot.processes) {
        if (!matches(p, search, contains)) continue;
        std::string memory = Formatters::bytes(p.memory);
        if (p.memoryIsRSS) memory += '*';
        out.push_back(Row{.pid = p.pid,
                          .name = p.name,
                          .pidText = std::to_string(p.pid),
                          .cpu = Formatters::cpu(p.cpu),
                          .memory = std::move(memory),
                          .user = p.user,
                          .app = appName(p.appKey),
                          .cpuValue = p.cpu,
                          .memoryValue = p.memory});
    }
    return out;
}

std::optional<Selection> selection(const SystemSnapshot& snapshot, const std::string& search,
                                   std::optional<int32_t> selected, const Contains& contains) {
    if (!selected) return std::nullopt;
    for (const ProcessSnapshot& p : snapshot.processes) {
        if (p.pid != *selected) continue;
        // The pid is found but its row is filtered out, so there is nothing more to look for.
        if (!matches(p, search, contains)) return std::nullopt;
        std::string text = p.name + " \u2014 pid " + std::to_string(p.pid);
        if (p.path) text += " \u00B7 " + *p.path;
        const bool allowed = ProcessActions::canSignal(p).ok;
        return Selection{.pid = p.pid, .text = std::move(text), .path = p.path, .canReveal = p.path.has_value(),
                         .canQuit = allowed};
    }
    return std::nullopt;
}

} // namespace quillmere::ProcessesPresenter
