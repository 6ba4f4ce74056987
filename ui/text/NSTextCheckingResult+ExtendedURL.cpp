/*
 * Turns a text-checking result into the URL to open, choosing by result type; a null return means
 * there is nothing to open.
 */
#include "ui/text/NSTextCheckingResult+ExtendedURL.h"

#include <string>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/text/NSString.h"

namespace NSTextCheckingResult_ExtendedURL {

std::shared_ptr<NSURL> extendedURL(const NSTextCheckingResult& result) {
    switch (result.resultType()) {
        case NSTextCheckingTypeAddress: {
            // Reads the version as a number: "9.1" gives 9.1 and takes the newer key.
            const bool modern = NSString::floatValue(platform::settings().systemVersion) >= 6;
            const Value host = NSBundle::mainBundle()->objectForInfoDictionaryKey(
                modern ? "KeloAddressMapHost" : "KeloAddressMapHostBeforeIOS6");
            const std::string* hostText = host.string();
            // Without a text setting for the host no address URL can be built.
            if (!hostText) return nullptr;
            std::string query;
            for (const auto& [key, value] : result.addressComponents()) {
                // Commas go between values: "Main St" and "Springfield" give "Main
                // St,Springfield".
                if (!query.empty()) query += ',';
                // A value that is not text is written as its description.
                query += value.string() ? *value.string() : value.description();
            }
            return NSURL::URLWithString("http://" + *hostText + "/maps?q=" + query);
        }
        case NSTextCheckingTypePhoneNumber:
            return NSURL::URLWithString("tel:" + NSString::stringByReplacingOccurrencesOfString(result.phoneNumber(), " ", ""));
        default:
            return result.URL().empty() ? nullptr : NSURL::URLWithString(result.URL());
    }
}

}  // namespace NSTextCheckingResult_ExtendedURL
