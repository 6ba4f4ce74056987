/*
 * Sorts links by scheme before anything opens them. Both public openers go through serverLinkURL,
 * which asks allows and logs a refusal, so a new destination needs its rule in allows and its
 * wording in that log line.
 */
#include "shell/routing/KLServerLinks.h"

#include "platform/foundation/logging/Log.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/text/NSString.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "shell/routing/KLURLHandler.h"
#include "shell/routing/KLWebViewController.h"

namespace KLServerLinks {

namespace {

// An empty link, one NSURL cannot parse and one without a scheme all give an empty string, which
// matches none of the schemes in allows.
std::string serverLinkScheme(std::string_view link) {
    auto url = link.empty() ? nullptr : NSURL::URLWithString(link);
    auto scheme = url ? url->scheme() : std::nullopt;
    return scheme ? NSString::lowercaseString(*scheme) : std::string();
}

std::shared_ptr<NSURL> serverLinkURL(Destination destination, std::string_view link) {
    if (allows(destination, link)) return NSURL::URLWithString(link);
    // The link itself may carry a user's data; its scheme is enough to tell what was refused.
    platform::log::warn("server link ignored: scheme \"{}\" is not followed to {}", serverLinkScheme(link),
                        destination == Destination::WebPage ? "the web page" : "the URL opening");
    return nullptr;
}

}  // namespace

bool allows(Destination destination, std::string_view link) {
    const std::string scheme = serverLinkScheme(link);
    return scheme == "http" || scheme == "https" || (destination == Destination::ApplicationURL && scheme == kKLAppURLScheme);
}

// A true result means the URL was handed to openURL; it says nothing of what became of it there.
bool openThroughApplication(std::string_view link) {
    auto url = serverLinkURL(Destination::ApplicationURL, link);
    auto app = UIApplication::sharedApplication();
    if (!url || !app) return false;
    app->openURL(url);
    return true;
}

std::shared_ptr<KLWebViewController> webPageFor(std::string_view link) {
    if (!serverLinkURL(Destination::WebPage, link)) return nullptr;
    auto storyboard = UIStoryboard::storyboardWithName(KLWebViewController::kStoryboardName, nullptr);
    // A missing storyboard, or an initial scene of another class, ends as nullptr here, so callers
    // must check the page even for an allowed link.
    auto page = std::dynamic_pointer_cast<KLWebViewController>(storyboard ? storyboard->instantiateInitialViewController() : nullptr);
    if (page) page->setWebUrl(std::string(link));
    return page;
}

}  // namespace KLServerLinks
