#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quillmere {

namespace Text {

std::string_view trim(std::string_view text);
// Integer at the start of text (after leading blanks); absent when there is none.
std::optional<int64_t> parseInt(std::string_view text);
std::optional<uint64_t> parseUInt(std::string_view text);
std::optional<double> parseDouble(std::string_view text);

// The whole text as a decimal number ("+" allowed); blanks, a sign on an unsigned type or trailing
// characters make it absent.
template <typename T>
std::optional<T> parseWhole(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    T value{};
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace Text
} // namespace quillmere
