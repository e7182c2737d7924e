#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Alerts/AlertKind.h"
#include "Alerts/AlertSeverity.h"
#include "Utilities/Time.h"
#include "Utilities/UUID.h"

namespace quillmere {

// One fired alert. Identity is the id: equal texts with different ids are different alerts.
struct Alert {
    UUID id;
    Date date = 0; // wall-clock timestamp of the snapshot that fired it
    AlertKind kind = AlertKind::sustainedCPU;
    AlertSeverity severity = AlertSeverity::info;
    std::string title;
    std::string body;
    std::optional<std::string> subject;
    bool notify = false;

    bool operator==(const Alert&) const = default;
};

} // namespace quillmere

template <>
struct std::hash<quillmere::Alert> {
    size_t operator()(const quillmere::Alert& a) const noexcept;
};
