#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/Linux/FsRoot.h"

namespace quillmere {

// One /sys/class/hwmon/hwmonN device that has a name.
struct HwmonDevice {
    long index = 0;
    std::string name;               // driver's name: "coretemp", "nvme", "amdgpu"…
    std::string folder;             // full path of hwmonN
    std::vector<long> temperatures; // M of every tempM_input, ascending
    std::vector<long> fans;         // N of every fanN_input, ascending

    bool operator==(const HwmonDevice&) const = default;

    std::string temperatureInput(long m) const { return folder + "/temp" + std::to_string(m) + "_input"; }
    std::string fanFile(long n, const char* suffix) const { return folder + "/fan" + std::to_string(n) + "_" + suffix; }
};

namespace Hwmon {

// Devices by N; those without a readable name are left out.
std::vector<HwmonDevice> devices(const FsRoot& root = {});

// A millidegree file in degrees Celsius; absent when unreadable (a sleeping device errors).
std::optional<double> celsius(const std::string& path);

// Whether the device behind a hwmon (or sysfs device) folder is runtime-suspended; reading
// its sensors would wake it, so callers treat it as unreadable.
bool isSuspended(const std::string& folder);

} // namespace Hwmon
} // namespace quillmere
