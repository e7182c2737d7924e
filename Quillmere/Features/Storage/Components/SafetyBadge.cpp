/*
 * Paints a safety level as a capsule holding a symbol and a short text. The level is the one piece
 * of state: text, symbol and hue are looked up from it through SafetyBadgePresenter whenever the
 * badge is measured or painted. sizeHint() and paintEvent() use the same paddings, font and symbol
 * size, so a change to one has to be made in the other.
 */
#include "Features/Storage/Components/SafetyBadge.h"

#include <QPainter>
#include <QPainterPath>

#include "DesignSystem/Clickable.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Storage/Components/SafetyBadgePresenter.h"

namespace quillmere {

namespace {

constexpr int kPadX = 7;
constexpr int kPadY = 2;
constexpr int kGap = 4;

QFont badgeFont() { return Theme::font(TextStyle::caption2, QFont::DemiBold); }
int symbolSize() { return Theme::pixelSize(TextStyle::caption2) + 1; }

} // namespace

SafetyBadge::SafetyBadge(Safety safety, QWidget* parent) : QWidget(parent), safety_(safety) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text());
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void SafetyBadge::setSafety(Safety safety) {
    if (safety == safety_) return;
    safety_ = safety;
    // The name is set again with the level, and the geometry is updated because the new text can
    // have another width under a fixed size policy.
    Accessibility::setName(this, text());
    updateGeometry();
    update();
}

QString SafetyBadge::text() const { return qs(SafetyBadgePresenter::look(safety_).text); }

QSize SafetyBadge::sizeHint() const {
    const QFontMetrics fm(badgeFont());
    // The width is 7 + symbol + 4 + text + 7, in the order paintEvent() lays them out.
    return {2 * kPadX + symbolSize() + kGap + fm.horizontalAdvance(text()), 2 * kPadY + std::max(fm.height(), symbolSize())};
}

void SafetyBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto look = SafetyBadgePresenter::look(safety_);
    const bool dark = Theme::darkFor(this);
    const QColor ink = Theme::text(look.hue, dark);
    const QRectF box(rect());
    QPainterPath capsule;
    // A radius of half the height makes both ends semicircles.
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    p.fillPath(capsule, Theme::withAlpha(Theme::color(look.hue, dark), 0.14));
    const int symbol = symbolSize();
    p.drawPixmap(kPadX, (height() - symbol) / 2, Symbols::pixmap(look.symbol, ink, symbol, devicePixelRatioF()));
    const QFontMetrics fm(badgeFont());
    p.setFont(badgeFont());
    p.setPen(ink);
    p.drawText(QPoint(kPadX + symbol + kGap, (height() - fm.height()) / 2 + fm.ascent()), text());
}

} // namespace quillmere

#include "moc_SafetyBadge.cpp"
