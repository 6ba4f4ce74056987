/*
 * Serves photo albums and their assets from in-memory records, through light wrapper objects that
 * share those records. Images are derived lazily: the first request for a thumbnail, screen image,
 * orientation or size decodes the asset once, and later requests reuse the result. Groups apply
 * their filter both when counting and when listing. Albums are handed out asynchronously on the
 * main queue, while the assets within a group are handed out synchronously. Both listings end with
 * a null item unless the block asks to stop.
 */
#include "platform/services/photos/ALAssetsLibrary.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/ImageOperations.h"
#include "platform/services/photos/PhotoRecords.h"

namespace platform::photos::detail {

namespace {

// Wraps the callback in an object so that the shared singleton can hold it.
struct ScriptedPickListener : NSObject {
    std::function<void()> listener;
};

}  // namespace

// Crops the largest centred square, then scales it to side by side. A 400x301 image gives a 301
// square at x = 49, as 99 / 2 rounds down. The input must already be upright. Unlike scaledToFit,
// a square smaller than side is not left at its own size.
CGImageRef squareThumbnail(const CGImageRef& upright, int side) {
    if (!upright) return nullptr;
    const int w = upright->width();
    const int h = upright->height();
    const int edge = std::min(w, h);
    auto crop = CGImageCreateWithImageInRect(upright, CGRectMake((w - edge) / 2, (h - edge) / 2, edge, edge));
    auto image = platform::scaledImage(UIImage::imageWithCGImage(crop), CGSizeMake(side, side), 1);
    return image ? image->CGImage() : nullptr;
}

CGImageRef scaledToFit(const CGImageRef& upright, double maxWidth, double maxHeight) {
    if (!upright) return nullptr;
    const double w = upright->width();
    const double h = upright->height();
    // The 1.0 in the minimum prevents enlarging. For 4000x3000 within 640x1136 the factors are
    // 0.16 and about 0.38, so k is 0.16 and the result 640x480.
    const double k = std::min({1.0, maxWidth / w, maxHeight / h});
    if (k >= 1.0) return upright;
    // Rounding down keeps the result within the bounds, and the lower limit of 1 keeps a very flat
    // image from losing a side: a height of 10 at k = 0.064 would otherwise become 0.
    auto image = platform::scaledImage(UIImage::imageWithCGImage(upright),
                                       CGSizeMake(std::max(1.0, std::floor(w * k)), std::max(1.0, std::floor(h * k))), 1);
    return image ? image->CGImage() : nullptr;
}

const AssetRecord::Decoded& AssetRecord::decoded() {
    // The once flag lets several threads ask at the same time; the others wait for the first.
    // Returning early on a failed decode also counts as done, so the images stay null and the data
    // isn't tried again.
    std::call_once(once_, [this] {
        // Decoded once, no larger than the screen needs (the largest image kept from it).
        const auto& s = platform::settings();
        const int screenWidth = static_cast<int>(std::ceil(s.screenWidth * s.screenScale));
        const int screenHeight = static_cast<int>(std::ceil(s.screenHeight * s.screenScale));
        // The bounds apply before the bitmap is turned upright, when a photo may still lie on its
        // side, so the longer screen edge limits both directions. A 320x568 screen at scale 2
        // gives 1136 by 1136.
        const int longest = std::max(screenWidth, screenHeight);
        auto decoded = platform::decodeImage(asset.data, platform::DecodeBounds{longest, longest});
        if (!decoded) return;
        const CGImageRef bitmap = decoded->image;
        // These are the source's dimensions, not those of the reduced bitmap, so dimensions() can
        // report the original size.
        decoded_.width = decoded->sourceWidth;
        decoded_.height = decoded->sourceHeight;
        // An orientation stored with the asset takes precedence over the one in the image's EXIF
        // data.
        decoded_.orientation = asset.orientation ? static_cast<UIImageOrientation>(*asset.orientation)
                                                 : platform::orientationFromExif(decoded->exifOrientation);
        const CGImageRef upright = platform::uprightBitmap(bitmap, decoded_.orientation);
        decoded_.thumbnail = squareThumbnail(upright, 150);
        // The huge width leaves the height of 240 as the working limit: 960x480 becomes 480x240.
        decoded_.aspectThumbnail = scaledToFit(upright, 1e9, 240);
        decoded_.fullScreen = scaledToFit(upright, screenWidth, screenHeight);
    });
    return decoded_;
}

// Decodes anew on each call and keeps nothing, so the large bitmap lives just as long as the
// caller holds it. The orientation is not applied here; it has to be taken from orientation().
CGImageRef AssetRecord::fullResolution() const {
    auto image = UIImage::imageWithData(asset.data);
    return image ? image->CGImage() : nullptr;
}

CGImageRef AlbumRecord::posterImage() {
    // The choice is made once. A poster that can't be decoded leaves null without falling back to
    // the first asset, and an album that is empty at the first call keeps its null poster. The
    // nested decoded() uses the asset's own once flag, so the two don't block each other.
    std::call_once(once_, [this] {
        if (poster) {
            if (auto image = UIImage::imageWithData(*poster)) {
                posterImage_ = squareThumbnail(platform::uprightBitmap(image->CGImage(), image->imageOrientation()), 150);
            }
        } else if (!assets.empty()) {
            posterImage_ = assets.front()->decoded().thumbnail;
        }
    });
    return posterImage_;
}

void setScriptedPickListener(std::function<void()> listener) {
    platform::Singleton<ScriptedPickListener>::shared()->listener = std::move(listener);
}

void pickScripted() {
    auto holder = platform::Singleton<ScriptedPickListener>::shared();
    // Calls a copy, so a listener may replace or clear itself while it runs.
    if (auto listener = holder->listener) listener();
}

}  // namespace platform::photos::detail

