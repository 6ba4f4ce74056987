#pragma once
// The HTTP transport of the API road: GET, POST, multipart upload, DELETE and PUT on the shared
// URL session, each request carrying the process-wide common headers, each result handed back
// on the main thread as (error, data). The status and the reply's headers are not examined.
//
// The common headers are "User-Agent" and the encrypted client information "klcinfo". The
// client information describes the device and the user, so it goes only to the API server;
// requests to any other host carry the common headers without it. Which URLs are the API
// server's is told by the API layer above (setApiServerTest); until it does, no request
// carries "klcinfo".

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/net/HTTPHeaderFields.h"
#include "platform/foundation/net/NSURLRequest.h"
#include "platform/foundation/values/Value.h"

inline constexpr const char* kClientInfoHeader = "klcinfo";

class HttpClient {
public:
    // Whether a URL goes to the API server.
    using ApiServerTest = bool (*)(const NSURL& url);
    static void setApiServerTest(ApiServerTest test);

    // data: the body received (empty data for an empty body), nullopt on a transport failure.
    using Completion = std::function<void(const NSErrorPtr& error, const std::optional<NSData>& data)>;

    // Copies every entry into the common headers, replacing entries of the same name.
    static void setCommonHeaders(const platform::HTTPHeaderFields& headers);
    static platform::HTTPHeaderFields commonHeaders();

    // A request for the URL with the method and the common headers ("klcinfo" only for the API
    // server). nullptr when the text is not a URL.
    static NSMutableURLRequestPtr generatRequest(const std::string& url, const std::string& method);

    // The query (form-encoded, sorted by key) follows "?" when given and not empty.
    static void get(const std::string& url, const std::optional<ValueDictionary>& query, Completion completion);
    // No content type is set: the loader sends a body as a form body.
    static void post(const std::string& url, const std::optional<NSData>& body, Completion completion);
    // POST with "Content-Type: multipart/form-data; boundary=..." and "Content-Length", as a
    // request of kind Upload: its reply is held to 1 MiB.
    static void upload(const std::string& url, const NSData& body, Completion completion);
    static void del(const std::string& url, const std::optional<ValueDictionary>& query, Completion completion);
    static void put(const std::string& url, const std::optional<NSData>& body, Completion completion);

    // Starts a prepared request on the shared session; the completion runs on the main thread
    // (synchronously handed over from the loader's thread).
    static void send(const NSURLRequestPtr& request, const std::string& url, Completion completion);

    // Requests sent and not yet handed back (a request counts until its completion has run).
    static std::size_t requestsInFlight();
    // Both API roads: these and the request manager's operations. Scripts wait on them, with
    // every other work under way (DriverHooks.h), through the driver command "api.idle".
    static std::size_t apiRequestsInFlight();
};
