/*
 * Answers the feed, single-post, like and topic requests, and serves the pictures and the control
 * listing over plain HTTP. A feed handler first runs the caller check, then reads the paging, then
 * gathers the whole list of matching rows from the post store; postPage cuts the requested page
 * out of it and turns only those rows into client records. Handlers stop at the first refusal, so
 * the order of the checks decides which error a request with several faults gets. Apart from the
 * position noted by the caller check, the only thing changed here is likes. The API paths go
 * through the context's router, the pictures and control path straight onto the HTTP server.
 */
#include "tools/simserver/social/SocialModule.h"

#include <httplib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/matching/MatchingRules.h"
#include "tools/simserver/social/PostStore.h"

namespace simserver {

namespace {

using Json = nlohmann::json;
using social::PostRow;

constexpr long long kPostsMaxPageSize = 50;
// Given for a deleted post, an id never given out and an id that does not parse alike, so the
// client cannot tell these cases apart.
constexpr const char* kPostDeletedMessage = "该动态已被删除";

// The first checks of every social path: "user_cid" names the session's user, and the caller's
// position from the client information is noted.
std::optional<Reply> socialCaller(ServerContext& ctx, ApiRequest& r) {
    // Without a session there is no user to compare "user_cid" with, so the feeds open to guests
    // pass here unchecked.
    if (!r.user) return std::nullopt;
    return matchingCaller(ctx, r);
}

// Where the viewer stands: the client information's position, else the user's last known one;
// null when neither is known.
Json viewerPlace(const ApiRequest& r) {
    // A position of exactly 0,0 counts as unknown, here and for the last known position below; one
    // zero coordinate alone is still accepted.
    if (r.clientInfo.is_object()) {
        auto at = placeOf(r.clientInfo);
        if (at && (at->lat != 0 || at->lon != 0)) return Json{{"latitude", at->lat}, {"longitude", at->lon}};
    }
    if (r.user) {
        if (auto at = lastPosition(*r.user); at && (at->lat != 0 || at->lon != 0)) return Json{{"latitude", at->lat}, {"longitude", at->lon}};
    }
    return nullptr;
}

// The defaults stand for whichever parameter the request leaves out. Pages count from 1.
struct PostPage {
    long long page = 1;
    long long size = 20;
};

// Fills `page` and returns nothing when the paging is acceptable. A bad value is refused, not
// clamped: page_size=51 is an error, not a page of 50.
std::optional<Reply> readPostPage(const ApiRequest& r, PostPage& page) {
    if (r.has("page")) {
        auto n = parseInteger(r.param("page"));
        if (!n || *n < 1) return Reply::fail(kCodeBadValue, "page无效");
        page.page = *n;
    }
    if (r.has("page_size")) {
        auto n = parseInteger(r.param("page_size"));
        // The message spells the bound out by hand, so it has to change together with
        // kPostsMaxPageSize.
        if (!n || *n < 1 || *n > kPostsMaxPageSize) return Reply::fail(kCodeBadValue, "page_size需为1到50");
        page.size = *n;
    }
    return std::nullopt;
}

Reply postPage(ServerContext& ctx, const ApiRequest& r, const std::vector<PostRow>& posts, const PostPage& page) {
    const Json at = viewerPlace(r);
    Json list = Json::array();
    // Page 3 of size 20 starts at index 40 and ends before 60. A page past the end gives an empty
    // list, while "total_count" still tells the full number of matches.
    const long long first = (page.page - 1) * page.size;
    for (long long i = first; i < static_cast<long long>(posts.size()) && i < first + page.size; ++i) {
        list.push_back(social::postRecord(ctx, posts[static_cast<std::size_t>(i)], r.user, at));
    }
    return Reply::ok("", {{"list", list}, {"total_count", posts.size()}});
}

// The posts whose `lat`/`lon` columns lie within `km` of the point, nearest first, leaving out
// `except`.
std::vector<PostRow> postsAround(World& world, const char* lat, const char* lon, GeoPoint centre, double km, std::int64_t except) {
    // A degree of latitude is about 111 km, so 10 km is about 0.09 degrees. A degree of longitude
    // shrinks with the cosine of the latitude: at 60 degrees the same 10 km needs about 0.18. The
    // floor of 0.01 keeps the division finite near the poles.
    const double dLat = km / 111.0;
    const double dLon = km / (111.0 * std::max(0.01, std::cos(centre.lat * M_PI / 180)));
    // The column names go into the SQL text as they are, so callers must pass fixed names and
    // never request input; the values are bound as parameters.
    const std::string where = std::string(lat) + " BETWEEN ? AND ? AND " + lon + " BETWEEN ? AND ? AND id != ?";
    auto rows = social::postsWhere(world, where, {centre.lat - dLat, centre.lat + dLat, centre.lon - dLon, centre.lon + dLon, except});
    std::vector<std::pair<double, PostRow>> near;
    // The column name also picks which place record is measured: "cur_lat" means the post's own
    // position, any other name its destination.
    const bool own = std::string(lat) == "cur_lat";
    for (PostRow& row : rows) {
        auto at = placeOf(own ? row.cur : row.dest);
        if (!at) continue;
        // The box only narrows the query. Its corners reach about 1.4 times `km` from the centre,
        // so the real distance decides here.
        const double d = distanceKm(centre, *at);
        if (d <= km) near.emplace_back(d, std::move(row));
    }
    // The rows arrive newest first and the sort is stable, so posts at equal distance stay newest
    // first.
    std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<PostRow> out;
    for (auto& [d, row] : near) out.push_back(std::move(row));
    return out;
}

Reply searchPosts(ServerContext& ctx, ApiRequest& r) {
    if (auto refusal = socialCaller(ctx, r)) return *refusal;
    PostPage page;
    if (auto refusal = readPostPage(r, page)) return *refusal;
    if (!r.has("filter_by")) return Reply::fail(kCodeMissingParameter, "缺少参数filter_by");
    const std::string filter = r.param("filter_by");
    const Json at = viewerPlace(r);
    const auto viewer = at.is_object() ? placeOf(at) : std::nullopt;
    std::vector<PostRow> posts;
    if (filter == "sameCity") {
        // With no known position, or one outside every map city, "sameCity" answers an empty page
        // and not an error; "nearby" does the same without a position.
        const std::string city = viewer ? social::cityNameAt(ctx, viewer->lat, viewer->lon) : std::string();
        if (!city.empty()) posts = social::postsWhere(ctx.world, "city = ?", {city});
    } else if (filter == "nearby") {
        // Post ids start at 600001, so 0 as the id to leave out excludes nothing.
        if (viewer) posts = postsAround(ctx.world, "cur_lat", "cur_lon", *viewer, kNearbyPostsKm, 0);
    } else if (filter == "category") {
        if (!r.has("category_id")) return Reply::fail(kCodeMissingParameter, "缺少参数category_id");
        auto id = parseInteger(r.param("category_id"));
        if (!id || !social::categoryExists(ctx.world, *id)) return Reply::fail(kCodeBadValue, "主题不存在");
        posts = social::postsWhere(ctx.world, "category_id = ?", {static_cast<std::int64_t>(*id)});
    } else if (filter == "nearDest") {
        if (!r.has("from_post_id")) return Reply::fail(kCodeMissingParameter, "缺少参数from_post_id");
        auto id = parseInteger(r.param("from_post_id"));
        // Deleted posts are accepted as the starting point, since only the destination is needed
        // from it; the results themselves hold live posts only.
        auto from = id ? social::post(ctx.world, *id, true) : std::nullopt;
        if (!from) return Reply::fail(kCodeBadValue, kPostDeletedMessage);
        std::optional<GeoPoint> centre;
        // Either key alone is enough to switch to the request's centre; the post's own destination
        // is used only when both are absent.
        if (r.has("center_lat") || r.has("center_lon")) {
            centre = placeOf(Json{{"latitude", r.param("center_lat")}, {"longitude", r.param("center_lon")}});
            if (!centre) return Reply::fail(kCodeBadValue, "中心坐标无效");
        } else {
            centre = placeOf(from->dest);
        }
        // A starting post without a usable destination leaves `posts` empty. The post itself is
        // left out, as it would otherwise come first at distance 0.
        if (centre) posts = postsAround(ctx.world, "dest_lat", "dest_lon", *centre, kNearDestinationKm, from->id);
    } else {
        return Reply::fail(kCodeBadValue, "filter_by无效");
    }
    return postPage(ctx, r, posts, page);
}

Reply getUserPosts(ServerContext& ctx, ApiRequest& r) {
    if (auto refusal = socialCaller(ctx, r)) return *refusal;
    PostPage page;
    if (auto refusal = readPostPage(r, page)) return *refusal;
    if (!r.has("post_user_cid")) return Reply::fail(kCodeMissingParameter, "缺少参数post_user_cid");
    auto author = ctx.world.userByCid(r.param("post_user_cid"));
    // An unknown author is refused, while a known one without posts gets an empty page.
    if (!author) return Reply::fail(kCodeBadValue, "用户不存在");
    return postPage(ctx, r, social::postsWhere(ctx.world, "user_id = ?", {author->id}), page);
}

// The post of "post_id", or the refusal.
std::optional<PostRow> requestedPost(ServerContext& ctx, const ApiRequest& r, const std::string& key, Reply& refusal) {
    // `refusal` is set exactly when nothing is returned, so the caller must test the result before
    // using it. Deleted posts are not found here.
    if (!r.has(key)) {
        refusal = Reply::fail(kCodeMissingParameter, "缺少参数" + key);
        return std::nullopt;
    }
    auto id = parseInteger(r.param(key));
    auto found = id ? social::post(ctx.world, *id) : std::nullopt;
    if (!found) refusal = Reply::fail(kCodeBadValue, kPostDeletedMessage);
    return found;
}

Reply getPost(ServerContext& ctx, ApiRequest& r) {
    if (auto refusal = socialCaller(ctx, r)) return *refusal;
    Reply refusal;
    auto found = requestedPost(ctx, r, "post_id", refusal);
    if (!found) return refusal;
    return Reply::ok("", {{"data", social::postRecord(ctx, *found, r.user, viewerPlace(r))}});
}

Reply touchPosts(ServerContext& ctx, ApiRequest& r) {
    if (auto refusal = socialCaller(ctx, r)) return *refusal;
    const std::string action = r.param("action");
    if (action != "like" && action != "undolike") return Reply::fail(kCodeBadValue, "action无效");
    if (!r.has("post_id_list")) return Reply::fail(kCodeMissingParameter, "缺少参数post_id_list");
    // Ids by "," (a repeated key arrives joined so) or "^".
    std::vector<std::int64_t> ids;
    std::string list = r.param("post_id_list");
    std::replace(list.begin(), list.end(), '^', ',');
    std::size_t start = 0;
    // For "600001^600002" the pieces are characters 0 to 5 and 7 to 12; `start` then becomes 14,
    // past the length of 13, and the loop ends. The `<=` makes an empty list or a trailing
    // separator yield one last empty piece to check.
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        auto id = parseInteger(list.substr(start, end - start));
        if (!id || !social::post(ctx.world, *id)) return Reply::fail(kCodeBadValue, kPostDeletedMessage);
        ids.push_back(*id);
        start = end + 1;
    }
    // Likes are set only after every id has been checked, so one bad id leaves the whole list
    // untouched. `r.user` is used without a test here, which relies on the route being registered
    // with Access::User.
    for (std::int64_t id : ids) social::setLiked(ctx.world, id, r.user->id, action == "like");
    return Reply::ok("成功");
}

void answerSocialControl(httplib::Response& res, int code, const std::string& message, Json body = Json::object()) {
    // Written after the body's own fields, so "code" and "message" replace any of the same name.
    // Only the switched-off control sets an HTTP error status; other failures show in "code"
    // alone.
    body["code"] = code;
    body["message"] = message;
    if (code == kCodeControlOff) res.status = 403;
    res.set_content(body.dump(), "application/json; charset=utf-8");
}

bool isPhotoName(const std::string& name) {
    // The name is joined to a folder path, so separators are not among the accepted characters,
    // and the leading dot test turns away ".." and hidden files.
    if (name.empty() || name.size() > 64 || name[0] == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-' || c == '.';
    });
}

}  // namespace

