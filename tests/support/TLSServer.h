#pragma once

#include <QCoreApplication>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/TestCertificates.h"

namespace quillmere::test {

// An HTTPS server on 127.0.0.1 inside the test's own event loop. Each request's path goes to
// the handler, whose answer is sent as an HTTP/1.1 response, then the connection closes.
class TLSServer : public QTcpServer {
public:
    struct Answer {
        std::string status = "200 OK";
        std::string contentType = "application/json";
        std::string body;
        // A body too large to hold: `body`, then this many "a", then `tail`, made as the client
        // takes it.
        size_t filler = 0;
        std::string tail;
        // Without a length the body ends when the connection closes.
        bool declareLength = true;
        // One byte per interval, as a server that drips.
        std::chrono::milliseconds drip{0};
    };
    using Handler = std::function<Answer(const std::string& path)>;

    TLSServer(const TestCertificates& certificates, Handler handler)
        : certificate_(QByteArray::fromStdString(certificates.serverCertificate)),
          key_(QByteArray::fromStdString(certificates.serverKey), QSsl::Ec), handler_(std::move(handler)) {
        listen(QHostAddress::LocalHost);
    }

    // "https://127.0.0.1:<port>/"
    std::string base() const { return "https://127.0.0.1:" + std::to_string(serverPort()) + "/"; }
    const std::vector<std::string>& paths() const { return paths_; }
    // Body bytes handed to the connections so far.
    size_t bodyBytesSent() const { return *sent_; }

protected:
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(certificate_);
        socket->setPrivateKey(key_);
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QSslSocket::readyRead, socket, [this, socket, request] {
            if (request->contains("\r\n\r\n")) return; // answered already
            request->append(socket->readAll());
            if (!request->contains("\r\n\r\n")) return;
            const QByteArray line = request->left(request->indexOf("\r\n"));
            const auto parts = line.split(' ');
            const std::string path = parts.size() > 1 ? parts[1].toStdString() : std::string();
            paths_.push_back(path);
            respond(socket, handler_(path));
        });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        // A client that refuses our certificate just goes away.
        connect(socket, &QSslSocket::errorOccurred, socket, [socket] { socket->deleteLater(); });
        socket->startServerEncryption();
    }

private:
    void respond(QSslSocket* socket, const Answer& answer) {
        const size_t length = answer.body.size() + answer.filler + answer.tail.size();
        std::string head = "HTTP/1.1 " + answer.status + "\r\nContent-Type: " + answer.contentType + "\r\n";
        if (answer.declareLength) head += "Content-Length: " + std::to_string(length) + "\r\n";
        head += "Connection: close\r\n\r\n";
        socket->write(head.data(), static_cast<qint64>(head.size()));
        // The body's bytes from `at`, at most `count` of them.
        auto slice = [answer](size_t at, size_t count) {
            std::string out;
            const size_t fillerEnd = answer.body.size() + answer.filler;
            for (size_t end = at + count; at < end;) {
                if (at < answer.body.size()) {
                    const size_t n = std::min(end, answer.body.size()) - at;
                    out.append(answer.body, at, n);
                    at += n;
                } else if (at < fillerEnd) {
                    const size_t n = std::min(end, fillerEnd) - at;
                    out.append(n, 'a');
                    at += n;
                } else {
                    const size_t from = at - fillerEnd;
                    if (from >= answer.tail.size()) break;
                    const size_t n = std::min(end - at, answer.tail.size() - from);
                    out.append(answer.tail, from, n);
                    at += n;
                }
            }
            return out;
        };
        auto offset = std::make_shared<size_t>(0);
        auto sent = sent_;
        // Sends the next piece; true while more is left.
        auto next = [socket, slice, offset, sent, length](size_t size) {
            const std::string piece = slice(*offset, std::min(size, length - *offset));
            socket->write(piece.data(), static_cast<qint64>(piece.size()));
            *offset += piece.size();
            *sent += piece.size();
            if (*offset < length) return true;
            socket->disconnectFromHost();
            return false;
        };
        if (answer.drip.count() > 0) {
            auto* timer = new QTimer(socket);
            connect(timer, &QTimer::timeout, socket, [timer, next] {
                if (!next(1)) timer->stop();
            });
            timer->start(answer.drip);
            return;
        }
        // Only as fast as the client reads: a large body is never held whole.
        connect(socket, &QSslSocket::encryptedBytesWritten, socket, [socket, next, offset, length] {
            if (*offset < length && socket->encryptedBytesToWrite() + socket->bytesToWrite() < (64 << 10))
                next(64 << 10);
        });
        next(64 << 10);
    }

    QSslCertificate certificate_;
    QSslKey key_;
    Handler handler_;
    std::vector<std::string> paths_;
    std::shared_ptr<size_t> sent_ = std::make_shared<size_t>(0);
};

} // namespace quillmere::test
