#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Models/BatterySnapshot.h"
#include "Platform/Linux/FsRoot.h"

// The machine's battery from /sys/class/power_supply: charge, state, time left, electrical
// figures and capacities on every reading; the slower health reading beside it.
namespace quillmere::BatteryCollector {

struct Health {
    std::optional<int64_t> maxCapacityPercent;
    std::optional<std::string> condition;
    std::optional<int64_t> cycles;

    bool operator==(const Health&) const = default;
};

// The absent snapshot when the machine has no battery of its own.
BatterySnapshot read(const std::optional<Health>& health, const FsRoot& root = {});

// The battery's health attribute and cycle count; absent without a battery. The kernel states
// no maximum capacity percentage, so `read` derives health from full ÷ design capacity.
std::optional<Health> readHealth(const FsRoot& root = {});

} // namespace quillmere::BatteryCollector
