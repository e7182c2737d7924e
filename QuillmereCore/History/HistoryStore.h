#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "History/AppUsageTotals.h"
#include "History/HistoryRecords.h"
#include "History/HistoryRows.h"
#include "History/MinuteAccumulator.h"
#include "History/SQLiteDatabase.h"
#include "Models/SystemSnapshot.h"
#include "Platform/Linux/Env.h"
#include "Utilities/Time.h"
#include "Utilities/TimedError.h"

namespace quillmere {

// The clocks the store reads: the wall clock for dates in the database, the monotonic clock for the
// flush and maintenance throttles, so a wall-clock step neither stalls nor hurries them, and the
// thread's CPU time for the share of maintenance one intake does.
struct HistoryClock {
    std::function<Date()> wall = Clock::now;
    std::function<double()> monotonic = Monotonic::now;
    std::function<double()> work = ThreadCPU::now;
};

// The machine's history in one SQLite file: one-minute rows written in batches, rolled up to
// 15-minute and hourly rows, and the alert, session and storage records. Safe to call from several
// threads: one mutex serialises every operation. No operation reports an error: without a database
// reads answer empty and writes do nothing. A database that could not be opened (another writer's
// lock, a full disk) is tried again by the intake once a minute, the closed minutes kept meanwhile;
// that failure, or else the last write that failed, is currentError() for the user to see.
class HistoryStore {
public:
    static constexpr size_t kMaxPendingApps = 20'000;
    static constexpr size_t kMaxPendingSystem = 1'500;
    static constexpr double kFlushPeriod = 60;
    static constexpr double kMaintenancePeriod = 3'600;
    static constexpr double kOpenRetryPeriod = 60;
    // Work an intake may give to the maintenance in progress (seconds of the work clock), so no
    // tick waits long for it; one step at least.
    static constexpr double kMaintenanceSlice = 0.008;

    enum class Opening { now, later };
    // Without a path: the file "history.sqlite" in the default folder (made 0700 first). Opened
    // `later`, the store answers empty until open() is called, so a caller can open it off its
    // own thread.
    explicit HistoryStore(std::optional<std::string> path = std::nullopt, HistoryClock clock = {},
                          Opening opening = Opening::now);
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // $XDG_DATA_HOME/Quillmere.
    static std::string defaultDirectory(const Env& env = Env::current());
    // Makes the default folder (0700, tightened when it exists looser) and gives the file's path.
    static std::string prepareDefaultLocation(const Env& env = Env::current());

    // Opens the file, makes the schema and builds the usage sums; once only (the intake retries a
    // failed open).
    void open();
    // Seconds between the intake's tries to open a database that failed to open.
    void setOpenRetryPeriod(double seconds);
    const std::string& path() const { return path_; }
    bool isAvailable() const;
    // SQLite's message when the open or the schema failed, with the folder or file that refused;
    // cleared by a retry that opens it.
    std::optional<std::string> openError() const;
    // The latest write that failed (SQLite's message and when); cleared when a flush writes the
    // pending minutes.
    std::optional<TimedError> lastWriteError() const;
    // What the user should know: the failed open (since when it has failed with this message),
    // else the latest failed write; absent while the history works.
    std::optional<TimedError> currentError() const;
    int64_t retentionDays() const;
    // Days to keep samples and alerts; at least 1.
    void setRetention(int64_t days);

    // Folds one snapshot in; flushes once a minute and maintains once an hour.
    void ingest(const SystemSnapshot& snapshot);
    // Writes the closed minutes still pending in one transaction (kept, capped, when it fails).
    void flush();
    // Rollups, retention, storage-record expiry, then a TRUNCATE checkpoint, all at once. An
    // intake does the same a few small transactions at a time.
    void maintain(Date now);

    std::vector<SystemRow> systemRows(Date since, Date until);
    std::vector<AppRow> appRows(const std::string& appKey, Date since);
    // Up to limit × 4 applications, most processor-seconds first; pending rows are flushed first.
    std::vector<AppUsageSummary> topApps(Date since, int64_t limit);
    Totals totals(Date since);
    // The totals from `since` with the minute still open added, and the monotonic instant of the
    // newest snapshot they hold, so a caller adding later snapshots itself counts none twice.
    // Without a database: nothing, through nothing.
    struct TotalsSoFar {
        Totals totals;
        std::optional<double> through;
        bool operator==(const TotalsSoFar&) const = default;
    };
    TotalsSoFar totalsSoFar(Date since);
    std::optional<Date> earliestSample();
    std::optional<std::string> appName(const std::string& appKey);

