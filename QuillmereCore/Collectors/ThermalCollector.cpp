/*
 * Finds the temperature sensors and fans once, on the first reading, then reads that fixed list on
 * each later one. Discovery goes through the hwmon devices first and then adds the thermal zones
 * they do not already cover. Each reading skips suspended devices and values out of range, and
 * sums up the rest by group. The thermal level is worked out separately and handed in by the
 * caller, to be passed on in the snapshot.
 */
#include "Collectors/ThermalCollector.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <unistd.h>

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/Hwmon.h"
#include "Platform/Linux/ThermalZones.h"

namespace quillmere {

namespace {

constexpr double kMinCelsius = 15, kMaxCelsius = 130;

// At discovery a failure drops the sensor for good; in a later reading it only leaves the sensor
// out of that snapshot.
bool plausible(double celsius) { return celsius > kMinCelsius && celsius < kMaxCelsius; }

std::string normalized(std::string_view name) {
    std::string out(name);
    std::replace(out.begin(), out.end(), '-', '_');
    return out;
}

// Absent for no values, where the division would give NaN.
std::optional<double> mean(const std::vector<double>& values) {
    if (values.empty()) return std::nullopt;
    return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

// The empty case has to leave early: max_element would return end(), which must not be
// dereferenced.
std::optional<double> maximum(const std::vector<double>& values) {
    if (values.empty()) return std::nullopt;
    return *std::max_element(values.begin(), values.end());
}

} // namespace

ThermalCollector::ThermalCollector(FsRoot root) : root_(std::move(root)) {}

SensorReading::Group ThermalCollector::group(std::string_view driverName) {
    using G = SensorReading::Group;
    // The table's keys are spelled with underscores, so "cpu-thermal" finds "cpu_thermal".
    const std::string name = normalized(driverName);
    static const std::map<std::string, G, std::less<>> table = {
        {"coretemp", G::cpu},  {"k10temp", G::cpu},   {"zenpower", G::cpu}, {"x86_pkg_temp", G::cpu},
        {"cpu_thermal", G::cpu}, {"amdgpu", G::gpu},  {"radeon", G::gpu},   {"nouveau", G::gpu},
        {"nvme", G::ssd},      {"drivetemp", G::ssd}, {"spd5118", G::memory}, {"jc42", G::memory},
        {"battery", G::battery},
    };
    if (auto it = table.find(name); it != table.end()) return it->second;
    // Batteries may be numbered, as in "BAT0", so the prefix decides; the case matters.
    if (name.starts_with("BAT")) return G::battery;
    return G::other;
}

// One folder that can be listed and entered is enough; it does not promise that a sensor in it
// reads.
bool ThermalCollector::isSMCAvailable() const {
    return ::access(root_.join("/sys/class/hwmon").c_str(), R_OK | X_OK) == 0 ||
           ::access(root_.join("/sys/class/thermal").c_str(), R_OK | X_OK) == 0;
}

std::optional<ThermalLevel> ThermalCollector::currentThermalState() const { return ThermalZones::level(root_); }

void ThermalCollector::discover() {
    discovered_ = true;
    const auto devices = Hwmon::devices(root_);
    for (const auto& device : devices) {
        const bool asleep = Hwmon::isSuspended(device.folder);
        for (long m : device.temperatures) {
            auto input = device.temperatureInput(m);
            // A suspended device is not read, so its temperatures are not listed.
            auto celsius = asleep ? std::nullopt : Hwmon::celsius(input);
            if (!celsius || !plausible(*celsius)) continue;
            sensors_.push_back({.key = "hwmon" + std::to_string(device.index) + "/temp" + std::to_string(m),
                                .group = group(device.name),
                                .input = std::move(input),
                                .device = device.folder});
        }
        // Fans need no trial reading, unlike temperatures: a fan that is asleep or unreadable now
        // is listed and tried again on each reading.
        for (long n : device.fans)
            fans_.push_back({.input = device.fanFile(n, "input"),
                             .min = device.fanFile(n, "min"),
                             .max = device.fanFile(n, "max"),
                             .device = device.folder});
    }
    // Most zones register a hwmon device of their own (named as the zone, "-" made "_");
    // reading both would count one sensor twice.
    for (const auto& zone : ThermalZones::list(root_)) {
        const std::string type = normalized(zone.type);
        // Any device of that name rules the zone out, even if none of its own temperatures made
        // the list.
        bool twin = std::any_of(devices.begin(), devices.end(), [&](const HwmonDevice& d) { return d.name == type; });
        if (twin) continue;
        auto celsius = Hwmon::celsius(zone.temperatureInput());
        if (!celsius || !plausible(*celsius)) continue;
        // A zone has no device folder, which makes the suspend check in read() pass it.
        sensors_.push_back({.key = zone.key(), .group = group(type), .input = zone.temperatureInput(), .device = {}});
    }
}

ThermalSnapshot ThermalCollector::read(std::optional<ThermalLevel> thermalState) {
    if (!discovered_) discover();
    ThermalSnapshot snapshot = ThermalSnapshot::empty();
    snapshot.state = thermalState;

    std::map<std::string, bool> asleep; // per device, asked once per reading
    auto isAsleep = [&](const std::string& device) {
        if (device.empty()) return false;
        // try_emplace inserts only for a folder not yet met, so several sensors and fans of one
        // device share a single answer.
        auto [it, inserted] = asleep.try_emplace(device, false);
        if (inserted) it->second = Hwmon::isSuspended(device);
        return it->second;
    };

    std::vector<double> cpu, gpu, all;
    for (const auto& sensor : sensors_) {
        if (isAsleep(sensor.device)) continue;
        auto celsius = Hwmon::celsius(sensor.input);
        if (!celsius || !plausible(*celsius)) continue;
        snapshot.sensors.push_back({.key = sensor.key, .group = sensor.group, .celsius = *celsius});
        using G = SensorReading::Group;
        if (sensor.group == G::cpu || sensor.group == G::cpuPerformance || sensor.group == G::cpuEfficiency)
            cpu.push_back(*celsius);
        if (sensor.group == G::gpu) gpu.push_back(*celsius);
        all.push_back(*celsius);
    }
    // With CPU sensors at 50 and 70 and a GPU at 80, the CPU mean is 60, its hottest 70 and the
    // overall hottest 80. Without a usable sensor in a group its figures are absent, not 0.
    snapshot.cpuTemperature = mean(cpu);
    snapshot.cpuHottest = maximum(cpu);
    snapshot.gpuTemperature = mean(gpu);
    snapshot.hottest = maximum(all);

    for (size_t i = 0; i < fans_.size(); ++i) {
        const auto& fan = fans_[i];
        if (isAsleep(fan.device)) continue;
        auto rpm = FileRead::integer(fan.input);
        if (!rpm) continue;
        // Limits are optional: a file that cannot be read leaves that limit absent and keeps the
        // fan.
        auto bound = [](const std::string& path) -> std::optional<double> {
            if (auto v = FileRead::integer(path)) return static_cast<double>(*v);
            return std::nullopt;
        };
        // The id is the place in the discovered list, so a skipped fan leaves a gap and the others
        // keep their ids. A negative speed is shown as 0.
        snapshot.fans.push_back({.id = static_cast<int64_t>(i),
                                 .rpm = std::max(0.0, static_cast<double>(*rpm)),
                                 .minRPM = bound(fan.min),
                                 .maxRPM = bound(fan.max)});
    }
    // Taken from the list, so it stays true while every fan is asleep.
    snapshot.hasFans = !fans_.empty();
    // No unprivileged system power reading exists here (RAPL is root-only).
    snapshot.systemPowerW = std::nullopt;
    return snapshot;
}

} // namespace quillmere
