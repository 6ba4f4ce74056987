/*
 * Keeps replies in the request cache, one row per key, on top of CacheDataDao. Both writes build
 * the row first through a shared check that refuses a missing key or value, then give it a stamp,
 * then hand it to the DAO; the two differ in where the value and the stamp come from. The version
 * check belongs before other use of the same database, because it may delete the file.
 */
#include "core/store/DataBaseManager.h"

#include "core/store/CacheDataDao.h"
#include "core/store/CacheDataEntity.h"
#include "core/store/DataControlRender.h"
#include "core/store/FileUtil.h"
#include "platform/foundation/base/NSError.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/foundation/storage/NSKeyedArchiver.h"
#include "platform/foundation/values/NSDate.h"

namespace {

void setError(DataBaseManager::ErrorOut out, const std::string& message) {
    // Callers may pass no error pointer; the message is then dropped and only their return value
    // tells of the failure.
    if (out) *out = NSError::errorWithDomain(platform::SQLiteErrorDomain, 21, message);
}

// The row a descriptor stores: its key and the archive of value; nullptr when either is missing.
std::shared_ptr<CacheDataEntity> rowFor(const DataControlRender& render, const Value& value,
                                        DataBaseManager::ErrorOut error) {
    if (!render.requestURLType() || render.requestURLType()->empty()) {
        setError(error, "The request has no cache key");
        return nullptr;
    }
    if (value.isNil()) {
        setError(error, "There is no value to cache");
        return nullptr;
    }
    NSData archive = NSKeyedArchiver::archivedDataWithRootObject(value);
    // An empty archive counts as a failure, so a row that could not be read back is not written.
    if (archive.empty()) {
        setError(error, "The value cannot be archived");
        return nullptr;
    }
    auto row = alloc<CacheDataEntity>();
    row->setCacheKey(*render.requestURLType());
    row->setRequestedCacheData(std::move(archive));
    return row;
}

std::string stampFor(const DataControlRender& render) {
    // "0" is a stamp, not an absent one: a reader still uses the row but measures its age from
    // 1970.
    return render.saveCache() ? CacheDataDao::timeStamp(NSDate::date().timeIntervalSince1970()) : "0";
}

}  // namespace

void DataBaseManager::checkDataVersionInDB(const std::string& dbName) {
    const std::string path = CacheDataDao::getDBFilePath(dbName);
    if (path.empty()) return;
    if (FileUtil::checkFileExist(path)) {
        const auto stored = CacheDataDao::getDBVersionInDB(dbName);
        // A file without a readable version is treated like one of another build and is deleted.
        if (stored && *stored == CacheDataDao::buildVersion()) return;
        platform::log::info("request cache: built by another version, starting again");
        // SQLite's side files go too, since a leftover journal or log could be applied to the new
        // database.
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) FileUtil::removeFileWithPath(path + suffix);
    }
    CacheDataDao::createTablesInDB(dbName);
}

std::shared_ptr<CacheDataEntity> DataBaseManager::getCacheData(const DataControlRender& render,
                                                               const std::string& dbName, ErrorOut error) {
    if (!render.requestURLType()) return nullptr;
    return CacheDataDao::getCacheDataWithKey(*render.requestURLType(), dbName, error);
}

bool DataBaseManager::saveCacheData(const DataControlRender& render, const std::string& dbName, ErrorOut error) {
    auto row = rowFor(render, render.requestedValue(), error);
    if (!row) return false;
    row->setSavedTime(stampFor(render));
    return CacheDataDao::setCacheData(*row, render.clearCache(), dbName, error);
}

bool DataBaseManager::updateCacheData(const DataControlRender& render, const std::string& dbName, ErrorOut error) {
    // Returns without setting the error, so a caller can tell "nothing to update" from a failed
    // write.
    if (render.updateDataSouce().isNil()) return false;
    auto row = rowFor(render, render.updateDataSouce(), error);
    if (!row) return false;
    // No error is passed here: a failed lookup counts as no stored stamp, and the write is still
    // tried.
    auto stored = CacheDataDao::getCacheDataWithKey(row->cacheKey(), dbName);
    if (stored && stored->savedTime() && !stored->savedTime()->empty()) {
        row->setSavedTime(stored->savedTime());
    } else {
        row->setSavedTime(stampFor(render));
    }
    return CacheDataDao::setCacheData(*row, render.clearCache(), dbName, error);
}

bool DataBaseManager::clearCacheDataWithInvalidTime(std::int32_t days, const std::string& dbName, ErrorOut error) {
    return CacheDataDao::clearCacheDataWithInvalidTime(days, dbName, error);
}
