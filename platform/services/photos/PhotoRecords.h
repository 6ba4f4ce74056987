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

    // How the stored picture is turned for display, its stored size and the small images made
    // from it, kept for the picker; thumbnail nullptr for bytes that are no picture. The
    // picture itself is not kept: fullResolution() decodes it when asked (a library of camera
    // photos would otherwise hold 48 MiB for every photo ever shown).
    struct Decoded {
        UIImageOrientation orientation = UIImageOrientationUp;
        int width = 0;
        int height = 0;
        CGImageRef thumbnail;
        CGImageRef aspectThumbnail;
        CGImageRef fullScreen;
    };
    const Decoded& decoded();
    // The stored bitmap (within kFullPictureSide), decoded again at each call; nullptr for bytes
    // that are no picture.
    CGImageRef fullResolution() const;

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
