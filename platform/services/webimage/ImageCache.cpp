/*
 * Keeps pictures in two places: a shared in-memory budget, changed at once on the caller's turn,
 * and a folder whose writes, removals and cleaning are queued on one serial queue. A store fills
 * memory first and then queues the bytes; a lookup tries memory, then reads and decodes the file
 * and puts the result back in memory. The queued blocks carry copies of the path, limits and time
 * they need, so they never touch the cache object and may outlive it.
 */
#include "platform/services/webimage/ImageCache.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/crypto/Crypto.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/storage/NSFileManager.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/Sandbox.h"
#include "platform/graphics/DecodedPictureBudget.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/app/UIApplication.h"

namespace {

// The folder's files past the age go, then the oldest until the rest fit the size. Runs on the
// disk queue.
void boundDiskFolder(const std::string& folder, double now, double maxAge, std::uint64_t maxSize) {
    auto files = NSFileManager::defaultManager();
    auto names = files->contentsOfDirectoryAtPath(folder);
    if (!names) return;
    struct Entry {
        std::string path;
        double written;
        std::uint64_t size;
    };
    std::vector<Entry> kept;
    std::uint64_t total = 0;
    for (const std::string& name : *names) {
        const std::string path = NSPath::stringByAppendingPathComponent(folder, name);
        auto attributes = files->attributesOfItemAtPath(path);
        // Subfolders and entries without attributes are neither removed nor counted in the total.
        if (!attributes || (*attributes)[NSFileType].stringValue() != NSFileTypeRegular) continue;
        const NSDate* date = (*attributes)[NSFileModificationDate].date();
        // A file without a date counts as written in 1970, so it goes at any ordinary age limit.
        double written = date ? date->timeIntervalSince1970() : 0;
        // Dated ahead of the clock (the clock went back): written now, so it still ages out.
        if (written > now) {
            // The new date is saved to the file; changing only the local value would make the file
            // look new at each clean until the clock caught up.
            files->setAttributes({{NSFileModificationDate, Value(NSDate::dateWithTimeIntervalSince1970(now))}}, path);
            written = now;
        }
        if (now - written > maxAge) {
            files->removeItemAtPath(path);
            continue;
        }
        // A negative size would become a huge unsigned number and push the total over the limit,
        // so it is raised to 0.
        const auto size = static_cast<std::uint64_t>(std::max<std::int64_t>(0, (*attributes)[NSFileSize].integerValue()));
        kept.push_back({path, written, size});
        total += size;
    }
    if (total <= maxSize) return;
    // Oldest first, with the path breaking ties so that files of the same date go in a fixed
    // order.
    std::sort(kept.begin(), kept.end(), [](const Entry& a, const Entry& b) {
        return a.written != b.written ? a.written < b.written : a.path < b.path;
    });
    for (const Entry& entry : kept) {
        if (total <= maxSize) break;
        // Only a removal that succeeded lowers the total. With a limit of 3000 and files of 1000,
        // 1000, 1000 and 1 bytes, removing the oldest leaves 2001 and the loop stops.
        if (files->removeItemAtPath(entry.path)) total -= entry.size;
    }
}

}  // namespace

std::shared_ptr<ImageCache> ImageCache::sharedImageCache() {
    // Cleaning is set up here and not in the constructor, so a cache made directly is cleaned only
    // when its owner calls cleanDisk.
    return platform::Singleton<ImageCache>::shared([] {
        auto cache = alloc<ImageCache>();
        cache->cleanInTheBackground();
        cache->cleanDisk();
        return cache;
    });
}

// A folder name that fails the check falls back to "ImageCache"; such a cache then shares both
// files and memory keys with the default one.
ImageCache::ImageCache(const std::string& folderName)
    : diskPath_(NSPath::stringByAppendingPathComponent(
          platform::cachesDirectory(), platform::isSafePathComponent(folderName) ? folderName : "ImageCache")),
      ioQueue_(dispatch_queue_create("ImageCache.io", DISPATCH_QUEUE_SERIAL)) {
}

ImageCache::~ImageCache() = default;

void ImageCache::cleanInTheBackground() {
    // A second observer would clean twice for each notification.
    if (backgroundObserver_) return;
    // The block holds the cache weakly: a cache gone leaves an observer that does nothing.
    std::weak_ptr<ImageCache> weak = weakSelf<ImageCache>();
    backgroundObserver_ = NSNotificationCenter::defaultCenter()->addObserverForName(
        UIApplicationDidEnterBackgroundNotification, nullptr, nullptr, [weak](const std::shared_ptr<NSNotification>&) {
            if (auto me = weak.lock()) me->cleanDisk();
        });
}

void ImageCache::cleanDisk() {
    // Time and limits are taken at the call, so a limit set afterwards applies from the next
    // clean, not to one already queued.
    dispatch_async(ioQueue_, [folder = diskPath_, now = NSDate::date().timeIntervalSince1970(), age = maxCacheAge_,
                              size = maxCacheSize_] { boundDiskFolder(folder, now, age, size); });
}

std::string ImageCache::defaultCachePathForKey(const std::string& key) const {
    return NSPath::stringByAppendingPathComponent(diskPath_, platform::md5Hex(key));
}

void ImageCache::storeImage(const std::shared_ptr<UIImage>& image, const std::string& key, bool toDisk) {
    storeImage(image, std::nullopt, key, toDisk);
}

