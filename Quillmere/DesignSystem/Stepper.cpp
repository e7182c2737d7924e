/*
 * Keeps a whole number between two ends and shows it as text beside a pair of buttons. Buttons,
 * keys and a screen reader's actions meet in stepBy(), which clamps, stores, refreshes and emits
 * valueChanged; setValue() and setRange() change the value without emitting. refresh() brings the
 * text, button states and icons in line with value_, and showText() reports a changed text to
 * readers. During a step quiet_ holds the text back until the slots have run.
 */
#include "DesignSystem/Stepper.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QToolButton>

#include "DesignSystem/Clickable.h"
#include "DesignSystem/ControlEdge.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

constexpr int kHeight = 26;
constexpr int kButtonWidth = 24;
constexpr int kRadius = 7;

// A − or + drawn as strokes: the fonts' minus signs sit at different heights.
QIcon signIcon(bool plus, const QColor& color, qreal ratio) {
    // Sized in real pixels but drawn in points: at a ratio of 2 it holds 24 by 24 pixels, while
    // the strokes keep their coordinates on a 12 by 12 grid and stay sharp.
    QPixmap pixmap(QSize(12, 12) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(2.5, 6), QPointF(9.5, 6));
    if (plus) p.drawLine(QPointF(6, 2.5), QPointF(6, 9.5));
    return QIcon(pixmap);
}

// Heard as the screen shows it ("60 min cooldown", not 3600): its text is the shown one, which a
// reader prefers to the bare number of its value.
class StepperAccessible : public QAccessibleWidget, public QAccessibleValueInterface, public QAccessibleTextInterface {
public:
    explicit StepperAccessible(Stepper* stepper) : QAccessibleWidget(stepper, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // Each extra base has its own address within the object, so the untyped pointer must be
        // made from the matching base.
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return stepper()->text();
        if (t == QAccessible::Description) return Accessibility::plainText(QAccessibleWidget::text(t));
        return QAccessibleWidget::text(t);
    }
    // The − and + are its actions, not children of their own.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QStringList actionNames() const override {
        return QStringList{increaseAction(), decreaseAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == increaseAction()) stepper()->stepBy(1);
        else if (action == decreaseAction()) stepper()->stepBy(-1);
        else QAccessibleWidget::doAction(action);
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        if (action == increaseAction()) return {QStringLiteral("Up")};
        if (action == decreaseAction()) return {QStringLiteral("Down")};
        return QAccessibleWidget::keyBindingsForAction(action);
    }

    QVariant currentValue() const override { return stepper()->value(); }
    void setCurrentValue(const QVariant& value) override {
        // Turns the wanted value into whole steps, rounding toward the present one: from 10 with a
        // step of 5, asking for 18 gives 8 / 5 = 1 step, to 15. A target less than a step away
        // does nothing. The constructor keeps the step at 1 or more, so the division is defined.
        const int steps = (value.toInt() - stepper()->value()) / stepper()->step();
        if (steps != 0) stepper()->stepBy(steps);
    }
    QVariant maximumValue() const override { return stepper()->maximum(); }
    QVariant minimumValue() const override { return stepper()->minimum(); }
    QVariant minimumStepSize() const override { return stepper()->step(); }

    // The shown text, read only, with nothing selected.
    QString text(int startOffset, int endOffset) const override {
        const QString shown = stepper()->text();
        // Offsets are brought into range, and a negative end means the end of the text. For "60
        // min", 3 and -1 give "min", while 4 and 2 give an empty string, as the end may not fall
        // before the start.
        startOffset = std::clamp(startOffset, 0, static_cast<int>(shown.size()));
        endOffset = endOffset < 0 ? static_cast<int>(shown.size()) : std::clamp(endOffset, startOffset, static_cast<int>(shown.size()));
        return shown.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(stepper()->text().size()); }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // There is no formatting to report, so the answer is an empty run at the offset asked about.
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    Stepper* stepper() const { return static_cast<Stepper*>(widget()); }
};

} // namespace

// Ends given in the wrong order are swapped, because std::clamp needs its lower bound first, and a
// step below 1 becomes 1. The value starts at the lower end.
Stepper::Stepper(int minimum, int maximum, int step, QWidget* parent)
    : QWidget(parent), minimum_(std::min(minimum, maximum)), maximum_(std::max(minimum, maximum)),
      step_(std::max(1, step)), value_(minimum_) {
    Accessibility::hearAs<Stepper, StepperAccessible>();
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 0, 0);
    row->setSpacing(6);
    text_ = new Label(QString(), Theme::valueFont(), Foreground::primary, this);
    text_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    text_->setMinimumWidth(44);
    row->addWidget(text_, 1);
    const auto makeButton = [this](const QString& name) {
        auto* b = new QToolButton(this);
        b->setAutoRaise(true);
        // The focus stays on the stepper, whose keyPressEvent() handles the arrows.
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        b->setFixedSize(kButtonWidth, kHeight);
        b->setAccessibleName(name);
        // A held button sends clicked again and again, each a full step with its own valueChanged,
        // until refresh() disables it at the end.
        b->setAutoRepeat(true);
        return b;
    };
    // The buttons share one capsule, which wears the focus ring.
    capsule_ = new QWidget(this);
    auto* pair = new QHBoxLayout(capsule_);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(0);
    down_ = makeButton(QStringLiteral("Decrease"));
    up_ = makeButton(QStringLiteral("Increase"));
    down_->setParent(capsule_);
    up_->setParent(capsule_);
    pair->addWidget(down_);
    pair->addWidget(up_);
    row->addWidget(capsule_);
    ringFocus(capsule_, {.shape = GlassShape::rounded(kRadius), .outset = {3, 3, 3, 3}, .holder = this});
    connect(down_, &QToolButton::clicked, this, [this] { stepBy(-1); });
    connect(up_, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(&Theme::shared(), &Theme::changed, this, &Stepper::refresh);
    // Comes last because refresh() uses the label and both buttons, which are null until made
    // above.
    refresh();
}

