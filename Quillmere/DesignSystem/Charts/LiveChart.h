#pragma once

#include <span>

#include <QPolygonF>

#include "DesignSystem/Charts/AxisChart.h"
#include "DesignSystem/Tone.h"
#include "Utilities/TimedValue.h"

namespace quillmere {

// Live series of the last minutes against time (Unix seconds), on a 0…top value axis. With exactly
// one series and `area` set, a gradient fills under the line. Lines are straight between samples.
class LiveChart : public AxisChart {
    Q_OBJECT
public:
    struct Series {
        std::string id;
        std::vector<TimedValue> points;
        Hue hue = Hue::blue;
        bool operator==(const Series&) const = default;
    };

    LiveChart(std::vector<Series> series, std::optional<double> yMax, Format format, int height, bool area,
              QWidget* parent = nullptr);

    // Same series (by id) as before: their points are replaced in place; otherwise the list is.
    void setSeries(const std::vector<Series>& series);
    void setPoints(size_t index, std::span<const TimedValue> points);
    const std::vector<Series>& series() const { return series_; }
    bool drawsArea() const { return area_ && series_.size() == 1; }

protected:
    std::optional<double> peak() const override;
    double topFor(std::optional<double> yMax, std::optional<double> peak) const override;
    std::optional<std::pair<double, double>> timeRange() const override;
    QString timeLabel(double time, double step) const override;
    void paintMarks(QPainter& painter, const QRectF& plot, double t0, double t1) const override;

private:
    std::vector<Series> series_;
    bool area_;
    mutable QPolygonF line_; // reused between paints
};

} // namespace quillmere
