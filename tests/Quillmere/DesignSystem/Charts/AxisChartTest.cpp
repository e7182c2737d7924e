#include <gtest/gtest.h>

#include <QApplication>

#include "DesignSystem/Charts/LiveChart.h"
#include "Utilities/Formatters.h"

using namespace quillmere;

// An idle network chart spans 0…1 B/s: the tick at 0.5 rounds to "0 B/s" like the one at 0, so it
// carries no label, while a wider domain keeps every label.
TEST(AxisChart, ATickThatRepeatsTheLabelBelowItIsLeftBlank) {
    const auto rate = [](double v) { return Formatters::rate(v, RateUnit::bytes); };
    struct Case {
        double value;
        std::vector<QString> labels;
    };
    for (const auto& c : std::vector<Case>{
             {0, {QStringLiteral("0 B/s"), QString(), QStringLiteral("1 B/s")}},
             {1000, {QStringLiteral("0 B/s"), QStringLiteral("500 B/s"), QStringLiteral("1.0 KB/s")}},
         }) {
        LiveChart chart({{.id = "down", .points = {{.time = 0, .value = c.value}, {.time = 1, .value = c.value}}}},
                        std::nullopt, rate, 120, false);
        EXPECT_EQ(chart.valueLabels(), c.labels) << c.value;
    }
}
