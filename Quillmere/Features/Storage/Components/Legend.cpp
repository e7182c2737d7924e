/*
 * Paints capacity segments as a grid of dots, labels and sizes that reflows with the width. New
 * items become entries through the presenter, and the entries feed the painting, the tooltips and
 * the spoken name. One function places each entry for a given width, so what is drawn and what the
 * pointer finds agree. The height follows from the column count, so the layout is told whenever
 * that count or the number of entries changes.
 */
#include "Features/Storage/Components/Legend.h"

#include <cmath>

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include "DesignSystem/Clickable.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Storage/Components/KindColor.h"

namespace quillmere {

namespace P = LegendPresenter;

namespace {

constexpr double kDot = 9;
constexpr double kDotGap = 7;

const QFont& labelFont() {
    static const QFont font = Theme::font(TextStyle::callout);
    return font;
}
const QFont& sizeFont() {
    static const QFont font = Theme::font(TextStyle::caption);
    return font;
}

} // namespace

Legend::Legend(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag the layout would not ask heightForWidth, and the height could not follow
    // the number of columns.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    Accessibility::combine(this); // painted text, heard as the words it shows
}

void Legend::setItems(const std::vector<CapacitySegment>& items, std::optional<uint64_t> total) {
    auto entries = P::entries(items, total);
    // Equal entries end here, so setting the same items again neither repaints nor renames the
    // widget.
    if (entries == entries_) return;
    // Only the number of entries can alter the row count; changed labels or sizes need just a
    // repaint.
    const bool resized = entries.size() != entries_.size();
    entries_ = std::move(entries);
    QStringList spoken;
    for (const auto& e : entries_) spoken << qs(e.label + " " + e.size);
    Accessibility::setName(this, spoken.join(QStringLiteral(", ")));
    if (resized) updateGeometry();
    update();
}

int Legend::columns() const { return P::columns(width()); }

double Legend::rowHeight() const {
    // An entry is two text lines high, label over size, and never lower than its dot.
    return std::max(kDot, QFontMetricsF(labelFont()).height() + QFontMetricsF(sizeFont()).height());
}

int Legend::heightForWidth(int width) const {
    const int rows = P::rows(entries_.size(), P::columns(width));
    // With no rows the formula below would count minus one spacing and give a negative height.
    if (rows == 0) return 0;
    return static_cast<int>(std::ceil(rows * rowHeight() + (rows - 1) * P::kRowSpacing));
}

QSize Legend::sizeHint() const {
    // The height must match the width in the same hint, so it is worked out for w and not for the
    // present width, which may be narrower.
    const int w = std::max(width(), static_cast<int>(P::kMinimumColumn));
    return {w, heightForWidth(w)};
}

QSize Legend::minimumSizeHint() const { return {static_cast<int>(P::kMinimumColumn) / 2, heightForWidth(width())}; }

// Entries fill the grid row by row: with 3 columns, index 4 lands in row 1, column 1, both counted
// from 0. The gaps are taken off the width before it is shared out, so columns and gaps together
// span it. It divides by the column count, so P::columns must give at least 1.
QRectF Legend::entryRect(size_t index, int width) const {
    const int cols = P::columns(width);
    const double columnWidth = std::max(0.0, (width - (cols - 1) * P::kColumnSpacing) / cols);
    const double row = static_cast<double>(index / static_cast<size_t>(cols));
    const double column = static_cast<double>(index % static_cast<size_t>(cols));
    return {column * (columnWidth + P::kColumnSpacing), row * (rowHeight() + P::kRowSpacing), columnWidth, rowHeight()};
}

QRect Legend::entryRect(size_t index) const { return entryRect(index, width()).toAlignedRect(); }

void Legend::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Another column count changes the rows, and with them the height the layout must give.
    const int cols = P::columns(width());
    // A resize that keeps the column count keeps the height too, so the layout is disturbed only
    // when the count changes.
    if (cols != columns_) {
        columns_ = cols;
        updateGeometry();
    }
}

bool Legend::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (!entryRect(i, width()).contains(help->pos())) continue;
            // An entry without a tooltip ends the search and, like a point in a gap, falls through
            // to hideText, so a neighbour's tooltip does not linger.
            if (entries_[i].tooltip.empty()) break;
            QToolTip::showText(help->globalPos(), qs(entries_[i].tooltip).toHtmlEscaped(), this);
            return true;
        }
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void Legend::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::darkFor(this);
    const QFontMetricsF labelMetrics(labelFont()), sizeMetrics(sizeFont());
    for (size_t i = 0; i < entries_.size(); ++i) {
        const auto& e = entries_[i];
        const QRectF box = entryRect(i, width());
        p.setPen(Qt::NoPen);
        p.setBrush(mark(e.color, dark));
        p.drawEllipse(QRectF(box.x(), box.center().y() - kDot / 2, kDot, kDot));
        const double textX = box.x() + kDot + kDotGap;
        // The text starts 16 pixels into the box, after the dot's 9 and the gap's 7; a narrower
        // column would give a negative width, so it stops at 0.
        const double textWidth = std::max(0.0, box.right() - textX);
        // Label and size are centred as one block on the dot's middle: with line heights of 18 and
        // 14 the label starts 16 above it.
        const double top = box.center().y() - (labelMetrics.height() + sizeMetrics.height()) / 2;
        p.setFont(labelFont());
        p.setPen(Theme::primary(dark));
        p.drawText(QRectF(textX, top, textWidth, labelMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   labelMetrics.elidedText(qs(e.label), Qt::ElideRight, textWidth));
        p.setFont(sizeFont());
        p.setPen(Theme::secondary(dark));
        p.drawText(QRectF(textX, top + labelMetrics.height(), textWidth, sizeMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   sizeMetrics.elidedText(qs(e.size), Qt::ElideRight, textWidth));
    }
}

} // namespace quillmere

#include "moc_Legend.cpp"
