#pragma once
// The micro-blog SDK as the app uses it here: registration with the app key, whether the
// micro-blog app is installed, sending a post request (text and an image), and the hand-back
// of its callback URLs (scheme "wb" + the app key). Calls are written to the service journal
// ("weibo" ...).
//
// A send request goes through the outside apps' share hand-over (OutsideApps.h): recorded as
// one line (see describe) and, with the micro-blog app installed, the app leaves. The app
// answers with a callback URL, which the test side sends with "outside.return URL":
//   "wb<key>://response?kind=send&statusCode=N"        a WBSendMessageToWeiboResponse
//   "wb<key>://response?kind=authorize&statusCode=N&accessToken=T&userID=U"
//                                                      a WBAuthorizeResponse
//   "wb<key>://response?statusCode=N"                  a WBBaseResponse
//   "wb<key>://request"                                a WBBaseRequest to the delegate
// statusCode: 0 success, -1 cancelled by the user, any other a failure (0 when absent).

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/NSData.h"

class NSURL;

class WBImageObject : public NSObject {
public:
    std::optional<NSData> imageData;
};

class WBMessageObject : public NSObject {
public:
    std::string text;
    std::shared_ptr<WBImageObject> imageObject;
};

class WBBaseRequest : public NSObject {};

class WBSendMessageToWeiboRequest : public WBBaseRequest {
public:
    static std::shared_ptr<WBSendMessageToWeiboRequest> requestWithMessage(const std::shared_ptr<WBMessageObject>& message);
    std::shared_ptr<WBMessageObject> message;

    // One line for the record: "text=\"…\" image=N bytes" (or "image=none"; texts escaped as
    // the chat app's SDK escapes them).
    std::string describe() const;
};

class WBBaseResponse : public NSObject {
public:
    int statusCode = 0;
};

class WBSendMessageToWeiboResponse : public WBBaseResponse {};

class WBAuthorizeResponse : public WBBaseResponse {
public:
    std::string userID;
    std::string accessToken;
};

class WeiboSDKDelegate {
public:
    virtual ~WeiboSDKDelegate() = default;
    virtual void didReceiveWeiboRequest(const std::shared_ptr<WBBaseRequest>& request) { (void)request; }
    virtual void didReceiveWeiboResponse(const std::shared_ptr<WBBaseResponse>& response) { (void)response; }
};

class WeiboSDK {
public:
    static bool registerApp(const std::string& appKey);
    // True when the URL is the micro-blog app's callback to this app; the delegate (when
    // given) then gets the request or response the URL carries.
    static bool handleOpenURL(const std::shared_ptr<NSURL>& url, WeiboSDKDelegate* delegate = nullptr);
    static std::string registeredAppKey();

    static bool isWeiboAppInstalled();
    // Whether the request went to the micro-blog app: not without registration, without the
    // app (the request is still recorded, the app staying) or without a message.
    static bool sendRequest(const std::shared_ptr<WBBaseRequest>& request);
};
