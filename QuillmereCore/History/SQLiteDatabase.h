#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace quillmere {

// Every failure of the SQLite layer; the message is SQLite's own text.
class SQLiteError : public std::exception {
public:
    enum class Kind { open, prepare, step };

    SQLiteError(Kind kind, std::string message, int systemError = 0)
        : kind_(kind), message_(std::move(message)), systemError_(systemError) {}

    Kind kind() const { return kind_; }
    // The message alone: no kind, no prefix.
    const std::string& description() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }
    // The errno behind a failure to open, read or write a file (a full disk, too many open
    // files), which SQLite's message leaves out; 0 for any other failure.
    int systemError() const { return systemError_; }

private:
    Kind kind_;
    std::string message_;
    int systemError_ = 0;
};

struct SQLNull {
    bool operator==(const SQLNull&) const = default;
};

// A value bound to one "?" parameter: integer, real, text or NULL.
using SQLValue = std::variant<int64_t, double, std::string, SQLNull>;

// A real that may be absent: NULL when absent.
inline SQLValue sqlReal(const std::optional<double>& value) {
    return value ? SQLValue(*value) : SQLValue(SQLNull{});
}
inline SQLValue sqlText(const std::optional<std::string>& value) {
    return value ? SQLValue(*value) : SQLValue(SQLNull{});
}

// One SQLite connection with a statement cache keyed by the exact SQL text. Not thread-safe on its
// own: its single owner serialises every call.
class SQLiteDatabase {
public:
    // The current result row; valid only inside a query's mapping function.
    class Row {
    public:
        explicit Row(sqlite3_stmt* stmt) : stmt(stmt) {}
        // NULL reads 0.
        int64_t integer(int column) const;
        // NULL reads absent.
        std::optional<double> real(int column) const;
        std::optional<std::string> text(int column) const;

        sqlite3_stmt* stmt;
    };

    // Opens (creating when missing) and sets WAL, synchronous NORMAL and foreign keys. A link at
    // the database's name, or at its "-wal", "-shm" or "-journal" name, fails the open or the
    // write that needs it: nothing is written through one. Links above, in the folder's path, are
    // followed.
    explicit SQLiteDatabase(const std::string& path);
    ~SQLiteDatabase();
    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;

    // Runs SQL text that may hold several statements; failures throw the `step` kind.
    void execute(const std::string& sql);
    // Prepares (or reuses), binds and steps once; a row or done is success.
    void run(const std::string& sql, const std::vector<SQLValue>& values = {});
    // Prepares (or reuses), binds and maps every row; a failure discards the rows read so far.
    template <typename Map>
    auto query(const std::string& sql, const std::vector<SQLValue>& values, Map&& map)
        -> std::vector<std::invoke_result_t<Map&, const Row&>> {
        std::vector<std::invoke_result_t<Map&, const Row&>> rows;
        each(sql, values, [&](const Row& row) { rows.push_back(map(row)); });
        return rows;
    }
    // Prepares (or reuses), binds and hands every row to onRow, keeping none.
    void each(const std::string& sql, const std::vector<SQLValue>& values,
              const std::function<void(const Row&)>& onRow);
    // The body between "BEGIN IMMEDIATE;" and "COMMIT;"; a failure rolls back and rethrows it.
    void transaction(const std::function<void()>& body);

    // Rows the last INSERT, UPDATE or DELETE changed.
    int64_t changes() const;

    // The main file plus its "-wal" companion, in bytes; missing files count 0.
    uint64_t fileSize() const;

private:
    sqlite3_stmt* prepared(const std::string& sql);
    void bind(sqlite3_stmt* stmt, const std::vector<SQLValue>& values);

    void close();

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

} // namespace quillmere
