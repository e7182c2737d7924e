/*
 * Turns an alert into one D-Bus Notify call, with the body escaped on the way. Not being installed
 * or having no connected bus drops the alert silently.
 */
#include "App/Notifier.h"

#include <filesystem>

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include "DesignSystem/Text.h"
#include "Platform/Linux/DesktopEntries.h"

namespace quillmere {

Notifier::Notifier(bool installed, std::optional<QDBusConnection> bus) : installed_(installed), bus_(std::move(bus)) {}

bool Notifier::isInstalled(const Env& env) {
    // Passing an error code keeps the file check from throwing: a folder that is missing or can't
    // be read counts as having no entry.
    std::error_code ec;
    const DesktopEntries entries(env);
    for (const auto& folder : entries.folders())
        if (std::filesystem::is_regular_file(folder + "/quillmere.desktop", ec)) return true;
    return false;
}

QString Notifier::escapedBody(const std::string& body) {
    QString out;
    const QString text = qs(body);
    out.reserve(text.size());
    // One pass over the source text, so the ampersand of an inserted entity is never escaped
    // again: "a<b" becomes "a&lt;b".
    for (QChar c : text) {
        if (c == u'&') out += QLatin1String("&amp;");
        else if (c == u'<') out += QLatin1String("&lt;");
        else if (c == u'>') out += QLatin1String("&gt;");
        else out += c;
    }
    return out;
}

void Notifier::post(const Alert& alert) const {
    if (!installed_) return;
    const QDBusConnection bus = bus_ ? *bus_ : QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("quillmere"));
    // Notify takes its arguments by position and type: 0u, unsigned, replaces no earlier
    // notification, the empty list offers no actions, and -1 leaves the expiry to the service.
    call << QStringLiteral("Quillmere") << 0u << QStringLiteral("quillmere") << qs(alert.title)
         << escapedBody(alert.body) << QStringList() << hints << -1;
    bus.send(call);
}

} // namespace quillmere
