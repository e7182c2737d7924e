#pragma once

#include <optional>
#include <string>

#include <QDBusConnection>
#include <QString>

#include "Alerts/Alert.h"
#include "Platform/Linux/Env.h"

namespace quillmere {

// Posts alerts to the desktop's notification service (org.freedesktop.Notifications on the
// session bus), only when the program runs installed. Sending never waits: the bus starts an
// activatable service itself, and a desktop without one answers with an error nobody waits for.
class Notifier {
public:
    // Without a bus given, the session bus, reached only when there is something to post.
    explicit Notifier(bool installed, std::optional<QDBusConnection> bus = std::nullopt);

    // The program counts as installed when its desktop entry, quillmere.desktop, is in one of the
    // XDG application folders.
    static bool isInstalled(const Env& env = Env::current());

    bool installed() const { return installed_; }
    void post(const Alert& alert) const;
    // The service may read markup in the body: & < > become entities, so text from outside (an
    // application's name) is shown as written.
    static QString escapedBody(const std::string& body);

private:
    bool installed_;
    std::optional<QDBusConnection> bus_;
};

} // namespace quillmere
