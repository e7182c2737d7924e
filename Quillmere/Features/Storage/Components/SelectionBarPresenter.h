#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The floating bar of a list's selection, without widgets.
namespace quillmere::SelectionBarPresenter {

inline constexpr std::string_view kDeselect = "Deselect";
inline constexpr std::string_view kActionSymbol = "trash";

struct View {
    std::string count; // "3 selected": the same wording for every count
    std::string size;
    std::string actionTitle;
    bool operator==(const View&) const = default;
};

View present(int64_t count, uint64_t bytes, std::string actionTitle);

} // namespace quillmere::SelectionBarPresenter
