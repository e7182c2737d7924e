#include "Utilities/UUID.h"

#include <cerrno>
#include <random>

#include <sys/random.h>

namespace quillmere {

UUID UUID::random() {
    UUID id;
    size_t filled = 0;
    while (filled < id.bytes.size()) {
        const ssize_t n = getrandom(id.bytes.data() + filled, id.bytes.size() - filled, 0);
        if (n > 0) filled += static_cast<size_t>(n);
        else if (n < 0 && errno != EINTR) break;
    }
    if (filled < id.bytes.size()) {
        // getrandom missing (very old kernel or a seccomp filter): still an id, never a failure.
        std::random_device device;
        for (size_t i = filled; i < id.bytes.size(); ++i) id.bytes[i] = static_cast<uint8_t>(device());
    }
    id.bytes[6] = static_cast<uint8_t>((id.bytes[6] & 0x0f) | 0x40);
    id.bytes[8] = static_cast<uint8_t>((id.bytes[8] & 0x3f) | 0x80);
    return id;
}

std::string UUID::toString() const {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0f];
    }
    return text;
}

} // namespace quillmere
