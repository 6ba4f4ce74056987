/*
 * Decides by the lower-cased scheme where a tapped link goes: to the application, to the call
 * sheet, or nowhere. The URL itself is passed on unchanged.
 */
#include "ui/text/KLLinkOpener.h"

#include <string>

#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/text/NSString.h"
#include "platform/uikit/app/UIApplication.h"
#include "ui/KLPhoneCall.h"

namespace KLLinkOpener {

bool openLink(const std::shared_ptr<NSURL>& url) {
    if (!url) return false;
    const auto scheme = url->scheme();
    if (!scheme) return false;
    const std::string lower = NSString::lowercaseString(*scheme);
    if (lower == "http" || lower == "https" || lower == kAppScheme) {
        UIApplication::sharedApplication()->openURL(url);
        return true;
    }
    if (lower == "tel") {
        std::string number = url->absoluteString().substr(scheme->size() + 1);
        if (NSString::hasPrefix(number, "//")) number.erase(0, 2);
        KLPhoneCall::onlyCall(NSString::stringByRemovingPercentEncoding(number).value_or(number));
        return true;
    }
    return false;
}

bool openLinkText(std::string_view text) { return openLink(NSURL::URLWithString(text)); }

}  // namespace KLLinkOpener
