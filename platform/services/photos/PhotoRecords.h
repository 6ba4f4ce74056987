#pragma once
// The library's records behind the asset classes (internal to this folder): albums and
// assets, each asset decoded once on first use.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/UIImage.h"
#include "platform/services/photos/PhotoLibrary.h"

namespace platform::photos::detail {

struct AssetRecord {
    Asset asset;

    // The stored bitmap and how it is turned for display; nullptr bitmap for bytes that are
    // no picture.
    struct Decoded {
        CGImageRef bitmap;
        UIImageOrientation orientation = UIImageOrientationUp;
        CGImageRef upright;
        CGImageRef thumbnail;
        CGImageRef aspectThumbnail;
        CGImageRef fullScreen;
    };
    const Decoded& decoded();

private:
    std::once_flag once_;
    Decoded decoded_;
};

struct AlbumRecord {
    std::string name;
    std::uint32_t type = 0;
    std::optional<NSData> poster;
    std::vector<std::shared_ptr<AssetRecord>> assets;

    // The poster's square thumbnail (the first asset's when there is no poster file).
    CGImageRef posterImage();

private:
    std::once_flag once_;
    CGImageRef posterImage_;
};

bool readLibraryFolder(const std::string& folder, std::vector<Album>& out, std::string* problem);
std::vector<std::shared_ptr<AlbumRecord>> makeRecords(std::vector<Album> albums);

// The multi-photo picker on screen hears when a pick is scripted (nullptr: none shown).
void setScriptedPickListener(std::function<void()> listener);
void pickScripted();

// Adds a picture to the saved-photos album (made when missing); for SavedPhotosAlbum.
void addSavedPhoto(Asset asset);
bool savesSucceed();

// Thumbnail helpers.
CGImageRef squareThumbnail(const CGImageRef& upright, int side);
CGImageRef scaledToFit(const CGImageRef& upright, double maxWidth, double maxHeight);

}  // namespace platform::photos::detail
