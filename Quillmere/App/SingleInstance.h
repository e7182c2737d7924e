#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <string>

#include "Platform/Linux/Env.h"
#include "Platform/Linux/UniqueFd.h"

class QSocketNotifier;
class QTimer;

namespace quillmere {

// One Quillmere per user: the first launch listens on a local socket; a later launch hands its
// arguments over it and exits, and the running one shows its window. Whatever a client does (a
// flood of connections, bytes dripped one at a time), the socket stays: at most kMaxClients are
// served at once, each for clientTimeoutMs at most, and running out of descriptors only pauses
// accepting.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class Role {
        primary,     // this process runs the program (listening, unless the socket could not be made)
        handedOver,  // a running instance took the arguments
        unresponsive // an instance holds the socket but did not answer
    };

    // An empty path: no other instance can be found, and none is listened for.
    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // $XDG_RUNTIME_DIR/quillmere.sock. Without a runtime folder, a folder of the user's own that
    // nobody else may enter: /tmp/quillmere-<uid> when it is that (made 0700, and owned by the
    // user with no access for others), else $XDG_STATE_HOME/Quillmere; empty when neither is.
    static QString defaultSocketPath(const Env& env = Env::current(), const std::string& temporaryFolder = "/tmp");

    // Hands the arguments to a running instance or becomes it. A socket that refuses connections
    // is stale (left by a crash) and is replaced; one that is busy is not. Blocks for at most
    // `timeoutMs` on a running peer.
    Role start(const QStringList& arguments, int timeoutMs = 3000);
    // Listens no more, and the socket goes: for a program ending without its destructors.
    void stopListening();

    // Largest hand-over accepted; anything longer is dropped unread.
    static constexpr qint64 kMaxMessage = 64 * 1024;
    static constexpr int kMaxClients = 8;
    // A launch hands over a short line at once; a client still connected after this is cut off.
    int clientTimeoutMs = 2000;

signals:
    // A later launch's arguments, without its program name.
    void argumentsReceived(const QStringList& arguments);

private:
    Role handOver(const QStringList& arguments, int timeoutMs);
    bool listen();
    void acceptPending();
    void serve(UniqueFd client);

    QString path_;
    UniqueFd listener_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* resume_ = nullptr; // accepting again after the descriptors ran out
    int clients_ = 0;
};

} // namespace quillmere
