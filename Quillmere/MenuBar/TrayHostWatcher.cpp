/*
 * Answers whether a tray can be used by a chain of asynchronous bus calls, one question at a time.
 * recheck asks the bus if the watcher's name has an owner, watcherOwned then asks that owner for a
 * property, and conclude stores the result, sets the poll timer and emits the signals. Each path
 * through the chain ends in conclude, which clears asking_ and so lets the next question start.
 * Without a bus the chain is skipped and the probe runs at once.
 */
#include "MenuBar/TrayHostWatcher.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QSystemTrayIcon>
#include <QTimer>

namespace quillmere {

namespace {
const QString kWatcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
} // namespace

TrayHostWatcher::Setup TrayHostWatcher::fixed(bool available) {
    // No connection is opened under this name, so isConnected() is false and the constructor
    // leaves bus_ empty.
    return Setup{.probe = [available] { return available; }, .bus = QDBusConnection(QStringLiteral("quillmere-no-bus"))};
}

TrayHostWatcher::TrayHostWatcher(QObject* parent) : TrayHostWatcher(Setup{}, parent) {}

TrayHostWatcher::TrayHostWatcher(Setup setup, QObject* parent)
    : QObject(parent),
      probe_(setup.probe ? std::move(setup.probe) : Probe([] { return QSystemTrayIcon::isSystemTrayAvailable(); })),
      answerTimeout_(setup.answerTimeout) {
    const QDBusConnection bus = setup.bus ? *setup.bus : QDBusConnection::sessionBus();
    // Set only for a live connection, so the rest of the class tests bus_ alone to know whether
    // there is a bus.
    if (bus.isConnected()) bus_ = bus;
    poll_ = new QTimer(this);
    poll_->setInterval(setup.pollInterval);
    connect(poll_, &QTimer::timeout, this, &TrayHostWatcher::recheck);
    if (bus_) {
        watcher_ = new QDBusServiceWatcher(kWatcherName, *bus_,
                                           QDBusServiceWatcher::WatchForRegistration |
                                               QDBusServiceWatcher::WatchForUnregistration,
                                           this);
        // Both directions wait for the delay. Several signals in a row start several timers, and
        // those that fire during a question fold into one repeat through askAgain_.
        auto later = [this] { QTimer::singleShot(kSettleDelay, this, &TrayHostWatcher::recheck); };
        connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, later);
        connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, later);
    }
    // Without a bus this emits settled before the constructor returns, when nobody can be
    // connected yet. Owners must therefore also read usable() themselves, as the controller does
    // by calling rebuild in its own constructor.
    recheck();
}

void TrayHostWatcher::recheck() {
    if (asking_) {
        askAgain_ = true;
        return;
    }
    if (!bus_) {
        // With no bus there is nothing to stall on, so Qt may be used whatever the probe says.
        conclude(probe_(), true);
        return;
    }
    asking_ = true;
    QDBusMessage hasOwner = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("NameHasOwner"));
    hasOwner << kWatcherName;
    onReply(bus_->asyncCall(hasOwner, answerTimeout_), [this](const QDBusPendingCall& call) {
        const QDBusPendingReply<bool> reply(call);
        // A bus that does not answer itself would stall Qt just the same.
        if (reply.isError()) conclude(false, false);
        else watcherOwned(reply.value());
    });
}

void TrayHostWatcher::watcherOwned(bool owned) {
    // Kept for conclude, which goes on polling while no watcher owns the name.
    watcherOnBus_ = owned;
    if (!owned) {
        conclude(probe_(), true);
        return;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(kWatcherName, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << kWatcherName << QStringLiteral("IsStatusNotifierHostRegistered");
    // The property's value is not read: the call only proves that the watcher answers, and the
    // probe then decides whether there is a tray.
    onReply(bus_->asyncCall(get, answerTimeout_), [this](const QDBusPendingCall& call) {
        // Any answer, an error too, comes from a watcher that answers; only silence stalls Qt.
        const auto type = call.error().type();
        const bool silent = call.isError() && (type == QDBusError::NoReply || type == QDBusError::Timeout);
        if (silent) conclude(false, false);
        else conclude(probe_(), true);
    });
}

// The pending watcher is a child of this object, so an unanswered call goes away with it. It is
// deleted later because it is still emitting, and `then` reads from it.
void TrayHostWatcher::onReply(const QDBusPendingCall& call, const std::function<void(const QDBusPendingCall&)>& then) {
    auto* pending = new QDBusPendingCallWatcher(call, this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [pending, then] {
        pending->deleteLater();
        then(*pending);
    });
}

void TrayHostWatcher::conclude(bool available, bool usable) {
    asking_ = false;
    // A missing tray is only found by asking, and an XEmbed tray goes without a word.
    if (!available || !usable || !watcherOnBus_) {
        // Starting an active timer would begin its interval anew, so frequent rechecks could keep
        // putting off the next poll.
        if (!poll_->isActive()) poll_->start();
    } else {
        poll_->stop();
    }
    const bool first = !answered_;
    const bool becameUsable = usable && !usable_;
    const bool changed = available != available_;
    // All state is stored before the first signal, since handlers such as the controller's rebuild
    // read usable() straight away.
    answered_ = true;
    available_ = available;
    usable_ = usable;
    // After a stall with a tray present, both usableChanged and appeared are emitted, in that
    // order. On the first answer settled alone is sent.
    if (becameUsable && !first) emit usableChanged();
    if (first) emit settled();
    else if (changed && available) emit appeared();
    else if (changed) emit disappeared();
    if (askAgain_) {
        askAgain_ = false;
        recheck();
    }
}

} // namespace quillmere

#include "moc_TrayHostWatcher.cpp"
