#pragma once
// The plain loader of media: one GET of a picture or a voice note by URL, for the features
// that fetch media themselves (the image download facility counts its bodies as they arrive
// and loads them itself, with the same request). Only http and https URLs
// are loaded (any other scheme, or text that is no URL, fails at once without a request); the
// request goes straight to the URL session, so it carries none of the API client's headers;
// the reply must be 2xx and at most the caller's bound in length. Exactly one completion, on
// the main queue, after the call returned: the body, or an error (the URL loading system's
// codes: -1002 for a refused scheme, -1011 for a status outside 2xx, -1103 for a body over
// the bound).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/values/NSData.h"

class NSURLSessionDataTask;

namespace platform {

class MediaLoader {
public:
    // The body is handed over (moved), never copied: a picture's may be many MiB.
    using Completion = std::function<void(std::optional<NSData> data, const NSErrorPtr& error)>;

    // The running load (cancel it to drop the reply: the completion then reports -999), or
    // nullptr when the URL was refused.
    static std::shared_ptr<NSURLSessionDataTask> load(const std::string& url, std::uint64_t maximumLength,
                                                      Completion completion);
    // An http or https URL (scheme without case).
    static bool isLoadableURL(const std::string& url);
};

}  // namespace platform
