#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QPixmap>
#include <QWidget>

namespace quillmere {

// What the live and history charts share: the value axis on the trailing side (about three ticks,
// grid lines, labels from the caller's format), time labels below, and the plot between. The grid
// and value labels are cached per size, pixel ratio, scheme and domain, so a tick repaints lines only.
class AxisChart : public QWidget {
    Q_OBJECT
public:
    using Format = std::function<std::string(double)>;

    void setFormat(Format format);
    // The smallest step the format names exactly (1 for whole degrees); ticks fall on whole
    // numbers of it, so a line never carries a rounded label. 0: any step.
    void setLabelUnit(double unit);
    void setYMax(std::optional<double> yMax);
    double top() const { return top_; }
    const std::vector<double>& valueTicks() const { return ticks_; }
    // One per tick; empty where a tick would repeat the label below it.
    const std::vector<QString>& valueLabels() const { return labels_; }
    QRectF plotRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Hour and minute in the user's locale (AM/PM where it uses them), without seconds.
    static QString clockTime(double time);

protected:
    AxisChart(Format format, int height, std::optional<double> yMax, QWidget* parent);

    // The largest value plotted, if any.
    virtual std::optional<double> peak() const = 0;
    virtual double topFor(std::optional<double> yMax, std::optional<double> peak) const = 0;
    // First and last time plotted; equal or absent when there is at most one.
    virtual std::optional<std::pair<double, double>> timeRange() const = 0;
    virtual QString timeLabel(double time, double step) const = 0;
    virtual void paintMarks(QPainter& painter, const QRectF& plot, double t0, double t1) const = 0;

    // Call after the data changed: recomputes the domain and schedules a repaint.
    void dataChanged();
    double xFor(double time, const QRectF& plot, double t0, double t1) const;
    double yFor(double value, const QRectF& plot) const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildLabels();
    void paintStatic(QPainter& painter) const;
    void paintTimeLabels(QPainter& painter, const QRectF& plot, double t0, double t1) const;

    Format format_;
    std::optional<double> yMax_;
    double labelUnit_ = 0;
    double domainTop_ = 0; // what the data ask for
    double top_ = 1;       // the plot's top: the domain's, or the tick that covers it
    std::vector<double> ticks_;
    std::vector<QString> labels_;
    int labelWidth_ = 0;
    mutable QPixmap cache_;
    mutable QString cacheKey_;
};

} // namespace quillmere
