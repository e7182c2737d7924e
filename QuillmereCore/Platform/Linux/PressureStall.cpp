/*
 * Extracts the ten-second averages from pressure stall text; readMemory loads the memory file and
 * parse picks out its two lines.
 */
#include "Platform/Linux/PressureStall.h"

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/TextLines.h"
#include "Utilities/TextNumbers.h"

namespace quillmere::PressureStall {

namespace {

// For "some avg10=1.50 avg60=0.70" the second field matches, and skipping the six characters of
// "avg10=" leaves 1.50.
std::optional<double> avg10(std::string_view line) {
    for (auto field : TextLines::fields(line))
        if (field.starts_with("avg10=")) return Text::parseDouble(field.substr(6));
    return std::nullopt;
}

} // namespace

std::optional<Averages> parse(std::string_view text) {
    std::optional<double> some, full;
    TextLines::forEach(text, [&](std::string_view line) {
        if (line.starts_with("some ")) some = avg10(line);
        else if (line.starts_with("full ")) full = avg10(line);
    });
    // Also taken when the "some" line has no usable avg10.
    if (!some) return std::nullopt;
    return Averages{.someAvg10 = *some, .fullAvg10 = full.value_or(0)};
}

std::optional<Averages> readMemory(const FsRoot& root) {
    auto text = FileRead::file(root.join("/proc/pressure/memory"), 4096);
    if (!text) return std::nullopt;
    return parse(*text);
}

} // namespace quillmere::PressureStall
