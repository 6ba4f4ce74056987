#pragma once
// The router of the app's own URLs (scheme "kelorusomi"): the host names the route, the query
// carries its values. Routes are registered by host by the subsystems that own their screens;
// a URL of another scheme, or a host without a route, does nothing (false).

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"

class NSURL;

inline constexpr const char* kAppURLScheme = "kelorusomi";

class KLURLHandler : public NSObject {
public:
    using Route = std::function<void(const std::shared_ptr<NSURL>& url)>;

    static std::shared_ptr<KLURLHandler> standarHandler();

    void registerHost(const std::string& host, Route route);
    bool hasRoute(const std::string& host) const { return routes_.count(host) > 0; }
    // Routes the URL; false when it is not the app's or no route has its host.
    bool handleURL(const std::shared_ptr<NSURL>& url);

private:
    std::map<std::string, Route> routes_;
};
