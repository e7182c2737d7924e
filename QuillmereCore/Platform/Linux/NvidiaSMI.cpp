#include "Platform/Linux/NvidiaSMI.h"

#include <cmath>

#include "Platform/Linux/TextLines.h"
#include "Utilities/ByteUnits.h"
#include "Utilities/TextNumbers.h"

namespace quillmere::NvidiaSMI {

namespace {

// A whole field as a figure; "[N/A]" and the like stand for absent; anything else is no figure.
bool figure(std::string_view field, std::optional<double>& out) {
    field = Text::trim(field);
    if (field.starts_with("[")) return true;
    if (field.empty() || field.find_first_not_of("0123456789.") != std::string_view::npos) return false;
    out = Text::parseDouble(field);
    return out.has_value();
}

} // namespace

std::vector<NvidiaGPU> parse(std::string_view csv) {
    std::vector<NvidiaGPU> out;
    std::string_view line;
    for (TextLines::Cursor lines(csv); lines.next(line);) {
        // The name comes first and the figures last, so split from the right.
        auto second = line.rfind(',');
        if (second == std::string_view::npos || second == 0) continue;
        auto first = line.rfind(',', second - 1);
        if (first == std::string_view::npos) continue;
        std::optional<double> utilization, mebibytes;
        if (!figure(line.substr(first + 1, second - first - 1), utilization) ||
            !figure(line.substr(second + 1), mebibytes))
            continue;
        NvidiaGPU gpu{.name = std::string(Text::trim(line.substr(0, first))), .utilizationPercent = utilization};
        if (mebibytes) gpu.memoryUsed = static_cast<uint64_t>(std::llround(*mebibytes * static_cast<double>(ByteUnits::MiB)));
        out.push_back(std::move(gpu));
    }
    return out;
}

} // namespace quillmere::NvidiaSMI
