#pragma once

#include <string>
#include <string_view>

// Case folding of ASCII letters only: names, extensions and keys compare the same under any locale.
namespace quillmere::Ascii {

constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string lowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lower(c);
    return out;
}

} // namespace quillmere::Ascii
