#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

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
// flush and maintenance throttles, so a wall-clock step neither stalls nor hurries them.
struct HistoryClock {
    std::function<Date()> wall = Clock::now;
    std::function<double()> monotonic = Monotonic::now;
};

// The machine's history in one SQLite file: one-minute rows written in batches, rolled up to
// 15-minute and hourly rows, and the alert, session and storage records. Safe to call from several
// threads: one mutex serialises every operation. No operation reports an error: without a database
// reads answer empty and writes do nothing. A write that failed is kept as lastWriteError() for
// the user to see.
class HistoryStore {
public:
    static constexpr size_t kMaxPendingApps = 20'000;
    static constexpr size_t kMaxPendingSystem = 1'500;
    static constexpr double kFlushPeriod = 60;
    static constexpr double kMaintenancePeriod = 3'600;

    // Without a path: the file "history.sqlite" in the default folder (made 0700 first).
    explicit HistoryStore(std::optional<std::string> path = std::nullopt, HistoryClock clock = {});
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // $XDG_DATA_HOME/Quillmere.
    static std::string defaultDirectory(const Env& env = Env::current());
    // Makes the default folder (0700, tightened when it exists looser) and gives the file's path.
    static std::string prepareDefaultLocation(const Env& env = Env::current());

    const std::string& path() const { return path_; }
    bool isAvailable() const;
    // SQLite's message when the open or the schema failed, with the folder or file that refused.
    std::optional<std::string> openError() const;
    // The latest write that failed (SQLite's message and when); cleared when a flush writes the
    // pending minutes.
    std::optional<TimedError> lastWriteError() const;
    int64_t retentionDays() const;
    // Days to keep samples and alerts; at least 1.
    void setRetention(int64_t days);

    // Folds one snapshot in; flushes once a minute and maintains once an hour.
    void ingest(const SystemSnapshot& snapshot);
    // Writes the closed minutes still pending in one transaction (kept, capped, when it fails).
    void flush();
    // Rollups, retention, storage-record expiry, then a TRUNCATE checkpoint.
    void maintain(Date now);

    std::vector<SystemRow> systemRows(Date since, Date until);
    std::vector<AppRow> appRows(const std::string& appKey, Date since);
    // Up to limit × 4 applications, most processor-seconds first; pending rows are flushed first.
    std::vector<AppUsageSummary> topApps(Date since, int64_t limit);
    Totals totals(Date since);
    std::optional<Date> earliestSample();
    std::optional<std::string> appName(const std::string& appKey);

    // 0 when the insert failed (never another row's id).
    int64_t recordAlert(Date date, const std::string& rule, const std::string& severity, const std::string& title,
                        const std::string& body, const std::optional<std::string>& subject);
    std::vector<StoredAlert> alerts(int64_t limit);
    void clearAlerts();

    // 0 when the insert failed; finishing session 0 updates nothing.
    int64_t startSession(const std::string& name, Date start);
    void finishSession(int64_t id, Date end, const std::string& summaryJSON);
    std::vector<StoredSession> sessions();
    void deleteSession(int64_t id);

    void recordStorage(const std::string& path, uint64_t bytes, Date date);
    std::optional<StorageRecord> storageBaseline(const std::string& path, Date since);
    std::vector<StorageRecord> storageSeries(const std::string& path, Date since);

    // Empties every table but meta, vacuums, and forgets the pending rows and the open minute.
    void clearAll();
    uint64_t sizeOnDisk();

private:
    void flushLocked();
    void maintainLocked(Date now);
    void insert(const SystemRow& row);
    void insert(const AppRow& row);
    void rollup(int64_t from, int64_t to, int64_t olderThan);
    int64_t insertReturningId(const std::string& sql, const std::vector<SQLValue>& values);
    void noteWriteError(const SQLiteError& error);

    const std::string path_;
    const HistoryClock clock_;

    mutable std::mutex lock_; // guards everything below, the connection included
    std::unique_ptr<SQLiteDatabase> db_;
    std::optional<std::string> openError_;
    std::optional<TimedError> lastWriteError_;
    MinuteAccumulator accumulator_{60};
    std::vector<SystemRow> pendingSystem_;
    std::vector<AppRow> pendingApps_;
    double lastFlush_;                       // monotonic
    std::optional<double> lastMaintenance_;  // monotonic; absent until the first maintenance
    std::unordered_set<std::string> knownApps_;
    int64_t retentionDays_ = 30;
};

} // namespace quillmere
