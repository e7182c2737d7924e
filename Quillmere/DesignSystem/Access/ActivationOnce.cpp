#include "DesignSystem/Access/ActivationOnce.h"

#include <QWidget>

#include "DesignSystem/Access/AccessFilter.h"

namespace quillmere::ActivationOnce {

namespace {

// Qt's own word of a window's activation, which the bridge passes on as an activation, or a
// deactivation, whatever changed: the bridge has told the real one already.
bool echoesActivation(const QAccessibleEvent* event) {
    if (event->type() != QAccessible::StateChanged || event->child() >= 0) return false;
    const auto* window = qobject_cast<const QWidget*>(event->object());
    QAccessible::State active;
    active.active = true;
    return window && window->isWindow() && static_cast<const QAccessibleStateChangeEvent*>(event)->changedStates() == active;
}

} // namespace

void install() {
    static const AccessFilter filter([](QAccessibleEvent* event, const AccessFilter::Pass& pass) {
        if (!echoesActivation(event)) pass(event);
    });
}

} // namespace quillmere::ActivationOnce
