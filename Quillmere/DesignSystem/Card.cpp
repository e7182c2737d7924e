/*
 * Stacks an optional header row over a glass panel and sends added content into that panel. The
 * constructor builds the fixed parts once; later calls change stretch factors, visibility, text or
 * hover state on them, and the chevron is the one piece made on demand. Without a title there is
 * no header, so setTitle does nothing and no chevron appears. Pointer enter and leave events on
 * the card are passed on to the panel's hover state.
 */
#include "DesignSystem/Card.h"

#include <QAbstractItemView>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "DesignSystem/Surface.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

Card::Card(std::optional<QString> title, std::optional<std::string> symbol, QWidget* trailing, bool wide, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), wide_(wide) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (title) {
        header_ = new QWidget(this);
        // As tall as a badge, so panels of one row start level whatever their headers carry.
        header_->setMinimumHeight(22);
        auto* line = new QHBoxLayout(header_);
        line->setContentsMargins(4, 0, 4, 0);
        line->setSpacing(8);
        title_ = new Label(*title, Theme::systemFont(14, QFont::DemiBold), Foreground::primary, header_);
        title_->setSingleLine(true);
        line->addWidget(title_, 1, Qt::AlignVCenter);
        if (trailing) line->addWidget(trailing, 0, Qt::AlignVCenter);
        column->addWidget(header_);
    } else if (trailing) {
        trailing->setParent(this); // owned, never shown without a title
        trailing->hide();
    }
    panel_ = new GlassPanel(GlassShape::rounded(16), std::nullopt, false, this);
    // Holds two items in a fixed order, the content layout at index 0 and the spacer at index 1.
    // setContentFillsHeight addresses them by these indexes, so anything inserted before them
    // would break it.
    inner_ = new QVBoxLayout(panel_);
    inner_->setContentsMargins(14, 12, 14, 12);
    inner_->setSpacing(0);
    content_ = new QVBoxLayout();
    content_->setSpacing(12);
    inner_->addLayout(content_);
    inner_->addStretch(1); // content at the top when the row is taller
    column->addWidget(panel_, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void Card::addContent(QWidget* widget, int stretch) {
    // A list takes the focus as a whole: it is named by its card unless it has a name of its own.
    if (title_ && widget->accessibleName().isEmpty() && qobject_cast<QAbstractItemView*>(widget))
        widget->setAccessibleName(title_->text());
    content_->addWidget(widget, stretch);
}
void Card::addContent(QLayout* layout, int stretch) { content_->addLayout(layout, stretch); }

// Moves the spare height from the spacer to the content by swapping their stretch factors from 0
// and 1 to 1 and 0.
void Card::setContentFillsHeight() {
    inner_->setStretch(0, 1);
    inner_->setStretch(1, 0);
}

// Can be called repeatedly: the chevron is made on the first call with true and afterwards just
// shown or hidden. A card without a header still gets the hover behaviour, but opensPage() stays
// false for it because that reads the chevron.
void Card::setOpensPage(bool opens) {
    panel_->setInteractive(opens);
    panel_->setHoverTrackedByParent(opens);
    setAttribute(Qt::WA_Hover, opens);
    if (opens && !chevron_ && header_) {
        chevron_ = Symbols::themedLabel("chevron.right", [] { return Theme::shared().tertiary(); }, 10, header_);
        chevron_->setFixedSize(10, 10);
        // Mouse events over the chevron go to what lies beneath it, so the symbol leaves no dead
        // spot in the header.
        chevron_->setAttribute(Qt::WA_TransparentForMouseEvents);
        static_cast<QHBoxLayout*>(header_->layout())->addWidget(chevron_, 0, Qt::AlignVCenter);
    }
    if (chevron_) chevron_->setVisible(opens);
}

void Card::enterEvent(QEnterEvent* event) {
    panel_->setHovered(true);
    QWidget::enterEvent(event);
}

void Card::leaveEvent(QEvent* event) {
    panel_->setHovered(false);
    QWidget::leaveEvent(event);
}

void Card::setTitle(const QString& title) {
    if (title_) title_->setTextIfChanged(title);
}

} // namespace quillmere

#include "moc_Card.cpp"