    // 0 when the insert failed (never another row's id).
    int64_t recordAlert(Date date, const std::string& rule, const std::string& severity, const std::string& title,
                        const std::string& body, const std::optional<std::string>& subject);
    std::vector<StoredAlert> alerts(int64_t limit);
    void clearAlerts();

    // 0 when the insert failed.
    int64_t startSession(const std::string& name, Date start);
    // Stores a finished recording: its end and summary in row `id`, or, when that row is gone
    // (the history was deleted while it ran, or its start could not be stored), in a whole new
    // row. A write that stores nothing is a failure: its reason (SQLite's kind of text, without a
    // final period) is the answer, for the user.
    std::optional<std::string> finishSession(int64_t id, const std::string& name, Date start, Date end,
                                             const std::string& summaryJSON);
    std::vector<StoredSession> sessions();
    void deleteSession(int64_t id);

    void recordStorage(const std::string& path, uint64_t bytes, Date date);
    std::optional<StorageRecord> storageBaseline(const std::string& path, Date since);
    std::vector<StorageRecord> storageSeries(const std::string& path, Date since);

    // Empties every table but meta, vacuums, and forgets the pending rows and the open minute.
    void clearAll();
    uint64_t sizeOnDisk();

private:
    void openLocked();
    void flushLocked();
    // One maintenance from its start: each step rolls up one coarse bucket, deletes up to a day
    // of expired application rows, or does the cheap deletions or the checkpoint.
    struct Maintenance {
        enum class Stage { minutes, quarters, samples, records, checkpoint };
        int64_t t = 0;
        int64_t cutoff = 0;
        Stage stage = Stage::minutes;
        std::optional<int64_t> from; // where the next rollup looks for rows; absent: none left
    };

    void startMaintenance(Date now);
    void continueMaintenance(double budget);
    // Runs the next step; false once the maintenance has ended (done, or failed and dropped).
    bool maintenanceStep();
    bool rollupStep(int64_t from, int64_t to, int64_t olderThan);
    void rollup(int64_t from, int64_t to, int64_t low, int64_t end);
    std::optional<int64_t> oldestRow(int64_t res);
    void insert(const SystemRow& row);
    void insert(const AppRow& row);
    int64_t insertReturningId(const std::string& sql, const std::vector<SQLValue>& values);
    void noteWriteError(const SQLiteError& error);
    // A change to the file; false, with the error noted for lastWriteError, when it failed.
    bool write(const std::function<void()>& change);
    Totals totalsLocked(Date since);
    void rebuildUsage();
    void refreshUsage(const std::vector<int64_t>& blockStarts);
    // What topApps adds up of the rows in [from, to), by application.
    std::vector<std::pair<std::string, AppUsageSums>> usageRows(int64_t from, int64_t to);
    int64_t dataVersion();

    const std::string path_;
    const HistoryClock clock_;

    mutable std::mutex lock_; // guards everything below, the connection included
    bool opened_ = false;
    std::unique_ptr<SQLiteDatabase> db_;
    std::optional<TimedError> openError_;
    std::optional<TimedError> lastWriteError_;
    double lastOpenAttempt_ = 0; // monotonic
    double openRetryPeriod_ = kOpenRetryPeriod;
    MinuteAccumulator accumulator_{60};
    std::optional<double> ingestedThrough_; // monotonic instant of the newest snapshot ingested
    std::vector<SystemRow> pendingSystem_;
    std::vector<AppRow> pendingApps_;
    double lastFlush_;                       // monotonic
    std::optional<double> lastMaintenance_;  // monotonic; absent until the first maintenance
    std::optional<Maintenance> maintenance_; // the one in progress
    bool maintenanceWaited_ = false;         // the last intake left its step to this one
    std::unordered_set<std::string> knownApps_;
    int64_t retentionDays_ = 30;

    // Running sums of app_samples for topApps, built at open and kept in step with every write
    // of this store; built again when another connection has written (PRAGMA data_version moved)
    // or a write left them unsure (usageVersion_ absent).
    AppUsageTotals usage_;
    std::optional<int64_t> usageVersion_;
    int64_t usageNewest_ = 0; // the newest bucket when built: a row up to it may replace one
};

} // namespace quillmere
