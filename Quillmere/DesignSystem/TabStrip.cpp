/*
 * Builds a row of checkable buttons inside a scroll area and keeps them in step with a list of
 * tabs and a current index. Changes go through setCurrent or setBadge, which alter the strip's own
 * state and then call refresh to hand each button its tab and whether it is chosen. A user's click
 * takes the same route and afterwards emits chosen. The buttons paint themselves, while the row
 * behind them paints the shared glass from the first and last button's geometry. Two accessible
 * classes present the strip as a tab list and its buttons as page tabs.
 */
#include "DesignSystem/TabStrip.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "DesignSystem/Clickable.h"
#include "DesignSystem/Focus/PressKeys.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

constexpr int kPadX = 12;
constexpr int kPadY = 6;
constexpr int kGap = 6;
constexpr int kSymbol = 13;
constexpr int kBadgePadX = 6;
constexpr int kBadgePadY = 1;
constexpr int kSpacing = 2;
constexpr int kCapsulePad = 3; // the glass capsule around the tabs
constexpr double kChosenWash = 0.14;

QFont titleFont(bool chosen) { return Theme::systemFont(13, chosen ? QFont::DemiBold : QFont::Normal); }
QFont badgeFont() { return Theme::font(TextStyle::caption2, QFont::DemiBold); }

} // namespace

// The checked state stands for "chosen" and is kept in step by set(). The focus policy lets the
// Tab key reach the button while a mouse click leaves the focus where it was.
TabStripButton::TabStripButton(TabStrip::Tab tab, QWidget* parent) : QAbstractButton(parent), tab_(std::move(tab)) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCheckable(true);
    describe();
}

void TabStripButton::set(const TabStrip::Tab& tab, bool chosen) {
    if (tab == tab_ && chosen == isChecked()) return;
    // Compared before tab_ is overwritten. A change of the chosen state alone needs no new layout,
    // because sizeHint always measures the bold title.
    const bool resized = tab.title != tab_.title || tab.badge != tab_.badge;
    tab_ = tab;
    if (chosen != isChecked()) {
        setChecked(chosen);
        // The event names only the state that changed, not its new value; a listener reads that
        // from TabAccessible::state(), so setChecked has to come first.
        QAccessible::State selected;
        selected.selected = true;
        QAccessibleStateChangeEvent event(this, selected);
        QAccessible::updateAccessibility(&event);
    }
    describe();
    if (resized) updateGeometry();
    update();
}

// Sized for the bold title whether chosen or not, so choosing a tab moves none of the others.
QSize TabStripButton::sizeHint() const {
    const QFontMetrics title(titleFont(true));
    // The same parts are added up in contentWidth and stepped through in paintEvent, so a change
    // to one needs the other two. A bold title 43 wide with a symbol and no badge gives 24 + 43 +
    // 19 = 86.
    int w = kPadX * 2 + title.horizontalAdvance(tab_.title);
    if (!tab_.symbol.empty()) w += kSymbol + kGap;
    int h = title.height();
    if (tab_.badge) {
        const QFontMetrics badge(badgeFont());
        w += kGap + badge.horizontalAdvance(*tab_.badge) + 2 * kBadgePadX;
        h = std::max(h, badge.height() + 2 * kBadgePadY);
    }
    return {w, h + 2 * kPadY};
}

void TabStripButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::darkFor(this);
    const bool chosen = isChecked();
    const QColor accent = Theme::color(Hues::accent, dark);
    const QRectF box(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    if (chosen) p.fillPath(capsule, Theme::withAlpha(accent, kChosenWash));
    else if (underMouse()) p.fillPath(capsule, Theme::withAlpha(Theme::primary(dark), 0.05));
    const QColor ink = chosen ? Theme::text(Hues::accent, dark) : Theme::primary(dark);
    const QFont title = titleFont(chosen);
    const QFontMetrics fm(title);
    // Centred as a block: the regular title is narrower than the bold one the tab is sized for.
    int x = (width() - contentWidth(fm)) / 2;
    if (!tab_.symbol.empty()) {
        p.drawPixmap(x, (height() - kSymbol) / 2, Symbols::pixmap(tab_.symbol, ink, kSymbol, devicePixelRatioF()));
        x += kSymbol + kGap;
    }
    p.setFont(title);
    p.setPen(ink);
    // drawText takes the baseline, hence the ascent added to the top of the centred line.
    p.drawText(QPoint(x, (height() - fm.height()) / 2 + fm.ascent()), tab_.title);
    x += fm.horizontalAdvance(tab_.title);
    if (tab_.badge) {
        x += kGap;
        const QFontMetrics bm(badgeFont());
        const QRectF pill(x, (height() - bm.height() - 2 * kBadgePadY) / 2.0, bm.horizontalAdvance(*tab_.badge) + 2 * kBadgePadX,
                          bm.height() + 2 * kBadgePadY);
        QPainterPath badge;
        badge.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        p.fillPath(badge, Theme::withAlpha(accent, Theme::kWashOpacity));
        p.setFont(badgeFont());
        p.setPen(Theme::text(Hues::accent, dark));
        p.drawText(pill, Qt::AlignCenter, *tab_.badge);
    }
    // keyboardFocus_ keeps its value when the focus leaves, so hasFocus() is what takes the ring
    // away.
    if (hasFocus() && keyboardFocus_) {
        p.setPen(QPen(Theme::focusEdge(dark), 2));
        p.setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on its path; moving the path in by 1 keeps the whole
        // stroke inside the widget, and the radius shrinks by the same 1 to stay concentric.
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), box.height() / 2 - 1, box.height() / 2 - 1);
    }
}

void TabStripButton::focusInEvent(QFocusEvent* event) {
    keyboardFocus_ = showsRing(event->reason(), keyboardFocus_);
    QAbstractButton::focusInEvent(event);
}

void TabStripButton::keyPressEvent(QKeyEvent* event) {
    // Keys that returnPresses does not take go on to the base class, which presses on Space.
    if (!PressKeys::returnPresses(this, event)) QAbstractButton::keyPressEvent(event);
}

// Takes the metrics of the title as it is drawn, regular or bold, where sizeHint always uses bold.
// The outer padding is left out, since paintEvent centres the result.
int TabStripButton::contentWidth(const QFontMetrics& title) const {
    int w = title.horizontalAdvance(tab_.title);
    if (!tab_.symbol.empty()) w += kSymbol + kGap;
    if (tab_.badge) w += kGap + QFontMetrics(badgeFont()).horizontalAdvance(*tab_.badge) + 2 * kBadgePadX;
    return w;
}

void TabStripButton::describe() {
    // A tab "Data" with the badge "1.2 GB" is named "Data, 1.2 GB". Both parts can change, so
    // set() calls this again.
    Accessibility::setName(this, tab_.title + (tab_.badge ? QStringLiteral(", ") + *tab_.badge : QString()));
}

namespace {

// A screen reader hears the tabs as page tabs, the chosen one selected, rather than as the check
// boxes a checkable button would be.
class TabAccessible : public QAccessibleWidget {
public:
    explicit TabAccessible(QAbstractButton* tab) : QAccessibleWidget(tab, QAccessible::PageTab) {}

    QAccessible::State state() const override {
        // Starts from the widget's own state, so focus and disabled are still reported.
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = false;
        s.checked = false;
        s.selectable = true;
        s.selected = button()->isChecked();
        return s;
    }
    // The plain widget interface offers no press action, so it is added here and carried out in
    // doAction through click(), which emits clicked just as the mouse does.
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& action) override {
        if (action == pressAction()) button()->click();
        else QAccessibleWidget::doAction(action);
    }

private:
    // The cast holds because the constructor accepts nothing but a QAbstractButton.
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

class TabListAccessible : public QAccessibleWidget {
public:
    explicit TabListAccessible(QWidget* strip) : QAccessibleWidget(strip, QAccessible::PageTabList) {}
};

} // namespace

// The tabs' row, on its glass capsule as wide as the tabs (the rest of the row stays clear).
class TabStrip::Row : public QWidget {
public:
    Row(TabStrip& strip, QWidget* parent) : QWidget(parent), strip_(strip) {}

protected:
    // A badge that comes or goes moves the tabs after it; the capsule behind them is drawn anew
    // whole, or the part Qt repaints where they moved would stand beside the old capsule's end.
    bool event(QEvent* event) override {
        const bool done = QWidget::event(event);
        if (event->type() == QEvent::LayoutRequest) update();
        return done;
    }

