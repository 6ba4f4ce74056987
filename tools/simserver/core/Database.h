#pragma once
// The world's one SQLite connection. Request handlers run on many threads; every use of the
// connection goes through a Lock, so the world changes one request at a time.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace simserver {

// A bound parameter or a column value.
using DbValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

struct DbRow {
    std::vector<std::string> names;
    std::vector<DbValue> values;

    const DbValue* find(std::string_view name) const;
    std::string text(std::string_view name) const;  // empty for NULL or a missing column
    std::int64_t integer(std::string_view name) const;
    double real(std::string_view name) const;
    bool isNull(std::string_view name) const;
};

class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens (creating) the file; an error text on failure.
    std::optional<std::string> open(const std::string& path);
    void close();
    bool isOpen() const { return db_ != nullptr; }

    // Held while the connection is used; recursive, so a helper may lock again.
    std::unique_lock<std::recursive_mutex> lock() { return std::unique_lock(mutex_); }

    // Statements without parameters (schema). False and lastError() on failure.
    bool exec(std::string_view sql);
    // One statement with positional parameters; rows, or nullopt on error.
    std::optional<std::vector<DbRow>> query(std::string_view sql, const std::vector<DbValue>& params = {});
    bool run(std::string_view sql, const std::vector<DbValue>& params = {});
    std::optional<DbRow> first(std::string_view sql, const std::vector<DbValue>& params = {});
    std::int64_t lastInsertId() const;
    int changes() const;

    // Transactions committed on the connection since it opened (tests and benchmarks: what
    // a request costs a world on disk).
    std::uint64_t commits() const { return commits_; }

    int userVersion();
    bool setUserVersion(int version);

    const std::string& lastError() const { return lastError_; }

private:
    sqlite3_stmt* prepare(std::string_view sql, const std::vector<DbValue>& params);

    sqlite3* db_ = nullptr;
    std::recursive_mutex mutex_;
    // Prepared statements by their SQL text, kept for the connection's life: requests run the
    // same few statements over and over.
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
    std::string lastError_;
    std::uint64_t commits_ = 0;
};

}  // namespace simserver
