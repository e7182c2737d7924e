/*
 * Draws symbols as black vector paths on a 16 by 16 grid. drawGlyph moves and scales the painter
 * to fit the grid into the rect, then a switch builds paths with small shape helpers and passes
 * them on to be stroked, filled or knocked out. Stroke and fill read the painter's transform: at
 * small, unrotated scales they round the path's vertices to device pixels, otherwise they draw it
 * unchanged. Cutouts are erased with the Clear mode, so a shape must be drawn before its cutout,
 * on a transparent image of its own.
 */
#include <cmath>
#include <optional>
#include <numbers>

#include <QPainter>
#include <QPainterPath>

#include "DesignSystem/Symbols.h"

// Glyphs are drawn in black on a 16 × 16 grid (Adwaita's), then tinted by the caller.
namespace quillmere::Symbols {

namespace {

constexpr double kLine = 1.5;

QPen line(double width = kLine) { return QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// Device pixels per grid unit when the glyph is small enough for a half-pixel to blur it, and the
// painter only scales and moves.
std::optional<double> snapScale(const QPainter& p) {
    // Types above TxScale rotate, shear or project, and unequal axis scales have no single pen
    // width, so both turn snapping off. Under drawGlyph a 16 pixel glyph has scale 1 and a 20
    // pixel one 1.25, which snap; 22 pixels gives 1.375, above 1.3, and is drawn as it is.
    const QTransform& t = p.worldTransform();
    if (t.type() > QTransform::TxScale || std::abs(t.m11() - t.m22()) > 1e-6 || t.m11() > 1.3) return std::nullopt;
    return t.m11();
}

// The path in device pixels with its straight vertices on the pixel grid (`offset` 0.5 puts them
// on pixel centres, for lines an odd number of pixels wide); curves move with the point before them,
// so circles keep their shape.
QPainterPath snapped(const QPainterPath& path, double offset) {
    // With offset 0.5, x = 1.4 becomes round(0.9) + 0.5 = 1.5, a pixel centre; with offset 0 it
    // becomes 1, a pixel edge.
    const auto snap = [offset](QPointF q) {
        return QPointF(std::round(q.x() - offset) + offset, std::round(q.y() - offset) + offset);
    };
    QPainterPath out;
    out.setFillRule(path.fillRule());
    // Holds the move of the last straight vertex for the curves that follow it. A circle of radius
    // 6.4 at (8, 8) starts at (14.4, 8); at scale 1 and offset 0.5 that point goes to (14.5, 8.5),
    // so its curves all move by (0.1, 0.5) and stay joined.
    QPointF shift;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF at(e.x, e.y);
        if (e.isMoveTo() || e.isLineTo()) {
            const QPointF to = snap(at);
            shift = to - at;
            if (e.isMoveTo()) out.moveTo(to);
            else out.lineTo(to);
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            // A cubic is stored as three elements: its first control point at i, then the second
            // control point and the end. One shift for all three keeps the curve's form.
            const QPainterPath::Element c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            out.cubicTo(at + shift, QPointF(c2.x, c2.y) + shift, QPointF(end.x, end.y) + shift);
            i += 2;
        }
    }
    return out;
}

void stroke(QPainter& p, const QPainterPath& path, double width = kLine) {
    if (const auto scale = snapScale(p)) {
        // The width is rounded too, to at least one pixel: at scale 1, widths 1.1 to 1.4 become 1
        // pixel and 1.5 to 1.9 become 2. An odd width needs vertices on pixel centres and an even
        // one on pixel edges, so that both sides of the line fall between pixels.
        const double pixels = std::max(1.0, std::round(width * *scale));
        const QPainterPath device = snapped(p.worldTransform().map(path), std::fmod(pixels, 2.0) == 1.0 ? 0.5 : 0.0);
        p.save();
        // The path is already in device pixels, so the painter's transform has to go or it would
        // apply twice. save keeps the composition mode, so a knockout still erases here.
        p.resetTransform();
        p.setPen(line(pixels));
        p.setBrush(Qt::NoBrush);
        p.drawPath(device);
        p.restore();
        return;
    }
    p.setPen(line(width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void fill(QPainter& p, const QPainterPath& path) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    if (snapScale(p)) {
        // A filled shape ends on the path itself, with no pen width around it, so its vertices go
        // to pixel edges (offset 0).
        const QPainterPath device = snapped(p.worldTransform().map(path), 0);
        p.save();
        p.resetTransform();
        p.drawPath(device);
        p.restore();
        return;
    }
    p.drawPath(path);
}

// Cuts a shape out of what is drawn so far, as filled symbols show their mark.
void knockOut(QPainter& p, const QPainterPath& path, double width = kLine) {
    p.save();
    // Clear makes the covered pixels transparent whatever the pen's colour. It erases everything
    // on the target under the path, not just this glyph, so the target needs an alpha channel.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    stroke(p, path, width);
    p.restore();
}

QPainterPath polyline(std::initializer_list<QPointF> points, bool closed = false) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& pt : points) {
        if (first) path.moveTo(pt);
        else path.lineTo(pt);
        first = false;
    }
    if (closed) path.closeSubpath();
    return path;
}

QPainterPath circle(QPointF centre, double r) {
    QPainterPath path;
    path.addEllipse(centre, r, r);
    return path;
}

QPainterPath rounded(QRectF rect, double r) {
    QPainterPath path;
    path.addRoundedRect(rect, r, r);
    return path;
}

QPainterPath exclaim(double top, double bottom) {
    QPainterPath path = polyline({{8, top}, {8, bottom - 2.6}});
    path.moveTo(8, bottom);
    path.lineTo(8, bottom + 0.01);
    return path;
}

// level is the y of the liquid's top, and y grows downwards, so a smaller level means a fuller
// tube: 6.6 gives a column 12.3 - 6.6 = 5.7 units tall, 3.4 one of 8.9. The column's foot is
// hidden in the filled bulb.
void thermometer(QPainter& p, double level) {
    QPainterPath tube;
    tube.addRoundedRect(QRectF(6.1, 1.2, 3.8, 10.2), 1.9, 1.9);
    // united merges tube and bulb into one outline; as two paths their edges would cross inside.
    tube = tube.united(circle({8, 12.3}, 2.9));
    stroke(p, tube, 1.3);
    fill(p, circle({8, 12.3}, 1.6));
    fill(p, rounded(QRectF(7.3, level, 1.4, 12.3 - level), 0.7));
}

void gauge(QPainter& p, double fraction) {
    QPainterPath arc;
    // Qt measures angles in degrees counterclockwise from three o'clock, so the arc runs clockwise
    // from 200, at the lower left, over the top to -20, at the lower right. arcMoveTo starts on
    // the arc, without which arcTo would first draw a line to it.
    arc.arcMoveTo(QRectF(1.5, 2.5, 13, 13), 200);
    arc.arcTo(QRectF(1.5, 2.5, 13, 13), 200, -220);
    stroke(p, arc);
    // The needle covers the same 220 degrees: fraction 0.5 gives 200 - 110 = 90, straight up with
    // its tip at (8, 4.4), and 0.67 gives about 52.6, up and to the right. The sine is negated
    // because y grows downwards.
    const double angle = std::numbers::pi * (200 - 220 * fraction) / 180;
    const QPointF centre(8, 9);
    stroke(p, polyline({centre, centre + QPointF(std::cos(angle) * 4.6, -std::sin(angle) * 4.6)}));
    fill(p, circle(centre, 1.5));
}

QPainterPath star(QPointF c, double r) {
    QPainterPath path;
    path.moveTo(c.x(), c.y() - r);
    // With the centre as control point each side bends inwards, which leaves four sharp points at
    // distance r.
    path.quadTo(c, {c.x() + r, c.y()});
    path.quadTo(c, {c.x(), c.y() + r});
    path.quadTo(c, {c.x() - r, c.y()});
    path.quadTo(c, {c.x(), c.y() - r});
    return path;
}

// The mark comes in grid coordinates around (8, 8). When filled, it is erased from the disc, so
// the disc has to be drawn first; otherwise it is stroked inside a ring.
void circleWith(QPainter& p, const QPainterPath& mark, bool filled) {
    if (filled) {
        fill(p, circle({8, 8}, 7));
        knockOut(p, mark, 1.7);
    } else {
        stroke(p, circle({8, 8}, 6.4), 1.3);
        stroke(p, mark, 1.5);
    }
}

} // namespace

// The rect sets the scale: 32 by 32 pixels gives 2 per unit, and a rect that isn't square
// stretches the glyph and turns snapping off. The outer save and restore undo the transforms, pens
// and brushes that the cases leave behind. The switch has no default, so a Glyph without a case
// draws nothing.
void drawGlyph(QPainter& p, Glyph glyph, const QRectF& rect) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(rect.topLeft());
    p.scale(rect.width() / 16.0, rect.height() / 16.0);
    switch (glyph) {
    case Glyph::dot: fill(p, circle({8, 8}, 3.5)); break;
    case Glyph::cpu: {
        stroke(p, rounded(QRectF(3.5, 3.5, 9, 9), 1.6), 1.4);
        fill(p, rounded(QRectF(6, 6, 4, 4), 0.6));
        QPainterPath pins;
        // Each t serves both axes, so one pass adds a pin to all four sides, twelve in the end.
        for (double t : {5.8, 8.0, 10.2}) {
            pins.moveTo(t, 1.2); pins.lineTo(t, 3.2);
            pins.moveTo(t, 12.8); pins.lineTo(t, 14.8);
            pins.moveTo(1.2, t); pins.lineTo(3.2, t);
            pins.moveTo(12.8, t); pins.lineTo(14.8, t);
        }
        stroke(p, pins, 1.2);
        break;
    }
    case Glyph::memorychip: {
        stroke(p, rounded(QRectF(1.2, 3.8, 13.6, 7), 1.2), 1.4);
        for (double x : {3.2, 6.8, 10.4}) fill(p, rounded(QRectF(x, 5.7, 2.4, 3.2), 0.4));
        QPainterPath pins;
        for (double x = 3; x <= 13.1; x += 2) { pins.moveTo(x, 11.6); pins.lineTo(x, 13.8); }
        stroke(p, pins, 1.1);
        break;
    }
    case Glyph::thermometerMedium: thermometer(p, 6.6); break;
    case Glyph::thermometerHigh: thermometer(p, 3.4); break;
    case Glyph::brain: {
        QPainterPath cloud = circle({5.4, 5.4}, 3.2).united(circle({10.6, 5.4}, 3.2));
        cloud = cloud.united(circle({4.3, 9.8}, 3.1)).united(circle({11.7, 9.8}, 3.1)).united(circle({8, 11.6}, 3.2));
        stroke(p, cloud, 1.3);
        QPainterPath folds = polyline({{8, 2.6}, {8, 14.2}});
        folds.moveTo(4.6, 7.6); folds.quadTo(6, 8.2, 5.4, 10);
        folds.moveTo(11.4, 7.6); folds.quadTo(10, 8.2, 10.6, 10);
        stroke(p, folds, 1.1);
        break;
    }
    case Glyph::shippingbox: {
        stroke(p, polyline({{8, 1.3}, {14.5, 4.4}, {14.5, 11.6}, {8, 14.7}, {1.5, 11.6}, {1.5, 4.4}}, true), 1.3);
        QPainterPath inner = polyline({{1.5, 4.4}, {8, 7.5}, {14.5, 4.4}});
        inner.moveTo(8, 7.5); inner.lineTo(8, 14.7);
        // This line crosses the lid from the middle of one edge, (4.75, 2.85), to the middle of
        // the opposite one, (11.25, 5.95).
        inner.moveTo(4.75, 2.85); inner.lineTo(11.25, 5.95);
        stroke(p, inner, 1.2);
        break;
    }
    case Glyph::gauge50: gauge(p, 0.5); break;
    case Glyph::gauge67: gauge(p, 0.67); break;
    case Glyph::fan: {
        for (int i = 0; i < 3; ++i) {
            // The blade is written around the origin, so moving to (8, 8) before rotating turns it
            // about the grid's centre. save and restore inside the loop keep the turns from adding
            // up.
            p.save();
            p.translate(8, 8);
            p.rotate(i * 120.0);
            QPainterPath blade;
            blade.moveTo(0, -1.2);
            blade.cubicTo(-3.2, -3.2, -2.4, -7.4, 0.6, -7.2);
            blade.cubicTo(3.2, -7, 3, -3.6, 1.1, -1.2);
            blade.closeSubpath();
            fill(p, blade);
            p.restore();
        }
        fill(p, circle({8, 8}, 1.9));
        break;
    }
    case Glyph::bolt:
        stroke(p, polyline({{9.6, 1}, {3.4, 9}, {7.6, 9}, {6.4, 15}, {12.6, 7}, {8.4, 7}}, true), 1.3);
        break;
    case Glyph::boltFill: fill(p, polyline({{9.6, 1}, {3.4, 9}, {7.6, 9}, {6.4, 15}, {12.6, 7}, {8.4, 7}}, true)); break;
    case Glyph::sparkles:
        fill(p, star({6.2, 9.2}, 5.4));
        fill(p, star({12.4, 3.6}, 2.6));
        fill(p, star({12.6, 12.6}, 2));
        break;
    case Glyph::chartBar: {
        stroke(p, polyline({{1.5, 14.5}, {14.5, 14.5}}), 1.3);
        fill(p, rounded(QRectF(2.6, 8, 2.8, 5.2), 0.6));
        fill(p, rounded(QRectF(6.6, 3, 2.8, 10.2), 0.6));
        fill(p, rounded(QRectF(10.6, 6, 2.8, 7.2), 0.6));
        break;
    }
    case Glyph::chartLine:
        stroke(p, polyline({{1.6, 1.6}, {1.6, 14.4}, {14.4, 14.4}}), 1.3);
        stroke(p, polyline({{4, 11.4}, {7, 7.4}, {9.6, 9.4}, {13.8, 3.6}}), 1.5);
        break;
    case Glyph::chartPie: {
        stroke(p, circle({7.4, 8.6}, 6), 1.3);
        // The quarter's centre (9, 7) lies 1.6 units right of and above the circle's centre (7.4,
        // 8.6), so it looks pulled out. arcTo adds the straight edge from there to (9, 1), and
        // closeSubpath the other one.
        QPainterPath wedge;
        wedge.moveTo(9, 7);
        wedge.arcTo(QRectF(3, 1, 12, 12), 90, -90);
        wedge.closeSubpath();
        fill(p, wedge);
        break;
    }
    case Glyph::checklist: {
        for (double y : {3.5, 8.0, 12.5}) {
            stroke(p, polyline({{1.4, y}, {2.6, y + 1.2}, {4.6, y - 1.2}}), 1.3);
            stroke(p, polyline({{7, y}, {14.6, y}}), 1.4);
        }
        break;
    }
    case Glyph::circle: stroke(p, circle({8, 8}, 6.4), 1.4); break;
    case Glyph::circleFill: fill(p, circle({8, 8}, 6.5)); break;
    case Glyph::checkCircle: circleWith(p, polyline({{5, 8.3}, {7.2, 10.4}, {11, 5.8}}), false); break;
    case Glyph::checkCircleFill: circleWith(p, polyline({{5, 8.3}, {7.2, 10.4}, {11, 5.8}}), true); break;
    case Glyph::xCircleFill: {
        QPainterPath x = polyline({{5.6, 5.6}, {10.4, 10.4}});
        x.moveTo(10.4, 5.6); x.lineTo(5.6, 10.4);
        circleWith(p, x, true);
        break;
    }
    case Glyph::infoCircle:
    case Glyph::infoCircleFill: {
        QPainterPath i = polyline({{8, 7.2}, {8, 11.6}});
        i.moveTo(8, 4.7);
        i.lineTo(8, 4.71);
        circleWith(p, i, glyph == Glyph::infoCircleFill);
        break;
    }
    case Glyph::minusCircleFill: circleWith(p, polyline({{5, 8}, {11, 8}}), true); break;
    case Glyph::octagonExclaim: {
        QPainterPath octagon;
        for (int i = 0; i < 8; ++i) {
            // Starting at 22.5 degrees, half a step of 45, puts the first vertex at about (14.65,
            // 10.76) and leaves the top, bottom and sides flat.
            const double a = std::numbers::pi / 8 + i * std::numbers::pi / 4;
            const QPointF pt(8 + 7.2 * std::cos(a), 8 + 7.2 * std::sin(a));
            if (i == 0) octagon.moveTo(pt);
            else octagon.lineTo(pt);
        }
        octagon.closeSubpath();
        fill(p, octagon);
        knockOut(p, exclaim(4.2, 11.6), 1.8);
        break;
    }
    case Glyph::triangleExclaim: {
        QPainterPath triangle = polyline({{8, 1.2}, {15.2, 14.4}, {0.8, 14.4}}, true);
        // The round-joined pen softens the corners and widens the shape by 0.6 on each side, which
        // fill, having no pen, would not do.
        p.setPen(QPen(Qt::black, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::black);
        p.drawPath(triangle);
        knockOut(p, exclaim(5.6, 12), 1.7);
        break;
    }
    case Glyph::code: {
        QPainterPath code = polyline({{4.6, 3.8}, {1.2, 8}, {4.6, 12.2}});
        code.moveTo(11.4, 3.8); code.lineTo(14.8, 8); code.lineTo(11.4, 12.2);
        code.moveTo(9.4, 2.6); code.lineTo(6.6, 13.4);
        stroke(p, code, 1.5);
        break;
    }
    case Glyph::cylinder: {
        QPainterPath body;
        body.addEllipse(QRectF(2, 1.4, 12, 4));
        body.moveTo(2, 3.4); body.lineTo(2, 12.6);
        // An arc of 180 degrees from 180 goes counterclockwise from the left through the bottom to
        // the right, so just the front half of this ellipse shows.
        body.arcTo(QRectF(2, 10.6, 12, 4), 180, 180);
        body.lineTo(14, 3.4);
        body.moveTo(2, 8);
        body.arcTo(QRectF(2, 6, 12, 4), 180, 180);
        stroke(p, body, 1.3);
        break;
    }
    case Glyph::gpu:
        stroke(p, rounded(QRectF(1.4, 2.2, 7, 11.6), 1.6), 1.3);
        stroke(p, rounded(QRectF(10.2, 2.2, 4.4, 5), 1.3), 1.3);
        stroke(p, rounded(QRectF(10.2, 8.8, 4.4, 5), 1.3), 1.3);
        break;
    case Glyph::ports: {
        QPen dotted = line(1.2);
        // Dash lengths count in pen widths: 0.1 * 1.2 = 0.12 units drawn, then a gap of 2.64. The
        // round caps turn such short dashes into dots.
        dotted.setDashPattern({0.1, 2.2});
        p.setPen(dotted);
        p.setBrush(Qt::NoBrush);
        p.drawPath(polyline({{8, 3}, {2.8, 12.8}, {13.2, 12.8}}, true));
        for (QPointF c : {QPointF(8, 3), QPointF(2.8, 12.8), QPointF(13.2, 12.8)}) fill(p, circle(c, 2.2));
        break;
    }
    case Glyph::ruler: {
        // The ruler is laid out along the x axis around the origin, then turned about the grid's
        // centre. A rotated painter isn't snapped, so its line widths stay exact.
        p.translate(8, 8);
        p.rotate(-45);
        stroke(p, rounded(QRectF(-7.6, -3, 15.2, 6), 1), 1.3);
        QPainterPath ticks;
        for (int i = 0; i < 5; ++i) {
            const double x = -5 + i * 2.5;
            ticks.moveTo(x, -3); ticks.lineTo(x, i % 2 ? -0.2 : -1.2);
        }
        stroke(p, ticks, 1.1);
        break;
    }
    case Glyph::radiowaves: {
        fill(p, circle({8, 8}, 1.9));
        QPainterPath waves;
        for (double r : {4.2, 6.8}) {
            // The arcs cover 140 to 220 degrees on the left and -40 to 40 on the right. Without a
            // new arcMoveTo for each, arcTo would join them with straight lines.
            waves.arcMoveTo(QRectF(8 - r, 8 - r, 2 * r, 2 * r), 140);
            waves.arcTo(QRectF(8 - r, 8 - r, 2 * r, 2 * r), 140, 80);
            waves.arcMoveTo(QRectF(8 - r, 8 - r, 2 * r, 2 * r), -40);
            waves.arcTo(QRectF(8 - r, 8 - r, 2 * r, 2 * r), -40, 80);
        }
        stroke(p, waves, 1.4);
        break;
    }
    case Glyph::sliders: {
        const double knobs[] = {10.4, 5.2, 11.2};
        for (int i = 0; i < 3; ++i) {
            const double y = 3.2 + i * 4.8;
            stroke(p, polyline({{1.4, y}, {14.6, y}}), 1.3);
            p.save();
            // Erasing radius 2.6 around a knob of 1.8 leaves a gap of 0.8. This has to come after
            // the line it interrupts and before the knob, which it would erase.
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            fill(p, circle({knobs[i], y}, 2.6));
            p.restore();
            fill(p, circle({knobs[i], y}, 1.8));
        }
        break;
    }
    case Glyph::stethoscope: {
        QPainterPath tube = polyline({{3.2, 1.4}, {3.2, 5.6}});
        tube.cubicTo(3.2, 10.4, 9.6, 10.4, 9.6, 5.6);
        tube.lineTo(9.6, 1.4);
        // The hose starts at the lowest point of the U above: halfway along that curve y is (5.6 +
        // 3 * 10.4 + 3 * 10.4 + 5.6) / 8 = 9.2. It ends at y 11.4, the bottom of the ring drawn
        // last, 9.6 + 1.8.
        tube.moveTo(6.4, 9.2);
        tube.cubicTo(6.4, 15.2, 12.6, 15.2, 12.6, 11.4);
        stroke(p, tube, 1.3);
        stroke(p, circle({12.6, 9.6}, 1.8), 1.2);
        break;
    }
    case Glyph::tray2: {
        for (double y : {1.6, 8.8}) {
            QPainterPath tray = polyline({{1.4, y}, {1.4, y + 5.6}, {14.6, y + 5.6}, {14.6, y}});
            tray.moveTo(1.4, y + 2.4); tray.lineTo(5, y + 2.4); tray.lineTo(5.8, y + 3.8);
            tray.lineTo(10.2, y + 3.8); tray.lineTo(11, y + 2.4); tray.lineTo(14.6, y + 2.4);
            stroke(p, tray, 1.2);
        }
        break;
    }
    case Glyph::wand:
        stroke(p, polyline({{1.8, 14.2}, {10, 6}}), 1.9);
        fill(p, star({12, 4}, 3.2));
        fill(p, star({5, 3.4}, 1.8));
        fill(p, star({13, 11}, 1.6));
        break;
    case Glyph::ecg:
        stroke(p, polyline({{0.8, 8.4}, {3.8, 8.4}, {5.4, 4.2}, {7.4, 13.2}, {9.6, 2.6}, {11.2, 10}, {12.2, 8.4}, {15.2, 8.4}}),
               1.4);
        break;
    case Glyph::hourglass: {
        QPainterPath glass = polyline({{3, 1.4}, {13, 1.4}});
        glass.moveTo(3, 14.6); glass.lineTo(13, 14.6);
        glass.moveTo(4, 1.4);
        glass.cubicTo(4, 6, 7.2, 6.6, 7.2, 8);
        glass.cubicTo(7.2, 9.4, 4, 10, 4, 14.6);
        glass.moveTo(12, 1.4);
        glass.cubicTo(12, 6, 8.8, 6.6, 8.8, 8);
        glass.cubicTo(8.8, 9.4, 12, 10, 12, 14.6);
        stroke(p, glass, 1.3);
        fill(p, polyline({{5.4, 14}, {8, 11}, {10.6, 14}}, true));
        break;
    }
    case Glyph::arrowsLeftRight: {
        QPainterPath arrows = polyline({{1.6, 5}, {13.6, 5}});
        arrows.moveTo(10.6, 2); arrows.lineTo(13.6, 5); arrows.lineTo(10.6, 8);
        // The second arrow is the first turned by 180 degrees about (8, 8): (1.6, 5) becomes
        // (14.4, 11).
        arrows.moveTo(14.4, 11); arrows.lineTo(2.4, 11);
        arrows.moveTo(5.4, 8); arrows.lineTo(2.4, 11); arrows.lineTo(5.4, 14);
        stroke(p, arrows, 1.4);
        break;
    }
    case Glyph::arrowRight: {
        QPainterPath arrow = polyline({{2, 8}, {13.6, 8}});
        arrow.moveTo(9.4, 3.8); arrow.lineTo(13.6, 8); arrow.lineTo(9.4, 12.2);
        stroke(p, arrow, 1.5);
        break;
    }
    case Glyph::treemap: {
        stroke(p, rounded(QRectF(1.4, 1.4, 13.2, 13.2), 2.2), 1.3);
        QPainterPath grid = polyline({{8.6, 1.4}, {8.6, 14.6}});
        grid.moveTo(1.4, 9.2); grid.lineTo(8.6, 9.2);
        grid.moveTo(8.6, 6.4); grid.lineTo(14.6, 6.4);
        grid.moveTo(11.6, 6.4); grid.lineTo(11.6, 14.6);
        stroke(p, grid, 1.1);
        break;
    }
    case Glyph::openWindow: {
        // A window with an arrow leaving it at the top right corner.
        stroke(p, polyline({{7.2, 3.4}, {3.4, 3.4}, {2.2, 4.6}, {2.2, 12.6}, {3.4, 13.8}, {11.4, 13.8}, {12.6, 12.6}, {12.6, 8.8}}), 1.4);
        // The outline above stops at (7.2, 3.4) and (12.6, 8.8), which leaves its corner open for
        // the arrow.
        QPainterPath arrow = polyline({{7.4, 8.6}, {14, 2}});
        arrow.moveTo(9.6, 2); arrow.lineTo(14, 2); arrow.lineTo(14, 6.4);
        stroke(p, arrow, 1.5);
        break;
    }
    case Glyph::questionCircle: {
        stroke(p, circle({8, 8}, 6.4), 1.3);
        QPainterPath q;
        q.moveTo(5.9, 6.3);
        q.cubicTo(5.9, 3.9, 10.1, 3.9, 10.1, 6.3);
        q.cubicTo(10.1, 7.9, 8, 7.8, 8, 9.5);
        stroke(p, q, 1.4);
        fill(p, circle({8, 11.7}, 0.95));
        break;
    }
    case Glyph::recordCircle:
        stroke(p, circle({8, 8}, 6.4), 1.3);
        fill(p, circle({8, 8}, 3.6));
        break;
    case Glyph::globe: {
        stroke(p, circle({8, 8}, 6.6), 1.3);
        QPainterPath lines;
        lines.addEllipse(QRectF(5, 1.4, 6, 13.2));
        lines.moveTo(1.4, 8); lines.lineTo(14.6, 8);
        lines.moveTo(2.6, 4.8); lines.lineTo(13.4, 4.8);
        lines.moveTo(2.6, 11.2); lines.lineTo(13.4, 11.2);
        stroke(p, lines, 1.1);
        break;
    }
    case Glyph::appBadge: {
        stroke(p, rounded(QRectF(1.6, 3.6, 10.8, 10.8), 2.6), 1.3);
        p.save();
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        // Erasing radius 3.6 and then filling 2.5 leaves a clear rim of 1.1 between the badge and
        // the frame.
        fill(p, circle({12.4, 3.6}, 3.6));
        p.restore();
        fill(p, circle({12.4, 3.6}, 2.5));
        break;
    }
    case Glyph::bug: {
        fill(p, circle({8, 3.6}, 2.2));
        QPainterPath body;
        body.addEllipse(QRectF(3.6, 4.8, 8.8, 10));
        fill(p, body);
        knockOut(p, polyline({{8, 5.4}, {8, 14.6}}), 1.1);
        QPainterPath legs;
        for (double y : {7.0, 10.0, 13.0}) {
            legs.moveTo(3.4, y); legs.lineTo(1.2, y - 1);
            legs.moveTo(12.6, y); legs.lineTo(14.8, y - 1);
        }
        stroke(p, legs, 1.1);
        break;
    }
    }
    p.restore();
}

} // namespace quillmere::Symbols
