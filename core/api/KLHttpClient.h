#pragma once
// The API server: the user agent built at start-up, the API host (the one the IP-dispatch
// endpoint named, for an hour, else the configured one of the environment), API paths turned
// into URLs under the "V3" prefix, and replies decoded as JSON.
//
// The host record is kept in user defaults under "baseUrl": a keyed archive of {"host": text,
// "Expired": seconds since 1970}. While it is absent or expired every host() call asks the
// dispatch endpoint again (several may be under way; the last reply wins).

#include <optional>
#include <string>

#include "core/api/HttpClient.h"
#include "platform/foundation/values/Json.h"

class NSURL;

class KLHttpClient : public HttpClient {
public:
    // reply: the body as a JSON object or list; nullopt with no body or one that is not JSON.
    using ReplyCompletion = std::function<void(const NSErrorPtr& error, const std::optional<Json>& reply)>;

    // The start-up work: the user agents into user defaults and "User-Agent" into the common
    // headers. Runs as a boot hook, before the application's delegate.
    static void load();

    static std::string host();
    static std::string generatorPath(const std::string& path);
    static std::string generatorPathForVersion(const std::string& path, const std::string& version);

    // The path under the API host, sent with the transport operation of the same name.
    static void get(const std::string& path, const std::optional<ValueDictionary>& query, ReplyCompletion completion);
    static void post(const std::string& path, const std::optional<NSData>& body, ReplyCompletion completion);
    static void upload(const std::string& path, const NSData& body, ReplyCompletion completion);
    static void del(const std::string& path, const std::optional<ValueDictionary>& query, ReplyCompletion completion);
    static void put(const std::string& path, const std::optional<NSData>& body, ReplyCompletion completion);

    // The JSON reading of a reply body (objects and lists; anything else is no reply), its
    // texts cleaned (ReceivedTexts).
    static std::optional<Json> decodeReply(const std::optional<NSData>& data);

    // Whether a URL goes to the API server: the configured API host or the host of the
    // dispatch record (same host and port).
    static bool isApiServerURL(const NSURL& url);

    // The IP-dispatch endpoint of the environment.
    static std::string dispatchURL();
    // Takes a dispatch reply: {"code": 0, "host": "<dotted quad>[...]"} is kept for an hour;
    // anything else is ignored.
    static void dispatchDidReply(const NSErrorPtr& error, const std::optional<NSData>& data);
    // Keeps a host record (what a dispatch reply does), valid until `expired`.
    static void setHostRecord(const std::string& host, double expired);
};
