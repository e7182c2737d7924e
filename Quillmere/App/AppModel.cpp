#include "App/AppModel.h"

#include <algorithm>
#include <unordered_set>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>

#include <unistd.h>

#include "App/Organizer/CollatorOrder.h"
#include "Engine/SystemTick.h"
#include "Intelligence/HealthEvaluator.h"
#include "Intelligence/InsightEngine.h"
#include "Platform/HostInfo.h"
#include "Platform/Linux/RunningApplications.h"
#include "Utilities/Formatters.h"

namespace quillmere {

AppModel::AppModel(QObject* parent) : AppModel(Options{}, parent) {}

AppModel::AppModel(Options options, QObject* parent)
    : QObject(parent),
      settings_(options.settingsFile ? std::make_unique<AppSettings>(*options.settingsFile)
                                     : std::make_unique<AppSettings>()),
      engine_(std::make_unique<SamplingEngine>(
          options.builder ? std::move(options.builder) : std::make_unique<SystemTick>(options.root),
          makeBootClockSleeper(), SamplingEngine::Clocks{options.clocks.wall, options.clocks.monotonic})),
      // Opened by the worker: reading a month of usage sums must not hold up the first window.
      history_(std::make_shared<HistoryStore>(options.historyPath, HistoryClock{}, HistoryStore::Opening::later)),
      alertEngine_(AlertRule::defaults()),
      worker_(std::make_unique<SerialQueue>()),
      notifier_(options.installed ? *options.installed : Notifier::isInstalled(), options.notificationBus),
      snapshot_(std::make_shared<const SystemSnapshot>(SystemSnapshot::empty(options.clocks.wall()))) {
    Formatters::logicalCores = std::max<int64_t>(1, HostInfo::coreLayout().logical);
    WorkerPost post = [this](std::function<void()> task) { this->post(std::move(task)); };
    post([this, history = history_] {
        history->open();
        QMetaObject::invokeMethod(this, [this, error = history->currentError()] { setHistoryError(error); },
                                  Qt::QueuedConnection);
    });
    navigation_ = new Navigation(*settings_, this);
    live_ = new LiveSeries(this);
    alerts_ = new AlertCenter(history_, post, *settings_, notifier_, this);
    sessions_ = new SessionController(history_, post, options.clocks.wall, this);
    totals_ = new UsageTotals(history_, post, options.clocks, this);
    updates_ = new UpdateChecker(std::move(options.updates), this);
    organizer_ = new OrganizerModel({.env = options.storage.env,
                                     .dataFolder = options.storage.env.appDataFolder(),
                                     .order = CollatorOrder::make},
                                    this);
    storage_ = new StorageModel(std::move(options.storage), this);
    scheduleUpdateChecks_ = options.scheduleUpdateChecks;

    auto entries = std::make_shared<DesktopEntries>(Env::current(), options.root);
    RunningApps::Scan scan = [root = options.root, uid = static_cast<uint32_t>(::getuid()), entries] {
        return RunningApplications::scan(root, uid, *entries);
    };
    runningApps_ = new RunningApps(
        std::move(scan), post, [engine = engine_.get()](const RunningApps::Map& apps) { engine->setRunningApps(apps); },
        this);
}

AppModel::~AppModel() {
    // Work still queued runs first (it may start the engine), then sampling ends; answers posted
    // back to the parts die with them.
    worker_.reset();
    engine_->stop();
}

void AppModel::start() {
    if (engineBooted_) return;
    engineBooted_ = true;
    // The setting is asked at every daily firing, so switching it off needs no restart.
    if (scheduleUpdateChecks_) updates_->scheduleChecks([this] { return settings_->checkForUpdates(); });
    // The storage model writes from its own thread: it gets the store once the worker opened it.
    worker_->post([this] {
        QMetaObject::invokeMethod(this, [this] { storage_->setHistory(history_); }, Qt::QueuedConnection);
    });
    alertEngine_.update(settings_->alertRules());

    const int64_t retention = settings_->retentionDays();
    const SamplingSettings sampling = settings_->samplingSettings();
    worker_->post([this, history = history_, engine = engine_.get(), retention, sampling] {
        history->setRetention(retention);
        engine->setSettings(sampling);
        // The history first: every snapshot is stored before the model sees it.
        engine->addConsumer([history](const SystemSnapshot& s) { history->ingest(s); });
        engine->addSharedConsumer([this](const std::shared_ptr<const SystemSnapshot>& s) { deliver(s); });
        engine->start();
    });
    runningApps_->start();
    alerts_->loadStored();
    totals_->refresh();
}

void AppModel::deliver(std::shared_ptr<const SystemSnapshot> shared) {
    // The engine's own snapshot, shared by every reader; the call dies with this object if it is gone.
    // The history's error is asked here, right after its intake (which may have retried the open), so
    // the main thread never waits on its lock.
    QMetaObject::invokeMethod(
        this,
        [this, shared = std::move(shared), error = history_->currentError()] {
            setHistoryError(error);
            apply(shared);
        },
        Qt::QueuedConnection);
}

void AppModel::setHistoryError(const std::optional<TimedError>& error) {
    if (error == historyError_) return;
    historyError_ = error;
    emit historyErrorChanged();
}

void AppModel::apply(std::shared_ptr<const SystemSnapshot> shared) {
    snapshot_ = std::move(shared);
    const SystemSnapshot& s = *snapshot_;
    const bool firstSample = !hasFirstSample_ && s.interval > 0;
    if (firstSample) hasFirstSample_ = true;
    ++tick_;
    if (s.interval > 0) {
        live_->append(s);
        totals_->add(s);
    }
    auto fired = alertEngine_.evaluate(s);
    if (!fired.empty()) alerts_->handle(std::move(fired));
    sessions_->add(s);
    // Unseen, insights and health are worth their cost only every sixth tick.
    if (demand_.anyUI() || tick_ % 6 == 0) derive(s);
    totals_->refreshIfDue();

    if (firstSample) emit hasFirstSampleChanged();
    emit snapshotApplied();
}

void AppModel::derive(const SystemSnapshot& s) {
    InsightContext context;
    context.pressureElevatedFor = alertEngine_.pressureElevatedFor(s);
    context.currentDrainPerHour = live_->currentDrainPerHour(s.battery);
    context.typicalDrainPerHour = totals_->daily().typicalDrainPerHour;
    context.cpuAverage5m = live_->average(LiveKey::cpu, 300);

    auto insights = InsightEngine::insights(s, context);
    if (insights != insights_) {
        insights_ = std::move(insights);
        emit insightsChanged();
    }
    auto health = HealthEvaluator::evaluate(s, context.cpuAverage5m, context.pressureElevatedFor);
    if (health != health_) {
        health_ = std::move(health);
        emit healthChanged();
    }
}

std::string AppModel::statusSummary() const {
    std::vector<std::string> names;
    for (const auto& category : health_)
        if (category.status == HealthCategory::Status::elevated || category.status == HealthCategory::Status::high)
            names.push_back(category.name);
    if (names.empty()) return "Everything looks normal";
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
    return text + (names.size() == 1 ? " needs attention" : " need attention");
}

const ApplicationSnapshot* AppModel::app(const std::optional<std::string>& key) const {
    if (!key) return nullptr;
    for (const auto& a : snapshot_->applications)
        if (a.key == *key) return &a;
    return nullptr;
}

std::vector<ProcessSnapshot> AppModel::processes(const ApplicationSnapshot& app) const {
    const std::unordered_set<int32_t> pids(app.pids.begin(), app.pids.end());
    std::vector<ProcessSnapshot> out;
    for (const auto& p : snapshot_->processes)
        if (pids.count(p.pid)) out.push_back(p);
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.memory > b.memory; });
    return out;
}

