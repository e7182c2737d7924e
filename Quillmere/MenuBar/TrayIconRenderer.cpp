/*
 * Paints the image of a tray item from its figures. render picks the gauge or the columns; for
 * columns, columnWidths measures the text, total adds the gaps, and stacked paints into a canvas
 * of that size. Layout is in logical pixels, which canvas turns into device pixels. Measuring and
 * painting must share the same fonts and resolution, or text would not fit the width reserved for
 * it.
 */
#include "MenuBar/TrayIconRenderer.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <QFontMetricsF>
#include <QPainter>

#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

namespace quillmere::TrayIconRenderer {

namespace {

// Fainter than the figures, yet 4.5:1 as the 7.5 px strokes come out on a light grey panel.
constexpr double kCaptionOpacity = 0.75;
// Images are laid out at 72 dots per inch, so a font's point size is its size in logical pixels
// and the fractional sizes stay exact.
const int kDotsPerMeter = static_cast<int>(std::lround(72 / 0.0254));

// Rounds up so that no part of the layout is cut off: a width of 41 at a ratio of 1.5 is 61.5 and
// becomes 62 device pixels.
QImage canvas(double width, double height, qreal dpr) {
    QImage image(static_cast<int>(std::ceil(width * dpr)), static_cast<int>(std::ceil(height * dpr)),
                 QImage::Format_ARGB32_Premultiplied);
    // 72 / 0.0254 rounds to 2835 dots per metre. Fonts set in points take their pixel size from
    // this, so 11.5 points come out as 11.5 logical pixels.
    image.setDotsPerMeterX(kDotsPerMeter);
    image.setDotsPerMeterY(kDotsPerMeter);
    image.setDevicePixelRatio(dpr);
    // A new QImage holds uninitialised memory, which would show through around the text.
    image.fill(Qt::transparent);
    return image;
}

QFont figureFont(double size, QFont::Weight weight) {
    QFont font(Theme::family());
    font.setPointSizeF(size);
    font.setWeight(weight);
    // Hinting in the vertical direction alone sharpens the strokes without disturbing the
    // horizontal spacing.
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

// Never below one pixel: an image of width zero is null.
double total(const std::vector<double>& widths) {
    // Widths of 30 and 40 give 70 plus one gap. The inner max keeps the unsigned subtraction from
    // wrapping on an empty list, which then counts no gaps.
    const double sum = std::accumulate(widths.begin(), widths.end(), 0.0) +
                       kColumnGap * static_cast<double>(std::max<size_t>(widths.size(), 1) - 1);
    return std::max(sum, 1.0);
}

// Font metrics made without a device would follow the screen's resolution; this one has that of
// the painted images. Its ratio is 1, so widths stay logical.
const QImage& measuringDevice() {
    static const QImage device = canvas(1, 1, 1);
    return device;
}

} // namespace

QFont captionFont() { return figureFont(7.5, QFont::DemiBold); }
QFont valueFont() { return figureFont(11.5, QFont::Medium); }

std::vector<double> columnWidths(const std::vector<TrayFigures::Column>& columns) {
    const QFontMetricsF caption(captionFont(), &measuringDevice());
    const QFontMetricsF value(valueFont(), &measuringDevice());
    std::vector<double> widths;
    widths.reserve(columns.size());
    // Each width is the largest of caption, value and sample, rounded up: 20.2, 24.6 and no sample
    // give 25.
    for (const auto& c : columns)
        widths.push_back(std::ceil(std::max({caption.horizontalAdvance(qs(c.caption)), value.horizontalAdvance(qs(c.value)),
                                             c.sample.empty() ? 0.0 : value.horizontalAdvance(qs(c.sample))})));
    return widths;
}

double width(const std::vector<TrayFigures::Column>& columns) { return total(columnWidths(columns)); }

QImage stacked(const std::vector<TrayFigures::Column>& columns, const QColor& foreground, qreal dpr) {
    const auto widths = columnWidths(columns);
    QImage image = canvas(total(widths), kHeight, dpr);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor captionColor = Theme::withAlpha(foreground, kCaptionOpacity);
    double x = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        const double w = widths[i];
        // Caption on top, the figure under it; the sample only reserves width.
        painter.setFont(captionFont());
        painter.setPen(captionColor);
        painter.drawText(QRectF(x, 0.5, w, 9), Qt::AlignHCenter | Qt::AlignTop, qs(columns[i].caption));
        painter.setFont(valueFont());
        painter.setPen(foreground);
        // This box starts at 7.5 while the caption's ends at 9.5; the overlap of 2 pixels sets the
        // two lines closer together.
        painter.drawText(QRectF(x, 7.5, w, 14), Qt::AlignHCenter | Qt::AlignTop, qs(columns[i].value));
        // The step after the last column leads past the image's edge, where nothing more is drawn.
        x += w + kColumnGap;
    }
    return image;
}

QImage symbol(const QColor& foreground, qreal dpr) {
    QImage image = canvas(kHeight, kHeight, dpr);
    const QPixmap gauge = Symbols::pixmap(TrayFigures::kSymbol, foreground, static_cast<int>(kSymbolSize), dpr);
    QPainter painter(&image);
    // Half the spare room on each side centres the gauge in the square.
    const double inset = (kHeight - kSymbolSize) / 2;
    painter.drawPixmap(QPointF(inset, inset), gauge);
    return image;
}

QImage render(const TrayFigures::Item& item, const QColor& foreground, qreal dpr) {
    return item.symbol ? symbol(foreground, dpr) : stacked(item.columns, foreground, dpr);
}

} // namespace quillmere::TrayIconRenderer
