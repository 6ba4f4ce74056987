#pragma once
// Post photos ("/System/uploadPhoto"): a JPEG of at most 5 MiB whose header reads, no larger
// than a phone camera makes (see pictureSizeRefusal), at most 60 per user and server day. Each is kept with a thumbnail of at most
// 240 px a side among the post store's photos; its id there is the "image_id" the client hands
// to "/Post/addPost". Photos that no post holds are dropped a day after their upload.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/simserver/core/Reply.h"

namespace simserver {

struct ServerContext;
struct ApiRequest;

inline constexpr std::size_t kMaxPhotoBytes = 5 * 1024 * 1024;
// What a phone camera makes: each side at most 4096 px and at most 24 Mi pixels.
inline constexpr int kMaxPhotoSide = 4096;
inline constexpr std::int64_t kMaxPhotoPixels = 24ll * 1024 * 1024;
inline constexpr int kMaxPhotosPerDay = 60;
inline constexpr int kPhotoThumbSide = 240;
inline constexpr double kUnusedPhotoLifetime = 86400;

// The pixel size a JPEG's header gives (its first frame marker), or nullopt.
struct JpegSize {
    int width = 0;
    int height = 0;
};
std::optional<JpegSize> readJpegSize(const std::string& bytes);
// Every upload of a picture (post photos, avatars, certification photos) is refused past the
// camera's size with 215 "图片尺寸过大"; nullopt for a size within it.
std::optional<Reply> pictureSizeRefusal(const JpegSize& size);

// A kept photo by its id: {"image_id", "thumb_url", "url"} with addresses under the API base,
// plus the owner's user id; nullopt for an unknown id.
struct KeptPhoto {
    std::int64_t ownerId = 0;
    nlohmann::json record;
};
std::optional<KeptPhoto> keptPhoto(ServerContext& context, const std::string& imageId);

// Photos of no post, older than a day, go (with their files).
void dropUnusedPhotos(ServerContext& context);

void registerPhotoRoutes(ServerContext& context);

}  // namespace simserver