void ImageCache::storeImage(const std::shared_ptr<UIImage>& image, const std::optional<NSData>& data,
                            const std::string& key, bool toDisk) {
    // The bytes are copied only when they will be written.
    storeImage(image, data && toDisk ? std::make_shared<const NSData>(*data) : nullptr, key, toDisk);
}

void ImageCache::storeImage(const std::shared_ptr<UIImage>& image, std::shared_ptr<const NSData> data,
                            const std::string& key, bool toDisk) {
    if (!image || key.empty()) return;
    platform::DecodedPictureBudget::shared()->keep(memoryKey(key), image);
    if (!toDisk) return;
    if (!data) {
        // Encoding runs on the caller's thread; if it fails, the picture stays in memory only.
        auto png = UIImagePNGRepresentation(image);
        if (!png) return;
        data = std::make_shared<const NSData>(std::move(*png));
    }
    // Stamped with the app's clock, which the bounds read too.
    dispatch_async(ioQueue_, [folder = diskPath_, path = defaultCachePathForKey(key), bytes = std::move(data),
                              written = NSDate::date()] {
        auto files = NSFileManager::defaultManager();
        // Done before each write because clearDisk removes the folder itself.
        files->createDirectoryAtPath(folder, true);
        if (!bytes->writeToFile(path, true)) {
            platform::log::warn("image cache: cannot write {}", path);
            return;
        }
        // The date is that of the store call, so time spent waiting in the queue counts towards
        // the file's age.
        files->setAttributes({{NSFileModificationDate, Value(written)}}, path);
    });
}

std::shared_ptr<UIImage> ImageCache::imageFromMemoryCacheForKey(const std::string& key) const {
    return platform::DecodedPictureBudget::shared()->find(memoryKey(key));
}

bool ImageCache::coversBounds(const std::shared_ptr<UIImage>& image, const platform::DecodeBounds& bounds) {
    if (!image || !image->CGImage()) return false;
    // Decoded at scale 1, a picture's size in points is its own size in pixels.
    const CGSize points = image->size();
    // The size a new decode within these bounds would have, so a small original is not asked for
    // more pixels than it has.
    const auto needed = platform::boundedDecodeSize(static_cast<int>(std::lround(points.width)),
                                                    static_cast<int>(std::lround(points.height)), bounds);
    const auto o = image->imageOrientation();
    // A quarter turn swaps the sides: 400 x 300 stored pixels are shown as 300 x 400. Compared
    // unswapped with a needed 300 x 400, the height would fail and the file would be decoded again
    // for nothing.
    const bool turned = o == UIImageOrientationLeft || o == UIImageOrientationRight ||
                        o == UIImageOrientationLeftMirrored || o == UIImageOrientationRightMirrored;
    const int shownWidth = turned ? image->CGImage()->height() : image->CGImage()->width();
    const int shownHeight = turned ? image->CGImage()->width() : image->CGImage()->height();
    return shownWidth >= needed.width && shownHeight >= needed.height;
}

std::shared_ptr<UIImage> ImageCache::imageFromMemoryCacheForKey(const std::string& key,
                                                                const platform::DecodeBounds& bounds) const {
    auto image = imageFromMemoryCacheForKey(key);
    return coversBounds(image, bounds) ? image : nullptr;
}

std::shared_ptr<UIImage> ImageCache::imageFromDiskCacheForKey(const std::string& key) {
    return imageFromDiskCacheForKey(key, platform::DecodeBounds{});
}

std::shared_ptr<UIImage> ImageCache::imageFromDiskCacheForKey(const std::string& key, const platform::DecodeBounds& bounds) {
    if (auto image = imageFromMemoryCacheForKey(key, bounds)) return image;
    // This read does not wait for the queue, so a file whose write is still pending is not found.
    auto data = NSData::dataWithContentsOfFile(defaultCachePathForKey(key));
    if (!data) return nullptr;
    // Scale 1 is what coversBounds relies on when it reads points as pixels.
    auto image = UIImage::imageWithData(*data, 1, bounds);
    if (image) platform::DecodedPictureBudget::shared()->keep(memoryKey(key), image);
    return image;
}

bool ImageCache::diskImageExistsWithKey(const std::string& key) const {
    return NSFileManager::defaultManager()->fileExistsAtPath(defaultCachePathForKey(key));
}

void ImageCache::removeImageForKey(const std::string& key, bool fromDisk) {
    // Memory is emptied at once, while the file's removal queues behind earlier writes, so a
    // pending store of this key cannot bring the file back after it.
    platform::DecodedPictureBudget::shared()->remove(memoryKey(key));
    if (!fromDisk) return;
    dispatch_async(ioQueue_, [path = defaultCachePathForKey(key)] {
        NSFileManager::defaultManager()->removeItemAtPath(path);
    });
}

// The empty key leaves the folder path and a newline, the start of each key of this cache. The
// newline keeps folder "A" from also matching the keys of folder "AB".
void ImageCache::clearMemory() { platform::DecodedPictureBudget::shared()->removeKeysWithPrefix(memoryKey("")); }

void ImageCache::clearDisk() {
    dispatch_async(ioQueue_, [folder = diskPath_] { NSFileManager::defaultManager()->removeItemAtPath(folder); });
}
