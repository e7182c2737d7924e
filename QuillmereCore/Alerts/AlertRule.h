#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Alerts/AlertKind.h"

namespace quillmere {

// The user's settings for one alert kind; the kind is the rule's identity.
struct AlertRule {
    AlertKind kind = AlertKind::sustainedCPU;
    bool enabled = true;
    double threshold = 0; // in the kind's scale: % of a core, % of RAM, GB of 2^30, MB/s of 10^6, °C, hours…
    double window = 0;    // seconds the condition is judged over
    double cooldown = 0;  // least seconds between two alerts of this kind about one subject
    bool notify = false;

    bool operator==(const AlertRule&) const = default;

    AlertKind id() const { return kind; }

    // One rule per kind, in declaration order, all enabled; a fresh list for every caller.
    static std::vector<AlertRule> defaults();

    // Stored form: {"kind","enabled","threshold","window","cooldown","notify"} in that order.
    nlohmann::ordered_json toJSON() const;
    // All six keys are required with their JSON types; other keys are ignored. Absent on any fault.
    static std::optional<AlertRule> fromJSON(const nlohmann::json& object);

    // Finite threshold, window and cooldown (a non-finite one takes the kind's default), and a
    // window and cooldown of at least 0.
    AlertRule sanitized() const;

    // A rule list as one JSON array text, and back; one undecodable rule fails the whole list.
    static std::string encodeList(const std::vector<AlertRule>& rules);
    static std::optional<std::vector<AlertRule>> decodeList(std::string_view text);
};

} // namespace quillmere
