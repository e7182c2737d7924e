/*
 * Finds by binary search the narrowest width at which wrapped text stands no taller than at full
 * width.
 */
#include "DesignSystem/TextBalance.h"

#include <QFontMetrics>
#include <QString>

namespace quillmere {

int balancedWidth(const QString& text, const QFont& font, int width) {
    if (width <= 0 || text.isEmpty()) return width;
    const QFontMetrics metrics(font);
    const auto height = [&](int w) { return metrics.boundingRect(QRect(0, 0, w, 100'000), Qt::TextWordWrap, text).height(); };
    // A height in pixels stands in for the line count, so both sides must use one font.
    const int lines = height(width);
    int lo = width / 2, hi = width; // `hi` always wraps into as few lines
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (height(mid) <= lines) hi = mid;
        else lo = mid + 1;
    }
    return hi;
}

} // namespace quillmere
