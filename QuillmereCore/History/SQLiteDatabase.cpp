#include "History/SQLiteDatabase.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <sqlite3.h>

#include "Platform/Linux/ParentFolder.h"

namespace quillmere {

namespace {

// Makes SQLite copy bound text before the bind call returns.
const auto kTransient = SQLITE_TRANSIENT;

std::string errorMessage(sqlite3* db) {
    const char* message = db ? sqlite3_errmsg(db) : nullptr;
    return message ? std::string(message) : std::string("unknown");
}

// SQLite keeps the errno of its last failed file operation even when a later error had nothing
// to do with files; only a file error takes it.
int systemError(sqlite3* db) {
    if (!db) return 0;
    const int code = sqlite3_errcode(db) & 0xff;
    return code == SQLITE_IOERR || code == SQLITE_CANTOPEN || code == SQLITE_FULL ? sqlite3_system_errno(db) : 0;
}

// Ends a statement's run at once: a statement left on a row keeps its read transaction open,
// which blocks VACUUM and the TRUNCATE checkpoint.
struct ResetWhenDone {
    sqlite3_stmt* stmt;
    ~ResetWhenDone() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

// The path with its folder resolved. SQLite, told not to follow links, refuses one anywhere in
// the path; resolved, only a link at the database's own name is refused. Its "-wal", "-shm" and
// "-journal" files it opens without following a link whatever it is told. A folder that cannot
// be resolved is left as written, for SQLite's open to fail on.
std::string resolvedFolder(const std::string& path) {
    const std::string folder = parentFolder(path);
    char* real = ::realpath(folder.c_str(), nullptr);
    if (!real) return path;
    std::string out(real);
    std::free(real);
    if (out.back() != '/') out.push_back('/');
    return out + nameInFolder(path);
}

} // namespace

int64_t SQLiteDatabase::Row::integer(int column) const {
    return sqlite3_column_int64(stmt, column);
}

std::optional<double> SQLiteDatabase::Row::real(int column) const {
    if (sqlite3_column_type(stmt, column) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_double(stmt, column);
}

std::optional<std::string> SQLiteDatabase::Row::text(int column) const {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    if (!text) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(text));
}

SQLiteDatabase::SQLiteDatabase(const std::string& path) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW;
    if (sqlite3_open_v2(resolvedFolder(path).c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        std::string message = errorMessage(db_);
        const int error = systemError(db_);
        close();
        throw SQLiteError(SQLiteError::Kind::open, message, error);
    }
    try {
        execute("PRAGMA journal_mode=WAL;");
        execute("PRAGMA synchronous=NORMAL;");
        execute("PRAGMA foreign_keys=ON;");
        // The history is written a minute at a time and read a page at a time: SQLite's default
        // 2 MB page cache would fill over hours of running with pages the system's file cache
        // holds anyway.
        execute("PRAGMA cache_size=-512;");
    } catch (...) {
        close();
        throw;
    }
}

SQLiteDatabase::~SQLiteDatabase() {
    close();
}

void SQLiteDatabase::close() {
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    statements_.clear();
    sqlite3_close(db_);
    db_ = nullptr;
}

void SQLiteDatabase::execute(const std::string& sql) {
    char* errorText = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &errorText) != SQLITE_OK) {
        std::string message = errorText ? std::string(errorText) : std::string("exec failed");
        sqlite3_free(errorText);
        throw SQLiteError(SQLiteError::Kind::step, message, systemError(db_));
    }
    sqlite3_free(errorText);
}

sqlite3_stmt* SQLiteDatabase::prepared(const std::string& sql) {
    if (auto found = statements_.find(sql); found != statements_.end()) {
        sqlite3_reset(found->second);
        sqlite3_clear_bindings(found->second);
        return found->second;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && stmt) {
        statements_.emplace(sql, stmt);
        return stmt;
    }
    sqlite3_finalize(stmt);
    throw SQLiteError(SQLiteError::Kind::prepare, errorMessage(db_) + " \u2014 " + sql);
}

void SQLiteDatabase::bind(sqlite3_stmt* stmt, const std::vector<SQLValue>& values) {
    int position = 1;
    for (const auto& value : values) {
        // Bind results are ignored on purpose: extra values are simply dropped.
        if (const auto* i = std::get_if<int64_t>(&value)) {
            sqlite3_bind_int64(stmt, position, *i);
        } else if (const auto* d = std::get_if<double>(&value)) {
            if (std::isfinite(*d))
                sqlite3_bind_double(stmt, position, *d);
            else
                sqlite3_bind_null(stmt, position);
        } else if (const auto* s = std::get_if<std::string>(&value)) {
            sqlite3_bind_text(stmt, position, s->c_str(), -1, kTransient);
        } else {
            sqlite3_bind_null(stmt, position);
        }
        ++position;
    }
}

void SQLiteDatabase::run(const std::string& sql, const std::vector<SQLValue>& values) {
    sqlite3_stmt* stmt = prepared(sql);
    ResetWhenDone reset{stmt};
    bind(stmt, values);
    const int result = sqlite3_step(stmt);
    if (result != SQLITE_ROW && result != SQLITE_DONE)
        throw SQLiteError(SQLiteError::Kind::step, errorMessage(db_), systemError(db_));
}

void SQLiteDatabase::each(const std::string& sql, const std::vector<SQLValue>& values,
                          const std::function<void(const Row&)>& onRow) {
    sqlite3_stmt* stmt = prepared(sql);
    ResetWhenDone reset{stmt};
    bind(stmt, values);
    int result = sqlite3_step(stmt);
    while (result == SQLITE_ROW) {
        onRow(Row(stmt));
        result = sqlite3_step(stmt);
    }
    if (result != SQLITE_DONE) throw SQLiteError(SQLiteError::Kind::step, errorMessage(db_), systemError(db_));
}

void SQLiteDatabase::transaction(const std::function<void()>& body) {
    execute("BEGIN IMMEDIATE;");
    try {
        body();
        execute("COMMIT;");
    } catch (...) {
        try {
            execute("ROLLBACK;");
        } catch (const SQLiteError&) {
            // The first error is the one that matters.
        }
        throw;
    }
}

int64_t SQLiteDatabase::changes() const { return db_ ? sqlite3_changes64(db_) : 0; }

uint64_t SQLiteDatabase::fileSize() const {
    const char* name = db_ ? sqlite3_db_filename(db_, "main") : nullptr;
    if (!name || !*name) return 0;
    uint64_t total = 0;
    for (const std::string& path : {std::string(name), std::string(name) + "-wal"}) {
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        if (!error) total += size;
    }
    return total;
}

} // namespace quillmere
