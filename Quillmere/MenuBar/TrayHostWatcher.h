#pragma once

#include <functional>

#include <QDBusConnection>
#include <QObject>

class QDBusServiceWatcher;
class QTimer;

namespace quillmere {

// Tells when a tray host appears or goes. Qt has no signal for it: a StatusNotifier host is seen
// when its watcher's name appears on the session bus; an XEmbed tray only by asking again, so
// while there is none the question is asked every few seconds (an X round trip, nothing more).
class TrayHostWatcher final : public QObject {
    Q_OBJECT
public:
    using Probe = std::function<bool()>;
    static constexpr int kPollInterval = 5000; // milliseconds
    static constexpr int kSettleDelay = 1000;  // a new watcher registers its host a moment later

    // Default probe: QSystemTrayIcon::isSystemTrayAvailable().
    explicit TrayHostWatcher(QObject* parent = nullptr);
    TrayHostWatcher(Probe probe, const QDBusConnection& bus, int pollInterval, QObject* parent = nullptr);

    bool available() const { return available_; }
    // Asks at once; signals when the answer changed.
    void recheck();

signals:
    void appeared();
    void disappeared();

private:
    Probe probe_;
    QDBusServiceWatcher* watcher_ = nullptr;
    QTimer* poll_ = nullptr;
    bool available_ = false;
};

} // namespace quillmere
