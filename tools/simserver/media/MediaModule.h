#pragma once
// Uploaded files: avatars (JPEG) and voice notes (AMR-NB), kept in the server's data folder and
// served back over HTTP at the URLs the replies give.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/simserver/core/Reply.h"

namespace httplib {
class Server;
}

namespace simserver {

struct ServerContext;
struct UploadedFile;
struct ApiRequest;

inline constexpr std::size_t kMaxAvatarBytes = 5 * 1024 * 1024;
// A minute of AMR-NB at its highest rate is about 92 KiB.
inline constexpr std::size_t kMaxVoiceBytes = 512 * 1024;
inline constexpr int kMaxVoiceSeconds = 60;

struct StoredFile {
    std::string path;  // "/files/voice/x.amr": what the world keeps
    std::string url;   // the path under the API address: what replies give
    Reply refusal;     // when path is empty
};

// The "/files/..." path of an address this server gave (any host), or empty.
std::string uploadPathOf(const std::string& url);

// A voice note of the request's "url": the note as {"url": path, "duration_seconds"} when the
// address is one this server issued to that user for a voice upload, else the refusal.
struct OwnVoice {
    std::optional<nlohmann::json> note;
    Reply refusal;
};
OwnVoice ownVoiceNote(ServerContext& context, const ApiRequest& request);

// Checks the file (JPEG for "avatar", AMR for "voice") and keeps it; the URL it is served at.
StoredFile storeUpload(ServerContext& context, const std::string& kind, const std::optional<UploadedFile>& file);

void registerMediaRoutes(ServerContext& context);
// GET /files/<kind>/<name> on the API port.
void serveFiles(ServerContext& context, httplib::Server& server);

}  // namespace simserver
