#include "App/Storage/StorageModel.h"

#include <algorithm>
#include <climits>
#include <string_view>
#include <type_traits>
#include <utility>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include <QDeadlineTimer>
#include <QMetaObject>
#include <QThread>

#include "App/Storage/StoragePruning.h"
#include "App/Storage/StorageTexts.h"
#include "History/HistoryStore.h"
#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/FileReplace.h"
#include "Platform/Linux/MountInfo.h"
#include "Platform/Linux/PrivateFolder.h"
#include "Platform/Linux/ThreadPriority.h"
#include "Platform/Linux/Trash.h"
#include "Storage/AppScanner.h"
#include "Storage/CleanupScanner.h"
#include "Storage/DistantScans.h"
#include "Storage/FolderAccess.h"
#include "Storage/StorageCleaner.h"
#include "Storage/StorageScanner.h"
#include "Utilities/JSONMember.h"
#include "Utilities/Time.h"
#include "Utilities/UUID.h"

namespace quillmere {

namespace {

constexpr const char* kCapacityPath = "/";
constexpr double kSnapshotSpacing = 21'600; // one used-space snapshot per six hours
constexpr double kTrendSpan = 7'776'000;    // 90 days
// In the data folder: how the removals the page never showed ended.
constexpr const char* kUnshownFile = "unshown-removals.json";
constexpr size_t kUnshownLimit = 1 << 20;

using Flag = std::shared_ptr<StorageModel::CancelFlag>;

StorageScanner::IsCancelled polling(Flag flag, Flag closing) {
    return [flag = std::move(flag), closing = std::move(closing)] { return flag->isSet() || closing->isSet(); };
}

StorageScanner::IsCancelled polling(Flag closing) {
    return [closing = std::move(closing)] { return closing->isSet(); };
}

StorageScanner::Options folderOptions(const std::string& home) {
    return {.largeThreshold = 1'000'000,
            .staleThreshold = 5'000'000,
            .staleAge = 31'536'000,
            .keepLargest = 1'500,
            .keepStale = 250,
            .listingDepth = 0,
            .maxListingChildren = 1'000,
            .duplicateMinimum = 5'000'000,
            .findDuplicates = false,
            .parallelDepth = 2,
            .home = home};
}

std::vector<std::string> mountPoints(const FsRoot& root) {
    std::vector<std::string> points;
    for (auto& mount : MountInfo::read(root)) points.push_back(std::move(mount.mountPoint));
    return points;
}

template <typename T, typename Signal>
void assign(StorageModel* model, T& member, T value, Signal signal) {
    if (member == value) return;
    member = std::move(value);
    emit(model->*signal)();
}

// A deadline `seconds` from now; one already passed for a time below zero, never one that is
// forever.
QDeadlineTimer after(double seconds) { return QDeadlineTimer(static_cast<qint64>(std::max(seconds, 0.0) * 1000)); }

// Whether the pool's work ended by `deadline`.
bool doneBy(QThreadPool& pool, const QDeadlineTimer& deadline) {
    return pool.waitForDone(static_cast<int>(std::min<qint64>(deadline.remainingTime(), INT_MAX)));
}

nlohmann::json toJSON(const StorageTexts::Unshown& kept) {
    return {{"message", kept.outcome.message},
            {"isError", kept.outcome.isError},
            {"isWarning", kept.outcome.isWarning},
            {"offersEmptyTrash", kept.outcome.offersEmptyTrash},
            {"emptiesTrash", kept.emptiesTrash},
            {"quit", kept.quit}};
}

// A flag kept as anything but true is not raised.
bool raised(const nlohmann::json& entry, std::string_view key) {
    const auto* value = JSONMember::find(entry, key);
    return value && value->is_boolean() && value->get<bool>();
}

// The outcomes kept in the file; none from one that is not such a list, and none from an entry
// without a message. The file may have been damaged: nothing in it may stop the program.
std::vector<StorageTexts::Unshown> keptOutcomes(const std::string& path) {
    std::vector<StorageTexts::Unshown> out;
    const auto text = FileRead::file(path, kUnshownLimit, FileRead::Links::refuse);
    const auto kept = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    if (!kept.is_array()) return out;
    for (const auto& entry : kept)
        if (auto message = JSONMember::text(entry, "message"))
            out.push_back({.outcome = {.message = std::move(*message),
                                       .isError = raised(entry, "isError"),
                                       .isWarning = raised(entry, "isWarning"),
                                       .offersEmptyTrash = raised(entry, "offersEmptyTrash")},
                           .emptiesTrash = raised(entry, "emptiesTrash"),
                           .quit = JSONMember::text(entry, "quit").value_or("")});
    return out;
}

// Only what is under way outlasts a newer outcome; and the line `keeping`, which takes it.
std::vector<OutcomeLine> underWay(const std::vector<OutcomeLine>& lines, uint64_t keeping = 0) {
    std::vector<OutcomeLine> out;
    for (const auto& line : lines)
        if (line.outcome.working || line.id == keeping) out.push_back(line);
    return out;
}

// The cleanup categories with an item the paths cover.
std::vector<std::string> holding(const std::map<std::string, CleanupScan>& scans, const StoragePruning::Removed& paths) {
    std::vector<std::string> out;
    for (const auto& [id, scan] : scans)
        if (std::any_of(scan.entries.begin(), scan.entries.end(), [&](const FolderEntry& e) { return paths.covers(e.path); }))
            out.push_back(id);
    return out;
}

} // namespace

struct StorageModel::AnalysisRun {
    uint64_t generation = 0;
    Flag flag;
    std::optional<ScanResult> result;
    std::optional<uint64_t> applicationsBytes;
};

StorageModel::StorageModel(QObject* parent) : StorageModel(Setup{}, parent) {}

StorageModel::StorageModel(Setup setup, QObject* parent)
    : QObject(parent), env_(std::move(setup.env)), trashFolder_(Trash::homeTrash(env_) + "/files"),
      catalog_(CleanupCatalog::make(env_)), systemRoot_(std::move(setup.systemRoot)),
      commandTimeout_(setup.commandTimeout), clock_(std::move(setup.clock)), confirmer_(std::move(setup.confirmer)),
      rules_(env_, mountPoints(systemRoot_)),
      capacity_(DiskCapacity::read(kCapacityPath)), explorerRoot_(env_.home), explorerPath_(env_.home),
      cancelFlag_(std::make_shared<CancelFlag>()), closing_(std::make_shared<CancelFlag>()),
      stopping_(std::make_shared<CancelFlag>()), unshown_(std::make_shared<Unshown>()) {
    historyLane_.setMaxThreadCount(1);
    // A long removal never keeps the explorer or the next removal's question waiting.
    userInitiated_.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    utility_.setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
}

StorageModel::~StorageModel() {
    close();
    // Results already posted die with this object; none can be posted after these waits.
    userInitiated_.waitForDone();
    utility_.waitForDone();
    historyLane_.waitForDone();
}

void StorageModel::close() {
    closing_->set();
    cancelFlag_->set();
}

bool StorageModel::settle(double timeout, double stopPatience) {
    const auto lanes = {&historyLane_, &userInitiated_, &utility_};
    // The lanes share one deadline, the history's first: one stuck on a volume keeps no other
    // from ending, and nothing is given more than the time in all.
    auto allDoneBy = [&lanes](const QDeadlineTimer& deadline) {
        bool done = true;
        for (QThreadPool* pool : lanes) done = doneBy(*pool, deadline) && done;
        return done;
    };
    const QDeadlineTimer deadline = after(timeout);
    bool settled = allDoneBy(after(timeout - stopPatience));
    bool removing = false;
    {
        const std::lock_guard lock(unshown_->mutex);
        removing = unshown_->running > 0;
    }
    // A removal or an emptying making progress ends between two entries, with nothing left under
    // a name of its own; one waiting on a volume that doesn't answer is left to the end of the
    // program.
    if (!settled && removing) stopping_->set();
    if (!settled) settled = allDoneBy(deadline);
    keepUnshown();
    return settled;
}

void StorageModel::keepUnshown() {
    std::vector<StorageTexts::Unshown> outcomes;
    {
        const std::lock_guard lock(unshown_->mutex);
        for (auto& [line, outcome] : unshown_->outcomes) outcomes.push_back(std::move(outcome));
        unshown_->outcomes.clear();
    }
    if (outcomes.empty()) return;
    const std::string folder = env_.appDataFolder();
    const std::string path = folder + "/" + kUnshownFile;
    // Added to what an earlier run kept and no page has shown yet; this quit's are told apart.
    const std::string quit = UUID::random().string();
    nlohmann::json kept = nlohmann::json::array();
    for (const auto& outcome : keptOutcomes(path)) kept.push_back(toJSON(outcome));
    for (auto& outcome : outcomes) {
        outcome.quit = quit;
        kept.push_back(toJSON(outcome));
    }
    makePrivateFolder(folder);
    FileReplace::write(path, kept.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                       FileReplace::Access::owner);
}

void StorageModel::showKept() {
    if (keptLookedFor_) return;
    keptLookedFor_ = true;
    launch(
        Lane::utility,
        [path = env_.appDataFolder() + "/" + kUnshownFile] {
            auto outcomes = keptOutcomes(path);
            // Shown once.
            if (!outcomes.empty()) ::unlink(path.c_str());
            return outcomes;
        },
        [this](std::vector<StorageTexts::Unshown> outcomes) {
            // An action of this run that ended has said more recent things; one under way keeps its line beside.
            if (!outcomes.empty() && underWay(outcomes_).size() == outcomes_.size())
                setOutcome(StorageTexts::unshownOutcome(outcomes));
        });
}

template <typename Work, typename Done>
void StorageModel::launch(Lane lane, Work work, Done done) {
    using Result = std::invoke_result_t<Work&>;
    QThreadPool& pool = lane == Lane::userInitiated ? userInitiated_ : lane == Lane::utility ? utility_ : historyLane_;
    const bool background = lane != Lane::userInitiated;
    pool.start([this, background, work = std::move(work), done = std::move(done)]() mutable {
        // Threads of these lanes only ever do background work, so lowering them once is enough.
        if (background) ThreadPriority::lowerCurrent();
        auto result = std::make_shared<Result>(work());
        QMetaObject::invokeMethod(
            this, [done, result]() mutable { done(std::move(*result)); }, Qt::QueuedConnection);
    });
}

bool StorageModel::workersIdle() const {
    return userInitiated_.activeThreadCount() == 0 && utility_.activeThreadCount() == 0 &&
           historyLane_.activeThreadCount() == 0;
}

uint64_t StorageModel::startGeneration(const std::string& key) {
    generations_[key] = ++lastGeneration_;
    return lastGeneration_;
}

bool StorageModel::isNewest(const std::string& key, uint64_t generation) const {
    const auto it = generations_.find(key);
    return it != generations_.end() && it->second == generation;
}

std::optional<CleanupCategory> StorageModel::category(const std::string& id) const {
    return CleanupCatalog::category(id, catalog_);
}

void StorageModel::setHistory(std::shared_ptr<HistoryStore> history) {
    history_ = std::move(history);
    emit historyChanged();
}

void StorageModel::setCapacity(std::optional<DiskCapacity> capacity) {
    assign(this, capacity_, std::move(capacity), &StorageModel::capacityChanged);
}

void StorageModel::setScanning(bool scanning) { assign(this, scanning_, scanning, &StorageModel::scanningChanged); }

void StorageModel::setProgress(std::optional<ScanProgress> progress) {
    progress_ = std::move(progress);
    emit progressChanged();
}

void StorageModel::setApplicationsBytes(std::optional<uint64_t> bytes) {
    assign(this, applicationsBytes_, bytes, &StorageModel::applicationsBytesChanged);
}

void StorageModel::setCleanupSelection(std::set<std::string> selection) {
    assign(this, cleanupSelection_, std::move(selection), &StorageModel::cleanupSelectionChanged);
}

void StorageModel::setCommandRunning(std::optional<std::string> id) {
    assign(this, commandRunning_, std::move(id), &StorageModel::commandRunningChanged);
}

void StorageModel::setAppsLoading(bool loading) {
    assign(this, appsLoading_, loading, &StorageModel::appsLoadingChanged);
}

void StorageModel::setExplorerRoot(std::string root) {
    assign(this, explorerRoot_, std::move(root), &StorageModel::explorerRootChanged);
}

void StorageModel::setExplorerPath(std::string path) {
    assign(this, explorerPath_, std::move(path), &StorageModel::explorerPathChanged);
}

std::optional<Outcome> StorageModel::outcome() const {
    if (outcomes_.empty()) return std::nullopt;
    return outcomes_.back().outcome;
}

void StorageModel::setOutcomes(std::vector<OutcomeLine> lines) {
    assign(this, outcomes_, std::move(lines), &StorageModel::outcomeChanged);
}

void StorageModel::setOutcome(std::optional<Outcome> outcome) {
    if (!outcome) return setOutcomes(underWay(outcomes_));
    // It takes the place of the outcome before it, so that line changes in place.
    const auto ended =
        std::find_if(outcomes_.begin(), outcomes_.end(), [](const OutcomeLine& line) { return !line.outcome.working; });
    endLine(ended != outcomes_.end() ? ended->id : ++lastLine_, std::move(*outcome));
}

void StorageModel::dismissOutcome(uint64_t id) {
    auto lines = outcomes_;
    std::erase_if(lines, [id](const OutcomeLine& line) { return line.id == id; });
    setOutcomes(std::move(lines));
}

uint64_t StorageModel::beginLine(Outcome working) {
    auto lines = underWay(outcomes_);
    const uint64_t id = ++lastLine_;
    lines.push_back({.id = id, .outcome = std::move(working)});
    setOutcomes(std::move(lines));
    return id;
}

void StorageModel::endLine(uint64_t id, Outcome outcome) {
    auto lines = underWay(outcomes_, id);
    const auto own = std::find_if(lines.begin(), lines.end(), [id](const OutcomeLine& line) { return line.id == id; });
    // Its line was dismissed meanwhile: the outcome comes last.
    if (own == lines.end()) lines.push_back({.id = id, .outcome = std::move(outcome)});
    else own->outcome = std::move(outcome);
    setOutcomes(std::move(lines));
}

void StorageModel::refreshCapacity() {
    setCapacity(DiskCapacity::read(kCapacityPath));
    rules_ = StorageCleaner::WrittenRules(env_, mountPoints(systemRoot_));
    if (!history_) return;
    const uint64_t generation = startGeneration("trend");
    // One history thread runs these in order, so two refreshes can never both find no recent
    // snapshot and both record one.
    launch(
        Lane::history,
        [history = history_, capacity = capacity_, now = clock_] {
            if (capacity && history->storageSeries(kCapacityPath, now() - kSnapshotSpacing).empty())
                history->recordStorage(kCapacityPath, capacity->used(), now());
            return history->storageSeries(kCapacityPath, now() - kTrendSpan);
        },
        [this, generation](std::vector<StorageRecord> series) {
            if (!isNewest("trend", generation)) return;
            trend_ = std::move(series);
            emit trendChanged();
        });
}

void StorageModel::autoScan() {
    showKept();
    refreshCapacity();
    for (const auto& category : catalog_)
        if (!category.needsPermission() && !cleanup_.contains(category.id)) scanCategory(category);
}

void StorageModel::rescanCleanup() {
    for (const auto& category : catalog_)
        if (!category.needsPermission() || cleanup_.contains(category.id)) scanCategory(category);
}

void StorageModel::scanCategory(const CleanupCategory& category) {
    if (cleanupBusy_.contains(category.id)) return;
    cleanupBusy_.insert(category.id);
    emit cleanupBusyChanged();
    const Flag flag = cancelFlag_;
    const std::string key = "cleanup:" + category.id;
    const uint64_t generation = startGeneration(key);
    launch(
        Lane::utility,
        [category, isCancelled = polling(flag, closing_), env = env_, root = systemRoot_] {
            if (!category.isTrash) return DistantScans::scanCategory(category, isCancelled, env.home);
            // The Trash is every Trash of the user's, those on other volumes too: the ones Empty
            // Trash empties.
            return CleanupScanner::scanTrash(category, env, MountInfo::read(root), isCancelled);
        },
        [this, id = category.id, flag, key, generation](CleanupScan scanned) {
            // A scan stopped half-way would show a category as smaller than it is.
            if (!flag->isSet() && isNewest(key, generation)) takeCleanupScan(id, std::move(scanned));
            cleanupBusy_.erase(id);
            emit cleanupBusyChanged();
        });
}

void StorageModel::takeCleanupScan(const std::string& id, CleanupScan scanned) {
    // The items of a volume that couldn't be reached stay listed until it answers or goes.
    if (const auto before = cleanup_.find(id); before != cleanup_.end()) {
        std::vector<std::string> volumes;
        for (const auto& unreached : scanned.unreached) volumes.push_back(unreached.volume);
        StoragePruning::keepUnreached(scanned, before->second, volumes);
    }
    cleanup_[id] = std::move(scanned);
    emit cleanupChanged();
}

void StorageModel::analyze() {
    if (scanning_) return;
    cancelFlag_ = std::make_shared<CancelFlag>();
    auto run = std::make_shared<AnalysisRun>();
    run->generation = startGeneration("analysis");
    run->flag = cancelFlag_;
    setScanning(true);
    setProgress(std::nullopt);
    setOutcome(std::nullopt);

    const auto isCancelled = polling(run->flag, closing_);
    launch(
        Lane::utility,
        [isCancelled, env = env_, root = systemRoot_] {
            uint64_t bytes = 0;
            for (const auto& app : AppScanner::candidates(env, root))
                bytes += StorageScanner::measure(app.path, isCancelled, env.home).bytes;
            return bytes;
        },
        [this, run](uint64_t bytes) {
            run->applicationsBytes = bytes;
            finishAnalysis(run);
        });

    const uint64_t generation = run->generation;
    auto report = [this, generation](const ScanProgress& progress) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, progress] {
                if (scanning_ && isNewest("analysis", generation)) setProgress(progress);
            },
            Qt::QueuedConnection);
    };
    launch(
        Lane::userInitiated,
        [isCancelled, report, home = env_.home] {
            return StorageScanner::scan(home, StorageScanner::Options{.home = home}, isCancelled, report);
        },
        [this, run](ScanResult result) {
            run->result = std::move(result);
            finishAnalysis(run);
        });
}

