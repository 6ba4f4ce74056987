#include "core/api/HttpManager.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/api/JsonUtils.h"
#include "core/api/RequestUtils.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/crypto/Crypto.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/storage/NSFileManager.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/NSPropertyListSerialization.h"
#include "platform/foundation/storage/Sandbox.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/foundation/text/NSString.h"
#include "shell/KLAuth.h"
#include "shell/KLRootNavigation.h"
#include "ui/KLNotifyView.h"

namespace {

// An error of the older layers: the message is its domain and its description.
NSErrorPtr messageError(long code, const std::string& message, ValueDictionary userInfo = {}) {
    userInfo.set(NSLocalizedDescriptionKey, message);
    return NSError::errorWithDomain(message, code, std::move(userInfo));
}

NSErrorPtr mappingFailure() {
    return messageError(kHttpErrorServer, kHttpMessageBadReply);
}

void forceLogout(const ErrorEntityPtr& entity, bool animated) {
    if (entity->message()) KLNotifyView::initWithMessage(*entity->message())->show();
    KLRootNavigation::popToRootViewControllerAnimated(animated);
    KLAuth::logoutCompletion([] {});
}

// The folder of the current user's cached replies.
std::string userCacheFolder() {
    auto cid = KLAuth::userCid();
    std::string user = "_guest";
    if (cid && !cid->empty()) user = platform::isSafePathComponent(*cid) ? *cid : platform::md5Hex(*cid);
    std::string folder = NSPath::stringByAppendingPathComponent(platform::cachesDirectory(), "HttpManager");
    folder = NSPath::stringByAppendingPathComponent(folder, user);
    NSFileManager::defaultManager()->createDirectoryAtPath(folder, true);
    return folder;
}

// The stored reply when it is younger than maxAge whole seconds.
std::optional<Json> freshCachedReply(const std::string& file, std::int32_t maxAge) {
    auto fm = NSFileManager::defaultManager();
    if (!fm->fileExistsAtPath(file)) return std::nullopt;
    auto attributes = fm->attributesOfItemAtPath(file);
    if (!attributes) return std::nullopt;
    const NSDate* modified = (*attributes)[NSFileModificationDate].date();
    if (!modified) return std::nullopt;
    auto data = fm->contentsAtPath(file);
    if (!data) return std::nullopt;
    Value stored = NSPropertyListSerialization::propertyListWithData(*data);
    if (!stored.dictionary()) return std::nullopt;
    auto now = static_cast<std::int64_t>(NSDate::date().timeIntervalSince1970());
    auto then = static_cast<std::int64_t>(modified->timeIntervalSince1970());
    if (now - then >= maxAge) return std::nullopt;
    return stored.toJson();
}

void storeReply(const std::string& file, const Json& reply) {
    auto data = NSPropertyListSerialization::dataWithPropertyList(Value::fromJson(reply), NSPropertyListBinaryFormat_v1_0);
    if (!data) return;  // a reply with nulls has no property-list form: not cached
    if (!data->writeToFile(file, true)) return;
    // Aged by the clock every reader uses.
    NSFileManager::defaultManager()->setAttributes({{NSFileModificationDate, NSDate::date()}}, file);
}

}  // namespace

std::shared_ptr<HttpManager> HttpManager::sharedHttpManager() {
    return platform::Singleton<HttpManager>::shared();
}

HttpManager::HttpManager() : manager_(HTTPRequestManager::manager()) {
    manager_->requestSerializer()->setTimeoutInterval(20);
}

void HttpManager::prepare() {
    manager_->responseSerializer()->setAcceptableContentTypes(std::set<std::string>{"text/html"});
    manager_->requestSerializer()->setValueForHTTPHeaderField(RequestUtils::clientInfoHeader(), "klcinfo");
}

std::string HttpManager::replyCachePath(const std::string& path, const ValueDictionary& params) {
    std::string name = NSString::stringByReplacingOccurrencesOfString(path, "/", "");
    if (!params.empty()) {
        std::string form = path + "?";
        bool first = true;
        for (const auto& [key, value] : params) {
            if (!first) form += "&";
            first = false;
            form += key + "=" + value.description();
        }
        name += RequestUtils::NSStringToMD5String(form).value_or(std::string());
    }
    return NSPath::stringByAppendingPathComponent(userCacheFolder(), name);
}

HTTPRequestOperationPtr HttpManager::httpRequestWithURL(const std::string& path, ValueDictionary params,
                                                        Success success, Failure failure, const HttpModelClass& cls) {
    prepare();
    RequestUtils::signParameters(params);
    return send(path, std::move(params), false, {}, true, 0.2, std::move(success), std::move(failure), cls);
}

HTTPRequestOperationPtr HttpManager::httpRequestWithURL(const std::string& path, ValueDictionary params, bool cached,
                                                        std::int32_t outTime, Success success, Failure failure,
                                                        const HttpModelClass& cls) {
    std::string file = replyCachePath(path, params);
    RequestUtils::signParameters(params);
    manager_->responseSerializer()->setAcceptableContentTypes(std::set<std::string>{"text/html"});
    if (cached) {
        if (auto stored = freshCachedReply(file, outTime)) {
            std::shared_ptr<NSObject> model;
            bool usable = true;
            if (cls && platform::intValue(*stored, "code") == 0) {
                model = receivedDataSuccessToParser(*stored, cls);
                usable = model != nullptr;  // a stored reply the class no longer reads is stale
            }
            if (usable) {
                if (success) success(nullptr, model, checkResponseError(*stored));
                return nullptr;
            }
        }
    }
    prepare();
    return send(path, std::move(params), cached && cls, file, false, 0, std::move(success), std::move(failure), cls);
}

