/*
 * Signs a form, posts it to the current base URL and turns the reply into a model with a
 * code-and-message entity, or into an error in the older layers' shape. The request calls set up
 * the shared serializers, sign their own copy of the parameters and meet in send(), which reads a
 * reply in a fixed order: clean, read the code, map, store, then call one block at most or end the
 * session. The cached call looks for a stored file before it sends. signedRequest stops once the
 * request is built, and replyError judges its reply later.
 */
#include "core/api/HttpManager.h"

#include <nlohmann/json.hpp>

#include "core/api/ReceivedTexts.h"
#include "core/api/RepeatedRequests.h"
#include "core/api/RequestUtils.h"
#include "core/session/KLAuth.h"
#include "core/session/SessionGeneration.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/crypto/Crypto.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/storage/NSFileManager.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/NSPropertyListSerialization.h"
#include "platform/foundation/storage/Sandbox.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/values/JsonValue.h"

namespace {

constexpr std::int64_t kReplyFreeDelayNanos = 250'000'000;

// An error of the older layers: the message is its domain and its description.
NSErrorPtr messageError(long code, const std::string& message, ValueDictionary userInfo = {}) {
    // Set last, over any description a transport error brought along in userInfo; its other
    // entries stay.
    userInfo.set(NSLocalizedDescriptionKey, message);
    return NSError::errorWithDomain(message, code, std::move(userInfo));
}


// The folder of the current user's cached replies.
std::string userCacheFolder() {
    auto cid = KLAuth::userCid();
    std::string user = "_guest";
    // No cid, or an empty one, means the guest folder. A cid that cannot stand as one path
    // component, for instance one with a slash, is replaced by its MD5, so the user part stays a
    // single folder name.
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
    // Both times are cut to whole seconds before they are compared. Stored at 1000.9 and read at
    // 4600.1 with maxAge 3600, the age is 4600 - 1000 = 3600: too old, although only 3599.2
    // seconds passed. With maxAge 0 a reply stored in the same second is too old as well.
    auto now = static_cast<std::int64_t>(NSDate::date().timeIntervalSince1970());
    auto then = static_cast<std::int64_t>(modified->timeIntervalSince1970());
    if (now - then >= maxAge) return std::nullopt;
    // Kept as it came; a reply kept by an older version is cleaned here.
    Json reply = stored.toJson();
    ReceivedTexts::clean(reply);
    return reply;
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
    // A long reply is cleaned on the decoding thread, not on the main thread.
    ReceivedTexts::cleanOnRead(*manager_);
}

// Has to run before a request is built: the serializer puts its current header values into the
// request, so the client information is that of this moment.
void HttpManager::prepare() {
    manager_->responseSerializer()->setAcceptableContentTypes(std::set<std::string>{"text/html"});
    manager_->requestSerializer()->setValueForHTTPHeaderField(RequestUtils::clientInfoHeader(), "klcinfo");
}

// Expects the parameters before signing, as signing adds fields such as the token and the
// signature. For "V3/User/list" with page = 1 the name is "V3Userlist" followed by the MD5 of
// "V3/User/list?page=1"; without parameters it is "V3Userlist" alone. The folder is that of the
// user signed in at the time of the call.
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
    // Changes the by-value copy in place, so the caller's dictionary stays unsigned; a token the
    // caller put in is replaced by the session's.
    RequestUtils::signParameters(params, kHttpManagerRoad.reservedKeys);
    return send(path, std::move(params), false, {}, kHttpManagerRoad, std::move(success), std::move(failure), cls);
}

HTTPRequestOperationPtr HttpManager::httpRequestWithURL(const std::string& path, ValueDictionary params,
                                                        std::uint64_t maximumReplyLength, Success success, Failure failure,
                                                        const HttpModelClass& cls) {
    prepare();
    RequestUtils::signParameters(params, kHttpManagerRoad.reservedKeys);
    return send(path, std::move(params), false, {}, kHttpManagerRoad, std::move(success), std::move(failure), cls,
                maximumReplyLength);
}

