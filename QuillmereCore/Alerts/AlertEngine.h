#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Alerts/Alert.h"
#include "Alerts/AlertRule.h"
#include "Models/SystemSnapshot.h"
#include "Utilities/RollingSeries.h"
#include "Utilities/TimedValue.h"

namespace quillmere {

// Turns the stream of snapshots into fired alerts: rolling series per application and for the
// machine, the rules applied in a fixed order, and a cooldown per rule and subject.
//
// Windows, cooldowns, last-seen instants and the pressure start run on the snapshot's monotonic
// stamp, so a wall clock stepped back (or forward) neither freezes nor skips them; alerts carry
// the snapshot's wall-clock timestamp as their date. Not thread-safe: one owner, one caller.
class AlertEngine {
public:
    explicit AlertEngine(const std::vector<AlertRule>& rules = AlertRule::defaults());
    AlertEngine(const AlertEngine&) = delete;
    AlertEngine& operator=(const AlertEngine&) = delete;

    // Replaces the rules only; series, names, cooldown stamps and the pressure start survive.
    // Of two rules of one kind the first is kept.
    void update(const std::vector<AlertRule>& rules);
    const std::map<AlertKind, AlertRule>& rules() const { return rules_; }

    // The alerts the snapshot fired, in rule order. A snapshot without a positive interval is
    // ignored whole.
    std::vector<Alert> evaluate(const SystemSnapshot& snapshot);

    // Monotonic stamp since which memory pressure has been above normal; absent while normal.
    std::optional<double> pressureElevatedSince() const { return pressureElevatedSince_; }
    // Seconds of unbroken elevated pressure as of this snapshot (its monotonic stamp).
    std::optional<double> pressureElevatedFor(const SystemSnapshot& snapshot) const;

    // An application's memory (bytes) and CPU (cores) points, oldest first, with times as
    // wall-clock Unix seconds (mapped through the latest snapshot); empty for an unknown key.
    std::vector<TimedValue> memorySeries(const std::string& key) const;
    std::vector<TimedValue> cpuSeries(const std::string& key) const;

    // What the engine holds, for checks that its memory stays bounded.
    struct Footprint {
        size_t applications = 0; // tracked application keys (each with its name)
        size_t points = 0;       // series points, per-application and system
        size_t cooldownStamps = 0;

        bool operator==(const Footprint&) const = default;
    };
    Footprint footprint() const;

private:
    struct AppTrack {
        std::string name;
        double lastSeen = 0;
        // Sustained CPU (10 min) and unusual CPU, whose last 5 min are set against the hour before.
        RollingSeries cpu{3900, 10};
        // Memory growth is fitted over its window (an hour by default); three hours leave room for
        // a longer one set by hand, and 30 s points are plenty for a slope.
        RollingSeries memory{10800, 30};
        // Heavy disk writing and network use, judged over 5 min; half an hour allows longer windows.
        RollingSeries write{1800, 10};
        RollingSeries net{1800, 10};
    };

    const AlertRule* rule(AlertKind kind) const;
    bool fire(AlertKind kind, const std::string& subject, double now, double cooldown);
    std::vector<TimedValue> wallClockPoints(const RollingSeries& series) const;

    void record(const SystemSnapshot& snapshot, double now);
    void forget(double now);

    void sustainedCPU(const AlertRule& r, const SystemSnapshot& s, double now, std::vector<Alert>& out);
    void unusualCPU(const AlertRule& r, const SystemSnapshot& s, double now, std::vector<Alert>& out);
    void excessiveMemory(const AlertRule& r, const SystemSnapshot& s, double now, std::vector<Alert>& out);
    void memoryGrowth(const AlertRule& r, const SystemSnapshot& s, double now, std::vector<Alert>& out);
    void memoryPressure(const AlertRule& r, const SystemSnapshot& s, double now, std::vector<Alert>& out);
    void swapGrowth(const AlertRule& r, const SystemSnapshot& s, double now, std::vector<Alert>& out);
    void heavyTransfer(const AlertRule& r, const SystemSnapshot& s, double now, std::vector<Alert>& out);
    void batteryDrain(const AlertRule& r, const SystemSnapshot& s, double now, std::vector<Alert>& out);
    void highTemperature(const AlertRule& r, const SystemSnapshot& s, double now, std::vector<Alert>& out);
    void thermalPressure(const AlertRule& r, const SystemSnapshot& s, double now, std::vector<Alert>& out);
    void idleServer(const AlertRule& r, const SystemSnapshot& s, double now, std::vector<Alert>& out);
    void lowStorage(const AlertRule& r, const SystemSnapshot& s, double now, std::vector<Alert>& out);

    std::map<AlertKind, AlertRule> rules_;
    std::map<std::pair<AlertKind, std::string>, double> lastFired_;
    std::map<std::string, AppTrack> apps_; // keyed by application key; keeps map walks in a stable order
    // Swap growth, judged over 30 min; two hours allow longer windows.
    RollingSeries swap_{7200, 30};
    // High temperature, judged over 3 min; an hour allows longer windows.
    RollingSeries cpuTemp_{3600, 10};
    // Thermal pressure over one minute: 5 s points so that minute holds enough of them.
    RollingSeries thermal_{3600, 5};
    // Battery drain over 15 min; the charger marker starts points of its own (see startPoint).
    RollingSeries battery_{7200, 30};
    std::optional<double> pressureElevatedSince_;
    double wallMinusMonotonic_ = 0; // of the latest evaluated snapshot
};

} // namespace quillmere
