#include "App/UpdateChecker.h"

#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace quillmere {

namespace {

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

} // namespace

std::optional<QUrl> downloadLocation(const UpdateInfo& release, const std::string& siteBase) {
    auto url = release.downloadURL(siteBase);
    if (!url) return std::nullopt;
    QUrl location = QUrl::fromEncoded(QByteArray::fromStdString(*url), QUrl::StrictMode);
    if (!location.isValid()) return std::nullopt;
    return location;
}

UpdateChecker::UpdateChecker(QObject* parent) : UpdateChecker(Options{}, parent) {}

UpdateChecker::UpdateChecker(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), network_(new QNetworkAccessManager(this)) {
    network_->setProxyFactory(new SystemProxies); // the manager owns it
}

UpdateChecker::~UpdateChecker() = default;

std::optional<QUrl> UpdateChecker::availableDownload() const {
    if (!available_) return std::nullopt;
    return downloadLocation(*available_, options_.siteBase);
}

void UpdateChecker::fetchUpdate(std::function<void(const Result&)> done) {
    QNetworkRequest request(QUrl(QString::fromStdString(AppInfo::siteURL("downloads/latest.json", options_.siteBase))));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(static_cast<int>(options_.transferTimeout.count()));
    if (!options_.extraAuthorities.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(options_.extraAuthorities);
        request.setSslConfiguration(tls);
    }
    const uint64_t generation = ++started_;
    const qint64 limit = options_.maxManifestBytes;
    QNetworkReply* reply = network_->get(request);
    // What has arrived is taken as it comes, so an endless answer costs no more than the limit.
    reply->setReadBufferSize(64 << 10);
    auto body = std::make_shared<QByteArray>();
    const auto take = [reply, body, limit] {
        body->append(reply->read(limit + 1 - body->size()));
        if (body->size() > limit) reply->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limit] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limit) reply->abort();
    });
    connect(reply, &QNetworkReply::readyRead, reply, take);
    // The transfer time-out counts from the last byte, so a server that drips never meets it.
    QTimer::singleShot(options_.deadline, reply, &QNetworkReply::abort);
    connect(reply, &QNetworkReply::finished, this, [this, reply, body, take, generation, done = std::move(done)] {
        reply->deleteLater();
        // An aborted transfer (too long, too slow) ends as a failure like any other.
        if (reply->error() != QNetworkReply::OperationCanceledError) take();
        if (!answered(*reply) || body->size() > options_.maxManifestBytes) {
            finish(generation, std::nullopt, done);
            return;
        }
        // Decoded off the main thread: the window never waits on what a server sent.
        auto* watcher = new QFutureWatcher<std::optional<UpdateInfo>>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, done] {
            watcher->deleteLater();
            finish(generation, watcher->result(), done);
        });
        watcher->setFuture(QtConcurrent::run([bytes = std::move(*body)] { return UpdateInfo::decode(bytes.toStdString()); }));
    });
}

void UpdateChecker::finish(uint64_t generation, std::optional<UpdateInfo> manifest,
                           const std::function<void(const Result&)>& done) {
    Result result;
    if (manifest) {
        std::optional<UpdateInfo> found;
        if (manifest->isNewer(options_.currentVersion)) found = std::move(*manifest);
        if (generation > applied_) {
            applied_ = generation;
            if (found != available_) {
                available_ = found;
                emit availableUpdateChanged();
            }
        }
        result = std::move(found);
    }
    // Called from the event loop, not from inside the reply's signal: a caller may run a modal
    // dialog.
    if (done) QMetaObject::invokeMethod(this, [done, result] { done(result); }, Qt::QueuedConnection);
}

void UpdateChecker::scheduleChecks(std::function<bool()> enabled) {
    if (timer_) return;
    const auto fire = [this, enabled = std::move(enabled)] {
        if (scheduledUnderWay_ || !enabled || !enabled()) return;
        scheduledUnderWay_ = true;
        fetchUpdate([this](const Result&) { scheduledUnderWay_ = false; });
    };
    fire();
    timer_ = new QTimer(this);
    timer_->setInterval(options_.checkInterval);
    // Turning the setting on waits for the next firing; off makes the firings do nothing.
    connect(timer_, &QTimer::timeout, this, fire);
    timer_->start();
}

} // namespace quillmere