namespace {

bool assetsFilterAccepts(const ALAssetsFilterRef& filter, const platform::photos::detail::AssetRecord& record) {
    if (!filter || filter->kind() == ALAssetsFilter::Kind::All) return true;
    // With only photos and videos left, one comparison serves both: a photo passes the photos
    // filter because both sides are false.
    return (filter->kind() == ALAssetsFilter::Kind::Videos) == record.asset.video;
}

}  // namespace

// ---- Representation and asset ----

CGImageRef ALAssetRepresentation::fullResolutionImage() const { return record_->fullResolution(); }
CGImageRef ALAssetRepresentation::fullScreenImage() const { return record_->decoded().fullScreen; }
float ALAssetRepresentation::scale() const { return static_cast<float>(record_->asset.scale); }
ALAssetOrientation ALAssetRepresentation::orientation() const {
    // The cast relies on both orientation enums using the same numbers.
    return static_cast<ALAssetOrientation>(record_->decoded().orientation);
}
CGSize ALAssetRepresentation::dimensions() const {
    const auto& decoded = record_->decoded();
    // The thumbnail serves as the sign that decoding worked; without it the size is zero.
    return decoded.thumbnail ? CGSizeMake(decoded.width, decoded.height) : CGSizeZero;
}
std::string ALAssetRepresentation::filename() const { return record_->asset.name; }
long long ALAssetRepresentation::size() const { return static_cast<long long>(record_->asset.data.length()); }

// Date and type come straight from the record, but asking for the orientation may trigger the
// decode. An unknown property gives an empty value.
Value ALAsset::valueForProperty(const std::string& property) const {
    if (property == ALAssetPropertyDate) return Value(record_->asset.date);
    if (property == ALAssetPropertyType) return Value(record_->asset.video ? ALAssetTypeVideo : ALAssetTypePhoto);
    if (property == ALAssetPropertyOrientation) return Value(static_cast<std::int64_t>(record_->decoded().orientation));
    return Value();
}

CGImageRef ALAsset::thumbnail() const { return record_->decoded().thumbnail; }
CGImageRef ALAsset::aspectRatioThumbnail() const { return record_->decoded().aspectThumbnail; }
ALAssetRepresentationRef ALAsset::defaultRepresentation() const { return alloc<ALAssetRepresentation>(record_); }

bool ALAsset::isEqual(const NSObject* other) const {
    auto asset = dynamic_cast<const ALAsset*>(other);
    // Wrappers are created afresh for each listing, so equality compares the shared record, not
    // the wrapper's address.
    return asset && asset->record_ == record_;
}

// ---- Filter and group ----

std::shared_ptr<ALAssetsFilter> ALAssetsFilter::allAssets() { return alloc<ALAssetsFilter>(Kind::All); }
std::shared_ptr<ALAssetsFilter> ALAssetsFilter::allPhotos() { return alloc<ALAssetsFilter>(Kind::Photos); }
std::shared_ptr<ALAssetsFilter> ALAssetsFilter::allVideos() { return alloc<ALAssetsFilter>(Kind::Videos); }

