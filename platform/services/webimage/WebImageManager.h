#pragma once
// The image download facility: an image by URL from the image cache (memory, then disk) or,
// failing that, downloaded as the media loader would (http and https only, 2xx only, at most
// kWebImageMaximumLength bytes), its body counted in flight as it arrives (PicturesInFlight.h),
// decoded (PNG or JPEG, no larger than the caller's bounds) and kept in the cache under the
// URL. Downloads take their turn for a connection (PictureQueue.h): one may give way to a newer
// one, ending with a time-out. A URL that failed to give an image is remembered and not asked
// again unless the caller asks for a retry; nothing is cached for it. Completions run on the
// main queue, after the call returned.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/graphics/ImageCodecs.h"

class NSData;

class ImageCache;
class UIImage;

enum WebImageOptions : unsigned {
    // Ask again for a URL that failed before.
    WebImageRetryFailed = 1u << 0,
    // Only memory: the download is not written to disk.
    WebImageCacheMemoryOnly = 1u << 1,
    // The whole picture (within kFullPictureSide) whatever the view's size: for a viewer that
    // zooms into it.
    WebImageFullPicture = 1u << 2,
    // For a view on screen: goes before other downloads waiting for a connection.
    WebImageHighPriority = 1u << 3,
};

enum class ImageCacheType { None, Disk, Memory };

// The largest picture body the facility downloads.
inline constexpr std::uint64_t kWebImageMaximumLength = 16ull * 1024 * 1024;

// A download under way. cancel() ends it without a completion: a waiting one never starts, a
// running one lets go of its connection and of what its body holds at once.
class WebImageOperation {
public:
    virtual ~WebImageOperation() = default;
    virtual void cancel() = 0;
};
using WebImageOperationPtr = std::shared_ptr<WebImageOperation>;

class WebImageManager : public NSObject {
public:
    using Completed = std::function<void(const std::shared_ptr<UIImage>& image, const NSErrorPtr& error,
                                         ImageCacheType cacheType, const std::string& imageURL)>;

    static std::shared_ptr<WebImageManager> sharedManager();
    explicit WebImageManager(std::shared_ptr<ImageCache> cache);

    // The image of the URL; exactly one completion, unless the download is cancelled. A URL
    // that is not one, or one that failed before (without WebImageRetryFailed), ends with an
    // error and no download. The download, when one starts (nullptr when the answer needs none).
    WebImageOperationPtr downloadImageWithURL(const std::string& url, unsigned options, Completed completed);
    // The same, decoded within the bounds (the pixels of the view that shows it): a picture
    // kept in memory serves when it is at least that large, else it is decoded again.
    WebImageOperationPtr downloadImageWithURL(const std::string& url, unsigned options,
                                              const platform::DecodeBounds& bounds, Completed completed);

    // Downloads started and not yet handed to their completion (a cache hit is none): what a
    // screen still waits for.
    static std::size_t downloadsUnderWay();

    // The key a URL's image is cached under (the URL text).
    std::string cacheKeyForURL(const std::string& url) const { return url; }
    bool isFailedURL(const std::string& url) const;
    // A failure that says nothing of the URL itself (a time-out, a download that gave way, a
    // connection lost or refused, no network): asking again later may bring the picture.
    static bool isPassingFailure(const NSErrorPtr& error);
    const std::shared_ptr<ImageCache>& imageCache() const { return cache_; }

private:
    using Reply = std::function<void(std::shared_ptr<UIImage> image, NSErrorPtr error, ImageCacheType type,
                                     std::string url)>;
    void decode(std::shared_ptr<const NSData> body, const std::string& key, const std::string& url, unsigned options,
                const platform::DecodeBounds& bounds, Reply reply);
    // Ends a download: remembers a URL that gave no image, unless the failure was passing.
    void decoded(const std::shared_ptr<UIImage>& image, const NSErrorPtr& failure, const std::string& url,
                 const Reply& reply);
    void finished(const std::string& url, bool failed);

    std::shared_ptr<ImageCache> cache_;
    mutable std::mutex mutex_;
    std::set<std::string> failedURLs_;
};
