#include "History/HistoryStore.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <type_traits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "Platform/Linux/ErrorText.h"
#include "Platform/Linux/ParentFolder.h"
#include "Platform/Linux/PrivateFolder.h"
#include "Platform/Linux/UniqueFd.h"
#include "Utilities/Saturating.h"

namespace quillmere {

namespace {

// A read of the file, or `fallback` when the file cannot answer: the views show nothing rather
// than fail.
template <typename Read, typename Result = std::invoke_result_t<Read>>
Result readOr(Read&& read, Result fallback = {}) {
    try {
        return read();
    } catch (const SQLiteError&) {
        return fallback;
    }
}

const char* const kSchema = R"(CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE IF NOT EXISTS system_samples(
    bucket INTEGER NOT NULL, res INTEGER NOT NULL,
    cpu REAL, cpu_max REAL, cpu_user REAL, cpu_sys REAL,
    mem_used REAL, mem_used_max REAL, mem_app REAL, mem_wired REAL, mem_compressed REAL, mem_cached REAL,
    swap_used REAL, pressure REAL, pressure_level_max REAL,
    gpu REAL, gpu_max REAL,
    disk_read REAL, disk_write REAL, net_in REAL, net_out REAL,
    battery_pct REAL, power_w REAL, cpu_temp REAL, cpu_temp_max REAL, gpu_temp REAL, fan_rpm REAL,
    samples INTEGER,
    PRIMARY KEY(bucket, res));
CREATE TABLE IF NOT EXISTS apps(app_key TEXT PRIMARY KEY, name TEXT NOT NULL, bundle_id TEXT, last_seen INTEGER);
CREATE TABLE IF NOT EXISTS app_samples(
    bucket INTEGER NOT NULL, res INTEGER NOT NULL, app_key TEXT NOT NULL,
    cpu REAL, cpu_max REAL, mem REAL, mem_max REAL, energy_j REAL,
    disk_read REAL, disk_write REAL, net_in REAL, net_out REAL, gpu REAL,
    samples INTEGER,
    PRIMARY KEY(app_key, bucket, res));
CREATE INDEX IF NOT EXISTS app_samples_bucket ON app_samples(bucket);
CREATE TABLE IF NOT EXISTS alerts(id INTEGER PRIMARY KEY AUTOINCREMENT, ts INTEGER, rule TEXT, severity TEXT, title TEXT, body TEXT, subject TEXT);
CREATE INDEX IF NOT EXISTS alerts_ts ON alerts(ts);
CREATE TABLE IF NOT EXISTS sessions(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, start INTEGER, end INTEGER, summary TEXT);
CREATE TABLE IF NOT EXISTS storage_snapshots(path TEXT, ts INTEGER, bytes INTEGER, PRIMARY KEY(path, ts));
INSERT OR IGNORE INTO meta(key, value) VALUES('schema', '1');
)";

const std::string kInsertSystem =
    "INSERT OR REPLACE INTO system_samples VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
const std::string kInsertApp = "INSERT OR REPLACE INTO app_samples VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
const std::string kUpsertApp =
    "INSERT INTO apps(app_key, name, bundle_id, last_seen) VALUES(?,?,?,?) "
    "ON CONFLICT(app_key) DO UPDATE SET name=excluded.name, last_seen=excluded.last_seen";

// A cutoff brought down to the start of its coarse bucket, so only complete coarse buckets form.
int64_t rollupCut(int64_t to, int64_t olderThan) { return (olderThan / to) * to; }

// The finer buckets that roll up with `bucket` into one coarse bucket of `to` seconds, as
// "GROUP BY bucket / to" groups them: SQL's division truncates toward zero, so the group of 0
// reaches below it.
std::pair<int64_t, int64_t> coarseBucketSpan(int64_t bucket, int64_t to) {
    const __int128 group = bucket / to;
    const __int128 low = group > 0 ? group * to : group * to - to + 1;
    const __int128 high = group >= 0 ? group * to + to : group * to + 1;
    return {Saturating::pinned(low), Saturating::pinned(high)};
}

// What topApps adds up, per row of app_samples and per application over a span of buckets.
const std::string kUsageRows = "SELECT bucket, app_key, cpu * res, mem_max, mem * res, res, energy_j, disk_write, "
                               "disk_read, net_in, net_out, 1 FROM app_samples";
const std::string kUsageSums =
    "SELECT app_key, SUM(cpu * res), MAX(mem_max), SUM(mem * res), SUM(res), SUM(energy_j), SUM(disk_write), "
    "SUM(disk_read), SUM(net_in), SUM(net_out), COUNT(*) FROM app_samples WHERE bucket >= ? AND bucket < ? "
    "GROUP BY app_key";

constexpr int64_t kDay = 86'400;
constexpr int64_t kStorageKeep = 7'776'000; // 90 days

using Saturating::subtract;

// Ten columns from `first`: cpu × res, mem_max, mem × res, res, energy, disk write, disk read,
// net in, net out, row count. NULL adds nothing, as in SQL's sums.
AppUsageSums readUsageSums(const SQLiteDatabase::Row& row, int first) {
    const auto real = [&](int column) { return row.real(first + column).value_or(0); };
    return AppUsageSums{.cpuSeconds = real(0),
                        .memSeconds = real(2),
                        .seconds = real(3),
                        .energyJ = real(4),
                        .diskWrite = real(5),
                        .diskRead = real(6),
                        .netIn = real(7),
                        .netOut = real(8),
                        .memMax = row.real(first + 1),
                        .rows = row.integer(first + 9)};
}

