/*
 * Parses the first line of /proc/loadavg into three doubles, giving nothing when any step fails.
 */
#include "Platform/Linux/LoadAverage.h"

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/TextLines.h"
#include "Utilities/TextNumbers.h"

namespace quillmere::LoadAverage {

std::optional<std::array<double, 3>> read(const FsRoot& root) {
    auto line = FileRead::firstLine(root.join("/proc/loadavg"));
    if (!line) return std::nullopt;
    auto f = TextLines::fields(*line);
    if (f.size() < 3) return std::nullopt;
    std::array<double, 3> out{};
    // One figure that doesn't parse drops all three, so a caller never gets a partly filled array.
    for (size_t i = 0; i < 3; ++i) {
        auto v = Text::parseDouble(f[i]);
        if (!v) return std::nullopt;
        out[i] = *v;
    }
    return out;
}

} // namespace quillmere::LoadAverage
