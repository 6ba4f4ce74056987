/*
 * Sends API requests to the current API host and hands back decoded JSON. Each verb builds its URL
 * from host(), passes it to HttpClient and wraps the caller's completion so that the raw bytes go
 * through decodeReply. host() prefers a dispatched host kept in the user defaults; when none is
 * valid it answers with the configured one and starts a lookup, whose reply is recorded for later
 * calls. The same record helps isApiServerURL recognise API addresses, and load prepares the user
 * agents at boot.
 */
#include "core/api/KLHttpClient.h"

#include <nlohmann/json.hpp>

#include "core/api/DeviceUtils.h"
#include "core/api/KLServerConfig.h"
#include "core/api/ReceivedTexts.h"
#include "core/api/RequestOrigin.h"
#include "core/api/RequestUtils.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/storage/NSKeyedArchiver.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/text/NSRegularExpression.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/services/device/DeviceInfo.h"
#include "platform/services/web/UIWebView.h"

namespace {

// The defaults entry holds an archived dictionary: "host" as text and "Expired" in seconds since
// 1970.
constexpr const char* kHostRecordKey = "baseUrl";
// In seconds, so a dispatched host is used for one hour after its reply.
constexpr double kHostLifetime = 3600;

// Initialising this constant is what registers load with the boot hooks; nothing reads its value.
[[maybe_unused]] const bool loadHooked = platform::registerBootHook("KLHttpClient.load", 0, [] { KLHttpClient::load(); });
// The transport sends the client information only where this class says the API server is.
[[maybe_unused]] const bool kKLHttpClientApiServerHooked =
    (HttpClient::setApiServerTest(&KLHttpClient::isApiServerURL), true);

// The dispatched host while its record is valid.
std::optional<std::string> recordedHost(bool onlyValid) {
    // With onlyValid false the expiry is ignored, which serves recognising a host rather than
    // choosing one.
    auto data = NSUserDefaults::standardUserDefaults()->dataForKey(kHostRecordKey);
    if (!data) return std::nullopt;
    Value record = NSKeyedUnarchiver::unarchiveObjectWithData(*data);
    const Value& host = record["host"];
    if (!host.string() || host.string()->empty()) return std::nullopt;
    // The expiry must lie strictly after now. Written as a negated "greater than", the test also
    // turns down an expiry that is not a number.
    if (onlyValid && !(record["Expired"].doubleValue() > NSDate::date().timeIntervalSince1970())) return std::nullopt;
    return *host.string();
}

// Wants four dotted numbers from 0 to 255 at the start: a leading 256 fails, as does a text
// beginning with a scheme. What follows the fourth number, such as a port, is not examined.
bool startsWithDottedQuad(const std::string& host) {
    static const auto pattern = NSRegularExpression::regularExpressionWithPattern(
        "^([01]?\\d\\d?|2[0-4]\\d|25[0-5])\\.([01]?\\d\\d?|2[0-4]\\d|25[0-5])\\.([01]?\\d\\d?|2[0-4]\\d|25[0-5])\\."
        "([01]?\\d\\d?|2[0-4]\\d|25[0-5])",
        {}, nullptr);
    return pattern && pattern->numberOfMatchesInString(host, {}, NSRange{0, NSString::length(host)}) == 1;
}

}  // namespace

// Records the host only if every check passes; otherwise the earlier record stays as it was.
void KLHttpClient::dispatchDidReply(const NSErrorPtr& error, const std::optional<NSData>& data) {
    if (error || !data) return;
    auto reply = platform::parseJson(*data);
    if (!reply || !reply->is_object()) return;
    // The key's presence is tested separately, so a reply without a code is never taken for code
    // 0.
    if (!platform::hasKey(*reply, "code") || platform::intValue(*reply, "code") != 0) return;
    if (!platform::hasKey(*reply, "host")) return;
    auto host = platform::stringValue(*reply, "host");
    if (!host || !startsWithDottedQuad(*host)) return;
    // Counted from this device's clock: a reply arriving at 1000 is valid until 4600.
    setHostRecord(*host, NSDate::date().timeIntervalSince1970() + kHostLifetime);
}

void KLHttpClient::setHostRecord(const std::string& host, double expired) {
    ValueDictionary record{{"host", host}, {"Expired", expired}};
    NSData archive = NSKeyedArchiver::archivedDataWithRootObject(Value(record));
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(Value(archive), kHostRecordKey);
    defaults->synchronize();
}

namespace {

// host[:port] of a URL text, lower-cased, with the port the scheme implies when none is given.
std::optional<std::string> authority(const NSURL& url) {
    auto host = url.host();
    if (!host) return std::nullopt;
    // An explicit port wins. Otherwise https gives 443 and any other or missing scheme 80, so host
    // "API" over https becomes "api:443".
    int port = url.port().value_or(platform::equalsIgnoringASCIICase(url.scheme().value_or(""), "https") ? 443 : 80);
    return platform::asciiLowercase(*host) + ":" + std::to_string(port);
}

std::optional<std::string> authority(const std::string& base) {
    // A base without a scheme is completed to an http URL so that it can be parsed; with no port
    // of its own it therefore counts as port 80.
    auto url = NSURL::URLWithString(NSString::hasPrefix(base, "http") ? base : "http://" + base + "/");
    if (!url) return std::nullopt;
    return authority(*url);
}

// The completion may be empty, in which case nothing is decoded. An error does not stop the
// decoding: the caller gets both the error and whatever the body held.
HttpClient::Completion decoding(KLHttpClient::ReplyCompletion completion) {
    return [completion = std::move(completion)](const NSErrorPtr& error, const std::optional<NSData>& data) {
        if (completion) completion(error, KLHttpClient::decodeReply(data));
    };
}

}  // namespace

