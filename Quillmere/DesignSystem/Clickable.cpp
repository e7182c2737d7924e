#include "DesignSystem/Clickable.h"

#include <utility>

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSet>
#include <QTextDocumentFragment>
#include <QWidget>

#include "DesignSystem/Access/Expansion.h"
#include "DesignSystem/Focus/PressKeys.h"

namespace quillmere {

namespace {

constexpr const char* kCombined = "quillmereCombined";

// The clickable and combined widgets, so that whether a widget lies folded in one is found
// without asking each widget above it for its children and properties.
QSet<const QWidget*>& folds() {
    static QSet<const QWidget*> all;
    return all;
}

void foldInto(QWidget* widget) {
    if (folds().contains(widget)) return;
    folds().insert(widget);
    QObject::connect(widget, &QObject::destroyed, [widget] { folds().remove(widget); });
}

// The texts a widget shows, its own first when it is a label (a crumb), then its labels' in the
// order it holds them: the name of a clickable or combined element that was given none.
QString shownTexts(const QWidget* widget) {
    QList<const QLabel*> labels;
    if (const auto* self = qobject_cast<const QLabel*>(widget)) labels << self;
    for (const QLabel* label : widget->findChildren<QLabel*>())
        if (label->isVisibleTo(widget)) labels << label;
    QStringList texts;
    for (const QLabel* label : labels) {
        const QString text = label->textFormat() == Qt::PlainText ? label->text() : Accessibility::plainText(label->text());
        if (!text.trimmed().isEmpty()) texts << text.trimmed();
    }
    return texts.join(QStringLiteral(", "));
}

bool takesFocus(const QWidget* widget) {
    if (widget->focusPolicy() & Qt::TabFocus || Clickable::of(widget)) return true;
    for (const QWidget* child : widget->findChildren<QWidget*>())
        if (child->focusPolicy() & Qt::TabFocus || Clickable::of(child)) return true;
    return false;
}

// A label that is part of the element above it: heard only within that element's name.
class FoldedLabelAccessible : public QAccessibleWidget {
public:
    explicit FoldedLabelAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}
    bool isValid() const override { return QAccessibleWidget::isValid() && !Accessibility::isFolded(widget()); }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !widget()->accessibleName().isEmpty()) return QAccessibleWidget::text(t);
        const auto* label = static_cast<const QLabel*>(widget());
        return label->textFormat() == Qt::PlainText ? label->text() : Accessibility::plainText(label->text());
    }
};

// A clickable widget: a leaf whose labels and icons make its name, except for the controls it
// holds (a tick box on a row), which stay children of their own.
class ClickableAccessible : public AccessibleControl {
public:
    ClickableAccessible(QWidget* widget, Clickable* click) : AccessibleControl(widget, click->role()), click_(click) {}

    // A button whose click does nothing is text; a row stays a row.
    QAccessible::Role role() const override {
        const QAccessible::Role role = click_->role();
        const bool item = role == QAccessible::ListItem || role == QAccessible::Row || role == QAccessible::TreeItem;
        return click_->isEnabled() || item ? role : QAccessible::StaticText;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return shownTexts(widget());
        return AccessibleControl::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (const auto check = click_->checkState()) {
            s.checkable = true;
            s.checked = *check == Qt::Checked;
            s.checkStateMixed = *check == Qt::PartiallyChecked;
        }
        if (click_->selected()) {
            s.selectable = true;
            s.selected = *click_->selected();
        }
        if (click_->expanded()) {
            s.expandable = true;
            s.expanded = *click_->expanded();
            s.collapsed = !s.expanded;
        }
        return s;
    }

    int childCount() const override { return static_cast<int>(controls().size()); }
    QAccessibleInterface* child(int index) const override {
        const auto list = controls();
        return index >= 0 && index < list.size() ? QAccessible::queryAccessibleInterface(list[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() ? static_cast<int>(controls().indexOf(child->object())) : -1;
    }

protected:
    void press() override { click_->click(); }
    bool pressable() const override { return click_->isEnabled() && widget()->isEnabled(); }

private:
    QList<QObject*> controls() const {
        QList<QObject*> out;
        for (QObject* o : widget()->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w && !w->isWindow() && takesFocus(w)) out << w;
        }
        return out;
    }

    Clickable* click_;
};

// Text heard as one element: its name, with nothing beneath it.
class CombinedAccessible : public QAccessibleWidget {
public:
    CombinedAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
    bool isValid() const override { return QAccessibleWidget::isValid() && !Accessibility::isFolded(widget()); }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? shownTexts(widget()) : name;
        }
        if (t == QAccessible::Description) return Accessibility::plainText(QAccessibleWidget::text(t));
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

// The widget may have been heard already as a plain widget (a label is, as it takes its text);
// that interface gives way to the one made now.
template <typename Wanted>
void replaceHeard(QWidget* widget) {
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(widget);
    if (heard && !dynamic_cast<Wanted*>(heard)) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(heard));
}

QAccessibleInterface* accessibleFor(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    if (Clickable* click = Clickable::of(widget)) return new ClickableAccessible(widget, click);
    if (const QVariant role = widget->property(kCombined); role.isValid())
        return new CombinedAccessible(widget, static_cast<QAccessible::Role>(role.toInt()));
    if (auto* label = qobject_cast<QLabel*>(widget); label && Accessibility::isFolded(label))
        return new FoldedLabelAccessible(label);
    return nullptr;
}

// Labels made before the element above them became one are heard as its parts from now on.
void foldLabels(QWidget* widget) {
    for (QLabel* label : widget->findChildren<QLabel*>())
        if (Accessibility::isFolded(label)) replaceHeard<FoldedLabelAccessible>(label);
}

} // namespace

