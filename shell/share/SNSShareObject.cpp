/*
 * Holds what is shared and turns it into the message objects of the two SDKs. Two asynchronous
 * requests feed it: setUrl asks for a short address, guarded by a generation counter, and
 * fetchImage brings the image bytes, guarded by `fetching_`. Both capture the object weakly, so it
 * may be destroyed while either is pending. Every end of a fetch goes through finishFetch, which
 * stores the result and releases the waiting callers. The builders only read what has arrived, so
 * when needsImageFetch says yes they belong after fetchImage's callback.
 */
#include "shell/share/SNSShareObject.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/api/HttpClient.h"
#include "core/api/KLServerConfig.h"
#include "core/api/NSDictionary+URLEncoding.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/net/NSURLSession.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/outside/WXApi.h"
#include "platform/services/outside/WeiboSDK.h"
#include "platform/services/webimage/MediaLoader.h"
#include "shell/routing/KLWebViewController.h"
#include "ui/media/UIImage+Size.h"

namespace {

bool shareHasData(const std::optional<NSData>& data) { return data && data->length() > 0; }

bool shareHasText(const std::optional<std::string>& text) { return text && !text->empty(); }

// Requires a scheme and a non-empty host. The scheme is compared in lower case, so "HTTPS" passes
// too.
bool shareIsWebURL(const std::string& text, bool allowHttp) {
    auto url = text.empty() ? nullptr : NSURL::URLWithString(text);
    if (!url || !url->scheme() || url->host().value_or("").empty()) return false;
    const std::string scheme = NSString::lowercaseString(*url->scheme());
    return scheme == "https" || (allowHttp && scheme == "http");
}

bool shareIsLoopbackHost(const std::string& host) { return host == "127.0.0.1" || host == "localhost" || host == "::1"; }

// Scaled in both dimensions by limit ÷ size and encoded as JPEG at full quality; nothing when
// the bytes are no image.
std::optional<NSData> shareReduced(const NSData& data, std::size_t limit) {
    auto image = UIImage::imageWithData(data);
    if (!image) return std::nullopt;
    // Callers come here only above the limit, so the factor is below 1 and the divisor is not
    // zero. 64000 bytes against a limit of 32000 give 0.5: both sides halve and a quarter of the
    // pixels remain.
    auto scaled = UIImage_Size::resizeImage(image, static_cast<CGFloat>(limit) / static_cast<CGFloat>(data.length()));
    return scaled ? UIImageJPEGRepresentation(scaled, 1.0) : std::nullopt;
}

}  // namespace

SNSShareObject::~SNSShareObject() {
    // The completion handler holds the object weakly, so after this point nobody would use the
    // bytes.
    if (fetchTask_) fetchTask_->cancel();
}

void SNSShareObject::setUrl(std::string url) {
    url_ = std::move(url);
    // The old short form belongs to the old address and must not outlive it.
    shortUrl_.reset();
    // Raised even for an empty address, so that a pending answer is dropped then as well. With
    // address A as generation 1 and B as 2, a late answer for A compares 1 with 2 and is ignored.
    const unsigned generation = ++shortenerGeneration_;
    if (url_.empty()) return;
    ValueDictionary form;
    form.set("url", KLWebViewController::unsignedAddress(url_));
    std::weak_ptr<SNSShareObject> weak = weakSelf<SNSShareObject>();
    HttpClient::post(shortenerAddress(), NSData::fromString(NSDictionary_URLEncoding::encodeString(form)),
                     [weak, generation](const NSErrorPtr&, const std::optional<NSData>& data) {
                         auto me = weak.lock();
                         if (!me || me->shortenerGeneration_ != generation) return;
                         if (auto tiny = shortUrlFromAnswer(data)) me->shortUrl_ = std::move(tiny);
                     });
}

std::string SNSShareObject::shortenerAddress() {
    std::string host = KLServerConfig::ShortUrlHost();
    while (!host.empty() && host.back() == '/') host.pop_back();
    auto url = NSURL::URLWithString(host);
    if (url && url->scheme() && NSString::lowercaseString(*url->scheme()) == "http" &&
        !shareIsLoopbackHost(url->host().value_or(""))) {
        // Cuts the four letters of "http" and keeps everything from "://" on, so a port or path in
        // the setting survives.
        host = "https" + host.substr(4);
    }
    return host + "/create.php";
}

std::optional<std::string> SNSShareObject::shortUrlFromAnswer(const std::optional<NSData>& answer) {
    if (!answer) return std::nullopt;
    const auto json = platform::parseJson(*answer);
    if (!json || !json->is_object()) return std::nullopt;
    const auto tiny = json->find("tinyurl");
    // The type is checked first because get<std::string>() throws on a value that is not a string.
    if (tiny == json->end() || !tiny->is_string()) return std::nullopt;
    const std::string text = tiny->get<std::string>();
    if (!shareIsWebURL(text, true)) {
        platform::log::info("share: the shortener's answer is not a web address; the full address stays");
        return std::nullopt;
    }
    return text;
}

// Image data set by the caller wins over the address. Without a page address the chat app gets an
// image message that can carry `imgUrl` itself, so no bytes are needed; the micro-blog's image
// object is filled with bytes only. The answer stays true after a fetch, and fetchImage then calls
// back with the kept result.
bool SNSShareObject::needsImageFetch(SNSShareChannel channel) const {
    if (shareHasData(imgData_) || !shareHasText(imgUrl_)) return false;
    return channel == SNSShareChannel::Weibo || !url_.empty();
}

