#pragma once

#include "DesignSystem/Charts/AxisChart.h"
#include "DesignSystem/Tone.h"

namespace quillmere {

// One series of dated values (Unix seconds) with an area under its line, on a 0…top value axis.
class HistoryChart : public AxisChart {
    Q_OBJECT
public:
    struct Point {
        double date = 0;
        double value = 0;
        bool operator==(const Point&) const = default;
    };

    HistoryChart(std::vector<Point> points, Hue hue, Format format, int height, std::optional<double> yMax,
                 QWidget* parent = nullptr);

    void setPoints(std::vector<Point> points);
    const std::vector<Point>& points() const { return points_; }

protected:
    std::optional<double> peak() const override;
    double topFor(std::optional<double> yMax, std::optional<double> peak) const override;
    std::optional<std::pair<double, double>> timeRange() const override;
    QString timeLabel(double time, double step) const override;
    void paintMarks(QPainter& painter, const QRectF& plot, double t0, double t1) const override;

private:
    std::vector<Point> points_;
    Hue hue_;
};

} // namespace quillmere
