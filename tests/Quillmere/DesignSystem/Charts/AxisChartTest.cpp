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
             {1000, {QStringLiteral("0 B/s"), QStringLiteral("500 B/s"), QStringLiteral("1.0 KB/s"), QStringLiteral("1.5 KB/s")}},
         }) {
        LiveChart chart({{.id = "down", .points = {{.time = 0, .value = c.value}, {.time = 1, .value = c.value}}}},
                        std::nullopt, rate, 120, false);
        EXPECT_EQ(chart.valueLabels(), c.labels) << c.value;
    }
}

// The plot's top is its highest labelled line whenever the domain follows the data, so no line is
// drawn above the top label; a fixed top stays as given.
TEST(AxisChart, MarksStayUnderTheTopLabel) {
    const auto celsius = [](double v) { return Formatters::temperature(v); };
    for (double value : {57.0, 64.0, 3.2, 999.0}) {
        LiveChart chart({{.id = "CPU", .points = {{.time = 0, .value = value}, {.time = 1, .value = value}}}}, std::nullopt,
                        celsius, 120, false);
        ASSERT_FALSE(chart.valueTicks().empty());
        EXPECT_DOUBLE_EQ(chart.valueTicks().back(), chart.top()) << value;
        EXPECT_GE(chart.top(), value * 1.15 - 1e-9) << value;
    }
    LiveChart percent({{.id = "CPU", .points = {{.time = 0, .value = 0.4}}}}, 1.0, celsius, 120, false);
    EXPECT_DOUBLE_EQ(percent.top(), 1.0);
}
