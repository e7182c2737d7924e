/*
 * Maps health statuses, memory pressure and insight levels to symbols, hues and labels, holding no
 * state. In each switch one case breaks out to the return below it, so a value outside the enum
 * gets that same result.
 */
#include "DesignSystem/StatusStyle.h"

#include <fmt/format.h>

namespace quillmere::StatusStyle {

Look look(HealthCategory::Status status) {
    // There is no default label, so a compiler that checks enum switches can point out a new
    // status left unhandled here.
    switch (status) {
    case HealthCategory::Status::good: return {"checkmark.circle.fill", Hues::good};
    case HealthCategory::Status::elevated: return {"exclamationmark.triangle.fill", Hues::elevated};
    case HealthCategory::Status::high: return {"exclamationmark.octagon.fill", Hues::high};
    case HealthCategory::Status::unknown: break;
    }
    return {"questionmark.circle", Hue::secondary};
}

HealthCategory::Status status(MemoryPressure pressure) {
    switch (pressure) {
    case MemoryPressure::warning: return HealthCategory::Status::elevated;
    case MemoryPressure::critical: return HealthCategory::Status::high;
    case MemoryPressure::normal: break;
    }
    return HealthCategory::Status::good;
}

std::string pressureLabel(MemoryPressure pressure, int percent) {
    return fmt::format("{} · {}%", label(pressure), percent);
}

Hue insightHue(Insight::Level level) {
    switch (level) {
    case Insight::Level::notice: return Hues::elevated;
    case Insight::Level::warning: return Hues::high;
    case Insight::Level::info: break;
    }
    return Hue::secondary;
}

} // namespace quillmere::StatusStyle
