#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <QObject>
#include <QThreadPool>

#include "App/Storage/StorageTexts.h"
#include "App/Storage/StorageTypes.h"
#include "DesignSystem/Confirmer.h"
#include "History/HistoryRecords.h"
#include "Platform/Linux/Env.h"
#include "Platform/Linux/FsRoot.h"
#include "Platform/Linux/Trash.h"
#include "Storage/CleanupCatalog.h"
#include "Storage/StorageCleaner.h"
#include "Storage/StorageModels.h"
#include "Utilities/Time.h"

namespace quillmere {

class HistoryStore;

// Everything the storage screens show, on the main thread: the disk's capacity and trend, the
// last analysis of the home folder, the cleanup scans, the installed applications, folder scans
// and the explorer's listings, with the busy markers that keep a job from running twice. Every
// scan, removal and tool runs on a worker; its result comes back queued and is stored only if
// no newer job of the same kind started since. Each property has its own change signal; an
// equal write stays silent, except for the history, scan, progress, trend, cleanup and folder
// scans, which announce every write.
class StorageModel final : public QObject {
    Q_OBJECT
public:
    // Polled by the jobs that honour cancellation; raised once and never cleared.
    class CancelFlag {
    public:
        void set() { v_.store(true); }
        bool isSet() const { return v_.load(); }

    private:
        std::atomic<bool> v_{false};
    };

    struct Setup {
        Env env = Env::current();
        std::shared_ptr<Confirmer> confirmer; // none: nothing is removed or run
        // Where /opt, /var/lib/flatpak and the mount table (the volumes' Trashes) are looked for.
        FsRoot systemRoot;
        double commandTimeout = 600;          // seconds a cleanup tool may run
        std::function<Date()> clock = Clock::now; // dates of used-space snapshots; called on a worker
    };

    using Listings = std::unordered_map<std::string, std::vector<FolderEntry>>;

    explicit StorageModel(QObject* parent = nullptr);
    explicit StorageModel(Setup setup, QObject* parent = nullptr);
    // Cancels what can be cancelled and waits for the workers, so none outlives the model.
    ~StorageModel() override;
    // The program quits: every job stops at its next poll (a walk within a folder, a duplicate
    // check within a chunk of a file), so the wait when the model goes is short. A removal or an
    // Empty Trash goes on: settle gives it its time.
    void close();
    // Waits at most `timeout` seconds in all for the running jobs to end; whether they all did.
    // A removal or an Empty Trash still going once only `stopPatience` of them are left is
    // stopped between two entries (a folder being deleted stands under its own name again, one
    // being emptied in the Trash stays there under its own). What the page never showed of them
    // (the program quit before it could) is kept, and shown by the next model of this data folder
    // once its page is shown. A job waiting on a volume that doesn't answer (a server gone, a
    // stopped driver) ends only when it answers, and the program does not wait for that to quit.
    bool settle(double timeout, double stopPatience = 1);
    // Whether settle has stopped the removals and the emptying; any thread.
    bool stoppingRemovals() const { return stopping_->isSet(); }
    StorageModel(const StorageModel&) = delete;
    StorageModel& operator=(const StorageModel&) = delete;

    // The root of every full analysis.
    const std::string& home() const { return env_.home; }
    // The XDG user folders; the Downloads and Documents folder scans are keyed by these paths.
    const UserDirs& userDirs() const { return env_.userDirs; }
    // $XDG_DATA_HOME/Trash/files.
    const std::string& trashFolder() const { return trashFolder_; }
    // Whether the protection rules let the path go, as it is written: a screen offers to remove
    // only what they do (the removal itself judges again, on the disk).
    bool removable(const std::string& path) const;
    const std::vector<CleanupCategory>& catalog() const { return catalog_; }
    std::optional<CleanupCategory> category(const std::string& id) const;

