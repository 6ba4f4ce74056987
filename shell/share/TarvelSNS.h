#pragma once
// The app's front to the outside sharing apps, one for the whole run: registration with the
// chat app's and the micro-blog's SDKs at start-up (keys from Info.plist), their callback URLs
// handed back to them, and the result: "分享成功" when a channel reports a sent share; a
// failed, cancelled or refused share shows nothing. The micro-blog's authorisation answer
// leaves its access token in `wbtoken`.

#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/services/outside/WXApi.h"
#include "platform/services/outside/WeiboSDK.h"

class NSURL;

inline constexpr const char* kTarvelSNSShareSucceeded = "分享成功";
// What the chat app shows for the app.
inline constexpr const char* kTarvelSNSAppDescription = "可洛拼车";

class TarvelSNS : public NSObject, public WXApiDelegate, public WeiboSDKDelegate {
public:
    static std::shared_ptr<TarvelSNS> sharedInstance();

    // Creates the shared instance and registers with both SDKs.
    static void startup();
    // Offers the URL to the chat app's SDK, then to the micro-blog's, with the shared instance
    // as their delegate; whether the last SDK asked took it.
    static bool handleOpenURL(const std::shared_ptr<NSURL>& url);

    const std::string& wbtoken() const { return wbtoken_; }

    void onResp(const std::shared_ptr<BaseResp>& response) override;
    void didReceiveWeiboRequest(const std::shared_ptr<WBBaseRequest>& request) override;
    void didReceiveWeiboResponse(const std::shared_ptr<WBBaseResponse>& response) override;

private:
    std::string wbtoken_;
};
