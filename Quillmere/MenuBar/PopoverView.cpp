/*
 * Makes the popover window: a header with the tab picker and an open button, over a stack of three
 * scrolling tabs. Snapshots from the model reach the current tab through refresh(), which does
 * nothing while the popover is hidden; showEvent() catches up. The chosen tab is kept in tab_ and
 * in the settings, and showTab() applies it to the picker and the stack. A theme change goes to
 * all three tabs, shown or not.
 */
#include "MenuBar/PopoverView.h"

#include <array>

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "App/AppModel.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/Logo.h"
#include "DesignSystem/SegmentedControl.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "MenuBar/PopoverAppsTab.h"
#include "MenuBar/PopoverDevTab.h"
#include "MenuBar/PopoverOverviewTab.h"
#include "MenuBar/PopoverPlacement.h"

namespace quillmere {

namespace {

// The order is shared by kTabs, the tabs array in the constructor and the cases in refresh(); a
// new tab must take the same position in each.
constexpr std::array<const char*, 3> kTabTitles{"Overview", "Apps", "Dev"};

int tabIndex(const std::string& tab) {
    for (size_t i = 0; i < PopoverView::kTabs.size(); ++i)
        if (tab == PopoverView::kTabs[i]) return static_cast<int>(i);
    return -1;
}

// The content moves under a new page widget, which the scroll area then owns. The page is resized
// with the viewport, so the rows follow its width and scroll vertically only.
QScrollArea* scroller(QWidget* content, const QString& name, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(page);
    // A little room under the header's hairline, so the first row does not touch it.
    layout->setContentsMargins(14, 6, 14, 14);
    layout->addWidget(content);
    area->setWidget(page);
    // A Tab stop while it scrolls, so the keys scroll what no control leads to (the insights);
    // the rows bring themselves into view.
    scrollStop(area, name, 8);
    return area;
}

} // namespace

PopoverView::PopoverView(AppModel& model, StatusBarController::ShowWindow showWindow, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), model_(model), showWindow_(std::move(showWindow)) {
    // A click on the tray icon that closes the popover must not reach the icon and open it again.
    setAttribute(Qt::WA_NoMouseReplay);
    setFixedSize(kWidth, kHeight);
    setWindowTitle(QStringLiteral("Quillmere"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(14, 12, 14, 12);
    header->setSpacing(10);
    header->addWidget(new LogoMark(30, this));
    std::vector<QString> titles;
    for (const char* title : kTabTitles) titles.push_back(QString::fromUtf8(title));
    picker_ = new SegmentedControl(std::move(titles), this);
    picker_->setAccessibleName(QStringLiteral("Tab"));
    picker_->setSegmentRole(QAccessible::PageTab);
    header->addWidget(picker_, 1);
    open_ = new Button(QString(), Button::Role::link, this);
    open_->setSymbol("arrow.up.forward.app");
    open_->setObjectName(QStringLiteral("openWindow"));
    open_->setAccessibleName(QStringLiteral("Open Quillmere"));
    setPlainToolTip(open_, QStringLiteral("Open Quillmere"));
    connect(open_, &Button::clicked, this, [this] {
        // No page is named here, unlike in the tabs, so the navigation's selection is left as it
        // is.
        if (showWindow_) showWindow_(std::nullopt);
    });
    header->addWidget(open_);
    layout->addLayout(header);

    // The parameter showWindow was moved into the member, so the tabs are given copies of
    // showWindow_.
    overview_ = new PopoverOverviewTab(model_, showWindow_, this);
    apps_ = new PopoverAppsTab(model_, showWindow_, this);
    dev_ = new PopoverDevTab(model_, showWindow_, this);
    body_ = new QStackedWidget(this);
    const std::array<QWidget*, 3> tabs{overview_, apps_, dev_};
    for (size_t i = 0; i < tabs.size(); ++i) body_->addWidget(scroller(tabs[i], QString::fromUtf8(kTabTitles[i]), body_));
    layout->addWidget(body_, 1);

    connect(picker_, &SegmentedControl::chosen, this, [this](int index) { selectTab(kTabs[static_cast<size_t>(index)]); });
    // Only what the open popover shows follows the ticks.
    connect(&model_, &AppModel::snapshotApplied, this, &PopoverView::refresh);
    connect(&Theme::shared(), &Theme::changed, this, &PopoverView::restyle);

    // The stored tab, whatever it holds: a value naming no tab shows the overview.
    tab_ = model_.settings().popoverTab();
    showTab();
    // showTab() refreshes nothing while the window is still hidden, so this call gives the tabs
    // their first content.
    restyle();
}

// The setting is written only on a real change, so an unknown stored name stays as it is until
// another tab is chosen.
void PopoverView::selectTab(const std::string& tab) {
    if (tab == tab_) return;
    tab_ = tab;
    model_.settings().setPopoverTab(tab_);
    showTab();
}

void PopoverView::showTab() {
    const int index = tabIndex(tab_);
    picker_->setCurrent(index);
    // An unknown name gives -1: the picker receives it unchanged, while the stack falls back to
    // page 0, the overview.
    body_->setCurrentIndex(index < 0 ? 0 : index);
    refresh();
}

void PopoverView::refresh() {
    if (!isVisible()) return;
    switch (body_->currentIndex()) {
    case 1: apps_->refresh(); break;
    case 2: dev_->refresh(); break;
    default: overview_->refresh(); break;
    }
}

// Bypasses the visibility check in refresh(), because a hidden tab would otherwise keep widgets
// made for the old theme.
void PopoverView::restyle() {
    overview_->restyle();
    apps_->restyle();
    dev_->restyle();
    update();
}

void PopoverView::showUnder(const QRect& anchor) {
    const QPoint cursor = QCursor::pos();
    // The screen is the one holding the middle of the tray icon, or the cursor when the anchor is
    // empty. With no screen at all, the area equals the popup's own size at 0, 0, and place()
    // returns 0, 0.
    const QPoint probe = anchor.isEmpty() ? cursor : anchor.center();
    QScreen* screen = QGuiApplication::screenAt(probe);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size());
    // Moved before show(), so the popover first appears in its place.
    move(PopoverPlacement::place(anchor, cursor, size(), area));
    show();
    raise();
    activateWindow();
}

void PopoverView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

// A Qt::Popup window also closes itself on a click outside, so the model is told here, where every
// way of hiding passes.
void PopoverView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    model_.setPopoverVisible(false);
}

void PopoverView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool dark = Theme::shared().isDark();
    painter.fillRect(rect(), AmbientBackdrop::color(dark, Theme::shared().windowBackground()));
    painter.setPen(Theme::withAlpha(Theme::primary(dark), 0.15));
    // The half-pixel inset puts the one-pixel pen on pixel centres, so the border stays sharp and
    // inside the window.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    // The header band ends in a hairline above the scrolling tab.
    painter.fillRect(QRectF(0, body_->y() - 1, width(), 1), Theme::withAlpha(Theme::primary(dark), 0.08));
}

} // namespace quillmere

#include "moc_PopoverView.cpp"
