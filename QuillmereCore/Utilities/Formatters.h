#pragma once

#include <atomic>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

enum class TemperatureUnit { celsius, fahrenheit };
enum class RateUnit { bytes, bits };
enum class CPUScale { perCore, perMac };

std::string_view toString(TemperatureUnit unit);
std::string_view toString(RateUnit unit);
std::string_view toString(CPUScale scale);
std::optional<TemperatureUnit> temperatureUnitFromString(std::string_view text);
std::optional<RateUnit> rateUnitFromString(std::string_view text);
std::optional<CPUScale> cpuScaleFromString(std::string_view text);

// The one place numbers become display text. Never depends on the process locale.
namespace Formatters {

// Display preferences, copied in by the application's settings.
inline std::atomic<TemperatureUnit> temperatureUnit{TemperatureUnit::celsius};
inline std::atomic<RateUnit> rateUnit{RateUnit::bytes};
inline std::atomic<CPUScale> cpuScale{CPUScale::perCore};
// Logical processors online, handed in at start-up; "perMac" figures divide by it.
inline std::atomic<int64_t> logicalCores{1};

std::string bytes(double value, std::optional<int> decimals = std::nullopt);
template <std::integral T>
std::string bytes(T value, std::optional<int> decimals = std::nullopt) {
    return bytes(static_cast<double>(value), decimals);
}
// File-size style, decimal units: "Zero KB", "1 byte", "2 KB", "1.2 MB", "1.23 GB".
std::string storage(uint64_t value);
std::string percent(std::optional<double> fraction, int decimals = 0);
std::string rate(std::optional<double> bytesPerSecond, std::optional<RateUnit> unit = std::nullopt);
std::string diskRate(std::optional<double> bytesPerSecond);
std::string cpu(double fraction);
std::string duration(double seconds);
std::string minutes(std::optional<int64_t> minutes);
std::string power(std::optional<double> watts);
std::string temperature(std::optional<double> celsius);

} // namespace Formatters
} // namespace quillmere
