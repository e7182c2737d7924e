/*
 * Turns a severity into its text and back; the reverse lookup compares against toString itself, so
 * each spelling is written once and both directions agree.
 */
#include "Alerts/AlertSeverity.h"

namespace quillmere {

std::string_view toString(AlertSeverity severity) {
    switch (severity) {
    case AlertSeverity::info: return "info";
    case AlertSeverity::warning: return "warning";
    case AlertSeverity::critical: return "critical";
    }
    return "info";
}

std::optional<AlertSeverity> alertSeverityFromString(std::string_view text) {
    for (auto severity : {AlertSeverity::info, AlertSeverity::warning, AlertSeverity::critical})
        if (toString(severity) == text) return severity;
    return std::nullopt;
}

} // namespace quillmere
