#pragma once

#include "Utilities/Formatters.h"

namespace quillmere::test {

// Restores the display preferences a test changed, so the next test in the process starts from
// the defaults.
struct SettingsGuard {
    SettingsGuard() = default;
    SettingsGuard(const SettingsGuard&) = delete;
    SettingsGuard& operator=(const SettingsGuard&) = delete;
    ~SettingsGuard() {
        Formatters::temperatureUnit = TemperatureUnit::celsius;
        Formatters::rateUnit = RateUnit::bytes;
        Formatters::cpuScale = CPUScale::perCore;
        Formatters::logicalCores = 1;
    }
};

} // namespace quillmere::test
