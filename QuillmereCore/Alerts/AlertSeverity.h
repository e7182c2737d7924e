#pragma once

#include <optional>
#include <string_view>

namespace quillmere {

// Raw values are the case names. Deliberately without an order of its own.
enum class AlertSeverity { info, warning, critical };

std::string_view toString(AlertSeverity severity);
std::optional<AlertSeverity> alertSeverityFromString(std::string_view text);

} // namespace quillmere
