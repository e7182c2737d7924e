/*
 * Draws a status as a tinted capsule with a symbol and a word, and lays out a muted note beside an
 * info symbol. The badge's size and its painting are worked out from the same paddings, icon size
 * and font, so a change to one must be made in both. A status goes through one setter, which the
 * constructor and the memory pressure variant use too, and its look is fetched anew at each paint.
 */
#include "DesignSystem/Badges.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "DesignSystem/Clickable.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

constexpr int kPadX = 10;
constexpr int kPadY = 4;
constexpr int kIconGap = 5;

QFont badgeFont() { return Theme::font(TextStyle::caption, QFont::DemiBold); }
int iconSize() { return Theme::pixelSize(TextStyle::caption) + 1; }

} // namespace

StatusBadge::StatusBadge(const QString& label, HealthCategory::Status status, QWidget* parent)
    : QWidget(parent), status_(status) {
    Accessibility::combine(this);
    // With equal size and minimum hints, this makes a layout give the badge just the width its
    // label needs, which is why painting never shortens the text.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    // label_ is still empty here, so a label with text counts as changed; the accessible name is
    // set on this path too.
    setStatus(label, status);
}

void StatusBadge::setStatus(const QString& label, HealthCategory::Status status) {
    // Compared before label_ is overwritten. Only the label affects the width, so a new status
    // under the same word needs a repaint but no new layout.
    const bool resized = label != label_;
    label_ = label;
    status_ = status;
    Accessibility::setName(this, QStringLiteral("Status: ") + label_);
    if (resized) updateGeometry();
    update();
}

QSize StatusBadge::sizeHint() const {
    const QFontMetrics metrics(badgeFont());
    // From left to right: padding, icon, gap, text, padding. With a 12 px icon and 50 px of text
    // that is 10 + 12 + 5 + 50 + 10 = 87.
    return {kPadX * 2 + iconSize() + kIconGap + metrics.horizontalAdvance(label_), kPadY * 2 + metrics.height()};
}

void StatusBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const StatusStyle::Look look = StatusStyle::look(status_);
    const bool dark = Theme::darkFor(this);
    const QColor color = Theme::text(look.hue, dark);
    const QRectF box = QRectF(rect());
    QPainterPath capsule;
    // Radii of half the height make the ends full half circles.
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    p.fillPath(capsule, Theme::withAlpha(Theme::color(look.hue, dark), 0.16));
    const int icon = iconSize();
    const QFontMetrics metrics(badgeFont());
    const int iconTop = (height() - icon) / 2;
    p.drawPixmap(kPadX, iconTop, Symbols::pixmap(look.symbol, color, icon, devicePixelRatioF()));
    p.setFont(badgeFont());
    p.setPen(color);
    // drawText() at a point takes the baseline, not the top. In a badge 24 high with a font height
    // of 16 and an ascent of 12, it lies at 4 + 12 = 16.
    const int baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    p.drawText(QPoint(kPadX + icon + kIconGap, baseline), label_);
}

PressureBadge::PressureBadge(MemoryPressure pressure, int percent, QWidget* parent)
    : StatusBadge(qs(StatusStyle::pressureLabel(pressure, percent)), StatusStyle::status(pressure), parent) {}

void PressureBadge::setPressure(MemoryPressure pressure, int percent) {
    // Label and status come from the same pressure value, so word and colour cannot disagree.
    setStatus(qs(StatusStyle::pressureLabel(pressure, percent)), StatusStyle::status(pressure));
}

UnavailableNote::UnavailableNote(const QString& reason, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    const int size = Theme::pixelSize(TextStyle::caption) + 1;
    // Tinted like the text beside it, sized to the text.
    auto* symbol = Symbols::themedLabel("info.circle", [] { return Theme::shared().secondary(); }, size, this);
    symbol->setFixedSize(size, size);
    // Kept at the top so that the symbol stays by the first line when the reason wraps.
    row->addWidget(symbol, 0, Qt::AlignTop);
    text_ = new Label(reason, Theme::font(TextStyle::caption), Foreground::secondary, this);
    text_->setWordWrap(true);
    row->addWidget(text_, 1);
}

void UnavailableNote::setReason(const QString& reason) { text_->setTextIfChanged(reason); }

QString UnavailableNote::reason() const { return text_->text(); }

} // namespace quillmere

#include "moc_Badges.cpp"
