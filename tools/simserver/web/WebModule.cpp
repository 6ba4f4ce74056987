/*
 * Registers the web host's handlers on the HTTP server and answers from built-in pages and images,
 * the world's settings and the hot-patch folder. A personal page has its query's signature judged
 * first; a bad one ends in a 403 page, otherwise the page's {{...}} markers are filled with the
 * user's figures or a visitor's defaults. The shortener's POST writes an address into the world's
 * settings, and its GET reads it back under the same key prefix. Handlers run after serveWeb has
 * returned and hold the context by reference, so it must outlive their use.
 */
#include "tools/simserver/web/WebModule.h"

#include <httplib.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/foundation/text/Base64.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/core/ServerCrypto.h"
#include "tools/simserver/web/StaticMapImage.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

// The search resumes behind the inserted text, so a replacement that itself contains the marker is
// not expanded again. The marker must not be empty: an empty one matches at every position and the
// loop would not end.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

enum class Signer { Anonymous, Valid, Invalid };

// The page's signature: none, or cid and key_sign of a live session.
Signer signerOf(ServerContext& ctx, const httplib::Request& req, std::optional<User>& user) {
    const bool hasCid = req.has_param("cid");
    const bool hasSign = req.has_param("key_sign");
    // One of the two parameters is enough to count as an attempt to sign, so a lone cid or
    // key_sign ends as Invalid and not as a visitor.
    if (!hasCid && !hasSign) return Signer::Anonymous;
    const std::string cid = req.get_param_value("cid");
    if (cid.empty() || !ctx.world.webSignValid(cid, req.get_param_value("key_sign"))) return Signer::Invalid;
    // A valid signature whose user can't be found is Invalid too, so Valid always comes with a
    // filled user.
    user = ctx.world.userByCid(cid);
    return user ? Signer::Valid : Signer::Invalid;
}

// The share picture the pages hand the app through their appGetImg(), as Base64.
std::string sharePicture() {
    const WebImage* image = findWebImage("share.png");
    return image ? platform::base64Encode(std::string_view(reinterpret_cast<const char*>(image->bytes), image->size)) : "";
}

// A user's points: the wallet's figure when the world sets one, else 10 for each paid booking
// (the points page's own rule).
long userPoints(World& world, const User& user) {
    // The test is for the key and not its value, so a wallet that sets 0 points shows 0. Without
    // the key, 3 paid bookings give 30.
    if (user.wallet.contains("points")) return user.wallet.value("points", 0L);
    return 10L * world.statRecord(user).value("booking_pay_num", 0L);
}

// The caller's status holds just when the page exists; a missing page turns it into a plain 404,
// even where 403 was asked for.
void sendPage(httplib::Response& res, const char* name, int status = 200) {
    const WebPage* page = findWebPage(name);
    res.status = page ? status : 404;
    res.set_content(page ? page->html : "not found", page ? "text/html; charset=utf-8" : "text/plain");
}

// Pages that greet a signed user and refuse a bad signature.
void servePersonal(ServerContext& ctx, httplib::Server& server, const std::string& path, const char* name) {
    server.Get(path, [&ctx, name](const httplib::Request& req, httplib::Response& res) {
        std::optional<User> user;
        const Signer signer = signerOf(ctx, req, user);
        // An Invalid signer leaves here, so below this line an empty user means an anonymous
        // visitor.
        if (signer == Signer::Invalid) return sendPage(res, "refused.html", 403);
        const WebPage* page = findWebPage(name);
        if (!page) return sendPage(res, name);
        std::string html = page->html;
        // A signed user without a name is greeted by a stock one, so the greeting never ends after
        // its comma.
        const std::string who = user ? (user->name.empty() ? std::string("可洛用户") : user->name) : std::string();
        replaceAll(html, "{{GREETING}}", user ? "你好，" + escapeHtml(who) : std::string("登录后查看更多内容"));
        replaceAll(html, "{{POINTS}}", user ? std::to_string(userPoints(ctx.world, *user)) : std::string("--"));
        replaceAll(html, "{{WEB_BASE}}", escapeHtml(ctx.webBase));
        const Json share = {{"t", "可洛拼车"},
                            {"d", "上下班顺路拼车，就用可洛拼车"},
                            {"u", ctx.webBase + "/app/discovery/"},
                            {"i", ctx.webBase + "/images/logo.png"}};
        // Base64 has no quotes, angle brackets or ampersands, so the payload goes into the page
        // without escapeHtml, unlike the name and the web base.
        replaceAll(html, "{{SHARE_PAYLOAD}}", platform::base64Encode(share.dump()));
        replaceAll(html, "{{SHARE_IMAGE}}", sharePicture());
        res.set_content(html, "text/html; charset=utf-8");
    });
}

