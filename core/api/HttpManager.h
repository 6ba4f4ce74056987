#pragma once
// The older signed request client. It signs like the API client, posts with an HTTP request
// manager (20 s time-out, replies of content type "text/html" only, statuses 200..299), checks
// the reply's code into an ErrorEntity, maps successful replies onto a model class, and can
// answer from a reply cache of its own.
//
// Code 205 ends the session its own way (kHttpManagerRoad, kHttpManagerCachedRoad in
// core/api/ServerReply.h): the server's message as a toast, back to the first screen, the
// session ended; neither block is called. New code calls KLPhpClient instead.
//
// The reply cache keeps one property-list file per user, path and parameters under the caches
// folder (HttpManager/<user>/<path without "/"><MD5 of the GET form>), aged by its
// modification time. Each account has its own folder, so no account reads another's replies.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>

#include "core/api/ErrorEntity.h"
#include "core/api/ServerReply.h"
#include "platform/foundation/base/NSError.h"
#include "platform/foundation/net/HTTPRequestManager.h"
#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/Value.h"

// The model class a reply is mapped onto: a name and the mapper's dictionary initialiser
// (nullptr when the reply does not map). A default one names no class.
class HttpModelClass {
public:
    using Make = std::function<std::shared_ptr<NSObject>(const Json& reply, NSErrorPtr* error)>;

    HttpModelClass() = default;
    HttpModelClass(std::string name, Make make) : name_(std::move(name)), make_(std::move(make)) {}
    // A record class of the JSON-to-model mapper (anything with M::fromDictionary). The
    // mapping runs the record's own check (its amounts, say): a record the check refuses is a
    // reply that does not map, whoever asks.
    template <class M>
    static HttpModelClass of() {
        return HttpModelClass(demangledClassName(typeid(M)), [](const Json& reply, NSErrorPtr* error) {
            return std::static_pointer_cast<NSObject>(M::fromDictionary(reply, error));
        });
    }

    explicit operator bool() const { return static_cast<bool>(make_); }
    const std::string& name() const { return name_; }
    std::shared_ptr<NSObject> make(const Json& reply, NSErrorPtr* error) const {
        return make_ ? make_(reply, error) : nullptr;
    }

private:
    std::string name_;
    Make make_;
};

class HttpManager : public NSObject {
public:
    using Success = std::function<void(const HTTPRequestOperationPtr& operation, const std::shared_ptr<NSObject>& model,
                                       const ErrorEntityPtr& entity)>;
    using Failure = std::function<void(const HTTPRequestOperationPtr& operation, const NSErrorPtr& error)>;

    static std::shared_ptr<HttpManager> sharedHttpManager();
    HttpManager();

    // The signed POST of path (such as "V3/BookingPassenger/requestPriceRange").
    HTTPRequestOperationPtr httpRequestWithURL(const std::string& path, ValueDictionary params, Success success,
                                               Failure failure, const HttpModelClass& cls = {});
    // The same for a path whose reply may be longer than an API reply's bound
    // (platform::kAPIReplyMaximumLength): up to maximumReplyLength bytes.
    HTTPRequestOperationPtr httpRequestWithURL(const std::string& path, ValueDictionary params,
                                               std::uint64_t maximumReplyLength, Success success, Failure failure,
                                               const HttpModelClass& cls = {});
    // The signed POST of path as a request the caller loads itself (a reply read as it arrives),
    // with its reply bounded to maximumReplyLength bytes; nullptr (and the error) when the URL
    // does not read. Its reply is checked by replyError.
    NSURLRequestPtr signedRequest(const std::string& path, ValueDictionary params, std::uint64_t maximumReplyLength,
                                  NSErrorPtr* error = nullptr);
    // Why a reply of a signedRequest is not acceptable (status, content type), or nullptr.
    NSErrorPtr replyError(const NSHTTPURLResponsePtr& response, bool hasBody) const;
    // With caching on and a cached reply younger than outTime seconds, success runs before the
    // call returns and nothing is sent (nullptr is returned).
    HTTPRequestOperationPtr httpRequestWithURL(const std::string& path, ValueDictionary params, bool cached,
                                               std::int32_t outTime, Success success, Failure failure,
                                               const HttpModelClass& cls = {});

    // The error of a successful reply that does not map onto its class.
    static NSErrorPtr mappingFailure();
    ErrorEntityPtr checkResponseError(const std::optional<Json>& reply) const;
    NSErrorPtr checkErrorWithError(const NSErrorPtr& error) const;
    ErrorEntityPtr receivedDataFailToParser(const NSErrorPtr& error) const;
    // A new model filled from the reply, or nullptr when the reply does not map.
    std::shared_ptr<NSObject> receivedDataSuccessToParser(const Json& reply, const HttpModelClass& cls) const;
    void cacheData() {}
    void cancelAllHTTPOperations();

    const HTTPRequestManagerPtr& requestManager() const { return manager_; }

    // The cache file of a request for the current user.
    static std::string replyCachePath(const std::string& path, const ValueDictionary& params);

private:
    HTTPRequestOperationPtr send(const std::string& path, ValueDictionary params, bool cacheReply,
                                 const std::string& cacheFile, const ServerRoad& road, Success success,
                                 Failure failure, const HttpModelClass& cls, std::uint64_t maximumReplyLength = 0);
    void prepare();
    NSURLRequestPtr boundedRequest(const std::string& url, const Json& form, std::uint64_t maximumReplyLength,
                                   NSErrorPtr* error) const;

    HTTPRequestManagerPtr manager_;
};