// A row as this store writes it. SQLite stores NaN as NULL, which sums skip.
AppUsageSums usageOf(const AppRow& r) {
    const auto res = static_cast<double>(r.res);
    const auto stored = [](double v) { return std::isnan(v) ? 0.0 : v; };
    return AppUsageSums{.cpuSeconds = stored(r.cpu * res),
                        .memSeconds = stored(r.mem * res),
                        .seconds = res,
                        .energyJ = stored(r.energyJ),
                        .diskWrite = stored(r.diskWrite),
                        .diskRead = stored(r.diskRead),
                        .netIn = stored(r.netIn),
                        .netOut = stored(r.netOut),
                        .memMax = std::isnan(r.memMax) ? std::nullopt : std::optional(r.memMax),
                        .rows = 1};
}

SystemRow readSystemRow(const SQLiteDatabase::Row& row) {
    const auto real = [&](int column) { return row.real(column).value_or(0); };
    return SystemRow{
        .bucket = row.integer(0),
        .res = row.integer(1),
        .cpu = real(2),
        .cpuMax = real(3),
        .cpuUser = real(4),
        .cpuSystem = real(5),
        .memUsed = real(6),
        .memUsedMax = real(7),
        .memApp = real(8),
        .memWired = real(9),
        .memCompressed = real(10),
        .memCached = real(11),
        .swapUsed = real(12),
        .pressure = real(13),
        .pressureLevelMax = row.real(14).value_or(1.0),
        .gpu = row.real(15),
        .gpuMax = row.real(16),
        .diskRead = real(17),
        .diskWrite = real(18),
        .netIn = real(19),
        .netOut = real(20),
        .batteryPct = row.real(21),
        .powerW = row.real(22),
        .cpuTemp = row.real(23),
        .cpuTempMax = row.real(24),
        .gpuTemp = row.real(25),
        .fanRPM = row.real(26),
        .samples = row.integer(27),
    };
}

AppRow readAppRow(const SQLiteDatabase::Row& row) {
    const auto real = [&](int column) { return row.real(column).value_or(0); };
    return AppRow{
        .bucket = row.integer(0),
        .res = row.integer(1),
        .appKey = row.text(2).value_or(""),
        .cpu = real(3),
        .cpuMax = real(4),
        .mem = real(5),
        .memMax = real(6),
        .energyJ = real(7),
        .diskRead = real(8),
        .diskWrite = real(9),
        .netIn = real(10),
        .netOut = real(11),
        .gpu = real(12),
        .samples = row.integer(13),
    };
}

// The database's own names: a link or a special file at any of them makes the database unusable.
constexpr std::array<const char*, 4> kDatabaseSuffixes{"", "-wal", "-shm", "-journal"};

// Why the files at the database's names can't be used, looked at in the open folder without
// following a link: a link could lead the history into any file of the user's, to be created,
// written over and made private; SQLite would wait forever reading a FIFO.
std::optional<std::string> unusableName(int folderFd, const std::string& path) {
    const std::string name = nameInFolder(path);
    for (const char* suffix : kDatabaseSuffixes) {
        struct stat info {};
        if (::fstatat(folderFd, (name + suffix).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISLNK(info.st_mode))
            return fmt::format("{}{} is a link, and history is never written through a link", path, suffix);
        if (!S_ISREG(info.st_mode)) return fmt::format("{}{} is not a regular file", path, suffix);
    }
    return std::nullopt;
}

// Usage history is private. The file is made 0600 before SQLite opens it, so "-wal" and "-shm"
// get the same mode; a file (or log) left looser by an earlier run is tightened. Each is opened in
// the folder without following a link, so only the database's own files are made or re-moded.
// Gives the errno of opening the database file, 0 when it opened.
int makePrivate(int folderFd, const std::string& path) {
    const std::string name = nameInFolder(path);
    int error = 0;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const bool main = *suffix == '\0';
        UniqueFd fd(::openat(folderFd, (name + suffix).c_str(),
                             O_RDWR | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | (main ? O_CREAT : 0), 0600));
        if (main && !fd) error = errno;
        struct stat info {};
        if (fd && ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            (info.st_mode & 077) != 0)
            ::fchmod(fd.get(), 0600);
    }
    return error;
}

// SQLite's message with the system's reason, when it was a file that failed.
std::string withReason(const SQLiteError& error) {
    if (error.systemError() == 0) return error.description();
    return fmt::format("{} ({})", error.description(), errorText(error.systemError()));
}

// SQLite says only "unable to open database file"; the user needs to know which folder or file
// refused and why. `openError` is the errno of our own open of the file.
std::string explainedOpenError(const SQLiteError& error, const std::string& path, int openError) {
    const std::string& message = error.description();
    const std::string folder = parentFolder(path);
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return fmt::format("{} (the folder {} cannot be used: {})", message, folder, errorText(errno));
    if (!S_ISDIR(info.st_mode)) return fmt::format("{} ({} is not a folder)", message, folder);
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return fmt::format("{} (cannot write in the folder {}: {})", message, folder, errorText(errno));
    if (::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) != 0 && errno != ENOENT)
        return fmt::format("{} (cannot write the file {}: {})", message, path, errorText(errno));
    if (openError != 0) return fmt::format("{} (cannot open {}: {})", message, path, errorText(openError));
    return withReason(error);
}