HTTPRequestOperationPtr HttpManager::send(const std::string& path, ValueDictionary params, bool cacheReply,
                                          const std::string& cacheFile, bool animatedLogout, double logoutDelay,
                                          Success success, Failure failure, const HttpModelClass& cls) {
    std::string url = ApplicationUtils::checkDynamicBaseURL() + path;
    RequestUtils::addSessionToken(params);
    std::weak_ptr<HttpManager> weak = self<HttpManager>();
    return manager_->POST(
        url, Value(std::move(params)).toJson(),
        [weak, success, failure, cls, cacheReply, cacheFile, animatedLogout, logoutDelay](
            const HTTPRequestOperationPtr& operation, const Json& responseObject) {
            auto self = weak.lock();
            if (!self) return;
            std::optional<Json> reply;
            if (!responseObject.is_null()) reply = responseObject;
            ErrorEntityPtr entity = self->checkResponseError(reply);
            std::shared_ptr<NSObject> model;
            if (entity->code() == 0 && cls && reply) {
                model = self->receivedDataSuccessToParser(*reply, cls);
                if (!model) {
                    platform::log::warn("http: the reply of {} does not map onto {}", operation->request()->URL()->absoluteString(), cls.name());
                    if (failure) failure(operation, mappingFailure());
                    return;
                }
                if (cacheReply) storeReply(cacheFile, *reply);
            }
            if (entity->code() == 205) {
                auto delay = static_cast<std::int64_t>(logoutDelay * static_cast<double>(NSEC_PER_SEC));
                dispatch_after(dispatch_time(DISPATCH_TIME_NOW, delay), dispatch_get_main_queue(),
                               [entity, animatedLogout] { forceLogout(entity, animatedLogout); });
                return;
            }
            if (success) success(operation, model, entity);
        },
        [weak, failure](const HTTPRequestOperationPtr& operation, const NSErrorPtr& error) {
            auto self = weak.lock();
            if (self && failure) failure(operation, self->checkErrorWithError(error));
        });
}

ErrorEntityPtr HttpManager::checkResponseError(const std::optional<Json>& reply) const {
    if (!reply) return ErrorEntity::errorInfoWithCode(kHttpErrorServer, kHttpMessageBadReply);
    auto text = [&](int type, const char* key) -> std::optional<std::string> {
        Value v = JsonUtils::getValue(type, *reply, key);
        return v.string() ? std::optional<std::string>(*v.string()) : std::nullopt;
    };
    std::int32_t code = JsonUtils::getValue(JsonUtils::TypeNumber, *reply, "code").intValue();
    if (code == 0) return ErrorEntity::errorInfoWithCode(0, text(JsonUtils::TypeText, "message"));
    auto codeText = text(JsonUtils::TypeIntegerText, "code");
    if (!codeText) return ErrorEntity::errorInfoWithCode(kHttpErrorServer, kHttpMessageBadReply);
    return ErrorEntity::errorInfoWithCode(NSString::intValue(*codeText), text(JsonUtils::TypeText, "message"));
}

NSErrorPtr HttpManager::checkErrorWithError(const NSErrorPtr& error) const {
    ValueDictionary userInfo = error ? error->userInfo() : ValueDictionary{};
    long code = error ? error->code() : 0;
    if (code == NSURLErrorNotConnectedToInternet || code == NSURLErrorNetworkConnectionLost ||
        code == NSURLErrorCannotConnectToHost) {
        return messageError(kHttpErrorNoNetwork, kHttpMessageNoNetwork, std::move(userInfo));
    }
    if (code == NSURLErrorTimedOut) return messageError(kHttpErrorTimedOut, kHttpMessageNoNetwork, std::move(userInfo));
    return messageError(kHttpErrorServer, kHttpMessageServer, std::move(userInfo));
}

ErrorEntityPtr HttpManager::receivedDataFailToParser(const NSErrorPtr& error) const {
    long code = error ? error->code() : 0;
    if (code == NSURLErrorNotConnectedToInternet || code == NSURLErrorCannotConnectToHost) {
        return ErrorEntity::errorInfoWithCode(kHttpErrorNoNetwork, kHttpMessageNoNetwork);
    }
    if (code == NSURLErrorTimedOut) return ErrorEntity::errorInfoWithCode(kHttpErrorTimedOut, kHttpMessageNoNetwork);
    return ErrorEntity::errorInfoWithCode(kHttpErrorServer, kHttpMessageServer);
}

std::shared_ptr<NSObject> HttpManager::receivedDataSuccessToParser(const Json& reply, const HttpModelClass& cls) const {
    if (!cls) return nullptr;
    NSErrorPtr error;
    return cls.make(reply, &error);
}

void HttpManager::cancelAllHTTPOperations() {
    manager_->operationQueue()->cancelAllOperations();
}
