/*
 * Draws a kind's dot and name, either as a widget or straight onto another painter. Measuring and
 * painting are static and share one font and the same spacings, so a caller can reserve the size
 * first and then paint into it. The widget takes its own hint and drawing from the same two
 * functions.
 */
#include "Features/Storage/Components/KindChip.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "DesignSystem/Clickable.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Storage/Components/KindColor.h"

namespace quillmere {

namespace {

constexpr double kDot = 6;
constexpr double kSpacing = 4;

const QFont& chipFont() {
    static const QFont font = Theme::font(TextStyle::caption2);
    return font;
}

} // namespace

KindChip::KindChip(StorageKind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(qs(name(kind)));
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void KindChip::setKind(StorageKind kind) {
    if (kind == kind_) return;
    kind_ = kind;
    Accessibility::setName(this, qs(name(kind)));
    // A new name has another width, and under the fixed size policy the hint is the size the
    // layout gives.
    updateGeometry();
    update();
}

QSizeF KindChip::size(StorageKind kind) {
    const QFontMetricsF fm(chipFont());
    // The taller of dot and text line decides the height, so neither is cut.
    return {kDot + kSpacing + fm.horizontalAdvance(qs(name(kind))), std::max(kDot, fm.height())};
}

void KindChip::paint(QPainter& painter, double left, double centreY, StorageKind kind, bool dark) {
    // The painter may belong to a whole row, so its pen, brush, font and hints are put back at the
    // end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(kind, dark));
    painter.drawEllipse(QRectF(left, centreY - kDot / 2, kDot, kDot));
    const QFontMetricsF fm(chipFont());
    painter.setFont(chipFont());
    painter.setPen(Theme::secondary(dark));
    const QRectF text(left + kDot + kSpacing, centreY - fm.height() / 2, fm.horizontalAdvance(qs(name(kind))) + 1, fm.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, qs(name(kind)));
    painter.restore();
}

QSize KindChip::sizeHint() const {
    const QSizeF s = size(kind_);
    // Rounded up because widget sizes are whole pixels: a width of 40.2 needs 41, and 40 would
    // clip the name.
    return {static_cast<int>(std::ceil(s.width())), static_cast<int>(std::ceil(s.height()))};
}

void KindChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, 0, height() / 2.0, kind_, Theme::darkFor(this));
}

} // namespace quillmere

#include "moc_KindChip.cpp"