    void paintEvent(QPaintEvent*) override {
        // front() and back() are undefined on an empty vector, so a strip without tabs draws no
        // glass.
        if (strip_.capsules_.empty()) return;
        QPainter p(this);
        const QRect first = strip_.capsules_.front()->geometry(), last = strip_.capsules_.back()->geometry();
        const QRectF glass = QRectF(first.united(last)).adjusted(-kCapsulePad, -kCapsulePad, kCapsulePad, kCapsulePad);
        Glass::paint(p, glass, GlassShape::pill(), std::nullopt, false, Theme::darkFor(this));
    }

private:
    TabStrip& strip_;
};

TabStrip::TabStrip(std::vector<Tab> tabs, QWidget* parent) : QScrollArea(parent), tabs_(std::move(tabs)) {
    Accessibility::hearAs<TabStrip, TabListAccessible>();
    Accessibility::hearAs<TabStripButton, TabAccessible>();
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus); // the tabs are the Tab stops
    keepFocusInView(this, kCapsulePad); // in a narrow window a tab may sit beyond the edge
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    auto* row = new Row(*this, this);
    auto* layout = new QHBoxLayout(row);
    // These margins leave room for the glass, which paintEvent extends by the same amount beyond
    // the outer tabs; smaller ones would clip it.
    layout->setContentsMargins(kCapsulePad, kCapsulePad, kCapsulePad, kCapsulePad);
    layout->setSpacing(kSpacing);
    for (size_t i = 0; i < tabs_.size(); ++i) {
        auto* capsule = new TabStripButton(tabs_[i], row);
        // Being checkable, the button has already toggled itself when clicked arrives, so a click
        // on the current tab unchecks it. setCurrent puts that right through refresh. It also runs
        // before the signal, so a listener finds current() already updated.
        connect(capsule, &QAbstractButton::clicked, this, [this, index = static_cast<int>(i)] {
            setCurrent(index);
            emit chosen(index);
        });
        layout->addWidget(capsule, 0, Qt::AlignVCenter);
        // capsules_ runs parallel to tabs_, same length and order. The pointers own nothing: the
        // buttons belong to the row.
        capsules_.push_back(capsule);
    }
    // Takes up the spare width, so the tabs stay together at the start of a wide row.
    layout->addStretch(1);
    setWidget(row);
    row->setAutoFillBackground(false); // setWidget turns it on; the strip stands on the page
    connect(&Theme::shared(), &Theme::changed, this, [this] {
        widget()->update();
        for (auto* c : capsules_) c->update();
    });
    // Has to follow setWidget, because refresh calls widget()->update().
    refresh();
}

void TabStrip::setCurrent(int index) {
    // Any index out of range means no tab is chosen: with three tabs, 3 and -7 both become -1.
    // Nothing is emitted here.
    if (index < -1 || index >= count()) index = -1;
    current_ = index;
    refresh();
    // Comes after refresh so the buttons already show the new choice; in a narrow strip this
    // scrolls the tab into view.
    if (index >= 0) ensureWidgetVisible(capsules_[static_cast<size_t>(index)], 0, 0);
}

void TabStrip::setBadge(int index, std::optional<QString> badge) {
    if (index < 0 || index >= count() || tabs_[static_cast<size_t>(index)].badge == badge) return;
    tabs_[static_cast<size_t>(index)].badge = std::move(badge);
    refresh();
}

// Passes the state to every button; set() returns early for those that did not change. The height
// is measured after set(), so a badge just added counts, and the tallest tab decides it.
void TabStrip::refresh() {
    int height = 0;
    for (size_t i = 0; i < capsules_.size(); ++i) {
        capsules_[i]->set(tabs_[i], static_cast<int>(i) == current_);
        height = std::max(height, capsules_[i]->sizeHint().height());
    }
    setFixedHeight(height + 2 * kCapsulePad);
    widget()->update();
}

QAbstractButton* TabStrip::tabButton(int index) const {
    return index >= 0 && index < count() ? capsules_[static_cast<size_t>(index)] : nullptr;
}

// Asks for the full width of the row, with the height that refresh fixed.
QSize TabStrip::sizeHint() const { return {widget()->sizeHint().width(), height()}; }

// Much narrower than the tabs may need, so a layout can squeeze the strip and let it scroll.
QSize TabStrip::minimumSizeHint() const { return {100, height()}; }

} // namespace quillmere
