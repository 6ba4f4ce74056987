/*
 * Finds the route for a URL by its host and calls it; registering a host again replaces its route.
 */
#include "shell/KLURLHandler.h"

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/text/NSString.h"

std::shared_ptr<KLURLHandler> KLURLHandler::standarHandler() { return platform::Singleton<KLURLHandler>::shared(); }

void KLURLHandler::registerHost(const std::string& host, Route route) { routes_[host] = std::move(route); }

bool KLURLHandler::handleURL(const std::shared_ptr<NSURL>& url) {
    // The scheme is compared without regard to case, and a missing one counts as empty and is
    // refused.
    if (!url || NSString::lowercaseString(url->scheme().value_or("")) != kAppURLScheme) return false;
    auto it = routes_.find(url->host().value_or(""));
    if (it == routes_.end()) return false;
    it->second(url);
    return true;
}
