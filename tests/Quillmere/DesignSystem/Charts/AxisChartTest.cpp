#include <gtest/gtest.h>

#include <QApplication>

#include <fmt/format.h>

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

// A label names its line's value exactly, never a rounded one: an empty temperature chart spans
// 0…1.15 °C, and its line at 1.5 must not read "2 °C". Each label's number is read back and set
// against the line's value in the unit shown.
TEST(AxisChart, EveryLabelNamesItsLinesValue) {
    struct Unit {
        AxisChart::Format format;
        double labelUnit;
        double (*shown)(double);
    };
    const std::vector<Unit> units{
        {[](double v) { return fmt::format("{:.0f} °C", v); }, 1, [](double v) { return v; }},
        {[](double v) { return fmt::format("{:.0f} °F", v * 9 / 5 + 32); }, 5, [](double v) { return v * 9 / 5 + 32; }},
        {[](double v) { return Formatters::rate(v, RateUnit::bytes); }, 1, [](double v) { return v; }},
    };
    for (const auto& u : units)
        for (std::optional<double> value : {std::optional<double>(), std::optional(0.0), std::optional(0.7),
                                            std::optional(3.0), std::optional(8.0), std::optional(64.0)}) {
            std::vector<TimedValue> points;
            if (value) points = {{.time = 0, .value = *value}, {.time = 1, .value = *value}};
            LiveChart chart({{.id = "line", .points = points}}, std::nullopt, u.format, 120, false);
            chart.setLabelUnit(u.labelUnit);
            ASSERT_EQ(chart.valueLabels().size(), chart.valueTicks().size());
            for (size_t i = 0; i < chart.valueTicks().size(); ++i) {
                const QString label = chart.valueLabels()[i];
                if (label.isEmpty()) continue;
                bool ok = false;
                const double named = label.section(QLatin1Char(' '), 0, 0).toDouble(&ok);
                ASSERT_TRUE(ok) << label.toStdString();
                EXPECT_DOUBLE_EQ(named, u.shown(chart.valueTicks()[i]))
                    << label.toStdString() << " on a chart of " << value.value_or(-1);
            }
        }
}
