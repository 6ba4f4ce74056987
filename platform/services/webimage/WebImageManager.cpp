#include "platform/services/webimage/WebImageManager.h"

#include <algorithm>
#include <atomic>

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/net/HostLoads.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/net/NSURLRequest.h"
#include "platform/foundation/net/ReplyBody.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/webimage/ImageCache.h"
#include "platform/services/webimage/MediaLoader.h"
#include "platform/services/webimage/PictureQueue.h"
#include "platform/services/webimage/PicturesInFlight.h"

namespace {

NSErrorPtr imageError(long code, const std::string& description) {
    return NSError::errorWithDomain(NSURLErrorDomain, code, description);
}

}  // namespace

bool WebImageManager::isPassingFailure(const NSErrorPtr& error) {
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

namespace {

// A body is counted ahead of what it holds by this much at a time.
constexpr std::size_t kBodyStep = 256 * 1024;

// A picture's body as it arrives, counted in flight at what it holds, in steps as it grows (a
// declared length is no more than a promise: a body that stalls after it must not hold room it
// never fills); the load is held while there is no room. The body lies in pages of its own
// (ReplyBody), so what is counted is what the process holds. Its progress goes to the picture
// queue, which may end it early: given way (a failure) or cancelled (nothing more is said).
class PictureLoadClient : public platform::URLLoadClient, public std::enable_shared_from_this<PictureLoadClient> {
public:
    using Done = std::function<void(std::optional<NSData> body, platform::PicturesInFlight::TicketPtr ticket,
                                    NSErrorPtr error)>;
    PictureLoadClient(platform::PicturesInFlight::TicketPtr ticket, platform::PictureQueue::EntryPtr entry, Done done)
        : ticket_(std::move(ticket)),
          queue_(platform::PictureQueue::shared()),
          entry_(std::move(entry)),
          done_(std::move(done)),
          body_(0) {}

    void loadDidReceiveResponse(const NSHTTPURLResponsePtr& response) override {
        if (!response || response->expectedContentLength() <= 0) return;
        {
            std::lock_guard lock(mutex_);
            declared_ = static_cast<std::size_t>(response->expectedContentLength());
            body_.expect(declared_);
        }
        queue_->declaredLength(entry_);
    }
    bool loadShouldReceiveData(std::size_t length, const std::weak_ptr<platform::URLLoad>& load) override {
        std::lock_guard hold(holdMutex_);
        bool counted = true;
        {
            std::lock_guard lock(mutex_);
            if (!ticket_) return true;  // ended: the bytes go nowhere
            counted = ticket_->growTo(needed(length), [weak = weak_from_this(), load] {
                if (auto self = weak.lock()) {
                    std::lock_guard hold(self->holdMutex_);
                    self->queue_->heldForRoom(self->entry_, false);
                }
                if (auto held = load.lock()) held->resumeReceiving();
            });
        }
        if (!counted) queue_->heldForRoom(entry_, true);
        return counted;
    }
    void loadDidReceiveData(const NSData& chunk) override { loadDidReceiveBytes(chunk.bytes(), chunk.length()); }
    void loadDidReceiveBytes(const std::uint8_t* bytes, std::size_t length) override {
        {
            std::lock_guard lock(mutex_);
            if (!ticket_) return;
            // A transport that does not ask first: the bytes are here, counted as they are.
            ticket_->countNow(needed(length));
            if (!refused_ && !body_.append(bytes, length)) refused_ = true;
        }
        queue_->received(entry_, length);
    }
    void loadDidFinish() override {
        queue_->ended(entry_);
        std::unique_lock lock(mutex_);
        if (!ticket_) return;
        if (refused_) {
            lock.unlock();
            end(std::nullopt, NSError::errorWithDomain(NSURLErrorDomain, NSURLErrorDataLengthExceedsMaximum,
                                                       "No memory for the picture"));
            return;
        }
        ticket_->shrinkTo(platform::MappedBytes::roundedToPages(body_.length()));
        NSData body = body_.take();
        lock.unlock();
        end(std::move(body), nullptr);
    }
    void loadDidFail(const NSErrorPtr& error) override {
        queue_->ended(entry_);
        end(std::nullopt, error);
    }
    // Gave way to a newer picture: a failure that asking again later may mend.
    void gaveWay() {
        end(std::nullopt, NSError::errorWithDomain(NSURLErrorDomain, NSURLErrorTimedOut,
                                                   "The picture gave way to a newer one"));
    }
    // Cancelled: nothing is said, and what the body holds goes now.
    void abandon() { takeHeld(true); }

private:
    // What the body holds once `more` bytes are in: whole steps, no more than its declared
    // length when that is still ahead.
    std::size_t needed(std::size_t more) const {
        const std::size_t after = body_.length() + more;
        const std::size_t steps = (after + kBodyStep - 1) / kBodyStep * kBodyStep;
        if (declared_ >= after) return std::min(steps, platform::MappedBytes::roundedToPages(declared_));
        return steps;
    }
    // What the load holds, taken under the lock: its completion, its ticket and, unless the body
    // is handed on, the body's bytes. They are let go by the caller, outside the lock.
    struct Held {
        Done done;
        platform::PicturesInFlight::TicketPtr ticket;
        NSData dropped;
    };
    Held takeHeld(bool dropBody) {
        Held held;
        std::lock_guard lock(mutex_);
        held.done = std::move(done_);
        held.ticket = std::move(ticket_);
        if (dropBody) held.dropped = body_.take();
        return held;
    }
    void end(std::optional<NSData> body, NSErrorPtr error) {
        Held held = takeHeld(!body);
        if (held.done) held.done(std::move(body), std::move(held.ticket), std::move(error));
    }

    // Orders a grant's word to the queue after the word that the body waits.
    std::mutex holdMutex_;
    std::mutex mutex_;
    platform::PicturesInFlight::TicketPtr ticket_;
    const std::shared_ptr<platform::PictureQueue> queue_;
    const platform::PictureQueue::EntryPtr entry_;
    Done done_;
    platform::ReplyBody body_;
    std::size_t declared_ = 0;
    bool refused_ = false;
};

// What shares a host's connections.
std::string connectionHost(const std::string& url) {
    auto parsed = NSURL::URLWithString(url);
    return parsed ? platform::connectionHostKey(*parsed) : url;
}

class PictureDownload : public WebImageOperation {
public:
    PictureDownload(platform::PictureQueue::EntryPtr entry, std::weak_ptr<PictureLoadClient> client)
        : entry_(std::move(entry)), client_(std::move(client)) {}
    void cancel() override {
        platform::PictureQueue::shared()->cancel(entry_);
        if (auto client = client_.lock()) client->abandon();
    }

private:
    const platform::PictureQueue::EntryPtr entry_;
    const std::weak_ptr<PictureLoadClient> client_;
};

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

WebImageOperationPtr WebImageManager::downloadImageWithURL(const std::string& url, unsigned options,
                                                          Completed completed) {
    return downloadImageWithURL(url, options, platform::DecodeBounds{}, std::move(completed));
}

WebImageOperationPtr WebImageManager::downloadImageWithURL(const std::string& url, unsigned options,
                                           const platform::DecodeBounds& bounds, Completed completed) {
    auto reply = [completed](std::shared_ptr<UIImage> image, NSErrorPtr error, ImageCacheType type, std::string url) {
        dispatch_async(dispatch_get_main_queue(), [=] {
            if (completed) completed(image, error, type, url);
        });
    };
    if (!platform::MediaLoader::isLoadableURL(url)) {
        reply(nullptr, imageError(NSURLErrorBadURL, "Not an image URL"), ImageCacheType::None, url);
        return nullptr;
    }
    if (!(options & WebImageRetryFailed) && isFailedURL(url)) {
        reply(nullptr, imageError(NSURLErrorResourceUnavailable, "The URL failed before"), ImageCacheType::None, url);
        return nullptr;
    }
    const std::string key = cacheKeyForURL(url);
    if (auto image = cache_->imageFromMemoryCacheForKey(key, bounds)) {
        reply(image, nullptr, ImageCacheType::Memory, url);
        return nullptr;
    }
    if (auto image = cache_->imageFromDiskCacheForKey(key, bounds)) {
        reply(image, nullptr, ImageCacheType::Disk, url);
        return nullptr;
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
    // The body counts what it holds as it arrives, until the decode and the disk write are done
    // with it; the decode counts its pixels.
    auto queue = platform::PictureQueue::shared();
    auto entry = queue->entry(connectionHost(url), (options & WebImageHighPriority) != 0);
    auto client = std::make_shared<PictureLoadClient>(
        platform::PicturesInFlight::shared()->openDownload(), entry,
        [self, key, url, options, bounds, reply = std::move(downloaded)](
            std::optional<NSData> data, platform::PicturesInFlight::TicketPtr ticket, NSErrorPtr error) mutable {
            // On the main queue, as the media loader hands its bodies over.
            dispatch_async(dispatch_get_main_queue(), [self, key, url, options, bounds, reply = std::move(reply),
                                                       data = std::move(data), ticket = std::move(ticket),
                                                       error = std::move(error)]() mutable {
                if (error) {
                    ticket.reset();
                    self->decoded(nullptr, error, url, reply);
                    return;
                }
                // The last holder of the bytes lets go of their share.
                std::shared_ptr<const NSData> body(new NSData(data ? std::move(*data) : NSData()),
                                                   [ticket = std::move(ticket)](const NSData* bytes) { delete bytes; });
                self->decode(std::move(body), key, url, options, bounds, std::move(reply));
            });
        });
    auto request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString(url));
    request->setHTTPMethod("GET");
    request->limitAsMediaDownload(kWebImageMaximumLength);
    std::weak_ptr<PictureLoadClient> weakClient = client;
    queue->enqueue(
        entry, [request, client]() mutable { return platform::startURLLoad(request, std::move(client)); },
        [weakClient] {
            if (auto client = weakClient.lock()) client->gaveWay();
        });
    return std::make_shared<PictureDownload>(std::move(entry), std::move(weakClient));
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
    if (failure && isPassingFailure(failure)) {
        reply(nullptr, failure, ImageCacheType::None, url);
        return;
    }
    finished(url, failure != nullptr);
    reply(image, failure, ImageCacheType::None, url);
}
