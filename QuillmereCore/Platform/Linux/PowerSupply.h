#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Linux/FsRoot.h"

namespace quillmere {

// One /sys/class/power_supply entry; attributes are read when asked for.
struct PowerSupply {
    std::string name;
    std::string folder;
    std::string type;                 // "Battery", "Mains", "USB"…
    std::optional<std::string> scope; // "System", "Device" (peripherals) or absent

    bool operator==(const PowerSupply&) const = default;

    std::optional<std::string> text(const char* attribute) const;
    std::optional<int64_t> integer(const char* attribute) const;

    // The machine's own battery: not a peripheral's.
    bool isSystemBattery() const { return type == "Battery" && (!scope || *scope == "System"); }
    // Something that can power the machine from outside.
    bool isAdapter() const { return type == "Mains" || type.starts_with("USB"); }
};

namespace PowerSupplies {

// Every supply with a readable type, by name.
std::vector<PowerSupply> list(const FsRoot& root = {});

} // namespace PowerSupplies
} // namespace quillmere
