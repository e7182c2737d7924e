#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere::Hex {

// The value of one hexadecimal digit of either case; -1 for anything else.
constexpr int value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// text with every "\xNN" (two hex digits) replaced by that byte; other backslashes stay as they
// are (udev link names and systemd unit names escape unsafe bytes this way).
inline std::string unescapeBackslashX(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && value(text[i + 2]) >= 0 &&
            value(text[i + 3]) >= 0) {
            out.push_back(static_cast<char>(value(text[i + 2]) * 16 + value(text[i + 3])));
            i += 3;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The whole text as hexadecimal digits (no sign, no "0x"); absent when empty, when anything
// else follows the digits, or when the number does not fit in T.
template <std::unsigned_integral T = uint64_t>
std::optional<T> parseWhole(std::string_view text) {
    T number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, 16);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

// As parseWhole, after an optional "0x" or "0X" (sysfs writes ids and flags with one).
template <std::unsigned_integral T = uint64_t>
std::optional<T> parsePrefixed(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
    return parseWhole<T>(text);
}

} // namespace quillmere::Hex
