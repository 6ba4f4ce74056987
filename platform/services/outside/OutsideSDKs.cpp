/*
 * Turns the calls of four payment and sharing SDKs into hand-overs that OutsideApps records and
 * plays. A pay call also passes along a function that turns the outcome into that SDK's own
 * return: a callback URL opened in the app for the chat app and the wallet, the caller's block for
 * the payment app. In the other direction, the URL handlers check or parse such a URL and give the
 * delegate or callback a typed result. The chat and micro-blog SDKs neither send nor take a URL
 * until an app id or key is registered, and that registration lives in one shared state object.
 */
#include <mutex>

#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/text/NSString.h"
#include "platform/services/outside/AlipaySDK.h"
#include "platform/services/outside/BestpaySDK.h"
#include "platform/services/outside/OutsideApps.h"
#include "platform/services/outside/WXApi.h"
#include "platform/services/outside/WeiboSDK.h"
#include "platform/services/system/ServiceJournal.h"
#include "platform/uikit/app/UIApplication.h"

namespace {

// What the static SDK calls must remember between them. The two counters only ever grow and are
// read through registrationCount() and processedCount().
struct OutsideSdkState : NSObject {
    std::string wechatAppId;
    std::string wechatDescription;
    int wechatRegistrations = 0;
    std::string weiboAppKey;
    int bestpayProcessed = 0;
};

std::shared_ptr<OutsideSdkState> outsideSdkState() { return platform::Singleton<OutsideSdkState>::shared(); }

void outsideJournal(const char* service, const char* call, std::string detail = {}) {
    platform::ServiceJournal::shared()->record(service, call, std::move(detail));
}

// The query's items; an item without "=" is kept with an empty value, a value keeps any "=".
ValueDictionary outsideQueryItems(const std::shared_ptr<NSURL>& url) {
    ValueDictionary items;
    // A null URL and a URL without a query both become the empty string and give no items.
    const std::string query = url ? url->query().value_or("") : std::string();
    std::size_t start = 0;
    // The last item sets start to size + 1, which ends the loop. After a trailing "&" start equals
    // size, and the empty piece found there is skipped.
    while (start <= query.size() && !query.empty()) {
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string pair = query.substr(start, end - start);
        if (!pair.empty()) {
            const std::size_t eq = pair.find('=');
            const std::string raw = eq == std::string::npos ? std::string() : pair.substr(eq + 1);
            // Only the value is percent-decoded; the key is taken as written. A value that cannot
            // be decoded is kept in its raw form and not dropped.
            items.set(pair.substr(0, eq), Value(NSString::stringByRemovingPercentEncoding(raw).value_or(raw)));
        }
        start = end + 1;
    }
    return items;
}

// Gives an empty string for a null URL, so the handlers can compare schemes first and use the URL
// only after a match.
std::string outsideScheme(const std::shared_ptr<NSURL>& url) { return url ? url->scheme().value_or("") : std::string(); }

// The source application the system names for a callback URL of each SDK.
std::string outsideSourceApplication(const std::string& scheme) {
    // The chat and micro-blog schemes contain the app's id, so only their prefix is compared; the
    // other two are fixed and compared whole. An unknown scheme gives an empty name.
    if (scheme.rfind("wx", 0) == 0) return "com.tencent.xin";
    if (scheme.rfind("wb", 0) == 0) return "com.sina.weibo";
    if (scheme == "ezfkelo") return "com.chinatelecom.bestpayclient";
    if (scheme == "klyc") return "com.alipay.iphoneclient";
    return {};
}

// The pairs of a server's order text: "key=value" or "key=\"value\"" joined by "&".
std::string outsideOrderField(const std::string& order, const std::string& key) {
    // Returns the first pair whose key matches exactly, or an empty string. The text is cut at
    // each "&" without regard to quotes, so a value must not contain one. For total_fee in
    // out_trade_no="KP000002"&total_fee="10.50" the second pair matches and its quotes are
    // removed, giving 10.50.
    std::size_t start = 0;
    while (start < order.size()) {
        const std::size_t end = std::min(order.find('&', start), order.size());
        const std::string pair = order.substr(start, end - start);
        const std::size_t eq = pair.find('=');
        if (eq != std::string::npos && pair.substr(0, eq) == key) {
            std::string value = pair.substr(eq + 1);
            // The length check keeps a value that is a single quote character from counting as
            // both its opening and its closing quote.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
            return value;
        }
        start = end + 1;
    }
    return {};
}

// An outside app's way back: the URL reaches the app only through a scheme the app declares.
void outsideOpenAppURL(const std::string& text) {
    auto url = NSURL::URLWithString(text);
    auto app = UIApplication::sharedApplication();
    // A text that makes no URL, or a time when no application is running, ends the return quietly.
    if (!url || !app) return;
    // Without this check a return could work here although the app's URL types lack the scheme;
    // the problem is logged so that a missing callback can be traced.
    if (!app->canOpenURL(url)) {
        platform::logProblem("outside: the app declares no URL type for " + outsideScheme(url));
        return;
    }
    app->openURLFromApplication(url, outsideSourceApplication(outsideScheme(url)));
}

// A number of the query (0 when absent; a text that is no number counts as a failure, -1).
int outsideQueryCode(const ValueDictionary& items, const char* key) {
    const auto text = items[key].stringValue();
    // An absent and an empty code both read as 0, the code that also stands for success.
    if (!text || text->empty()) return 0;
    char* end = nullptr;
    const long code = std::strtol(text->c_str(), &end, 10);
    // The whole text must be a number within a million either way. "-2" gives -2, "12x" stops at
    // the x and gives -1, and a number too large for long is clamped by strtol, falls outside the
    // range and gives -1 as well.
    return *end == '\0' && code >= -1000000 && code <= 1000000 ? static_cast<int>(code) : -1;
}

// A text as one quoted field of a record line.
std::string outsideQuoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // Quotes and backslashes are escaped and a line break becomes the two characters \n, so a
        // record stays on one line and the end of the field can be found.
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// Tells missing data ("none") from data that is present but empty ("0 bytes").
std::string outsideBytes(const std::optional<NSData>& data) {
    return data ? std::to_string(data->length()) + " bytes" : std::string("none");
}

// Plays the outside app's answer by hand, for shares and for payments left in the background.
// "refused" is a normal result that a script can compare; only a wrong argument count or a text
// without a scheme is a failure.
platform::DriverCommandResult outsideHookReturn(const std::vector<std::string>& args) {
    if (args.size() != 1) return platform::DriverCommandResult::failed("outside.return expects a URL");
    auto url = NSURL::URLWithString(args[0]);
    if (!url || outsideScheme(url).empty()) return platform::DriverCommandResult::failed("outside.return: not a URL with a scheme");
    // The user switches back to the app, which then gets the outside app's URL.
    auto app = UIApplication::sharedApplication();
    // Done only from the background, so the hook can also deliver a URL to an app that is already
    // in front without causing extra life-cycle events.
    if (app && app->applicationState() == UIApplicationStateBackground) app->enterForeground();
    const bool taken =
        UIApplication::sharedApplication()->openURLFromApplication(url, outsideSourceApplication(outsideScheme(url)));
    return platform::DriverCommandResult::done(taken ? "taken" : "refused");
}

// The variable exists for its initialiser, which signs up the boot hook when the program loads.
// The command itself is added later, when the boot hooks run.
[[maybe_unused]] const bool kOutsideSdkDriverHooks = platform::registerBootHook("OutsideSDKs.driverHooks", 0, [] {
    platform::registerDriverCommand("outside.return", "outside.return URL", outsideHookReturn);
});

}  // namespace

