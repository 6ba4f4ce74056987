/*
 * Turns a URL and a length bound into one running GET on the shared URL session, with the length
 * and status limits set on the request itself. The same check guards the load and answers the
 * public question, so the two cannot disagree. Refusals and replies pass through one lambda that
 * queues the completion, so a refused URL reports later too, not inside the call.
 */
#include "platform/services/webimage/MediaLoader.h"

#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/net/NSURLRequest.h"
#include "platform/foundation/net/NSURLSession.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/text/NSString.h"

namespace platform {

namespace {

NSURLPtr loadableMediaURL(const std::string& url) {
    // Empty text is refused before the parser sees it; text without a scheme is refused on the
    // next line.
    auto parsed = url.empty() ? nullptr : NSURL::URLWithString(url);
    if (!parsed || !parsed->scheme()) return nullptr;
    const std::string scheme = NSString::lowercaseString(*parsed->scheme());
    if (scheme != "http" && scheme != "https") return nullptr;
    return parsed;
}

}  // namespace

bool MediaLoader::isLoadableURL(const std::string& url) { return loadableMediaURL(url) != nullptr; }

std::shared_ptr<NSURLSessionDataTask> MediaLoader::load(const std::string& url, std::uint64_t maximumLength,
                                                        Completion completion) {
    // Holds its own copy of the completion, which therefore outlives this call. The inner lambda
    // is mutable because a const capture would turn the move of the body into a copy.
    auto deliver = [completion](std::optional<NSData> data, NSErrorPtr error) {
        dispatch_async(dispatch_get_main_queue(), [completion, data = std::move(data), error]() mutable {
            if (completion) completion(std::move(data), error);
        });
    };
    auto nsurl = loadableMediaURL(url);
    if (!nsurl) {
        deliver(std::nullopt, NSError::errorWithDomain(NSURLErrorDomain, NSURLErrorUnsupportedURL,
                                                       "Only http and https media can be loaded"));
        return nullptr;
    }
    auto request = NSMutableURLRequest::requestWithURL(nsurl);
    request->setHTTPMethod("GET");
    request->limitAsMediaDownload(maximumLength);
    auto task = NSURLSession::sharedSession()->dataTaskWithRequest(
        request, [deliver](std::optional<NSData> data, const NSHTTPURLResponsePtr&, const NSErrorPtr& error) {
            if (error) {
                deliver(std::nullopt, error);
            } else {
                // A reply without a body becomes empty data, so success always carries a value and
                // a null error.
                deliver(data ? std::move(data) : NSData(), nullptr);
            }
        });
    task->resume();
    return task;
}

}  // namespace platform
