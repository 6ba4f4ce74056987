#include <mutex>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/services/outside/BestpaySDK.h"
#include "platform/services/outside/WXApi.h"
#include "platform/services/outside/WeiboSDK.h"
#include "platform/services/system/ServiceJournal.h"
#include "platform/uikit/app/UIApplication.h"

namespace {

struct OutsideSdkState : NSObject {
    std::string wechatAppId;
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
    const std::string query = url ? url->query().value_or("") : std::string();
    std::size_t start = 0;
    while (start <= query.size() && !query.empty()) {
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string pair = query.substr(start, end - start);
        if (!pair.empty()) {
            const std::size_t eq = pair.find('=');
            items.set(pair.substr(0, eq), Value(eq == std::string::npos ? std::string() : pair.substr(eq + 1)));
        }
        start = end + 1;
    }
    return items;
}

std::string outsideScheme(const std::shared_ptr<NSURL>& url) { return url ? url->scheme().value_or("") : std::string(); }

// The source application the system names for a callback URL of each SDK.
std::string outsideSourceApplication(const std::string& scheme) {
    if (scheme.rfind("wx", 0) == 0) return "com.tencent.xin";
    if (scheme.rfind("wb", 0) == 0) return "com.sina.weibo";
    if (scheme == "ezfkelo") return "com.chinatelecom.bestpayclient";
    return {};
}

platform::DriverCommandResult outsideHookReturn(const std::vector<std::string>& args) {
    if (args.size() != 1) return platform::DriverCommandResult::failed("outside.return expects a URL");
    auto url = NSURL::URLWithString(args[0]);
    if (!url || outsideScheme(url).empty()) return platform::DriverCommandResult::failed("outside.return: not a URL with a scheme");
    const bool taken =
        UIApplication::sharedApplication()->openURLFromApplication(url, outsideSourceApplication(outsideScheme(url)));
    return platform::DriverCommandResult::done(taken ? "taken" : "refused");
}

[[maybe_unused]] const bool kOutsideSdkDriverHooks = platform::registerBootHook("OutsideSDKs.driverHooks", 0, [] {
    platform::registerDriverCommand("outside.return", "outside.return URL", outsideHookReturn);
});

}  // namespace

bool WXApi::registerApp(const std::string& appId) {
    auto state = outsideSdkState();
    state->wechatAppId = appId;
    ++state->wechatRegistrations;
    outsideJournal("wechat", "registerApp");
    return !appId.empty();
}

bool WXApi::handleOpenURL(const std::shared_ptr<NSURL>& url, WXApiDelegate* delegate) {
    auto state = outsideSdkState();
    if (state->wechatAppId.empty() || outsideScheme(url) != state->wechatAppId) return false;
    outsideJournal("wechat", "handleOpenURL", url->host().value_or(""));
    if (delegate) {
        const Value code = outsideQueryItems(url)["errCode"];
        delegate->onResp(code.string() ? std::atoi(code.string()->c_str()) : 0);
    }
    return true;
}

std::string WXApi::registeredAppId() { return outsideSdkState()->wechatAppId; }
int WXApi::registrationCount() { return outsideSdkState()->wechatRegistrations; }

bool WeiboSDK::registerApp(const std::string& appKey) {
    outsideSdkState()->weiboAppKey = appKey;
    outsideJournal("weibo", "registerApp");
    return !appKey.empty();
}

bool WeiboSDK::handleOpenURL(const std::shared_ptr<NSURL>& url) {
    auto state = outsideSdkState();
    if (state->weiboAppKey.empty() || outsideScheme(url) != "wb" + state->weiboAppKey) return false;
    outsideJournal("weibo", "handleOpenURL", url->host().value_or(""));
    return true;
}

std::string WeiboSDK::registeredAppKey() { return outsideSdkState()->weiboAppKey; }

void BestpaySDK::processOrderWithPaymentResult(const std::shared_ptr<NSURL>& url, StandbyCallback callback) {
    ++outsideSdkState()->bestpayProcessed;
    outsideJournal("bestpay", "processOrderWithPaymentResult");
    if (callback) callback(outsideQueryItems(url));
}

int BestpaySDK::processedCount() { return outsideSdkState()->bestpayProcessed; }