Value ALAssetsGroup::valueForProperty(const std::string& property) const {
    if (property == ALAssetsGroupPropertyName) return Value(record_->name);
    if (property == ALAssetsGroupPropertyType) return Value(static_cast<std::int64_t>(record_->type));
    return Value();
}

CGImageRef ALAssetsGroup::posterImage() const { return record_->posterImage(); }

long ALAssetsGroup::numberOfAssets() const {
    return static_cast<long>(std::count_if(record_->assets.begin(), record_->assets.end(),
                                           [&](const auto& a) { return assetsFilterAccepts(filter_, *a); }));
}

void ALAssetsGroup::enumerateAssetsUsingBlock(const AssetBlock& block) const { enumerateAssetsWithOptions(0, block); }

void ALAssetsGroup::enumerateAssetsWithOptions(unsigned long options, const AssetBlock& block) const {
    if (!block) return;
    // The matching records are collected before the first call, so the block may change the album
    // without disturbing the loop.
    std::vector<std::shared_ptr<platform::photos::detail::AssetRecord>> listed;
    for (const auto& a : record_->assets) {
        if (assetsFilterAccepts(filter_, *a)) listed.push_back(a);
    }
    bool stop = false;
    const long n = static_cast<long>(listed.size());
    for (long k = 0; k < n && !stop; ++k) {
        // The index is the position in the filtered list and keeps its meaning in reverse: three
        // matches arrive as 2, 1, 0.
        const long index = (options & NSEnumerationReverse) ? n - 1 - k : k;
        block(alloc<ALAsset>(listed[static_cast<std::size_t>(index)]), index, &stop);
    }
    // The closing null call tells the block that the list is complete. It is left out after a
    // stop, even one set on the last asset.
    if (!stop) block(nullptr, NSNotFound, &stop);
}

// ---- Library ----

ALAuthorizationStatus ALAssetsLibrary::authorizationStatus() {
    return platform::photos::accessDenied() ? ALAuthorizationStatusDenied : ALAuthorizationStatusAuthorized;
}

namespace {

// State carried from turn to turn. The library is held weakly so that a pending enumeration
// doesn't keep it alive, while the groups are a fixed list from the start.
struct AssetsEnumeration {
    std::weak_ptr<ALAssetsLibrary> library;
    std::vector<ALAssetsGroupRef> groups;
    std::size_t next = 0;
    ALAssetsLibrary::GroupBlock block;
};

// One group per main-queue turn, then nil; stops when the library is gone or the block says so.
void assetsEnumerationStep(const std::shared_ptr<AssetsEnumeration>& e) {
    // The queued closure owns the state, which is freed once no further step is queued. Two groups
    // take three turns: first, second, null.
    dispatch_async(dispatch_get_main_queue(), [e] {
        if (!e->library.lock()) return;
        bool stop = false;
        if (e->next < e->groups.size()) {
            // The position moves on before the block runs, and the next turn is queued only after
            // it returns, so calls of one enumeration don't overlap.
            e->block(e->groups[e->next++], &stop);
            if (!stop) assetsEnumerationStep(e);
        } else {
            e->block(nullptr, &stop);
        }
    });
}

}  // namespace

void ALAssetsLibrary::enumerateGroupsWithTypes(ALAssetsGroupType types, GroupBlock block, FailureBlock failure) {
    if (platform::photos::accessDenied()) {
        auto error = NSError::errorWithDomain(ALAssetsLibraryErrorDomain, ALAssetsLibraryAccessUserDeniedError,
                                              "User denied access");
        // Even a refusal is reported in a later turn, so callers see the same asynchronous order
        // in both outcomes. This closure doesn't depend on the library still existing.
        dispatch_async(dispatch_get_main_queue(), [failure = std::move(failure), error] {
            if (failure) failure(error);
        });
        return;
    }
    if (!block) return;
    auto e = std::make_shared<AssetsEnumeration>();
    // The caller must keep the library alive until the null group arrives; otherwise the listing
    // ends silently.
    e->library = self<ALAssetsLibrary>();
    e->block = std::move(block);
    for (const auto& album : platform::photos::detail::albums()) {
        // Types is a bit mask, and an album joins when it shares a bit with it. With no match the
        // list stays empty and the block gets just the null call.
        if (album->type & types) e->groups.push_back(alloc<ALAssetsGroup>(album));
    }
    assetsEnumerationStep(e);
}
