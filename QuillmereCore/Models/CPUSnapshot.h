/*
 * Holds the processor's load, in total and per core, with the conversion of core kinds to and from
 * text.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// One logical processor's load over the interval.
struct CoreLoad {
    enum class Kind { performance, efficiency, unknown };

    int64_t id = 0; // the processor's index
    Kind kind = Kind::unknown;
    double usage = 0;
    double user = 0;
    double system = 0;

    bool operator==(const CoreLoad&) const = default;
};

std::string_view toString(CoreLoad::Kind kind);
std::optional<CoreLoad::Kind> coreKindFromString(std::string_view text);

struct CPUSnapshot {
    // A fraction, not a percentage: TelemetryContext::make multiplies it by 100.
    double usage = 0;
    double user = 0;
    double system = 0;
    // Starts at 1 so that the default snapshot is consistent: user 0, system 0 and idle 1 add up
    // to 1.
    double idle = 1;
    std::vector<CoreLoad> cores;
    int64_t performanceCoreCount = 0;
    int64_t efficiencyCoreCount = 0;
    int64_t logicalCoreCount = 0;
    std::array<double, 3> loadAverage{0, 0, 0};
    double uptime = 0;
    std::string brand;

    bool operator==(const CPUSnapshot&) const = default;

    static CPUSnapshot empty() { return {}; }
};

} // namespace quillmere
