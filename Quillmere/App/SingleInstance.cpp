#include "App/SingleInstance.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QLockFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "Platform/Linux/PrivateFolder.h"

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
constexpr int kResumeAfterMs = 200;

// A folder only this user can enter: without that, another user could hold the socket's name
// first, or listen on it and read the arguments.
bool isPrivateFolder(const std::string& folder) {
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0;
}

bool fitsSocketAddress(const std::string& path) { return path.size() < sizeof(sockaddr_un::sun_path); }

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent) : QObject(parent), path_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() {
    if (!listener_) return;
    delete notifier_; // before the descriptor it watches is closed
    // Our own socket: the next launch then finds none rather than a stale one.
    ::unlink(QFile::encodeName(path_).constData());
}

QString SingleInstance::defaultSocketPath(const Env& env, const std::string& temporaryFolder) {
    if (!env.runtimeDir.empty()) return QString::fromStdString(env.runtimeDir) + QStringLiteral("/quillmere.sock");
    // Everyone can make things here: a folder counts only when it is ours alone, as we make it.
    const std::string shared = temporaryFolder + "/quillmere-" + std::to_string(::getuid());
    ::mkdir(shared.c_str(), 0700);
    if (isPrivateFolder(shared) && fitsSocketAddress(shared + "/quillmere.sock"))
        return QString::fromStdString(shared + "/quillmere.sock");
    const std::string own = env.stateHome + "/Quillmere";
    makePrivateFolder(own);
    if (isPrivateFolder(own) && fitsSocketAddress(own + "/quillmere.sock"))
        return QString::fromStdString(own + "/quillmere.sock");
    return {};
}

SingleInstance::Role SingleInstance::start(const QStringList& arguments, int timeoutMs) {
    if (path_.isEmpty()) {
        qWarning("Quillmere: no private folder for the single-instance socket; another launch will not find this one.");
        return Role::primary;
    }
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
    if (!socket.waitForConnected(timeoutMs)) {
        // No socket, or one nobody listens on (a crash left it): this launch runs the program. A
        // listener too busy to take the connection in time is still a running instance.
        const auto error = socket.error();
        return error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError
                   ? Role::primary
                   : Role::unresponsive;
    }
    socket.write(encode(arguments));
    if (!socket.waitForBytesWritten(timeoutMs)) return Role::unresponsive;
    QByteArray answer;
    while (!answer.endsWith('\n') && socket.waitForReadyRead(timeoutMs)) answer += socket.readAll();
    return answer == kAcknowledge ? Role::handedOver : Role::unresponsive;
}

bool SingleInstance::listen() {
    const QByteArray path = QFile::encodeName(path_);
    if (!fitsSocketAddress(path.toStdString())) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return false;
    // Reached only when connecting was refused or found nothing: a socket file left is stale.
    ::unlink(path.constData());
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return false;
    // The folder is private already; the socket too, for a runtime folder someone loosened.
    ::chmod(path.constData(), 0600);
    if (::listen(fd.get(), 16) != 0) {
        ::unlink(path.constData());
        return false;
    }
    listener_ = std::move(fd);
    notifier_ = new QSocketNotifier(listener_.get(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SingleInstance::acceptPending);
    resume_ = new QTimer(this);
    resume_->setSingleShot(true);
    resume_->setInterval(kResumeAfterMs);
    connect(resume_, &QTimer::timeout, this, [this] { notifier_->setEnabled(clients_ < kMaxClients); });
    return true;
}

void SingleInstance::acceptPending() {
    while (clients_ < kMaxClients) {
        const int client = ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            // Out of descriptors or memory: the connection waits in the queue and the socket
            // stays; trying again at once would only spin.
            notifier_->setEnabled(false);
            resume_->start();
            return;
        }
        auto* socket = new QLocalSocket(this);
        if (!socket->setSocketDescriptor(client)) {
            ::close(client);
            delete socket;
            continue;
        }
        serve(socket);
    }
    // Full: the others wait in the queue until a client is done.
    notifier_->setEnabled(false);
}

void SingleInstance::serve(QLocalSocket* socket) {
    ++clients_;
    connect(socket, &QObject::destroyed, this, [this] {
        --clients_;
        if (!resume_->isActive()) notifier_->setEnabled(true);
    });
    const auto drop = [socket] {
        socket->abort();
        socket->deleteLater();
    };
    // A client that holds the connection, or drips its line, is cut off.
    QTimer::singleShot(clientTimeoutMs, socket, drop);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket, drop] {
        if (socket->bytesAvailable() > kMaxMessage) {
            drop();
            return;
        }
        if (!socket->canReadLine()) return;
        const auto arguments = decode(socket->readLine(kMaxMessage).trimmed());
        if (!arguments) {
            drop();
            return;
        }
        socket->write(kAcknowledge);
        socket->flush();
        socket->disconnectFromServer();
        emit argumentsReceived(*arguments);
    });
}

} // namespace quillmere
