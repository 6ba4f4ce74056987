#pragma once
// Pictures for measuring what the app holds while they arrive (scripts/picture-memory), served
// under /__sim/pictures/<kind>/<name>.png on the API port only while the control interface is on:
//   ordinary  a plain 160 x 160 PNG
//   fat       a 16 x 16 PNG whose header is followed by 15 MiB of further chunks
//   endless   a 16 x 16 PNG header, then picture data that never ends
//   stalling  the endless start in a body that declares 16 MiB, all but its last 64 KiB sent
//             at once, then a byte every 10 s
//   trickling the endless start, then 8 KiB every 0.1 s without end (no length)
// POST /__sim/avatar {"phone" or "cid", "picture": kind} makes a user's avatar one of them;
// GET /__sim/pictures counts the bodies asked for and those ended (sent whole or broken off),
// and the ordinary ones sent whole.

#include <cstddef>
#include <string>

namespace httplib {
class Server;
}

namespace simserver {

struct ServerContext;

bool isTestPictureKind(const std::string& kind);
// The address of a picture of the kind, distinct for each name.
std::string testPictureUrl(const ServerContext& context, const std::string& kind, const std::string& name);
// The fat picture's bytes (made once).
const std::string& fatTestPicture();
// The first bytes of every endless, stalling and trickling body.
std::string endlessTestPictureStart();
// What a stalling body declares, and what it sends before it stalls.
inline constexpr std::size_t kStallingDeclaredBytes = 16 * 1024 * 1024;
inline constexpr std::size_t kStallingSentBytes = kStallingDeclaredBytes - 64 * 1024;

void serveTestPictures(ServerContext& context, httplib::Server& server, bool control);

}  // namespace simserver
