#pragma once
// The request cache seen from request descriptors: rows keyed by requestURLType holding a
// keyed archive of the reply, and the wipe of the file when the build version changes.

#include <cstdint>
#include <memory>
#include <string>

class CacheDataEntity;
class DataControlRender;
class NSError;

class DataBaseManager {
public:
    using ErrorOut = std::shared_ptr<NSError>*;

    // Creates the tables when the file is missing; deletes the file and starts again when its
    // version is missing or is not the running build's.
    static void checkDataVersionInDB(const std::string& dbName);
    // The row of the descriptor's requestURLType, or nullptr.
    static std::shared_ptr<CacheDataEntity> getCacheData(const DataControlRender& render, const std::string& dbName,
                                                         ErrorOut error = nullptr);
    // Stores the archive of requestedValue, stamped now when saveCache is set (else "0"),
    // first removing the rows of the same address when clearCache is set. False when there
    // is no key, nothing to archive, or the write fails.
    static bool saveCacheData(const DataControlRender& render, const std::string& dbName, ErrorOut error = nullptr);
    // With updateDataSouce set: stores its archive, keeping the stamp of the stored row when
    // it has one (an update never makes a reply younger). False otherwise.
    static bool updateCacheData(const DataControlRender& render, const std::string& dbName, ErrorOut error = nullptr);
    static bool clearCacheDataWithInvalidTime(std::int32_t days, const std::string& dbName, ErrorOut error = nullptr);
};
