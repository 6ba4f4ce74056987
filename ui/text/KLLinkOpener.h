#pragma once
// The one way a tapped link leaves the app's text views (the attributed label, the feed's
// selectable text and whatever else shows links): only http and https URLs (opened by the
// application), "tel:" numbers (through the call sheet, which asks before dialling) and the
// app's own scheme "kelorusomi" (opened by the application, which hands it to the router) are
// followed. Any other scheme (text messages, scripts, files, other apps) and text that is no
// URL are ignored. The scheme is the parsed URL's, compared without case.

#include <memory>
#include <string_view>

class NSURL;

namespace KLLinkOpener {

inline constexpr const char* kAppScheme = "kelorusomi";

// True when the link was handed on (whatever the application then made of it).
bool openLink(const std::shared_ptr<NSURL>& url);
// The text parsed as a URL first (a range of text a user tapped).
bool openLinkText(std::string_view text);

}  // namespace KLLinkOpener
