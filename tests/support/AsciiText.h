#pragma once

#include <algorithm>
#include <cctype>
#include <string>

namespace quillmere::test {

// ASCII stand-ins for the toolkit's locale-aware text rules, for presenter tests without it.
inline std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

inline bool containsIgnoringCase(const std::string& text, const std::string& part) {
    return lowered(text).find(lowered(part)) != std::string::npos;
}

} // namespace quillmere::test
