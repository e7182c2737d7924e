#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include <QColor>
#include <QIcon>
#include <QPixmap>

class QLabel;
class QPainter;
class QRectF;
class QWidget;

namespace quillmere {

// Shapes we draw ourselves where the icon theme has nothing fitting.
enum class Glyph {
    dot, cpu, memorychip, thermometerMedium, thermometerHigh, brain, shippingbox, gauge50, gauge67, fan, bolt,
    boltFill, sparkles, chartBar, chartLine, chartPie, checklist, circle, circleFill, checkCircle, checkCircleFill,
    xCircleFill, minusCircleFill, infoCircle, infoCircleFill, octagonExclaim, triangleExclaim, code, cylinder, gpu, ports, ruler, radiowaves,
    sliders, stethoscope, tray2, wand, ecg, hourglass, arrowsLeftRight, treemap, bug, openWindow, questionCircle,
    recordCircle, globe, appBadge, arrowRight
};

// The one table from the symbol names the pages use to what is shown: an icon of the freedesktop
// theme (Adwaita) when it has a fitting one, else a drawn glyph. No view names an icon file itself.
namespace Symbols {

struct Entry {
    std::string_view name;
    std::string_view themeIcon; // empty: always drawn
    Glyph glyph;                // drawn when the theme icon is empty or missing
};

struct Resolved {
    std::string themeIcon;
    Glyph glyph = Glyph::dot;
    bool known = false;
};

std::span<const Entry> table();
// "battery.N" and "battery.Npercent" go to the nearest battery level of ten.
Resolved resolve(std::string_view name);
// True when `name` shows a drawn glyph here (no entry, or the theme lacks its icon).
bool isDrawn(std::string_view name);

// Uses Adwaita when the platform names no icon theme or one without our icons.
void ensureIconTheme();

// The symbol tinted with `color`, `size` logical pixels square, at the pixel ratio given. Never empty.
QPixmap pixmap(std::string_view name, const QColor& color, int size, qreal devicePixelRatio);
QIcon icon(std::string_view name, const QColor& color);
// An icon from elsewhere (an application's, the distribution's logo) at `size` logical pixels.
// A symbolic theme icon ("…-symbolic") comes grey or black from the theme, so it is recoloured to
// `foreground`; a coloured icon is drawn as it is.
QPixmap themedIconPixmap(const QIcon& icon, int size, qreal devicePixelRatio, const QColor& foreground);
// A label showing the symbol, `size` px square, whose colour is asked again whenever the scheme
// changes.
QLabel* themedLabel(std::string name, std::function<QColor()> color, int size, QWidget* parent);

// Draws a glyph in black. At 13 to 20 device pixels its straight edges land on whole pixels and
// its lines are whole pixels wide, so small symbols stay sharp.
void drawGlyph(QPainter& painter, Glyph glyph, const QRectF& rect);

} // namespace Symbols
} // namespace quillmere
