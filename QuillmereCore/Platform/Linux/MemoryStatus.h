#pragma once

#include <cstdint>
#include <optional>

#include "Platform/Linux/MemInfo.h"
#include "Platform/Linux/PressureStall.h"

// Linux's stand-ins for the kernel's available-memory level and memory pressure level.
namespace quillmere::MemoryStatus {

// ⌊MemAvailable × 100 / MemTotal⌋; 100 when either is missing or MemTotal is 0.
int64_t availablePercent(const MemInfo& info);

// 4 (critical) when full avg10 ≥ 10 or less than 5 % is available; 2 (warning) when some avg10
// ≥ 10 or less than 15 % is available; else 1. Without PSI only the available-percent rules.
int64_t pressureLevel(const std::optional<PressureStall::Averages>& psi, int64_t availablePercent);

} // namespace quillmere::MemoryStatus
