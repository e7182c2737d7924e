/*
 * Turns stored alerts and alert rules into plain rows for a page to show, and turns one edit of a
 * rule into a new rule list. present() builds the whole View from its arguments and keeps nothing
 * between calls; times and threshold numbers are written by the callbacks in Locale. The edits go
 * the other way: each with... function wraps a single field change and hands it to edited(), which
 * returns a full copy of the list, or nothing when the list would stay as it is.
 */
#include "Features/Alerts/AlertsPresenter.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "Utilities/Formatters.h"

namespace quillmere::AlertsPresenter {

std::string_view symbol(AlertSeverity severity) {
    switch (severity) {
    case AlertSeverity::critical: return "exclamationmark.octagon.fill";
    case AlertSeverity::warning: return "exclamationmark.triangle.fill";
    // Leaves the switch for the return below, so a value outside the enumeration also gets the
    // info symbol.
    case AlertSeverity::info: break;
    }
    return "info.circle.fill";
}

Hue hue(AlertSeverity severity) {
    switch (severity) {
    case AlertSeverity::critical: return Hues::high;
    case AlertSeverity::warning: return Hues::elevated;
    case AlertSeverity::info: break;
    }
    return Hue::secondary;
}

std::string cooldownText(double seconds) {
    // The stored cooldown is finite and at least 0; anything else reads as no minutes.
    const double minutes = std::isfinite(seconds) && seconds > 0 ? std::floor(seconds / 60) : 0;
    // The format alone would round to the nearest minute: 119 s is 1.98 minutes and would print as
    // 2, so the floor above is what makes it 1.
    return fmt::format("{:.0f}{}", minutes, kCooldownSuffix);
}

double stepCooldown(double seconds, bool up) {
    // The clamp comes after the step, so steps near the ends are shorter: 300 down gives 60, not
    // 0. A stored value outside the range jumps into it, so 0 stepped down becomes 60.
    return std::clamp(seconds + (up ? kCooldownStep : -kCooldownStep), kMinCooldown, kMaxCooldown);
}

namespace {

// Any stored value, written out exactly when that fits the field; else the first shorter form
// that fits (fewer decimals, then fewer significant digits in exponent form), the exact number
// then beside it.
void describeThreshold(RuleRow& row, const Locale& locale) {
    const double value = row.threshold;
    const std::string decimal = locale.number(value, Locale::kExact);
    const std::string scientific = locale.scientific(value, Locale::kExact);
    // The decimal form wins when both fit. The tip stays absent here, which marks the text as the
    // exact number.
    if (locale.fits(decimal) || locale.fits(scientific)) {
        row.thresholdText = locale.fits(decimal) ? decimal : scientific;
        return;
    }
    // The tip carries whichever exact form is shorter, the decimal one on a tie.
    row.thresholdTip = decimal.size() <= scientific.size() ? decimal : scientific;
    // Tries three decimals first and drops one at a time, so the first text that fits keeps the
    // most digits. For 0.0004 three decimals already read like 0, and the exponent form below
    // takes over.
    for (int decimals = 3; decimals >= 0; --decimals) {
        const std::string rounded = locale.number(value, decimals);
        // A small number rounded to 0 would read as another threshold.
        if (value != 0 && rounded == locale.number(0, decimals)) break;
        if (locale.fits(rounded)) {
            row.thresholdText = rounded;
            return;
        }
    }
    // The text is assigned before the check, so if not even one digit fits, that shortest form
    // stays and the field is not left empty.
    for (int digits = 3; digits >= 1; --digits) {
        row.thresholdText = locale.scientific(value, digits);
        if (locale.fits(row.thresholdText)) return;
    }
}

} // namespace

View present(const std::vector<Alert>& alerts, const std::vector<AlertRule>& rules, bool notificationsEnabled,
             const Locale& locale) {
    View view{.canClear = !alerts.empty(), .noAlerts = alerts.empty(), .notifications = notificationsEnabled};
    // Caps the rows only: with 50 alerts the first 40 are listed, while canClear and noAlerts go
    // by the full list.
    const size_t shown = std::min(alerts.size(), kRecentShown);
    view.recent.reserve(shown);
    for (size_t i = 0; i < shown; ++i) {
        const Alert& a = alerts[i];
        view.recent.push_back({.id = a.id.string(), .slot = i, .symbol = std::string(symbol(a.severity)), .hue = hue(a.severity),
                               .title = a.title, .body = a.body, .time = locale.timeOfDay(a.date)});
    }
    view.rules.reserve(rules.size());
    for (const AlertRule& r : rules) {
        const std::string_view unit = thresholdUnit(r.kind);
        view.rules.push_back({.kind = r.kind, .enabled = r.enabled, .title = std::string(title(r.kind)),
                              .kindLabel = std::string(kindLabel(r.kind)),
                              .unit = unit.empty() ? std::nullopt : std::optional<std::string>(unit),
                              .threshold = r.threshold, .thresholdText = {}, .thresholdTip = std::nullopt,
                              .cooldown = r.cooldown, .cooldownText = cooldownText(r.cooldown)});
        // Runs on the row already in the list, because it reads the threshold stored there and
        // fills in the text and the tip.
        describeThreshold(view.rules.back(), locale);
    }
    return view;
}

namespace {

// Applies the edit to a copy of the first rule of that kind and compares it with the stored one.
// The list is copied only after a difference is found, and the other rules keep their values and
// places.
template <typename Edit>
std::optional<std::vector<AlertRule>> edited(const std::vector<AlertRule>& rules, AlertKind kind, Edit edit) {
    auto it = std::find_if(rules.begin(), rules.end(), [kind](const AlertRule& r) { return r.kind == kind; });
    if (it == rules.end()) return std::nullopt;
    AlertRule rule = *it;
    edit(rule);
    if (rule == *it) return std::nullopt;
    std::vector<AlertRule> out = rules;
    out[static_cast<size_t>(it - rules.begin())] = rule;
    return out;
}

} // namespace

std::optional<std::vector<AlertRule>> withEnabled(const std::vector<AlertRule>& rules, AlertKind kind, bool enabled) {
    return edited(rules, kind, [enabled](AlertRule& r) { r.enabled = enabled; });
}

std::optional<std::vector<AlertRule>> withThreshold(const std::vector<AlertRule>& rules, AlertKind kind,
                                                    std::optional<double> parsed) {
    // Any finite number is the user's to choose; "inf", "nan" and an overflowing "1e400" are not.
    if (!parsed || !acceptsThreshold(kind, *parsed, Formatters::logicalCores.load())) return std::nullopt;
    return edited(rules, kind, [value = *parsed](AlertRule& r) { r.threshold = value; });
}

std::optional<std::vector<AlertRule>> withCooldown(const std::vector<AlertRule>& rules, AlertKind kind,
                                                   double seconds) {
    // Only finiteness is checked here. The range of 60 to 86,400 is kept by stepCooldown(), so a
    // caller passing 10 gets 10 stored.
    if (!std::isfinite(seconds)) return std::nullopt;
    return edited(rules, kind, [seconds](AlertRule& r) { r.cooldown = seconds; });
}

} // namespace quillmere::AlertsPresenter
