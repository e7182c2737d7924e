#pragma once

#include <array>

#include <QPainterPath>
#include <QPointF>
#include <QWidget>

namespace quillmere {

// The application's mark: a brand-coloured rounded square with a white pulse line.
class LogoMark : public QWidget {
    Q_OBJECT
public:
    explicit LogoMark(double size, QWidget* parent = nullptr);

    // The pulse line's corners as fractions of its drawing rectangle.
    static constexpr std::array<QPointF, 7> kPulse{{{0.00, 0.55}, {0.28, 0.55}, {0.40, 0.20}, {0.58, 0.95},
                                                    {0.70, 0.45}, {0.78, 0.55}, {1.00, 0.55}}};
    static QPainterPath pulse(const QRectF& rect);
    static double cornerRadius(double size) { return 0.34 * size; }
    static double strokeWidth(double size) { return 0.075 * size; }
    static double inset(double size) { return 0.2 * size; }
    // Paints the mark into `rect` (a square); `round` clips it to a circle, as in the lockup.
    static void paint(QPainter& painter, const QRectF& rect, bool round = false);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
    bool round_ = false;
    friend class LogoLockup;
};

// The mark with the name and subtitle, as the sidebar's header shows it.
class LogoLockup : public QWidget {
    Q_OBJECT
public:
    explicit LogoLockup(QWidget* parent = nullptr);
};

} // namespace quillmere