NSURLRequestPtr HttpManager::signedRequest(const std::string& path, ValueDictionary params, std::uint64_t maximumReplyLength,
                                           NSErrorPtr* error) {
    // Nothing is sent and send() is not involved, so the reply's code, 205 included, is left to
    // whoever loads the request.
    prepare();
    RequestUtils::signParameters(params, kHttpManagerRoad.reservedKeys);
    return boundedRequest(ApplicationUtils::checkDynamicBaseURL() + path, Value(std::move(params)).toJson(), maximumReplyLength, error);
}

NSURLRequestPtr HttpManager::boundedRequest(const std::string& url, const Json& form, std::uint64_t maximumReplyLength,
                                            NSErrorPtr* error) const {
    auto request = manager_->requestSerializer()->requestWithMethod("POST", url, form, error);
    if (request) request->setResponseLimits({maximumReplyLength, false});
    return request;
}

NSErrorPtr HttpManager::replyError(const NSHTTPURLResponsePtr& response, bool hasBody) const {
    // The body is not at hand here: a single byte stands for "some body came", empty data for
    // none. The accepted content types are those prepare() set when signedRequest ran.
    return manager_->responseSerializer()->validateResponse(response, hasBody ? NSData(std::vector<std::uint8_t>{'{'}) : NSData());
}

HTTPRequestOperationPtr HttpManager::httpRequestWithURL(const std::string& path, ValueDictionary params, bool cached,
                                                        std::int32_t outTime, Success success, Failure failure,
                                                        const HttpModelClass& cls) {
    std::string file = replyCachePath(path, params);
    RequestUtils::signParameters(params, kHttpManagerCachedRoad.reservedKeys);
    manager_->responseSerializer()->setAcceptableContentTypes(std::set<std::string>{"text/html"});
    if (cached) {
        if (auto stored = freshCachedReply(file, outTime)) {
            std::shared_ptr<NSObject> model;
            bool usable = true;
            if (cls && ServerReply::read(*stored, kHttpManagerCachedRoad).kind == ServerReplyKind::Success) {
                model = receivedDataSuccessToParser(*stored, cls);
                usable = model != nullptr;  // a stored reply the class no longer reads is stale
            }
            // An unusable one falls through to the network, where a reply that maps overwrites the
            // same file.
            if (usable) {
                if (success) success(nullptr, model, checkResponseError(*stored));
                return nullptr;
            }
        }
    }
    prepare();
    // No class means no storing, because send() stores a reply only once it has mapped.
    return send(path, std::move(params), cached && cls, file, kHttpManagerCachedRoad, std::move(success),
                std::move(failure), cls);
}

