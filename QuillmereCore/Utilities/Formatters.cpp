/*
 * Turns measured figures into short display text, and the unit settings into words and back.
 * `rate`, `cpu` and `temperature` load shared settings on each call, so the same figure can read
 * differently after a setting changes. Most functions pick a unit by size first and then the
 * number of decimals. `bytes` steps by 1024, while `storage` and `rate` step by 1000.
 */
#include "Utilities/Formatters.h"

#include <array>
#include <cmath>
#include <algorithm>
#include <limits>

#include <fmt/format.h>

namespace quillmere {

namespace {
constexpr std::string_view kEmDash = "\u2014";
}

// These words are what the FromString functions below accept, so each pair has to change together.
std::string_view toString(TemperatureUnit unit) { return unit == TemperatureUnit::celsius ? "celsius" : "fahrenheit"; }
std::string_view toString(RateUnit unit) { return unit == RateUnit::bytes ? "bytes" : "bits"; }
std::string_view toString(CPUScale scale) { return scale == CPUScale::perCore ? "perCore" : "perMac"; }

// The match is exact, case included; other text gives nothing and leaves the fallback to the
// caller.
std::optional<TemperatureUnit> temperatureUnitFromString(std::string_view text) {
    if (text == "celsius") return TemperatureUnit::celsius;
    if (text == "fahrenheit") return TemperatureUnit::fahrenheit;
    return std::nullopt;
}

std::optional<RateUnit> rateUnitFromString(std::string_view text) {
    if (text == "bytes") return RateUnit::bytes;
    if (text == "bits") return RateUnit::bits;
    return std::nullopt;
}

std::optional<CPUScale> cpuScaleFromString(std::string_view text) {
    if (text == "perCore") return CPUScale::perCore;
    if (text == "perMac") return CPUScale::perMac;
    return std::nullopt;
}

namespace Formatters {

std::string bytes(double value, std::optional<int> decimals) {
    static constexpr std::array<std::string_view, 6> units{"B", "KB", "MB", "GB", "TB", "PB"};
    // Negative and NaN figures show as 0.
    double v = value < 0 || std::isnan(value) ? 0 : value;
    size_t u = 0;
    while (v >= 1024 && u < units.size() - 1) {
        v /= 1024;
        ++u;
    }
    int d;
    // Without a requested count, B and KB get no decimals and larger units about three digits:
    // 1,572,864 is divided twice to 1.5 and shows as "1.50 MB".
    if (decimals) d = std::max(0, *decimals);
    else if (u <= 1) d = 0;
    else d = v >= 100 ? 0 : v >= 10 ? 1 : 2;
    return fmt::format("{:.{}f} {}", v, d, units[u]);
}

std::string storage(uint64_t value) {
    // Caps the value at the largest signed 64-bit number, which shows as "9223.37 PB".
    const uint64_t capped = std::min<uint64_t>(value, static_cast<uint64_t>(std::numeric_limits<int64_t>::max()));
    if (capped == 0) return "Zero KB";
    if (capped == 1) return "1 byte";
    if (capped < 1000) return fmt::format("{} bytes", capped);

    static constexpr std::array<std::string_view, 5> units{"KB", "MB", "GB", "TB", "PB"};
    static constexpr std::array<int, 5> places{0, 1, 2, 2, 2};
    double scaled = static_cast<double>(capped);
    for (size_t u = 0; u < units.size(); ++u) {
        scaled /= 1000;
        const double factor = std::pow(10.0, places[u]);
        // Half away from zero, as a file manager rounds sizes.
        const double rounded = std::round(scaled * factor) / factor;
        // Rounding can fill a unit: 999,950 bytes round to 1000 KB, so the loop moves on and gives
        // "1 MB". `scaled` itself stays unrounded for the next step.
        if (rounded >= 1000 && u + 1 < units.size()) continue;
        std::string text = fmt::format("{:.{}f}", rounded, places[u]);
        // Only text with a decimal point is trimmed, so "1.50" becomes "1.5" but the zeros of
        // "100" stay.
        if (text.find('.') != std::string::npos) {
            while (text.back() == '0') text.pop_back();
            if (text.back() == '.') text.pop_back();
        }
        return text + " " + std::string(units[u]);
    }
    return {};
}

// Takes a fraction, so 0.25 gives "25%" with no decimals. An absent, infinite or NaN value shows
// as a dash.
std::string percent(std::optional<double> fraction, int decimals) {
    if (!fraction || !std::isfinite(*fraction)) return std::string(kEmDash);
    return fmt::format("{:.{}f}%", *fraction * 100, std::max(0, decimals));
}

std::string rate(std::optional<double> bytesPerSecond, std::optional<RateUnit> unit) {
    if (!bytesPerSecond) return "Unavailable";
    // A unit passed in wins over the shared setting.
    const RateUnit chosen = unit.value_or(rateUnit.load());
    static constexpr std::array<std::string_view, 4> byteUnits{"B/s", "KB/s", "MB/s", "GB/s"};
    static constexpr std::array<std::string_view, 4> bitUnits{"bps", "Kbps", "Mbps", "Gbps"};
    const auto& units = chosen == RateUnit::bytes ? byteUnits : bitUnits;
    double v = std::isnan(*bytesPerSecond) ? 0 : *bytesPerSecond;
    if (chosen == RateUnit::bytes) v = std::max(0.0, v);
    else v *= 8;
    size_t u = 0;
    while (v >= 1000 && u < 3) {
        v /= 1000;
        ++u;
    }
    // The decimal is chosen before rounding: 99,999 B/s shows as 100.0 KB/s.
    if (u == 0 || v >= 100) return fmt::format("{:.0f} {}", v, units[u]);
    return fmt::format("{:.1f} {}", v, units[u]);
}

// Disk rates stay in bytes whatever the shared setting says.
std::string diskRate(std::optional<double> bytesPerSecond) { return rate(bytesPerSecond, RateUnit::bytes); }

std::string cpu(double fraction) {
    double v = fraction;
    // A load of 4.0 shows as 400% per core, or as 50% when divided over 8 logical cores. The floor
    // of 1 avoids dividing by zero.
    if (cpuScale.load() == CPUScale::perMac) v /= static_cast<double>(std::max<int64_t>(1, logicalCores.load()));
    const double p = v * 100;
    if (p >= 10) return fmt::format("{:.0f}%", p);
    return fmt::format("{:.1f}%", p);
}

std::string duration(double seconds) {
    double s = std::isnan(seconds) || seconds < 0 ? 0 : seconds;
    // Far beyond any uptime; keeps the integer conversion defined.
    s = std::min(s, 9.0e15);
    // Fractions of a second are dropped, and so are the smaller units below: 7,230 seconds is 2
    // hours and 30 seconds and shows as "2h".
    const int64_t n = static_cast<int64_t>(s);
    if (n < 60) return fmt::format("{}s", n);
    if (n < 3600) return fmt::format("{} min", n / 60);
    if (n < 86400) {
        const int64_t h = n / 3600, rest = n % 3600;
        if (rest >= 60) return fmt::format("{}h {}m", h, rest / 60);
        return fmt::format("{}h", h);
    }
    const int64_t d = n / 86400, r = n % 86400;
    if (r < 3600) return fmt::format("{} days", d);
    return fmt::format("{}d {}h", d, r / 3600);
}

std::string minutes(std::optional<int64_t> value) {
    if (!value) return std::string(kEmDash);
    const int64_t n = *value;
    if (n < 60) return fmt::format("{} min", n);
    // Zero minutes are kept here, unlike in `duration`: 60 gives "1h 0m".
    return fmt::format("{}h {}m", n / 60, n % 60);
}

std::string power(std::optional<double> watts) {
    if (!watts) return "Unavailable";
    const double w = *watts;
    // The unit is picked before rounding, so 0.45 gives "450 mW" and 0.9996 gives "1000 mW".
    if (w < 1) return fmt::format("{:.0f} mW", w * 1000);
    if (w < 10) return fmt::format("{:.2f} W", w);
    return fmt::format("{:.1f} W", w);
}

// The input is in Celsius under either setting; only the text is converted, so 100 shows as 212 in
// Fahrenheit.
std::string temperature(std::optional<double> celsius) {
    if (!celsius) return "Unavailable";
    if (temperatureUnit.load() == TemperatureUnit::fahrenheit)
        return fmt::format("{:.0f} \u00B0F", *celsius * 9 / 5 + 32);
    return fmt::format("{:.0f} \u00B0C", *celsius);
}

} // namespace Formatters
} // namespace quillmere
