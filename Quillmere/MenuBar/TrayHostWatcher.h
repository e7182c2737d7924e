#pragma once

#include <functional>
#include <optional>

#include <QDBusConnection>
#include <QObject>

class QDBusPendingCall;
class QDBusServiceWatcher;
class QTimer;

namespace quillmere {

// Tells whether there is a tray host, and when one appears or goes, without ever waiting on the
// session bus. Qt's own first look at the bus (made when a tray icon is created or the tray is
// asked for) is a synchronous call, which a StatusNotifier watcher that holds its name without
// answering stalls for 25 s. So the watcher's name is looked up and its host property asked
// asynchronously with a short time-out first, and Qt is asked (`probe`) only when the watcher
// answered or there is none. A StatusNotifier host is followed through its watcher's name on
// the bus; an XEmbed tray only by asking again every few seconds while there is no such watcher
// (an X round trip) or no tray at all. Main thread only.
class TrayHostWatcher final : public QObject {
    Q_OBJECT
public:
    using Probe = std::function<bool()>;
    static constexpr int kPollInterval = 5000;  // milliseconds
    static constexpr int kSettleDelay = 1000;   // a new watcher registers its host a moment later
    static constexpr int kAnswerTimeout = 3000; // a watcher that has not answered by then is stalled

    struct Setup {
        Probe probe; // default: QSystemTrayIcon::isSystemTrayAvailable()
        std::optional<QDBusConnection> bus; // default: the session bus; a disconnected one: no bus
        int pollInterval = kPollInterval;
        int answerTimeout = kAnswerTimeout;
    };
    // The same answer always, no bus (tests).
    static Setup fixed(bool available);

    explicit TrayHostWatcher(QObject* parent = nullptr);
    explicit TrayHostWatcher(Setup setup, QObject* parent = nullptr);

    // Whether the first answer has come: at once without a session bus, else once the bus answered
    // or the time-out passed.
    bool answered() const { return answered_; }
    bool available() const { return available_; }
    // Whether Qt's tray may be touched (icons made, shown) without stalling on the bus.
    bool usable() const { return usable_; }
    // Asks again; signals when the answer changed. A question already on its way is asked anew
    // once it returns.
    void recheck();

signals:
    // Once, with the first answer, whatever it is.
    void settled();
    // After the first answer, when it changes.
    void appeared();
    void disappeared();
    // Qt's tray may now be touched (the watcher answers again after a stall).
    void usableChanged();

private:
    void watcherOwned(bool owned);
    void conclude(bool available, bool usable);
    void onReply(const QDBusPendingCall& call, const std::function<void(const QDBusPendingCall&)>& then);

    Probe probe_;
    std::optional<QDBusConnection> bus_;
    int answerTimeout_;
    QDBusServiceWatcher* watcher_ = nullptr;
    QTimer* poll_ = nullptr;
    bool answered_ = false;
    bool available_ = false;
    bool usable_ = false;
    bool asking_ = false;
    bool askAgain_ = false;
    bool watcherOnBus_ = false;
};

} // namespace quillmere
