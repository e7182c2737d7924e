/*
 * Draws a row of equal-width choices, handles their mouse and keyboard input, and describes each
 * one to screen readers although only the control itself is a widget. Clicks, arrow keys and a
 * reader's press go through choose(), which calls setCurrent() and then emits chosen if the index
 * moved; setCurrent() stores the index, announces the old and new segments and repaints. Painting,
 * hit testing and the accessible rectangles take their geometry from segmentRect(), so they agree.
 * The accessible classes keep no copy of the selection and read it from the control on each query.
 */
#include "DesignSystem/SegmentedControl.h"

#include <cmath>

#include <QKeyEvent>
#include <QPointer>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "DesignSystem/Access/ChildFocus.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/ControlEdge.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

constexpr int kHeight = 26;
constexpr int kInset = 2; // between the track and the raised segment
constexpr int kPadX = 12;
constexpr double kRadius = 7;

// One segment to a screen reader: it has no widget of its own, so the control's interface makes
// and registers one per segment and removes them with itself.
class SegmentAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    SegmentAccessible(SegmentedControl* control, int index) : control_(control), index_(index) {}

    // A reader may keep this interface after the widget is gone; the QPointer is null by then, so
    // this returns false instead of following a dead pointer. Only the upper bound is tested,
    // since child() never passes a negative index.
    bool isValid() const override { return control_ && index_ < control_->count(); }
    // No QObject stands behind a segment, so Qt cannot look its interface up by object; the group
    // registers it and finds it again by id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return parent() ? parent()->window() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(control_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        // title() uses at(), which throws on a bad index, so validity is tested first.
        return t == QAccessible::Name && isValid() ? control_->title(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        // segmentRect() is in the control's coordinates while readers expect screen ones, so the
        // corner is mapped and the size kept.
        const QRect r = control_->segmentRect(index_);
        return QRect(control_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return control_ ? control_->segmentRole() : QAccessible::RadioButton; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const bool chosen = control_->current() == index_;
        // The same choice is reported under the flag that suits the role: tabs are selected, radio
        // buttons are checked.
        if (role() == QAccessible::PageTab) {
            s.selectable = true;
            s.selected = chosen;
        } else {
            s.checkable = true;
            s.checked = chosen;
        }
        s.invisible = !control_->isVisible();
        s.disabled = !control_->isEnabled();
        s.focusable = true;
        // The real focus sits on the control, so the chosen segment stands in for it and the
        // others report none.
        s.focused = chosen && control_->hasFocus();
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The action interface is a second base at its own address in the object, so the pointer
        // must come from a cast to that base, not from this directly.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        // Goes through choose() so that a reader's press emits chosen as a click does. choose()
        // does not look at the enabled state, so it is tested here.
        if (action == pressAction() && isValid() && control_->isEnabled()) control_->choose(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<SegmentedControl> control_;
    int index_;
};

class SegmentedAccessible : public QAccessibleWidget {
public:
    // The group's role is settled once, here, while segments ask for theirs on every query. Set
    // the segment role before a reader first asks for this interface, or the two will not match.
    explicit SegmentedAccessible(SegmentedControl* control)
        : QAccessibleWidget(control, control->segmentRole() == QAccessible::PageTab ? QAccessible::PageTabList
                                                                                      : QAccessible::Grouping) {}
    ~SegmentedAccessible() override {
        for (QAccessible::Id id : segments_) QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Description) return Accessibility::plainText(QAccessibleWidget::text(t));
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return control()->count(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        // Interfaces are made on first request and found again by id, so repeated calls return the
        // same one. With three titles, a first child(2) grows the list to three zeros and fills
        // only the last; zero marks a segment not made yet.
        if (segments_.size() < static_cast<size_t>(childCount())) segments_.resize(static_cast<size_t>(childCount()), 0);
        QAccessible::Id& id = segments_[static_cast<size_t>(index)];
        if (id == 0) id = QAccessible::registerAccessibleInterface(new SegmentAccessible(control(), index));
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (size_t i = 0; i < segments_.size(); ++i)
            if (segments_[i] != 0 && QAccessible::accessibleInterface(segments_[i]) == child) return static_cast<int>(i);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // The point arrives in screen coordinates. Unlike segmentAt(), this leaves out the inset
        // above and below the segments, so a point there yields null.
        const QPoint local = control()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < control()->count(); ++i)
            if (control()->segmentRect(i).contains(local)) return child(i);
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        return control()->hasFocus() && control()->current() >= 0 ? child(control()->current()) : nullptr;
    }

private:
    SegmentedControl* control() const { return static_cast<SegmentedControl*>(widget()); }
    // Mutable because the const child() fills it on demand; slot i belongs to segment i.
    mutable std::vector<QAccessible::Id> segments_;
};

} // namespace

