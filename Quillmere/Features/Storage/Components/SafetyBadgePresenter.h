#pragma once

#include <string_view>

#include "DesignSystem/Tone.h"
#include "Storage/CleanupCatalog.h"

// What a SafetyBadge shows for each level: the level's own words, a symbol and a status colour.
namespace quillmere::SafetyBadgePresenter {

struct Look {
    std::string_view text;
    std::string_view symbol;
    Hue hue = Hue::gray;
    bool operator==(const Look&) const = default;
};

Look look(Safety safety);

} // namespace quillmere::SafetyBadgePresenter
