#include "Features/History/HistoryCSV.h"

#include <charconv>
#include <cmath>

#include "Features/History/BucketRate.h"
#include "Utilities/Time.h"

namespace quillmere {

std::string csvNumber(double value) {
    if (!std::isfinite(value)) return {};
    char buffer[400];
    // Plain decimals in the range spreadsheet figures live in (a swap of 120 MB reads
    // "120000000.0", not "1.2e+08"); the shorter exponent form only far outside it.
    const double magnitude = std::fabs(value);
    const bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16);
    const auto [end, error] = plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                                    : std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc()) return {};
    std::string text(buffer, end);
    // Only plain digits are integral text; "1e+20" keeps its exponent form as it is.
    if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
    return text;
}

namespace {

void field(std::string& line, std::optional<double> value) {
    line += ',';
    if (value) line += csvNumber(*value);
}

} // namespace

std::string historyCSV(const std::vector<SystemRow>& rows) {
    std::string out;
    out.reserve((rows.size() + 1) * 160);
    out += kHistoryCSVHeader;
    out += '\n';
    for (const SystemRow& r : rows) {
        out += ISO8601::format(static_cast<Date>(r.bucket));
        field(out, r.cpu);
        field(out, r.memUsed);
        field(out, r.pressure);
        field(out, r.swapUsed);
        field(out, r.gpu);
        field(out, bucketRate(r.diskRead, r.res));
        field(out, bucketRate(r.diskWrite, r.res));
        field(out, bucketRate(r.netIn, r.res));
        field(out, bucketRate(r.netOut, r.res));
        field(out, r.batteryPct);
        field(out, r.powerW);
        field(out, r.cpuTemp);
        field(out, r.fanRPM);
        out += '\n';
    }
    return out;
}

} // namespace quillmere
