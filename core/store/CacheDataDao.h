#pragma once
// The SQL of the request cache: a database file in the Documents folder with the table
// LOCALDATA (KEY, VALUE, TIMESTAMP) and DATAVERSION (the build that made the file).
//
// Every operation opens its own connection and closes it before returning, so any thread may
// call. Writers of this process take turns, and a connection waits up to five seconds for a
// writer of another connection; an operation that still cannot run reports false or nil
// with the SQLite error. Values are always bound, never written into the SQL text. The
// process's first connection checks the file first: a damaged one is moved aside as
// "<name>.corrupt" and the cache starts empty.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CacheDataEntity;
class NSError;

class CacheDataDao {
public:
    using ErrorOut = std::shared_ptr<NSError>*;

    // Documents/<name>. The first call with a usable name fixes the path for the process;
    // later calls get that path whatever they pass. Empty for a name that is not one safe
    // file name (and nothing is fixed then).
    static std::string getDBFilePath(const std::string& dbName);

    // Both tables and the running build's version, in one transaction.
    static bool createTablesInDB(const std::string& dbName, ErrorOut error = nullptr);
    static bool dropTablesInDB(const std::string& dbName, ErrorOut error = nullptr);
    // The stored build version; nullopt when there is none (or it cannot be read).
    static std::optional<std::string> getDBVersionInDB(const std::string& dbName, ErrorOut error = nullptr);

    // Inserts or replaces the row. With isNew, first deletes, in the same transaction, every
    // row whose key begins with the row's key up to its first "?" (matched literally).
    static bool setCacheData(const CacheDataEntity& row, bool isNew, const std::string& dbName,
                             ErrorOut error = nullptr);
    // The row of the key, or nullptr (none, or an error).
    static std::shared_ptr<CacheDataEntity> getCacheDataWithKey(const std::string& key, const std::string& dbName,
                                                                ErrorOut error = nullptr);
    // Deletes the rows saved more than that many days ago (rows saved without a time too).
    static bool clearCacheDataWithInvalidTime(std::int32_t days, const std::string& dbName, ErrorOut error = nullptr);

    // The running build's version ("CFBundleVersion" of the main bundle; empty when missing).
    static std::string buildVersion();
    // A time stamp of the request cache: microseconds since 1970 as "%.0f" digits.
    static std::string timeStamp(double secondsSince1970);
};
