#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "App/AppInfo.h"
#include "Updates/UpdateInfo.h"

class QTimer;

namespace quillmere {

// Reads the release manifest from the site: once at start and daily while the user allows it,
// and whenever the user asks. A newer release stays in availableUpdate() until a later check
// finds none. Nothing is downloaded or installed. The transfer itself runs in a child process
// (see ManifestFetch), so the TLS stack never stays in this one. Main thread only.
class UpdateChecker : public QObject {
    Q_OBJECT
public:
    // Absent: the check failed (no answer, or not a manifest). An empty value: this version is
    // current. A value: the newer release.
    using Result = std::optional<std::optional<UpdateInfo>>;
    // A manifest is a few hundred bytes; a longer answer fails the check as it arrives.
    static constexpr int64_t kMaxManifestBytes = 1 << 20;

    struct Options {
        std::string siteBase = std::string(AppInfo::siteBase);
        std::string currentVersion = std::string(AppInfo::version);
        // Trusted beside the system's authorities (PEM); a local test server's CA, never a way
        // around verification.
        QByteArray extraAuthorities;
        // The program started as the fetching child; empty: this program itself, when it serves
        // as one (ManifestFetch::serveIfAsked), else every check fails.
        QString fetcher;
        // No byte for this long fails the check.
        std::chrono::milliseconds transferTimeout = std::chrono::seconds(15);
        // The whole check, however slowly the bytes come.
        std::chrono::milliseconds deadline = std::chrono::seconds(30);
        std::chrono::milliseconds checkInterval = std::chrono::hours(24);
        int64_t maxManifestBytes = kMaxManifestBytes;
    };

    explicit UpdateChecker(QObject* parent = nullptr);
    explicit UpdateChecker(Options options, QObject* parent = nullptr);
    ~UpdateChecker() override;

    const std::string& siteBase() const { return options_.siteBase; }
    const std::string& currentVersion() const { return options_.currentVersion; }
    const std::optional<UpdateInfo>& availableUpdate() const { return available_; }
    // Where the available release can be fetched, when it names an acceptable location.
    std::optional<QUrl> availableDownload() const;

    // One check; `done` receives its result on the main thread. Failures leave
    // availableUpdate() as it was. The child's answer is read up to maxManifestBytes and decoded
    // on a worker thread.
    void fetchUpdate(std::function<void(const Result&)> done = {});
    // A check now when `enabled` says so, then one per interval while it says so; the setting
    // is asked at every firing. A firing while the last scheduled check is still under way starts
    // none, so a slow network never piles checks up. A second call changes nothing.
    void scheduleChecks(std::function<bool()> enabled);

signals:
    void availableUpdateChanged();

private:
    void finish(uint64_t generation, std::optional<UpdateInfo> manifest, const std::function<void(const Result&)>& done);

    Options options_;
    QTimer* timer_ = nullptr;
    bool scheduledUnderWay_ = false;
    std::optional<UpdateInfo> available_;
    // Checks are numbered as they start; one that ends after a later-started check has been
    // applied does not overwrite its finding.
    uint64_t started_ = 0;
    uint64_t applied_ = 0;
};

// The download location of a release as a URL to open, when the release names an acceptable one.
std::optional<QUrl> downloadLocation(const UpdateInfo& release, const std::string& siteBase);

} // namespace quillmere
