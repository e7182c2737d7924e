#pragma once

#include <optional>
#include <span>
#include <vector>

#include <QWidget>

#include "DesignSystem/Tone.h"

namespace quillmere {

// An axis-less miniature line of the latest values, optionally with a fading fill under it.
class Sparkline : public QWidget {
    Q_OBJECT
public:
    Sparkline(Hue hue, std::optional<double> maxValue, bool filled, double lineWidth, QWidget* parent = nullptr);

    // Replaces the values in place; repaints only when they changed.
    void setValues(std::span<const double> values);
    // The top of the scale; absent: the line spans its own values.
    void setMaxValue(std::optional<double> maxValue);
    void setHue(Hue hue);
    const std::vector<double>& values() const { return values_; }
    void paint(QPainter& painter, const QRectF& rect) const;

    QSize sizeHint() const override { return {120, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<double> values_;
    Hue hue_;
    std::optional<double> maxValue_;
    bool filled_;
    double lineWidth_;
};

} // namespace quillmere