// Stores the description and leaves the rest to the other overload, so one call counts as one
// registration. Registering without a description later leaves the stored one as it was.
bool WXApi::registerApp(const std::string& appId, const std::string& description) {
    outsideSdkState()->wechatDescription = description;
    return registerApp(appId);
}

bool WXApi::registerApp(const std::string& appId) {
    // An empty id is stored and counted too: it replaces an earlier one, after which WXApi sends
    // nothing and takes no URL.
    auto state = outsideSdkState();
    state->wechatAppId = appId;
    ++state->wechatRegistrations;
    outsideJournal("wechat", "registerApp");
    return !appId.empty();
}

bool WXApi::handleOpenURL(const std::shared_ptr<NSURL>& url, WXApiDelegate* delegate) {
    auto state = outsideSdkState();
    // The callback scheme is the app id itself. A null URL has an empty scheme and cannot equal a
    // registered id, so the lines below may use url without a check.
    if (state->wechatAppId.empty() || outsideScheme(url) != state->wechatAppId) return false;
    const std::string host = url->host().value_or("");
    outsideJournal("wechat", "handleOpenURL", host);
    if (delegate) {
        std::shared_ptr<BaseResp> response;
        // The URL's host selects the response type, so a delegate can tell a payment from a share
        // by casting. "wx…://pay/?errCode=-2" becomes a PayResp with errCode -2; an unknown host
        // still yields a plain BaseResp.
        if (host == "pay") response = std::make_shared<PayResp>();
        else if (host == "share") response = std::make_shared<SendMessageToWXResp>();
        else response = std::make_shared<BaseResp>();
        response->errCode = outsideQueryCode(outsideQueryItems(url), "errCode");
        delegate->onResp(response);
    }
    // A matching URL counts as handled even when there is no delegate to hear of it.
    return true;
}

