/*
 * Receives post photos, makes their thumbnails, and drops photos that no post took up. uploadPhoto
 * runs the cheap checks first, reading the pixel size from the header with readJpegSize and
 * testing it with pictureSizeRefusal, and decodes the picture after that. Both files are written
 * before the database row is added, and keptPhoto reads the row back for the reply. The daily
 * count and the new row are handled under one database lock.
 */
#include "tools/simserver/media/PhotoUpload.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tools/simserver/core/Clock.h"
#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/core/ServerCrypto.h"
#include "tools/simserver/social/PostStore.h"

namespace simserver {

namespace {

// A thumbnail no larger than the side: decoded at the smallest of the codec's scales that keeps
// the side, then sampled down; nullopt when the picture does not decode.
std::optional<std::string> makeThumbnail(const std::string& bytes, int side) {
    tjhandle decoder = tjInitDecompress();
    if (!decoder) return std::nullopt;
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto size = static_cast<unsigned long>(bytes.size());
    // The header is read first because the buffers below are sized from it. The early returns up
    // to the decode each have to free the decoder themselves.
    if (tjDecompressHeader3(decoder, data, size, &width, &height, &subsampling, &colourspace) != 0) {
        tjDestroy(decoder);
        return std::nullopt;
    }
    int factors = 0;
    tjscalingfactor* scales = tjGetScalingFactors(&factors);
    int scaledW = width, scaledH = height;
    for (int i = 0; scales && i < factors; ++i) {
        const int w = TJSCALED(width, scales[i]);
        const int h = TJSCALED(height, scales[i]);
        // Picks the smallest scale whose longer side still reaches the target. For 1600 x 1200 and
        // side 240, 1/4 gives 400 x 300 and qualifies, while 1/8 gives 200 x 150 and does not. A
        // picture already below the side has its own size as the target, so it keeps full size.
        // The int product relies on the caller having applied pictureSizeRefusal.
        if (std::max(w, h) >= std::min(side, std::max(width, height)) && w * h < scaledW * scaledH) {
            scaledW = w;
            scaledH = h;
        }
    }
    std::vector<unsigned char> pixels(static_cast<std::size_t>(scaledW) * scaledH * 3);
    const bool decoded = tjDecompress2(decoder, data, size, pixels.data(), scaledW, 0, scaledH, TJPF_RGB, 0) == 0;
    tjDestroy(decoder);
    if (!decoded) return std::nullopt;
    // Continuing the example, 240 / 400 is 0.6, so 400 x 300 becomes 240 x 180. The cap of 1.0
    // prevents enlarging.
    const double ratio = std::min(1.0, static_cast<double>(side) / std::max(scaledW, scaledH));
    // The floor of 1 matters for very flat pictures: 4096 x 4 decodes at 512 x 1, and the height
    // would otherwise round to 0.
    const int outW = std::max(1, static_cast<int>(std::lround(scaledW * ratio)));
    const int outH = std::max(1, static_cast<int>(std::lround(scaledH * ratio)));
    std::vector<unsigned char> out(static_cast<std::size_t>(outW) * outH * 3);
    for (int y = 0; y < outH; ++y) {
        // Each output pixel copies one source pixel, without blending; the min keeps a rounding
        // error in the division from stepping past the last row.
        const int sy = std::min(scaledH - 1, static_cast<int>(y / ratio));
        for (int x = 0; x < outW; ++x) {
            const int sx = std::min(scaledW - 1, static_cast<int>(x / ratio));
            std::copy_n(&pixels[(static_cast<std::size_t>(sy) * scaledW + sx) * 3], 3, &out[(static_cast<std::size_t>(y) * outW + x) * 3]);
        }
    }
    tjhandle encoder = tjInitCompress();
    if (!encoder) return std::nullopt;
    // A null pointer makes TurboJPEG allocate the buffer, so the bytes are copied into the result
    // before tjFree releases it.
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    const bool encoded = tjCompress2(encoder, out.data(), outW, 0, outH, TJPF_RGB, &jpeg, &jpegSize, TJSAMP_420, 80, 0) == 0;
    std::optional<std::string> result;
    if (encoded) result = std::string(reinterpret_cast<char*>(jpeg), jpegSize);
    tjFree(jpeg);
    tjDestroy(encoder);
    return result;
}

// Writes under a ".part" name and renames once the stream is closed, so the final name is not used
// while bytes are still going out. A parent folder that could not be created surfaces as a failed
// write.
bool writeFileAtomically(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    const std::filesystem::path partial = path.string() + ".part";
    {
        std::ofstream out(partial, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    std::filesystem::rename(partial, path, ec);
    return !ec;
}

Reply uploadPhoto(ServerContext& ctx, ApiRequest& r) {
    // A missing user_id also fails this comparison; the inner test just chooses between the two
    // messages.
    if (r.param("user_id") != r.user->cid) {
        return r.param("user_id").empty() ? Reply::fail(kCodeMissingParameter, "缺少参数user_id")
                                          : Reply::fail(kCodeForbidden, "无权操作");
    }
    if (!r.file || r.file->bytes.empty()) return Reply::fail(kCodeMissingParameter, "缺少图片");
    const std::string& bytes = r.file->bytes;
    if (bytes.size() > kMaxPhotoBytes) return Reply::fail(kCodeBadValue, "图片不能超过5MB");
    auto size = readJpegSize(bytes);
    if (!size) return Reply::fail(kCodeBadValue, "图片需为JPEG格式");
    // Has to come before makeThumbnail, which allocates three bytes per pixel: a tiny header can
    // claim 65535 x 65535, nearly 13 GB.
    if (auto refused = pictureSizeRefusal(*size)) return *refused;
    dropUnusedPhotos(ctx);
    // Held from the daily count to addPhoto, so two uploads of one user cannot both count 59
    // photos and both be added.
    auto guard = ctx.world.database().lock();
    const double now = ctx.world.clock().now();
    if (social::photosSince(ctx.world, r.user->id, Clock::startOfDay(now)) >= kMaxPhotosPerDay) {
        return Reply::fail(kCodeBadValue, "今天上传的图片太多了，明天再来吧");
    }
    // The header check says nothing about the picture data, so a JPEG that is damaged further on
    // is refused here.
    auto thumbnail = makeThumbnail(bytes, kPhotoThumbSide);
    if (!thumbnail) return Reply::fail(kCodeBadValue, "图片需为JPEG格式");
    const std::string name = randomHex(12);
    const std::filesystem::path folder = std::filesystem::path(ctx.filesFolder()) / "photo";
    if (!writeFileAtomically(folder / (name + ".jpg"), bytes) || !writeFileAtomically(folder / (name + "_t.jpg"), *thumbnail)) {
        return Reply::fail(500, "保存失败，请稍后再试");
    }
    const std::string path = "/files/photo/" + name + ".jpg";
    const std::int64_t id = social::addPhoto(ctx.world, r.user->id, path, "/files/photo/" + name + "_t.jpg");
    if (id == 0) return Reply::fail(500, "保存失败，请稍后再试");
    auto kept = keptPhoto(ctx, std::to_string(id));
    return Reply::ok("上传成功", {{"info", kept ? kept->record : nlohmann::json::object()}});
}

}  // namespace

std::optional<JpegSize> readJpegSize(const std::string& bytes) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() < 4 || at(0) != 0xff || at(1) != 0xd8) return std::nullopt;
    std::size_t i = 2;
    // Four bytes must remain: the marker pair and the two-byte segment length.
    while (i + 4 <= bytes.size()) {
        if (at(i) != 0xff) return std::nullopt;
        const unsigned char marker = at(i + 1);
        // Extra 0xff bytes may pad the space before a marker, so the walk moves on by one and
        // looks again.
        if (marker == 0xff) {
            ++i;
            continue;
        }
        if (marker == 0xd9 || marker == 0xda) return std::nullopt;  // no frame before the data
        // The length is big-endian and counts its own two bytes but not the marker. A first
        // segment of length 16 at index 2 therefore puts the next marker at 2 + 2 + 16 = 20.
        const std::size_t length = (static_cast<std::size_t>(at(i + 2)) << 8) | at(i + 3);
        if (length < 2 || i + 2 + length > bytes.size()) return std::nullopt;
        // The three excluded values lie inside the frame range but are not frame headers, so their
        // bytes must not be read as a size.
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            // Seven covers the length, the precision byte, the height and the width, which makes
            // index i + 8 readable. Height is stored before width.
            if (length < 7) return std::nullopt;
            JpegSize size;
            size.height = (at(i + 5) << 8) | at(i + 6);
            size.width = (at(i + 7) << 8) | at(i + 8);
            if (size.width == 0 || size.height == 0) return std::nullopt;
            return size;
        }
        i += 2 + length;
    }
    return std::nullopt;
}

