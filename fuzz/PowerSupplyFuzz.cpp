// /sys/class/power_supply attribute values: the machine's battery and adapters, and the
// peripherals' HID batteries. The input is "supply/attribute=value" lines, written as a small
// sysfs tree ("BAT0/type=Battery", "BAT0/energy_now=41000000", "AC/online=1").
#include "Collectors/BatteryCollector.h"
#include "Collectors/BluetoothCollector.h"
#include "FuzzSupport.h"

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& scratch = fuzz::Scratch::instance();
    scratch.writeLines(fuzz::text(data, size), "sys/class/power_supply/");
    const FsRoot root{scratch.path()};
    const auto health = BatteryCollector::readHealth(root);
    const auto battery = BatteryCollector::read(health, root);
    fuzz::check(battery.percent >= 0 && battery.percent <= 100, "charge within 0...100");
    if (battery.minutesRemaining) fuzz::check(*battery.minutesRemaining >= 1, "a time left is at least a minute");
    BluetoothCollector::merge({}, BluetoothCollector::hidBatteries(root));
    return 0;
}
