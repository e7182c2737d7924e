#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace quillmere {

// The raw values of an enumeration, in declared order: one table serves both directions.
template <typename E, size_t N>
struct RawValues {
    std::array<std::pair<E, std::string_view>, N> cases;

    constexpr std::string_view name(E value) const {
        for (const auto& [e, text] : cases)
            if (e == value) return text;
        return cases.front().second;
    }
    // Exact, case-sensitive match.
    constexpr std::optional<E> parse(std::string_view text) const {
        for (const auto& [e, raw] : cases)
            if (raw == text) return e;
        return std::nullopt;
    }
};

} // namespace quillmere
