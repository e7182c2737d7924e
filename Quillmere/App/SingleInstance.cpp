#include "App/SingleInstance.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <unistd.h>

namespace quillmere {

namespace {

QByteArray encode(const QStringList& arguments) {
    return QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<QStringList> decode(const QByteArray& line) {
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isArray()) return std::nullopt;
    QStringList out;
    for (const auto& value : document.array()) {
        if (!value.isString()) return std::nullopt;
        out << value.toString();
    }
    return out;
}

const QByteArray kAcknowledge = "ok\n";

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent) : QObject(parent), path_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath(const Env& env) {
    if (!env.runtimeDir.empty()) return QString::fromStdString(env.runtimeDir) + QStringLiteral("/quillmere.sock");
    return QStringLiteral("/tmp/quillmere-%1.sock").arg(::getuid());
}

SingleInstance::Role SingleInstance::start(const QStringList& arguments, int timeoutMs) {
    // Two launches at once must not both find no peer and then remove each other's socket.
    QLockFile lock(path_ + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    lock.tryLock(timeoutMs);
    const Role role = handOver(arguments, timeoutMs);
    if (role != Role::primary) return role;
    listen();
    return Role::primary;
}

SingleInstance::Role SingleInstance::handOver(const QStringList& arguments, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(timeoutMs)) return Role::primary;
    socket.write(encode(arguments));
    if (!socket.waitForBytesWritten(timeoutMs)) return Role::unresponsive;
    QByteArray answer;
    while (!answer.endsWith('\n') && socket.waitForReadyRead(timeoutMs)) answer += socket.readAll();
    return answer == kAcknowledge ? Role::handedOver : Role::unresponsive;
}

bool SingleInstance::listen() {
    // Reached only when nobody answered: a socket file left behind is stale.
    QLocalServer::removeServer(path_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path_)) {
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) serve(socket);
    });
    return true;
}

void SingleInstance::serve(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
        if (socket->bytesAvailable() > kMaxMessage) {
            socket->abort();
            return;
        }
        if (!socket->canReadLine()) return;
        const auto arguments = decode(socket->readLine(kMaxMessage).trimmed());
        if (!arguments) {
            socket->abort();
            return;
        }
        socket->write(kAcknowledge);
        socket->flush();
        socket->disconnectFromServer();
        emit argumentsReceived(*arguments);
    });
}

} // namespace quillmere
