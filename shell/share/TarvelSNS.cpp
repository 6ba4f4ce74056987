/*
 * Registers the app with both sharing SDKs and is the delegate they report to. A callback URL
 * enters through handleOpenURL; the SDK it belongs to then calls back into the shared instance,
 * which shows the success notice or keeps the access token.
 */
#include "shell/share/TarvelSNS.h"

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "ui/overlays/KLNotifyView.h"

namespace {

std::string tarvelSnsInfo(const char* key) {
    // A missing or non-text entry becomes an empty string, so registration still runs.
    return NSBundle::mainBundle()->objectForInfoDictionaryKey(key).stringValue().value_or("");
}

}  // namespace

std::shared_ptr<TarvelSNS> TarvelSNS::sharedInstance() { return platform::Singleton<TarvelSNS>::shared(); }

void TarvelSNS::startup() {
    sharedInstance();
    WXApi::registerApp(tarvelSnsInfo("KeloWeChatAppId"), kTarvelSNSAppDescription);
    WeiboSDK::registerApp(tarvelSnsInfo("KeloWeiboAppKey"));
}

bool TarvelSNS::handleOpenURL(const std::shared_ptr<NSURL>& url) {
    auto sns = sharedInstance();
    // The SDKs get a raw pointer; the local `sns` keeps the instance alive during both calls.
    if (WXApi::handleOpenURL(url, sns.get())) return true;
    return WeiboSDK::handleOpenURL(url, sns.get());
}

void TarvelSNS::onResp(const std::shared_ptr<BaseResp>& response) {
    if (std::dynamic_pointer_cast<SendMessageToWXResp>(response) && response->errCode == 0) {
        KLNotifyView::showMessage(kTarvelSNSShareSucceeded);
    }
}

// The delegate interface asks for this method; incoming requests are ignored.
void TarvelSNS::didReceiveWeiboRequest(const std::shared_ptr<WBBaseRequest>&) {}

void TarvelSNS::didReceiveWeiboResponse(const std::shared_ptr<WBBaseResponse>& response) {
    if (std::dynamic_pointer_cast<WBSendMessageToWeiboResponse>(response)) {
        if (response->statusCode == 0) KLNotifyView::showMessage(kTarvelSNSShareSucceeded);
        return;
    }
    if (auto authorize = std::dynamic_pointer_cast<WBAuthorizeResponse>(response)) wbtoken_ = authorize->accessToken;
}
