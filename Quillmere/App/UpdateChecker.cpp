#include "App/UpdateChecker.h"

#include <QFutureWatcher>
#include <QProcess>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "App/ManifestFetch.h"

namespace quillmere {

std::optional<QUrl> downloadLocation(const UpdateInfo& release, const std::string& siteBase) {
    auto url = release.downloadURL(siteBase);
    if (!url) return std::nullopt;
    QUrl location = QUrl::fromEncoded(QByteArray::fromStdString(*url), QUrl::StrictMode);
    if (!location.isValid()) return std::nullopt;
    return location;
}

UpdateChecker::UpdateChecker(QObject* parent) : UpdateChecker(Options{}, parent) {}

UpdateChecker::UpdateChecker(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {}

UpdateChecker::~UpdateChecker() {
    // A child still fetching is ended here, while this object can still hear nothing from it.
    for (QProcess* child : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        child->disconnect(this);
        delete child;
    }
}

std::optional<QUrl> UpdateChecker::availableDownload() const {
    if (!available_) return std::nullopt;
    return downloadLocation(*available_, options_.siteBase);
}

void UpdateChecker::fetchUpdate(std::function<void(const Result&)> done) {
    const uint64_t generation = ++started_;
    QString program = options_.fetcher;
    // The program's own file, even if an upgrade has replaced it on disk since it started.
    if (program.isEmpty() && ManifestFetch::servesHere()) program = QStringLiteral("/proc/self/exe");
    if (program.isEmpty()) {
        finish(generation, std::nullopt, done);
        return;
    }
    const qint64 limit = options_.maxManifestBytes;
    auto* child = new QProcess(this);
    child->setProgram(program);
    child->setArguments({QString::fromLatin1(ManifestFetch::kArgument),
                         QString::fromStdString(AppInfo::siteURL("downloads/latest.json", options_.siteBase)),
                         QString::number(options_.transferTimeout.count()), QString::number(options_.deadline.count()),
                         QString::number(limit)});
    child->setStandardErrorFile(QProcess::nullDevice());
    auto body = std::make_shared<QByteArray>();
    auto ended = std::make_shared<bool>(false);
    // Reaches `done` once, however the child ends: exited, killed, or never started.
    const auto end = [this, child, body, ended, limit, generation, done = std::move(done)](bool succeeded) {
        if (*ended) return;
        *ended = true;
        child->deleteLater();
        if (!succeeded || body->size() > limit) {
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
    };
    // The child keeps to the limit and the deadline itself; these hold if it does not.
    connect(child, &QProcess::readyReadStandardOutput, child, [child, body, limit] {
        body->append(child->read(limit + 1 - body->size()));
        if (body->size() > limit) child->kill();
    });
    QTimer::singleShot(options_.deadline + std::chrono::seconds(5), child, &QProcess::kill);
    connect(child, &QProcess::finished, this, [child, body, limit, end](int code, QProcess::ExitStatus status) {
        body->append(child->read(limit + 1 - body->size()));
        end(status == QProcess::NormalExit && code == 0);
    });
    connect(child, &QProcess::errorOccurred, this, [end](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) end(false);
    });
    child->start();
    child->write(options_.extraAuthorities);
    child->closeWriteChannel();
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

#include "moc_UpdateChecker.cpp"
