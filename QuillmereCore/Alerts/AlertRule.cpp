/*
 * Supplies the built-in alert rules, converts a rule to and from JSON, and repairs numbers that
 * are out of range. Reading checks only that members are present and of the right type; ranges are
 * left to sanitized(), which takes its replacements from the defaults. Whole lists go through
 * JSONList.
 */
#include "Alerts/AlertRule.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Utilities/JSONList.h"

namespace quillmere {

// One rule per kind, which sanitized() relies on to find its fallback. Window and cooldown are in
// seconds: sustained CPU means 80% of a core over 600 s, with a cooldown of an hour. The
// threshold's unit depends on the kind.
std::vector<AlertRule> AlertRule::defaults() {
    using K = AlertKind;
    auto rule = [](K kind, double threshold, double window, double cooldown, bool notify) {
        return AlertRule{.kind = kind, .enabled = true, .threshold = threshold, .window = window,
                         .cooldown = cooldown, .notify = notify};
    };
    return {
        rule(K::sustainedCPU, 80, 600, 3600, true),     rule(K::excessiveMemory, 35, 120, 10800, true),
        rule(K::memoryGrowth, 1, 3600, 10800, true),    rule(K::memoryPressure, 2, 300, 3600, true),
        rule(K::swapGrowth, 2, 1800, 3600, false),      rule(K::diskWrite, 50, 300, 3600, true),
        rule(K::networkHeavy, 10, 300, 3600, false),    rule(K::batteryDrain, 25, 900, 7200, true),
        rule(K::highTemperature, 95, 180, 3600, true),  rule(K::thermalPressure, 2, 60, 3600, true),
        rule(K::unusualCPU, 50, 300, 7200, false),      rule(K::idleServer, 24, 0, 86400, false),
        rule(K::lowStorage, 10, 0, 43200, true),
    };
}

namespace {
// Whole figures are written as integers ("threshold":10), as the stored examples read.
nlohmann::ordered_json number(double value) {
    // The bound lies below 2^53, where doubles still hold each integer exactly, and it keeps the
    // cast within int64_t. So 10.0 becomes 10, while 0.5 stays a double.
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 9.0e15)
        return static_cast<int64_t>(value);
    return value;
}
} // namespace

nlohmann::ordered_json AlertRule::toJSON() const {
    // The ordered type keeps insertion order, so the members are written in the sequence below.
    nlohmann::ordered_json j;
    j["kind"] = std::string(toString(kind));
    j["enabled"] = enabled;
    j["threshold"] = number(threshold);
    j["window"] = number(window);
    j["cooldown"] = number(cooldown);
    j["notify"] = notify;
    return j;
}

std::optional<AlertRule> AlertRule::fromJSON(const nlohmann::json& object) {
    if (!object.is_object()) return std::nullopt;
    auto member = [&](const char* key) { return JSONList::member(object, key); };
    const auto* kind = member("kind");
    const auto* enabled = member("enabled");
    const auto* threshold = member("threshold");
    const auto* window = member("window");
    const auto* cooldown = member("cooldown");
    const auto* notify = member("notify");
    // One missing or mistyped member refuses the whole rule; nothing is filled in. is_number()
    // takes integers and fractions alike, which matters because number() writes 10.0 as 10. Each
    // null test must come before the type test on the same pointer.
    if (!kind || !kind->is_string() || !enabled || !enabled->is_boolean() || !threshold || !threshold->is_number() ||
        !window || !window->is_number() || !cooldown || !cooldown->is_number() || !notify || !notify->is_boolean())
        return std::nullopt;
    // get_ref throws on a value that is not a string, so this relies on the check above.
    auto parsedKind = alertKindFromString(kind->get_ref<const std::string&>());
    if (!parsedKind) return std::nullopt;
    return AlertRule{.kind = *parsedKind, .enabled = enabled->get<bool>(), .threshold = threshold->get<double>(),
                     .window = window->get<double>(), .cooldown = cooldown->get<double>(),
                     .notify = notify->get<bool>()};
}

AlertRule AlertRule::sanitized() const {
    AlertRule out = *this;
    AlertRule fallback;
    for (const auto& rule : defaults())
        if (rule.kind == kind) fallback = rule;
    // A hand-edited file must not leave a NaN threshold (never met) or a negative or NaN cooldown
    // (an alert on every tick).
    if (!std::isfinite(out.threshold)) out.threshold = fallback.threshold;
    // Finiteness is tested first because std::max(0.0, NaN) yields 0, which would hide the NaN
    // instead of restoring the default. A window of -5 becomes 0; an infinite one for sustained
    // CPU becomes 600.
    out.window = std::isfinite(out.window) ? std::max(0.0, out.window) : fallback.window;
    out.cooldown = std::isfinite(out.cooldown) ? std::max(0.0, out.cooldown) : fallback.cooldown;
    return out;
}

std::string AlertRule::encodeList(const std::vector<AlertRule>& rules) { return JSONList::encode(rules); }

std::optional<std::vector<AlertRule>> AlertRule::decodeList(std::string_view text) {
    return JSONList::decode<AlertRule>(text);
}

} // namespace quillmere
