#include "DesignSystem/PageScaffold.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include "DesignSystem/Card.h"
#include "DesignSystem/CardGrid.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/FocusHandOff.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/IconChip.h"
#include "DesignSystem/MinimalScroller.h"
#include "DesignSystem/PageRegistry.h"
#include "DesignSystem/Spinner.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

PageScaffold::PageScaffold(PageRegistry* registry, std::vector<std::string> keys, PageHeader header, PageOptions options,
                           QWidget* parent)
    : QWidget(parent), registry_(registry), keys_(std::move(keys)), options_(std::move(options)) {
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* headerBox = new QWidget(this);
    headerBox->setFixedHeight(62);
    header_ = new QHBoxLayout(headerBox);
    header_->setContentsMargins(16, 10, 16, 0);
    header_->setSpacing(12);
    header_->addWidget(new IconChip(header.symbol, header.tile, 30, headerBox), 0, Qt::AlignVCenter);
    title_ = new Label(header.title, Theme::systemFont(17, QFont::Bold), Foreground::primary, headerBox);
    title_->setSingleLine(true);
    // The page's name is never cut: a narrow window squeezes the accessory instead.
    title_->setMinimumWidth(title_->sizeHint().width());
    // The page's heading, where the keyboard lands in a page opened from the sidebar's search.
    Accessibility::combine(title_, QAccessible::Heading);
    FocusHandOff::outcomeLine(title_);
    header_->addWidget(title_, 0, Qt::AlignVCenter);
    header_->addStretch(1);
    header_->addSpacing(12);
    column->addWidget(headerBox);

    subtitle_ = new Label(options_.subtitle.value_or(QString()), Theme::systemFont(13), Foreground::secondary);
    subtitle_->setSingleLine(true);
    subtitle_->setContentsMargins(4, 0, 4, 0);
    subtitle_->setVisible(options_.subtitle.has_value());

    QWidget* bodyHost = nullptr;
    if (options_.fitsWindow) {
        bodyHost = new QWidget(this);
        column->addWidget(bodyHost, 1);
    } else {
        scroll_ = new QScrollArea(this);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setWidgetResizable(true);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->viewport()->setAutoFillBackground(false);
        scroll_->setAutoFillBackground(false);
        bodyHost = new QWidget();
        scroll_->setWidget(bodyHost);
        bodyHost->setAutoFillBackground(false); // setWidget turns it on; the backdrop must show through
        MinimalScroller::apply(scroll_);
        // A Tab stop while it scrolls, so the keys scroll a page with nothing to focus in it; heard
        // as the page as the focus lands on it.
        scrollStop(scroll_, header.title, 16);
        column->addWidget(scroll_, 1);
    }
    body_ = new QVBoxLayout(bodyHost);
    body_->setContentsMargins(20, 4, 20, 20);
    body_->setSpacing(16);
    subtitle_->setParent(bodyHost);
    subtitle_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    body_->addWidget(subtitle_);
    measuring_ = new QWidget(bodyHost);
    measuring_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* line = new QHBoxLayout(measuring_);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(new Spinner(measuring_), 0, Qt::AlignVCenter);
    line->addWidget(new Label(QStringLiteral("Measuring the first sample…"), Theme::font(TextStyle::body),
                              Foreground::secondary, measuring_),
                    0, Qt::AlignVCenter);
    line->addStretch(1);
    body_->addWidget(measuring_);
    if (!options_.fitsWindow) {
        grid_ = new CardGridLayout(options_.gridMinimum, 16);
        body_->addLayout(grid_);
    } else {
        measuring_->hide(); // until a page says it waits for data
    }
    // Takes the room a hidden content leaves, so the lines above stay at the top.
    body_->addStretch(options_.fitsWindow ? 0 : 1);
}

PageScaffold::~PageScaffold() { unregisterKeys(); }

void PageScaffold::setAccessory(QWidget* accessory) {
    if (accessory_) accessory_->deleteLater();
    accessory_ = accessory;
    if (!accessory) return;
    header_->addWidget(accessory, 0, Qt::AlignVCenter);
    // Tab reaches the header's controls before the page body, as they stand on screen; the
    // accessory may be one control itself.
    QWidget* last = accessory->focusPolicy() & Qt::TabFocus ? accessory : nullptr;
    for (QWidget* w = accessory->nextInFocusChain(); accessory->isAncestorOf(w); w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus) last = w;
    if (scroll_ && last) setTabOrder(last, scroll_);
}

void PageScaffold::setSubtitle(const std::optional<QString>& subtitle) {
    options_.subtitle = subtitle;
    subtitle_->setTextIfChanged(subtitle.value_or(QString()));
    subtitle_->setVisible(subtitle.has_value());
}

void PageScaffold::addCard(Card* card) { addCard(card, card->span()); }

void PageScaffold::addCard(QWidget* widget, CardSpan span) {
    if (!grid_) return;
    grid_->addWidget(widget, span);
}

void PageScaffold::setContent(QWidget* content) {
    if (!options_.fitsWindow) return;
    if (content_) content_->deleteLater();
    content_ = content;
    body_->insertWidget(body_->count() - 1, content, 1); // before the closing stretch
    content_->setVisible(!waiting_);
}

// Scrolling pages keep their cards under the line; a page that fits the window shows the line
// instead of its content.
void PageScaffold::setHasFirstSample(bool has) {
    waiting_ = !has;
    measuring_->setVisible(!has);
    if (content_) content_->setVisible(has);
}

void PageScaffold::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    AmbientBackdrop::paint(painter, rect(), Theme::shared().isDark(), palette().color(QPalette::Window));
}

void PageScaffold::showEvent(QShowEvent* event) {
    registerKeys();
    QWidget::showEvent(event);
    if (stale_) {
        stale_ = false;
        refresh();
    }
}

// Only a page on screen follows the ticks; a hidden one catches up once when it shows again.
void PageScaffold::requestRefresh() {
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    stale_ = false;
    refresh();
}

// A spontaneous hide (the window minimised or unmapped) keeps the keys: the window's visibility is
// reported on its own, and the matching spontaneous show must not register a second time.
void PageScaffold::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) unregisterKeys();
    QWidget::hideEvent(event);
}

void PageScaffold::registerKeys() {
    if (registered_ || !registry_) return;
    registered_ = true;
    for (const std::string& key : keys_) registry_->registerPage(key);
}

void PageScaffold::unregisterKeys() {
    if (!registered_ || !registry_) return;
    registered_ = false;
    for (const std::string& key : keys_) registry_->unregisterPage(key);
}

} // namespace quillmere

#include "moc_PageScaffold.cpp"
