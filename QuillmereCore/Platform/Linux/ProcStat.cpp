#include "Platform/Linux/ProcStat.h"

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/TextLines.h"
#include "Utilities/TextNumbers.h"

namespace quillmere::ProcStat {

std::optional<CPUTicks> parseCPUTicks(std::string_view text) {
    CPUTicks ticks;
    bool malformed = false;
    TextLines::forEach(text, [&](std::string_view line) {
        // "cpu " is the machine-wide sum; per-processor lines carry a number.
        if (malformed || line.size() < 4 || !line.starts_with("cpu") || line[3] < '0' || line[3] > '9') return;
        auto f = TextLines::fields(line);
        // cpuN user nice system idle iowait irq softirq steal guest guest_nice; older kernels
        // stop after idle or iowait, missing fields count as 0.
        if (f.size() < 5) {
            malformed = true;
            return;
        }
        uint64_t v[10] = {};
        for (size_t i = 1; i < f.size() && i <= 10; ++i) {
            auto n = Text::parseUInt(f[i]);
            if (!n) {
                malformed = true;
                return;
            }
            v[i - 1] = *n;
        }
        const uint64_t user = v[0], nice = v[1], system = v[2], idle = v[3], iowait = v[4], irq = v[5],
                       softirq = v[6], steal = v[7];
        CPUTicks::Counters c{};
        c[CPUTicks::user] = user;
        c[CPUTicks::system] = system + irq + softirq;
        c[CPUTicks::idle] = idle + iowait + steal;
        c[CPUTicks::nice] = nice;
        ticks.perCore.push_back(c);
    });
    if (malformed || ticks.perCore.empty()) return std::nullopt;
    return ticks;
}

std::optional<CPUTicks> readCPUTicks(const FsRoot& root) {
    auto text = FileRead::file(root.join("/proc/stat"), 4 << 20);
    if (!text) return std::nullopt;
    return parseCPUTicks(*text);
}

} // namespace quillmere::ProcStat
