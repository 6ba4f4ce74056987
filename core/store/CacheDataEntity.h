#pragma once
// One row of the request cache in memory.

#include <optional>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/NSData.h"

class CacheDataEntity : public NSObject {
public:
    // The request's cache key.
    const std::string& cacheKey() const { return cacheKey_; }
    void setCacheKey(std::string key) { cacheKey_ = std::move(key); }
    // The keyed archive of the stored reply.
    const NSData& requestedCacheData() const { return requestedCacheData_; }
    void setRequestedCacheData(NSData data) { requestedCacheData_ = std::move(data); }
    // Microseconds since 1970 as decimal digits, or "0" for a row saved without a time.
    const std::optional<std::string>& savedTime() const { return savedTime_; }
    void setSavedTime(std::optional<std::string> time) { savedTime_ = std::move(time); }

private:
    std::string cacheKey_;
    NSData requestedCacheData_;
    std::optional<std::string> savedTime_;
};
