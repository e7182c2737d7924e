#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Intelligence/BatteryDrain.h"

using namespace quillmere;

namespace {

// Rows 900 s apart with these battery levels (absent: no battery value in that bucket).
std::vector<SystemRow> rows(const std::vector<std::optional<double>>& levels, int64_t gap = 900) {
    std::vector<SystemRow> out;
    for (size_t i = 0; i < levels.size(); ++i) {
        SystemRow row;
        row.bucket = 1'714'521'600 + static_cast<int64_t>(i) * gap;
        row.res = 900;
        row.batteryPct = levels[i];
        out.push_back(row);
    }
    return out;
}

} // namespace

TEST(BatteryDrain, TypicalFromFifteenMinuteBuckets) {
    // One point every 15 min over 75 min of discharge: 5 points in 4,500 s.
    EXPECT_DOUBLE_EQ(*BatteryDrain::typical(rows({80, 79, 78, 77, 76, 75})), 4.0);
    // Charging, steady stretches and rows without a level add nothing.
    EXPECT_DOUBLE_EQ(*BatteryDrain::typical(rows({80, 79, 90, 89, 89, std::nullopt, 88, 87, 86, 85})), 4.0);

    struct Case { const char* name; std::vector<SystemRow> rows; };
    for (const auto& c : std::vector<Case>{
             {"exactly one hour of discharge", rows({80, 79, 78, 77, 76})},
             {"buckets 901 s apart", rows({80, 79, 78, 77, 76, 75, 74}, 901)},
             {"rising", rows({70, 71, 72, 73, 74, 75, 76})},
             {"steady", rows({70, 70, 70, 70, 70, 70, 70})},
             {"no rows", {}},
         })
        EXPECT_FALSE(BatteryDrain::typical(c.rows)) << c.name;
}

TEST(BatteryDrain, CurrentOnlyFromTheDischargeUnderWay) {
    const std::vector<TimedValue> falling{{1000, 80}, {1120, 79.5}, {1300, 79}, {1360, 78}};
    // 2 points in 360 s.
    EXPECT_DOUBLE_EQ(*BatteryDrain::current(falling, 1000), 20.0);
    EXPECT_FALSE(BatteryDrain::current({{1000, 80}, {1240, 79}}, 1000)) << "240 s is too short";
    EXPECT_FALSE(BatteryDrain::current({{1000, 80}, {1400, 80}}, 1000)) << "steady";
    EXPECT_FALSE(BatteryDrain::current({}, 0));

    // Charged to 90 % and unplugged at 1,600 s: the climb before must not cancel the fall after.
    const std::vector<TimedValue> chargedThenUnplugged{{1000, 60}, {1300, 75}, {1600, 90}, {1900, 89}, {2200, 88}};
    EXPECT_FALSE(BatteryDrain::current(chargedThenUnplugged, 1000));
    EXPECT_DOUBLE_EQ(*BatteryDrain::current(chargedThenUnplugged, 1600), 12.0);
    EXPECT_FALSE(BatteryDrain::current(chargedThenUnplugged, 3000)) << "no point since the discharge began";
}
