#pragma once

#include <string>
#include <string_view>

#include "DesignSystem/Tone.h"
#include "Intelligence/HealthCategory.h"
#include "Intelligence/Insight.h"
#include "Models/MemorySnapshot.h"

// How statuses and values look, decided without widgets.
namespace quillmere::StatusStyle {

// The word pages show for a value the system does not reveal; only this exact text is greyed.
inline constexpr std::string_view kUnavailable = "Unavailable";
inline bool isUnavailable(std::string_view value) { return value == kUnavailable; }

struct Look {
    std::string_view symbol;
    Hue hue;
    bool operator==(const Look&) const = default;
};

Look look(HealthCategory::Status status);
// An insight's colour: notices amber, warnings red, information in the secondary tone.
Hue insightHue(Insight::Level level);
HealthCategory::Status status(MemoryPressure pressure);
// "Elevated · 72%".
std::string pressureLabel(MemoryPressure pressure, int percent);

} // namespace quillmere::StatusStyle