void registerSocialRoutes(ServerContext& ctx) {
    ctx.router.add("/Post/searchPosts", Access::OptionalUser, [&ctx](ApiRequest& r) { return searchPosts(ctx, r); });
    ctx.router.add("/Post/getUserPosts", Access::OptionalUser, [&ctx](ApiRequest& r) { return getUserPosts(ctx, r); });
    // The topics skip the caller check, so "user_cid" is not compared on this path.
    ctx.router.add("/Post/getPostCategories", Access::OptionalUser,
                   [&ctx](ApiRequest&) { return Reply::ok("", {{"list", social::categories(ctx)}}); });
    ctx.router.add("/Post/getPost", Access::User, [&ctx](ApiRequest& r) { return getPost(ctx, r); });
    ctx.router.add("/Post/touchPosts", Access::User, [&ctx](ApiRequest& r) { return touchPosts(ctx, r); });
}

void serveSocialFiles(ServerContext& ctx, httplib::Server& server, bool control) {
    // The scenario's pictures, drawn by tools/artwork/social_artwork.py beside the server's sources.
    const std::string folder = ctx.resourcesFolder + "/../tools/simserver/social/photos";
    // `folder` is captured by value because the handler runs long after this function has
    // returned; `ctx` below is held by reference and must outlive the server.
    server.Get(R"(/social/photos/([^/]+))", [folder](const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.matches[1];
        std::string bytes;
        if (isPhotoName(name)) {
            std::ifstream in(std::filesystem::path(folder) / name, std::ios::binary);
            if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        // A refused name, a missing file and an empty file all end here with the same 404.
        if (bytes.empty()) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        res.set_content(bytes, "image/jpeg");
    });
    server.Get("/__sim/posts", [&ctx, control](const httplib::Request& req, httplib::Response& res) {
        // The path is registered even with control off, so the caller gets an explanation in place
        // of a bare 404.
        if (!control) return answerSocialControl(res, kCodeControlOff, "the control interface is off (start the server with --control)");
        auto user = ctx.world.userByPhone(req.get_param_value("phone"));
        if (!user) return answerSocialControl(res, kCodeNoAccount, "no user with that phone");
        Json posts = Json::array();
        for (const PostRow& row : social::postsWhere(ctx.world, "user_id = ?", {user->id})) {
            // There is no viewer on the control path, so the record is built without a user or a
            // position.
            Json record = social::postRecord(ctx, row, std::nullopt, nullptr);
            Json replies = Json::array();
            for (const social::ReplyRow& reply : social::replies(ctx.world, row.id)) replies.push_back(social::replyRecord(ctx, reply));
            record["replies"] = replies;
            record["city"] = row.city;
            posts.push_back(record);
        }
        answerSocialControl(res, kCodeOk, "ok", {{"posts", posts}});
    });
}

}  // namespace simserver
