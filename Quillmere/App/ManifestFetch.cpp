#include "App/ManifestFetch.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

namespace quillmere::ManifestFetch {

namespace {

bool registered = false;

// The status code is not looked at: an error page fails the check only by not being a
// manifest. What fails outright is a transfer that never got an HTTP answer (no connection,
// TLS refused, time-out).
bool answered(const QNetworkReply& reply) {
    const auto error = reply.error();
    if (error == QNetworkReply::NoError) return true;
    const bool statusError = (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
                             (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
    return statusError && reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

// The desktop's proxies apply, as they do to any other download the user makes.
class SystemProxies : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override { return systemProxyForQuery(query); }
};

int fetch(int argc, char** argv) {
    if (argc != 6) return 2;
    bool valid = true;
    const auto number = [&valid](const char* text) {
        bool ok = false;
        const qint64 value = QByteArray(text).toLongLong(&ok);
        valid = valid && ok && value > 0;
        return value;
    };
    const QUrl url(QString::fromUtf8(argv[2]), QUrl::StrictMode);
    const qint64 idleMs = number(argv[3]), deadlineMs = number(argv[4]), limit = number(argv[5]);
    if (!valid || !url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return 2;

    int fakeArgc = 1;
    QCoreApplication app(fakeArgc, argv);
    QFile input;
    QByteArray authorities;
    if (input.open(stdin, QIODevice::ReadOnly)) authorities = input.readAll();

    QNetworkAccessManager network;
    network.setProxyFactory(new SystemProxies); // the manager owns it
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(static_cast<int>(idleMs));
    if (!authorities.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromData(authorities));
        request.setSslConfiguration(tls);
    }
    QNetworkReply* reply = network.get(request);
    // What has arrived is taken as it comes, so an endless answer costs no more than the limit.
    reply->setReadBufferSize(64 << 10);
    QByteArray body;
    const auto take = [reply, &body, limit] {
        body.append(reply->read(limit + 1 - body.size()));
        if (body.size() > limit) reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limit] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limit) reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    // The transfer time-out counts from the last byte, so a server that drips never meets it.
    QTimer::singleShot(deadlineMs, reply, &QNetworkReply::abort);
    int code = 1;
    QObject::connect(reply, &QNetworkReply::finished, &app, [&] {
        // An aborted transfer (too long, too slow) ends as a failure like any other.
        if (reply->error() != QNetworkReply::OperationCanceledError) take();
        if (answered(*reply) && body.size() <= limit &&
            std::fwrite(body.constData(), 1, static_cast<size_t>(body.size()), stdout) == static_cast<size_t>(body.size()) &&
            std::fflush(stdout) == 0)
            code = 0;
        QCoreApplication::exit(code);
    });
    QCoreApplication::exec();
    return code;
}

} // namespace

std::optional<int> serveIfAsked(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], kArgument) == 0) return fetch(argc, argv);
    registered = true;
    return std::nullopt;
}

bool servesHere() { return registered; }

} // namespace quillmere::ManifestFetch