// A web address the shortener takes: http or https (any case) with a host, at most
// kShortenerMaximumLength characters.
bool shortenableAddress(const std::string& url) {
    std::size_t characters = 0;
    for (unsigned char c : url) {
        // UTF-8 continuation bytes (10xxxxxx) are skipped, so the limit counts characters and not
        // bytes: "可" is three bytes and counts once.
        if ((c & 0xC0) != 0x80) ++characters;
    }
    if (url.empty() || characters > kShortenerMaximumLength) return false;
    std::string lower;
    for (char c : url.substr(0, 8)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t hostAt = 0;
    if (lower.rfind("http://", 0) == 0) hostAt = 7;
    else if (lower.rfind("https://", 0) == 0) hostAt = 8;
    else return false;
    if (hostAt >= url.size() || url[hostAt] == '/' || url[hostAt] == '?' || url[hostAt] == '#') return false;
    for (unsigned char c : url) {
        // Spaces, control characters and DEL are refused. The address later becomes the target of
        // a redirect header, which a line break would cut in two. Bytes from 0x80 up pass, so
        // UTF-8 addresses are accepted.
        if (c <= 0x20 || c == 0x7F) return false;
    }
    return true;
}

void serveShortener(ServerContext& ctx, httplib::Server& server) {
    server.Post("/create.php", [&ctx](const httplib::Request& req, httplib::Response& res) {
        // A missing field becomes an empty string, which shortenableAddress refuses, so both cases
        // share the 400 below.
        const std::string url = req.has_param("url") ? req.get_param_value("url") : std::string();
        if (!shortenableAddress(url)) {
            res.status = 400;
            // The number in this text is written out by hand and must follow
            // kShortenerMaximumLength when that changes.
            res.set_content(Json{{"error", "url must be an http or https address of at most 2000 characters"}}.dump(),
                            "application/json");
            return;
        }
        // The same address keeps its short form.
        const std::string code = sha256Hex(url).substr(0, 10);
        // The code is cut from the address's hash, so a repeated POST writes the same value under
        // the same key. The GET route matches exactly ten lower-case hex digits; a change of the
        // code's length or alphabet must be made there too.
        ctx.world.setSetting("short_url:" + code, url);
        res.set_content(Json{{"tinyurl", ctx.webBase + "/s/" + code}}.dump(), "application/json");
    });
    server.Get(R"(/s/([0-9a-f]{10}))", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const auto url = ctx.world.setting("short_url:" + req.matches[1].str());
        // The type is tested along with the presence, because get<std::string>() below throws on a
        // JSON value that is not a string.
        if (!url || !url->is_string()) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        res.set_redirect(url->get<std::string>(), 302);
    });
}

// The text becomes a folder name below the hot-patch folder, so just digits and dots pass, at most
// 20 of them and no two dots in a row: "7.2.1" passes, while "7..2" and "7/2" do not.
bool isVersionName(const std::string& text) {
    if (text.empty() || text.size() > 20) return false;
    for (char c : text) {
        if (!(c == '.' || (c >= '0' && c <= '9'))) return false;
    }
    return text.find("..") == std::string::npos;
}

}  // namespace

// One pass over the input, so the ampersands it writes are not escaped again: "a<b&c" gives
// "a&lt;b&amp;c". Text that is already escaped would be escaped twice, so call it once for each
// value. Both quote marks are covered, which makes the result fit for quoted attributes as well.
std::string escapeHtml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