void SNSShareObject::fetchImage(std::function<void()> done) {
    // Queued before any check, so a caller arriving during a running fetch is released together
    // with the first one.
    if (done) fetchWaiters_.push_back(std::move(done));
    if (fetching_) return;
    if (fetched_done_ || !shareHasText(imgUrl_) || !platform::MediaLoader::isLoadableURL(*imgUrl_)) {
        if (shareHasText(imgUrl_) && !fetched_done_ && !platform::MediaLoader::isLoadableURL(*imgUrl_)) {
            platform::log::info("share: the image address is not http or https; nothing is fetched");
        }
        // Called back from the queue, as a fetch would.
        std::weak_ptr<SNSShareObject> weak = weakSelf<SNSShareObject>();
        // Hands the kept result back to finishFetch, so a repeated call does not lose an image
        // that was already fetched.
        dispatch_async(dispatch_get_main_queue(), [weak] {
            if (auto me = weak.lock()) me->finishFetch(me->fetched_);
        });
        // finishFetch does nothing unless this is set. Setting it after the dispatch is in time,
        // because the block runs in a later turn of the main queue.
        fetching_ = true;
        return;
    }
    fetching_ = true;
    std::weak_ptr<SNSShareObject> weak = weakSelf<SNSShareObject>();
    fetchTask_ = platform::MediaLoader::load(*imgUrl_, kImageMaximumLength,
                                             [weak](const std::optional<NSData>& data, const NSErrorPtr& error) {
                                                 auto me = weak.lock();
                                                 // Ignores an answer that comes after the time limit
                                                 // has already released the waiters.
                                                 if (!me || !me->fetching_) return;
                                                 me->finishFetch(error ? std::nullopt : data);
                                             });
    // A slow server never holds the share longer than this.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>(kImageWaitSeconds * NSEC_PER_SEC)),
                   dispatch_get_main_queue(), [weak] {
                       auto me = weak.lock();
                       // The timer is not cancelled when the bytes arrive, so it has to check
                       // whether a fetch is still open.
                       if (!me || !me->fetching_) return;
                       platform::log::info("share: the image did not come in time; shared without it");
                       me->finishFetch(std::nullopt);
                   });
}

void SNSShareObject::finishFetch(std::optional<NSData> data) {
    // The first to finish wins; later calls for the same fetch change nothing.
    if (!fetching_) return;
    fetching_ = false;
    // Set after a failure too, so one object starts at most one download.
    fetched_done_ = true;
    if (fetchTask_) {
        // The member is emptied and `fetching_` cleared before the cancel, so a completion set off
        // by it finds nothing left to finish.
        auto task = std::move(fetchTask_);
        task->cancel();
    }
    fetched_ = shareHasData(data) ? std::move(data) : std::nullopt;
    // Moved out before the calls, so a waiter that calls fetchImage again adds to a fresh list and
    // not to the one being walked.
    auto waiters = std::move(fetchWaiters_);
    fetchWaiters_.clear();
    for (auto& waiter : waiters) waiter();
}

// The page address decides the kind of message: with one it is a web page with an optional
// thumbnail, without one it is an image.
std::shared_ptr<WXMediaMessage> SNSShareObject::wechatMessage() const {
    auto message = alloc<WXMediaMessage>();
    message->title = title_;
    message->description = des_;
    if (!url_.empty()) {
        if (shareHasData(imgData_)) {
            message->thumbData = imgData_;
        } else if (shareHasText(imgUrl_) && fetched_) {
            message->thumbData =
                fetched_->length() <= kWechatThumbMaximumLength ? fetched_ : shareReduced(*fetched_, kWechatThumbMaximumLength);
        }
        auto page = alloc<WXWebpageObject>();
        page->webpageUrl = url_;
        message->mediaObject = page;
        return message;
    }
    auto image = alloc<WXImageObject>();
    if (shareHasData(imgData_)) {
        image->imageData = imgData_;
        if (auto picture = UIImage::imageWithData(*imgData_)) {
            const CGSize size = picture->size();
            const CGFloat longer = std::max(size.width, size.height);
            if (longer > kWechatThumbSide) {
                // A picture of 600 by 300 is scaled by 0.25 to 150 by 75. The shorter side is then
                // 75, and the crop rectangle, given in fractions from the origin, is 0.5 by 1: a
                // square of 75.
                auto scaled = UIImage_Size::resizeImage(picture, kWechatThumbSide / longer);
                if (scaled) {
                    const CGSize small = scaled->size();
                    const CGFloat side = std::min(small.width, small.height);
                    auto square = UIImage_Size::cropeImage(scaled, CGRectMake(0, 0, side / small.width, side / small.height));
                    if (square) message->thumbData = UIImageJPEGRepresentation(square, 0.8);
                }
            }
        }
    } else if (shareHasText(imgUrl_)) {
        image->imageUrl = *imgUrl_;
    }
    message->mediaObject = image;
    return message;
}

std::shared_ptr<WBMessageObject> SNSShareObject::weiboObject() const {
    auto message = alloc<WBMessageObject>();
    std::string text = title_;
    if (!des_.empty()) text += " " + des_;
    // The builder does not wait for the shortener: if no answer has come by now, the full address
    // is used.
    if (shortUrl_) {
        text += " " + *shortUrl_;
    } else if (!url_.empty()) {
        text += " " + url_;
    }
    message->text = text;
    if (shareHasData(imgData_)) {
        message->imageObject = alloc<WBImageObject>();
        message->imageObject->imageData = imgData_;
    } else if (shareHasText(imgUrl_)) {
        message->imageObject = alloc<WBImageObject>();
        if (fetched_) {
            message->imageObject->imageData =
                fetched_->length() <= kWeiboImageMaximumLength ? fetched_ : shareReduced(*fetched_, kWeiboImageMaximumLength);
        }
    }
    return message;
}
