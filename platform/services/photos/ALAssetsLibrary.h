#pragma once
// The photo library: albums (groups) listed one per run-loop turn on the main queue and ended
// by a nil group, each listing its assets at once (ended by a nil asset); each asset gives its
// date, type, thumbnails and its representation (the stored bitmap with its scale and
// orientation). A refused library answers the failure block instead. Enumeration stops when
// the library object is released. See PhotoLibrary.h for what tests control.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/NSRange.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Value.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGGeometry.h"

namespace platform::photos::detail {
struct AlbumRecord;
struct AssetRecord;
}  // namespace platform::photos::detail

using ALAssetsGroupType = std::uint32_t;
inline constexpr ALAssetsGroupType ALAssetsGroupLibrary = 1u << 0;
inline constexpr ALAssetsGroupType ALAssetsGroupAlbum = 1u << 1;
inline constexpr ALAssetsGroupType ALAssetsGroupEvent = 1u << 2;
inline constexpr ALAssetsGroupType ALAssetsGroupFaces = 1u << 3;
inline constexpr ALAssetsGroupType ALAssetsGroupSavedPhotos = 1u << 4;
inline constexpr ALAssetsGroupType ALAssetsGroupPhotoStream = 1u << 5;
inline constexpr ALAssetsGroupType ALAssetsGroupAll = 0xFFFFFFFFu;

inline constexpr const char ALAssetsGroupPropertyName[] = "ALAssetsGroupPropertyName";
inline constexpr const char ALAssetsGroupPropertyType[] = "ALAssetsGroupPropertyType";
inline constexpr const char ALAssetPropertyType[] = "ALAssetPropertyType";
inline constexpr const char ALAssetPropertyDate[] = "ALAssetPropertyDate";
inline constexpr const char ALAssetPropertyOrientation[] = "ALAssetPropertyOrientation";
inline constexpr const char ALAssetTypePhoto[] = "ALAssetTypePhoto";
inline constexpr const char ALAssetTypeVideo[] = "ALAssetTypeVideo";

inline constexpr const char ALAssetsLibraryErrorDomain[] = "ALAssetsLibraryErrorDomain";
inline constexpr long ALAssetsLibraryAccessUserDeniedError = -3311;

enum ALAuthorizationStatus : long {
    ALAuthorizationStatusNotDetermined = 0,
    ALAuthorizationStatusRestricted = 1,
    ALAuthorizationStatusDenied = 2,
    ALAuthorizationStatusAuthorized = 3,
};

// The same numbers as UIImageOrientation.
enum ALAssetOrientation : int {
    ALAssetOrientationUp = 0,
    ALAssetOrientationDown = 1,
    ALAssetOrientationLeft = 2,
    ALAssetOrientationRight = 3,
    ALAssetOrientationUpMirrored = 4,
    ALAssetOrientationDownMirrored = 5,
    ALAssetOrientationLeftMirrored = 6,
    ALAssetOrientationRightMirrored = 7,
};

inline constexpr unsigned long NSEnumerationConcurrent = 1ul << 0;
inline constexpr unsigned long NSEnumerationReverse = 1ul << 1;

class ALAssetRepresentation : public NSObject {
public:
    explicit ALAssetRepresentation(std::shared_ptr<platform::photos::detail::AssetRecord> record)
        : record_(std::move(record)) {}
    // The stored bitmap, not turned.
    CGImageRef fullResolutionImage() const;
    // Upright and no larger than the screen in pixels.
    CGImageRef fullScreenImage() const;
    float scale() const;
    ALAssetOrientation orientation() const;
    // The stored bitmap's size in pixels.
    CGSize dimensions() const;
    std::string filename() const;
    long long size() const;

private:
    std::shared_ptr<platform::photos::detail::AssetRecord> record_;
};
using ALAssetRepresentationRef = std::shared_ptr<ALAssetRepresentation>;

class ALAsset : public NSObject {
public:
    explicit ALAsset(std::shared_ptr<platform::photos::detail::AssetRecord> record) : record_(std::move(record)) {}
    // ALAssetPropertyDate (a date), ALAssetPropertyType (ALAssetTypePhoto or ALAssetTypeVideo),
    // ALAssetPropertyOrientation (a number); nil for anything else.
    Value valueForProperty(const std::string& property) const;
    // A square crop of the upright picture, 150 pixels a side.
    CGImageRef thumbnail() const;
    // The upright picture no taller than 240 pixels.
    CGImageRef aspectRatioThumbnail() const;
    ALAssetRepresentationRef defaultRepresentation() const;

    bool isEqual(const NSObject* other) const override;
    std::size_t hash() const override { return std::hash<const void*>()(record_.get()); }

private:
    std::shared_ptr<platform::photos::detail::AssetRecord> record_;
};
using ALAssetRef = std::shared_ptr<ALAsset>;

class ALAssetsFilter : public NSObject {
public:
    enum class Kind { All, Photos, Videos };
    static std::shared_ptr<ALAssetsFilter> allAssets();
    static std::shared_ptr<ALAssetsFilter> allPhotos();
    static std::shared_ptr<ALAssetsFilter> allVideos();
    explicit ALAssetsFilter(Kind kind) : kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};
using ALAssetsFilterRef = std::shared_ptr<ALAssetsFilter>;

class ALAssetsGroup : public NSObject {
public:
    using AssetBlock = std::function<void(const ALAssetRef& asset, long index, bool* stop)>;

    explicit ALAssetsGroup(std::shared_ptr<platform::photos::detail::AlbumRecord> record) : record_(std::move(record)) {}
    // ALAssetsGroupPropertyName (text), ALAssetsGroupPropertyType (a number); nil otherwise.
    Value valueForProperty(const std::string& property) const;
    // The poster's thumbnail; nullptr for an empty album without a poster.
    CGImageRef posterImage() const;
    // The assets the filter lets through.
    long numberOfAssets() const;
    void setAssetsFilter(const ALAssetsFilterRef& filter) { filter_ = filter; }
    // At once, in order (or reversed), then once with nil and NSNotFound unless stopped.
    void enumerateAssetsUsingBlock(const AssetBlock& block) const;
    void enumerateAssetsWithOptions(unsigned long options, const AssetBlock& block) const;

private:
    std::shared_ptr<platform::photos::detail::AlbumRecord> record_;
    ALAssetsFilterRef filter_;
};
using ALAssetsGroupRef = std::shared_ptr<ALAssetsGroup>;

class ALAssetsLibrary : public NSObject {
public:
    using GroupBlock = std::function<void(const ALAssetsGroupRef& group, bool* stop)>;
    using FailureBlock = std::function<void(const NSErrorPtr& error)>;

    static ALAuthorizationStatus authorizationStatus();
    // The albums of the types, one per main-queue turn, then nil; or the failure block.
    void enumerateGroupsWithTypes(ALAssetsGroupType types, GroupBlock block, FailureBlock failure);
};
using ALAssetsLibraryRef = std::shared_ptr<ALAssetsLibrary>;
