#pragma once

#include <cstddef>
#include <optional>
#include <type_traits>
#include <vector>

namespace quillmere {

// The element at index, or absent when the index lies outside the list.
template <typename T, typename Index>
std::optional<T> at(const std::vector<T>& list, Index index) {
    static_assert(std::is_integral_v<Index>);
    if constexpr (std::is_signed_v<Index>) {
        if (index < 0) return std::nullopt;
    }
    if (static_cast<std::size_t>(index) >= list.size()) return std::nullopt;
    return list[static_cast<std::size_t>(index)];
}

} // namespace quillmere