std::string AppModel::appName(const std::string& key) const {
    if (const auto* a = app(key)) return a->name;
    std::string_view path = key;
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

void AppModel::pushDemand() {
    // The engine only stores it (and may wake its loop): no waiting here.
    engine_->setDemand(demand_);
    emit demandChanged();
}

void AppModel::registerPage(const std::string& key) {
    if (++pageRefs_[key] > 0) demand_.pages.insert(key);
    pushDemand();
}

void AppModel::unregisterPage(const std::string& key) {
    auto [it, inserted] = pageRefs_.try_emplace(key, 1);
    --it->second;
    if (it->second <= 0) demand_.pages.erase(key);
    pushDemand();
}

void AppModel::setPopoverVisible(bool visible) {
    demand_.popoverVisible = visible;
    pushDemand();
}

void AppModel::setWindowVisible(bool visible) {
    demand_.windowVisible = visible;
    pushDemand();
}

void AppModel::applySettings() {
    alertEngine_.update(settings_->alertRules());
    const SamplingSettings sampling = settings_->samplingSettings();
    const int64_t retention = settings_->retentionDays();
    worker_->post([engine = engine_.get(), history = history_, sampling, retention] {
        engine->setSettings(sampling);
        history->setRetention(retention);
    });
}

bool AppModel::shutdown(double timeout, double stopPatience) {
    const QDeadlineTimer deadline(static_cast<qint64>(std::max(timeout, 0.0) * 1000));
    const auto left = [&deadline] { return static_cast<double>(deadline.remainingTime()) / 1000; };
    // Everything is asked to end first, so each winds down while the others are waited for: a
    // scan or a duplicate check at its next poll, sampling after its tick, the closed minutes
    // written meanwhile.
    storage_->close();
    engine_->stop(0);
    worker_->post([history = history_] { history->flush(); });
    // The storage jobs first: a removal or an emptying is stopped while there is time for it to
    // end between two entries.
    const bool stored = storage_->settle(left(), std::min(stopPatience, timeout));
    const bool sampled = engine_->stop(left());
    // What the last tick closed, now that none follows.
    if (sampled) worker_->post([history = history_] { history->flush(); });
    const bool written = worker_->waitIdle(left());
    // An organizer run journals every move as it goes: one cut short is undone later.
    const bool organized = organizer_->settle(left());
    return stored && sampled && written && organized;
}

void AppModel::post(std::function<void()> task) { worker_->post(std::move(task)); }

bool AppModel::settleWorker(double timeout) {
    const bool done = worker_->waitIdle(timeout);
    QCoreApplication::sendPostedEvents();
    return done;
}

} // namespace quillmere

#include "moc_AppModel.cpp"
