// busctl's JSON answer to BlueZ's GetManagedObjects, and its merge with HID batteries.
#include "Collectors/BluetoothCollector.h"
#include "FuzzSupport.h"

using namespace quillmere;

// Parses the input into devices, then merges in one fixed HID battery, which may raise the count
// by one at most.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto devices = BluetoothCollector::parse(fuzz::text(data, size));
    const std::map<std::string, BluetoothCollector::HIDBattery> hid{{"AA:BB:CC:DD:EE:FF", {40, "Keyboard"}}};
    // Counted before the move below, after which the size of devices can't be relied on.
    const size_t paired = devices.size();
    const auto merged = BluetoothCollector::merge(std::move(devices), hid);
    fuzz::check(merged.size() == paired || merged.size() == paired + 1, "the battery joins a device or is added");
    return 0;
}
