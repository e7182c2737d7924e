#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace quillmere {

// A random (version 4) identifier.
struct UUID {
    std::array<uint8_t, 16> bytes{};

    bool operator==(const UUID&) const = default;
    auto operator<=>(const UUID&) const = default;

    // Sixteen bytes from the kernel's random source, with the version and variant bits set.
    static UUID random();
    // The standard 36-character form, lower-case hexadecimal.
    std::string toString() const;
};

} // namespace quillmere

template <>
struct std::hash<quillmere::UUID> {
    size_t operator()(const quillmere::UUID& id) const noexcept {
        uint64_t h = 0xcbf29ce484222325ull;
        for (uint8_t b : id.bytes) h = (h ^ b) * 0x100000001b3ull;
        return static_cast<size_t>(h);
    }
};
