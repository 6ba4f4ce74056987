#include "platform/services/webimage/ImageCache.h"

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/crypto/Crypto.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/storage/NSCache.h"
#include "platform/foundation/storage/NSFileManager.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/Sandbox.h"
#include "platform/graphics/UIImage.h"

std::shared_ptr<ImageCache> ImageCache::sharedImageCache() {
    return platform::Singleton<ImageCache>::shared();
}

ImageCache::ImageCache(const std::string& folderName)
    : memory_(alloc<NSCache>()),
      diskPath_(NSPath::stringByAppendingPathComponent(
          platform::cachesDirectory(), platform::isSafePathComponent(folderName) ? folderName : "ImageCache")),
      ioQueue_(dispatch_queue_create("ImageCache.io", DISPATCH_QUEUE_SERIAL)) {
    memory_->setName("ImageCache");
}

ImageCache::~ImageCache() = default;

std::string ImageCache::defaultCachePathForKey(const std::string& key) const {
    return NSPath::stringByAppendingPathComponent(diskPath_, platform::md5Hex(key));
}

void ImageCache::storeImage(const std::shared_ptr<UIImage>& image, const std::string& key, bool toDisk) {
    storeImage(image, std::nullopt, key, toDisk);
}

void ImageCache::storeImage(const std::shared_ptr<UIImage>& image, const std::optional<NSData>& data,
                            const std::string& key, bool toDisk) {
    if (!image || key.empty()) return;
    memory_->setObject(Value(image), Value(key));
    if (!toDisk) return;
    std::optional<NSData> bytes = data ? data : UIImagePNGRepresentation(image);
    if (!bytes) return;
    dispatch_async(ioQueue_, [folder = diskPath_, path = defaultCachePathForKey(key), bytes = std::move(*bytes)] {
        NSFileManager::defaultManager()->createDirectoryAtPath(folder, true);
        if (!bytes.writeToFile(path, true)) platform::log::warn("image cache: cannot write {}", path);
    });
}

std::shared_ptr<UIImage> ImageCache::imageFromMemoryCacheForKey(const std::string& key) const {
    return memory_->objectForKey(Value(key)).object<UIImage>();
}

std::shared_ptr<UIImage> ImageCache::imageFromDiskCacheForKey(const std::string& key) {
    if (auto image = imageFromMemoryCacheForKey(key)) return image;
    auto data = NSData::dataWithContentsOfFile(defaultCachePathForKey(key));
    if (!data) return nullptr;
    auto image = UIImage::imageWithData(*data);
    if (image) memory_->setObject(Value(image), Value(key));
    return image;
}

bool ImageCache::diskImageExistsWithKey(const std::string& key) const {
    return NSFileManager::defaultManager()->fileExistsAtPath(defaultCachePathForKey(key));
}

void ImageCache::removeImageForKey(const std::string& key, bool fromDisk) {
    memory_->removeObjectForKey(Value(key));
    if (!fromDisk) return;
    dispatch_async(ioQueue_, [path = defaultCachePathForKey(key)] {
        NSFileManager::defaultManager()->removeItemAtPath(path);
    });
}

void ImageCache::clearMemory() { memory_->removeAllObjects(); }

void ImageCache::clearDisk() {
    dispatch_async(ioQueue_, [folder = diskPath_] { NSFileManager::defaultManager()->removeItemAtPath(folder); });
}
