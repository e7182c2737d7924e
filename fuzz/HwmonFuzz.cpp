// hwmon and thermal-zone values under /sys/class: temperatures, fans, trip points. The input is
// "class/device/attribute=value" lines, written as a small sysfs tree
// ("hwmon/hwmon0/temp1_input=45000", "thermal/thermal_zone0/trip_point_0_type=critical").
#include "Collectors/ThermalCollector.h"
#include "Platform/Linux/ThermalZones.h"
#include "FuzzSupport.h"

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& scratch = fuzz::Scratch::instance();
    scratch.writeLines(fuzz::text(data, size), "sys/class/");
    const FsRoot root{scratch.path()};
    ThermalCollector collector(root);
    const auto state = collector.currentThermalState();
    const auto snapshot = collector.read(state);
    for (const auto& sensor : snapshot.sensors)
        fuzz::check(sensor.celsius > 15 && sensor.celsius < 130, "only plausible temperatures are shown");
    for (const auto& fan : snapshot.fans) {
        fuzz::check(fan.rpm >= 0, "a fan does not turn backwards");
        if (auto fraction = fan.fraction()) fuzz::check(*fraction >= 0 && *fraction <= 1, "a fan's speed within its bounds");
    }
    ThermalZones::level(root);
    return 0;
}
