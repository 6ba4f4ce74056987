#pragma once
// The descriptor of one request of the data-control layer: what the caller asks for (address,
// parameters, cache key and mode) and, once the layer posts it back, what came of it.
//
// The layer shares a descriptor between the main thread and the one background thread of its
// request without a lock: the background step writes only before it hands the descriptor on.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/api/ErrorEntity.h"
#include "core/api/HttpManager.h"
#include "core/api/RequestOrigin.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Value.h"

class DataControlRender : public NSObject {
public:
    // Request modes (viewRequestModal).
    enum : std::int32_t { RequestServerOnly = 0, RequestCacheFirst = 1 };
    // Answer kinds (viewRespondModal).
    enum : std::int32_t { RespondCachedThenServer = 0, RespondCachedFinal = 1, RespondServer = 2 };

    DataControlRender() = default;
    // Two-phase creation: alloc<DataControlRender>()->initWithName(url).
    std::shared_ptr<DataControlRender> initWithName(std::string requestName);

    // "url?k1=v1&k2=v2" in the dictionary's order, values not escaped; the URL alone for none.
    static std::string generateGetURLWithOriginalURL(const std::string& url, const ValueDictionary& params);
    // Percent-escaped UTF-8 that escapes every reserved character of a URL as well.
    static std::string URLEncodedString(const std::string& text);

    // The full request URL.
    const std::string& requestName() const { return requestName_; }
    void setRequestName(std::string name) { requestName_ = std::move(name); }
    // The notification posted to the caller with this descriptor; nil posts nothing.
    const std::optional<std::string>& notificationName() const { return notificationName_; }
    void setNotificationName(std::optional<std::string> name) { notificationName_ = std::move(name); }
    // The request's key in the request cache.
    const std::optional<std::string>& requestURLType() const { return requestURLType_; }
    void setRequestURLType(std::optional<std::string> type) { requestURLType_ = std::move(type); }
    // Form parameters; the layer adds the signature and the common parameters.
    const std::optional<ValueDictionary>& requestParameters() const { return requestParameters_; }
    std::optional<ValueDictionary>& requestParameters() { return requestParameters_; }
    void setRequestParameters(std::optional<ValueDictionary> params) { requestParameters_ = std::move(params); }
    // Seconds a cached reply stays fresh; 0: never.
    float cacheValidTime() const { return cacheValidTime_; }
    void setCacheValidTime(float seconds) { cacheValidTime_ = seconds; }
    // RequestServerOnly or RequestCacheFirst.
    std::int32_t viewRequestModal() const { return viewRequestModal_; }
    void setViewRequestModal(std::int32_t mode) { viewRequestModal_ = mode; }
    // Server-only mode: non-zero updates the cached row from updateDataSouce after a success.
    std::int32_t pushedCacheOperation() const { return pushedCacheOperation_; }
    void setPushedCacheOperation(std::int32_t operation) { pushedCacheOperation_ = operation; }
    const Value& updateDataSouce() const { return updateDataSouce_; }
    void setUpdateDataSouce(Value value) { updateDataSouce_ = std::move(value); }
    // Stamp stored replies with the current time (else "0").
    bool saveCache() const { return saveCache_; }
    void setSaveCache(bool save) { saveCache_ = save; }
    // When storing, first remove the cached rows of the same address.
    bool clearCache() const { return clearCache_; }
    void setClearCache(bool clear) { clearCache_ = clear; }
    // The server record the reply's JSON object is parsed into; none: the value stays nil.
    const HttpModelClass& modelClass() const { return modelClass_; }
    void setModelClass(HttpModelClass cls) { modelClass_ = std::move(cls); }
    // Kept for callers; the layer never reads it.
    const std::optional<ValueDictionary>& returnCheckParameters() const { return returnCheckParameters_; }
    void setReturnCheckParameters(std::optional<ValueDictionary> params) { returnCheckParameters_ = std::move(params); }

    // Set by the layer.
    bool isResponseSuccess() const { return isResponseSuccess_; }
    void setIsResponseSuccess(bool success) { isResponseSuccess_ = success; }
    const Value& requestedValue() const { return requestedValue_; }
    void setRequestedValue(Value value) { requestedValue_ = std::move(value); }
    std::int32_t viewRespondModal() const { return viewRespondModal_; }
    void setViewRespondModal(std::int32_t mode) { viewRespondModal_ = mode; }
    const std::shared_ptr<ErrorEntity>& errorInfo() const { return errorInfo_; }
    void setErrorInfo(std::shared_ptr<ErrorEntity> error) { errorInfo_ = std::move(error); }
    bool networkStatus() const { return networkStatus_; }
    void setNetworkStatus(bool online) { networkStatus_ = online; }
    // Seconds.
    std::int32_t timeout() const { return timeout_; }
    void setTimeout(std::int32_t seconds) { timeout_ = seconds; }
    // Where the request came from (RequestOrigin.h), set by the layer as it is handed the
    // descriptor: what it sends later, after reading its cache, keeps that origin.
    std::optional<RepeatedRequests::Kind> origin() const { return origin_; }
    void setOrigin(std::optional<RepeatedRequests::Kind> kind) { origin_ = kind; }

private:
    std::string requestName_;
    std::optional<std::string> notificationName_;
    std::optional<std::string> requestURLType_;
    std::optional<ValueDictionary> requestParameters_;
    float cacheValidTime_ = 0;
    std::int32_t viewRequestModal_ = RequestServerOnly;
    std::int32_t pushedCacheOperation_ = 0;
    Value updateDataSouce_;
    bool saveCache_ = true;
    HttpModelClass modelClass_;
    bool clearCache_ = false;
    std::optional<ValueDictionary> returnCheckParameters_;
    bool isResponseSuccess_ = false;
    Value requestedValue_;
    std::int32_t viewRespondModal_ = RespondCachedThenServer;
    std::shared_ptr<ErrorEntity> errorInfo_;
    bool networkStatus_ = true;
    std::int32_t timeout_ = 60;
    std::optional<RepeatedRequests::Kind> origin_;
};
