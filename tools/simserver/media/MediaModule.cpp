/*
 * Takes in uploaded voice notes and pictures, keeps them under the context's files folder and
 * reads them back for HTTP GET. storeUpload checks the bytes, writes the file under a random name
 * and returns a host-free "/files/..." path for the records and a full URL for the reply. When a
 * client later names its note by URL, uploadPathOf cuts that back to the path and ownVoiceNote
 * looks it up among the recorded uploads, so an upload must be recorded before it can become a
 * voice introduction.
 */
#include "tools/simserver/media/MediaModule.h"

#include <httplib.h>

#include <filesystem>
#include <fstream>

#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/core/ServerCrypto.h"
#include "tools/simserver/media/PhotoUpload.h"

namespace simserver {

namespace {

// The casts matter: where char is signed, byte 0xff reads as -1 and would not equal 0xff.
bool isJpeg(const std::string& bytes) {
    return bytes.size() > 3 && static_cast<unsigned char>(bytes[0]) == 0xff && static_cast<unsigned char>(bytes[1]) == 0xd8 &&
           static_cast<unsigned char>(bytes[2]) == 0xff;
}

bool isAmr(const std::string& bytes) { return bytes.size() > 6 && bytes.compare(0, 6, "#!AMR\n") == 0; }

// Keeps a name to one path component: separators are not among the accepted characters, and the
// leading-dot rule turns away "." and "..".
bool isSafeName(const std::string& name) {
    if (name.empty() || name.size() > 100 || name[0] == '.') return false;
    for (char c : name) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

Reply uploadVoiceMessage(ServerContext& ctx, ApiRequest& r) {
    auto seconds = parseInteger(r.param("duration_seconds"));
    // Checked before storeUpload, so a refused duration leaves no file behind, and the later cast
    // to int cannot lose digits.
    if (!seconds || *seconds < 1 || *seconds > kMaxVoiceSeconds) return Reply::fail(kCodeBadValue, "语音时长需为1到60秒");
    StoredFile stored = storeUpload(ctx, "voice", r.file);
    if (stored.path.empty()) return stored.refusal;
    // The host-free path is recorded, the same form that ownVoiceNote looks up.
    ctx.world.addUpload(r.user->id, "voice", stored.path, stored.path, static_cast<int>(*seconds));
    return Reply::ok("上传成功", {{"url", stored.url}, {"duration_seconds", *seconds}});
}

Reply setVoiceMessage(ServerContext& ctx, ApiRequest& r) {
    // Only a note this user uploaded can become its voice introduction.
    OwnVoice voice = ownVoiceNote(ctx, r);
    if (!voice.note) return voice.refusal;
    // The change is made on a copy, so the reply has to be built from that copy to show the new
    // note.
    User user = *r.user;
    user.personality["voice_msg"] = *voice.note;
    ctx.world.saveUser(user);
    return Reply::ok("设置成功", {{"userinfo", ctx.world.userRecord(user)}});
}

}  // namespace

StoredFile storeUpload(ServerContext& ctx, const std::string& kind, const std::optional<UploadedFile>& file) {
    const bool voice = kind == "voice";
    if (!file || file->bytes.empty()) return {{}, {}, Reply::fail(kCodeMissingParameter, voice ? "缺少语音文件" : "缺少图片")};
    if (voice && (!isAmr(file->bytes) || file->bytes.size() > kMaxVoiceBytes)) {
        return {{}, {}, Reply::fail(kCodeBadValue, "语音文件无效")};
    }
    if (!voice && (!isJpeg(file->bytes) || file->bytes.size() > kMaxAvatarBytes)) {
        return {{}, {}, Reply::fail(kCodeBadValue, "图片需为5MB以内的JPEG")};
    }
    if (!voice) {
        if (auto size = readJpegSize(file->bytes)) {
            if (auto refused = pictureSizeRefusal(*size)) return {{}, {}, *refused};
        }
    }
    // Hex digits plus the extension stay within what isSafeName accepts, so serveFiles can find
    // the file again.
    const std::string name = randomHex(12) + (voice ? ".amr" : ".jpg");
    const std::filesystem::path folder = std::filesystem::path(ctx.filesFolder()) / kind;
    std::error_code ec;
    // The error code is not read here; a folder that could not be made shows up as a failed write
    // below.
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path path = folder / name;
    // Bytes go to a ".part" name first, and the inner scope closes the stream before the rename
    // gives the file its final name.
    const std::filesystem::path partial = folder / (name + ".part");
    {
        std::ofstream out(partial, std::ios::binary);
        out.write(file->bytes.data(), static_cast<std::streamsize>(file->bytes.size()));
        if (!out) return {{}, {}, Reply::fail(500, "保存失败，请稍后再试")};
    }
    std::filesystem::rename(partial, path, ec);
    if (ec) return {{}, {}, Reply::fail(500, "保存失败，请稍后再试")};
    const std::string stored = "/files/" + kind + "/" + name;
    return {stored, ctx.apiBase + stored, {}};
}

OwnVoice ownVoiceNote(ServerContext& ctx, const ApiRequest& r) {
    const std::string url = r.param("url");
    if (url.empty()) return {std::nullopt, Reply::fail(kCodeMissingParameter, "缺少参数url")};
    const std::string path = uploadPathOf(url);
    auto upload = path.empty() ? std::nullopt : ctx.world.uploadByUrl(path);
    // An unknown address, another user's upload and a file of another kind get the same answer.
    // The null tests come first because the later ones dereference.
    if (!upload || !r.user || upload->integer("user_id") != r.user->id || upload->text("kind") != "voice") {
        return {std::nullopt, Reply::fail(kCodeForbidden, "语音不存在")};
    }
    return {nlohmann::json{{"url", path}, {"duration_seconds", upload->integer("duration")}}, Reply::ok()};
}

std::string uploadPathOf(const std::string& url) {
    std::string path = url;
    if (auto scheme = url.find("://"); scheme != std::string::npos) {
        const auto slash = url.find('/', scheme + 3);
        path = slash == std::string::npos ? std::string() : url.substr(slash);
    }
    return path.rfind("/files/", 0) == 0 ? path : std::string();
}

void registerMediaRoutes(ServerContext& ctx) {
    ctx.router.add("/System/uploadVoiceMessage", Access::User, [&ctx](ApiRequest& r) { return uploadVoiceMessage(ctx, r); });
    ctx.router.add("/User/setVoiceMessage", Access::User, [&ctx](ApiRequest& r) { return setVoiceMessage(ctx, r); });
    registerPhotoRoutes(ctx);
}

void serveFiles(ServerContext& ctx, httplib::Server& server) {
    // The kinds are folder names too, so a new kind given to storeUpload needs its name in this
    // pattern.
    server.Get(R"(/files/(avatar|voice|certification|photo)/([^/]+))", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const std::string kind = req.matches[1];
        const std::string name = req.matches[2];
        std::string bytes;
        if (isSafeName(name)) {
            std::ifstream in(std::filesystem::path(ctx.filesFolder()) / kind / name, std::ios::binary);
            if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        // A refused name, a missing file and an empty file all end here.
        if (bytes.empty()) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        res.set_content(bytes, kind == "voice" ? "audio/amr" : "image/jpeg");
    });
}

}  // namespace simserver
