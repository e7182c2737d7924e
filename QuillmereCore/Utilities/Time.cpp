/*
 * Reads system clocks as seconds in a double and converts such times to and from ISO 8601 text in
 * UTC. Parsing walks the text with one shared position that each helper advances only on success,
 * then turns the fields into seconds by plain arithmetic, so the process time zone plays no part.
 */
#include "Utilities/Time.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>

#include <fmt/format.h>

namespace quillmere {

Date Clock::now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

namespace {

double secondsOn(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

} // namespace

// CLOCK_BOOTTIME also counts time spent suspended and is not moved when the wall clock is set.
double Monotonic::now() { return secondsOn(CLOCK_BOOTTIME); }

// Counts the calling thread only, so readings from different threads cannot be subtracted.
double ThreadCPU::now() { return secondsOn(CLOCK_THREAD_CPUTIME_ID); }

std::string ISO8601::format(Date date) {
    // NaN would pass through the clamp unchanged and make the cast undefined; infinities also
    // become 1970 here.
    if (!std::isfinite(date)) date = 0;
    // Years 0001–9999: the range the text form can hold (and the cast stays defined).
    date = std::clamp(date, -62135596800.0, 253402300799.0);
    // Floor, not truncation: -0.5 belongs to 1969-12-31T23:59:59, while a bare cast would give
    // 1970-01-01T00:00:00.
    time_t seconds = static_cast<time_t>(std::floor(date));
    tm parts{};
    gmtime_r(&seconds, &parts);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", parts.tm_year + 1900, parts.tm_mon + 1,
                       parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

namespace {

// Takes exactly `digits` digits, with no sign or blank; on failure `pos` and `out` keep their
// values.
bool readNumber(std::string_view text, size_t& pos, size_t digits, int& out) {
    if (pos + digits > text.size()) return false;
    int value = 0;
    for (size_t i = 0; i < digits; ++i) {
        char c = text[pos + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    pos += digits;
    out = value;
    return true;
}

bool expect(std::string_view text, size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // With March as month 0, the quotient is the days before the month: April is (153 * 1 + 2) / 5
    // = 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years, 146097 days. For 1970-01-01, era 4 and doe 135080 give 584388 + 135080
    // - 719468 = 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

} // namespace

std::optional<Date> ISO8601::parse(std::string_view text) {
    size_t pos = 0;
    int year, month, day, hour, minute, second;
    if (!readNumber(text, pos, 4, year) || !expect(text, pos, '-') || !readNumber(text, pos, 2, month) ||
        !expect(text, pos, '-') || !readNumber(text, pos, 2, day) || !expect(text, pos, 'T') ||
        !readNumber(text, pos, 2, hour) || !expect(text, pos, ':') || !readNumber(text, pos, 2, minute) ||
        !expect(text, pos, ':') || !readNumber(text, pos, 2, second))
        return std::nullopt;
    // Second 60 allows for a leap second, which lands on the first second of the next minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    double fraction = 0;
    if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
        ++pos;
        double scale = 0.1;
        size_t start = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            fraction += (text[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
        if (pos == start) return std::nullopt;
    }
    long long offset = 0;
    if (pos < text.size() && text[pos] == 'Z') {
        ++pos;
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        int sign = text[pos] == '-' ? -1 : 1;
        ++pos;
        int oh, om;
        if (!readNumber(text, pos, 2, oh) || !expect(text, pos, ':') || !readNumber(text, pos, 2, om))
            return std::nullopt;
        // The offset is subtracted below: 12:00:00+02:00 has offset 7200 and becomes 10:00:00 UTC.
        offset = sign * (oh * 3600LL + om * 60LL);
    } else {
        // A time without a zone is absent rather than taken as UTC or local.
        return std::nullopt;
    }
    if (pos != text.size()) return std::nullopt;
    long long days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    long long seconds = days * 86400LL + hour * 3600LL + minute * 60LL + second - offset;
    return static_cast<double>(seconds) + fraction;
}

} // namespace quillmere