bool WXApi::isWXAppInstalled() { return platform::OutsideApps::isInstalled(platform::OutsideApp::Chat); }

bool WXApi::isWXAppSupportApi() {
    // An app that is not installed supports nothing, whatever its API flag says.
    return isWXAppInstalled() && platform::OutsideApps::supportsApi(platform::OutsideApp::Chat);
}

// The record's one line for a share, which scripts search for texts. The scene comes first, and
// the first kind of content that fits ends the line.
std::string SendMessageToWXReq::describe() const {
    std::string line = "scene=" + std::to_string(scene);
    // A text request, or one without a message, is described by its text alone.
    if (bText || !message) return line + " text=" + outsideQuoted(text);
    line += " title=" + outsideQuoted(message->title) + " description=" + outsideQuoted(message->description) +
            " thumb=" + outsideBytes(message->thumbData);
    if (auto page = std::dynamic_pointer_cast<WXWebpageObject>(message->mediaObject)) return line + " webpage=" + page->webpageUrl;
    if (auto image = std::dynamic_pointer_cast<WXImageObject>(message->mediaObject)) {
        // Image data wins over an image address when both are set, and "none" marks an image
        // object with neither.
        if (image->imageData) return line + " image=" + outsideBytes(image->imageData);
        return line + " image=" + (image->imageUrl.empty() ? std::string("none") : image->imageUrl);
    }
    return line + " media=none";
}

bool WXApi::sendReq(const std::shared_ptr<BaseReq>& request) {
    // Copied once, because the return function below needs the id the payment was started with,
    // even if the app registers again meanwhile.
    const std::string appId = outsideSdkState()->wechatAppId;
    if (auto message = std::dynamic_pointer_cast<SendMessageToWXReq>(request)) {
        // A request must be either marked as text or carry a message. An incomplete one is only
        // written to the journal and never becomes a share record.
        if (appId.empty() || (!message->bText && !message->message)) {
            outsideJournal("wechat", "sendReq", "not sent");
            return false;
        }
        outsideJournal("wechat", "sendReq", "message");
        platform::ShareHandover handover;
        handover.channel = "wechat";
        handover.request = message->describe();
        // Called even when the chat app is missing or lacks the API, so the attempt is recorded;
        // the result returned below tells the caller whether the app could take it.
        platform::OutsideApps::shareHandOver(std::move(handover), platform::OutsideApp::Chat);
        return isWXAppSupportApi();
    }
    auto pay = std::dynamic_pointer_cast<PayReq>(request);
    // Unlike a share, a payment without the app stops here and leaves no hand-over record. A
    // request that is null or of another type ends here as well.
    if (!pay || appId.empty() || !isWXAppInstalled()) {
        outsideJournal("wechat", "sendReq", "not sent");
        return false;
    }
    outsideJournal("wechat", "sendReq", "pay");
    platform::PayHandover handover;
    handover.channel = "weixin";
    // The signature is not part of the recorded data. The amount stays empty because a PayReq
    // names none; the prepay id is what identifies the order.
    handover.orderData = "partnerid=" + pay->partnerId + "&prepayid=" + pay->prepayId + "&noncestr=" + pay->nonceStr +
                         "&timestamp=" + std::to_string(pay->timeStamp) + "&package=" + pay->package;
    handover.reference = pay->prepayId;
    platform::OutsideApps::handOver(std::move(handover), platform::OutsideApp::Chat, [appId](platform::PayOutcome outcome) {
        const char* code = outcome == platform::PayOutcome::Paid ? "0" : outcome == platform::PayOutcome::Cancelled ? "-2" : "-1";
        outsideOpenAppURL(appId + "://pay/?errCode=" + code);
    });
    return true;
}

