/*
 * Shows figures with their names, from a single large number to a grid of small ones. BigFigure
 * and ColorDot paint themselves and repaint when the theme reports a change, while StatItem and
 * KeyValueRow are built from labels. StatGrid creates and deletes its StatItems, keeping them in
 * the same order as the items last set. New values for the label-based widgets go through
 * showValue, which changes text, colour and accessible name together.
 */
#include "DesignSystem/Figures.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "DesignSystem/Clickable.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

// BigFigure uses both gaps twice, to measure itself in sizeHint and to place its text in
// paintEvent, so the two must keep using the same values and fonts.
constexpr int kUnitGap = 3;
constexpr int kCaptionGap = 2;

QFont unitFont() { return Theme::font(TextStyle::title3, QFont::Medium); }
QFont captionFont() { return Theme::font(TextStyle::subheadline); }

// Shows a value, muted when it is "Unavailable", and names the pair for accessibility.
void showValue(QWidget* owner, const Label* name, Label* label, const QString& value) {
    // The label's own text serves as the record of the last value, so an equal value touches
    // neither the colour nor the accessible name.
    if (value == label->text()) return;
    label->setText(value);
    label->setForeground(figureForeground(value));
    Accessibility::setName(owner, name->text() + QStringLiteral(": ") + value);
}

} // namespace

ColorDot::ColorDot(Hue hue, int diameter, QWidget* parent) : QWidget(parent), hue_(hue) {
    setFixedSize(diameter, diameter);
    // QWidget::update has several overloads; the empty qOverload picks the one without arguments.
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void ColorDot::setHue(Hue hue) {
    if (hue == hue_) return;
    hue_ = hue;
    update();
}

void ColorDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The colour is looked up at each paint, which is why a theme change needs no more than a
    // repaint.
    p.setBrush(Theme::mark(hue_, Theme::darkFor(this)));
    p.drawEllipse(QRectF(rect()));
}

BigFigure::BigFigure(Hue hue, QWidget* parent) : QWidget(parent), hue_(hue) {
    Accessibility::combine(this);
    // The height is held to that of sizeHint, so a caption that comes or goes has to reach the
    // layout through updateGeometry.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

BigFigure::BigFigure(const QString& value, std::optional<QString> unit, std::optional<QString> caption, Hue hue,
                     QWidget* parent)
    : BigFigure(hue, parent) {
    setFigure(value, std::move(unit), std::move(caption));
}

void BigFigure::setFigure(const QString& value, std::optional<QString> unit, std::optional<QString> caption) {
    if (value == value_ && unit == unit_ && caption == caption_) return;
    // Measured before the members change, because sizeHint reads them.
    const QSize before = sizeHint();
    value_ = value;
    unit_ = std::move(unit);
    caption_ = std::move(caption);
    // "12" with the unit "h" and the caption "this week" is named "12 h, this week".
    Accessibility::setName(this, value_ + (unit_ ? QLatin1Char(' ') + *unit_ : QString()) +
                                     (caption_ ? QStringLiteral(", ") + *caption_ : QString()));
    if (sizeHint() != before) updateGeometry(); // digits are tabular, so usually no relayout
    update();
}

void BigFigure::setHue(std::optional<Hue> hue) {
    if (hue == hue_) return;
    hue_ = hue;
    update();
}

// The unit adds to the width, but the caption stands below and only competes with it. A value of
// 60 px and a unit of 20 px make 60 + 3 + 20 = 83; a caption of 100 px raises that to 100, and the
// hint is 101 wide.
QSize BigFigure::sizeHint() const {
    const QFontMetrics value(Theme::displayFont());
    int width = value.horizontalAdvance(value_);
    int height = value.height();
    if (unit_) width += kUnitGap + QFontMetrics(unitFont()).horizontalAdvance(*unit_);
    if (caption_) {
        const QFontMetrics caption(captionFont());
        width = std::max(width, caption.horizontalAdvance(*caption_));
        height += kCaptionGap + caption.height();
    }
    return {width + 1, height};
}

void BigFigure::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const bool dark = Theme::darkFor(this);
    const QFont display = Theme::displayFont();
    const QFontMetrics value(display);
    // drawText at a point takes y as the baseline, so the ascent puts the top of the line at the
    // widget's top edge.
    const int baseline = value.ascent();
    p.setFont(display);
    // "Unavailable" is no figure: muted, not in the area's colour. No hue: the primary colour.
    p.setPen(figureForeground(value_) == Foreground::secondary ? Theme::secondary(dark)
             : hue_                                           ? Theme::figure(*hue_, dark)
                                                              : Theme::primary(dark));
    p.drawText(QPoint(0, baseline), value_);
    if (unit_) {
        // The unit shares the figure's baseline.
        p.setFont(unitFont());
        p.setPen(Theme::secondary(dark));
        p.drawText(QPoint(value.horizontalAdvance(value_) + kUnitGap, baseline), *unit_);
    }
    if (caption_) {
        const QFont font = captionFont();
        const QFontMetrics caption(font);
        p.setFont(font);
        p.setPen(Theme::secondary(dark));
        // The size hint has room for the whole caption, so it is cut short only when the widget is
        // narrower than that.
        const QString text = caption.elidedText(*caption_, Qt::ElideRight, width());
        p.drawText(QPoint(0, value.height() + kCaptionGap + caption.ascent()), text);
    }
}

