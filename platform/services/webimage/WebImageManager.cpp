#include "platform/services/webimage/WebImageManager.h"

#include <atomic>

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/webimage/ImageCache.h"
#include "platform/services/webimage/MediaLoader.h"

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
    platform::MediaLoader::load(
        url, kWebImageMaximumLength,
        [self, key, url, options, bounds, reply = downloaded](const std::optional<NSData>& data, const NSErrorPtr& error) {
            // Decoding takes a moment for large pictures: off the main queue.
            dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [=] {
                std::shared_ptr<UIImage> image;
                NSErrorPtr failure = error;
                if (!failure && data) image = UIImage::imageWithData(*data, 1, bounds);
                if (!failure && !image) failure = imageError(NSURLErrorCannotDecodeContentData, "Not an image");
                if (image) self->cache_->storeImage(image, data, key, !(options & WebImageCacheMemoryOnly));
                if (failure && isTransient(failure)) {
                    reply(nullptr, failure, ImageCacheType::None, url);
                    return;
                }
                self->finished(url, failure != nullptr);
                reply(image, failure, ImageCacheType::None, url);
            });
        });
}
