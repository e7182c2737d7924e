#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

// A random (version 4) identifier, written as 36 upper-case characters in groups 8-4-4-4-12.
struct UUID {
    std::array<uint8_t, 16> bytes{};

    bool operator==(const UUID&) const = default;
    auto operator<=>(const UUID&) const = default;

    // Sixteen bytes from getrandom with the version and variant bits set.
    static UUID random();
    // The 8-4-4-4-12 form in either letter case; anything else is absent.
    static std::optional<UUID> parse(std::string_view text);
    std::string string() const;
};

} // namespace quillmere

template <>
struct std::hash<quillmere::UUID> {
    size_t operator()(const quillmere::UUID& id) const noexcept {
        uint64_t h = 0xcbf29ce484222325ull; // FNV-1a
        for (uint8_t b : id.bytes) h = (h ^ b) * 0x100000001b3ull;
        return static_cast<size_t>(h);
    }
};
