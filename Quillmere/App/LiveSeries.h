#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include <QObject>

#include "Models/SystemSnapshot.h"
#include "Utilities/TimedValue.h"

namespace quillmere {

// The short series the charts, tiles, popover and tray draw.
enum class LiveKey {
    cpu,         // usage fraction
    cpuUser,
    cpuSystem,
    memUsed,     // bytes
    memPressure, // percent
    swap,        // bytes
    gpu,         // fraction
    diskRead,    // bytes per second
    diskWrite,
    netIn,
    netOut,
    cpuTemp,     // °C
    gpuTemp,
    power,       // watts
    fan,         // rpm, mean of the fans
    battery,     // percent
};

inline constexpr size_t kLiveKeyCount = 16;
extern const std::array<LiveKey, kLiveKeyCount> allLiveKeys;
std::string_view toString(LiveKey key);
std::optional<LiveKey> liveKeyFromString(std::string_view text);
// What one snapshot adds to a series; absent when the reading is (no GPU figure, no fans…).
std::optional<double> liveValue(LiveKey key, const SystemSnapshot& snapshot);

// The last 300 s of every live series (times are the snapshots' wall-clock timestamps) and the
// last 60 loads of every core. Main thread only.
class LiveSeries final : public QObject {
    Q_OBJECT
public:
    static constexpr double kWindow = 300;
    static constexpr size_t kCoreHistory = 60;

    explicit LiveSeries(QObject* parent = nullptr);

    // One point per key (none for a missing or non-finite value) and one load per core, from a
    // snapshot with a positive interval.
    void append(const SystemSnapshot& snapshot);

    // Oldest first; empty until the key's first point.
    const std::vector<TimedValue>& points(LiveKey key) const { return series_[static_cast<size_t>(key)]; }
    // Mean of the points within `window` seconds of the newest; absent without points.
    std::optional<double> average(LiveKey key, double window) const;
    // One list per core, in core order, oldest first.
    const std::vector<std::vector<double>>& coreHistory() const { return cores_; }

    // Percentage points per hour the battery is losing now: only from points taken since the
    // current discharge began, so a charge just ended does not count. Absent unless discharging.
    std::optional<double> currentDrainPerHour(const BatterySnapshot& battery) const;

signals:
    void appended();

private:
    std::array<std::vector<TimedValue>, kLiveKeyCount> series_;
    std::vector<std::vector<double>> cores_;
    std::optional<double> dischargingSince_; // time of the first point of the current discharge
};

} // namespace quillmere