SegmentedControl::SegmentedControl(std::vector<QString> titles, QWidget* parent)
    : QWidget(parent), titles_(std::move(titles)) {
    Accessibility::hearAs<SegmentedControl, SegmentedAccessible>();
    // A reader hears the chosen segment take the focus, not the control.
    ChildFocus::apply(this, [this] { return current_; });
    // Tab reaches the control but a click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    // Without tracking, move events come only while a button is held, and the hover fill would not
    // follow the pointer.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setFont(Theme::font(TextStyle::callout, QFont::Medium));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // paintEvent() looks the colours up each time, so a repaint is enough to take on a changed
    // theme.
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void SegmentedControl::setCurrent(int index) {
    // An index out of range clears the choice: with three segments, 3 and -5 both become -1.
    if (index < -1 || index >= count()) index = -1;
    if (index == current_) return;
    const int before = current_;
    // Stored before either announcement, since announce() compares against it: the old segment
    // then no longer matches and only the new one is given the focus.
    current_ = index;
    announce(before);
    announce(current_);
    update();
}

// The segments' states changed; with the focus on the control, the chosen one takes it.
void SegmentedControl::announce(int index) {
    // -1 means no segment, as before a first choice or after a cleared one.
    if (index < 0 || !QAccessible::isActive()) return;
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(this);
    QAccessibleInterface* segment = control ? control->child(index) : nullptr;
    if (!segment) return;
    QAccessible::State changed;
    // These flags say which states changed, not their new values; setting both lets one event
    // serve radio buttons and tabs.
    changed.checked = true;
    changed.selected = true;
    QAccessibleStateChangeEvent event(segment, changed);
    QAccessible::updateAccessibility(&event);
    if (index == current_ && hasFocus()) {
        QAccessibleEvent focus(segment, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

QRect SegmentedControl::segmentRect(int index) const {
    // Guards the divisions below.
    if (count() == 0) return {};
    // Equal widths, so the raised segment does not jump in size from one choice to the next.
    const int inner = width() - 2 * kInset;
    // Both edges are worked out from the full inner width, so rounding never adds up and
    // neighbours meet without a gap. A width of 104 with three segments gives an inner width of
    // 100 and edges at 2, 35, 68 and 102: widths of 33, 33 and 34.
    const int left = kInset + inner * index / count();
    const int right = kInset + inner * (index + 1) / count();
    return {left, kInset, right - left, height() - 2 * kInset};
}

int SegmentedControl::segmentAt(const QPoint& point) const {
    // Each segment is extended over the inset above and below, so the track's top and bottom rows
    // still hit. The inset at the left and right ends belongs to no segment and gives -1.
    for (int i = 0; i < count(); ++i)
        if (segmentRect(i).adjusted(0, -kInset, 0, kInset).contains(point)) return i;
    return -1;
}

QSize SegmentedControl::sizeHint() const {
    const QFontMetrics fm(font());
    int widest = 0;
    for (const QString& t : titles_) widest = std::max(widest, fm.horizontalAdvance(t));
    // Every segment gets room for the widest title: three titles, the widest 50, ask for 3 * (50 +
    // 24) + 4 = 226.
    return {count() * (widest + 2 * kPadX) + 2 * kInset, kHeight};
}

QSize SegmentedControl::minimumSizeHint() const {
    const QFontMetrics fm(font());
    int widest = 0;
    for (const QString& t : titles_) widest = std::max(widest, fm.horizontalAdvance(t));
    // Tighter than sizeHint() but still whole: a widest title of 50 gets a segment of 58, and
    // paintEvent() elides only past 58 - 4 = 54.
    return {count() * (widest + 8) + 2 * kInset, kHeight};
}

void SegmentedControl::choose(int index) {
    if (index < 0 || index >= count()) return;
    // Must be read before setCurrent() overwrites current_. An index out of range has already
    // returned, so unlike setCurrent() this never clears the choice.
    const bool changed = index != current_;
    setCurrent(index);
    if (changed) emit chosen(index);
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::darkFor(this);
    // The track's edge sets the control apart from its card; its faint fill alone does not.
    const QPainterPath track = controlOutline(rect(), kRadius);
    p.fillPath(track, Theme::withAlpha(Theme::primary(dark), 0.09));
    p.strokePath(track, QPen(Theme::controlEdge(dark), 1));
    for (int i = 0; i < count(); ++i) {
        const QRectF r = segmentRect(i);
        QPainterPath segment;
        // The track's radius less the inset, 7 - 2 = 5, keeps the segment's corners parallel to
        // the track's.
        segment.addRoundedRect(r, kRadius - kInset, kRadius - kInset);
        if (i == current_) {
            p.fillPath(segment, Theme::raisedFill(dark));
            p.strokePath(segment, QPen(Theme::withAlpha(Theme::primary(dark), dark ? 0.10 : 0.08), 0.75));
        } else if (i == hovered_) {
            p.fillPath(segment, Theme::withAlpha(Theme::primary(dark), 0.05));
        }
        p.setPen(i == current_ ? Theme::primary(dark) : Theme::secondary(dark));
        p.setFont(font());
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine,
                   fontMetrics().elidedText(titles_[static_cast<size_t>(i)], Qt::ElideRight, static_cast<int>(r.width()) - 4));
    }
    if (hasFocus() && keyboardFocus_) {
        p.setPen(QPen(Theme::focusEdge(dark), 2));
        p.setBrush(Qt::NoBrush);
        // The 2-pixel pen is centred on its path, so a path one pixel in keeps the whole ring
        // inside the widget, where it is not clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius - 0.5, kRadius - 0.5);
    }
}

void SegmentedControl::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton ? segmentAt(event->position().toPoint()) : -1;
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent* event) {
    const int at = segmentAt(event->position().toPoint());
    // Press and release must fall on the same segment, so sliding off cancels the click. The test
    // for at >= 0 matters because two misses are both -1 and would match.
    if (event->button() == Qt::LeftButton && at >= 0 && at == pressed_) choose(at);
    pressed_ = -1;
}

void SegmentedControl::mouseMoveEvent(QMouseEvent* event) {
    const int at = segmentAt(event->position().toPoint());
    // Moves within one segment change nothing visible, so they cause no repaint.
    if (at == hovered_) return;
    hovered_ = at;
    update();
}

void SegmentedControl::leaveEvent(QEvent* event) {
    hovered_ = -1;
    update();
    QWidget::leaveEvent(event);
}

void SegmentedControl::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    // The ends do not wrap. With nothing chosen, Left gives max(0, -2) and Right min(count - 1,
    // 0), so either picks the first segment; with no titles choose() rejects both results.
    case Qt::Key_Left: choose(std::max(0, current_ - 1)); break;
    case Qt::Key_Right: choose(std::min(count() - 1, current_ + 1)); break;
    // Returns before accept(), so keys not used here can pass on to the parent.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void SegmentedControl::focusInEvent(QFocusEvent* event) {
    keyboardFocus_ = showsRing(event->reason(), keyboardFocus_);
    update();
    QWidget::focusInEvent(event);
}

// keyboardFocus_ keeps its value: paintEvent() also tests hasFocus(), so the ring goes anyway, and
// the next focusInEvent() hands the old value to showsRing().
void SegmentedControl::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

} // namespace quillmere

#include "moc_SegmentedControl.cpp"
