#pragma once
// Errors of URL loading: NSURLErrorDomain codes with a description and the failing URL.

#include <string>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/net/NSURL.h"

enum : long {
    NSURLErrorUserCancelledAuthentication = -1012,
};

namespace platform {

// An NSURLErrorDomain error for `code`; `detail` (the transport's own words) goes to the
// user info as the underlying reason, never with request bodies or header values.
NSErrorPtr urlError(long code, const NSURLPtr& failingURL, const std::string& detail = {});
// The description a phone gives for a code, in the device's language (settings'
// localeIdentifier: Chinese for "zh...", else English), e.g. "请求超时。". `host` fills the
// untrusted certificate's text.
std::string urlErrorDescription(long code, const std::string& host = {});

}  // namespace platform