void Stepper::setValue(int value) {
    value = std::clamp(value, minimum_, maximum_);
    // The same value still refreshes when the label is empty, so a text gets a chance to appear.
    if (value == value_ && !text_->text().isEmpty()) return;
    value_ = value;
    refresh();
}

void Stepper::setRange(int minimum, int maximum) {
    minimum_ = std::min(minimum, maximum);
    maximum_ = std::max(minimum, maximum);
    // A value left outside moves to the nearer end without a signal: 50 becomes 30 when the range
    // turns to 1 to 30.
    value_ = std::clamp(value_, minimum_, maximum_);
    refresh();
}

void Stepper::setFormatter(std::function<QString(int)> formatter) {
    formatter_ = std::move(formatter);
    refresh();
}

void Stepper::setTextFont(const QFont& font) { text_->setFont(font); }

QString Stepper::text() const { return text_->text(); }

void Stepper::stepBy(int steps) {
    // The last step before an end may be short, and later steps count from there: with a step of 5
    // and a maximum of 60, 58 goes up to 60 and then down to 55.
    const int next = std::clamp(value_ + steps * step_, minimum_, maximum_);
    if (next == value_) return;
    {
        // A page may show the stored value again until the new one is stored, and then the new
        // one: the text changes, and a reader hears the step, once, as it stands when the page is
        // done.
        const QScopedValueRollback quiet(quiet_, true);
        // Stored before the signal, so a slot that reads value() gets the new number. refresh()
        // updates the buttons here but, with quiet_ set, leaves the old text standing.
        value_ = next;
        refresh();
        emit valueChanged(value_);
    }
    // Runs after the block has restored quiet_, and shows value_ as the slots left it. If one of
    // them put the old value back, the text is unchanged and nothing is announced.
    showText();
}

void Stepper::refresh() {
    if (!quiet_) showText();
    // When both ends are equal, both buttons are disabled.
    down_->setEnabled(value_ > minimum_);
    up_->setEnabled(value_ < maximum_);
    // The icons are bitmaps with the ink and pixel ratio drawn in, so they cannot follow a theme
    // by themselves and are made afresh on each refresh.
    const QColor ink = Theme::primary(Theme::darkFor(this));
    down_->setIcon(signIcon(false, ink, devicePixelRatioF()));
    up_->setIcon(signIcon(true, ink, devicePixelRatioF()));
    update();
}

void Stepper::showText() {
    const QString before = text_->text();
    // An empty formatter tests false, and the plain number is shown.
    text_->setTextIfChanged(formatter_ ? formatter_(value_) : QString::number(value_));
    // Compares texts, not values: a formatter that words two values alike causes no event between
    // them.
    if (!QAccessible::isActive() || text_->text() == before) return;
    QAccessibleValueChangeEvent value(this, value_);
    QAccessible::updateAccessibility(&value);
    // Reported as a replacement of the whole text, from offset 0.
    QAccessibleTextUpdateEvent shown(this, 0, before, text_->text());
    QAccessible::updateAccessibility(&shown);
}

void Stepper::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Plus) stepBy(1);
    else if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Minus) stepBy(-1);
    else return QWidget::keyPressEvent(event);
    event->accept();
}

// The buttons share one capsule, split by a hairline, with the control's edge; the keyboard's
// focus rings it (a change of edge colour alone would barely show).
void Stepper::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::darkFor(this);
    const QRect buttons = capsule_->geometry();
    const QPainterPath shape = controlOutline(buttons, kRadius);
    p.fillPath(shape, Theme::controlFill(dark));
    p.strokePath(shape, QPen(Theme::controlEdge(dark), 1));
    // up_ is placed within the capsule, so the capsule's own left edge is added. The half pixel
    // centres the line on one pixel column, where it would otherwise blur across two.
    const double mid = buttons.left() + up_->geometry().left() + 0.5;
    p.setPen(QPen(Theme::withAlpha(Theme::primary(dark), 0.12), 1));
    // QRect::bottom() is one less than top plus height, hence the uneven 5 and 4: in a capsule 26
    // high at 0 the line runs from 5 to 21, five from either edge.
    p.drawLine(QPointF(mid, buttons.top() + 5), QPointF(mid, buttons.bottom() - 4));
}

} // namespace quillmere

#include "moc_Stepper.cpp"
