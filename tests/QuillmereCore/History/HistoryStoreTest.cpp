/*
 * Exercises the history store from outside: snapshots go in through the store, and results are
 * read back through its queries and through separate SQLite connections to the same file.
 * Snapshots gather in an open minute, a later minute closes it into a pending row, a flush commits
 * pending rows, and maintenance merges old minute rows into 900-second and then 3600-second ones.
 * The fixture's hand-moved clocks decide which step runs: the wall clock dates things, the
 * monotonic clock spaces flushes and maintenance, and the work clock limits how much maintenance
 * one intake does. Tests therefore depend on exact times and on the order of ingest, flush and
 * maintain calls.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <regex>
#include <thread>

#include <sqlite3.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include "History/HistoryRange.h"
#include "History/HistoryStore.h"
#include "History/SQLiteDatabase.h"
#include "Platform/Linux/FileRead.h"
#include "support/OrdinaryUser.h"
#include "support/Snapshots.h"
#include "support/TempDir.h"

using namespace quillmere;
using namespace quillmere::test;

namespace {

constexpr Date kNoon = kMay1 + 12 * 3600;

// A store on a file in a temporary folder, with clocks the test moves by hand.
struct Fixture {
    // Shared between the fixture and the store's clock callbacks, so a change made here is seen by
    // the store at its next clock read.
    struct Clocks {
        Date wall = kNoon;
        // Only differences count: a store opened at 1000 finds its first minute flush due at 1060,
        // whatever the wall clock says.
        double monotonic = 1000;
        // What each read of the work clock adds: with none, an intake's share of maintenance
        // never runs out and a maintenance ends within the intake that starts it.
        double workPerRead = 0;
        // Running total returned by the work clock. Each read first adds workPerRead, so with 1
        // the successive reads give 1, 2, 3 and maintenance seems to take time.
        double work = 0;
    };

    // Declaration order matters: path needs dir, and reopen() needs path and clocks. Destruction
    // runs backwards, so the store closes its database before the folder object goes.
    TempDir dir;
    std::string path = dir / "history.sqlite";
    std::shared_ptr<Clocks> clocks = std::make_shared<Clocks>();
    std::unique_ptr<HistoryStore> store;

    Fixture() { reopen(); }

    // Starts a new store on the same file while the clocks keep their values. The old store is
    // released first, so two stores never hold the file at once. The callbacks hold their own copy
    // of the shared pointer, which keeps the clock values alive for as long as the store can call
    // them.
    void reopen() {
        store.reset();
        auto c = clocks;
        store = std::make_unique<HistoryStore>(
            path, HistoryClock{.wall = [c] { return c->wall; },
                               .monotonic = [c] { return c->monotonic; },
                               .work = [c] { return c->work += c->workPerRead; }});
    }

    // Ingests with the wall clock at the snapshot's time; the monotonic clock moves as far forward
    // unless `quietly`, which keeps the flush and maintenance throttles where they are.
    void ingest(const SystemSnapshot& s, bool quietly = false) {
        // Must run before the wall clock is overwritten, since the step is the difference between
        // the two. The clamp to zero keeps monotonic time from running backwards: a wall step from
        // +230 s to +100 s adds nothing here.
        if (!quietly) clocks->monotonic += std::max(s.timestamp - clocks->wall, 0.0);
        clocks->wall = s.timestamp;
        store->ingest(s);
    }
    // Builds a snapshot that covers the given interval before t. Byte rates count as rate times
    // interval, so 100 bytes per second over 2 s stores 200 bytes.
    void ingestAt(Date t, double interval, std::vector<ApplicationSnapshot> apps = {}, double cpu = 0) {
        auto s = snapshotAt(t, interval, std::move(apps));
        s.cpu->usage = cpu;
        ingest(s);
    }

    // Every row of a statement on a connection of our own, columns joined by "|", NULL as "-".
    std::vector<std::string> sql(const std::string& statement) {
        SQLiteDatabase peek(path);
        std::vector<std::string> out;
        peek.query(statement, {}, [&](const SQLiteDatabase::Row& row) {
            std::string line;
            for (int i = 0; i < sqlite3_column_count(row.stmt); ++i)
                line += (i ? "|" : "") + row.text(i).value_or("-");
            // The query collects whatever the callback returns; here the lines go to `out`
            // instead, so the 0 is just a placeholder.
            out.push_back(line);
            return 0;
        });
        return out;
    }
    std::string one(const std::string& statement) {
        const auto rows = sql(statement);
        return rows.empty() ? "<none>" : rows.front();
    }
    // The connection is a temporary that closes at the end of the statement, so the change is
    // committed and its lock released before the test's next line. Tests use it to add rows and
    // triggers behind the store's back.
    void exec(const std::string& statement) { SQLiteDatabase(path).execute(statement); }
};

// Turns each run of whitespace into one space, so the schema comparison depends on the SQL text
// and not on how its lines are broken or indented.
std::string collapse(std::string text) {
    text = std::regex_replace(text, std::regex("\\s+"), " ");
    return text;
}

// Every column of a minute row gets its own figure, so a column written out of place shows.
SystemSnapshot richSnapshot(Date t, int i) {
    // The index i changes CPU use and used memory, so the average and the maximum of a minute
    // differ and swapping those two columns would show as well.
    SystemSnapshot s = snapshotAt(t, 2, {appWith("a", 0.5, 300'000'000)});
    s.cpu = {.usage = 0.5 + 0.01 * i, .user = 0.3, .system = 0.2};
    s.memory = {.app = 2'000, .wired = 3'000, .compressed = 4'000, .cached = 5'000, .used = 10'000u + i,
                .swapUsed = 6'000, .pressure = MemoryPressure::warning, .availablePercent = 30};
    s.gpu.utilization = 0.25;
    s.disk = {.readBytesPerSec = 7, .writeBytesPerSec = 11};
    s.network = {.inRate = 13, .outRate = 17};
    s.battery = {.isPresent = true, .percent = 80, .systemPowerW = 9};
    s.thermal = {.cpuTemperature = 55, .cpuHottest = 71, .gpuTemperature = 48, .fans = {{.rpm = 1200}}};
    s.applications[0].diskWriteRate = 19;
    s.applications[0].powerW = 1.5;
    return s;
}

// Permission bits without the file type. The struct starts zeroed, so a path that cannot be read
// gives 0 and fails the comparisons with 0600 or 0700. stat follows links, which lets the link
// test check the mode of a target.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

} // namespace

TEST(HistoryStore, CreatesExactlyTheSchemaAndReopeningChangesNothing) {
    Fixture f;
    ASSERT_TRUE(f.store->isAvailable()) << f.store->openError().value_or("");
    const std::vector<std::string> expected = {
        "table|meta|CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT)",
        "table|system_samples|CREATE TABLE system_samples( bucket INTEGER NOT NULL, res INTEGER NOT NULL, cpu REAL, "
        "cpu_max REAL, cpu_user REAL, cpu_sys REAL, mem_used REAL, mem_used_max REAL, mem_app REAL, mem_wired REAL, "
        "mem_compressed REAL, mem_cached REAL, swap_used REAL, pressure REAL, pressure_level_max REAL, gpu REAL, "
        "gpu_max REAL, disk_read REAL, disk_write REAL, net_in REAL, net_out REAL, battery_pct REAL, power_w REAL, "
        "cpu_temp REAL, cpu_temp_max REAL, gpu_temp REAL, fan_rpm REAL, samples INTEGER, PRIMARY KEY(bucket, res))",
        "table|apps|CREATE TABLE apps(app_key TEXT PRIMARY KEY, name TEXT NOT NULL, bundle_id TEXT, last_seen INTEGER)",
        "table|app_samples|CREATE TABLE app_samples( bucket INTEGER NOT NULL, res INTEGER NOT NULL, app_key TEXT NOT "
        "NULL, cpu REAL, cpu_max REAL, mem REAL, mem_max REAL, energy_j REAL, disk_read REAL, disk_write REAL, net_in "
        "REAL, net_out REAL, gpu REAL, samples INTEGER, PRIMARY KEY(app_key, bucket, res))",
        "index|app_samples_bucket|CREATE INDEX app_samples_bucket ON app_samples(bucket)",
        "table|alerts|CREATE TABLE alerts(id INTEGER PRIMARY KEY AUTOINCREMENT, ts INTEGER, rule TEXT, severity TEXT, "
        "title TEXT, body TEXT, subject TEXT)",
        "index|alerts_ts|CREATE INDEX alerts_ts ON alerts(ts)",
        "table|sessions|CREATE TABLE sessions(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, start INTEGER, end "
        "INTEGER, summary TEXT)",
        "table|storage_snapshots|CREATE TABLE storage_snapshots(path TEXT, ts INTEGER, bytes INTEGER, PRIMARY "
        "KEY(path, ts))",
    };
    auto schema = [&] {
        std::vector<std::string> rows;
        // Rowid order is creation order, so the list also fixes the order in which tables and
        // indexes are made. The filter drops SQLite's own entries, such as sqlite_sequence, which
        // AUTOINCREMENT brings in, and the automatic primary key indexes.
        for (const auto& row : f.sql("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' "
                                     "ORDER BY rowid"))
            rows.push_back(collapse(row));
        return rows;
    };
    EXPECT_EQ(schema(), expected);
    EXPECT_EQ(f.sql("SELECT * FROM meta"), std::vector<std::string>{"schema|1"});

    // An existing file keeps its tables, rows and schema version.
    const int64_t alert = f.store->recordAlert(kNoon, "cpu", "warning", "t", "b", std::nullopt);
    // A version the store did not write itself: if opening wrote its schema row unconditionally,
    // the 2 would be back to 1 after the reopen.
    f.exec("UPDATE meta SET value = '2' WHERE key = 'schema'");
    f.reopen();
    ASSERT_TRUE(f.store->isAvailable());
    EXPECT_EQ(schema(), expected);
    EXPECT_EQ(f.sql("SELECT * FROM meta"), std::vector<std::string>{"schema|2"});
    ASSERT_EQ(f.store->alerts(10).size(), 1u);
    EXPECT_EQ(f.store->alerts(10)[0].id, alert);
}

TEST(HistoryStore, DefaultFolderAndFilesArePrivate) {
    TempDir dir;
    // The second folder is the data root: the default location is a Quillmere folder beneath it,
    // not beneath home.
    const Env env = Env::make(dir / "home", dir / "data");
    EXPECT_EQ(HistoryStore::defaultDirectory(env), dir / "data/Quillmere");
    const std::string file = HistoryStore::prepareDefaultLocation(env);
    EXPECT_EQ(file, dir / "data/Quillmere/history.sqlite");
    EXPECT_EQ(modeOf(dir / "data/Quillmere"), 0700u);

    ::chmod((dir / "data/Quillmere").c_str(), 0755);
    HistoryStore::prepareDefaultLocation(env);
    EXPECT_EQ(modeOf(dir / "data/Quillmere"), 0700u) << "a looser folder is tightened";

    HistoryStore store(file);
    ASSERT_TRUE(store.isAvailable());
    // A write while the store stays open makes sure the log and shared memory files exist to be
    // checked; SQLite normally removes them when the last connection closes.
    store.recordAlert(kNoon, "r", "s", "t", "b", std::nullopt);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        ASSERT_TRUE(std::filesystem::exists(file + suffix)) << suffix;
        EXPECT_EQ(modeOf(file + suffix), 0600u) << suffix;
    }

    // Files an earlier run left readable by others are tightened like the folder.
    const std::string older = dir / "older.sqlite";
    SQLiteDatabase(older).execute("CREATE TABLE t(x);");
    for (const char* suffix : {"", "-wal"}) ::chmod((older + suffix).c_str(), 0644);
    HistoryStore reopened(older);
    ASSERT_TRUE(reopened.isAvailable());
    for (const char* suffix : {"", "-wal"}) EXPECT_EQ(modeOf(older + suffix), 0600u) << suffix;
}

TEST(HistoryStore, WithoutDatabaseAnswersEmptyAndKeepsTheOpenError) {
    TempDir dir;
    struct Case { std::string path; std::string error; };
    // Each path fails at a different point: no parent folder, a plain file used as a folder, a
    // file without an SQLite header, a FIFO as the database, and a FIFO as its log. The last one
    // starts from an empty main file, which by itself is a valid new database, so the log alone is
    // to blame.
    const std::vector<Case> cases = {
        {dir / "missing/history.sqlite",
         "unable to open database file (the folder " + dir / "missing" + " cannot be used: No such file or directory)"},
        {dir.write("plain", "") + "/history.sqlite",
         "unable to open database file (" + dir / "plain" + " is not a folder)"},
        {dir.write("garbage.sqlite", std::string(4096, 'x')), "file is not a database"},
        // SQLite would wait forever for a FIFO's writer.
        {dir / "fifo.sqlite", dir / "fifo.sqlite is not a regular file"},
        {dir.write("log.sqlite", ""), dir / "log.sqlite-wal is not a regular file"},
    };
    ::mkfifo((dir / "fifo.sqlite").c_str(), 0600);
    ::mkfifo((dir / "log.sqlite-wal").c_str(), 0600);
    for (const auto& c : cases) {
        HistoryStore store(c.path);
        EXPECT_FALSE(store.isAvailable()) << c.path;
        EXPECT_EQ(store.openError(), c.error);
        // Snapshots in three successive minutes would close two of them, so the empty answers
        // below show that pending minutes are not served either while there is no database.
        for (int i = 0; i < 3; ++i) store.ingest(snapshotAt(kNoon + i * 60, 2, {appWith("a", 1)}));
        store.flush();
        store.maintain(kNoon);
        EXPECT_TRUE(store.systemRows(0, 1e12).empty());
        EXPECT_TRUE(store.appRows("a", 0).empty());
        EXPECT_TRUE(store.topApps(0, 25).empty());
        EXPECT_EQ(store.totals(0), Totals());
        EXPECT_EQ(store.totalsSoFar(0), HistoryStore::TotalsSoFar{}) << "through nothing: callers keep their own count";
        EXPECT_EQ(store.earliestSample(), std::nullopt);
        // Zero stands for "not stored". Real ids from these tables start at 1, so a caller can
        // tell the two apart.
        EXPECT_EQ(store.recordAlert(kNoon, "r", "s", "t", "b", std::nullopt), 0);
        EXPECT_EQ(store.startSession("s", kNoon), 0);
        EXPECT_TRUE(store.sessions().empty());
        EXPECT_TRUE(store.alerts(10).empty());
        // Zero even for the paths where a file does exist, such as the 4096 bytes of garbage.
        EXPECT_EQ(store.sizeOnDisk(), 0u);
        // Must simply return when there is no database to clear.
        store.clearAll();
    }
}

// A link at any of the database's four names makes it unusable, with the reason; what the link
// leads to is never made, written or re-moded: a file of the user's, or another app's database.
TEST(HistoryStore, ALinkAtAnyOfTheDatabaseNamesIsNeverFollowed) {
    // Covers the main file and the three side files SQLite may create beside it, each once with a
    // link to nothing and once with a link to a real file.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        for (const bool dangling : {true, false}) {
            TempDir dir;
            const std::string label = std::string(suffix) + (dangling ? " dangling" : " to a file");
            const std::string target = dir / "elsewhere/authorized_keys";
            std::filesystem::create_directories(dir / "elsewhere");
            if (!dangling) {
                // The target is a real database, so a store that followed the link at the main
                // name would open it without trouble. The refusal has to come from the link and
                // not from the contents.
                SQLiteDatabase other(dir / "elsewhere/other.sqlite");
                other.execute("CREATE TABLE mine(x); INSERT INTO mine VALUES(1);");
                std::filesystem::copy_file(dir / "elsewhere/other.sqlite", target);
                ::chmod(target.c_str(), 0644);
            }
            // Taken before the store is created, so bytes written during the open are caught as
            // well as those written by the later ingest and flush.
            const std::string before = dangling ? "" : FileRead::file(target).value_or("");
            const std::string data = dir.mkdir("data");
            // For a side file the main database has to be genuine, so the link is the only thing
            // wrong. With the empty suffix the link itself takes the main name, and nothing may be
            // there already.
            if (*suffix) SQLiteDatabase(data + "/history.sqlite").execute("CREATE TABLE t(x);"); // a database of ours
            std::filesystem::create_symlink(target, data + "/history.sqlite" + suffix);

            HistoryStore store(data + "/history.sqlite");
            EXPECT_FALSE(store.isAvailable()) << label;
            EXPECT_EQ(store.openError(),
                      data + "/history.sqlite" + suffix + " is a link, and history is never written through a link")
                << label;
            store.ingest(snapshotAt(kNoon, 2, {appWith("a", 1)}));
            store.flush();
            if (dangling) {
                // Opening a dangling link with create permission would make the file it names, so
                // the target's absence shows that nothing opened it that way.
                EXPECT_FALSE(std::filesystem::exists(target)) << label;
            } else {
                EXPECT_EQ(FileRead::file(target), before) << label;
                // The store tightens its own files to 0600; a target still at 0644 shows that this
                // did not reach through the link.
                EXPECT_EQ(modeOf(target), 0644u) << label;
            }
            // The link is left in place, neither deleted nor replaced by a real file.
            EXPECT_TRUE(std::filesystem::is_symlink(data + "/history.sqlite" + suffix)) << label;
        }
    }

    // Links above the database's folder are the user's own way of placing it, and are followed.
    TempDir dir;
    const std::string real = dir.mkdir("disk/Quillmere");
    std::filesystem::create_directory_symlink(dir / "disk", dir / "data");
    HistoryStore store(dir / "data/Quillmere/history.sqlite");
    EXPECT_TRUE(store.isAvailable()) << store.openError().value_or("");
    store.recordAlert(kNoon, "r", "s", "t", "b", std::nullopt);
    // Checked through the real folder: the database landed behind the linked parent as an ordinary
    // file.
    EXPECT_TRUE(std::filesystem::is_regular_file(real + "/history.sqlite"));
}

TEST(HistoryStore, OpenedLaterAnswersEmptyUntilOpenedAndOpensOnce) {
    TempDir dir;
    const std::string path = dir / "history.sqlite";
    {
        // Fills the file first and closes it with the scope. The snapshots at 12:00, 12:01 and
        // 12:02 close two minutes, which the flush stores.
        HistoryStore store(path);
        for (int i = 0; i < 3; ++i) store.ingest(snapshotAt(kNoon + i * 60, 2, {appWith("a", 1)}));
        store.flush();
        ASSERT_FALSE(store.systemRows(0, 1e12).empty());
    }
    HistoryStore later(path, {}, HistoryStore::Opening::later);
    EXPECT_FALSE(later.isAvailable());
    // Not being open yet is no failure: isAvailable() is false, but there is no error to show.
    EXPECT_EQ(later.openError(), std::nullopt);
    EXPECT_TRUE(later.systemRows(0, 1e12).empty());
    EXPECT_TRUE(later.topApps(0, 25).empty());

    later.open();
    EXPECT_TRUE(later.isAvailable());
    const auto rows = later.systemRows(0, 1e12);
    EXPECT_FALSE(rows.empty());
    ASSERT_EQ(later.topApps(0, 25).size(), 1u);
    later.open(); // a second call changes nothing
    // The same row counts after the second open() show that it neither dropped nor doubled what
    // the store serves.
    EXPECT_EQ(later.systemRows(0, 1e12).size(), rows.size());
    EXPECT_EQ(later.topApps(0, 25).size(), 1u);
}

// "unable to open database file" alone does not tell the user what to fix.
TEST(HistoryStore, AFolderThatRefusesWritingIsNamed) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    // The parent was just made passable for other users, so the refusal comes from this folder's
    // own mode: it can be entered and listed but not written.
    const std::string folder = dir.mkdir("shut");
    ::chmod(folder.c_str(), 0555);
    // Root ignores permission bits, so the open has to run as an ordinary user for the refusal to
    // happen. The comparison is passed back as a status, 0 for a match, and is asserted out here.
    const int status = asOrdinaryUser([&] {
        HistoryStore store(folder + "/history.sqlite");
        return store.openError() == "unable to open database file (cannot write in the folder " + folder +
                                        ": Permission denied)"
                   ? 0
                   : 1;
    });
    EXPECT_EQ(status, 0);
}

// Another writer's lock across the open must not end the history for the run: the intake tries
// again once a minute, keeps the closed minutes meanwhile, and the failure (with when it began)
// is there to show until an open succeeds.
TEST(HistoryStore, AFailedOpenIsRetriedEachMinuteWithTheMinutesKept) {
    Fixture f;
    f.store.reset();
    SQLiteDatabase writer(f.path);
    // Takes the write lock and holds it without changing anything. The store was closed first, so
    // the open that meets the lock is the one in reopen() below.
    writer.execute("BEGIN IMMEDIATE;");
    f.reopen();
    ASSERT_FALSE(f.store->isAvailable());
    const TimedError locked{.message = "database is locked", .date = kNoon};
    EXPECT_EQ(f.store->currentError(), locked);

    // 89 snapshots, two seconds apart, from 12:00:02 to 12:02:58. They close 12:00 and 12:01 while
    // the store has no database, and those minutes must survive in memory.
    for (int i = 1; i < 90; ++i) f.ingestAt(kNoon + 2 * i, 2); // retries at 12:01 and 12:02 fail
    EXPECT_FALSE(f.store->isAvailable());
    EXPECT_EQ(f.store->currentError(), locked) << "the same failure keeps the time it began";
    writer.execute("COMMIT;");

    // Monotonic time is now 180 s past the failed open, so the third retry is due in the same
    // intake that closes 12:02. That makes three minutes to write: 12:00, 12:01 and 12:02.
    f.ingestAt(kNoon + 180, 2); // closes 12:02; the retry due now opens it
    ASSERT_TRUE(f.store->isAvailable());
    EXPECT_EQ(f.store->currentError(), std::nullopt);
    EXPECT_EQ(f.store->openError(), std::nullopt);
    EXPECT_EQ(f.one("SELECT COUNT(*), MIN(bucket) FROM system_samples"), fmt::format("3|{}", int64_t(kNoon)))
        << "the minutes closed while it was locked are written";
}

// Writes that fail are kept with their time until a flush gets the pending minutes in.
TEST(HistoryStore, AFailedWriteIsKeptUntilAFlushSucceeds) {
    Fixture f;
    EXPECT_EQ(f.store->lastWriteError(), std::nullopt);
    // A trigger that aborts the insert makes the write fail without damaging the file, and its
    // message must reach lastWriteError() unchanged.
    f.exec("CREATE TRIGGER refuse BEFORE INSERT ON system_samples BEGIN SELECT RAISE(ABORT, 'disk image is "
           "malformed'); END;");
    f.ingestAt(kNoon, 2);
    f.ingestAt(kNoon + 60, 2);
    // Sets the wall clock directly, without an intake, so the failure that follows is dated
    // 12:01:15 and can be told from the snapshot times.
    f.clocks->wall = kNoon + 75;
    f.store->flush();
    EXPECT_EQ(f.store->lastWriteError(), (TimedError{.message = "disk image is malformed", .date = kNoon + 75}));
    EXPECT_EQ(f.store->systemRows(0, 1e12).size(), 1u) << "the minute stays pending";

    f.exec("DROP TRIGGER refuse");
    // One successful flush both writes the kept minute and clears the error.
    f.store->flush();
    EXPECT_EQ(f.store->lastWriteError(), std::nullopt);
    EXPECT_EQ(f.one("SELECT COUNT(*) FROM system_samples"), "1");

    // Records written at once report the same way.
    f.exec("CREATE TRIGGER refuse BEFORE INSERT ON storage_snapshots BEGIN SELECT RAISE(ABORT, 'full'); END;");
    f.clocks->wall = kNoon + 90;
    // Storage records do not wait for a flush: the failure shows as soon as the call returns,
    // dated by the wall clock (noon + 90 s) and not by the record's own time.
    f.store->recordStorage("/", 1, kNoon);
    EXPECT_EQ(f.store->lastWriteError(), (TimedError{.message = "full", .date = kNoon + 90}));
}

TEST(HistoryStore, PendingMinutesAreWrittenOnceAMinuteAndMaintenanceRunsFirst) {
    Fixture f;
    f.store->recordAlert(kNoon - 40 * 86400, "old", "s", "t", "b", std::nullopt);
    // Moves the wall clock alone, so monotonic 1000, when the store was made, now corresponds to
    // 12:00:20 and the first flush is due at 12:01:20.
    f.clocks->wall = kNoon + 20; // the store was made at 12:00:20
    f.ingestAt(kNoon + 20, 0);   // first intake: maintenance prunes the 40-day-old alert
    EXPECT_TRUE(f.store->alerts(10).empty());

    // Nineteen snapshots from 12:00:22 to 12:00:58. The one at 12:00:20 covered an interval of 0
    // and does not count as a sample, which is why the minute reports 19 and not 20.
    for (int i = 0; i < 19; ++i) f.ingest(richSnapshot(kNoon + 22 + 2 * i, i));
    f.ingestAt(kNoon + 60, 2); // closes 12:00; 40 s since the store was made: no flush yet
    EXPECT_EQ(f.one("SELECT COUNT(*) FROM system_samples"), "0");
    const auto pending = f.store->systemRows(kNoon, kNoon + 3600);
    ASSERT_EQ(pending.size(), 1u) << "the pending minute is merged; the open one never is";
    EXPECT_EQ(pending[0].bucket, int64_t(kNoon));
    EXPECT_EQ(pending[0].samples, 19);
    const auto pendingApps = f.store->appRows("a", kNoon);
    EXPECT_EQ(pendingApps.size(), 1u);

    // Monotonic time reaches 1060, exactly a minute after creation, so this intake flushes 12:00.
    // The open minute 12:01 stays in memory.
    f.ingestAt(kNoon + 80, 2); // 60 s after creation
    EXPECT_EQ(f.one("SELECT bucket, samples FROM system_samples"), fmt::format("{}|19", int64_t(kNoon)));
    EXPECT_EQ(f.one("SELECT app_key, name, bundle_id, last_seen FROM apps"), fmt::format("a|App a|-|{}", int64_t(kNoon)));
    // Compares the row read from the file with the same row as it was answered while pending, so a
    // column lost or swapped between writing and reading fails here.
    EXPECT_EQ(f.store->systemRows(kNoon, kNoon + 3600), pending) << "every column reads back as written";
    EXPECT_EQ(f.store->appRows("a", kNoon), pendingApps);

    // The next flush falls at 12:02:20 and finds 12:01 closed. The intake at 12:03:00 closes
    // 12:02, but the flush after that is due only at 12:03:20, so the file has two minutes and the
    // merged answer three.
    for (Date t = kNoon + 82; t <= kNoon + 180; t += 2) f.ingestAt(t, 2);
    EXPECT_EQ(f.one("SELECT COUNT(*) FROM system_samples"), "2") << "12:01 written at the next flush, 12:02 pending";
    EXPECT_EQ(f.store->systemRows(kNoon, kNoon + 3600).size(), 3u);
}

TEST(HistoryStore, RowsReadBackWithTheirNullRules) {
    Fixture f;
    // Columns left out of the insert are NULL. They read back as 0, except that the battery stays
    // unknown and the highest pressure level becomes 1.
    f.exec("INSERT INTO system_samples(bucket, res, battery_pct, samples) VALUES(600, 900, NULL, 3)");
    f.exec("INSERT INTO app_samples(bucket, res, app_key, cpu) VALUES(600, 900, 'k', NULL)");
    const auto rows = f.store->systemRows(0, 1000);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (SystemRow{.bucket = 600, .res = 900, .pressureLevelMax = 1.0, .samples = 3}));
    EXPECT_EQ(rows[0].cpu, 0);
    EXPECT_EQ(rows[0].batteryPct, std::nullopt);
    EXPECT_EQ(f.store->appRows("k", 0), std::vector<AppRow>{(AppRow{.bucket = 600, .res = 900, .appKey = "k"})});

    // Transfer columns hold bytes per bucket, and the rate divides by the bucket's length: 9000 /
    // 900 s = 10 and 1800 / 900 s = 2.
    SystemRow quarter{.bucket = 900, .res = 900, .diskRead = 9000, .netOut = 1800};
    EXPECT_EQ(quarter.diskReadRate(), 10);
    EXPECT_EQ(quarter.netOutRate(), 2);
    EXPECT_EQ(quarter.date(), 900.0);
}

TEST(HistoryStore, FailedFlushKeepsTheNewestPendingRowsUpToTheCaps) {
    Fixture f;
    std::vector<ApplicationSnapshot> apps;
    for (int i = 0; i < 20; ++i) apps.push_back(appWith(fmt::format("app{:02}", i), 0.5));
    {
        // Another connection holds the write lock: every flush and maintenance fails at "BEGIN IMMEDIATE;".
        SQLiteDatabase other(f.path);
        other.execute("BEGIN IMMEDIATE;");
        // The last of the 1,600 minutes stays open, so 1,599 are closed and the cap of 1,500
        // system rows leaves out the first 99.
        for (int minute = 0; minute < 1600; ++minute) f.ingestAt(kNoon + minute * 60, 2, apps);
        EXPECT_EQ(f.one("SELECT COUNT(*) FROM system_samples"), "0");
        const auto pending = f.store->systemRows(0, 1e12);
        ASSERT_EQ(pending.size(), 1500u);
        EXPECT_EQ(pending.front().bucket, int64_t(kNoon) + 99 * 60) << "1,599 closed minutes, oldest 99 dropped";
        other.execute("ROLLBACK;");
    }
    f.store->flush();
    EXPECT_EQ(f.one("SELECT COUNT(*), MIN(bucket) FROM system_samples"), fmt::format("1500|{}", int64_t(kNoon) + 99 * 60));
    // Application rows have a cap of their own: 20,000 rows at 20 applications a minute hold 1,000
    // minutes, so the first 599 of 1,599 are gone although the system rows reach back further.
    EXPECT_EQ(f.one("SELECT COUNT(*), MIN(bucket) FROM app_samples"), fmt::format("20000|{}", int64_t(kNoon) + 599 * 60));
    EXPECT_EQ(f.one("SELECT COUNT(*) FROM apps"), "20");
}

// An apps row written inside a transaction that then rolls back must be written again.
TEST(HistoryStore, NamesAreLearnedOnlyWhenTheirFlushCommits) {
    Fixture f;
    f.exec("CREATE TRIGGER refuse BEFORE INSERT ON app_samples WHEN NEW.app_key = 'bad' "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // Two applications in one minute, one of which the trigger refuses, so a flush that kept
    // partial work would leave the good one behind.
    f.ingestAt(kNoon, 2, {appWith("good", 0.9), appWith("bad", 0.1)});
    f.ingestAt(kNoon + 60, 2);
    f.store->flush();
    EXPECT_EQ(f.one("SELECT COUNT(*) FROM apps"), "0");
    EXPECT_EQ(f.one("SELECT COUNT(*) FROM system_samples"), "0") << "the whole flush rolled back";
    EXPECT_EQ(f.store->systemRows(0, 1e12).size(), 1u) << "and stays pending";

    f.exec("DROP TRIGGER refuse");
    // The retry must insert both names. A store that had marked them as written during the failed
    // flush would skip them and leave samples without names.
    f.store->flush();
    EXPECT_EQ(f.sql("SELECT app_key, name FROM apps ORDER BY app_key"),
              (std::vector<std::string>{"bad|App bad", "good|App good"}));
    EXPECT_EQ(f.one("SELECT COUNT(*) FROM app_samples"), "2");
}

TEST(HistoryStore, ClockSteppingBackDoesNotOverwriteStoredMinutes) {
    Fixture f;
    // Ten-second snapshots from 12:00:00 to 12:03:50: three closed minutes, with 12:03 still open
    // when the clock steps back.
    for (Date t = kNoon; t < kNoon + 240; t += 10) f.ingestAt(t, 10, {}, 0.25);
    f.store->flush();
    const std::string closed = fmt::format("SELECT * FROM system_samples WHERE bucket < {} ORDER BY bucket",
                                           int64_t(kNoon) + 180);
    const auto before = f.sql(closed);
    ASSERT_EQ(before.size(), 3u);
    // The wall clock steps back two minutes; snapshots keep coming with other figures.
    for (Date t = kNoon + 100; t < kNoon + 250; t += 10) f.ingestAt(t, 10, {}, 0.75);
    f.store->flush();
    // The repeated times fall in 12:01 and 12:02, which are already stored with CPU 0.25. If
    // snapshots at 0.75 had reopened those minutes, the rows would differ.
    EXPECT_EQ(f.sql(closed), before);
    // The snapshot at 12:04:00 closes 12:03, which gives the fourth row; no extra rows came from
    // the repeated times.
    EXPECT_EQ(f.one("SELECT COUNT(*) FROM system_samples"), "4") << "12:03 goes on counting";
}

TEST(HistoryStore, MaintenanceRollsUpCompleteQuartersAndHours) {
    Fixture f;
    const Date day = kMay1;                      // minute rows of May 1
    // The quarter cut is a day back, 10:07:30 on May 1, rounded down to the quarter: 10:00. The
    // 09:45 quarter is before it and is merged, while 10:00 and 10:01 stay minutes.
    const Date now = kMay1 + 86400 + 10 * 3600 + 7 * 60 + 30; // May 2, 10:07:30
    f.clocks->wall = day;
    // Snapshots in 09:45, 09:50, 09:55 (the app in each, 0.5 CPU), 10:00 and 10:01 of May 1.
    int i = 0;
    // The snapshot at 10:02 is there only to close 10:01; its own minute stays open and never
    // reaches the file.
    for (int minute : {9 * 60 + 45, 9 * 60 + 50, 9 * 60 + 55, 10 * 60, 10 * 60 + 1, 10 * 60 + 2}) {
        const Date t = day + minute * 60;
        auto s = snapshotAt(t, 2, minute < 600 ? std::vector{appWith("a", 0.5)} : std::vector<ApplicationSnapshot>{});
        s.cpu->usage = 0.3 * ++i;
        s.disk.writeBytesPerSec = 100;
        // Only the wall clock moves, and the snapshots go straight to the store, so the minute
        // throttle does not come due. The explicit flush below stores the rows.
        f.clocks->wall = t;
        f.store->ingest(s);
    }
    f.store->flush();
    const int64_t quarter = int64_t(day) + 9 * 3600 + 45 * 60;
    // A stale coarse row for the same quarter is replaced, not added to.
    f.exec(fmt::format("INSERT INTO system_samples(bucket, res, cpu, samples) VALUES({}, 900, 99, 99)", quarter));
    // Four 15-minute rows eight days back become one hour; the application is in two of them.
    const int64_t hour = int64_t(now) - 8 * 86400 - 7 * 60 - 30;
    for (int q = 0; q < 4; ++q) {
        f.exec(fmt::format("INSERT INTO system_samples(bucket, res, cpu, disk_write, samples) VALUES({}, 900, {}, 10, 1)",
                           hour + q * 900, 0.1 * (q + 1)));
        if (q < 2)
            f.exec(fmt::format("INSERT INTO app_samples(bucket, res, app_key, cpu, mem, samples) "
                               "VALUES({}, 900, 'h', 0.4, 100, 15)", hour + q * 900));
    }
    f.store->maintain(now);

    // System rows average over the rows that exist: (0.3 + 0.6 + 0.9) / 3 = 0.6, and 0.1 to 0.4
    // give 0.25. Bytes and sample counts are added: 3 × 200 = 600 and 4 × 10 = 40.
    EXPECT_EQ(f.sql("SELECT bucket - " + std::to_string(int64_t(day)) +
                    ", res, round(cpu, 6), disk_write, samples FROM system_samples ORDER BY bucket"),
              (std::vector<std::string>{
                  fmt::format("{}|3600|0.25|40.0|4", hour - int64_t(day)),
                  "35100|900|0.6|600.0|3", // the three minutes that exist, averaged; bytes added
                  "36000|60|1.2|200.0|1",  // 10:00 is not older than the quarter cut: stays a minute
                  "36060|60|1.5|200.0|1",
              }));
    // Application rows divide by the whole target bucket, so time without a row counts as zero
    // use. For 'h', two quarters at 0.4 out of four give 0.2, and memory of 100 becomes 50. The
    // samples are still a plain sum, 30.
    EXPECT_EQ(f.sql("SELECT bucket - " + std::to_string(int64_t(day)) +
                    ", res, app_key, round(cpu, 6), mem, samples FROM app_samples ORDER BY bucket"),
              (std::vector<std::string>{
                  fmt::format("{}|3600|h|0.2|50.0|30", hour - int64_t(day)),
                  "35100|900|a|0.1|0.0|3", // 1.5 CPU over 15 minutes
              }));
}

// Left to the intakes, a maintenance goes a step at a time, each its own transaction, and ends
// as one run at once does.
TEST(HistoryStore, MaintenanceByIntakesEndsAsOneRunAtOnce) {
    // Both stores get the same rows; only the way maintenance is driven differs, so the first
    // one's result serves as the expected value.
    Fixture atOnce, byIntakes;
    const int64_t t = int64_t(kNoon);
    for (Fixture* f : {&atOnce, &byIntakes}) {
        SQLiteDatabase db(f->path);
        db.transaction([&] {
            // Adds one system row and, for two of every three values of i, a row for each
            // application. 'a' and 'b' miss different buckets, so the merge has to cope with
            // applications absent from part of a quarter or hour.
            auto add = [&](int64_t bucket, int64_t res, int i) {
                db.run("INSERT INTO system_samples(bucket, res, cpu, disk_write, samples) VALUES(?, ?, ?, ?, 1)",
                       {bucket, res, 0.01 * (i % 50), double(i)});
                for (const char* key : {"a", "b"})
                    if ((i + key[0]) % 3 != 0)
                        db.run("INSERT INTO app_samples(bucket, res, app_key, cpu, mem, samples) "
                               "VALUES(?, ?, ?, ?, ?, 1)",
                               {bucket, res, key, 0.001 * i, 1e6 + i});
            };
            int i = 0;
            for (int64_t b = t - 40 * 86400; b < t - 29 * 86400; b += 3600) add(b, 3600, ++i); // partly expired
            for (int64_t b = t - 8 * 86400; b < t - 6 * 86400; b += 900) add(b, 900, ++i);     // a week old
            for (int64_t b = t - 30 * 3600; b < t; b += 60)                                     // minutes, with a gap
                if (b < t - 28 * 3600 || b > t - 27 * 3600) add(b, 60, ++i);
        });
        f->store->recordAlert(kNoon - 31 * 86400, "old", "s", "t", "b", std::nullopt);
        // Starts a fresh store over the filled file, so it begins with these rows in place.
        f->reopen();
    }
    const std::vector<std::string> tables{"SELECT * FROM system_samples ORDER BY bucket, res",
                                          "SELECT * FROM app_samples ORDER BY app_key, bucket, res",
                                          "SELECT COUNT(*) FROM alerts"};
    auto contents = [&](Fixture& f) {
        std::vector<std::string> all;
        for (const auto& table : tables)
            for (auto& row : f.sql(table)) all.push_back(std::move(row));
        return all;
    };
    atOnce.store->maintain(kNoon);
    const auto maintained = contents(atOnce);
    // Guards against an empty comparison: the second file must still differ, or the loop below
    // would have nothing to show.
    ASSERT_NE(maintained, contents(byIntakes));

    byIntakes.clocks->workPerRead = 1; // every step uses up an intake's share
    // The log file is cut to zero length only by the final checkpoint, so its size tells a
    // finished maintenance from one whose rows merely look right already.
    auto logSize = [&] { return std::filesystem::file_size(byIntakes.path + "-wal"); };
    int intakes = 0;
    // The quiet intakes hold monotonic time still, so no flush adds new minutes to the file and
    // its contents can settle on the expected ones. The limit of 500 turns a maintenance that
    // never ends into a failure instead of a hang.
    for (; intakes < 500 && (contents(byIntakes) != maintained || logSize() != 0); ++intakes)
        byIntakes.ingest(snapshotAt(kNoon + intakes, 1), true);
    EXPECT_EQ(contents(byIntakes), maintained);
    EXPECT_EQ(logSize(), 0u) << "the checkpoint ends it";
    EXPECT_GT(intakes, 20) << "a step or so an intake";
}

TEST(HistoryStore, RetentionPrunesSamplesAlertsAndOldStorageRecords) {
    Fixture f;
    // Retention has a floor of one day: zero and negative values both become 1, which the rest of
    // this test then uses.
    f.store->setRetention(0);
    EXPECT_EQ(f.store->retentionDays(), 1);
    f.store->setRetention(-5);
    EXPECT_EQ(f.store->retentionDays(), 1);
    const int64_t t = int64_t(kNoon);
    // Rows 25 hours old at each resolution: with one day of retention they must go whatever their
    // bucket length, rather than being merged into a coarser row and kept.
    for (int64_t res : {60, 900, 3600}) {
        f.exec(fmt::format("INSERT INTO system_samples(bucket, res) VALUES({}, {})", t - 86400 - 3600, res));
        f.exec(fmt::format("INSERT INTO app_samples(bucket, res, app_key) VALUES({}, {}, 'k')", t - 86400 - 3600, res));
    }
    f.exec(fmt::format("INSERT INTO system_samples(bucket, res) VALUES({}, 60)", t - 86400 + 60));
    // The limit is exact: an alert one second past a day is dropped, and one exactly a day old
    // stays.
    f.store->recordAlert(t - 86400 - 1, "old", "s", "t", "b", std::nullopt);
    f.store->recordAlert(t - 86400, "kept", "s", "t", "b", std::nullopt);
    // Storage records follow a longer limit of their own, somewhere between 89 and 91 days, so the
    // one-day retention set above does not remove the newer of these two.
    f.store->recordStorage("/", 1, t - 91 * 86400);
    f.store->recordStorage("/", 2, t - 89 * 86400);
    const int64_t session = f.store->startSession("s", t - 400 * 86400);
    f.store->maintain(kNoon);

    EXPECT_EQ(f.sql("SELECT bucket, res FROM system_samples"),
              std::vector<std::string>{fmt::format("{}|60", t - 86400 + 60)});
    EXPECT_EQ(f.one("SELECT COUNT(*) FROM app_samples"), "0");
    ASSERT_EQ(f.store->alerts(10).size(), 1u);
    EXPECT_EQ(f.store->alerts(10)[0].rule, "kept");
    EXPECT_EQ(f.store->storageSeries("/", 0), (std::vector<StorageRecord>{{.date = double(t - 89 * 86400), .bytes = 2}}));
    ASSERT_EQ(f.store->sessions().size(), 1u) << "sessions are never pruned";
    EXPECT_EQ(f.store->sessions()[0].id, session);
    EXPECT_EQ(std::filesystem::file_size(f.path + "-wal"), 0u) << "the log is truncated after maintenance";
}

TEST(HistoryStore, TopAppsArithmetic) {
    Fixture f;
    const int64_t start = int64_t(kNoon) - 3600;
    // The values follow the table's column order: cpu, cpu_max, mem, mem_max, energy, disk read,
    // disk write, net in, net out, gpu, samples. The disk and network figures differ so that a
    // swapped pair shows in the sums.
    f.exec(fmt::format("INSERT INTO app_samples VALUES({}, 900, 'x', 0.2, 0.5, 100, 300, 7, 1, 2, 3, 4, 0, 15)", start));
    f.exec(fmt::format("INSERT INTO app_samples VALUES({}, 60, 'x', 0.5, 0.5, 400, 500, 1, 1, 1, 1, 1, 0, 1)", start + 900));
    f.exec("INSERT INTO apps VALUES('x', 'Ex', 'x.desktop', 0)");
    f.exec(fmt::format("INSERT INTO app_samples(bucket, res, app_key, cpu, mem) VALUES({}, 60, 'y', 0.01, 0)", start));

    const auto top = f.store->topApps(kNoon - 3600, 25);
    ASSERT_EQ(top.size(), 2u);
    // CPU is spread over the whole window: (180 + 30) / 3600, about 0.058. Memory is averaged only
    // over the 960 s that have rows: 114,000 / 960 = 118.75. The same 960 s make 16 active
    // minutes.
    EXPECT_EQ(top[0], (AppUsageSummary{.appKey = "x", .name = "Ex", .bundleID = "x.desktop",
                                       .avgCPU = (0.2 * 900 + 0.5 * 60) / 3600, .peakMemory = 500,
                                       .avgMemory = (100.0 * 900 + 400 * 60) / 960, .energyJ = 8, .diskWrite = 3,
                                       .diskRead = 2, .netIn = 4, .netOut = 5, .activeMinutes = 16}));
    EXPECT_EQ(top[1].name, "y") << "no apps row: named by its key";
    EXPECT_EQ(top[1].bundleID, std::nullopt);

    // A window under a minute divides by 60 s; rows before `since` are left out.
    const auto recent = f.store->topApps(kNoon - 10, 25);
    EXPECT_TRUE(recent.empty());
    f.exec(fmt::format("INSERT INTO app_samples(bucket, res, app_key, cpu) VALUES({}, 60, 'z', 0.3)", int64_t(kNoon)));
    ASSERT_EQ(f.store->topApps(kNoon - 10, 25).size(), 1u);
    // The window is 10 s long but counts as 60: 0.3 × 60 s / 60 s = 0.3. Dividing by the real 10 s
    // would give 1.8.
    EXPECT_DOUBLE_EQ(f.store->topApps(kNoon - 10, 25)[0].avgCPU, 0.3);

    // Up to four times the limit; pending minutes are flushed first, with their names.
    for (int i = 0; i < 30; ++i)
        f.exec(fmt::format("INSERT INTO app_samples(bucket, res, app_key, cpu) VALUES({}, 60, 'n{}', {})", start,
                           i, 0.001 * i));
    // There are 33 applications in range by now, so the 20 rows come from the limit, 5 × 4, and
    // not from running out of data.
    EXPECT_EQ(f.store->topApps(kNoon - 3600, 5).size(), 20u);
    f.ingest(snapshotAt(kNoon + 60, 2, {appWith("p", 10)}), true);
    // Closes 12:01 while monotonic time stands still, so 'p' is pending and not yet in the file,
    // as the next line checks.
    f.ingest(snapshotAt(kNoon + 120, 2), true);
    ASSERT_EQ(f.one("SELECT COUNT(*) FROM app_samples WHERE app_key = 'p'"), "0");
    const auto withPending = f.store->topApps(kNoon - 3600, 1);
    ASSERT_EQ(withPending.size(), 4u);
    // One minute at 10 CPU is 600 CPU-seconds, ahead of x with 210, so the pending minute also
    // takes part in the ordering.
    EXPECT_EQ(withPending[0].appKey, "p");
    EXPECT_EQ(withPending[0].name, "App p");
}

namespace {

// The ranking as one SQL statement over the file computes it, on a connection of its own.
std::vector<AppUsageSummary> rankedBySQL(Fixture& f, Date since, int64_t limit) {
    SQLiteDatabase db(f.path);
    return db.query(
        "SELECT s.app_key, COALESCE(a.name, s.app_key), a.bundle_id, SUM(s.cpu * s.res) / ?, MAX(s.mem_max), "
        "SUM(s.mem * s.res) / SUM(s.res), SUM(s.energy_j), SUM(s.disk_write), SUM(s.disk_read), SUM(s.net_in), "
        "SUM(s.net_out), SUM(s.res) / 60.0 FROM app_samples s LEFT JOIN apps a ON a.app_key = s.app_key WHERE "
        "s.bucket >= ? GROUP BY s.app_key ORDER BY SUM(s.cpu * s.res) DESC LIMIT ?",
        {std::max(f.clocks->wall - since, 60.0), unixSeconds(since), limit * 4}, [](const SQLiteDatabase::Row& row) {
            // A sum over only NULLs is NULL in SQL; it is taken as 0, the figure topApps() is
            // expected to give for unknown values.
            const auto real = [&](int column) { return row.real(column).value_or(0); };
            return AppUsageSummary{.appKey = row.text(0).value_or(""), .name = row.text(1).value_or(""),
                                   .bundleID = row.text(2), .avgCPU = real(3), .peakMemory = real(4),
                                   .avgMemory = real(5), .energyJ = real(6), .diskWrite = real(7),
                                   .diskRead = real(8), .netIn = real(9), .netOut = real(10),
                                   .activeMinutes = real(11)};
        });
}

// topApps from every kind of start: each range back from now, block edges and the instants just
// beside them, before all history and after now; the same applications in the same order as
// the statement, each figure equal but for the rounding of sums added in another order.
void expectRankingsMatchTheStatement(Fixture& f, const std::string& stage) {
    const Date now = f.clocks->wall;
    const Date hour = std::floor(now / 3600) * 3600;
    const Date day = std::floor(now / 86400) * 86400;
    // Starts on an hour or day edge, one second to either side of one, and inside a block. These
    // are where an answer built from running sums could count a bucket twice or leave one out.
    std::vector<Date> starts{hour, hour + 1, hour - 3599, day - 86400, day - 86400 - 1, day - 86400 + 60,
                             day - 3 * 86400 + 1800, day - 9 * 86400 - 1, now - 40 * 86400, now + 30};
    for (HistoryRange range : allHistoryRanges) starts.push_back(now - seconds(range));
    for (Date since : starts) {
        // 25 leaves room for the applications these tests use, while 1 cuts the list after four
        // rows, so the order at the cut is compared too.
        for (int64_t limit : {25, 1}) {
            // Has to come before the statement: topApps() flushes pending minutes first, and only
            // then does the other connection see the same rows.
            const auto got = f.store->topApps(since, limit);
            const auto want = rankedBySQL(f, since, limit);
            const std::string where = fmt::format("{}: from now {:+} s, limit {}", stage, since - now, limit);
            // An assertion and not an expectation, because the loop below indexes both lists by
            // the size of the first.
            ASSERT_EQ(got.size(), want.size()) << where;
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].appKey, want[i].appKey) << where << ", rank " << i;
                EXPECT_EQ(got[i].name, want[i].name) << where;
                EXPECT_EQ(got[i].bundleID, want[i].bundleID) << where;
                const std::pair<double, double> figures[] = {
                    {got[i].avgCPU, want[i].avgCPU},       {got[i].peakMemory, want[i].peakMemory},
                    {got[i].avgMemory, want[i].avgMemory}, {got[i].energyJ, want[i].energyJ},
                    {got[i].diskWrite, want[i].diskWrite}, {got[i].diskRead, want[i].diskRead},
                    {got[i].netIn, want[i].netIn},         {got[i].netOut, want[i].netOut},
                    {got[i].activeMinutes, want[i].activeMinutes}};
                // A relative tolerance of one part in a billion, and an absolute one for figures
                // below 1, where a relative bound would shrink towards zero.
                for (const auto& [a, b] : figures) EXPECT_NEAR(a, b, 1e-9 * std::max(1.0, std::fabs(b))) << where;
            }
        }
    }
}

} // namespace

// The ranking comes from running sums kept beside the file; whatever wrote the rows (this store's
// flushes and maintenance, or another connection) it must answer as the statement over the file.
TEST(HistoryStore, TopAppsAnswersAsTheStatementOverTheFileFromEveryStart) {
    Fixture f;
    const int64_t now = int64_t(kNoon);
    {
        // Thirty days written before this store opened: hours, then quarters, then minutes.
        SQLiteDatabase db(f.path);
        db.transaction([&] {
            db.run("INSERT INTO apps VALUES('a', 'Alpha', 'alpha.desktop', 0), ('b', 'Beta', NULL, 0), "
                   "('c', 'Gamma', 'gamma.desktop', 0), ('e', 'Even', NULL, 0), ('f', 'Fair', NULL, 0)");
            const char* insert = "INSERT INTO app_samples VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
            int i = 0;
            // Each row gets figures from a running counter with different periods, so applications
            // and columns do not share the same sums. The callers skip some buckets by time and
            // key, which leaves gaps at different places for each application.
            auto row = [&](int64_t bucket, int64_t res, const char* key) {
                ++i;
                db.run(insert, {bucket, res, key, 0.01 * (i % 37), 0.5, 1e6 * (1 + i % 11), 2e6 * (1 + i % 13),
                                0.25 * i, double(i % 7), double(i % 5), double(i % 3), double(i % 2), 0.0,
                                int64_t(res / 2)});
            };
            for (int64_t t = now - 30 * 86400; t < now - 7 * 86400; t += 3600)
                for (const char* key : {"a", "b", "c"})
                    if ((t / 3600 + key[0]) % 5 != 0) row(t, 3600, key);
            for (int64_t t = now - 7 * 86400; t < now - 86400; t += 900)
                for (const char* key : {"a", "b", "d"})
                    if ((t / 900 + key[0]) % 4 != 0) row(t, 900, key);
            for (int64_t t = now - 86400; t < now - 600; t += 60)
                for (const char* key : {"a", "c", "d"})
                    if ((t / 60 + key[0]) % 3 != 0) row(t, 60, key);
            // Unknown figures, and two applications that tie.
            db.run(insert, {now - 20 * 86400 + 1800, int64_t(3600), "c", SQLNull{}, SQLNull{}, SQLNull{}, SQLNull{},
                            1.0, 1.0, 1.0, 1.0, 1.0, 0.0, int64_t(1)});
            // Equal figures for 'e' and 'f' leave their order to the tie rule, which must be the
            // same as the statement's.
            for (const char* key : {"e", "f"})
                db.run(insert, {now - 2 * 86400, int64_t(900), key, 0.2, 0.2, 5.0, 5.0, 0.0, 0.0, 0.0, 0.0, 0.0,
                                0.0, int64_t(1)});
        });
    }
    f.reopen();
    expectRankingsMatchTheStatement(f, "opened");

    // The last minutes through this store: flushed once a minute, then ranked with them.
    for (Date t = kNoon - 540; t <= kNoon + 120; t += 10)
        f.ingestAt(t, 10, {appWith("a", 0.3, 400'000'000), appWith("g", 1.5, 100'000'000)});
    expectRankingsMatchTheStatement(f, "after flushes");

    // A day and a half later, with maintenance rolling minutes up and dropping the oldest hours.
    for (Date t = kNoon + 130; t <= kNoon + 36 * 3600; t += 1800) f.ingestAt(t, 10, {appWith("h", 0.1)});
    f.store->maintain(f.clocks->wall);
    expectRankingsMatchTheStatement(f, "after maintenance");

    // Another connection writes; then everything is cleared.
    f.exec(fmt::format("INSERT INTO app_samples(bucket, res, app_key, cpu, mem) VALUES({}, 60, 'z', 9, 1)",
                       int64_t(f.clocks->wall) - 120));
    expectRankingsMatchTheStatement(f, "after another writer");
    f.store->clearAll();
    // Both sides must now be empty from every start; sums left over from before the clear would
    // show up as extra applications.
    expectRankingsMatchTheStatement(f, "cleared");
    EXPECT_TRUE(f.store->topApps(0, 25).empty());
}

TEST(HistoryStore, TotalsEarliestAndRowsMergePendingMinutes) {
    Fixture f;
    EXPECT_EQ(f.store->earliestSample(), std::nullopt);
    auto s = snapshotAt(kNoon, 2, {appWith("a", 1)});
    s.thermal.systemPowerW = 10;
    s.disk.readBytesPerSec = 5;
    f.ingest(s, true);
    // A snapshot with a zero interval: it closes 12:00 but adds no bytes of its own to the totals.
    f.ingest(snapshotAt(kNoon + 60, 0), true);
    EXPECT_EQ(f.store->earliestSample(), kNoon) << "from the pending minute alone";
    f.exec(fmt::format("INSERT INTO system_samples(bucket, res, disk_read, power_w) VALUES({}, 900, 100, 20)",
                       int64_t(kNoon) - 900));
    EXPECT_EQ(f.store->earliestSample(), kNoon - 900);

    const Totals totals = f.store->totals(kNoon - 900);
    // 100 bytes from the stored quarter plus 5 bytes per second over 2 s from the pending minute.
    EXPECT_DOUBLE_EQ(totals.diskRead, 110);
    // Power is an average held for the whole bucket, so a minute with a single 2 s sample still
    // counts as 60 s: 20 W for 900 s is 5 Wh, and 10 W for 60 s about 0.17 Wh.
    EXPECT_DOUBLE_EQ(totals.energyWh, 20.0 * 900 / 3600 + 10.0 * 60 / 3600);
    EXPECT_DOUBLE_EQ(f.store->totals(kNoon).energyWh, 10.0 * 60 / 3600);
    // So far: the minute still open counts too, and the answer says which tick it reaches.
    auto open = snapshotAt(kNoon + 62, 2);
    open.disk.readBytesPerSec = 5;
    // A value found nowhere else in the test, so `through` can only have come from this snapshot.
    open.monotonic = 4321;
    f.ingest(open, true);
    const auto soFar = f.store->totalsSoFar(kNoon - 900);
    // The open minute adds another 5 × 2 = 10 bytes to the 110.
    EXPECT_DOUBLE_EQ(soFar.totals.diskRead, 120);
    EXPECT_EQ(soFar.through, 4321);
    EXPECT_DOUBLE_EQ(f.store->totals(kNoon - 900).diskRead, 110) << "stored and pending minutes only";

    const auto rows = f.store->systemRows(kNoon - 3600, kNoon + 3600);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].res, 900);
    EXPECT_EQ(rows[1].bucket, int64_t(kNoon));
    EXPECT_EQ(f.store->appRows("a", kNoon).size(), 1u);
    // A bucket counts by its start: from one second past noon, the 12:00 minute is left out
    // although most of it lies after that.
    EXPECT_TRUE(f.store->appRows("a", kNoon + 1).empty());
}

TEST(HistoryStore, AlertsSessionsAndStorageRecords) {
    Fixture f;
    const int64_t first = f.store->recordAlert(kNoon + 0.9, "cpu", "warning", "Hot", "Body", std::nullopt);
    const int64_t second = f.store->recordAlert(kNoon + 60, "memory", "critical", "Full", "Body", "Firefox");
    EXPECT_EQ(second, first + 1);
    auto alerts = f.store->alerts(200);
    ASSERT_EQ(alerts.size(), 2u);
    // The newest alert comes first, so the second one recorded is at index 0.
    EXPECT_EQ(alerts[0], (StoredAlert{.id = second, .date = kNoon + 60, .rule = "memory", .severity = "critical",
                                      .title = "Full", .body = "Body", .subject = "Firefox"}));
    EXPECT_EQ(alerts[1].subject, std::nullopt);
    EXPECT_EQ(alerts[1].date, kNoon) << "whole seconds";
    EXPECT_EQ(f.store->alerts(1).size(), 1u);
    f.store->clearAlerts();
    EXPECT_TRUE(f.store->alerts(200).empty());

    const int64_t a = f.store->startSession("Build", kNoon);
    const int64_t b = f.store->startSession("Later", kNoon + 100);
    auto sessions = f.store->sessions();
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0], (StoredSession{.id = b, .name = "Later", .start = kNoon + 100}));
    // The end is stored in whole seconds, so 50.5 reads back as 50. No value returned means the
    // write succeeded.
    EXPECT_EQ(f.store->finishSession(a, "Build", kNoon, kNoon + 50.5, "{\"name\":\"Build\"}"), std::nullopt);
    // A recording whose start was never stored (no id) is stored whole, beside the others.
    EXPECT_EQ(f.store->finishSession(0, "Unstarted", kNoon + 20, kNoon + 60, "{}"), std::nullopt);
    sessions = f.store->sessions();
    ASSERT_EQ(sessions.size(), 3u);
    // Sessions are listed by start, newest first: Later (+100 s), Unstarted (+20 s), Build (+0 s).
    EXPECT_EQ(sessions[2], (StoredSession{.id = a, .name = "Build", .start = kNoon, .end = kNoon + 50,
                                          .summaryJSON = "{\"name\":\"Build\"}"}));
    EXPECT_EQ(sessions[1].name, "Unstarted");
    EXPECT_EQ(sessions[1].end, kNoon + 60);
    EXPECT_EQ(sessions[1].summaryJSON, "{}");
    EXPECT_EQ(sessions[0].end, std::nullopt);
    f.exec("INSERT INTO sessions(name, start) VALUES(NULL, 1)");
    // A NULL name reads as "Session". With a start of 1 second it is the oldest, hence the last in
    // the list.
    EXPECT_EQ(f.store->sessions().back().name, "Session");
    f.store->deleteSession(b);
    EXPECT_EQ(f.store->sessions().size(), 3u);

    f.store->recordStorage("/", 500, kNoon);
    f.store->recordStorage("/", 700, kNoon + 0.5); // same second: replaced
    f.store->recordStorage("/", 900, kNoon + 60);
    f.store->recordStorage("/home", 1, kNoon);
    f.exec(fmt::format("INSERT INTO storage_snapshots VALUES('/', {}, -5)", int64_t(kNoon) + 120));
    // Only "/" is listed, oldest first. The 700 replaced the 500 because path and second form the
    // key, and a negative size reads as 0.
    EXPECT_EQ(f.store->storageSeries("/", kNoon),
              (std::vector<StorageRecord>{{kNoon, 700}, {kNoon + 60, 900}, {kNoon + 120, 0}}));
    // The baseline is the earliest record at or after the given time: from noon + 1 s that is the
    // one at +60 s, and past the last record there is none.
    EXPECT_EQ(f.store->storageBaseline("/", kNoon + 1), (StorageRecord{kNoon + 60, 900}));
    EXPECT_EQ(f.store->storageBaseline("/", kNoon + 121), std::nullopt);
}

TEST(HistoryStore, FailedInsertReturnsNoId) {
    Fixture f;
    // Leaves a real id as the connection's last inserted row. SQLite keeps reporting it after a
    // failed insert, so the store must check the outcome before returning an id.
    const int64_t session = f.store->startSession("s", kNoon);
    ASSERT_GT(session, 0);
    f.exec("CREATE TRIGGER refuse BEFORE INSERT ON alerts BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_EQ(f.store->recordAlert(kNoon, "r", "s", "t", "b", std::nullopt), 0) << "not the session's id";
    f.exec("CREATE TRIGGER refuseSessions BEFORE INSERT ON sessions BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_EQ(f.store->startSession("t", kNoon), 0);
    EXPECT_EQ(f.store->finishSession(0, "t", kNoon, kNoon + 10, "{}"), "refused") << "the failure, for the user";
    EXPECT_EQ(f.store->sessions()[0].end, std::nullopt) << "finishing no id updates no other row";
    EXPECT_EQ(f.store->lastWriteError()->message, "refused");
}

// Delete history while a recording runs: its row goes, and its end stores it whole again.
TEST(HistoryStore, ARecordingOutlivesClearAll) {
    Fixture f;
    const int64_t id = f.store->startSession("Build", kNoon);
    f.store->clearAll();
    EXPECT_TRUE(f.store->sessions().empty());
    // The id no longer matches a row, so an update alone would lose the recording. Name and start
    // are passed again so that it can be inserted whole.
    EXPECT_EQ(f.store->finishSession(id, "Build", kNoon, kNoon + 300, "{\"name\":\"Build\"}"), std::nullopt);
    const auto sessions = f.store->sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].name, "Build");
    EXPECT_EQ(sessions[0].start, kNoon);
    EXPECT_EQ(sessions[0].end, kNoon + 300);
    EXPECT_EQ(sessions[0].summaryJSON, "{\"name\":\"Build\"}");
}

TEST(HistoryStore, ClearAllEmptiesEverythingButMeta) {
    Fixture f;
    // Five hours of minutes give the file enough pages that deleting the rows would leave free
    // ones, which the freelist check below relies on.
    for (int minute = 0; minute < 300; ++minute)
        f.ingestAt(kNoon + minute * 60, 2, {appWith("a", 0.5), appWith("b", 0.5)});
    const int64_t alert = f.store->recordAlert(kNoon, "r", "s", "t", "b", std::nullopt);
    f.store->startSession("s", kNoon);
    f.store->recordStorage("/", 1, kNoon);
    f.ingest(snapshotAt(kNoon + 300 * 60 + 1, 2), true); // leaves a pending minute and an open one
    ASSERT_FALSE(f.store->systemRows(kNoon + 299 * 60, 1e12).empty());

    f.store->clearAll();
    for (const char* table : {"system_samples", "app_samples", "apps", "alerts", "sessions", "storage_snapshots"})
        EXPECT_EQ(f.one(std::string("SELECT COUNT(*) FROM ") + table), "0") << table;
    EXPECT_EQ(f.sql("SELECT * FROM meta"), std::vector<std::string>{"schema|1"});
    EXPECT_TRUE(f.store->systemRows(0, 1e12).empty()) << "pending minutes are forgotten";
    EXPECT_EQ(f.one("PRAGMA freelist_count"), "0") << "vacuumed";
    // The AUTOINCREMENT counter survives the clear, so an id from before can never come to mean a
    // newer alert.
    EXPECT_GT(f.store->recordAlert(kNoon, "r", "s", "t", "b", std::nullopt), alert) << "ids keep counting";

    // The open minute is gone too, and names are written again.
    f.ingestAt(kNoon + 301 * 60 + 5, 2, {appWith("a", 0.5)});
    f.ingestAt(kNoon + 302 * 60, 2);
    f.store->flush();
    // Only the minute opened after the clear is there. The one open at the time of the clear, 300
    // minutes past noon, would have appeared as a second row.
    EXPECT_EQ(f.sql("SELECT bucket, samples FROM system_samples"),
              std::vector<std::string>{fmt::format("{}|1", int64_t(kNoon) + 301 * 60)});
    // The store must also forget which names it has written; otherwise it would take 'a' as known
    // and leave the emptied table without it.
    EXPECT_EQ(f.one("SELECT name FROM apps"), "App a");
}

TEST(HistoryStore, IngestAndQueriesFromTwoThreads) {
    Fixture f;
    std::atomic<bool> done = false;
    std::thread writer([&] {
        // 5,400 snapshots, two seconds apart, make three hours: 180 minutes, of which the last
        // stays open, hence the 179 rows expected at the end.
        for (int i = 0; i < 3 * 1800; ++i) {
            auto s = snapshotAt(kNoon + i * 2, 2, {appWith("a", 0.5), appWith("b", 0.25)});
            // Calls the store directly because the fixture's ingest would change the plain clock
            // values while the other thread's queries may be reading them.
            f.store->ingest(s);
        }
        done = true;
    });
    size_t reads = 0;
    // topApps() flushes pending minutes, so this side writes as well as reads while the other
    // thread ingests.
    while (!done) {
        f.store->systemRows(0, 1e12);
        f.store->topApps(kNoon - 3600, 25);
        f.store->totals(0);
        ++reads;
    }
    writer.join();
    f.store->flush();
    // At least one round of queries must have run before the writer finished, or the test would
    // have had nothing running side by side.
    EXPECT_GT(reads, 0u);
    EXPECT_EQ(f.store->systemRows(0, 1e12).size(), 179u);
}

TEST(HistoryRange, TextLabelsAndSeconds) {
    std::vector<std::tuple<std::string, std::string, double>> seen;
    for (HistoryRange r : allHistoryRanges)
        seen.emplace_back(std::string(toString(r)), std::string(label(r)), seconds(r));
    EXPECT_EQ(seen, (std::vector<std::tuple<std::string, std::string, double>>{{"1H", "1 hour", 3600},
                                                                              {"12H", "12 hours", 43200},
                                                                              {"24H", "24 hours", 86400},
                                                                              {"7D", "7 days", 604800},
                                                                              {"30D", "30 days", 2592000}}));
    EXPECT_EQ(historyRangeFromString("7D"), HistoryRange::days7);
    // Parsing is exact about case, and unknown text gives no value instead of a default range.
    EXPECT_EQ(historyRangeFromString("7d"), std::nullopt);
}
