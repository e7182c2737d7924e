/*
 * Finds the interface of the IPv4 default route by reading the kernel's route table as text and
 * keeping the best row seen so far in a single pass.
 */
#include "Platform/Linux/NetRoute.h"

#include <cstdint>

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/TextLines.h"
#include "Utilities/Hex.h"
#include "Utilities/TextNumbers.h"

namespace quillmere::NetRoute {

std::optional<std::string> parseDefaultInterface(std::string_view text) {
    constexpr uint64_t kRouteUp = 0x1;
    std::optional<std::string> best;
    int64_t bestMetric = 0;
    TextLines::forEach(text, [&](std::string_view line) {
        // Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT
        auto f = TextLines::fields(line);
        if (f.size() < 8) return;
        auto destination = Hex::parseWhole(f[1]);
        auto flags = Hex::parseWhole(f[3]);
        auto metric = Text::parseInt(f[6]);
        auto mask = Hex::parseWhole(f[7]);
        if (!destination || !flags || !metric || !mask) return; // the header row
        if (*destination != 0 || *mask != 0 || !(*flags & kRouteUp)) return;
        // `bestMetric` starts at 0, so the first match is taken whatever its metric. After 600, a
        // row with 100 replaces it, and another 100 doesn't.
        if (!best || *metric < bestMetric) {
            best = std::string(f[0]);
            bestMetric = *metric;
        }
    });
    return best;
}

std::optional<std::string> defaultInterface(const FsRoot& root) {
    auto text = FileRead::file(root.join("/proc/net/route"), 1 << 20);
    if (!text) return std::nullopt;
    return parseDefaultInterface(*text);
}

} // namespace quillmere::NetRoute
