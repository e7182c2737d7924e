/*
 * Paints a tick box in its three states, either straight onto a painter or through pixmaps
 * gathered in cached icons. The painter version does all the drawing, pixmap gives it a
 * transparent canvas, and icon collects those pixmaps once per state and scheme.
 */
#include "DesignSystem/CheckBox.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>

#include "DesignSystem/Theme.h"

namespace quillmere::CheckBox {

void paint(QPainter& painter, const QRectF& box, State state, bool dark, Shape shape) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the width turns a square box into a circle.
    const double radius = shape == Shape::round ? box.width() / 2 : box.width() * 0.25;
    if (state == State::off) {
        const double edge = 1.5;
        painter.setPen(QPen(Theme::controlEdge(dark), edge));
        painter.setBrush(Theme::raisedFill(dark));
        // The stroke is centred on its path, so the path moves in by half the edge to stay inside
        // the box: a square 16 wide has radius 4 and a path radius of 3.25.
        painter.drawRoundedRect(box.adjusted(edge / 2, edge / 2, -edge / 2, -edge / 2), radius - edge / 2, radius - edge / 2);
        painter.restore();
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::controlOn(dark));
    painter.drawRoundedRect(box, radius, radius);
    const auto at = [&box](double x, double y) { return QPointF(box.left() + box.width() * x, box.top() + box.height() * y); };
    QPainterPath mark;
    if (state == State::on) {
        mark.moveTo(at(0.26, 0.52));
        mark.lineTo(at(0.43, 0.69));
        mark.lineTo(at(0.75, 0.33));
    } else {
        mark.moveTo(at(0.28, 0.5));
        mark.lineTo(at(0.72, 0.5));
    }
    // The lower limit keeps the mark visible in boxes narrower than 12.5, where 12 % would fall
    // below 1.5.
    painter.setPen(QPen(Qt::white, std::max(1.5, box.width() * 0.12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(mark);
    painter.restore();
}

QPixmap pixmap(State state, bool dark, int size, qreal ratio) {
    // Size 16 at ratio 2 allocates 32 × 32 device pixels; setting the ratio before the painter
    // opens lets the drawing keep to logical units.
    QPixmap out(QSize(size, size) * ratio);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    // A pixel of air on each side, as a symbol of the same size has.
    paint(painter, QRectF(1, 1, size - 2, size - 2), state, dark);
    return out;
}

QIcon icon(State state, bool dark) {
    // Item views ask for it for every visible row at each paint; its colours are fixed per scheme.
    static QIcon made[3][2];
    // Indexed by the enum's order, so a new State needs a larger array. An entry is filled on
    // first use with six pixmaps, three sizes at two ratios.
    QIcon& result = made[static_cast<int>(state)][dark ? 1 : 0];
    if (result.isNull())
        for (int size : {16, 22, 32})
            for (qreal ratio : {1.0, 2.0}) result.addPixmap(pixmap(state, dark, size, ratio));
    return result;
}

} // namespace quillmere::CheckBox
