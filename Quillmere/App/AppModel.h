#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <QDBusConnection>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include "Alerts/AlertEngine.h"
#include "App/AlertCenter.h"
#include "App/LiveSeries.h"
#include "App/Navigation.h"
#include "App/Notifier.h"
#include "App/Organizer/OrganizerModel.h"
#include "DesignSystem/PageRegistry.h"
#include "App/RunningApps.h"
#include "App/SessionController.h"
#include "App/Storage/StorageModel.h"
#include "App/UpdateChecker.h"
#include "App/UsageTotals.h"
#include "Engine/SamplingDemand.h"
#include "Engine/SamplingEngine.h"
#include "Engine/SnapshotBuilder.h"
#include "History/HistoryStore.h"
#include "Intelligence/HealthCategory.h"
#include "Intelligence/Insight.h"
#include "Models/SystemSnapshot.h"
#include "Platform/Linux/FsRoot.h"
#include "Settings/AppSettings.h"
#include "Utilities/SerialQueue.h"

namespace quillmere {

// The hub every page, the tray and the popover read: it owns the preferences, the sampling engine,
// the history, the alert engine and the parts that keep what the views show (live series, alerts,
// totals, recording, navigation), and receives every snapshot on the main thread. Each part
// signals its own changes, so a view listens only to what it shows. Main thread only; the
// database is only ever reached through one worker thread, so this thread never waits on it.
class AppModel final : public QObject, public PageRegistry {
    Q_OBJECT
public:
    // What a test or a tool changes; every default is the real machine and the user's own files.
    struct Options {
        std::optional<std::string> historyPath;        // default: $XDG_DATA_HOME/Quillmere/history.sqlite
        std::optional<QString> settingsFile;           // default: the user's settings file
        std::unique_ptr<SnapshotBuilder> builder;      // default: this machine's readers
        FsRoot root;                                   // for the running-applications scan
        std::optional<QDBusConnection> notificationBus; // default: the session bus
        std::optional<bool> installed;                 // default: the desktop entry is found
        AppClocks clocks;                              // also the engine's, called on its thread
        UpdateChecker::Options updates;                 // default: the release site
        bool scheduleUpdateChecks = true;               // false: checks only when asked (tests)
        StorageModel::Setup storage;                    // default: the user's home and Trash
    };

    explicit AppModel(QObject* parent = nullptr);
    explicit AppModel(Options options, QObject* parent = nullptr);
    ~AppModel() override;

    // Retention, sampling settings, the history's and then the model's consumer, the engine; then
    // the running applications, the stored alerts and the totals. Only the first call does this.
    void start();
    // One snapshot on the main thread: live series, alerts, recording, insights and health, totals.
    void apply(std::shared_ptr<const SystemSnapshot> snapshot);
    void apply(const SystemSnapshot& snapshot) { apply(std::make_shared<const SystemSnapshot>(snapshot)); }

    AppSettings& settings() { return *settings_; }
    Navigation& navigation() { return *navigation_; }
    LiveSeries& live() { return *live_; }
    AlertCenter& alerts() { return *alerts_; }
    SessionController& sessions() { return *sessions_; }
    UsageTotals& totals() { return *totals_; }
    RunningApps& runningApps() { return *runningApps_; }
    SamplingEngine& engine() { return *engine_; }
    AlertEngine& alertEngine() { return alertEngine_; }
    UpdateChecker& updates() { return *updates_; }
    StorageModel& storage() { return *storage_; }
    OrganizerModel& organizer() { return *organizer_; }
    // For the storage model, which records disk use in the same database.
    const std::shared_ptr<HistoryStore>& history() const { return history_; }
    // Why the history is not being kept, and since when, for the settings' Data tab: the database
    // that cannot be opened (tried again each minute, the minutes kept meanwhile) or else the
    // last write that failed. Absent while the history works. Learned after the open and with
    // every tick, so it never waits on the database; historyErrorChanged() tells of a change.
    const std::optional<TimedError>& historyError() const { return historyError_; }

    const SystemSnapshot& snapshot() const { return *snapshot_; }
    bool hasFirstSample() const { return hasFirstSample_; }
    int64_t ticks() const { return tick_; }
    const std::vector<Insight>& insights() const { return insights_; }
    const std::vector<HealthCategory>& health() const { return health_; }
    // "Everything looks normal", or the categories needing attention by name.
    std::string statusSummary() const;
    std::optional<double> average(LiveKey key, double window) const { return live_->average(key, window); }

    // The snapshot's application with this key.
    const ApplicationSnapshot* app(const std::optional<std::string>& key) const;
    // Its processes in the snapshot, largest memory first (equals keep their order).
    std::vector<ProcessSnapshot> processes(const ApplicationSnapshot& app) const;
    // The application's name, or the key's last path component once it has quit.
    std::string appName(const std::string& key) const;

