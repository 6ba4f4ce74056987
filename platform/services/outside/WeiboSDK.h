#pragma once
// The micro-blog SDK as the app uses it here: registration with the app key and the hand-back
// of its callback URLs (scheme "wb" + the app key). Calls are written to the service journal
// ("weibo" ...).

#include <memory>
#include <string>

class NSURL;

class WeiboSDK {
public:
    static bool registerApp(const std::string& appKey);
    static bool handleOpenURL(const std::shared_ptr<NSURL>& url);
    static std::string registeredAppKey();
};