template <typename Row>
void keepNewest(std::vector<Row>& rows, size_t limit) {
    if (rows.size() > limit) rows.erase(rows.begin(), rows.end() - static_cast<std::ptrdiff_t>(limit));
}

} // namespace

std::string HistoryStore::defaultDirectory(const Env& env) {
    return env.appDataFolder();
}

std::string HistoryStore::prepareDefaultLocation(const Env& env) {
    const std::string folder = defaultDirectory(env);
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(folder).parent_path(), error);
    // Usage history is private: the folder is the owner's alone, even when it was made looser.
    makePrivateFolder(folder);
    return folder + "/history.sqlite";
}

HistoryStore::HistoryStore(std::optional<std::string> path, HistoryClock clock, Opening opening)
    : path_(path ? *path : prepareDefaultLocation()), clock_(std::move(clock)), lastFlush_(clock_.monotonic()) {
    if (opening == Opening::now) open();
}

void HistoryStore::open() {
    std::lock_guard lock(lock_);
    if (opened_) return;
    opened_ = true;
    openLocked();
}

void HistoryStore::openLocked() {
    lastOpenAttempt_ = clock_.monotonic();
    const auto failed = [this](std::string message) {
        // The same failure again keeps the time it began.
        if (!openError_ || openError_->message != message)
            openError_ = TimedError{.message = std::move(message), .date = clock_.wall()};
    };
    int fileError = 0;
    // A folder that can't be opened is left for SQLite's open to fail on and be explained.
    if (const UniqueFd folder(::open(parentFolder(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); folder) {
        if (auto unusable = unusableName(folder.get(), path_)) return failed(std::move(*unusable));
        fileError = makePrivate(folder.get(), path_);
    } else {
        fileError = errno;
    }
    try {
        auto db = std::make_unique<SQLiteDatabase>(path_);
        db->execute(kSchema);
        db_ = std::move(db);
        openError_.reset();
    } catch (const SQLiteError& error) {
        return failed(explainedOpenError(error, path_, fileError));
    }
    rebuildUsage();
}

void HistoryStore::setOpenRetryPeriod(double seconds) {
    std::lock_guard lock(lock_);
    openRetryPeriod_ = seconds;
}

HistoryStore::~HistoryStore() = default;

bool HistoryStore::isAvailable() const {
    std::lock_guard lock(lock_);
    return db_ != nullptr;
}

std::optional<std::string> HistoryStore::openError() const {
    std::lock_guard lock(lock_);
    if (!openError_) return std::nullopt;
    return openError_->message;
}

std::optional<TimedError> HistoryStore::lastWriteError() const {
    std::lock_guard lock(lock_);
    return lastWriteError_;
}

std::optional<TimedError> HistoryStore::currentError() const {
    std::lock_guard lock(lock_);
    return openError_ ? openError_ : lastWriteError_;
}

void HistoryStore::noteWriteError(const SQLiteError& error) {
    lastWriteError_ = TimedError{.message = withReason(error), .date = clock_.wall()};
}

bool HistoryStore::write(const std::function<void()>& change) {
    try {
        change();
        return true;
    } catch (const SQLiteError& error) {
        noteWriteError(error);
        return false;
    }
}

int64_t HistoryStore::retentionDays() const {
    std::lock_guard lock(lock_);
    return retentionDays_;
}

void HistoryStore::setRetention(int64_t days) {
    std::lock_guard lock(lock_);
    retentionDays_ = std::max<int64_t>(days, 1);
}

void HistoryStore::ingest(const SystemSnapshot& snapshot) {
    std::lock_guard lock(lock_);
    if (!opened_) return;
    ingestedThrough_ = snapshot.monotonic;
    if (auto closed = accumulator_.add(snapshot)) {
        pendingSystem_.push_back(std::move(closed->system));
        pendingApps_.insert(pendingApps_.end(), std::make_move_iterator(closed->apps.begin()),
                            std::make_move_iterator(closed->apps.end()));
    }
    const double now = clock_.monotonic();
    if (!db_) {
        // One failed open (a writer's lock, a full disk) must not end the history for the run:
        // the minutes wait, capped as after a failed write, for an open that succeeds.
        keepNewest(pendingApps_, kMaxPendingApps);
        keepNewest(pendingSystem_, kMaxPendingSystem);
        if (now - lastOpenAttempt_ < openRetryPeriod_) return;
        openLocked();
        if (db_) flushLocked();
        return;
    }
    const bool flushes = now - lastFlush_ >= kFlushPeriod;
    if (flushes) flushLocked();
    const bool due = !lastMaintenance_ || now - *lastMaintenance_ >= kMaintenancePeriod;
    // The minute's write and a maintenance step would make one long tick: the step (or the start)
    // waits for the next intake, unless the last one waited too (ticks a minute apart all write).
    if (flushes && (due || maintenance_) && !maintenanceWaited_) {
        maintenanceWaited_ = true;
        return;
    }
    maintenanceWaited_ = false;
    if (due) startMaintenance(clock_.wall());
    continueMaintenance(kMaintenanceSlice);
}

void HistoryStore::flush() {
    std::lock_guard lock(lock_);
    flushLocked();
}

void HistoryStore::insert(const SystemRow& r) {
    db_->run(kInsertSystem,
             {r.bucket,         r.res,         r.cpu,          r.cpuMax,         r.cpuUser,          r.cpuSystem,
              r.memUsed,        r.memUsedMax,  r.memApp,       r.memWired,       r.memCompressed,    r.memCached,
              r.swapUsed,       r.pressure,    r.pressureLevelMax, sqlReal(r.gpu), sqlReal(r.gpuMax), r.diskRead,
              r.diskWrite,      r.netIn,       r.netOut,       sqlReal(r.batteryPct), sqlReal(r.powerW),
              sqlReal(r.cpuTemp), sqlReal(r.cpuTempMax), sqlReal(r.gpuTemp), sqlReal(r.fanRPM), r.samples});
}

void HistoryStore::insert(const AppRow& r) {
    db_->run(kInsertApp, {r.bucket, r.res, r.appKey, r.cpu, r.cpuMax, r.mem, r.memMax, r.energyJ, r.diskRead,
                          r.diskWrite, r.netIn, r.netOut, r.gpu, r.samples});
}

void HistoryStore::flushLocked() {
    if (!db_ || (pendingSystem_.empty() && pendingApps_.empty())) {
        lastFlush_ = clock_.monotonic();
        return;
    }
    const auto& names = accumulator_.appNames;
    // Keys whose apps row this transaction wrote; they join knownApps only once it commits, so a
    // rolled-back name is written again at the next flush.
    std::unordered_set<std::string> learned;
    try {
        db_->transaction([&] {
            for (const auto& row : pendingSystem_) insert(row);
            for (const auto& row : pendingApps_) {
                insert(row);
                if (knownApps_.contains(row.appKey) || learned.contains(row.appKey)) continue;
                const auto name = names.find(row.appKey);
                if (name == names.end()) continue;
                db_->run(kUpsertApp, {row.appKey, name->second.name, sqlText(name->second.bundleID), row.bucket});
                learned.insert(row.appKey);
            }
        });
        knownApps_.merge(learned);
        if (usageVersion_) {
            // Rows newer than anything in the file when the sums were built are new; an older one
            // may have replaced a row, so its block is read again.
            std::vector<int64_t> replaced;
            for (const auto& row : pendingApps_) {
                if (row.bucket > usageNewest_) usage_.add(row.bucket, row.appKey, usageOf(row));
                else replaced.push_back(usage_.blockOf(row.bucket).first);
            }
            refreshUsage(replaced);
            usage_.moveHoursFrom(subtract(unixSeconds(clock_.wall()), kDay));
        }
        pendingSystem_.clear();
        pendingApps_.clear();
        lastWriteError_.reset();
    } catch (const SQLiteError& error) {
        noteWriteError(error);
        keepNewest(pendingApps_, kMaxPendingApps);
        keepNewest(pendingSystem_, kMaxPendingSystem);
    }
    lastFlush_ = clock_.monotonic();
}

void HistoryStore::maintain(Date now) {
    std::lock_guard lock(lock_);
    startMaintenance(now);
    while (maintenanceStep()) {
    }
}

void HistoryStore::startMaintenance(Date now) {
    if (!db_) return;
    lastMaintenance_ = clock_.monotonic();
    const int64_t t = unixSeconds(now);
    maintenance_ = Maintenance{.t = t,
                               .cutoff = subtract(t, static_cast<__int128>(retentionDays_) * kDay),
                               .from = oldestRow(60)};
}

void HistoryStore::continueMaintenance(double budget) {
    if (!maintenance_) return;
    // A step is started only while one as long as the longest so far still fits: a second step
    // begun near the end of the share would hold the tick for twice the share.
    const double start = clock_.work();
    double longest = 0;
    for (;;) {
        const double before = clock_.work();
        if (!maintenanceStep()) return;
        const double after = clock_.work();
        longest = std::max(longest, after - before);
        if (after - start + longest >= budget) return;
    }
}

bool HistoryStore::maintenanceStep() {
    if (!maintenance_ || !db_) return false;
    using Stage = Maintenance::Stage;
    Maintenance& m = *maintenance_;
    try {
        switch (m.stage) {
        case Stage::minutes:
            // Minute rows older than a day become 15-minute rows, then those older than a week hours.
            if (rollupStep(60, 900, subtract(m.t, kDay))) return true;
            m.stage = Stage::quarters;
            m.from = oldestRow(900);
            return true;
        case Stage::quarters:
            if (rollupStep(900, 3600, subtract(m.t, 7 * kDay))) return true;
            m.stage = Stage::samples;
            return true;
        case Stage::samples: {
            // Expired application rows go a day at a time: after a shorter retention there are many.
            const auto oldest = db_->query("SELECT MIN(bucket) FROM app_samples", {},
                                           [](const SQLiteDatabase::Row& row) { return row.real(0); });
            if (oldest.empty() || !oldest.front() || *oldest.front() >= static_cast<double>(m.cutoff)) {
                m.stage = Stage::records;
                return true;
            }
            const int64_t end = std::min(m.cutoff, subtract(static_cast<int64_t>(*oldest.front()), -kDay));
            db_->run("DELETE FROM app_samples WHERE bucket < ?", {end});
            usage_.dropBefore(end);
            refreshUsage({usage_.blockOf(end).first});
            return true;
        }
        case Stage::records:
            db_->transaction([&] {
                db_->run("DELETE FROM system_samples WHERE bucket < ?", {m.cutoff});
                db_->run("DELETE FROM alerts WHERE ts < ?", {m.cutoff});
                db_->run("DELETE FROM storage_snapshots WHERE ts < ?", {subtract(m.t, kStorageKeep)});
            });
            usage_.moveHoursFrom(subtract(m.t, kDay));
            m.stage = Stage::checkpoint;
            return true;
        case Stage::checkpoint:
            // The log is truncated at the next maintenance when a reader holds it now.
            readOr([&] {
                db_->execute("PRAGMA wal_checkpoint(TRUNCATE);");
                return 0;
            });
            maintenance_.reset();
            return false;
        }
    } catch (const SQLiteError&) {
        // Dropped until the next hour; what committed before stays, each step whole.
        maintenance_.reset();
    }
    return false;
}

std::optional<int64_t> HistoryStore::oldestRow(int64_t res) {
    // The machine's rows are few and keyed by bucket first, so the oldest is found at once where
    // a search of the application rows would walk every older row; this store writes both for
    // the same minutes.
    const auto rows = readOr([&] {
        return db_->query("SELECT MIN(bucket) FROM system_samples WHERE res = ?", {res},
                          [](const SQLiteDatabase::Row& row) { return row.real(0); });
    });
    if (!rows.empty() && rows.front()) return static_cast<int64_t>(*rows.front());
    return std::nullopt;
}

bool HistoryStore::rollupStep(int64_t from, int64_t to, int64_t olderThan) {
    Maintenance& m = *maintenance_;
    const int64_t cut = rollupCut(to, olderThan);
    if (!m.from || *m.from >= cut) return false;
    // The next finer row at or after where the last step ended, in either table.
    std::optional<int64_t> next;
    for (const char* sql : {"SELECT MIN(bucket) FROM system_samples WHERE res = ? AND bucket >= ? AND bucket < ?",
                            "SELECT MIN(bucket) FROM app_samples WHERE res = ? AND bucket >= ? AND bucket < ?"}) {
        const auto rows =
            db_->query(sql, {from, *m.from, cut}, [](const SQLiteDatabase::Row& row) { return row.real(0); });
        if (rows.empty() || !rows.front()) continue;
        const auto bucket = static_cast<int64_t>(*rows.front());
        next = std::min(next.value_or(bucket), bucket);
    }
    if (!next) return false;
    // Every finer row of that one coarse bucket (SQL's division truncates toward zero), and no more.
    const auto span = coarseBucketSpan(*next, to);
    const int64_t low = span.first; // a plain name: clang 14 cannot capture a structured binding
    const int64_t end = std::min(span.second, cut);
    m.from = end;
    // The running sums take the change to these rows, which lie in one block: fewer rows, longer
    // ones, the same totals. A coarse row replaced with a lower maximum makes the block be read again.
    std::vector<std::pair<std::string, AppUsageSums>> before, after;
    db_->transaction([&] {
        if (usageVersion_) before = usageRows(low, end);
        rollup(from, to, low, end);
        if (usageVersion_) after = usageRows(low, end);
    });
    if (usageVersion_) {
        std::unordered_map<std::string, AppUsageSums> was(before.begin(), before.end());
        bool lowered = false;
        for (const auto& [key, now] : after) {
            const AppUsageSums old = was.contains(key) ? was[key] : AppUsageSums{};
            usage_.add(low, key, AppUsageSums::change(old, now));
            lowered |= old.memMax > now.memMax;
            was.erase(key);
        }
        if (lowered || !was.empty()) refreshUsage({usage_.blockOf(low).first});
    }
    return true;
}

void HistoryStore::rollup(int64_t from, int64_t to, int64_t low, int64_t end) {
    db_->run(fmt::format(
                 "INSERT OR REPLACE INTO system_samples SELECT (bucket / {0}) * {0}, {0}, AVG(cpu), MAX(cpu_max), "
                 "AVG(cpu_user), AVG(cpu_sys), AVG(mem_used), MAX(mem_used_max), AVG(mem_app), AVG(mem_wired), "
                 "AVG(mem_compressed), AVG(mem_cached), AVG(swap_used), AVG(pressure), MAX(pressure_level_max), "
                 "AVG(gpu), MAX(gpu_max), SUM(disk_read), SUM(disk_write), SUM(net_in), SUM(net_out), "
                 "AVG(battery_pct), AVG(power_w), AVG(cpu_temp), MAX(cpu_temp_max), AVG(gpu_temp), AVG(fan_rpm), "
                 "SUM(samples) FROM system_samples WHERE res = ? AND bucket >= ? AND bucket < ? GROUP BY bucket / {0}",
                 to),
             {from, low, end});
    db_->run("DELETE FROM system_samples WHERE res = ? AND bucket >= ? AND bucket < ?", {from, low, end});
    // Application means divide by the finer buckets the coarse one holds: absent minutes count as idle.
    const std::string n = fmt::format("{}.0", to / from);
    db_->run(fmt::format("INSERT OR REPLACE INTO app_samples SELECT (bucket / {0}) * {0}, {0}, app_key, "
                         "SUM(cpu) / {1}, MAX(cpu_max), SUM(mem) / {1}, MAX(mem_max), SUM(energy_j), "
                         "SUM(disk_read), SUM(disk_write), SUM(net_in), SUM(net_out), SUM(gpu) / {1}, SUM(samples) "
                         "FROM app_samples WHERE res = ? AND bucket >= ? AND bucket < ? GROUP BY app_key, bucket / {0}",
                         to, n),
             {from, low, end});
    db_->run("DELETE FROM app_samples WHERE res = ? AND bucket >= ? AND bucket < ?", {from, low, end});
}

std::vector<SystemRow> HistoryStore::systemRows(Date since, Date until) {
    std::lock_guard lock(lock_);
    if (!db_) return {};
    auto rows = readOr([&] {
        return db_->query("SELECT * FROM system_samples WHERE bucket >= ? AND bucket <= ? ORDER BY bucket",
                          {unixSeconds(since), unixSeconds(until)}, readSystemRow);
    });
    for (const auto& row : pendingSystem_)
        if (row.date() >= since && row.date() <= until) rows.push_back(row);
    return rows;
}

std::vector<AppRow> HistoryStore::appRows(const std::string& appKey, Date since) {
    std::lock_guard lock(lock_);
    if (!db_) return {};
    auto rows = readOr([&] {
        return db_->query("SELECT bucket, res, app_key, cpu, cpu_max, mem, mem_max, energy_j, disk_read, "
                          "disk_write, net_in, net_out, gpu, samples FROM app_samples WHERE app_key = ? AND "
                          "bucket >= ? ORDER BY bucket",
                          {appKey, unixSeconds(since)}, readAppRow);
    });
    for (const auto& row : pendingApps_)
        if (row.appKey == appKey && row.date() >= since) rows.push_back(row);
    return rows;
}

std::vector<AppUsageSummary> HistoryStore::topApps(Date since, int64_t limit) {
    std::lock_guard lock(lock_);
    if (!db_) return {};
    const double window = std::max(clock_.wall() - since, 60.0);
    flushLocked();
    // SQL's LIMIT: a negative count is no limit.
    const size_t rowLimit = limit < 0 || limit > std::numeric_limits<int64_t>::max() / 4
                                ? std::numeric_limits<size_t>::max()
                                : static_cast<size_t>(limit) * 4;
    try {
        if (!usageVersion_ || dataVersion() != *usageVersion_) rebuildUsage();
        if (!usageVersion_) return {};
        // The running sums from the first whole block on; the rows before it from the file.
        const int64_t from = unixSeconds(since);
        const int64_t edge = usage_.edge(from);
        auto sums = usage_.sumsFrom(edge);
        if (from < edge)
            for (auto& [key, partial] : usageRows(from, edge)) sums[key].add(partial);

        std::vector<std::pair<std::string, AppUsageSums>> ranked(std::make_move_iterator(sums.begin()),
                                                                 std::make_move_iterator(sums.end()));
        std::erase_if(ranked, [](const auto& entry) { return entry.second.rows == 0; });
        // Most processor-seconds first; equal ones in key order, as the grouping gives them. A sum
        // that is not a number (infinities of both signs) ranks last, as SQL's NULL does.
        const auto rank = [](double v) { return std::isnan(v) ? -std::numeric_limits<double>::infinity() : v; };
        std::sort(ranked.begin(), ranked.end(), [&](const auto& a, const auto& b) {
            const double x = rank(a.second.cpuSeconds), y = rank(b.second.cpuSeconds);
            return x != y ? x > y : a.first < b.first;
        });
        if (ranked.size() > rowLimit) ranked.resize(rowLimit);

        std::vector<AppUsageSummary> top;
        top.reserve(ranked.size());
        for (const auto& [key, s] : ranked) {
            AppUsageSummary summary{.appKey = key,
                                    .name = key,
                                    .avgCPU = s.cpuSeconds / window,
                                    .peakMemory = s.memMax.value_or(0),
                                    .avgMemory = s.seconds != 0 ? s.memSeconds / s.seconds : 0,
                                    .energyJ = s.energyJ,
                                    .diskWrite = s.diskWrite,
                                    .diskRead = s.diskRead,
                                    .netIn = s.netIn,
                                    .netOut = s.netOut,
                                    .activeMinutes = s.seconds / 60.0};
            db_->each("SELECT name, bundle_id FROM apps WHERE app_key = ?", {key}, [&](const SQLiteDatabase::Row& row) {
                if (auto name = row.text(0)) summary.name = *name;
                summary.bundleID = row.text(1);
            });
            top.push_back(std::move(summary));
        }
        return top;
    } catch (const SQLiteError&) {
        return {};
    }
}

int64_t HistoryStore::dataVersion() {
    return db_->query("PRAGMA data_version", {}, [](const SQLiteDatabase::Row& row) { return row.integer(0); })
        .at(0);
}

void HistoryStore::rebuildUsage() {
    usageVersion_.reset();
    usage_.clear(0);
    if (!db_) return;
    try {
        // The version first: a write that lands while the rows are read makes the next check fail.
        const int64_t version = dataVersion();
        usage_.clear(subtract(unixSeconds(clock_.wall()), kDay));
        int64_t newest = std::numeric_limits<int64_t>::min();
        db_->each(kUsageRows, {}, [&](const SQLiteDatabase::Row& row) {
            const int64_t bucket = row.integer(0);
            newest = std::max(newest, bucket);
            usage_.add(bucket, row.text(1).value_or(""), readUsageSums(row, 2));
        });
        usageNewest_ = newest;
        usageVersion_ = version;
    } catch (const SQLiteError&) {
        usage_.clear(0);
    }
}

void HistoryStore::refreshUsage(const std::vector<int64_t>& blockStarts) {
    if (!usageVersion_) return;
    std::vector<int64_t> starts = blockStarts;
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    try {
        for (int64_t start : starts) {
            const auto [first, length] = usage_.blockOf(start);
            usage_.replace(first, usageRows(first, subtract(first, -static_cast<__int128>(length))));
        }
    } catch (const SQLiteError&) {
        usageVersion_.reset();
    }
}

std::vector<std::pair<std::string, AppUsageSums>> HistoryStore::usageRows(int64_t from, int64_t to) {
    std::vector<std::pair<std::string, AppUsageSums>> rows;
    db_->each(kUsageSums, {from, to}, [&](const SQLiteDatabase::Row& row) {
        rows.emplace_back(row.text(0).value_or(""), readUsageSums(row, 1));
    });
    return rows;
}

Totals HistoryStore::totals(Date since) {
    std::lock_guard lock(lock_);
    return totalsLocked(since);
}

HistoryStore::TotalsSoFar HistoryStore::totalsSoFar(Date since) {
    std::lock_guard lock(lock_);
    if (!db_) return {};
    TotalsSoFar out{.totals = totalsLocked(since), .through = ingestedThrough_};
    if (accumulator_.bucket && static_cast<Date>(*accumulator_.bucket) >= since) {
        const SystemRow& open = accumulator_.sys;
        out.totals.diskRead += open.diskRead;
        out.totals.diskWrite += open.diskWrite;
        out.totals.netIn += open.netIn;
        out.totals.netOut += open.netOut;
    }
    return out;
}

Totals HistoryStore::totalsLocked(Date since) {
    if (!db_) return {};
    const auto rows = readOr([&] {
        return db_->query(
            "SELECT SUM(disk_read), SUM(disk_write), SUM(net_in), SUM(net_out), SUM(power_w * res) / 3600.0 FROM "
            "system_samples WHERE bucket >= ?",
            {unixSeconds(since)}, [](const SQLiteDatabase::Row& row) {
                const auto real = [&](int column) { return row.real(column).value_or(0); };
                return Totals{.diskRead = real(0), .diskWrite = real(1), .netIn = real(2), .netOut = real(3),
                              .energyWh = real(4)};
            });
    });
    Totals totals = rows.empty() ? Totals{} : rows.front();
    for (const auto& row : pendingSystem_) {
        if (!(row.date() >= since)) continue;
        totals.diskRead += row.diskRead;
        totals.diskWrite += row.diskWrite;
        totals.netIn += row.netIn;
        totals.netOut += row.netOut;
        totals.energyWh += row.powerW.value_or(0) * static_cast<double>(row.res) / 3600.0;
    }
    return totals;
}

std::optional<Date> HistoryStore::earliestSample() {
    std::lock_guard lock(lock_);
    if (!db_) return std::nullopt;
    const auto rows = readOr([&] {
        return db_->query("SELECT MIN(bucket) FROM system_samples", {},
                          [](const SQLiteDatabase::Row& row) { return row.real(0); });
    });
    std::optional<Date> earliest = rows.empty() ? std::nullopt : rows.front();
    for (const auto& row : pendingSystem_)
        if (!earliest || row.date() < *earliest) earliest = row.date();
    return earliest;
}

std::optional<std::string> HistoryStore::appName(const std::string& appKey) {
    std::lock_guard lock(lock_);
    if (!db_) return std::nullopt;
    const auto rows = readOr([&] {
        return db_->query("SELECT name FROM apps WHERE app_key = ?", {appKey},
                          [](const SQLiteDatabase::Row& row) { return row.text(0); });
    });
    return rows.empty() ? std::nullopt : rows.front();
}

int64_t HistoryStore::insertReturningId(const std::string& sql, const std::vector<SQLValue>& values) {
    if (!db_) return 0;
    // After a failed insert, last_insert_rowid() would name an earlier row, possibly of another table.
    if (!write([&] { db_->run(sql, values); })) return 0;
    const auto ids = readOr([&] {
        return db_->query("SELECT last_insert_rowid()", {}, [](const SQLiteDatabase::Row& row) { return row.integer(0); });
    });
    return ids.empty() ? 0 : ids.front();
}

int64_t HistoryStore::recordAlert(Date date, const std::string& rule, const std::string& severity,
                                  const std::string& title, const std::string& body,
                                  const std::optional<std::string>& subject) {
    std::lock_guard lock(lock_);
    return insertReturningId("INSERT INTO alerts(ts, rule, severity, title, body, subject) VALUES(?,?,?,?,?,?)",
                             {unixSeconds(date), rule, severity, title, body, sqlText(subject)});
}

std::vector<StoredAlert> HistoryStore::alerts(int64_t limit) {
    std::lock_guard lock(lock_);
    if (!db_) return {};
    return readOr([&] {
        return db_->query("SELECT id, ts, rule, severity, title, body, subject FROM alerts ORDER BY ts DESC LIMIT ?",
                          {limit}, [](const SQLiteDatabase::Row& row) {
                              return StoredAlert{.id = row.integer(0),
                                                 .date = static_cast<Date>(row.integer(1)),
                                                 .rule = row.text(2).value_or(""),
                                                 .severity = row.text(3).value_or(""),
                                                 .title = row.text(4).value_or(""),
                                                 .body = row.text(5).value_or(""),
                                                 .subject = row.text(6)};
                          });
    });
}

void HistoryStore::clearAlerts() {
    std::lock_guard lock(lock_);
    if (!db_) return;
    write([&] { db_->run("DELETE FROM alerts"); });
}

int64_t HistoryStore::startSession(const std::string& name, Date start) {
    std::lock_guard lock(lock_);
    return insertReturningId("INSERT INTO sessions(name, start) VALUES(?, ?)", {name, unixSeconds(start)});
}

std::optional<std::string> HistoryStore::finishSession(int64_t id, const std::string& name, Date start, Date end,
                                                       const std::string& summaryJSON) {
    std::lock_guard lock(lock_);
    if (!db_) return openError_ ? openError_->message : "the history database isn't open";
    int64_t stored = 0;
    try {
        db_->transaction([&] {
            db_->run("UPDATE sessions SET end = ?, summary = ? WHERE id = ?", {unixSeconds(end), summaryJSON, id});
            stored = db_->changes();
            if (stored == 0) {
                db_->run("INSERT INTO sessions(name, start, end, summary) VALUES(?, ?, ?, ?)",
                         {name, unixSeconds(start), unixSeconds(end), summaryJSON});
                stored = db_->changes();
            }
        });
    } catch (const SQLiteError& error) {
        noteWriteError(error);
        return withReason(error);
    }
    if (stored == 0) {
        std::string reason = "nothing was written to the history database";
        lastWriteError_ = TimedError{.message = reason, .date = clock_.wall()};
        return reason;
    }
    return std::nullopt;
}

std::vector<StoredSession> HistoryStore::sessions() {
    std::lock_guard lock(lock_);
    if (!db_) return {};
    return readOr([&] {
        return db_->query("SELECT id, name, start, end, summary FROM sessions ORDER BY start DESC", {},
                          [](const SQLiteDatabase::Row& row) {
                              return StoredSession{.id = row.integer(0),
                                                   .name = row.text(1).value_or("Session"),
                                                   .start = static_cast<Date>(row.integer(2)),
                                                   .end = row.real(3),
                                                   .summaryJSON = row.text(4)};
                          });
    });
}

void HistoryStore::deleteSession(int64_t id) {
    std::lock_guard lock(lock_);
    if (!db_) return;
    write([&] { db_->run("DELETE FROM sessions WHERE id = ?", {id}); });
}

void HistoryStore::recordStorage(const std::string& path, uint64_t bytes, Date date) {
    std::lock_guard lock(lock_);
    if (!db_) return;
    // The column is signed; a count beyond its range is pinned rather than wrapped negative.
    const auto stored = static_cast<int64_t>(std::min<uint64_t>(bytes, std::numeric_limits<int64_t>::max()));
    write([&] { db_->run("INSERT OR REPLACE INTO storage_snapshots VALUES(?,?,?)", {path, unixSeconds(date), stored}); });
}

namespace {

StorageRecord readStorageRecord(const SQLiteDatabase::Row& row) {
    const int64_t bytes = row.integer(1);
    return StorageRecord{.date = static_cast<Date>(row.integer(0)),
                         .bytes = bytes < 0 ? 0 : static_cast<uint64_t>(bytes)};
}

} // namespace

std::optional<StorageRecord> HistoryStore::storageBaseline(const std::string& path, Date since) {
    std::lock_guard lock(lock_);
    if (!db_) return std::nullopt;
    const auto rows = readOr([&] {
        return db_->query("SELECT ts, bytes FROM storage_snapshots WHERE path = ? AND ts >= ? ORDER BY ts ASC LIMIT 1",
                          {path, unixSeconds(since)}, readStorageRecord);
    });
    return rows.empty() ? std::nullopt : std::optional(rows.front());
}

std::vector<StorageRecord> HistoryStore::storageSeries(const std::string& path, Date since) {
    std::lock_guard lock(lock_);
    if (!db_) return {};
    return readOr([&] {
        return db_->query("SELECT ts, bytes FROM storage_snapshots WHERE path = ? AND ts >= ? ORDER BY ts ASC",
                          {path, unixSeconds(since)}, readStorageRecord);
    });
}

void HistoryStore::clearAll() {
    std::lock_guard lock(lock_);
    if (!db_) return;
    write([&] {
        db_->transaction([&] {
            for (const char* table : {"system_samples", "app_samples", "apps", "alerts", "sessions", "storage_snapshots"})
                db_->run(std::string("DELETE FROM ") + table);
        });
    });
    // Only a smaller file is lost when the space cannot be given back.
    readOr([&] {
        db_->execute("VACUUM;");
        return 0;
    });
    pendingSystem_.clear();
    pendingApps_.clear();
    knownApps_.clear();
    accumulator_ = MinuteAccumulator(60);
    maintenance_.reset();
    rebuildUsage();
}

uint64_t HistoryStore::sizeOnDisk() {
    std::lock_guard lock(lock_);
    return db_ ? db_->fileSize() : 0;
}

} // namespace quillmere
