#pragma once
// The chat app's SDK as the app uses it here: registration with the app id, whether the chat
// app is installed and takes this SDK's requests, sending a payment or a message request, and
// the hand-back of the chat app's callback URLs (scheme = the app id). Calls are written to
// the service journal ("wechat" ...). A callback URL reaches the app through the
// application's open-URL path; the test side sends one with the driver hook
// "outside.return URL".
//
// A payment request goes to the chat app through the outside apps' hand-over (OutsideApps.h):
// the prepay id is the server's reference; the chat app comes back with
// "<app id>://pay/?errCode=N" (0 paid, -2 cancelled, -1 failed).
//
// A message request (a web page or an image, to a chat or to the timeline) goes through the
// share hand-over: it is recorded as one line (see describe) and, with the chat app
// installed, the app leaves. The chat app answers with "<app id>://share/?errCode=N" (0 sent,
// -2 cancelled, any other failed), handed to the delegate as a SendMessageToWXResp.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/NSData.h"

class NSURL;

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

// The shared web page of a message.
class WXWebpageObject : public NSObject {
public:
    std::string webpageUrl;
};

// The shared image of a message: its bytes, or else its address.
class WXImageObject : public NSObject {
public:
    std::optional<NSData> imageData;
    std::string imageUrl;
};

// What a message shows: title, description, a thumbnail, and the web page or image.
class WXMediaMessage : public NSObject {
public:
    std::string title;
    std::string description;
    std::optional<NSData> thumbData;
    // A WXWebpageObject or a WXImageObject.
    std::shared_ptr<NSObject> mediaObject;
};

// Where a message goes.
inline constexpr int WXSceneSession = 0;   // a chat
inline constexpr int WXSceneTimeline = 1;  // the timeline

class SendMessageToWXReq : public BaseReq {
public:
    bool bText = false;
    std::string text;
    std::shared_ptr<WXMediaMessage> message;
    int scene = WXSceneSession;

    // One line for the record: "scene=0 title=\"…\" description=\"…\" thumb=N webpage=URL",
    // "… image=N bytes", "… image=URL", "… image=none" or "… text=\"…\"" ("thumb=none" without
    // one; quotes and backslashes in texts escaped, line breaks as "\n").
    std::string describe() const;
};

// A response of the chat app: 0 success, -2 cancelled by the user, any other a failure.
class BaseResp : public NSObject {
public:
    int errCode = 0;
    std::string errStr;
    int type = 0;
};

class SendMessageToWXResp : public BaseResp {};
class PayResp : public BaseResp {};

// The receiver of the chat app's requests and responses.
class WXApiDelegate {
public:
    virtual ~WXApiDelegate() = default;
    virtual void onReq(const std::shared_ptr<BaseReq>& request) { (void)request; }
    virtual void onResp(const std::shared_ptr<BaseResp>& response) { (void)response; }
};

class WXApi {
public:
    static bool registerApp(const std::string& appId);
    // With the description the chat app shows for the app (kept until given again).
    static bool registerApp(const std::string& appId, const std::string& description);
    // True when the URL is the chat app's callback to this app (its scheme is the registered
    // app id); the delegate then gets the response ("errCode" of the query, 0 when absent): a
    // PayResp for the host "pay", a SendMessageToWXResp for "share", else a BaseResp.
    static bool handleOpenURL(const std::shared_ptr<NSURL>& url, WXApiDelegate* delegate);
    static std::string registeredAppId();
    static std::string registeredDescription();
    static int registrationCount();

    static bool isWXAppInstalled();
    static bool isWXAppSupportApi();
    // Whether the request went to the chat app: not without registration, without the chat
    // app or its API support (a message request is still recorded, the app staying), without
    // a message, or for a request this stand-in does not know.
    static bool sendReq(const std::shared_ptr<BaseReq>& request);
};