// The web agent has to be read before "UserAgent" is registered below, since it is the system's
// text that goes into the API agent.
void KLHttpClient::load() {
    // The system web view's own agent, as a page's script reads it.
    std::string webAgent = alloc<UIWebView>()->stringByEvaluatingJavaScriptFromString("navigator.userAgent");
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(Value(webAgent), "defaultAgent");
    std::string apiAgent = NSString::stringWithFormat("KeloRusomi/%@(%@ %@;%@) %@", RequestUtils::getVersion(),
                                                      platform::device::systemName(),
                                                      platform::device::systemVersion(), DeviceUtils::getPlatform(), webAgent);
    defaults->registerDefaults({{"com.inmobi.app.webview.ua", webAgent}});
    defaults->setObject(Value(webAgent), "com.inmobi.app.webview.ua");
    // Registered defaults are only a fallback kept in memory: a stored "UserAgent" would take
    // precedence, and this must be set again at every start.
    defaults->registerDefaults({{"UserAgent", apiAgent}});
    HttpClient::setCommonHeaders({{"User-Agent", apiAgent}});
    defaults->synchronize();
}

// Does not wait for the lookup. Without a valid record the caller gets the configured host, and
// every such call starts another lookup until a reply has been recorded.
std::string KLHttpClient::host() {
    std::string answer = KLServerConfig::ApiHost();
    if (auto dispatched = recordedHost(true)) return *dispatched;
    // Looking the host up is no request of the app's own kinds, whoever asked: it is never held.
    const RepeatedRequests::Background lookup(std::nullopt);
    // Goes straight to HttpClient with a full URL. KLHttpClient::get would build its URL through
    // host() and so call back into this method without end.
    HttpClient::get(dispatchURL(), ValueDictionary{{"env", KLServerConfig::Enviroment()}}, dispatchDidReply);
    return answer;
}

std::string KLHttpClient::dispatchURL() {
    return "http://" + KLServerConfig::DispatchHost() + "/app/api_ips2/";
}

std::string KLHttpClient::generatorPath(const std::string& path) {
    return generatorPathForVersion(path, "V3");
}

// A base with a scheme is used as it stands and must end in "/", or the version would run into it.
// A bare host gets scheme and slash here. The path brings its own leading slash: "V3" and "/user"
// give "V3/user". Nothing is escaped.
std::string KLHttpClient::generatorPathForVersion(const std::string& path, const std::string& version) {
    std::string h = host();
    if (NSString::hasPrefix(h, "http")) return NSString::stringWithFormat("%@%@%@", h, version, path);
    return NSString::stringWithFormat("http://%@/%@%@", h, version, path);
}

// No data, an empty body, unreadable JSON and a lone scalar all give nullopt. An array is let
// through as well as an object, so callers must check the kind before reading keys.
std::optional<Json> KLHttpClient::decodeReply(const std::optional<NSData>& data) {
    if (!data || data->empty()) return std::nullopt;
    auto json = platform::parseJson(*data, &ReceivedTexts::cleanText);
    if (!json || !json->is_structured()) return std::nullopt;
    return json;
}

bool KLHttpClient::isApiServerURL(const NSURL& url) {
    auto target = authority(url);
    if (!target) return false;
    // Host and effective port must both match; the scheme counts only through the port it implies.
    if (target == authority(KLServerConfig::ApiHost())) return true;
    // An expired record is accepted too, so a URL built just before the record ran out is still
    // recognised.
    auto dispatched = recordedHost(false);
    return dispatched && target == authority(*dispatched);
}

// As in the other verbs, building the URL may start a host lookup before the request itself is
// sent.
void KLHttpClient::get(const std::string& path, const std::optional<ValueDictionary>& query,
                       ReplyCompletion completion) {
    HttpClient::get(generatorPath(path), query, decoding(std::move(completion)));
}

// The body is handed over as it is, so the caller must have encoded it already.
void KLHttpClient::post(const std::string& path, const std::optional<NSData>& body, ReplyCompletion completion) {
    HttpClient::post(generatorPath(path), body, decoding(std::move(completion)));
}

// Unlike in post and put, the body is not optional here.
void KLHttpClient::upload(const std::string& path, const NSData& body, ReplyCompletion completion) {
    HttpClient::upload(generatorPath(path), body, decoding(std::move(completion)));
}

void KLHttpClient::del(const std::string& path, const std::optional<ValueDictionary>& query,
                       ReplyCompletion completion) {
    HttpClient::del(generatorPath(path), query, decoding(std::move(completion)));
}

void KLHttpClient::put(const std::string& path, const std::optional<NSData>& body, ReplyCompletion completion) {
    HttpClient::put(generatorPath(path), body, decoding(std::move(completion)));
}