std::optional<Reply> pictureSizeRefusal(const JpegSize& size) {
    const bool tooLarge = size.width > kMaxPhotoSide || size.height > kMaxPhotoSide ||
                          static_cast<std::int64_t>(size.width) * size.height > kMaxPhotoPixels;
    if (tooLarge) return Reply::fail(kCodeBadValue, "图片尺寸过大");
    return std::nullopt;
}

std::optional<KeptPhoto> keptPhoto(ServerContext& ctx, const std::string& imageId) {
    auto id = parseInteger(imageId);
    if (!id) return std::nullopt;
    auto row = social::photo(ctx.world, *id);
    if (!row) return std::nullopt;
    KeptPhoto kept;
    kept.ownerId = row->userId;
    kept.record = {{"image_id", std::to_string(*id)},
                   {"thumb_url", ctx.world.absoluteUrl(row->thumbUrl)},
                   {"url", ctx.world.absoluteUrl(row->url)}};
    return kept;
}

void dropUnusedPhotos(ServerContext& ctx) {
    auto& db = ctx.world.database();
    auto guard = db.lock();
    // With the clock at 100000 the cutoff is 13600; a photo created exactly then stays until a
    // later call.
    auto old = db.query("SELECT id, url, thumb_url FROM post_photos WHERE post_id IS NULL AND created < ?",
                        {ctx.world.clock().now() - kUnusedPhotoLifetime});
    if (!old) return;
    for (const DbRow& row : *old) {
        // Repeats the post condition, so a row that a post holds is not deleted by its id alone.
        db.run("DELETE FROM post_photos WHERE id = ? AND post_id IS NULL", {row.integer("id")});
        std::error_code ec;
        for (const char* column : {"url", "thumb_url"}) {
            const std::string path = row.text(column);
            // Dropping the seven characters of "/files/" turns "/files/photo/ab.jpg" into the
            // relative "photo/ab.jpg". A leading slash would make the path join discard the files
            // folder. Removal errors go into ec, so a file already gone does not stop the loop.
            if (path.rfind("/files/photo/", 0) == 0) {
                std::filesystem::remove(std::filesystem::path(ctx.filesFolder()) / path.substr(7), ec);
            }
        }
    }
}

void registerPhotoRoutes(ServerContext& ctx) {
    ctx.router.add("/System/uploadPhoto", Access::User, [&ctx](ApiRequest& r) { return uploadPhoto(ctx, r); });
}

}  // namespace simserver