std::string WXApi::registeredAppId() { return outsideSdkState()->wechatAppId; }
std::string WXApi::registeredDescription() { return outsideSdkState()->wechatDescription; }
int WXApi::registrationCount() { return outsideSdkState()->wechatRegistrations; }

bool WeiboSDK::registerApp(const std::string& appKey) {
    outsideSdkState()->weiboAppKey = appKey;
    outsideJournal("weibo", "registerApp");
    return !appKey.empty();
}

bool WeiboSDK::handleOpenURL(const std::shared_ptr<NSURL>& url, WeiboSDKDelegate* delegate) {
    auto state = outsideSdkState();
    if (state->weiboAppKey.empty() || outsideScheme(url) != "wb" + state->weiboAppKey) return false;
    const std::string host = url->host().value_or("");
    outsideJournal("weibo", "handleOpenURL", host);
    // The URL is ours, so it is reported as handled, but there is nobody to build a response for.
    if (!delegate) return true;
    if (host == "request") {
        delegate->didReceiveWeiboRequest(std::make_shared<WBBaseRequest>());
        return true;
    }
    // An unknown host is also taken, without telling the delegate anything.
    if (host != "response") return true;
    const ValueDictionary items = outsideQueryItems(url);
    // The "kind" item selects the response type. Missing items become empty texts, so an
    // authorisation without a token still reaches the delegate, with empty fields.
    const std::string kind = items["kind"].stringValue().value_or("");
    std::shared_ptr<WBBaseResponse> response;
    if (kind == "send") {
        response = std::make_shared<WBSendMessageToWeiboResponse>();
    } else if (kind == "authorize") {
        auto authorize = std::make_shared<WBAuthorizeResponse>();
        authorize->accessToken = items["accessToken"].stringValue().value_or("");
        authorize->userID = items["userID"].stringValue().value_or("");
        response = authorize;
    } else {
        response = std::make_shared<WBBaseResponse>();
    }
    // Set after the type is chosen, so all three kinds carry it; a URL without a statusCode reads
    // as 0.
    response->statusCode = outsideQueryCode(items, "statusCode");
    delegate->didReceiveWeiboResponse(response);
    return true;
}

bool WeiboSDK::isWeiboAppInstalled() { return platform::OutsideApps::isInstalled(platform::OutsideApp::Microblog); }

std::shared_ptr<WBSendMessageToWeiboRequest> WBSendMessageToWeiboRequest::requestWithMessage(
    const std::shared_ptr<WBMessageObject>& message) {
    // A null message is accepted here; sendRequest is where such a request is turned away.
    auto request = alloc<WBSendMessageToWeiboRequest>();
    request->message = message;
    return request;
}

std::string WBSendMessageToWeiboRequest::describe() const {
    // The same shape as for an empty post, so a record line always has both fields.
    if (!message) return "text=\"\" image=none";
    return "text=" + outsideQuoted(message->text) +
           " image=" + (message->imageObject ? outsideBytes(message->imageObject->imageData) : std::string("none"));
}

