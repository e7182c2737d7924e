#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Alerts/Alert.h"
#include "Alerts/AlertRule.h"
#include "DesignSystem/Tone.h"
#include "Utilities/Time.h"

// The alerts page without widgets: the recent alerts, the notification switch and one editor row
// per stored rule, and the edits those rows make to the rule list.
namespace quillmere::AlertsPresenter {

inline constexpr std::string_view kSubtitle =
    "Threshold, duration and anomaly rules with cooldowns. Alerts never stop anything for you.";
inline constexpr std::string_view kClearHistory = "Clear history";
inline constexpr std::string_view kRecent = "Recent";
inline constexpr std::string_view kRecentSymbol = "bell";
inline constexpr std::string_view kNoAlerts = "No alerts yet.";
inline constexpr std::string_view kRules = "Rules";
inline constexpr std::string_view kRulesSymbol = "slider.horizontal.3";
inline constexpr std::string_view kNotifications = "Send Linux notifications";
inline constexpr std::string_view kCooldownSuffix = " min cooldown";

inline constexpr size_t kRecentShown = 40;
inline constexpr double kMinCooldown = 60;
inline constexpr double kMaxCooldown = 86'400;
inline constexpr double kCooldownStep = 300;
inline constexpr int kFieldWidth = 60;
inline constexpr int kUnitWidth = 60; // at least; as wide as the longest unit, up to kUnitWidthMax
inline constexpr int kUnitWidthMax = 190;
inline constexpr int kStepperWidth = 190;

struct AlertRow {
    std::string id; // the alert's id
    size_t slot = 0; // position in the list
    std::string symbol;
    Hue hue = Hue::secondary;
    std::string title;
    std::string body;
    std::string time; // time of day only
    bool operator==(const AlertRow&) const = default;
};

struct RuleRow {
    AlertKind kind = AlertKind::sustainedCPU; // the identity
    bool enabled = true;
    std::string title;
    std::string kindLabel;
    std::optional<std::string> unit; // absent: no threshold field
    double threshold = 0;
    std::string thresholdText; // as the user's locale writes the number, shortened when too long
    std::optional<std::string> thresholdTip; // the exact number, when the text is shortened
    double cooldown = 0;       // seconds, as stored (may lie outside the stepper's range)
    std::string cooldownText;
    bool operator==(const RuleRow&) const = default;
};

struct View {
    bool canClear = false;
    bool noAlerts = true;
    std::vector<AlertRow> recent; // newest first
    bool notifications = true;
    std::vector<RuleRow> rules; // in stored order
    bool operator==(const View&) const = default;
};

// What the page hands in: the user's locale for a time of day, a decimal number with at most so
// many fraction digits (trailing zeros dropped), and a number in exponent form with so many
// significant digits; kExact for either writes as many as give back the number itself. `fits`
// tells whether the threshold field shows a text whole.
struct Locale {
    static constexpr int kExact = -1;
    std::function<std::string(Date)> timeOfDay;
    std::function<std::string(double, int)> number;
    std::function<std::string(double, int)> scientific;
    std::function<bool(const std::string&)> fits;
};

View present(const std::vector<Alert>& alerts, const std::vector<AlertRule>& rules, bool notificationsEnabled,
             const Locale& locale);

std::string_view symbol(AlertSeverity severity);
Hue hue(AlertSeverity severity);
// Whole minutes, the fraction dropped: 90 → "1 min cooldown", 3,600 → "60 min cooldown".
std::string cooldownText(double seconds);
// One click of the stepper (`up` or down): 300 s further, kept within 60–86,400.
double stepCooldown(double seconds, bool up);

// The rule list with one rule replaced; absent when nothing would change (no such kind, or the
// same value), so the caller writes nothing.
std::optional<std::vector<AlertRule>> withEnabled(const std::vector<AlertRule>& rules, AlertKind kind, bool enabled);
// `parsed` is what the locale made of the typed text; absent, or a value that cannot be stored
// (acceptsThreshold: not finite), leaves the threshold.
std::optional<std::vector<AlertRule>> withThreshold(const std::vector<AlertRule>& rules, AlertKind kind,
                                                    std::optional<double> parsed);
std::optional<std::vector<AlertRule>> withCooldown(const std::vector<AlertRule>& rules, AlertKind kind,
                                                   double seconds);

} // namespace quillmere::AlertsPresenter
