/*
 * Turns each system snapshot into points for the live charts. append() asks liveValue() for every
 * key's reading, adds those that exist to their series, trims what is too old, then updates the
 * core loads and the start of the current discharge. average() and currentDrainPerHour() only read
 * what append() has stored, and both depend on points arriving in time order.
 */
#include "App/LiveSeries.h"

#include <algorithm>
#include <cmath>

#include "Intelligence/BatteryDrain.h"
#include "Utilities/RawValues.h"

namespace quillmere {

namespace {

constexpr RawValues<LiveKey, kLiveKeyCount> kKeys{{{
    {LiveKey::cpu, "cpu"},
    {LiveKey::cpuUser, "cpuUser"},
    {LiveKey::cpuSystem, "cpuSystem"},
    {LiveKey::memUsed, "memUsed"},
    {LiveKey::memPressure, "memPressure"},
    {LiveKey::swap, "swap"},
    {LiveKey::gpu, "gpu"},
    {LiveKey::diskRead, "diskRead"},
    {LiveKey::diskWrite, "diskWrite"},
    {LiveKey::netIn, "netIn"},
    {LiveKey::netOut, "netOut"},
    {LiveKey::cpuTemp, "cpuTemp"},
    {LiveKey::gpuTemp, "gpuTemp"},
    {LiveKey::power, "power"},
    {LiveKey::fan, "fan"},
    {LiveKey::battery, "battery"},
}}};

} // namespace

// Follows the table above, and append() walks this list, so a key left out of the table would
// never gain a point.
const std::array<LiveKey, kLiveKeyCount> allLiveKeys = [] {
    std::array<LiveKey, kLiveKeyCount> keys{};
    for (size_t i = 0; i < kLiveKeyCount; ++i) keys[i] = kKeys.cases[i].first;
    return keys;
}();

std::string_view toString(LiveKey key) { return kKeys.name(key); }
std::optional<LiveKey> liveKeyFromString(std::string_view text) { return kKeys.parse(text); }

std::optional<double> liveValue(LiveKey key, const SystemSnapshot& s) {
    switch (key) {
    // A reading that failed this tick leaves no point, rather than a zero.
    case LiveKey::cpu: return s.cpu ? std::optional(s.cpu->usage) : std::nullopt;
    case LiveKey::cpuUser: return s.cpu ? std::optional(s.cpu->user) : std::nullopt;
    case LiveKey::cpuSystem: return s.cpu ? std::optional(s.cpu->system) : std::nullopt;
    case LiveKey::memUsed: return s.memory ? std::optional(static_cast<double>(s.memory->used)) : std::nullopt;
    case LiveKey::memPressure:
        if (!s.memory) return std::nullopt;
        // The complement of what is available: 30 percent available gives a pressure of 70. The
        // clamp keeps the result in range if the reading is not.
        return std::clamp<double>(100.0 - static_cast<double>(s.memory->availablePercent), 0, 100);
    case LiveKey::swap: return s.memory ? std::optional(static_cast<double>(s.memory->swapUsed)) : std::nullopt;
    case LiveKey::gpu: return s.gpu.utilization;
    case LiveKey::diskRead: return s.disk.readBytesPerSec;
    case LiveKey::diskWrite: return s.disk.writeBytesPerSec;
    case LiveKey::netIn: return s.network.inRate;
    case LiveKey::netOut: return s.network.outRate;
    case LiveKey::cpuTemp: return s.thermal.cpuTemperature;
    case LiveKey::gpuTemp: return s.thermal.gpuTemperature;
    // The battery's own figure wins; the thermal one stands in only when that is absent.
    case LiveKey::power: return s.battery.systemPowerW ? s.battery.systemPowerW : s.thermal.systemPowerW;
    case LiveKey::fan: {
        // Without this the mean would divide by zero. A fan at 0 rpm still counts: 0 and 2000 give
        // 1000.
        if (s.thermal.fans.empty()) return std::nullopt;
        double sum = 0;
        for (const auto& fan : s.thermal.fans) sum += fan.rpm;
        return sum / static_cast<double>(s.thermal.fans.size());
    }
    case LiveKey::battery:
        if (!s.battery.isPresent) return std::nullopt;
        return static_cast<double>(s.battery.percent);
    }
    return std::nullopt;
}

LiveSeries::LiveSeries(QObject* parent) : QObject(parent) {}

void LiveSeries::append(const SystemSnapshot& s) {
    // Written as a negation so that a NaN interval is refused too. A refused snapshot changes
    // nothing and emits nothing.
    if (!(s.interval > 0)) return;
    const double t = s.timestamp;
    for (LiveKey key : allLiveKeys) {
        const auto value = liveValue(key, s);
        // Skipping also skips the trim below, so a series whose readings stop keeps its old points
        // until its next one arrives.
        if (!value || !std::isfinite(*value)) continue;
        auto& points = series_[static_cast<size_t>(key)];
        points.push_back({t, *value});
        // The scan runs only once the oldest point has expired. With the newest at 1000, a point
        // at 699 goes and one at 700 stays; the newest always stays, so a series is never emptied
        // here.
        if (t - points.front().time > kWindow) {
            auto keep = std::find_if(points.begin(), points.end(),
                                     [&](const TimedValue& p) { return !(t - p.time > kWindow); });
            points.erase(points.begin(), keep);
        }
    }

    if (s.cpu) {
        const auto& cores = s.cpu->cores;
        // When the number of cores changes, the old lists no longer match by index, so every core
        // starts afresh.
        if (cores_.size() != cores.size()) cores_.assign(cores.size(), {});
        for (size_t i = 0; i < cores.size(); ++i) {
            auto& loads = cores_[i];
            loads.push_back(cores[i].usage);
            if (loads.size() > kCoreHistory) loads.erase(loads.begin(), loads.end() - kCoreHistory);
        }
    }

    if (s.battery.isPresent && s.battery.state == BatterySnapshot::State::discharging) {
        // Set only on the first discharging snapshot, whose battery point carries the same time;
        // any other state, or no battery, clears it.
        if (!dischargingSince_) dischargingSince_ = t;
    } else {
        dischargingSince_.reset();
    }
    // Emitted last, so listeners find series, core loads and discharge start all from the same
    // snapshot.
    emit appended();
}

std::optional<double> LiveSeries::average(LiveKey key, double window) const {
    const auto& p = points(key);
    if (p.empty()) return std::nullopt;
    // Counted back from the newest point, not from the present. With the newest at 100 and a
    // window of 10, a point at exactly 90 is included.
    const double cutoff = p.back().time - window;
    double sum = 0;
    size_t count = 0;
    for (const auto& point : p) {
        if (point.time < cutoff) continue;
        sum += point.value;
        ++count;
    }
    if (count == 0) return std::nullopt;
    return sum / static_cast<double>(count);
}

std::optional<double> LiveSeries::currentDrainPerHour(const BatterySnapshot& battery) const {
    // Both must hold: the caller's battery says discharging, and an appended snapshot has already
    // recorded when that began.
    if (battery.state != BatterySnapshot::State::discharging || !dischargingSince_) return std::nullopt;
    return BatteryDrain::current(points(LiveKey::battery), *dischargingSince_);
}

} // namespace quillmere

#include "moc_LiveSeries.cpp"
