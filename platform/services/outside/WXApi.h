#pragma once
// The chat app's SDK as the app uses it here: registration with the app id, whether the chat
// app is installed, sending a payment request, and the hand-back of the chat app's callback
// URLs (scheme = the app id). Calls are written to the service journal ("wechat" ...). A
// callback URL reaches the app through the application's open-URL path; the test side sends
// one with the driver hook "outside.return URL".
//
// A payment request goes to the chat app through the outside apps' hand-over (OutsideApps.h):
// the prepay id is the server's reference; the chat app comes back with
// "<app id>://pay/?errCode=N" (0 paid, -2 cancelled, -1 failed).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"

class NSURL;

// The receiver of the chat app's requests and responses.
class WXApiDelegate {
public:
    virtual ~WXApiDelegate() = default;
    virtual void onReq(const std::string& kind) { (void)kind; }
    virtual void onResp(int errCode) { (void)errCode; }
};

class BaseReq : public NSObject {
public:
    int type = 0;
    std::string openID;
};

// A payment request: the fields the server signed.
class PayReq : public BaseReq {
public:
    std::string partnerId;
    std::string prepayId;
    std::string nonceStr;
    std::uint32_t timeStamp = 0;
    std::string package;
    std::string sign;
};

class WXApi {
public:
    static bool registerApp(const std::string& appId);
    // True when the URL is the chat app's callback to this app (its scheme is the registered
    // app id); the delegate then gets the response ("errCode" of the query, 0 when absent).
    static bool handleOpenURL(const std::shared_ptr<NSURL>& url, WXApiDelegate* delegate);
    static std::string registeredAppId();
    static int registrationCount();

    static bool isWXAppInstalled();
    // Whether the request went to the chat app: not without registration, without the chat
    // app, or for a request this stand-in does not know (only payments here).
    static bool sendReq(const std::shared_ptr<BaseReq>& request);
};
