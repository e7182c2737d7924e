#include "DesignSystem/Access/Expansion.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace quillmere {

namespace {

// An object as the AT-SPI protocol names it: the connection that serves it and its path there.
struct ObjectReference {
    QString service;
    QDBusObjectPath path;
};

QDBusArgument& operator<<(QDBusArgument& argument, const ObjectReference& reference) {
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ObjectReference& reference) {
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

} // namespace

} // namespace quillmere

Q_DECLARE_METATYPE(quillmere::ObjectReference)

namespace quillmere::Expansion {

namespace {

// Qt's AT-SPI bridge passes a reader the change of a tick, of whether a control is enabled and of
// the focus, but never of expanded, so a section that opened said nothing. The change goes out on
// the bridge's own connection (named "a11y", the one its objects live on) as the bridge sends a
// tick's: the state's name, its new value, and the object.
void forward(QAccessibleInterface* element, bool expanded) {
    const QDBusConnection bus(QStringLiteral("a11y"));
    if (!bus.isConnected()) return;
    [[maybe_unused]] static const QMetaType registered = qDBusRegisterMetaType<ObjectReference>();
    const QString path = QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(element));
    QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"));
    const ObjectReference self{bus.baseService(), QDBusObjectPath(path)};
    const ObjectReference root{bus.baseService(), QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))};
    signal << QStringLiteral("expanded") << int(expanded) << 0 << QVariant::fromValue(QDBusVariant(QVariant::fromValue(self)))
           << QVariant::fromValue(root);
    bus.send(signal);
}

} // namespace

void announce(QAccessibleInterface* element, bool expanded, bool first) {
    if (!element || !QAccessible::isActive()) return;
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    changed.expandable = first;
    QAccessibleStateChangeEvent event(element, changed);
    QAccessible::updateAccessibility(&event);
    forward(element, expanded);
}

} // namespace quillmere::Expansion
