/*
 * Registers both sharing SDKs with keys read from the app's Info.plist, and offers an incoming URL
 * to each in turn.
 */
#include "social/TarvelSNS.h"

#include "platform/foundation/bundle/NSBundle.h"
#include "platform/services/outside/WXApi.h"
#include "platform/services/outside/WeiboSDK.h"

namespace {

std::string tarvelSnsInfo(const char* key) {
    // Without a string under the key, registration goes ahead with empty text.
    return NSBundle::mainBundle()->objectForInfoDictionaryKey(key).stringValue().value_or("");
}

}  // namespace

void TarvelSNS::startup() {
    WXApi::registerApp(tarvelSnsInfo("KeloWeChatAppId"));
    WeiboSDK::registerApp(tarvelSnsInfo("KeloWeiboAppKey"));
}

bool TarvelSNS::handleOpenURL(const std::shared_ptr<NSURL>& url) {
    if (WXApi::handleOpenURL(url, nullptr)) return true;
    return WeiboSDK::handleOpenURL(url);
}
