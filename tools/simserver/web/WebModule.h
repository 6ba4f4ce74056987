#pragma once
// The web host (--web-port): the operator's pages that the app opens, signed with "cid" and
// "key_sign" where the user is logged in, and the hot-patch files of each app version:
//
//     /static/h5/mobile/jspatch/<version>/version               the bundle number
//     /static/h5/mobile/jspatch/<version>/jspatch.bundle.zip    the password zip
//     /static/h5/mobile/jspatch/<version>/jspatch.bundle.zip.sig
//                                 Base64 of the Ed25519 signature over the zip's bytes
//
// served from <hot-patch folder>/<version>/ (tools/simserver/README.md tells how to make them),
// the pages' pictures:
//
//     /images/<name>.png                                         from web/images/
//
// and the URL shortener: POST "/create.php" with the form field "url" (http or https with a
// host, at most 2,000 characters; else 400) answers {"tinyurl": "<web base>/s/<code>"}, the
// same code for the same address; GET "/s/<code>" redirects (302) to the address, 404 for an
// unknown code.

#include <cstddef>
#include <string>
#include <string_view>

namespace httplib {
class Server;
}

namespace simserver {

struct ServerContext;

inline constexpr std::size_t kShortenerMaximumLength = 2000;

struct WebPage {
    const char* name;  // file name under tools/simserver/web/pages/
    const char* html;
};

// Text for an HTML page: & < > " ' as entities.
std::string escapeHtml(const std::string& text);

// The pages built into the server (generated from web/pages/ at build time).
const WebPage* findWebPage(std::string_view name);

struct WebImage {
    const char* name;  // file name under tools/simserver/web/images/
    const unsigned char* bytes;
    std::size_t size;
};

// The drawn images built into the server (web/images/, made by tools/artwork/), served under
// "/images/".
const WebImage* findWebImage(std::string_view name);

void serveWeb(ServerContext& context, httplib::Server& server);

}  // namespace simserver
