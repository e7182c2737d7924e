#include "Intelligence/Wording.h"

#include <cmath>

#include <fmt/format.h>

namespace quillmere::Wording {

std::string whole(double x) {
    if (!std::isfinite(x)) return "?";
    return fmt::format("{:.0f}", std::trunc(x) + 0.0);
}

std::string lowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool containsIgnoringCase(std::string_view text, std::string_view word) {
    return lowercased(text).find(lowercased(word)) != std::string::npos;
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
