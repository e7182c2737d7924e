/*
 * Makes, reads and writes 16-byte identifiers. Parsing and writing use the same byte order and
 * dash places, so a written id parses back to an equal one. Parsing checks only the shape, not the
 * version or variant bits that generation sets.
 */
#include "Utilities/UUID.h"

#include <cerrno>
#include <random>

#include <sys/random.h>

#include "Utilities/Hex.h"

namespace quillmere {

namespace {

bool isDashPosition(size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

} // namespace

UUID UUID::random() {
    UUID id;
    size_t filled = 0;
    while (filled < id.bytes.size()) {
        ssize_t n = ::getrandom(id.bytes.data() + filled, id.bytes.size() - filled, 0);
        if (n < 0) {
            // An interrupted call is retried and a short read resumes at the filled offset; other
            // errors leave the rest to the fallback below.
            if (errno == EINTR) continue;
            break;
        }
        filled += static_cast<size_t>(n);
    }
    if (filled < id.bytes.size()) {
        // Without getrandom (very old kernels) the C++ library's source still gives distinct ids.
        std::random_device device;
        for (size_t i = filled; i < id.bytes.size(); ++i) id.bytes[i] = static_cast<uint8_t>(device());
    }
    // Only the high nibble of byte 6 and the top two bits of byte 8 are fixed, so 122 bits stay
    // random.
    id.bytes[6] = static_cast<uint8_t>((id.bytes[6] & 0x0F) | 0x40);
    id.bytes[8] = static_cast<uint8_t>((id.bytes[8] & 0x3F) | 0x80);
    return id;
}

std::optional<UUID> UUID::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    UUID id;
    size_t byte = 0;
    for (size_t i = 0; i < text.size();) {
        if (isDashPosition(i)) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        int high = Hex::value(text[i]);
        // Groups have even lengths, so a pair starts at index 34 at the latest and i + 1 stays
        // inside the text.
        int low = Hex::value(text[i + 1]);
        if (high < 0 || low < 0 || isDashPosition(i + 1)) return std::nullopt;
        id.bytes[byte++] = static_cast<uint8_t>(high << 4 | low);
        i += 2;
    }
    return id;
}

std::string UUID::string() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 0x0F]);
    }
    return out;
}

} // namespace quillmere
