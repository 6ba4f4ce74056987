#pragma once
// The image cache of the image download facility: images by key in memory, and their bytes
// on disk in Library/Caches/"ImageCache" (one file per key, named by the key's MD5), so a key
// survives a relaunch. Disk writes run on a serial queue of their own; reads are synchronous.
// Keys are usually image URLs but may be any text.
//
// The disk part is bounded: a file written more than maxCacheAge ago (7 days, on the app's
// clock, which stamps each file it writes) goes, then the oldest files go until the folder
// holds at most maxCacheSize bytes (100 MiB); a file dated ahead of the clock (the clock went
// back) counts as written now and is stamped so. cleanDisk does that on the disk queue, never
// on the caller's thread; the shared cache cleans once when it is made and each time the app
// enters the background.
//
// The memory part is this cache's share of the app's one budget of decoded pictures
// (platform::DecodedPictureBudget): older pictures leave it as newer ones come, in any cache,
// and a low-memory warning empties it. A key keeps one picture, decoded as large as the
// largest view that asked for it needed; a lookup with bounds takes it only when it covers
// them, and otherwise decodes the bytes on disk again within the new bounds.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/values/NSData.h"
#include "platform/graphics/ImageCodecs.h"

class UIImage;

class ImageCache : public NSObject {
public:
    static constexpr double kDefaultMaxCacheAge = 7 * 24 * 60 * 60;
    static constexpr std::uint64_t kDefaultMaxCacheSize = 100ull * 1024 * 1024;

    static std::shared_ptr<ImageCache> sharedImageCache();
    // A cache whose disk part lives in Library/Caches/<folderName>.
    explicit ImageCache(const std::string& folderName = "ImageCache");
    ~ImageCache() override;

    // Keeps the image in memory and, with toDisk, its bytes on disk: `data` as downloaded
    // when given, else the image's PNG form.
    void storeImage(const std::shared_ptr<UIImage>& image, const std::string& key, bool toDisk);
    void storeImage(const std::shared_ptr<UIImage>& image, const std::optional<NSData>& data, const std::string& key,
                    bool toDisk);
    // The same with bytes held until the disk write is done with them, not copied.
    void storeImage(const std::shared_ptr<UIImage>& image, std::shared_ptr<const NSData> data, const std::string& key,
                    bool toDisk);

    std::shared_ptr<UIImage> imageFromMemoryCacheForKey(const std::string& key) const;
    // The picture in memory when it is decoded at least as large as the bounds ask.
    std::shared_ptr<UIImage> imageFromMemoryCacheForKey(const std::string& key, const platform::DecodeBounds& bounds) const;
    // From memory, else from disk (decoded within the bounds and then kept in memory); nullptr
    // when neither has it.
    std::shared_ptr<UIImage> imageFromDiskCacheForKey(const std::string& key);
    std::shared_ptr<UIImage> imageFromDiskCacheForKey(const std::string& key, const platform::DecodeBounds& bounds);
    bool diskImageExistsWithKey(const std::string& key) const;

    void removeImageForKey(const std::string& key, bool fromDisk);
    void clearMemory();
    // Removes every file of the disk part (queued after pending writes).
    void clearDisk();
    // Brings the disk part within its bounds (queued after pending writes), as of now.
    void cleanDisk();
    double maxCacheAge() const { return maxCacheAge_; }
    void setMaxCacheAge(double seconds) { maxCacheAge_ = seconds; }
    std::uint64_t maxCacheSize() const { return maxCacheSize_; }
    void setMaxCacheSize(std::uint64_t bytes) { maxCacheSize_ = bytes; }

    // The file that holds a key's bytes.
    std::string defaultCachePathForKey(const std::string& key) const;
    const std::string& diskCachePath() const { return diskPath_; }
    // The queue the disk writes run on (tests wait for it).
    const dispatch_queue_t& ioQueue() const { return ioQueue_; }

    // Whether a picture decoded from its bytes at scale 1 has the pixels the bounds ask for.
    static bool coversBounds(const std::shared_ptr<UIImage>& image, const platform::DecodeBounds& bounds);

private:
    std::string memoryKey(const std::string& key) const { return diskPath_ + "\n" + key; }

    // Cleans the disk part each time the app enters the background.
    void cleanInTheBackground();

    std::string diskPath_;
    dispatch_queue_t ioQueue_;
    double maxCacheAge_ = kDefaultMaxCacheAge;
    std::uint64_t maxCacheSize_ = kDefaultMaxCacheSize;
    std::shared_ptr<NSObject> backgroundObserver_;
};