HTTPRequestOperationPtr HttpManager::send(const std::string& path, ValueDictionary params, bool cacheReply,
                                          const std::string& cacheFile, const ServerRoad& road, Success success,
                                          Failure failure, const HttpModelClass& cls, std::uint64_t maximumReplyLength) {
    // Joined without a separator: the paths start without a slash, so the base URL has to end with
    // one.
    std::string url = ApplicationUtils::checkDynamicBaseURL() + path;
    // Held weakly, so the blocks of a pending request do not keep the manager alive; if it is gone
    // when the reply comes, neither block runs.
    std::weak_ptr<HttpManager> weak = self<HttpManager>();
    // The operation reads its reply with the serializer it starts with.
    const bool cleanedOnRead = ReceivedTexts::cleansOnRead(*manager_);
    // Taken when the request goes out, not when the reply arrives: endSession gets the generation
    // the request belonged to, even if another account signed in meanwhile.
    const std::uint64_t session = KLAuthSessionGeneration();
    HTTPRequestManager::Success read =
        [weak, success, failure, cls, cacheReply, cacheFile, road, cleanedOnRead, session](
            const HTTPRequestOperationPtr& operation, Json& responseObject) {
            auto self = weak.lock();
            if (!self) return;
            // Moves the tree out of responseObject instead of copying it; texts the decoding
            // thread did not clean are cleaned here.
            std::optional<Json> reply = ReceivedTexts::receivedReply(std::move(responseObject), cleanedOnRead);
            // A long reply's tree is freed off the main thread, a moment after it was read:
            // freed at once it would compete with what the reply set off (the store's write,
            // the first frame) and slow both down.
            struct FreedAway {
                // Refers to the local above. Being declared after it, this object is destroyed
                // first, on every way out of the block, and finds the reply still there.
                std::optional<Json>& reply;
                ~FreedAway() {
                    if (!reply || reply->empty()) return;
                    // The move leaves the local reply a null value, so its own destruction costs
                    // next to nothing. The shared pointer lets the queued block be copied without
                    // copying the tree.
                    auto tree = std::make_shared<Json>(std::move(*reply));
                    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, kReplyFreeDelayNanos), dispatch_get_global_queue(0, 0),
                                   [tree]() mutable { tree.reset(); });
                }
            } freedAway{reply};
            const ServerReply::Reading reading = ServerReply::read(reply, road);
            std::shared_ptr<NSObject> model;
            if (reading.kind == ServerReplyKind::Success && cls) {
                model = self->receivedDataSuccessToParser(*reply, cls);
                if (!model) {
                    platform::log::warn("http: the reply of {} does not map onto {}", operation->request()->URL()->absoluteString(), cls.name());
                    if (failure) failure(operation, mappingFailure());
                    return;
                }
                if (cacheReply) storeReply(cacheFile, *reply);
            }
            if (reading.kind == ServerReplyKind::SessionEnded) {
                ServerReply::endSession(reading.message, road.sessionEnd, session);
                return;
            }
            // Runs for error codes too: a reply with code 3 arrives here with a null model and an
            // entity holding the 3. Callers have to look at the entity, not at which block ran.
            if (success) success(operation, model, ServerReply::errorEntity(reading));
        };
    HTTPRequestManager::Failure failed = [weak, failure](const HTTPRequestOperationPtr& operation, const NSErrorPtr& error) {
        auto self = weak.lock();
        if (self && failure) failure(operation, self->checkErrorWithError(error));
    };
    Json form = Value(std::move(params)).toJson();
    if (maximumReplyLength > 0) {
        NSErrorPtr error;
        // The two blocks are moved only when the request could be built; otherwise both are still
        // whole for the post below.
        if (auto request = boundedRequest(url, form, maximumReplyLength, &error))
            return RepeatedRequests::run(manager_, request, std::move(read), std::move(failed));
    }
    // A URL that does not read fails through the manager as any other.
    return RepeatedRequests::post(manager_, url, form, std::move(read), std::move(failed));
}

NSErrorPtr HttpManager::mappingFailure() { return messageError(kReplyCodeServiceFailure, kReplyMessageServiceFailure); }

ErrorEntityPtr HttpManager::checkResponseError(const std::optional<Json>& reply) const {
    return ServerReply::errorEntity(ServerReply::read(reply, kHttpManagerRoad));
}

NSErrorPtr HttpManager::checkErrorWithError(const NSErrorPtr& error) const {
    // A time-out gives code 103, no connection or a lost one 101, and a refused status such as 500
    // gives 102.
    const ServerReply::Failure failure = ServerReply::transportFailure(error, kHttpManagerRoad.transportFailures);
    return messageError(failure.code, failure.message, error ? error->userInfo() : ValueDictionary{});
}

ErrorEntityPtr HttpManager::receivedDataFailToParser(const NSErrorPtr& error) const {
    // Differs from checkErrorWithError on a lost connection: 102 here, 101 there.
    const ServerReply::Failure failure = ServerReply::transportFailure(error, TransportFailures::MappedLostConnectionFails);
    return ErrorEntity::errorInfoWithCode(failure.code, failure.message);
}

std::shared_ptr<NSObject> HttpManager::receivedDataSuccessToParser(const Json& reply, const HttpModelClass& cls) const {
    if (!cls) return nullptr;
    NSErrorPtr error;
    return cls.make(reply, &error);
}

void HttpManager::cancelAllHTTPOperations() {
    // send() starts its requests through RepeatedRequests, so what waits there for this manager
    // has to be cancelled besides the operations already in the queue.
    RepeatedRequests::cancelWaiting(manager_.get());
    manager_->operationQueue()->cancelAllOperations();
}
