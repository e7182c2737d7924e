/*
 * Walks a byte string one sequence at a time, with one shared helper deciding how long a good
 * sequence is or how many bytes a bad one covers. Repairing copies good sequences and writes one
 * replacement for each bad prefix, while validating stops at the first bad one. The display form
 * repairs first and decodes afterwards, so its decoding step never meets a malformed sequence.
 */
#include "Utilities/UTF8.h"

#include <cstdint>

namespace quillmere::UTF8 {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence starting at bytes[i]; 0 when ill-formed, with
// `consumed` set to the bytes the ill-formed prefix covers (at least 1).
size_t sequenceLength(std::string_view bytes, size_t i, size_t& consumed) {
    auto byte = [&](size_t k) { return static_cast<uint8_t>(bytes[k]); };
    const uint8_t lead = byte(i);
    consumed = 1;
    if (lead < 0x80) return 1;
    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF; // allowed range of the second byte
    // C0 and C1 fall through to 0 with the stray continuation bytes, since they could only spell
    // values below 0x80 in two bytes.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead == 0xE0) length = 3, low = 0xA0;
    else if (lead >= 0xE1 && lead <= 0xEC) length = 3;
    else if (lead == 0xED) length = 3, high = 0x9F; // no surrogates
    else if (lead >= 0xEE && lead <= 0xEF) length = 3;
    else if (lead == 0xF0) length = 4, low = 0x90;
    else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
    else if (lead == 0xF4) length = 4, high = 0x8F; // nothing above U+10FFFF
    else return 0;

    for (size_t k = 1; k < length; ++k) {
        if (i + k >= bytes.size()) return 0;
        const uint8_t b = byte(i + k);
        const uint8_t lo = k == 1 ? low : 0x80;
        const uint8_t hi = k == 1 ? high : 0xBF;
        if (b < lo || b > hi) return 0;
        // Counts only accepted bytes, so the byte that breaks a sequence is examined again as a
        // possible lead: E2 82 41 leaves consumed at 2, giving one U+FFFD and then "A".
        consumed = k + 1;
    }
    return length;
}

bool unsafeToShow(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

std::string repaired(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        size_t consumed = 0;
        if (size_t length = sequenceLength(bytes, i, consumed)) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            out.append(kReplacement);
            i += consumed;
        }
    }
    return out;
}

bool isValid(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        size_t consumed = 0;
        const size_t length = sequenceLength(bytes, i, consumed);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string displaySafe(std::string_view bytes) {
    const std::string text = repaired(bytes);
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        size_t consumed = 0;
        const size_t length = sequenceLength(text, i, consumed); // well-formed after repair
        const auto lead = static_cast<uint8_t>(text[i]);
        // The mask strips the length marker from the lead. For E2 82 AC, 0xFF >> 4 is 0x0F and
        // leaves 2; the next two bytes add six bits each, giving U+20AC.
        char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3F);
        if (unsafeToShow(c)) out.append(kReplacement);
        else out.append(text, i, length);
        i += length;
    }
    return out;
}

} // namespace quillmere::UTF8
