#include "MenuBar/TrayHostWatcher.h"

#include <QDBusServiceWatcher>
#include <QSystemTrayIcon>
#include <QTimer>

namespace quillmere {

namespace {
const QString kWatcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
}

TrayHostWatcher::TrayHostWatcher(QObject* parent)
    : TrayHostWatcher([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, QDBusConnection::sessionBus(),
                      kPollInterval, parent) {}

TrayHostWatcher::TrayHostWatcher(Probe probe, const QDBusConnection& bus, int pollInterval, QObject* parent)
    : QObject(parent), probe_(std::move(probe)) {
    poll_ = new QTimer(this);
    poll_->setInterval(pollInterval);
    connect(poll_, &QTimer::timeout, this, &TrayHostWatcher::recheck);
    if (bus.isConnected()) {
        watcher_ = new QDBusServiceWatcher(kWatcherName, bus,
                                           QDBusServiceWatcher::WatchForRegistration |
                                               QDBusServiceWatcher::WatchForUnregistration,
                                           this);
        auto later = [this] { QTimer::singleShot(kSettleDelay, this, &TrayHostWatcher::recheck); };
        connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, later);
        connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, later);
    }
    available_ = probe_();
    if (!available_) poll_->start();
}

void TrayHostWatcher::recheck() {
    const bool now = probe_();
    // Polling is only for finding a host; once there is one, Qt follows an XEmbed tray itself.
    if (now) poll_->stop();
    else if (!poll_->isActive()) poll_->start();
    if (now == available_) return;
    available_ = now;
    if (now) emit appeared();
    else emit disappeared();
}

} // namespace quillmere
