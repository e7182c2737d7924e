#include "App/UpdateChecker.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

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
    QNetworkReply* reply = network_->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, generation, done = std::move(done)] {
        reply->deleteLater();
        Result result;
        if (answered(*reply)) {
            if (auto manifest = UpdateInfo::decode(reply->readAll().toStdString())) {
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
        }
        // Called from the event loop, not from inside the reply's signal: a caller may run a
        // modal dialog.
        if (done) QMetaObject::invokeMethod(this, [done, result] { done(result); }, Qt::QueuedConnection);
    });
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
