#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "Platform/Linux/Env.h"

class QLocalServer;
class QLocalSocket;

namespace quillmere {

// One Quillmere per user: the first launch listens on a local socket; a later launch hands its
// arguments over it and exits, and the running one shows its window.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class Role {
        primary,     // this process runs the program (listening, unless the socket could not be made)
        handedOver,  // a running instance took the arguments
        unresponsive // an instance holds the socket but did not answer
    };

    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // $XDG_RUNTIME_DIR/quillmere.sock; without a runtime folder, one per user in /tmp.
    static QString defaultSocketPath(const Env& env = Env::current());

    // Hands the arguments to a running instance or becomes it. A socket nobody answers on is
    // stale (left by a crash) and is replaced. Blocks for at most `timeoutMs` on a running peer.
    Role start(const QStringList& arguments, int timeoutMs = 3000);

    // Largest hand-over accepted; anything longer is dropped unread.
    static constexpr qint64 kMaxMessage = 64 * 1024;

signals:
    // A later launch's arguments, without its program name.
    void argumentsReceived(const QStringList& arguments);

private:
    Role handOver(const QStringList& arguments, int timeoutMs);
    bool listen();
    void serve(QLocalSocket* socket);

    QString path_;
    QLocalServer* server_ = nullptr;
};

} // namespace quillmere
