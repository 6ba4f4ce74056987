#include "platform/services/webimage/WebImageManager.h"

#include <atomic>

#include "platform/foundation/base/ProcessMemory.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/webimage/ImageCache.h"
#include "platform/services/webimage/MediaLoader.h"
#include "platform/services/webimage/PicturesInFlight.h"

namespace {

NSErrorPtr imageError(long code, const std::string& description) {
    return NSError::errorWithDomain(NSURLErrorDomain, code, description);
}

// Failures that say nothing about the URL itself: asking again later may work.
bool isTransient(const NSErrorPtr& error) {
    if (!error || error->domain() != NSURLErrorDomain) return false;
    switch (error->code()) {
        case NSURLErrorCancelled:
        case NSURLErrorTimedOut:
        case NSURLErrorNotConnectedToInternet:
        case NSURLErrorNetworkConnectionLost:
        case NSURLErrorCannotConnectToHost:
            return true;
        default:
            return false;
    }
}

// A body this long is rare and big enough that the memory it took goes back to the system.
constexpr std::size_t kLargeBody = 4 * 1024 * 1024;

// Up when a download starts, down once its completion ran on the main queue, or once nothing
// can run it any more (a queue emptied between tests drops the hand-over).
std::atomic<std::size_t> gDownloadsUnderWay{0};

struct DownloadUnderWay {
    DownloadUnderWay() { ++gDownloadsUnderWay; }
    ~DownloadUnderWay() { close(); }
    DownloadUnderWay(const DownloadUnderWay&) = delete;
    DownloadUnderWay& operator=(const DownloadUnderWay&) = delete;
    void close() {
        if (open.exchange(false)) --gDownloadsUnderWay;
    }
    std::atomic<bool> open{true};
};

}  // namespace

std::size_t WebImageManager::downloadsUnderWay() { return gDownloadsUnderWay; }

std::shared_ptr<WebImageManager> WebImageManager::sharedManager() {
    return platform::Singleton<WebImageManager>::shared(
        [] { return std::make_shared<WebImageManager>(ImageCache::sharedImageCache()); });
}

WebImageManager::WebImageManager(std::shared_ptr<ImageCache> cache) : cache_(std::move(cache)) {}

bool WebImageManager::isFailedURL(const std::string& url) const {
    std::lock_guard lock(mutex_);
    return failedURLs_.count(url) != 0;
}

void WebImageManager::finished(const std::string& url, bool failed) {
    std::lock_guard lock(mutex_);
    if (failed) {
        failedURLs_.insert(url);
    } else {
        failedURLs_.erase(url);
    }
}

void WebImageManager::downloadImageWithURL(const std::string& url, unsigned options, Completed completed) {
    downloadImageWithURL(url, options, platform::DecodeBounds{}, std::move(completed));
}

void WebImageManager::downloadImageWithURL(const std::string& url, unsigned options,
                                           const platform::DecodeBounds& bounds, Completed completed) {
    auto reply = [completed](std::shared_ptr<UIImage> image, NSErrorPtr error, ImageCacheType type, std::string url) {
        dispatch_async(dispatch_get_main_queue(), [=] {
            if (completed) completed(image, error, type, url);
        });
    };
    if (!platform::MediaLoader::isLoadableURL(url)) {
        reply(nullptr, imageError(NSURLErrorBadURL, "Not an image URL"), ImageCacheType::None, url);
        return;
    }
    if (!(options & WebImageRetryFailed) && isFailedURL(url)) {
        reply(nullptr, imageError(NSURLErrorResourceUnavailable, "The URL failed before"), ImageCacheType::None, url);
        return;
    }
    const std::string key = cacheKeyForURL(url);
    if (auto image = cache_->imageFromMemoryCacheForKey(key, bounds)) {
        reply(image, nullptr, ImageCacheType::Memory, url);
        return;
    }
    if (auto image = cache_->imageFromDiskCacheForKey(key, bounds)) {
        reply(image, nullptr, ImageCacheType::Disk, url);
        return;
    }
    auto self = this->self<WebImageManager>();
    auto underWay = std::make_shared<DownloadUnderWay>();
    auto downloaded = [completed, underWay](std::shared_ptr<UIImage> image, NSErrorPtr error, ImageCacheType type,
                                            std::string url) {
        dispatch_async(dispatch_get_main_queue(), [=] {
            if (completed) completed(image, error, type, url);
            underWay->close();
        });
    };
    // The body counts at the download bound until it is in, then at its length until the
    // decode and the disk write are done with it; the decode counts its pixels.
    platform::PicturesInFlight::shared()->admitDownload(
        kWebImageMaximumLength,
        [self, key, url, options, bounds, reply = downloaded](platform::PicturesInFlight::TicketPtr ticket) {
            platform::MediaLoader::load(
                url, kWebImageMaximumLength,
                [self, key, url, options, bounds, reply, ticket = std::move(ticket)](std::optional<NSData> data,
                                                                                     const NSErrorPtr& error) mutable {
                    if (error) {
                        ticket.reset();
                        self->decoded(nullptr, error, url, reply);
                        return;
                    }
                    ticket->shrinkTo(data ? data->length() : 0);
                    // The last holder of the bytes lets go of their share.
                    std::shared_ptr<const NSData> body(new NSData(data ? std::move(*data) : NSData()),
                                                       [ticket = std::move(ticket)](const NSData* bytes) {
                                                           const bool large = bytes->length() >= kLargeBody;
                                                           delete bytes;
                                                           if (large) platform::returnFreedMemory();
                                                       });
                    self->decode(std::move(body), key, url, options, bounds, std::move(reply));
                });
        });
}

void WebImageManager::decode(std::shared_ptr<const NSData> body, const std::string& key, const std::string& url,
                             unsigned options, const platform::DecodeBounds& bounds, Reply reply) {
    auto self = this->self<WebImageManager>();
    const std::size_t cost = platform::decodeMemoryCost(*body, bounds);
    platform::PicturesInFlight::shared()->admitDecode(
        cost, [self, body = std::move(body), key, url, options, bounds,
               reply = std::move(reply)](platform::PicturesInFlight::TicketPtr ticket) mutable {
            // Decoding takes a moment for large pictures: off the main queue.
            dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0),
                           [self, body = std::move(body), key, url, options, bounds, reply = std::move(reply),
                            ticket = std::move(ticket)]() mutable {
                auto image = UIImage::imageWithData(*body, 1, bounds);
                if (image) self->cache_->storeImage(image, body, key, !(options & WebImageCacheMemoryOnly));
                body.reset();
                ticket.reset();
                self->decoded(image, image ? nullptr : imageError(NSURLErrorCannotDecodeContentData, "Not an image"), url,
                              reply);
            });
        });
}

void WebImageManager::decoded(const std::shared_ptr<UIImage>& image, const NSErrorPtr& failure, const std::string& url,
                              const Reply& reply) {
    if (failure && isTransient(failure)) {
        reply(nullptr, failure, ImageCacheType::None, url);
        return;
    }
    finished(url, failure != nullptr);
    reply(image, failure, ImageCacheType::None, url);
}
