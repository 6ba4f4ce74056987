/*
 * Returns the bundle's fixed user agent when it is a non-empty text, and otherwise builds one from
 * the device's model, system name and version.
 */
#include "platform/services/device/WebViewUserAgent.h"

#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/text/NSString.h"
#include "platform/services/device/DeviceInfo.h"

namespace platform {

std::string webViewUserAgent() {
    const Value& fixed = NSBundle::mainBundle()->objectForInfoDictionaryKey("KeloWebViewUserAgent");
    if (fixed.string() && !fixed.string()->empty()) return *fixed.string();
    // The platform part of a user agent writes versions with underscores: "9.3.5" becomes "9_3_5".
    std::string version = NSString::stringByReplacingOccurrencesOfString(device::systemVersion(), ".", "_");
    return NSString::stringWithFormat(
        "Mozilla/5.0 (%@; CPU %@ %@ like Mac OS X) AppleWebKit/601.1.46 (KHTML, like Gecko) Mobile/13B143",
        device::model(), device::systemName(), version);
}

}  // namespace platform
