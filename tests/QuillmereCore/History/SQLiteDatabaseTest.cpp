/*
 * Runs the SQLite wrapper against real files in temporary folders and checks what callers rely on:
 * open settings, binding, error kinds and texts, rollback, and statements that end with their
 * call. A typical test builds a Database, creates a table through execute, changes it through run
 * and reads it back through query, whose callback turns each row into a value. Failures arrive as
 * SQLiteError, and several tests then use the same connection again to show that it still works.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "History/SQLiteDatabase.h"
#include "support/TempDir.h"

using namespace quillmere;
using quillmere::test::TempDir;

namespace {

// Member order matters: path is built from dir, and db opens path. Destruction runs in reverse, so
// the database closes before its folder object goes away.
struct Database {
    TempDir dir;
    std::string path = dir / "t.sqlite";
    SQLiteDatabase db{path};

    // Reads the first column of each row, with SQL NULL shown as a marker so it can't pass for an
    // empty string.
    std::vector<std::string> texts(const std::string& sql) {
        return db.query(sql, {}, [](const SQLiteDatabase::Row& row) { return row.text(0).value_or("<null>"); });
    }
};

} // namespace

TEST(SQLiteDatabase, OpenSetsWriteAheadLogAndForeignKeys) {
    Database t;
    EXPECT_EQ(t.texts("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    EXPECT_EQ(t.texts("PRAGMA foreign_keys"), std::vector<std::string>{"1"});
    EXPECT_EQ(t.texts("PRAGMA synchronous"), std::vector<std::string>{"1"}); // NORMAL
}

TEST(SQLiteDatabase, OpenInMissingFolderFailsWithLibraryMessage) {
    TempDir dir;
    try {
        SQLiteDatabase db(dir / "missing/t.sqlite");
        FAIL() << "opened";
    } catch (const SQLiteError& error) {
        EXPECT_EQ(error.kind(), SQLiteError::Kind::open);
        EXPECT_EQ(error.description(), "unable to open database file");
        EXPECT_STREQ(error.what(), "unable to open database file");
    }
    // SQLite creates a missing file but not a missing folder, and the failed open must not leave
    // one behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(SQLiteDatabase, BindsAndReadsEveryKindWithNonFiniteRealsAsNull) {
    Database t;
    t.db.execute("CREATE TABLE v(i INTEGER, d REAL, s TEXT, n REAL);");
    struct Case { SQLValue real; std::optional<double> expected; };
    for (const auto& c : std::vector<Case>{{2.5, 2.5}, {NAN, std::nullopt}, {INFINITY, std::nullopt},
                                           {-INFINITY, std::nullopt}, {SQLNull{}, std::nullopt}}) {
        // Emptying the table keeps one row per case, which the size check and rows[0] rely on.
        t.db.run("DELETE FROM v");
        t.db.run("INSERT INTO v VALUES(?,?,?,?)", {int64_t{-7}, c.real, std::string("héllo"), SQLNull{}});
        // typeof(d) tells what was stored. Without it, a NaN kept in the file but read back as
        // absent would look the same as a real NULL.
        const auto rows = t.db.query("SELECT i, d, s, n, typeof(d) FROM v", {}, [](const SQLiteDatabase::Row& row) {
            EXPECT_EQ(row.integer(0), -7);
            EXPECT_EQ(row.text(2), "héllo");
            EXPECT_EQ(row.integer(3), 0) << "NULL reads 0 as an integer";
            EXPECT_EQ(row.real(3), std::nullopt);
            EXPECT_EQ(row.text(3), std::nullopt);
            return std::pair(row.real(1), row.text(4).value_or(""));
        });
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].first, c.expected);
        EXPECT_EQ(rows[0].second, c.expected ? "real" : "null") << "no non-finite real reaches the file";
    }
}

TEST(SQLiteDatabase, ReusedStatementForgetsEarlierBindings) {
    Database t;
    t.db.execute("CREATE TABLE v(a INTEGER, b INTEGER);");
    const std::string insert = "INSERT INTO v VALUES(?, ?)";
    t.db.run(insert, {int64_t{1}, int64_t{2}});
    // Binds the first parameter and leaves the second alone. SQLite's reset keeps old bindings, so
    // unless they are cleared b would still be 2 from the run before; cleared, it is NULL.
    t.db.run(insert, {int64_t{3}});
    const auto rows = t.db.query("SELECT a, b FROM v ORDER BY a", {}, [](const SQLiteDatabase::Row& row) {
        return std::pair(row.integer(0), row.real(1));
    });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], std::pair(int64_t{3}, std::optional<double>()));
}

TEST(SQLiteDatabase, SyntaxErrorReportsPrepareWithTheStatement) {
    Database t;
    const std::string sql = "SELEC 1";
    try {
        t.db.run(sql);
        FAIL() << "ran";
    } catch (const SQLiteError& error) {
        EXPECT_EQ(error.kind(), SQLiteError::Kind::prepare);
        EXPECT_EQ(error.description(), "near \"SELEC\": syntax error \u2014 SELEC 1");
    }
    try {
        t.db.execute("CREATE TABLE");
        FAIL() << "ran";
    } catch (const SQLiteError& error) {
        EXPECT_EQ(error.kind(), SQLiteError::Kind::step) << "exec failures are steps";
    }
}

TEST(SQLiteDatabase, StepFailureKeepsTheObjectUsable) {
    Database t;
    t.db.execute("CREATE TABLE u(k INTEGER PRIMARY KEY);");
    const std::string insert = "INSERT INTO u VALUES(?)";
    t.db.run(insert, {int64_t{1}});
    try {
        t.db.run(insert, {int64_t{1}});
        FAIL() << "duplicate key accepted";
    } catch (const SQLiteError& error) {
        EXPECT_EQ(error.kind(), SQLiteError::Kind::step);
        EXPECT_EQ(error.description(), "UNIQUE constraint failed: u.k");
    }
    // Runs the same SQL text again: a statement not reset after the constraint failure would spoil
    // this insert. Keys 1 and 2 make the count 2.
    t.db.run(insert, {int64_t{2}});
    EXPECT_EQ(t.texts("SELECT COUNT(*) FROM u"), std::vector<std::string>{"2"});
}

TEST(SQLiteDatabase, FailedTransactionLeavesDataAndRethrowsTheBodysError) {
    Database t;
    t.db.execute("CREATE TABLE v(a INTEGER);");
    t.db.run("INSERT INTO v VALUES(1)");
    EXPECT_THROW(t.db.transaction([&] {
        t.db.run("INSERT INTO v VALUES(2)");
        throw std::runtime_error("body");
    }),
                 std::runtime_error);
    try {
        // The missing table is noticed when the second statement is prepared, after DELETE has
        // run, so there is a real change to roll back.
        t.db.transaction([&] {
            t.db.run("DELETE FROM v");
            t.db.run("INSERT INTO nowhere VALUES(1)");
        });
        FAIL() << "committed";
    } catch (const SQLiteError& error) {
        EXPECT_EQ(error.kind(), SQLiteError::Kind::prepare);
    }
    // Just 1 is left: neither the inserted 2 nor the deletion survived.
    EXPECT_EQ(t.texts("SELECT group_concat(a) FROM v"), std::vector<std::string>{"1"});
    // SQLite doesn't nest BEGIN, so a transaction left open by either failure would show up here.
    t.db.transaction([&] { t.db.run("INSERT INTO v VALUES(3)"); });
    EXPECT_EQ(t.texts("SELECT group_concat(a) FROM v"), std::vector<std::string>{"1,3"});
}

// A statement left on a row holds a read transaction, which VACUUM and checkpoints refuse to pass.
TEST(SQLiteDatabase, StatementsEndWithTheirCallSoVacuumIsNeverBlocked) {
    Database t;
    t.db.execute("CREATE TABLE v(a INTEGER); INSERT INTO v VALUES(1),(2),(3);");
    t.db.run("SELECT a FROM v"); // yields a row: success, nothing read
    EXPECT_NO_THROW(t.db.execute("VACUUM;"));
    // Fails on its second row, after handing out the first.
    EXPECT_THROW(t.db.query("SELECT CASE WHEN a = 2 THEN abs(-9223372036854775807 - 1) ELSE a END FROM v", {},
                            [](const SQLiteDatabase::Row& row) { return row.integer(0); }),
                 SQLiteError);
    t.db.query("SELECT a FROM v", {}, [](const SQLiteDatabase::Row& row) { return row.integer(0); });
    EXPECT_NO_THROW(t.db.execute("VACUUM;"));
    EXPECT_NO_THROW(t.db.execute("PRAGMA wal_checkpoint(TRUNCATE);"));
    // A checkpoint that is held back can say so in its result row instead of failing, so the empty
    // log is the proof that it finished.
    EXPECT_EQ(std::filesystem::file_size(t.path + "-wal"), 0u);
}

TEST(SQLiteDatabase, FileSizeCountsMainFileAndLog) {
    Database t;
    t.db.execute("CREATE TABLE v(a TEXT); INSERT INTO v VALUES(hex(randomblob(5000)));");
    ASSERT_TRUE(std::filesystem::exists(t.path + "-wal"));
    const auto main = std::filesystem::file_size(t.path);
    const auto wal = std::filesystem::file_size(t.path + "-wal");
    EXPECT_GT(wal, 0u);
    EXPECT_EQ(t.db.fileSize(), main + wal);
    // Linux lets an open file be unlinked, so the size drops while db stays open. A file that is
    // gone counts as 0 instead of raising an error.
    std::filesystem::remove(t.path + "-wal");
    EXPECT_EQ(t.db.fileSize(), main);
    std::filesystem::remove(t.path);
    EXPECT_EQ(t.db.fileSize(), 0u);
}
