#pragma once

#include <QCoreApplication>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

#include <functional>
#include <string>
#include <vector>

#include "support/TestCertificates.h"

namespace quillmere::test {

// An HTTPS server on 127.0.0.1 inside the test's own event loop. Each request's path goes to
// the handler, whose answer is sent as a whole HTTP/1.1 response, then the connection closes.
class TLSServer : public QTcpServer {
public:
    struct Answer {
        std::string status = "200 OK";
        std::string contentType = "application/json";
        std::string body;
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
            request->append(socket->readAll());
            if (!request->contains("\r\n\r\n")) return;
            const QByteArray line = request->left(request->indexOf("\r\n"));
            const auto parts = line.split(' ');
            const std::string path = parts.size() > 1 ? parts[1].toStdString() : std::string();
            paths_.push_back(path);
            const Answer answer = handler_(path);
            const std::string response = "HTTP/1.1 " + answer.status + "\r\nContent-Type: " + answer.contentType +
                                         "\r\nContent-Length: " + std::to_string(answer.body.size()) +
                                         "\r\nConnection: close\r\n\r\n" + answer.body;
            socket->write(response.data(), static_cast<qint64>(response.size()));
            socket->disconnectFromHost();
        });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        // A client that refuses our certificate just goes away.
        connect(socket, &QSslSocket::errorOccurred, socket, [socket] { socket->deleteLater(); });
        socket->startServerEncryption();
    }

private:
    QSslCertificate certificate_;
    QSslKey key_;
    Handler handler_;
    std::vector<std::string> paths_;
};

} // namespace quillmere::test
