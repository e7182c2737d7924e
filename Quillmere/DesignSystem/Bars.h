#pragma once

#include <string>
#include <vector>

#include <QWidget>

class QPainter;

#include "DesignSystem/Tone.h"

namespace quillmere {

// A capsule filled to a fraction (clamped to 0…1) over a faint track.
class UsageBar : public QWidget {
    Q_OBJECT
public:
    UsageBar(double fraction, Hue hue, int height = 6, QWidget* parent = nullptr);

    void setFraction(double fraction);
    void setHue(Hue hue);
    double fraction() const { return fraction_; }
    // The filled width for a bar `width` wide.
    static double fillWidth(double fraction, double width);
    // A bar in `rect` as every list and grid draws one: the track, then the fill in the hue's mark
    // shade.
    static void paint(QPainter& painter, const QRectF& rect, double fraction, Hue hue, bool dark);
    // The same with a fill of the caller's (a colour that is not one of the palette's hues).
    static void paint(QPainter& painter, const QRectF& rect, double fraction, const QColor& fill, bool dark);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_ = 0;
    Hue hue_;
};

// Segments side by side in proportion to a total, 1 px apart, over a faint track.
class StackedBar : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        std::string label;
        double value = 0;
        Hue hue = Hue::gray;
        double opacity = 1;
        bool operator==(const Segment&) const = default;
    };

    explicit StackedBar(QWidget* parent = nullptr);
    StackedBar(std::vector<Segment> segments, double total, QWidget* parent = nullptr);

    void setSegments(std::vector<Segment> segments, double total);
    // Each segment's width in a bar `width` wide: its share less the 1 px gap, never negative.
    static std::vector<double> widths(const std::vector<Segment>& segments, double total, double width);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Segment> segments_;
    double total_ = 0;
};

} // namespace quillmere
