#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "History/HistoryRows.h"

namespace quillmere {

inline constexpr std::string_view kHistoryCSVHeader =
    "time,cpu,mem_used_bytes,mem_pressure_pct,swap_bytes,gpu,disk_read_Bps,disk_write_Bps,net_in_Bps,net_out_Bps,"
    "battery_pct,power_w,cpu_temp_c,fan_rpm";

// The rows as CSV text for spreadsheets and scripts: the header, then one LF-ended line per row
// in the given order; times as UTC ISO 8601, byte totals as rates over each bucket, numbers as the
// shortest text that reads back to the same double. A figure a row lacks, or one that is not a
// number, is an empty field.
std::string historyCSV(const std::vector<SystemRow>& rows);

// Shortest round-trip text of a double with ".0" after an integral value ("42.0", "0.25",
// "120000000.0"), in exponent form only below 1e-4 or from 1e16 on ("1e-05", "1e+300"); empty
// when not finite.
std::string csvNumber(double value);

} // namespace quillmere