namespace Accessibility {

void install() { installOnce<&accessibleFor>(); }

void combine(QWidget* widget, QAccessible::Role role) {
    install();
    widget->setProperty(kCombined, static_cast<int>(role));
    foldInto(widget);
    replaceHeard<CombinedAccessible>(widget);
    foldLabels(widget);
}

bool isFolded(const QWidget* widget) {
    for (const QWidget* below = widget; !below->isWindow() && below->parentWidget(); below = below->parentWidget()) {
        // What can take the focus stays an element of its own, as a clickable keeps the controls
        // it holds.
        if (folds().contains(below->parentWidget()) && !takesFocus(below)) return true;
    }
    return false;
}

QString plainText(const QString& text) {
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

void setName(QWidget* widget, const QString& name) {
    if (widget->accessibleName() != name) widget->setAccessibleName(name);
}

void setDescription(QWidget* widget, const QString& description) {
    if (widget->accessibleDescription() != description) widget->setAccessibleDescription(description);
}

QString describeTick(const QString& description, QAccessible::Role role, bool checkable, bool checked) {
    if (!checkable || checked || role == QAccessible::CheckBox || role == QAccessible::RadioButton) return description;
    const QString cue = QStringLiteral("Not selected");
    return description.isEmpty() ? cue : cue + QStringLiteral(", ") + description;
}

} // namespace Accessibility

AccessibleControl::AccessibleControl(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

bool AccessibleControl::isValid() const { return QAccessibleWidget::isValid() && !Accessibility::isFolded(widget()); }

QString AccessibleControl::text(QAccessible::Text t) const {
    if (t == QAccessible::Description) return Accessibility::plainText(QAccessibleWidget::text(t));
    return QAccessibleWidget::text(t);
}

QStringList AccessibleControl::actionNames() const {
    QStringList names;
    if (pressable()) {
        names << pressAction();
        if (checkable()) names << toggleAction();
    }
    return names + QAccessibleWidget::actionNames();
}

void AccessibleControl::doAction(const QString& action) {
    if ((action == pressAction() || action == toggleAction()) && pressable()) press();
    else QAccessibleWidget::doAction(action);
}

QStringList AccessibleControl::keyBindingsForAction(const QString& action) const {
    if (action == pressAction() || action == toggleAction()) return {QStringLiteral("Space")};
    return QAccessibleWidget::keyBindingsForAction(action);
}

Clickable* Clickable::attach(QWidget* widget, Hit hit) {
    Accessibility::install();
    PressKeys::guardHeldKeys();
    auto* click = new Clickable(widget, std::move(hit));
    foldInto(widget);
    replaceHeard<ClickableAccessible>(widget);
    foldLabels(widget);
    return click;
}

Clickable* Clickable::of(const QObject* widget) {
    return widget ? widget->findChild<Clickable*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

Clickable::Clickable(QWidget* widget, Hit hit) : QObject(widget), widget_(widget), hit_(std::move(hit)) {
    widget->installEventFilter(this);
    setEnabled(true);
}

void Clickable::setEnabled(bool enabled) {
    widget_->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    widget_->setFocusPolicy(enabled ? Qt::TabFocus : Qt::NoFocus);
    enabled_ = enabled;
}

void Clickable::setRole(QAccessible::Role role) { role_ = role; }

void Clickable::setCheckState(Qt::CheckState state) {
    // Only what a reader would find changed: a box ticking a group that goes from empty to partly
    // ticked is still not checked, and saying "checked" of it would speak of a tick no one gave.
    change(checked_, state, [](QAccessible::State& s, std::optional<Qt::CheckState> was, Qt::CheckState now) {
        s.checkable = !was;
        s.checked = (was == Qt::Checked) != (now == Qt::Checked);
        s.checkStateMixed = (was == Qt::PartiallyChecked) != (now == Qt::PartiallyChecked);
    });
}

void Clickable::setSelected(bool selected) {
    change(selected_, selected, [](QAccessible::State& s, std::optional<bool> was, bool) {
        s.selected = true;
        s.selectable = !was;
    });
}

void Clickable::setExpanded(bool expanded) {
    if (expanded_ == expanded) return;
    const bool first = !std::exchange(expanded_, expanded).has_value();
    if (QAccessible::isActive()) Expansion::announce(QAccessible::queryAccessibleInterface(widget_), expanded, first);
}

template <typename Value>
void Clickable::change(std::optional<Value>& held, Value value, std::type_identity_t<Mark<Value>> mark) {
    if (held == value) return;
    const std::optional<Value> was = std::exchange(held, value);
    QAccessible::State changed;
    mark(changed, was, value);
    announce(changed);
}

void Clickable::announce(QAccessible::State changed) {
    if (!QAccessible::isActive()) return;
    QAccessibleStateChangeEvent event(widget_, changed);
    QAccessible::updateAccessibility(&event);
}

void Clickable::click() { emit clicked(); }

bool Clickable::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        pressed_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        return true;
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPointF at = e->position();
        const bool inside = hit_ ? hit_(at) : QRectF(widget_->rect()).contains(at);
        const bool click = pressed_ && e->button() == Qt::LeftButton && inside;
        pressed_ = false;
        // Last: a receiver may close or replace the widget.
        if (click) emit clicked();
        return true;
    }
    case QEvent::KeyPress:
        switch (PressKeys::of(static_cast<QKeyEvent*>(event))) {
        case PressKeys::Press::once: emit clicked(); return true;
        case PressKeys::Press::held: return true;
        case PressKeys::Press::none: return false;
        }
        return false;
    case QEvent::FocusIn:
    case QEvent::FocusOut: widget_->update(); return false;
    default: return false;
    }
}

} // namespace quillmere

#include "moc_Clickable.cpp"