void StorageModel::finishAnalysis(const std::shared_ptr<AnalysisRun>& run) {
    if (!run->result || !run->applicationsBytes) return; // the other half is still working
    // A cancelled or superseded analysis stores nothing; its Stop already cleared the markers.
    if (run->flag->isSet() || !isNewest("analysis", run->generation)) return;

    scan_ = std::move(run->result);
    emit scanChanged();
    setApplicationsBytes(run->applicationsBytes);
    setScanning(false);
    setProgress(std::nullopt);
    if (!scan_->listings.empty()) {
        for (const auto& [folder, rows] : scan_->listings) {
            listings_[folder] = rows;
            unreachedListings_.erase(folder);
        }
        emit listingsChanged();
    }
    if (explorerRoot_ == env_.home) setExplorerPath(env_.home);
    refreshCapacity();
    for (const auto& category : catalog_)
        if (category.needsPermission()) scanCategory(category);
}

void StorageModel::cancelAnalysis() {
    cancelFlag_->set();
    // Jobs started from now on poll a clear flag, and the stopped analysis can no longer store.
    cancelFlag_ = std::make_shared<CancelFlag>();
    startGeneration("analysis");
    setScanning(false);
    setProgress(std::nullopt);
}

void StorageModel::open(const std::string& path, bool force) {
    setExplorerPath(path);
    if (!force && listings_.contains(path)) return;
    if (loading_.contains(path)) return;
    loading_.insert(path);
    emit loadingChanged();
    const Flag flag = cancelFlag_;
    const std::string key = "listing:" + path;
    const uint64_t generation = startGeneration(key);
    launch(
        Lane::userInitiated,
        [path, isCancelled = polling(flag, closing_), home = env_.home] {
            return DistantScans::listing(path, isCancelled, home);
        },
        [this, path, flag, key, generation](DistantScans::Listing listing) {
            // A listing stopped half-way would show the folder with children missing.
            if (!flag->isSet() && isNewest(key, generation)) {
                listings_[path] = std::move(listing.rows);
                if (listing.unreached)
                    unreachedListings_[path] = std::move(*listing.unreached);
                else
                    unreachedListings_.erase(path);
                emit listingsChanged();
            }
            loading_.erase(path);
            emit loadingChanged();
        });
}

