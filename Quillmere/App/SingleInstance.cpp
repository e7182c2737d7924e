#include "App/SingleInstance.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <poll.h>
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

std::optional<sockaddr_un> socketAddress(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    if (!fitsSocketAddress(bytes.toStdString())) return std::nullopt;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, bytes.constData(), static_cast<size_t>(bytes.size()));
    return address;
}

// Waits until `fd` is ready for `events` or the deadline passes; whether it became ready.
bool waitUntil(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd watched{.fd = fd, .events = events, .revents = 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent) : QObject(parent), path_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() { stopListening(); }

void SingleInstance::stopListening() {
    if (!listener_) return;
    delete notifier_; // before the descriptor it watches is closed
    notifier_ = nullptr;
    listener_.reset();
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

namespace {

enum class Attempt {
    handedOver,
    noInstance,    // nothing listens there
    closedUnsaid,  // the peer closed the connection without an answer: it may be quitting
    noAnswer
};

Attempt tryHandOver(const sockaddr_un& address, const QByteArray& message,
                    std::chrono::steady_clock::time_point deadline) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return Attempt::noInstance;
    for (;;) {
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
        // No socket, or one nobody listens on (a crash left it): this launch runs the program.
        if (errno == ENOENT || errno == ECONNREFUSED) return Attempt::noInstance;
        // A full queue: a listener too busy to take the connection yet is still a running instance.
        if (errno == EAGAIN && std::chrono::steady_clock::now() < deadline) {
            ::usleep(10'000);
            continue;
        }
        if (errno != EINTR) return Attempt::noAnswer;
    }
    for (qsizetype sent = 0; sent < message.size();) {
        const ssize_t n = ::send(fd.get(), message.constData() + sent, static_cast<size_t>(message.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!waitUntil(fd.get(), POLLOUT, deadline)) return Attempt::noAnswer;
        } else {
            return errno == EPIPE || errno == ECONNRESET ? Attempt::closedUnsaid : Attempt::noAnswer;
        }
    }
    QByteArray answer;
    while (!answer.endsWith('\n') && answer.size() <= kAcknowledge.size()) {
        char buffer[64];
        const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
        if (n > 0) {
            answer.append(buffer, n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!waitUntil(fd.get(), POLLIN, deadline)) return Attempt::noAnswer;
        } else {
            if (answer.isEmpty() && (n == 0 || errno == ECONNRESET)) return Attempt::closedUnsaid;
            break; // failed
        }
    }
    return answer == kAcknowledge ? Attempt::handedOver : Attempt::noAnswer;
}

} // namespace

SingleInstance::Role SingleInstance::handOver(const QStringList& arguments, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto address = socketAddress(path_);
    if (!address) return Role::primary; // no socket could ever have been made there
    const QByteArray message = encode(arguments);
    for (;;) {
        switch (tryHandOver(*address, message, deadline)) {
        case Attempt::handedOver: return Role::handedOver;
        case Attempt::noInstance: return Role::primary;
        case Attempt::noAnswer: return Role::unresponsive;
        case Attempt::closedUnsaid: break;
        }
        // An instance on its way out stops serving before its socket goes: once it has gone,
        // this launch runs the program.
        if (std::chrono::steady_clock::now() >= deadline) return Role::unresponsive;
        ::usleep(20'000);
    }
}

bool SingleInstance::listen() {
    const auto address = socketAddress(path_);
    if (!address) return false;
    const QByteArray path = QFile::encodeName(path_);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return false;
    // Reached only when connecting was refused or found nothing: a socket file left is stale.
    ::unlink(path.constData());
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) return false;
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
    connect(resume_, &QTimer::timeout, this, [this] {
        if (notifier_) notifier_->setEnabled(clients_ < kMaxClients);
    });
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
        serve(UniqueFd(client));
    }
    // Full: the others wait in the queue until a client is done.
    notifier_->setEnabled(false);
}

void SingleInstance::serve(UniqueFd client) {
    ++clients_;
    // The connection lives as long as this object: its notifier, its line so far, its descriptor.
    auto* connection = new QObject(this);
    const int fd = client.get();
    auto* readable = new QSocketNotifier(fd, QSocketNotifier::Read, connection);
    auto line = std::make_shared<QByteArray>();
    auto owned = std::make_shared<UniqueFd>(std::move(client));
    connect(connection, &QObject::destroyed, this, [this] {
        --clients_;
        if (notifier_ && !resume_->isActive()) notifier_->setEnabled(true);
    });
    const auto drop = [connection, readable, owned] {
        readable->setEnabled(false);
        owned->reset();
        connection->deleteLater();
    };
    // A client that holds the connection, or drips its line, is cut off.
    QTimer::singleShot(clientTimeoutMs, connection, drop);
    connect(readable, &QSocketNotifier::activated, connection, [this, fd, line, drop] {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return; // the rest is still coming
            if (n <= 0) {
                drop(); // gone before its line was complete
                return;
            }
            line->append(buffer, n);
            if (line->size() > kMaxMessage) {
                drop();
                return;
            }
            const qsizetype end = line->indexOf('\n');
            if (end < 0) continue;
            const auto arguments = decode(line->left(end).trimmed());
            if (arguments) {
                // The acknowledgement is three bytes into an empty socket: it never waits.
                ::send(fd, kAcknowledge.constData(), static_cast<size_t>(kAcknowledge.size()), MSG_NOSIGNAL);
            }
            drop();
            if (arguments) emit argumentsReceived(*arguments);
            return;
        }
    });
}

} // namespace quillmere

#include "moc_SingleInstance.cpp"