void serveWeb(ServerContext& ctx, httplib::Server& server) {
    serveStaticMap(ctx, server);
    serveShortener(ctx, server);
    // The route is a regular expression in which "/?" makes the closing slash optional.
    servePersonal(ctx, server, "/app/discovery/?", "discovery.html");
    servePersonal(ctx, server, "/app/jifen/?", "jifen.html");
    for (const char* page : {"contract.html", "hecheng_contract.html", "set_remind.html", "driver_intro.html", "privacy.html", "intro.html", "faq.html"}) {
        // The page name is captured by value because the loop variable changes; it points to a
        // string literal, which outlives the handler.
        server.Get(std::string("/static/h5/zhuanche/") + page, [page](const httplib::Request&, httplib::Response& res) { sendPage(res, page); });
    }
    server.Get("/static/h5/zhuanche/vidadu/html/tmproute.html",
               [](const httplib::Request&, httplib::Response& res) { sendPage(res, "tmproute.html"); });
    // The certification questions and the invite code rules.
    server.Get("/static/h5/zhuanche/tazuli/html/rzqa.html",
               [](const httplib::Request&, httplib::Response& res) { sendPage(res, "tazuli_rzqa.html"); });
    server.Get("/static/h5/zhuanche/invitcode.html",
               [](const httplib::Request&, httplib::Response& res) { sendPage(res, "invitcode.html"); });
    // Where an invitation by text message leads.
    server.Get("/app/download/?", [](const httplib::Request&, httplib::Response& res) { sendPage(res, "download.html"); });
    // A ride's match page (the chat's fate ball): its share link to the pseudo-host "n", and its
    // script's appGetImg(address), which gives the picture for the shared image's address.
    server.Get(R"(/fate/([0-9]{1,12}))", [&ctx](const httplib::Request& req, httplib::Response& res) {
        // The route admits 1 to 12 digits and the ride is not looked up, so the number merely
        // appears in the text and the share link.
        const std::string ride = req.matches[1].str();
        const std::string imageAddress = ctx.webBase + "/images/share.png";
        const Json share = {{"t", "我们的拼车缘分"}, {"d", "缘分指数高达86分"}, {"u", ctx.webBase + "/fate/" + ride}, {"i", imageAddress}};
        // Json::dump() gives the address as a quoted and escaped string, which serves as the
        // script's literal. It is the same address as the share's "i", so appGetImg answers with
        // the picture for that one and with "" for others.
        const std::string script = "function appGetImg(address) { return address == " + Json(imageAddress).dump() + " ? \"" +
                                   sharePicture() + "\" : \"\"; }";
        std::string html =
            "<html><head><meta charset=\"utf-8\"><title>拼车缘分</title>"
            "<script>" + script + "</script>"
            "</head><body style=\"text-align:center;font-family:sans-serif\">"
            "<h2 style=\"color:#ff698c\">拼车缘分</h2><p>行程 " + escapeHtml(ride) + " 的缘分指数</p>"
            "<p style=\"font-size:40px;color:#ff698c\">86分</p>"
            "<p><a href=\"http://n/" + platform::base64Encode(share.dump()) + "\">分享缘分</a></p></body></html>";
        res.set_content(html, "text/html; charset=utf-8");
    });
    server.Get(R"(/images/([A-Za-z0-9_]+\.png))", [](const httplib::Request& req, httplib::Response& res) {
        // The name is looked up among the built-in images and not on disk, so an unknown one ends
        // in the 404 below.
        const WebImage* image = findWebImage(req.matches[1].str());
        if (!image) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        res.set_content(reinterpret_cast<const char*>(image->bytes), image->size, "image/png");
    });
    server.Get(R"(/static/h5/mobile/jspatch/([^/]+)/(version|jspatch\.bundle\.zip|jspatch\.bundle\.zip\.sig))",
               [&ctx](const httplib::Request& req, httplib::Response& res) {
                   const std::string version = req.matches[1];
                   const std::string file = req.matches[2];
                   std::string bytes;
                   bool found = false;
                   if (isVersionName(version)) {
                       // The file is opened anew for each request, so a replaced bundle is served
                       // without a restart. Binary mode matters because the signature covers the
                       // zip's exact bytes.
                       std::ifstream in(std::filesystem::path(ctx.hotPatchFolder) / version / file, std::ios::binary);
                       if (in) {
                           bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                           found = true;
                       }
                   }
                   // A refused version name and a file that can't be opened get the same 404.
                   if (!found) {
                       res.status = 404;
                       res.set_content("not found", "text/plain");
                       return;
                   }
                   res.set_content(bytes, file == "jspatch.bundle.zip" ? "application/zip" : "text/plain; charset=utf-8");
               });
}

}  // namespace simserver