std::optional<UnreachedVolume> StorageModel::unreachedListing(const std::string& path) const {
    const auto it = unreachedListings_.find(path);
    if (it == unreachedListings_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::vector<FolderEntry>> StorageModel::entries(const std::string& path) const {
    const auto it = listings_.find(path);
    if (it == listings_.end()) return std::nullopt;
    return it->second;
}

void StorageModel::loadApps() {
    if (apps_ || appsLoading_) return;
    setAppsLoading(true);
    const uint64_t generation = startGeneration("apps");
    launch(
        Lane::utility,
        [isCancelled = polling(closing_), env = env_, root = systemRoot_] {
            return AppScanner::installed(isCancelled, env, root);
        },
        [this, generation](std::vector<FileEntry> apps) {
            if (isNewest("apps", generation)) {
                apps_ = std::move(apps);
                emit appsChanged();
            }
            setAppsLoading(false);
        });
}

void StorageModel::scanFolder(const std::string& path) {
    if (folderBusy_.contains(path)) return;
    folderBusy_.insert(path);
    emit folderBusyChanged();
    const std::string key = "folder:" + path;
    const uint64_t generation = startGeneration(key);
    launch(
        Lane::userInitiated,
        [path, isCancelled = polling(closing_), home = env_.home] {
            return DistantScans::scan(path, folderOptions(home), isCancelled);
        },
        [this, path, key, generation](ScanResult result) {
            if (isNewest(key, generation)) {
                folderScans_[path] = std::move(result);
                emit folderScansChanged();
            }
            folderBusy_.erase(path);
            emit folderBusyChanged();
        });
}

std::vector<Removable> StorageModel::items(const CleanupCategory& category) const {
    std::vector<Removable> out;
    const auto it = cleanup_.find(category.id);
    if (it == cleanup_.end()) return out;
    for (const auto& entry : it->second.entries)
        out.push_back({.path = entry.path, .name = entry.name, .bytes = entry.bytes,
                       .safe = category.safety == Safety::safe, .chosen = entry.chosen()});
    return out;
}

std::vector<Removable> StorageModel::artifactItems() const {
    std::vector<Removable> out;
    if (!scan_) return out;
    for (const auto& entry : scan_->artifacts)
        out.push_back({.path = entry.path, .name = entry.name, .bytes = entry.bytes, .safe = true,
                       .detail = entry.note, .chosen = entry.chosen()});
    return out;
}

std::optional<size_t> StorageModel::ask(const ConfirmRequest& request) const {
    // Nobody to ask: nothing is removed or run.
    return confirmer_ ? confirmer_->confirm(request) : std::nullopt;
}

std::optional<size_t> StorageModel::askAlone(const ConfirmRequest& request) {
    // One question at a time: asked again meanwhile (a second click, an assistive tool's press
    // while the first shows), nothing more is asked and the second request is dropped.
    if (questionPending_) return std::nullopt;
    questionPending_ = true;
    const auto answer = ask(request);
    questionPending_ = false;
    return answer;
}

void StorageModel::remove(const std::vector<Removable>& items, const std::string& /*context*/) {
    // One question at a time, as while it is open: a second click meanwhile asks nothing more.
    if (items.empty() || questionPending_) return;
    questionPending_ = true;
    std::vector<std::string> paths;
    for (const auto& item : items) paths.push_back(item.path);
    // The question says what the removal will do, so it asks where the removal will look: an item
    // reached through a link into a Trash is in the Trash. That reads the disk, on a worker.
    launch(
        Lane::userInitiated, [paths, env = env_] { return StorageCleaner::inTrash(paths, env); },
        [this, items](std::vector<bool> inTrash) { confirmRemoval(items, inTrash); });
}

void StorageModel::confirmRemoval(const std::vector<Removable>& items, const std::vector<bool>& inTrash) {
    const auto question = StorageTexts::removal(items, inTrash);
    const auto permanently = StorageTexts::removesPermanently(question, ask(question.request));
    questionPending_ = false;
    if (!permanently) return;

    std::vector<StorageCleaner::Item> pairs;
    std::unordered_map<std::string, uint64_t> sizes;
    for (const auto& item : items) {
        pairs.push_back({.path = item.path, .bytes = item.bytes, .identity = item.chosen});
        sizes[item.path] = item.bytes;
    }
    // Shown until the outcome replaces it: a volume that doesn't answer holds a removal for seconds.
    const uint64_t line = beginLine(StorageTexts::removalUnderWay(items, *permanently));
    unshown_->started();
    launch(
        Lane::userInitiated,
        [pairs, permanently = *permanently, env = env_, stop = polling(stopping_), unshown = unshown_, line] {
            auto report = StorageCleaner::remove(pairs, permanently, env, stop);
            auto outcome = StorageTexts::removalOutcome(report, env.home);
            unshown->ended(line, outcome, false);
            return std::pair(std::move(report), std::move(outcome));
        },
        [this, sizes, line](std::pair<RemovalReport, Outcome> ended) {
            auto& [report, outcome] = ended;
            unshown_->shown(line);
            // The outcome first: its line takes the keyboard from the control that acted before
            // the rows, the selection and the bar holding that control go, so the focus passes
            // by nothing else on the way (a reader would hear each stop).
            endLine(line, std::move(outcome));
            forget(report.removed, sizes);
            forgetPart(report.failures);
            refreshCapacity();
            if (report.trashedItems > 0)
                if (auto trash = category("trash")) scanCategory(*trash);
        });
}

void StorageModel::runCommand(const CleanupCategory& category) {
    if (!category.command || commandRunning_) return;
    const CleanupCommand command = *category.command;
    if (askAlone(StorageTexts::command(command, command.resolved().has_value())) != 0) return;

    setCommandRunning(category.id);
    launch(
        Lane::utility,
        [command, timeout = commandTimeout_] { return StorageCleaner::run(command, timeout); },
        [this, category, command](StorageCleaner::CommandOutcome result) {
            setCommandRunning(std::nullopt);
            setOutcome(StorageTexts::commandOutcome(command, result));
            refreshCapacity();
            scanCategory(category);
        });
}

void StorageModel::emptyTrash() {
    // One question at a time, as while it is open: a second click meanwhile asks nothing more.
    if (questionPending_) return;
    questionPending_ = true;
    const auto trash = category("trash");
    if (!trash) return confirmEmptyTrash(0);
    // The question states what the Trash holds as it is asked, not what it held when it was last
    // listed: another program may have trashed more since, or another stick stands at a listed
    // volume's place. It is measured on a worker, and the Trash row shows that measure too.
    const std::string key = "cleanup:trash";
    const uint64_t generation = startGeneration(key);
    launch(
        Lane::userInitiated,
        [category = *trash, isCancelled = polling(closing_), env = env_, root = systemRoot_] {
            return CleanupScanner::scanTrash(category, env, MountInfo::read(root), isCancelled);
        },
        [this, key, generation](CleanupScan scanned) {
            // The program is quitting: a measure cut short asks nothing.
            if (closing_->isSet()) {
                questionPending_ = false;
                return;
            }
            const uint64_t bytes = scanned.bytes();
            if (isNewest(key, generation)) takeCleanupScan("trash", std::move(scanned));
            confirmEmptyTrash(bytes);
        });
}

void StorageModel::confirmEmptyTrash(uint64_t bytes) {
    const auto answer = ask(StorageTexts::emptyTrash(bytes));
    questionPending_ = false;
    if (answer != 0) return;
    const uint64_t line = beginLine(StorageTexts::emptyingTrash());
    unshown_->started();
    launch(
        Lane::userInitiated,
        [env = env_, root = systemRoot_, stop = polling(stopping_), unshown = unshown_, line] {
            auto outcome = StorageTexts::emptyTrashOutcome(StorageCleaner::emptyTrash(env, MountInfo::read(root), stop), env.home);
            unshown->ended(line, outcome, true);
            return outcome;
        },
        [this, line](Outcome outcome) {
            unshown_->shown(line);
            endLine(line, std::move(outcome));
            refreshCapacity();
            if (auto trash = category("trash")) scanCategory(*trash);
        });
}

bool StorageModel::removable(const std::string& path) const { return rules_(path).allowed; }

void StorageModel::forget(const std::vector<std::string>& removedPaths,
                          const std::unordered_map<std::string, uint64_t>& bytes) {
    const StoragePruning::Removed removed(removedPaths);
    StoragePruning::cleanup(cleanup_, removed);
    emit cleanupChanged();
    if (StoragePruning::selection(cleanupSelection_, removed)) emit cleanupSelectionChanged();
    if (scan_) {
        StoragePruning::analysis(*scan_, removed);
        emit scanChanged();
    }
    for (auto& [folder, result] : folderScans_) StoragePruning::folderScan(folder, result, removed);
    emit folderScansChanged();
    if (apps_ && StoragePruning::entries(*apps_, removed)) emit appsChanged();
    bool listingsPruned = StoragePruning::explorerRows(listings_, removedPaths, bytes);
    listingsPruned = StoragePruning::removedListings(listings_, removed) || listingsPruned;
    if (listingsPruned) emit listingsChanged();
}

void StorageModel::forgetPart(const std::vector<RemovalFailure>& failures) {
    std::vector<std::string> partly;
    bool pruned = false;
    for (const auto& failure : failures)
        if (failure.partly) {
            partly.push_back(failure.path);
            pruned = StoragePruning::partlyRemoved(listings_, failure.path, failure.freed) || pruned;
        }
    if (partly.empty()) return;
    if (pruned) emit listingsChanged();
    const StoragePruning::Removed touched(std::move(partly));
    // The explorer may be inside one: it is read again.
    if (touched.covers(explorerPath_)) open(explorerPath_, false);
    // A cleanup category that held one measures it again.
    for (const auto& id : holding(cleanup_, touched))
        if (auto found = category(id)) scanCategory(*found);
}

} // namespace quillmere

#include "moc_StorageModel.cpp"