    const std::shared_ptr<HistoryStore>& history() const { return history_; }
    // Handed over once the application has opened its history; until then only the capacity
    // is refreshed.
    void setHistory(std::shared_ptr<HistoryStore> history);
    const std::optional<DiskCapacity>& capacity() const { return capacity_; }
    const std::optional<ScanResult>& scan() const { return scan_; }
    bool scanning() const { return scanning_; }
    const std::optional<ScanProgress>& progress() const { return progress_; }
    std::optional<uint64_t> applicationsBytes() const { return applicationsBytes_; }
    // Used bytes of "/" over the last 90 days, oldest first.
    const std::vector<StorageRecord>& trend() const { return trend_; }
    const std::map<std::string, CleanupScan>& cleanup() const { return cleanup_; }
    const std::set<std::string>& cleanupBusy() const { return cleanupBusy_; }
    const std::set<std::string>& cleanupSelection() const { return cleanupSelection_; }
    void setCleanupSelection(std::set<std::string> selection);
    const std::optional<std::string>& commandRunning() const { return commandRunning_; }
    const std::optional<std::vector<FileEntry>>& apps() const { return apps_; }
    bool appsLoading() const { return appsLoading_; }
    const std::map<std::string, ScanResult>& folderScans() const { return folderScans_; }
    const std::set<std::string>& folderBusy() const { return folderBusy_; }
    const std::string& explorerRoot() const { return explorerRoot_; }
    void setExplorerRoot(std::string root);
    const std::string& explorerPath() const { return explorerPath_; }
    // $XDG_DATA_HOME, the explorer's "App Data" root.
    const std::string& dataHome() const { return env_.dataHome; }
    const Listings& listings() const { return listings_; }
    const std::set<std::string>& loading() const { return loading_; }
    // The banner's lines, in the order their actions began: each removal or emptying under way,
    // and how the last action to end did.
    const std::vector<OutcomeLine>& outcomes() const { return outcomes_; }
    // The last line's outcome.
    std::optional<Outcome> outcome() const;
    // An outcome of no action under way (a cleanup tool's, what an earlier run kept): it replaces
    // every line but those under way. None takes those lines away.
    void setOutcome(std::optional<Outcome> outcome);
    // The banner's close button: that line goes; an action under way still shows its outcome.
    void dismissOutcome(uint64_t id);

    // Reads the capacity of "/" here; records a used-space snapshot when the history holds none
    // from the last six hours and reloads the trend, on a worker.
    void refreshCapacity();
    // The page is shown: the capacity, then the categories that need no permission and were
    // never scanned.
    void autoScan();
    void analyze();
    void cancelAnalysis();
    void rescanCleanup();
    void scanCategory(const CleanupCategory& category);
    void open(const std::string& path, bool force);
    // The listing of a folder; absent when it was never listed.
    std::optional<std::vector<FolderEntry>> entries(const std::string& path) const;
    // The volume that didn't answer when the folder was last listed, or that no helper could be
    // started for: its listing is then empty. Absent once a listing answered.
    std::optional<UnreachedVolume> unreachedListing(const std::string& path) const;
    void loadApps();
    void scanFolder(const std::string& path);

    // The last scan of a category as items.
    std::vector<Removable> items(const CleanupCategory& category) const;
    // The last analysis's project build folders as items.
    std::vector<Removable> artifactItems() const;
    // Confirms, removes on a worker, then reports, prunes and refreshes. `context` is the
    // caller's note and changes nothing.
    void remove(const std::vector<Removable>& items, const std::string& context = {});
    void runCommand(const CleanupCategory& category);
    void emptyTrash();

    // Whether no job is running; for checks that must see every result land.
    bool workersIdle() const;

signals:
    void historyChanged();
    void capacityChanged();
    void scanChanged();
    void scanningChanged();
    void progressChanged();
    void applicationsBytesChanged();
    void trendChanged();
    void cleanupChanged();
    void cleanupBusyChanged();
    void cleanupSelectionChanged();
    void commandRunningChanged();
    void appsChanged();
    void appsLoadingChanged();
    void folderScansChanged();
    void folderBusyChanged();
    void explorerRootChanged();
    void explorerPathChanged();
    void listingsChanged();
    void loadingChanged();
    void outcomeChanged();

private:
    enum class Lane { userInitiated, utility, history };
    struct AnalysisRun;
    // The removals and emptyings the page has not shown yet, shared with their workers.
    struct Unshown {
        std::mutex mutex;
        int running = 0; // removals and emptyings on a worker
        // By line: done on a worker, not yet shown (its quit is told when it is kept).
        std::map<uint64_t, StorageTexts::Unshown> outcomes;

        void started() {
            const std::lock_guard lock(mutex);
            ++running;
        }
        // On the worker: kept until the page shows it, as the program may quit before then.
        void ended(uint64_t line, const Outcome& outcome, bool emptiesTrash) {
            const std::lock_guard lock(mutex);
            outcomes[line] = {.outcome = outcome, .emptiesTrash = emptiesTrash};
            --running;
        }
        void shown(uint64_t line) {
            const std::lock_guard lock(mutex);
            outcomes.erase(line);
        }
    };

