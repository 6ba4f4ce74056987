#pragma once
// The chat app's SDK as the app uses it here: registration with the app id and the hand-back
// of the chat app's callback URLs (scheme = the app id). Calls are written to the service
// journal ("wechat" ...). A callback URL reaches the app through the application's open-URL
// path; the test side sends one with the driver hook "outside.return URL".

#include <memory>
#include <string>

class NSURL;

// The receiver of the chat app's requests and responses.
class WXApiDelegate {
public:
    virtual ~WXApiDelegate() = default;
    virtual void onReq(const std::string& kind) { (void)kind; }
    virtual void onResp(int errCode) { (void)errCode; }
};

class WXApi {
public:
    static bool registerApp(const std::string& appId);
    // True when the URL is the chat app's callback to this app (its scheme is the registered
    // app id); the delegate then gets the response ("errCode" of the query, 0 when absent).
    static bool handleOpenURL(const std::shared_ptr<NSURL>& url, WXApiDelegate* delegate);
    static std::string registeredAppId();
    static int registrationCount();
};
