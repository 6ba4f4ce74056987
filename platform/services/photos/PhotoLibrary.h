#pragma once
// The phone's photo library as the classes of this folder see it: albums in the order the
// library lists them, each with photos and videos (a picture file, the date taken, the scale
// and orientation of the stored bitmap), the user's permission, and the scripted answer of
// the next multi-photo pick.
//
// A library folder holds "library.json" and the picture files it names:
//   {"albums": [{"name": "相机胶卷", "type": "savedPhotos", "poster": "poster.jpg",
//                "assets": [{"file": "a.jpg", "date": "2016-07-27T23:59:30+08:00",
//                            "type": "photo", "scale": 1, "orientation": 3}, ...]}, ...]}
// "type" of an album: "library", "album" (default), "event", "faces", "savedPhotos" or
// "photoStream"; of an asset "photo" (default) or "video" (its file is the poster frame).
// "orientation" (0 Up ... 7 RightMirrored) defaults to the file's EXIF orientation, "scale"
// to 1, "poster" to the first asset's picture. A date is ISO 8601 with its offset, or seconds
// since 1970.
//
// resetAllSingletons() puts back the library of settings().photoLibraryFolder (empty when
// unset), access granted, no scripted pick.
//
// Driver hooks (DriverHooks.h), registered at boot:
//   photos.library DIR|empty|denied   the library from now on (denied: access refused)
//   photos.pick N|cancel              the next multi-photo pick: the first N photos, or a cancel
//   photos.save ok|fail               saves to the album from now on (SavedPhotosAlbum.h)

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/values/NSData.h"
#include "platform/foundation/values/NSDate.h"

namespace platform::photos {

struct Asset {
    // The picture's bytes (PNG or JPEG); for a video its poster frame.
    NSData data;
    std::string name;  // the file name, for descriptions
    NSDate date;
    bool video = false;
    double scale = 1;
    // 0 Up ... 7 RightMirrored; nullopt: the picture's own (EXIF) orientation.
    std::optional<int> orientation;
};

struct Album {
    std::string name;
    std::uint32_t type = 1u << 1;  // ALAssetsGroupAlbum
    std::vector<Asset> assets;
    std::optional<NSData> poster;
};

void setLibrary(std::vector<Album> albums);
// false (and the library left as it was) when the folder cannot be read; `problem` says why.
bool loadLibraryFolder(const std::string& folder, std::string* problem = nullptr);
void setAccessDenied(bool denied);
bool accessDenied();

// Saves to the album (SavedPhotosAlbum.h) from now on succeed or fail; and how many pictures
// were saved since the library was last set.
void setSavesSucceed(bool succeed);
std::size_t savedPhotoCount();

struct PickAnswer {
    bool cancel = false;
    int count = 0;  // the first `count` photos of the library (videos skipped)
};
void setNextPick(PickAnswer answer);
std::optional<PickAnswer> takeNextPick();
bool hasNextPick();

// ---- For the classes of this folder ----
namespace detail {
struct AlbumRecord;
struct AssetRecord;
// The library as it stands (albums in enumeration order).
std::vector<std::shared_ptr<AlbumRecord>> albums();
}  // namespace detail

}  // namespace platform::photos