    // Runs work() on a worker of the lane and done(result) back on this thread.
    template <typename Work, typename Done>
    void launch(Lane lane, Work work, Done done);
    // A fresh generation for a kind of load; only the newest one may store its result.
    uint64_t startGeneration(const std::string& key);
    bool isNewest(const std::string& key, uint64_t generation) const;
    void finishAnalysis(const std::shared_ptr<AnalysisRun>& run);
    std::optional<size_t> ask(const ConfirmRequest& request) const;
    std::optional<size_t> askAlone(const ConfirmRequest& request); // none while another question is up
    // The question of `remove`, once it is known which items already lie in a Trash, then the removal.
    void confirmRemoval(const std::vector<Removable>& items, const std::vector<bool>& inTrash);
    void confirmEmptyTrash(uint64_t bytes);
    void takeCleanupScan(const std::string& id, CleanupScan scanned);
    void forget(const std::vector<std::string>& removed, const std::unordered_map<std::string, uint64_t>& bytes);
    // Folders deleted part-way: their sizes and listings made right, their cleanup categories measured again.
    void forgetPart(const std::vector<RemovalFailure>& failures);
    // Writes what the page never showed to the data folder, for the next model to show.
    void keepUnshown();
    // A line for an action just confirmed, under way until endLine gives it its outcome; it
    // replaces the lines of actions that ended.
    uint64_t beginLine(Outcome working);
    // The action's own line takes its outcome, which replaces the lines of actions that ended before.
    void endLine(uint64_t id, Outcome outcome);
    void setOutcomes(std::vector<OutcomeLine> lines);
    // Shows what a model before this one kept, once.
    void showKept();

    void setCapacity(std::optional<DiskCapacity> capacity);
    void setScanning(bool scanning);
    void setProgress(std::optional<ScanProgress> progress);
    void setApplicationsBytes(std::optional<uint64_t> bytes);
    void setCommandRunning(std::optional<std::string> id);
    void setAppsLoading(bool loading);
    void setExplorerPath(std::string path);

    const Env env_;
    const std::string trashFolder_;
    const std::vector<CleanupCategory> catalog_;
    const FsRoot systemRoot_;
    const double commandTimeout_;
    const std::function<Date()> clock_;
    std::shared_ptr<Confirmer> confirmer_;
    // Made again with every capacity refresh, as volumes (and their Trashes) come and go.
    StorageCleaner::WrittenRules rules_;

    std::shared_ptr<HistoryStore> history_;
    std::optional<DiskCapacity> capacity_;
    std::optional<ScanResult> scan_;
    bool scanning_ = false;
    std::optional<ScanProgress> progress_;
    std::optional<uint64_t> applicationsBytes_;
    std::vector<StorageRecord> trend_;
    std::map<std::string, CleanupScan> cleanup_;
    std::set<std::string> cleanupBusy_;
    std::set<std::string> cleanupSelection_;
    std::optional<std::string> commandRunning_;
    std::optional<std::vector<FileEntry>> apps_;
    bool appsLoading_ = false;
    std::map<std::string, ScanResult> folderScans_;
    std::set<std::string> folderBusy_;
    std::string explorerRoot_;
    std::string explorerPath_;
    Listings listings_;
    std::map<std::string, UnreachedVolume> unreachedListings_; // by folder, beside its empty listing
    std::set<std::string> loading_;
    std::vector<OutcomeLine> outcomes_;
    uint64_t lastLine_ = 0;
    bool questionPending_ = false; // a question is open, or a removal's is being prepared

    // Replaced by a fresh flag at every analysis and every cancel, so later jobs start clear.
    std::shared_ptr<CancelFlag> cancelFlag_;
    // Raised when the model goes: every job, cancellable or not, stops at its next poll.
    const std::shared_ptr<CancelFlag> closing_;
    // Raised when the program quits and the removals have had their time.
    const std::shared_ptr<CancelFlag> stopping_;
    const std::shared_ptr<Unshown> unshown_;
    bool keptLookedFor_ = false; // showKept ran
    uint64_t lastGeneration_ = 0;
    std::unordered_map<std::string, uint64_t> generations_; // newest generation by kind of load

    // Declared last, so the destructor's waits run before any state above is destroyed.
    QThreadPool userInitiated_;
    QThreadPool utility_; // threads run at background CPU and I/O priority
    QThreadPool historyLane_; // one thread: the history's check and record never interleave
};

} // namespace quillmere
