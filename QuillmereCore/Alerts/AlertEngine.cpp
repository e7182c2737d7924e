/*
 * Turns successive system snapshots into alerts. evaluate appends the new readings to rolling
 * series, drops what has gone stale and then runs the check of every enabled rule. A check
 * compares a window of its series, or the snapshot alone, with the rule's threshold and finally
 * asks fire whether the cooldown allows an alert. Series and cooldowns run on the monotonic clock;
 * wall-clock time is used for the alert's date and the points handed to readers. Nothing here
 * takes a lock, so update, evaluate and the readers must not overlap.
 */
#include "Alerts/AlertEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "Intelligence/Wording.h"
#include "Utilities/Ascii.h"
#include "Utilities/ByteUnits.h"
#include "Utilities/Formatters.h"
#include "Utilities/Statistics.h"

namespace quillmere {

namespace {

// The key of an application entry that the CPU and memory checks skip. It is also the cooldown
// subject of the memory pressure and swap alerts, which concern the whole computer.
constexpr std::string_view kSystemKey = "system";
constexpr double kForgetAfter = 600; // seconds an application may be absent before its series go
constexpr double kNotDischarging = -1; // the battery series' marker for time on the charger

// Means and shares carry rounding error (a steady 0.8 cores came out as 79.99999999999994 %), so
// a value within a billionth of its threshold counts as on it.
double tolerance(double threshold) { return 1e-9 * std::max(1.0, std::fabs(threshold)); }
// value ≥ threshold; false for NaN.
bool reaches(double value, double threshold) { return value >= threshold - tolerance(threshold); }
// value < threshold; false for NaN.
bool below(double value, double threshold) { return value < threshold - tolerance(threshold); }

} // namespace

AlertEngine::AlertEngine(const std::vector<AlertRule>& rules) { update(rules); }

// With two rules of one kind the first is kept, because try_emplace does not overwrite. Series and
// cooldown stamps survive the change, so new rules judge the history already gathered.
void AlertEngine::update(const std::vector<AlertRule>& rules) {
    rules_.clear();
    for (const auto& r : rules) rules_.try_emplace(r.kind, r);
}

// A disabled rule looks the same as a missing one to the checks. The pointer refers into rules_
// and is good only until the next update.
const AlertRule* AlertEngine::rule(AlertKind kind) const {
    auto it = rules_.find(kind);
    if (it == rules_.end() || !it->second.enabled) return nullptr;
    return &it->second;
}

// Tests and stamps in one call, so it has to be a check's last condition: called earlier, it would
// start a cooldown for an alert that is then not raised. With a cooldown of 600 and a stamp at
// 1000, a call at 1500 is refused and leaves the stamp alone, while one at 1600 passes and moves
// it to 1600.
bool AlertEngine::fire(AlertKind kind, const std::string& subject, double now, double cooldown) {
    auto [it, inserted] = lastFired_.try_emplace({kind, subject}, now);
    if (inserted) return true;
    if (now - it->second < cooldown) return false;
    it->second = now;
    return true;
}

// Absent while the pressure is normal, otherwise the seconds from the first elevated tick to this
// snapshot.
std::optional<double> AlertEngine::pressureElevatedFor(const SystemSnapshot& snapshot) const {
    if (!pressureElevatedSince_) return std::nullopt;
    return snapshot.monotonic - *pressureElevatedSince_;
}

// Shifts stored times by the offset of the latest evaluated snapshot. With a timestamp of
// 1,700,000,000 at monotonic 5,000, a point stored at 4,990 comes out as 1,699,999,990. After a
// change of the wall clock the whole series moves along and keeps its spacing.
std::vector<TimedValue> AlertEngine::wallClockPoints(const RollingSeries& series) const {
    std::vector<TimedValue> out;
    out.reserve(series.points().size());
    for (const auto& p : series.points()) out.push_back({p.time + wallMinusMonotonic_, p.value});
    return out;
}

// An application that is not tracked gives an empty list, here and in cpuSeries.
std::vector<TimedValue> AlertEngine::memorySeries(const std::string& key) const {
    auto it = apps_.find(key);
    return it == apps_.end() ? std::vector<TimedValue>{} : wallClockPoints(it->second.memory);
}

std::vector<TimedValue> AlertEngine::cpuSeries(const std::string& key) const {
    auto it = apps_.find(key);
    return it == apps_.end() ? std::vector<TimedValue>{} : wallClockPoints(it->second.cpu);
}

// Counts the points of all four series per application and of the four system-wide ones; a series
// added to the engine has to be added here too.
AlertEngine::Footprint AlertEngine::footprint() const {
    Footprint f{.applications = apps_.size(), .cooldownStamps = lastFired_.size()};
    for (const auto& [key, track] : apps_)
        f.points += track.cpu.points().size() + track.memory.points().size() + track.write.points().size() +
                    track.net.points().size();
    f.points += swap_.points().size() + cpuTemp_.points().size() + thermal_.points().size() +
                battery_.points().size();
    return f;
}

void AlertEngine::record(const SystemSnapshot& s, double now) {
    for (const auto& app : s.applications) {
        // Creates the track at the first sighting. Name and lastSeen are refreshed every tick, so
        // a renamed application keeps its history and forget sees it as present.
        auto& track = apps_[app.key];
        track.name = app.name;
        track.lastSeen = now;
        track.cpu.append(app.cpu, now);
        track.memory.append(static_cast<double>(app.memory), now);
        track.write.append(app.diskWriteRate, now);
        // Without an incoming rate no point is stored, so missing measurements do not pass for
        // zero traffic. A missing outgoing rate alone counts as 0.
        if (app.netInRate) track.net.append(*app.netInRate + app.netOutRate.value_or(0), now);
    }
    if (s.memory) swap_.append(static_cast<double>(s.memory->swapUsed), now);
    // A missing reading leaves a gap instead of a made-up value, which would distort the mean.
    if (s.thermal.cpuTemperature) cpuTemp_.append(*s.thermal.cpuTemperature, now);
    // Without a thermal zone nothing measures the pressure: no point, rather than a nominal one.
    if (s.thermal.state) thermal_.append(rawValue(*s.thermal.state), now);
    if (s.battery.isPresent) {
        const bool discharging = s.battery.state == BatterySnapshot::State::discharging;
        const double value = discharging ? static_cast<double>(s.battery.percent) : kNotDischarging;
        // A marker averaged with percentages makes a false level: plugging in for a moment would
        // turn into a steep drop the moment the charger comes out.
        const auto last = battery_.latest();
        // A last value of 0 or more was a percentage, a negative one the marker, so the comparison
        // is true exactly when the battery has switched between discharging and not discharging.
        if (last && (*last >= 0) != discharging) battery_.startPoint(value, now);
        else battery_.append(value, now);
    }
    // A tick whose memory could not be read neither starts nor ends a stretch of pressure.
    if (s.memory && s.memory->pressure == MemoryPressure::normal) pressureElevatedSince_.reset();
    else if (s.memory && !pressureElevatedSince_) pressureElevatedSince_ = now;
}

void AlertEngine::forget(double now) {
    // The name goes with the series, so keys of programs that came and went do not pile up.
    std::erase_if(apps_, [now](const auto& entry) { return now - entry.second.lastSeen > kForgetAfter; });
    // A stamp at least its rule's cooldown old can no longer hold anything back. Stamps of a kind
    // without a rule stay: none are added for it, so they cannot grow.
    std::erase_if(lastFired_, [&](const auto& entry) {
        // Disabled rules are still in rules_, so their stamps expire as well. The limit agrees
        // with fire, which lets an alert through at exactly the cooldown, so removing the stamp
        // changes no decision.
        auto r = rules_.find(entry.first.first);
        return r != rules_.end() && now - entry.second >= r->second.cooldown;
    });
}

std::vector<Alert> AlertEngine::evaluate(const SystemSnapshot& s) {
    // Written as a negation so that NaN is turned away together with zero and negative intervals.
    // Such a snapshot is not recorded either.
    if (!(s.interval > 0)) return {};
    const double now = s.monotonic;
    wallMinusMonotonic_ = s.timestamp - s.monotonic;

    // Recording comes first so that the windows include this tick and the applications in it count
    // as just seen when forget runs.
    record(s, now);
    forget(now);

    // The sequence of checks fixes the order of the result: alerts are grouped by kind, not sorted
    // by severity.
    std::vector<Alert> out;
    if (auto* r = rule(AlertKind::sustainedCPU)) sustainedCPU(*r, s, now, out);
    if (auto* r = rule(AlertKind::unusualCPU)) unusualCPU(*r, s, now, out);
    if (auto* r = rule(AlertKind::excessiveMemory)) excessiveMemory(*r, s, now, out);
    if (auto* r = rule(AlertKind::memoryGrowth)) memoryGrowth(*r, s, now, out);
    if (auto* r = rule(AlertKind::memoryPressure)) memoryPressure(*r, s, now, out);
    if (auto* r = rule(AlertKind::swapGrowth)) swapGrowth(*r, s, now, out);
    if (auto* r = rule(AlertKind::diskWrite)) heavyTransfer(*r, s, now, out);
    if (auto* r = rule(AlertKind::networkHeavy)) heavyTransfer(*r, s, now, out);
    if (auto* r = rule(AlertKind::batteryDrain)) batteryDrain(*r, s, now, out);
    if (auto* r = rule(AlertKind::highTemperature)) highTemperature(*r, s, now, out);
    if (auto* r = rule(AlertKind::thermalPressure)) thermalPressure(*r, s, now, out);
    if (auto* r = rule(AlertKind::idleServer)) idleServer(*r, s, now, out);
    if (auto* r = rule(AlertKind::lowStorage)) lowStorage(*r, s, now, out);
    return out;
}

namespace {

// Every alert gets a fresh random id, so a repeat after the cooldown is a new alert even with the
// same text. The date is the snapshot's wall-clock time, not the moment of the call.
Alert makeAlert(const AlertRule& r, const SystemSnapshot& s, AlertSeverity severity, std::string title,
                std::string body, std::string subject) {
    return Alert{.id = UUID::random(), .date = s.timestamp, .kind = r.kind, .severity = severity,
                 .title = std::move(title), .body = std::move(body), .subject = std::move(subject),
                 .notify = r.notify};
}

} // namespace

void AlertEngine::sustainedCPU(const AlertRule& r, const SystemSnapshot& s, double now, std::vector<Alert>& out) {
    const double w = r.window;
    for (const auto& [key, track] : apps_) {
        if (key == kSystemKey) continue;
        const auto [coverage, mean] = track.cpu.windowStats(w, now);
        // Requires readings for nine tenths of the window, 270 of 300 seconds for example, so that
        // a newly started program is not judged on a short burst. The mean is in cores and the
        // threshold in percent of one core: 0.8 cores is 80.
        if (!(coverage >= 0.9 * w) || !mean || !reaches(*mean * 100, r.threshold)) continue;
        if (!fire(r.kind, key, now, r.cooldown)) continue;
        // An average of two full cores or more is critical, whatever the rule's threshold.
        out.push_back(makeAlert(r, s, reaches(*mean, 2.0) ? AlertSeverity::critical : AlertSeverity::warning,
                                track.name + " is keeping the CPU busy",
                                Formatters::cpu(*mean) + " on average for " + Formatters::duration(w) + ".", key));
    }
}

void AlertEngine::unusualCPU(const AlertRule& r, const SystemSnapshot& s, double now, std::vector<Alert>& out) {
    const double w = r.window;
    // Declared outside the loop so that its storage is reused from one application to the next.
    std::vector<double> older;
    for (const auto& [key, track] : apps_) {
        if (key == kSystemKey) continue;
        // The cheap test first: most applications are nowhere near the threshold.
        const auto current = track.cpu.windowStats(w, now).mean;
        if (!current || !reaches(*current * 100, r.threshold)) continue;
        const auto& points = track.cpu.points();
        auto hourStart = track.cpu.windowBegin(3600, now);
        // At least half an hour of history within the past hour is needed before anything can be
        // called typical.
        if (hourStart == points.end() || points.back().time - hourStart->time < 1800) continue;
        older.clear();
        // Stops where the current window begins, so the burst under test does not raise the
        // baseline it is compared with.
        for (auto it = hourStart; it != points.end() && it->time < now - w; ++it) older.push_back(it->value);
        auto baseline = Statistics::meanAndStdDev(older);
        if (!baseline) continue;
        // Both tests must hold. The floor of 0.02 cores keeps a very even history from making tiny
        // changes look unusual, and the factor of 3 demands a clear multiple. With a mean of 0.10
        // and a deviation of 0.01 the limits are 0.18 and 0.30, so 0.25 cores stays quiet and 0.35
        // can fire.
        if (!(*current > baseline->mean + 4 * std::max(baseline->sd, 0.02) && *current > 3 * baseline->mean))
            continue;
        if (!fire(r.kind, key, now, r.cooldown)) continue;
        out.push_back(makeAlert(r, s, AlertSeverity::info, track.name + " is using unusually high CPU",
                                Formatters::cpu(*current) + " over the last " + Formatters::duration(w) +
                                    ", versus " + Formatters::cpu(baseline->mean) + " typical over the past hour.",
                                key));
    }
}

// Judges the current snapshot alone and uses no history, so it can fire on the first evaluated
// tick.
void AlertEngine::excessiveMemory(const AlertRule& r, const SystemSnapshot& s, double now, std::vector<Alert>& out) {
    const uint64_t total = s.memory ? s.memory->total : 0;
    // A total of zero would make the share below a division by zero.
    if (total == 0 || s.applications.empty()) return;
    for (const auto& app : s.applications) {
        if (app.key == kSystemKey) continue;
        // 8 GiB of 32 GiB gives a share of 25 percent.
        const double share = static_cast<double>(app.memory) / static_cast<double>(total) * 100;
        if (!reaches(share, r.threshold)) continue;
        if (!fire(r.kind, app.key, now, r.cooldown)) continue;
        // With a threshold of 20 the alert becomes critical from a share of 30 percent.
        const auto severity = reaches(share, 1.5 * r.threshold) ? AlertSeverity::critical : AlertSeverity::warning;
        out.push_back(makeAlert(r, s, severity,
                                app.name + " is using " + Formatters::bytes(app.memory),
                                "That's " + Wording::whole(share) + "% of this computer's " + Formatters::bytes(total) +
                                    " of memory, across " + std::to_string(app.pids.size()) + " processes.",
                                app.key));
    }
}

void AlertEngine::memoryGrowth(const AlertRule& r, const SystemSnapshot& s, double now, std::vector<Alert>& out) {
    const double w = r.window;
    for (const auto& [key, track] : apps_) {
        if (key == kSystemKey) continue;
        auto first = track.memory.windowBegin(w, now);
        const auto& points = track.memory.points();
        // The points must span three quarters of the window. The empty case has to be tested
        // first, because the span reads both ends.
        if (first == points.end() || !(points.back().time - first->time >= 0.75 * w)) continue;
        const TimedValue start = *first, last = points.back();
        // Compares the two ends of the window only; a negative value means memory was released.
        // The threshold is in GiB.
        const double growth = last.value - start.value;
        // The fit needs a copy of the window; only growth past the threshold earns one.
        if (!reaches(growth / static_cast<double>(ByteUnits::GiB), r.threshold)) continue;
        auto fit = Statistics::linearFit(std::vector<TimedValue>(first, points.end()));
        // Asks for a rising and nearly straight line, which separates steady growth from one jump.
        // A single step midway through evenly spaced points fits with an r2 of about 0.75 and is
        // turned away.
        if (!fit || !(fit->slope > 0) || !(fit->r2 >= 0.8)) continue;
        if (!fire(r.kind, key, now, r.cooldown)) continue;
        out.push_back(makeAlert(r, s, AlertSeverity::warning, track.name + " keeps using more memory",
                                "Up " + Formatters::bytes(growth) + " in " + Formatters::duration(last.time - start.time) +
                                    ", now " + Formatters::bytes(last.value) + ".",
                                key));
    }
}

void AlertEngine::memoryPressure(const AlertRule& r, const SystemSnapshot& s, double now, std::vector<Alert>& out) {
    // When memory could not be read this tick there is no alert, but the start of the stretch is
    // kept, so a later tick can still raise it with the full duration.
    if (!pressureElevatedSince_ || !s.memory) return;
    const MemorySnapshot& memory = *s.memory;
    const double elapsed = now - *pressureElevatedSince_;
    if (!(elapsed >= r.window) || !reaches(rawValue(memory.pressure), r.threshold)) return;
    if (!fire(r.kind, std::string(kSystemKey), now, r.cooldown)) return;
    std::string body = "Swap in use: " + Formatters::bytes(memory.swapUsed) + ".";
    // Stays null when the snapshot holds only the system entry or nothing, and the sentence about
    // the largest app is then left out.
    const ApplicationSnapshot* largest = nullptr;
    for (const auto& app : s.applications)
        if (app.key != kSystemKey && (!largest || app.memory > largest->memory)) largest = &app;
    if (largest) body += " " + largest->name + " is the largest app at " + Formatters::bytes(largest->memory) + ".";
    out.push_back(makeAlert(r, s,
                            memory.pressure == MemoryPressure::critical ? AlertSeverity::critical
                                                                        : AlertSeverity::warning,
                            "Memory pressure has been " + Ascii::lowercased(label(memory.pressure)) + " for " +
                                Formatters::duration(elapsed),
                            std::move(body), std::string(kSystemKey)));
}

void AlertEngine::swapGrowth(const AlertRule& r, const SystemSnapshot& s, double now, std::vector<Alert>& out) {
    // Compares the ends of the window as memoryGrowth does, but asks for neither a minimum span
    // nor a straight line: growth counts as soon as it reaches the threshold.
    auto first = swap_.windowBegin(r.window, now);
    if (first == swap_.points().end()) return;
    const TimedValue start = *first, last = swap_.points().back();
    const double growth = last.value - start.value;
    if (!reaches(growth / static_cast<double>(ByteUnits::GiB), r.threshold)) return;
    if (!fire(r.kind, std::string(kSystemKey), now, r.cooldown)) return;
    out.push_back(makeAlert(r, s, AlertSeverity::warning, "Swap grew by " + Formatters::bytes(growth),
                            "Swap went from " + Formatters::bytes(start.value) + " to " + Formatters::bytes(last.value) +
                                " in " + Formatters::duration(last.time - start.time) +
                                ". The computer is short on memory.",
                            std::string(kSystemKey)));
}

void AlertEngine::heavyTransfer(const AlertRule& r, const SystemSnapshot& s, double now, std::vector<Alert>& out) {
    // One check serves two kinds of rule. The kind selects the series, the unit and the wording,
    // and fire keeps their cooldowns apart because the kind is part of its key.
    const bool disk = r.kind == AlertKind::diskWrite;
    const double w = r.window;
    for (const auto& [key, track] : apps_) {
        const RollingSeries& series = disk ? track.write : track.net;
        const auto [coverage, mean] = series.windowStats(w, now);
        // The threshold is in decimal megabytes per second, so 50 means 50,000,000 bytes per
        // second. Nine tenths of the window must be covered by readings.
        if (!(coverage >= 0.9 * w) || !mean || !reaches(*mean, r.threshold * 1'000'000)) continue;
        if (!fire(r.kind, key, now, r.cooldown)) continue;
        const std::string rate =
            disk ? Formatters::rate(*mean, RateUnit::bytes) : Formatters::rate(*mean); // network: the user's unit
        // The total is the mean multiplied by the window: 50 MB/s over 300 seconds is reported as
        // about 15 GB.
        out.push_back(makeAlert(r, s, AlertSeverity::warning,
                                track.name + (disk ? " is hammering the disk" : " is moving a lot of data"),
                                rate + " on average for " + Formatters::duration(w) + " (about " +
                                    Formatters::bytes(w * *mean) + ").",
                                key));
    }
}

void AlertEngine::batteryDrain(const AlertRule& r, const SystemSnapshot& s, double now, std::vector<Alert>& out) {
    // Past this line the battery is draining now; the window may still hold markers from an
    // earlier time on the charger.
    if (!s.battery.isPresent || s.battery.state != BatterySnapshot::State::discharging) return;
    const auto& points = battery_.points();
    std::optional<TimedValue> first, last;
    // Finds the first and last real percentages in the window. The two are set together, so
    // testing first alone below is enough.
    for (auto it = battery_.windowBegin(r.window, now); it != points.end(); ++it) {
        if (it->value < 0) continue; // a marker: taken while charging or on AC
        if (!first) first = *it;
        last = *it;
    }
    if (!first) return;
    const double span = last->time - first->time;
    // The test for a positive span protects the division below when the window is zero or there is
    // only one reading.
    if (!(span > 0) || !(span >= 0.8 * r.window)) return;
    const double drop = first->value - last->value;
    // Scales the drop to an hour: from 90 to 80 percent in 1,800 seconds is 10 / 0.5, or 20
    // percent per hour.
    const double rate = drop / (span / 3600);
    if (!reaches(rate, r.threshold)) return;
    if (!fire(r.kind, "battery", now, r.cooldown)) return;
    std::string body = "Down " + Wording::whole(drop) + "% in " + Formatters::duration(span) + ".";
    // Applications without a power reading are passed over, so the one chosen has a value that can
    // be dereferenced.
    const ApplicationSnapshot* hungriest = nullptr;
    for (const auto& app : s.applications)
        if (app.powerW && (!hungriest || *app.powerW > *hungriest->powerW)) hungriest = &app;
    if (hungriest)
        body += " " + hungriest->name + " is drawing the most power (" + Formatters::power(hungriest->powerW) + ").";
    out.push_back(makeAlert(r, s, AlertSeverity::warning, "Battery is draining at " + Wording::whole(rate) + "% per hour",
                            std::move(body), "battery"));
}

void AlertEngine::highTemperature(const AlertRule& r, const SystemSnapshot& s, double now, std::vector<Alert>& out) {
    const double w = r.window;
    const auto [coverage, mean] = cpuTemp_.windowStats(w, now);
    // The mean smooths out short peaks, and the coverage test keeps a few hot readings after a
    // start or a gap from being taken for the whole window.
    if (!(coverage >= 0.9 * w) || !mean || !reaches(*mean, r.threshold)) return;
    if (!fire(r.kind, "cpu", now, r.cooldown)) return;
    std::string fans = s.thermal.fans.empty() ? "no fans" : Wording::fanList(s.thermal.fans);
    out.push_back(makeAlert(r, s, AlertSeverity::warning, "CPU temperature has stayed high",
                            Formatters::temperature(*mean) + " on average for " + Formatters::duration(w) +
                                ". Fans: " + fans + ".",
                            "cpu"));
}

void AlertEngine::thermalPressure(const AlertRule& r, const SystemSnapshot& s, double now, std::vector<Alert>& out) {
    // The texts below name the current level, so without one there is nothing to report, even if
    // older points remain in the series.
    if (!s.thermal.state) return;
    const double w = r.window;
    auto it = thermal_.windowBegin(w, now);
    if (it == thermal_.points().end() || !(thermal_.points().back().time - it->time >= 0.8 * w)) return;
    // Uses the minimum and not the mean, so one reading below the threshold inside the window is
    // enough to hold the alert back. Starting at infinity lets the first point replace it.
    double lowest = std::numeric_limits<double>::infinity();
    for (; it != thermal_.points().end(); ++it) lowest = std::min(lowest, it->value);
    if (!reaches(lowest, r.threshold)) return;
    if (!fire(r.kind, "thermal", now, r.cooldown)) return;
    const std::string level = Ascii::lowercased(label(*s.thermal.state));
    out.push_back(makeAlert(r, s,
                            *s.thermal.state == ThermalLevel::critical ? AlertSeverity::critical : AlertSeverity::warning,
                            "Linux reports " + level + " thermal pressure",
                            "The system has been at " + level + " or worse for " + Formatters::duration(w) +
                                "; Linux may be reducing performance to cool down.",
                            "thermal"));
}

void AlertEngine::idleServer(const AlertRule& r, const SystemSnapshot& s, double now, std::vector<Alert>& out) {
    // The threshold is in hours and the server's times are in seconds: 2 becomes 7,200.
    const double limit = r.threshold * 3600;
    for (const auto& server : s.devServers) {
        if (!server.isIdle) continue;
        // A limit of zero or less admits every server already judged idle. Otherwise either a long
        // enough uptime or a long enough idle time will do, and an absent idleFor simply does not
        // count.
        if (!(limit <= 0 || reaches(server.uptime, limit) || (server.idleFor && reaches(*server.idleFor, limit))))
            continue;
        // The cooldown belongs to the process id, so a restarted server with a new id can be
        // reported at once.
        const std::string subject = std::to_string(server.pid);
        if (!fire(r.kind, subject, now, r.cooldown)) continue;
        out.push_back(makeAlert(r, s, AlertSeverity::info,
                                server.kind + " on port " + Wording::joinedPorts(server.ports, ", ") + " looks idle",
                                "Running for " + Formatters::duration(server.uptime) + ", " + server.activity +
                                    ", using " + Formatters::bytes(server.memory) + ".",
                                subject));
    }
}

void AlertEngine::lowStorage(const AlertRule& r, const SystemSnapshot& s, double now, std::vector<Alert>& out) {
    auto root = s.disk.root();
    // Returns without a root volume, and also when its size is zero, which would break the
    // division below.
    if (!root || root->total == 0) return;
    const double free = static_cast<double>(root->available) / static_cast<double>(root->total) * 100;
    // Strictly below, unlike the other thresholds: with a threshold of 10, exactly 10 percent free
    // raises nothing.
    if (!below(free, r.threshold)) return;
    if (!fire(r.kind, root->mountPoint, now, r.cooldown)) return;
    // Critical starts below half the threshold, under 5 percent free when the threshold is 10.
    out.push_back(makeAlert(r, s, below(free, 0.5 * r.threshold) ? AlertSeverity::critical : AlertSeverity::warning,
                            root->name + " is running out of space",
                            Formatters::storage(root->available) + " free of " + Formatters::storage(root->total) +
                                " (" + Wording::whole(free) + "%).",
                            root->mountPoint));
}

} // namespace quillmere
