/*
 * Escapes bytes one at a time, and reverses that in a single left-to-right pass, without regard to
 * character boundaries: a multi-byte UTF-8 character becomes several escapes.
 */
#include "Utilities/PercentEncoding.h"

#include "Utilities/Hex.h"

namespace quillmere::PercentEncoding {

std::string encode(std::string_view bytes) {
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // Unsigned, so that bytes from 0x80 up shift to a table index of 8 to 15 instead of a
        // negative one.
        const auto byte = static_cast<unsigned char>(c);
        const bool keep = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                          c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
        if (keep) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(hexDigits[byte >> 4]);
            out.push_back(hexDigits[byte & 0x0F]);
        }
    }
    return out;
}

std::optional<std::string> decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Both digits must lie inside the text: "%4" has size 2, and 0 + 2 >= 2 makes it absent.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = Hex::value(text[i + 1]);
        const int low = Hex::value(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // "%2F" gives 2 * 16 + 15 = 47, which is "/".
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

} // namespace quillmere::PercentEncoding