    void clearAlerts() { alerts_->clear(); }
    void startSession(const std::string& name) { sessions_->start(name); }
    void stopSession() { sessions_->stop(); }

    // What the interface shows, counted per page key; every call hands the demand to the engine.
    void registerPage(const std::string& key) override;
    void unregisterPage(const std::string& key) override;
    void setPopoverVisible(bool visible);
    void setWindowVisible(bool visible);
    const SamplingDemand& demand() const { return demand_; }
    const std::map<std::string, int64_t>& pageRefs() const { return pageRefs_; }

    // After a settings page changed rules, intervals, process options or retention.
    void applySettings();

    // The one way for a page to reach the history database, or anything else that may block.
    // `work` runs on the model's worker thread, one task at a time, after every task handed over
    // before it, the model's own reads and writes included (so it sees what they wrote). What it
    // returns goes to `done` on the main thread, queued, and only while `receiver` still exists: a
    // page deleted meanwhile gets nothing, so `done` may use the page freely. Answers arrive in
    // the order their tasks were posted. `work` runs on another thread: it must not touch
    // widgets, the model or anything of the page, only what it captured by value.
    //
    //     model.post(this, [history = model.history(), since] { return history->systemRows(since, now); },
    //                [this, asked = ++generation_](std::vector<SystemRow> rows) {
    //                    if (asked == generation_) show(std::move(rows)); // a newer question wins
    //                });
    //
    // `receiver` lives on the main thread; `work` and `done` may hold values that only move.
    template <typename Work, typename Done>
    void post(QObject* receiver, Work work, Done done);
    // A task with no answer, in the same order (a write).
    void post(std::function<void()> task);

    // At quit: stops the storage jobs that can stop, ends sampling, writes the closed minutes and
    // lets the storage and organizer jobs end, waiting at most `timeout` seconds for all of it
    // together. A removal or an Empty Trash still going once `stopPatience` seconds are left is
    // stopped between two entries, and what the page never showed of it is kept for the next
    // start. Whether everything ended by then; when not, something waits (on the database, or on
    // a volume or device that doesn't answer) and the program must end without waiting for it
    // (_exit), as its destructors would. The minute in progress and a running recording are not
    // saved.
    bool shutdown(double timeout = 2, double stopPatience = 1);
    // Blocks until the worker's tasks handed over so far are done and their answers delivered, at
    // most `timeout` seconds (tools and tests).
    bool settleWorker(double timeout);

signals:
    void snapshotApplied();
    void hasFirstSampleChanged();
    void insightsChanged();
    void healthChanged();
    void demandChanged();
    void historyErrorChanged();

private:
    void setHistoryError(const std::optional<TimedError>& error);
    void deliver(std::shared_ptr<const SystemSnapshot> snapshot); // engine thread
    void pushDemand();
    void derive(const SystemSnapshot& snapshot);

    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<SamplingEngine> engine_;
    std::shared_ptr<HistoryStore> history_;
    AlertEngine alertEngine_;
    std::unique_ptr<SerialQueue> worker_;
    Notifier notifier_;

    // Parts, children of this object.
    Navigation* navigation_ = nullptr;
    LiveSeries* live_ = nullptr;
    AlertCenter* alerts_ = nullptr;
    SessionController* sessions_ = nullptr;
    UsageTotals* totals_ = nullptr;
    RunningApps* runningApps_ = nullptr;
    UpdateChecker* updates_ = nullptr;
    StorageModel* storage_ = nullptr;
    OrganizerModel* organizer_ = nullptr;
    bool scheduleUpdateChecks_ = true;

    std::shared_ptr<const SystemSnapshot> snapshot_;
    bool hasFirstSample_ = false;
    int64_t tick_ = 0;
    std::vector<Insight> insights_;
    std::vector<HealthCategory> health_;
    SamplingDemand demand_;
    std::map<std::string, int64_t> pageRefs_;
    std::optional<TimedError> historyError_;
    bool engineBooted_ = false;
};

template <typename Work, typename Done>
void AppModel::post(QObject* receiver, Work work, Done done) {
    using Result = std::invoke_result_t<Work&>;
    // Shared, so the tasks stay copyable whatever they hold; the pointer is only read here.
    auto job = std::make_shared<Work>(std::move(work));
    auto answer = std::make_shared<Done>(std::move(done));
    QPointer<QObject> target(receiver);
    // The answer goes through the model, which drains its worker before it is destroyed; the
    // receiver is only looked at on the main thread.
    post([this, job, answer, target] {
        if constexpr (std::is_void_v<Result>) {
            (*job)();
            QMetaObject::invokeMethod(this, [answer, target] { if (target) (*answer)(); }, Qt::QueuedConnection);
        } else {
            auto result = std::make_shared<Result>((*job)());
            QMetaObject::invokeMethod(
                this, [answer, target, result] { if (target) (*answer)(std::move(*result)); }, Qt::QueuedConnection);
        }
    });
}

} // namespace quillmere