StatItem::StatItem(const QString& label, const QString& value, std::optional<Hue> color, std::optional<QString> help,
                   QWidget* parent)
    : QWidget(parent) {
    Accessibility::combine(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* top = new QHBoxLayout();
    top->setSpacing(4);
    // The dot is made only here, so an item built without a colour stays without one.
    if (color) {
        dot_ = new ColorDot(*color, 7, this);
        top->addWidget(dot_, 0, Qt::AlignVCenter);
    }
    label_ = new Label(label, Theme::font(TextStyle::caption), Foreground::secondary, this);
    top->addWidget(label_, 1);
    column->addLayout(top);
    value_ = new Label(value, Theme::valueFont(), figureForeground(value), this);
    value_->setSingleLine(true, 0.8);
    column->addWidget(value_);
    setPlainToolTip(this, help.value_or(QString()));
    // Set directly, since showValue would return at once: the label already holds this value.
    setAccessibleName(label + QStringLiteral(": ") + value);
}

void StatItem::setValue(const QString& value) { showValue(this, label_, value_, value); }

void StatItem::setLabel(const QString& label) { label_->setTextIfChanged(label); }

// At least one column, because cell divides by this number.
StatGrid::StatGrid(int columns, QWidget* parent) : QWidget(parent), columns_(std::max(columns, 1)) {
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(24);
    grid_->setVerticalSpacing(12);
    grid_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

StatGrid::StatGrid(std::vector<Item> items, int columns, QWidget* parent) : StatGrid(columns, parent) {
    setItems(items);
}

// With 3 columns, index 7 lands in row 7 / 3 = 2, column 7 % 3 = 1, both counted from zero.
std::pair<int, int> StatGrid::cell(int index) const { return {index / columns_, index % columns_}; }

// Null for an index outside the grid. The pointer lasts only until setItems rebuilds the items.
StatItem* StatGrid::item(int index) const {
    return index >= 0 && index < static_cast<int>(widgets_.size()) ? widgets_[static_cast<size_t>(index)] : nullptr;
}

void StatGrid::setItems(const std::vector<Item>& items) {
    if (items == items_) return;
    // Labels and colours are fixed when an item is built here, so only a change of values can
    // reuse the widgets. The sizes are compared first because std::equal reads as many elements
    // from items_ as items has.
    const bool sameShape = items.size() == items_.size() &&
                           std::equal(items.begin(), items.end(), items_.begin(), [](const Item& a, const Item& b) {
                               return a.label == b.label && a.color == b.color;
                           });
    if (sameShape) {
        for (size_t i = 0; i < items.size(); ++i) widgets_[i]->setValue(items[i].value);
    } else {
        // Deleting a child widget also takes it out of its layout, so the new items go into an
        // empty grid.
        for (StatItem* w : widgets_) delete w;
        widgets_.clear();
        for (size_t i = 0; i < items.size(); ++i) {
            auto* w = new StatItem(items[i].label, items[i].value, items[i].color, std::nullopt, this);
            const auto [row, column] = cell(static_cast<int>(i));
            grid_->addWidget(w, row, column, Qt::AlignLeft | Qt::AlignTop);
            widgets_.push_back(w);
        }
    }
    items_ = items;
}

KeyValueRow::KeyValueRow(const QString& key, const QString& value, QWidget* parent) : QWidget(parent) {
    Accessibility::combine(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    key_ = new Label(key, Theme::font(TextStyle::callout), Foreground::secondary, this);
    row->addWidget(key_, 0, Qt::AlignVCenter);
    // The fixed 12 px keep key and value apart when the stretch after them has shrunk to nothing;
    // in a wider row the stretch pushes the value to the right edge.
    row->addSpacing(12);
    row->addStretch(1);
    value_ = new Label(value, Theme::font(TextStyle::callout), figureForeground(value), this);
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value_->setWordWrap(true);
    row->addWidget(value_, 0, Qt::AlignVCenter);
    setAccessibleName(key + QStringLiteral(": ") + value);
}

void KeyValueRow::setValue(const QString& value) { showValue(this, key_, value_, value); }

} // namespace quillmere

#include "moc_Figures.cpp"
