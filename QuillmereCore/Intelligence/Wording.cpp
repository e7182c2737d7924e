/*
 * Stateless text helpers: number formatting, case-insensitive matching and joined lists, each
 * returning a new value.
 */
#include "Intelligence/Wording.h"
#include "Utilities/Ascii.h"

#include <cmath>

#include <fmt/format.h>

namespace quillmere::Wording {

std::string whole(double x) {
    if (!std::isfinite(x)) return "?";
    // Adding 0.0 turns negative zero into plain zero: -0.4 truncates to -0.0 and prints "0".
    // Truncating first also stops the format from rounding 2.7 up to "3".
    return fmt::format("{:.0f}", std::trunc(x) + 0.0);
}

bool containsIgnoringCase(std::string_view text, std::string_view word) {
    // Both sides are lowercased, so either may be in any case; an empty word matches any text.
    return Ascii::lowercased(text).find(Ascii::lowercased(word)) != std::string::npos;
}

bool beginsIgnoringCase(std::string_view text, std::string_view word) {
    return Ascii::lowercased(text).starts_with(Ascii::lowercased(word));
}

std::string joinedPorts(const std::vector<uint16_t>& ports, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < ports.size(); ++i) {
        if (i) out += separator;
        out += fmt::format("{}", ports[i]);
    }
    return out;
}

std::string fanList(const std::vector<FanReading>& fans) {
    std::string out;
    for (size_t i = 0; i < fans.size(); ++i) {
        if (i) out += ", ";
        out += whole(fans[i].rpm) + " rpm";
    }
    return out;
}

} // namespace quillmere::Wording
