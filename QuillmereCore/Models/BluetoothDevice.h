#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillmere {

struct BluetoothDevice {
    std::string name;
    std::string address;
    std::string kind;
    bool connected = false;
    std::optional<int64_t> battery; // the lowest known of main, left and right
    std::optional<int64_t> batteryLeft;
    std::optional<int64_t> batteryRight;
    std::optional<int64_t> batteryCase;

    bool operator==(const BluetoothDevice&) const = default;

    // The address, or the name when the address is empty.
    const std::string& id() const { return address.empty() ? name : address; }
};

} // namespace quillmere
