#pragma once

#include <functional>
#include <optional>
#include <type_traits>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QObject>
#include <QPointF>
#include <QWidget>

namespace quillmere {

// Makes any widget act as a button: a left click that starts and ends inside its shape, or Space
// or Return while it has the keyboard focus (PressKeys), emits clicked(). It gives the widget a pointing hand
// and tab focus, and repaints it when the focus comes and goes so it can draw a focus ring.
//
// A screen reader hears the widget as a push button (or the role set here), named by its
// accessible name or else by the texts it shows, with the states set here and a press action
// that clicks it. Its labels and icons are folded into it; controls inside it stay reachable.
//
//   auto* click = Clickable::attach(row);
//   click->setRole(QAccessible::PageTab);
//   click->setSelected(isCurrent); // kept up to date by the owner
class Clickable : public QObject {
    Q_OBJECT
public:
    using Hit = std::function<bool(const QPointF&)>;
    // Lives as the widget's child; without `hit` the whole rectangle counts.
    static Clickable* attach(QWidget* widget, Hit hit = {});
    // The one attached to `widget`, if any.
    static Clickable* of(const QObject* widget);

    // A widget whose click does nothing shows it: no pointing hand, no tab stop, and a screen
    // reader hears plain text rather than a button (a row is still heard as a row).
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }

    void setRole(QAccessible::Role role);
    QAccessible::Role role() const { return role_; }
    // Each state is carried once set: checked for a tick box or a switch (mixed for a box ticking a
    // group partly ticked), selected for the chosen row or tab, expanded for a button whose popup
    // or section is open.
    void setChecked(bool checked) { setCheckState(checked ? Qt::Checked : Qt::Unchecked); }
    void setCheckState(Qt::CheckState state);
    void setSelected(bool selected);
    void setExpanded(bool expanded);
    std::optional<Qt::CheckState> checkState() const { return checked_; }
    std::optional<bool> selected() const { return selected_; }
    std::optional<bool> expanded() const { return expanded_; }

    // What a click does: emits clicked().
    void click();

signals:
    void clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Clickable(QWidget* widget, Hit hit);
    // Sets `held` to `value` and tells a screen reader what `mark` marks as changed from what it
    // was (when it was nothing, that the widget now carries the state at all).
    template <typename Value>
    using Mark = void (*)(QAccessible::State& changed, std::optional<Value> was, Value now);
    template <typename Value>
    void change(std::optional<Value>& held, Value value, std::type_identity_t<Mark<Value>> mark);
    void announce(QAccessible::State changed);

    QWidget* widget_;
    Hit hit_;
    bool pressed_ = false;
    bool enabled_ = true;
    QAccessible::Role role_ = QAccessible::Button;
    std::optional<Qt::CheckState> checked_;
    std::optional<bool> selected_;
    std::optional<bool> expanded_;
};

// What a screen reader gets from a control of the design system: its role, its states and a press
// action (and toggle, for a checkable one) that does what a click does. The name is the widget's
// accessible name; the description is plain text, never a rich tooltip's markup.
class AccessibleControl : public QAccessibleWidget {
public:
    AccessibleControl(QWidget* widget, QAccessible::Role role);

    bool isValid() const override;
    QString text(QAccessible::Text t) const override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;
    QStringList keyBindingsForAction(const QString& action) const override;

protected:
    virtual void press() = 0;
    // False where a press would do nothing: the control offers no action then.
    virtual bool pressable() const { return widget()->isEnabled(); }
    bool checkable() const { return state().checkable; }
};

namespace Accessibility {
// Installs the design system's accessible interfaces once; the components call it themselves.
void install();
// The widget and what it holds are heard as one element, named by the widget's accessible name
// (a badge, a labelled figure, a chart), rather than as an unnamed panel of loose labels.
void combine(QWidget* widget, QAccessible::Role role = QAccessible::StaticText);
// Whether `widget` is heard only as part of a clickable or combined element above it (a tile's
// figure, a row's bar), not being a control that takes the focus. Such a part is no element of
// its own, and a change of its text or name is not announced.
bool isFolded(const QWidget* widget);
// Rich text (a tooltip's) as the plain words a screen reader reads.
QString plainText(const QString& text);
// Name and describe a widget for a screen reader. Qt announces every call, and a reader speaks a
// new name of the element it rests on, so a text that did not change is not set again: a tick may
// call these with the same figure as often as it likes.
void setName(QWidget* widget, const QString& name);
void setDescription(QWidget* widget, const QString& description);
// Qt's AT-SPI bridge sends "checked" but never "checkable", so a row or cell that can be ticked
// and is not would be heard with no tick state at all (a check box is heard "not checked" by its
// role): its description says "Not selected" before what it says already.
QString describeTick(const QString& description, QAccessible::Role role, bool checkable, bool checked);

// Installs `factory` once, however often it is called.
template <QAccessible::InterfaceFactory factory>
void installOnce() {
    [[maybe_unused]] static const bool installed = (QAccessible::installFactory(factory), true);
}

template <typename Widget, typename Interface>
QAccessibleInterface* interfaceFor(const QString& key, QObject* object) {
    // Asked once for each class from the object's own up: a subclass's own interface comes first.
    if (key != QLatin1String(Widget::staticMetaObject.className())) return nullptr;
    auto* widget = qobject_cast<Widget*>(object);
    return widget ? new Interface(widget) : nullptr;
}

// A screen reader hears every `Widget` through an `Interface` made from it. Called by the
// widget's constructor, before anything can ask.
template <typename Widget, typename Interface>
void hearAs() {
    installOnce<&interfaceFor<Widget, Interface>>();
}
} // namespace Accessibility

} // namespace quillmere