bool WeiboSDK::sendRequest(const std::shared_ptr<WBBaseRequest>& request) {
    auto send = std::dynamic_pointer_cast<WBSendMessageToWeiboRequest>(request);
    // The cast also turns away null and other request types. None of these cases reaches the share
    // list; the journal notes them as "not sent".
    if (!send || !send->message || outsideSdkState()->weiboAppKey.empty()) {
        outsideJournal("weibo", "sendRequest", "not sent");
        return false;
    }
    outsideJournal("weibo", "sendRequest", "message");
    platform::ShareHandover handover;
    handover.channel = "weibo";
    handover.request = send->describe();
    // Records the post whether or not the app is installed, so a script can see an attempt that
    // stayed in the app.
    platform::OutsideApps::shareHandOver(std::move(handover), platform::OutsideApp::Microblog);
    return isWeiboAppInstalled();
}

std::string WeiboSDK::registeredAppKey() { return outsideSdkState()->weiboAppKey; }

void BestpaySDK::processOrderWithPaymentResult(const std::shared_ptr<NSURL>& url, StandbyCallback callback) {
    // Counts each call, even one without a callback. A null URL is allowed and gives the callback
    // an empty dictionary.
    ++outsideSdkState()->bestpayProcessed;
    outsideJournal("bestpay", "processOrderWithPaymentResult");
    if (callback) callback(outsideQueryItems(url));
}

int BestpaySDK::processedCount() { return outsideSdkState()->bestpayProcessed; }

void BestpaySDK::payWithOrder(const std::shared_ptr<BestpayNativeModel>& order, const std::shared_ptr<UIViewController>&,
                              StandbyCallback) {
    // Without an order nothing is recorded or journalled.
    if (!order) return;
    outsideJournal("bestpay", "payWithOrder");
    platform::PayHandover handover;
    handover.channel = "ezhifu";
    handover.orderData = order->orderInfo;
    // For "MERCHANTID=1&ORDERSEQ=KP000003&ORDERAMOUNT=5.00" the reference is KP000003 and the
    // amount 5.00. A field missing from the order leaves its part of the record empty.
    handover.reference = outsideOrderField(order->orderInfo, "ORDERSEQ");
    handover.amount = outsideOrderField(order->orderInfo, "ORDERAMOUNT");
    const std::string scheme = order->scheme;
    platform::OutsideApps::handOver(std::move(handover), platform::OutsideApp::Wallet, [scheme](platform::PayOutcome outcome) {
        const char* status = outcome == platform::PayOutcome::Paid ? "00" : outcome == platform::PayOutcome::Cancelled ? "01" : "02";
        if (!scheme.empty()) outsideOpenAppURL(scheme + "://pay?resultStatus=" + status);
    });
}

std::shared_ptr<AlipaySDK> AlipaySDK::defaultService() { return platform::Singleton<AlipaySDK>::shared(); }

void AlipaySDK::payOrder(const std::string& orderString, const std::string& scheme, CompletionBlock callback) {
    // Kept only as a note of the last call: the result below goes to the block and does not use
    // the scheme.
    lastScheme_ = scheme;
    outsideJournal("alipay", "payOrder");
    platform::PayHandover handover;
    handover.channel = "alipay";
    handover.orderData = orderString;
    handover.reference = outsideOrderField(orderString, "out_trade_no");
    handover.amount = outsideOrderField(orderString, "total_fee");
    // The block is moved into the return function because it must outlive this call: the outcome
    // may play after a delay or a tap.
    platform::OutsideApps::handOver(std::move(handover), platform::OutsideApp::PayApp,
                                    [callback = std::move(callback)](platform::PayOutcome outcome) {
                                        ValueDictionary result;
                                        const char* status = outcome == platform::PayOutcome::Paid        ? "9000"
                                                             : outcome == platform::PayOutcome::Cancelled ? "6001"
                                                                                                          : "4000";
                                        // The status is a text and not a number, so a caller must
                                        // compare strings such as "9000". The memo is present but
                                        // empty for each outcome.
                                        result.set("resultStatus", std::string(status));
                                        result.set("memo", std::string());
                                        if (callback) callback(result);
                                    });
}
