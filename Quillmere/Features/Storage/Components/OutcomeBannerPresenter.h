#pragma once

#include <string>
#include <string_view>

#include "DesignSystem/Tone.h"
#include "App/Storage/StorageTypes.h"

// What the banner of the last removal, Trash emptying or cleanup tool shows, without widgets.
namespace quillmere::OutcomeBannerPresenter {

inline constexpr std::string_view kEmptyTrash = "Empty Trash\u2026";
inline constexpr std::string_view kDismiss = "Dismiss";
inline constexpr std::string_view kDismissSymbol = "xmark";

struct View {
    std::string symbol;
    Hue hue = Hues::good; // the symbol's colour and the surface's tint
    std::string message;  // exactly as the model composed it
    bool offersEmptyTrash = false;
    bool working = false; // a spinner in place of the symbol
    bool operator==(const View&) const = default;
};

// The two flags are read apart: a failed removal that still trashed something offers the button.
View present(const Outcome& outcome);

} // namespace quillmere::OutcomeBannerPresenter
