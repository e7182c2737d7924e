/*
 * Trims text and reads numbers from its start with std::from_chars, which ignores the locale. The
 * parse functions skip blanks, then share one template that accepts trailing text such as a unit.
 */
#include "Utilities/TextNumbers.h"

namespace quillmere {

namespace Text {

// The result is a view into the argument, so it must not outlive that text.
std::string_view trim(std::string_view text) {
    const char* blanks = " \t\r\n\v\f";
    auto start = text.find_first_not_of(blanks);
    if (start == std::string_view::npos) return {};
    auto end = text.find_last_not_of(blanks);
    return text.substr(start, end - start + 1);
}

namespace {

std::string_view skipBlanks(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    return text.substr(i);
}

// The number at the start of text; what follows it is left unread.
template <typename T>
std::optional<T> leading(std::string_view text) {
    T value{};
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number too large for T is absent too, not pinned to the limit.
    if (ec != std::errc() || ptr == text.data()) return std::nullopt;
    return value;
}

} // namespace

std::optional<int64_t> parseInt(std::string_view text) {
    text = skipBlanks(text);
    // std::from_chars takes a leading "-" for signed types but no "+", so the plus is dropped
    // here.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    return leading<int64_t>(text);
}

std::optional<uint64_t> parseUInt(std::string_view text) { return leading<uint64_t>(skipBlanks(text)); }

std::optional<double> parseDouble(std::string_view text) { return leading<double>(skipBlanks(text)); }

} // namespace Text
} // namespace quillmere
