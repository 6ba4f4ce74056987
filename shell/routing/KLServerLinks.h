#pragma once
// Links that the operator's server hands the app (a carousel event's "url", a one-key ad's
// "ad_url", an entrance's "url", a startup page's "link_url", the boot ad's "ad_url", a banner's
// "url") are outside input: each is followed only to a destination its scheme suits.
//
// - Through the application's URL opening (the app's own URLs go to the router, web addresses
//   to the web page): http, https and "kelorusomi" only.
// - Into the in-app web page: http and https only (the page signs only its allow-listed hosts,
//   KLWebViewController::isKeloHost).
//
// Any other link (no scheme, "tel:", "javascript:", another app's scheme, an empty text) is
// ignored and logged. Main thread only.

#include <memory>
#include <string>
#include <string_view>

class KLWebViewController;

namespace KLServerLinks {

enum class Destination {
    ApplicationURL,  // UIApplication's openURL
    WebPage,         // the "WebView" storyboard's page
};

// Whether the link's scheme suits the destination (case does not matter).
bool allows(Destination destination, std::string_view link);

// Opens the link through the application's URL opening when allowed; true when it did.
bool openThroughApplication(std::string_view link);

// A new in-app web page (the initial scene of "WebView") given the link, or nullptr when the
// link is not allowed there. The caller pushes it.
std::shared_ptr<KLWebViewController> webPageFor(std::string_view link);

}  // namespace KLServerLinks
