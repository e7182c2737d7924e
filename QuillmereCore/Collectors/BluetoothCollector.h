#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Models/BluetoothDevice.h"
#include "Platform/Linux/FsRoot.h"

// Paired Bluetooth devices with their battery levels: BlueZ's objects over the system bus (through
// busctl), joined with the HID batteries the kernel lists under power_supply. Stateless.
namespace quillmere::BluetoothCollector {

inline constexpr const char* kBusctl = "/usr/bin/busctl";
inline constexpr double kTimeout = 10;

// A peripheral battery from power_supply.
struct HIDBattery {
    int64_t percent = 0;
    std::string product;

    bool operator==(const HIDBattery&) const = default;
};

// Connected devices first, then by lowest battery, then by name. Empty when nothing can be read;
// without BlueZ only the HID batteries are listed. Blocks while busctl runs (at most 10 s, less
// when `stop` is requested first), so the sampling engine reads it on a thread of its own.
std::vector<BluetoothDevice> read(const std::string& busctl = kBusctl, const FsRoot& root = {},
                                  std::stop_token stop = {});

// The paired devices of busctl's JSON answer to GetManagedObjects, connected ones first, each
// group in object-path order. Empty when the text is not that JSON.
std::vector<BluetoothDevice> parse(std::string_view json);

// HID batteries by normalized address (upper case, "-" → ":").
std::map<std::string, HIDBattery> hidBatteries(const FsRoot& root = {});

// Joins the HID batteries into the device list (a match counts as connected; a report level
// wins over the HID one), appends the unmatched ones, and sorts.
std::vector<BluetoothDevice> merge(std::vector<BluetoothDevice> devices, const std::map<std::string, HIDBattery>& hid);

// A percentage from an integer, or from a text such as "55 %"; absent for anything else, and for
// a number outside 0...100 (a device that reports 255 for "unknown").
std::optional<int64_t> level(const nlohmann::json& value);

// The device kind for BlueZ's Icon property.
std::string kind(std::string_view icon);

} // namespace quillmere::BluetoothCollector
