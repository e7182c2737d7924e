#include "History/HistoryRows.h"

#include <cmath>
#include <limits>

namespace quillmere {

int64_t unixSeconds(Date date) {
    if (std::isnan(date)) return 0;
    // 2^63 is exactly representable; every double below it converts without overflow.
    constexpr double limit = 9223372036854775808.0;
    if (date >= limit) return std::numeric_limits<int64_t>::max();
    if (date <= -limit) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(std::trunc(date));
}

} // namespace quillmere
