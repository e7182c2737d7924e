/*
 * Turns the thermal zones under sysfs into one pressure level. level() takes the zones from
 * list(), reads each one's temperature and has levelFor() weigh it against that zone's own
 * trips(). No state is kept here between calls.
 */
#include "Platform/Linux/ThermalZones.h"

#include <algorithm>

#include "Platform/Linux/DirList.h"
#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/Hwmon.h"

namespace quillmere::ThermalZones {

std::vector<ThermalZone> list(const FsRoot& root) {
    std::vector<ThermalZone> out;
    const std::string base = root.join("/sys/class/thermal");
    for (const auto& entry : DirList::indexed(base, "thermal_zone")) {
        std::string folder = base + "/" + entry.name;
        auto type = FileRead::firstLine(folder + "/type");
        if (!type || type->empty()) continue;
        out.push_back({.index = entry.index, .type = *type, .folder = folder});
    }
    return out;
}

std::vector<TripPoint> trips(const ThermalZone& zone) {
    std::vector<TripPoint> out;
    for (const auto& entry : DirList::indexed(zone.folder, "trip_point_", "_type")) {
        auto prefix = zone.folder + "/trip_point_" + std::to_string(entry.index);
        auto type = FileRead::firstLine(prefix + "_type");
        auto milli = FileRead::integer(prefix + "_temp");
        // An unset point let through as 0 would count as reached at any temperature above
        // freezing.
        if (!type || !milli || *milli <= 0) continue;
        // The file holds millidegrees: 95000 becomes 95.0.
        out.push_back({.type = *type, .celsius = static_cast<double>(*milli) / 1000.0});
    }
    return out;
}

ThermalLevel levelFor(double celsius, const std::vector<TripPoint>& trips) {
    ThermalLevel level = ThermalLevel::nominal;
    for (const auto& trip : trips) {
        // Reaching a point exactly counts.
        if (celsius < trip.celsius) continue;
        // The maximum makes the order of the points irrelevant: a passive point after a critical
        // one can't lower the level. Other types, such as "active", change nothing.
        if (trip.type == "critical") level = std::max(level, ThermalLevel::critical);
        else if (trip.type == "hot") level = std::max(level, ThermalLevel::serious);
        else if (trip.type == "passive") level = std::max(level, ThermalLevel::fair);
    }
    return level;
}

std::optional<ThermalLevel> level(const FsRoot& root) {
    std::optional<ThermalLevel> worst;
    for (const auto& zone : list(root)) {
        auto celsius = Hwmon::celsius(zone.temperatureInput());
        if (!celsius) continue;
        // One zone that reads is enough for an answer, nominal at least, even without trip points.
        worst = std::max(worst.value_or(ThermalLevel::nominal), levelFor(*celsius, trips(zone)));
    }
    return worst;
}

} // namespace quillmere::ThermalZones
