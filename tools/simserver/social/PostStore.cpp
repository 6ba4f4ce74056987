/*
 * Keeps topics, posts, photos, likes, replies and reports in the world's database, and turns them
 * into the JSON records sent to clients. Reads go through row converters into PostRow, ReplyRow
 * and PhotoRow; the record builders then add authors, counts, cities and full addresses. Posts and
 * replies are never removed, only flagged, so each query decides whether flagged rows count. List
 * queries that fail read as empty and counts as 0, while inserts of posts, photos and replies
 * report failure with id 0. The scenario loader fills the same tables through the same functions,
 * topics before the posts that name them.
 */
#include "tools/simserver/social/PostStore.h"

#include <cstdio>

#include "tools/simserver/booking/BookingWorld.h"
#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/matching/MatchingRules.h"
#include "tools/simserver/social/FriendPaths.h"

namespace simserver::social {

namespace {

using Json = nlohmann::json;

// Writes the form that splitPhotoIds reads: 12 and 15 become "12^15", and no photos give empty
// text. The order is kept, as it is the order in which the photos are shown and compared.
std::string joinPhotoIds(const std::vector<std::int64_t>& ids) {
    std::string out;
    for (std::int64_t id : ids) out += (out.empty() ? "" : "^") + std::to_string(id);
    return out;
}

// Reads the image_ids column. Pieces that are not whole numbers are left out instead of failing
// the row, and empty text or a trailing "^" adds nothing.
std::vector<std::int64_t> splitPhotoIds(const std::string& text) {
    std::vector<std::int64_t> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('^', start);
        if (end == std::string::npos) end = text.size();
        if (auto id = parseInteger(text.substr(start, end - start))) out.push_back(*id);
        start = end + 1;
    }
    return out;
}

Json placeColumn(const DbRow& row, const char* column) {
    if (row.isNull(column)) return nullptr;
    // The last argument turns off exceptions: text that is no JSON gives a discarded value, which
    // is not an object and so reads as no place.
    Json j = Json::parse(row.text(column), nullptr, false);
    return j.is_object() ? j : Json(nullptr);
}

// Relies on the column names of the posts table and on queries that select all columns; a new
// PostRow field needs a line here as well as in addPost's INSERT.
PostRow postFromRow(const DbRow& r) {
    PostRow p;
    p.id = r.integer("id");
    p.userId = r.integer("user_id");
    p.categoryId = r.integer("category_id");
    p.content = r.text("content");
    p.city = r.text("city");
    p.cur = placeColumn(r, "cur");
    p.dest = placeColumn(r, "dest");
    p.imageIds = splitPhotoIds(r.text("image_ids"));
    p.created = r.real("created");
    p.updated = r.real("updated");
    p.deleted = r.integer("deleted") != 0;
    return p;
}

ReplyRow replyFromRow(const DbRow& r) {
    ReplyRow reply;
    reply.id = r.integer("id");
    reply.postId = r.integer("post_id");
    reply.userId = r.integer("user_id");
    // NULL means the reply answers the post itself, and reUserId then stays empty.
    if (!r.isNull("re_user_id")) reply.reUserId = r.integer("re_user_id");
    reply.content = r.text("content");
    reply.created = r.real("created");
    reply.deleted = r.integer("deleted") != 0;
    return reply;
}

// The counterpart of placeColumn: a place is stored as JSON text and a missing one as NULL, never
// as the text "null".
DbValue placeValue(const Json& place) { return place.is_object() ? DbValue(place.dump()) : DbValue(nullptr); }

// A coordinate column of a place: its latitude or longitude, or NULL.
DbValue coordinateValue(const Json& place, bool latitude) {
    if (!place.is_object()) return nullptr;
    // The coordinates are taken from the same JSON that placeValue stores, so the columns and the
    // text agree as long as both are written together.
    auto at = placeOf(place);
    if (!at) return nullptr;
    return latitude ? at->lat : at->lon;
}

// Prefixes only text that starts with "/"; complete addresses and empty text are returned as they
// are, so a missing picture does not turn into the bare base address.
std::string absolute(ServerContext& ctx, const std::string& pathOrUrl) {
    return !pathOrUrl.empty() && pathOrUrl[0] == '/' ? ctx.apiBase + pathOrUrl : pathOrUrl;
}

// The query must name its count "n". A query that gives no row counts as 0, so callers cannot tell
// a failure from an empty table.
int countOf(World& world, const char* sql, const std::vector<DbValue>& params) {
    auto row = world.database().first(sql, params);
    return row ? static_cast<int>(row->integer("n")) : 0;
}

// ---- Scenario

std::optional<std::string> loadCategories(World& world, const Json& list) {
    if (!list.is_array()) return std::string("\"post_categories\" is not a list");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& c = list[i];
        const std::string where = "post_categories[" + std::to_string(i) + "]";
        if (!c.is_object() || !c.contains("id") || !c["id"].is_number_integer() || !c.contains("title") || !c["title"].is_string()) {
            return where + " needs a whole \"id\" and a \"title\"";
        }
        // The position in the list becomes `ord`, by which categories() sorts. REPLACE lets a
        // scenario redefine a topic already stored under the same id; within one list, the later
        // entry wins.
        if (!world.database().run("INSERT OR REPLACE INTO post_categories (id, ord, title, desc, image_url) VALUES (?, ?, ?, ?, ?)",
                                  {c["id"].get<std::int64_t>(), static_cast<std::int64_t>(i), c["title"].get<std::string>(),
                                   c.value("desc", ""), c.value("image_url", "")})) {
            return where + ": cannot be stored";
        }
    }
    return std::nullopt;
}

// Returns an error text or nothing; the place itself comes out through `out`, which is null when
// the key is absent. A missing place is therefore no error, but an incomplete one is.
std::optional<std::string> scenarioPlace(const Json& post, const char* key, Json& out, const std::string& where) {
    out = nullptr;
    if (!post.contains(key)) return std::nullopt;
    const Json& place = post[key];
    if (!place.is_object() || !placeOf(place) || !place.contains("short_address")) {
        return where + ": \"" + key + "\" needs \"latitude\", \"longitude\" and \"short_address\"";
    }
    out = Json::object();
    for (const char* k : {"latitude", "longitude", "short_address", "long_address"}) {
        // Numbers become text, so 31.5 is kept as "31.5", the same form in which "/Post/addPost"
        // stores the coordinates it receives.
        if (place.contains(k)) out[k] = place[k].is_string() ? place[k] : Json(place[k].dump());
    }
    if (!out.contains("long_address")) out["long_address"] = out["short_address"];
    return std::nullopt;
}

// Tries the text as a time relative to the server clock first and as a compact time second.
// Anything but a string gives nothing, which the callers report as an error.
std::optional<double> scenarioMoment(World& world, const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string text = value.get<std::string>();
    if (auto relative = Clock::parseRelativeTime(text, world.clock().now())) return relative;
    return Clock::parseCompactTime(text);
}

// Builds each post directly through addPost of this namespace, so the limits on length, photos per
// day and posts per day that apply to users are not checked here. The first bad entry ends the
// loading, with its position in the message, such as "posts[2].replies[0]".
std::optional<std::string> loadPosts(World& world, const Json& list) {
    if (!list.is_array()) return std::string("\"posts\" is not a list");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& p = list[i];
        const std::string where = "posts[" + std::to_string(i) + "]";
        if (!p.is_object()) return where + " is not an object";
        auto author = world.userByPhone(p.value("phone", ""));
        if (!author) return where + ": \"phone\" names no user";
        PostRow row;
        row.userId = author->id;
        row.categoryId = p.value("category_id", 0);
        if (!categoryExists(world, row.categoryId)) return where + ": \"category_id\" names no topic";
        row.content = p.value("content", "");
        if (row.content.empty()) return where + " needs a \"content\"";
        row.city = p.value("city", "");
        if (auto e = scenarioPlace(p, "cur", row.cur, where)) return e;
        if (auto e = scenarioPlace(p, "dest", row.dest, where)) return e;
        row.created = world.clock().now();
        if (p.contains("create_time")) {
            auto at = scenarioMoment(world, p["create_time"]);
            if (!at) return where + ": \"create_time\" is no time";
            row.created = *at;
        }
        // A loaded post starts out unchanged, so its update time is its creation time, even when
        // that lies in the past.
        row.updated = row.created;
        // Photos: [{"url", "thumb_url"}], issued to the author when the post was made.
        const Json photos = p.value("photos", Json::array());
        if (!photos.is_array() || photos.size() > kMaxPostPhotos) return where + ": \"photos\" is a list of at most 6";
        for (const Json& ph : photos) {
            if (!ph.is_object() || !ph.contains("url") || !ph["url"].is_string()) return where + ": a photo needs a \"url\"";
            const std::string url = ph["url"].get<std::string>();
            // The photos must be stored before the post, since addPost links them by id. Without a
            // "thumb_url" the full picture serves as its own thumbnail.
            const std::int64_t id = addPhoto(world, author->id, url, ph.value("thumb_url", url));
            if (id == 0) return where + ": a photo cannot be stored";
            // addPhoto stamps the current time. Moving it back to the post's time keeps photos of
            // old posts out of photosSince for today.
            world.database().run("UPDATE post_photos SET created = ? WHERE id = ?", {row.created, id});
            row.imageIds.push_back(id);
        }
        const std::int64_t postId = addPost(world, row);
        if (postId == 0) return where + ": cannot be stored";
        for (const Json& phone : p.value("likes", Json::array())) {
            auto liker = phone.is_string() ? world.userByPhone(phone.get<std::string>()) : std::nullopt;
            if (!liker) return where + ": \"likes\" names a phone without a user";
            setLiked(world, postId, liker->id, true);
        }
        const Json replyList = p.value("replies", Json::array());
        if (!replyList.is_array()) return where + ": \"replies\" is not a list";
        for (std::size_t k = 0; k < replyList.size(); ++k) {
            const Json& r = replyList[k];
            const std::string at = where + ".replies[" + std::to_string(k) + "]";
            auto replier = r.is_object() ? world.userByPhone(r.value("phone", "")) : std::nullopt;
            if (!replier) return at + ": \"phone\" names no user";
            ReplyRow reply;
            reply.postId = postId;
            reply.userId = replier->id;
            reply.content = r.value("content", "");
            if (r.contains("re")) {
                auto answered = world.userByPhone(r.value("re", ""));
                if (!answered) return at + ": \"re\" names no user";
                reply.reUserId = answered->id;
            }
            // Without a "time" of its own, a reply takes the moment of its post, not the moment of
            // loading.
            reply.created = row.created;
            if (r.contains("time")) {
                auto moment = scenarioMoment(world, r["time"]);
                if (!moment) return at + ": \"time\" is no time";
                reply.created = *moment;
            }
            // Empty content ends the test before addReply runs, so nothing is stored for it.
            if (reply.content.empty() || addReply(world, reply) == 0) return at + ": cannot be stored";
        }
    }
    return std::nullopt;
}

}  // namespace

// ---- Topics

Json categories(ServerContext& ctx) {
    // Topics come in scenario order, with the id deciding between equal positions. A failed query
    // gives an empty list.
    Json list = Json::array();
    auto rows = ctx.world.database().query("SELECT id, title, desc, image_url FROM post_categories ORDER BY ord, id");
    for (const DbRow& r : rows.value_or(std::vector<DbRow>{})) {
        list.push_back({{"id", r.integer("id")},
                        {"title", r.text("title")},
                        {"desc", r.text("desc")},
                        {"image_url", absolute(ctx, r.text("image_url"))}});
    }
    return list;
}

bool categoryExists(World& world, std::int64_t id) {
    return world.database().first("SELECT id FROM post_categories WHERE id = ?", {id}).has_value();
}

// ---- Posts

std::optional<PostRow> post(World& world, std::int64_t id, bool evenDeleted) {
    auto row = world.database().first("SELECT * FROM posts WHERE id = ?", {id});
    if (!row) return std::nullopt;
    PostRow p = postFromRow(*row);
    // Deleted posts stay in the table; they read as missing unless the caller asks for them with
    // `evenDeleted`.
    if (p.deleted && !evenDeleted) return std::nullopt;
    return p;
}

// Stores the post and claims its photos as one step, and returns the new id or 0. The caller must
// have checked the photos, because the UPDATE here would take over one that already belongs to
// another post.
std::int64_t addPost(World& world, PostRow row) {
    Database& db = world.database();
    // Held to the end of the function, so that no other holder of the lock can read the same
    // highest id before this row is inserted.
    auto guard = db.lock();
    auto last = db.first("SELECT MAX(id) AS n FROM posts");
    // An empty table gives NULL and so kFirstPostId; if the highest id is kFirstPostId + 4, the
    // next is kFirstPostId + 5. Deleted posts still count for the maximum, so their ids are not
    // given out again.
    const std::int64_t id = last && !last->isNull("n") && last->integer("n") >= kFirstPostId ? last->integer("n") + 1 : kFirstPostId;
    if (!db.exec("SAVEPOINT add_post")) return 0;
    bool ok = db.run(
        "INSERT INTO posts (id, user_id, category_id, content, city, cur, cur_lat, cur_lon, dest, dest_lat, dest_lon, image_ids, "
        "created, updated) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {id, row.userId, row.categoryId, row.content, row.city, placeValue(row.cur), coordinateValue(row.cur, true),
         coordinateValue(row.cur, false), placeValue(row.dest), coordinateValue(row.dest, true), coordinateValue(row.dest, false),
         joinPhotoIds(row.imageIds), row.created, row.updated});
    for (std::int64_t photoId : row.imageIds) {
        // `ok &&` skips the remaining updates after a failure; the savepoint then undoes the post
        // and the photos already linked.
        ok = ok && db.run("UPDATE post_photos SET post_id = ? WHERE id = ?", {id, photoId});
    }
    if (!ok) {
        db.exec("ROLLBACK TO add_post");
        // ROLLBACK TO undoes the changes but leaves the savepoint open, so it has to be released
        // as well.
        db.exec("RELEASE add_post");
        return 0;
    }
    db.exec("RELEASE add_post");
    return id;
}

bool markPostDeleted(World& world, std::int64_t id) {
    // Also moves the update time to the moment of deletion. Likes, replies and photos of the post
    // are left in place.
    return world.database().run("UPDATE posts SET deleted = 1, updated = ? WHERE id = ?", {world.clock().now(), id});
}

std::vector<PostRow> postsWhere(World& world, const std::string& where, const std::vector<DbValue>& params) {
    std::vector<PostRow> out;
    // `where` becomes part of the SQL, so it must be fixed text with its values passed in
    // `params`. The parentheses keep an OR inside it from letting deleted posts through. Newest
    // come first, and the higher id wins between equal times.
    auto rows = world.database().query("SELECT * FROM posts WHERE deleted = 0 AND (" + where + ") ORDER BY created DESC, id DESC", params);
    for (const DbRow& r : rows.value_or(std::vector<DbRow>{})) out.push_back(postFromRow(r));
    return out;
}

int postsSince(World& world, std::int64_t userId, double since) {
    // Has no test of the deleted flag, unlike postsWhere: a deleted post still counts towards the
    // daily limit.
    return countOf(world, "SELECT COUNT(*) AS n FROM posts WHERE user_id = ? AND created >= ?", {userId, since});
}

int postDailyLimit(World& world) {
    auto limit = world.setting("post_daily_limit");
    // A setting of 0 is valid and stops all posting; the default applies only when the setting is
    // missing or no whole number.
    return limit && limit->is_number_integer() ? limit->get<int>() : kDefaultPostDailyLimit;
}

// ---- Photos

std::int64_t addPhoto(World& world, std::int64_t userId, const std::string& url, const std::string& thumbUrl) {
    Database& db = world.database();
    auto guard = db.lock();
    // post_id is not set, which marks the photo as free until addPost links it.
    if (!db.run("INSERT INTO post_photos (user_id, url, thumb_url, created) VALUES (?, ?, ?, ?)",
                {userId, url, thumbUrl, world.clock().now()})) {
        return 0;
    }
    // Read under the same lock as the INSERT, since an insert by another caller in between would
    // change the last id.
    return db.lastInsertId();
}

std::vector<std::string> latestPostThumbs(ServerContext& ctx, std::int64_t userId, std::size_t most) {
    std::vector<std::string> thumbs;
    for (const PostRow& row : postsWhere(ctx.world, "user_id = ?", {userId})) {
        for (std::int64_t id : row.imageIds) {
            // Tested before each photo is added, so the list never exceeds `most`, and a `most` of
            // 0 gives an empty list. Photos are taken from the newest post backwards, in the order
            // within each post.
            if (thumbs.size() >= most) return thumbs;
            if (auto p = photo(ctx.world, id)) thumbs.push_back(absolute(ctx, p->thumbUrl.empty() ? p->url : p->thumbUrl));
        }
    }
    return thumbs;
}

std::optional<PhotoRow> photo(World& world, std::int64_t id) {
    auto r = world.database().first("SELECT * FROM post_photos WHERE id = ?", {id});
    if (!r) return std::nullopt;
    PhotoRow p;
    p.id = r->integer("id");
    p.userId = r->integer("user_id");
    p.url = r->text("url");
    p.thumbUrl = r->text("thumb_url");
    // An empty postId tells "/Post/addPost" that the photo may still be used.
    if (!r->isNull("post_id")) p.postId = r->integer("post_id");
    p.created = r->real("created");
    return p;
}

int photosSince(World& world, std::int64_t userId, double since) {
    return countOf(world, "SELECT COUNT(*) AS n FROM post_photos WHERE user_id = ? AND created >= ?", {userId, since});
}

// ---- Likes

void setLiked(World& world, std::int64_t postId, std::int64_t userId, bool liked) {
    if (liked) {
        // OR IGNORE makes an insert that the table's constraints refuse do nothing instead of
        // failing, so a like already there keeps its first time.
        world.database().run("INSERT OR IGNORE INTO post_likes (post_id, user_id, created) VALUES (?, ?, ?)",
                             {postId, userId, world.clock().now()});
    } else {
        world.database().run("DELETE FROM post_likes WHERE post_id = ? AND user_id = ?", {postId, userId});
    }
}

bool isLiked(World& world, std::int64_t postId, std::int64_t userId) {
    return world.database().first("SELECT 1 AS n FROM post_likes WHERE post_id = ? AND user_id = ?", {postId, userId}).has_value();
}

int likeCount(World& world, std::int64_t postId) {
    return countOf(world, "SELECT COUNT(*) AS n FROM post_likes WHERE post_id = ?", {postId});
}

// ---- Replies

std::int64_t addReply(World& world, const ReplyRow& row) {
    Database& db = world.database();
    auto guard = db.lock();
    // The order follows the columns in the INSERT below; the null in third place is re_user_id and
    // is replaced only when the reply answers somebody. A creation time of 0 means now.
    std::vector<DbValue> params{row.postId, row.userId, nullptr, row.content, row.created > 0 ? row.created : world.clock().now()};
    if (row.reUserId) params[2] = *row.reUserId;
    if (!db.run("INSERT INTO post_replies (post_id, user_id, re_user_id, content, created) VALUES (?, ?, ?, ?, ?)", params)) {
        return 0;
    }
    return db.lastInsertId();
}

// Returns deleted replies as well, unlike post(), so callers have to look at the `deleted` flag
// themselves.
std::optional<ReplyRow> reply(World& world, std::int64_t id) {
    auto r = world.database().first("SELECT * FROM post_replies WHERE id = ?", {id});
    if (!r) return std::nullopt;
    return replyFromRow(*r);
}

std::vector<ReplyRow> replies(World& world, std::int64_t postId) {
    std::vector<ReplyRow> out;
    auto rows = world.database().query("SELECT * FROM post_replies WHERE post_id = ? AND deleted = 0 ORDER BY created DESC, id DESC",
                                       {postId});
    for (const DbRow& r : rows.value_or(std::vector<DbRow>{})) out.push_back(replyFromRow(r));
    return out;
}

bool markReplyDeleted(World& world, std::int64_t id) {
    return world.database().run("UPDATE post_replies SET deleted = 1 WHERE id = ?", {id});
}

int replyCount(World& world, std::int64_t postId) {
    // Uses the same conditions as replies(), so the number shown on a post matches the length of
    // its reply list.
    return countOf(world, "SELECT COUNT(*) AS n FROM post_replies WHERE post_id = ? AND deleted = 0", {postId});
}

// ---- Reports

bool addComplaint(World& world, std::int64_t postId, std::int64_t userId, const std::string& reason) {
    Database& db = world.database();
    auto guard = db.lock();
    if (!db.run("INSERT OR IGNORE INTO post_complaints (post_id, user_id, reason, created) VALUES (?, ?, ?, ?)",
                {postId, userId, reason, world.clock().now()})) {
        return false;
    }
    // When OR IGNORE skips the row, the statement succeeds but changes nothing, so false can mean
    // either a failure or a report that was already there. The lock keeps the count tied to this
    // INSERT.
    return db.changes() > 0;
}

std::vector<std::string> complainReasons(World& world) {
    std::vector<std::string> out;
    auto reasons = world.setting("post_complain_reasons");
    // A missing or malformed setting gives an empty list, and "/Post/complainPost" then accepts no
    // reason.
    if (!reasons || !reasons->is_array()) return out;
    for (const Json& r : *reasons) {
        if (r.is_string()) out.push_back(r.get<std::string>());
    }
    return out;
}

// ---- Records

Json authorRecord(ServerContext& ctx, const User& user) {
    Json info = {{"user_cid", user.cid},
                 {"name", user.name},
                 {"gender", user.gender},
                 {"role", user.currentRole},
                 {"logourl", ctx.world.absoluteUrl(user.logoUrl)},
                 {"bigLogourl", ctx.world.absoluteUrl(user.bigLogoUrl.empty() ? user.logoUrl : user.bigLogoUrl)},
                 {"is_verified_driver", user.driver.value("allVerified", 0) == 3 ? 1 : 0}};
    if (user.personality.contains("voice_msg") && user.personality["voice_msg"].is_object()) {
        // A copy, so that making the address absolute changes only the answer and not the user's
        // stored data.
        Json voice = user.personality["voice_msg"];
        if (voice.contains("url") && voice["url"].is_string()) voice["url"] = ctx.world.absoluteUrl(voice["url"].get<std::string>());
        info["voice_msg"] = voice;
    }
    return info;
}

// Below 1000 the metres are cut to a whole number, so 999.9 gives "999m"; from 1000 on they are
// shown in kilometres with one decimal, so 1540 gives "1.5km".
std::string distanceText(double metres) {
    char text[32];
    if (metres < 1000) std::snprintf(text, sizeof text, "%dm", static_cast<int>(metres));
    else std::snprintf(text, sizeof text, "%.1fkm", metres / 1000);
    return text;
}

std::string cityNameAt(ServerContext& ctx, double lat, double lon) {
    const MapCity* city = bookingMapOf(ctx.resourcesFolder)->cityAt(lat, lon);
    // cityAt gives a null pointer where it finds no city, which becomes an empty name here.
    return city ? city->name : std::string();
}

Json placeWithCity(ServerContext& ctx, const Json& place) {
    if (!place.is_object()) return place;
    Json out = place;
    if (auto at = placeOf(place)) {
        // Adds the city's whole record, where cityNameAt gives just the name. The city is worked
        // out at each reading and not stored with the place; without a match, the key is absent.
        if (const MapCity* city = bookingMapOf(ctx.resourcesFolder)->cityAt(at->lat, at->lon)) out["city"] = city->record;
    }
    return out;
}

// Builds the record for one viewer, as "liked" and "distance_text" depend on who asks and from
// where. Without a viewer "liked" is 0, and without two usable positions the distance is empty
// text. Author, topic, photos and counts are read afresh on each call, so every record costs
// several queries.
Json postRecord(ServerContext& ctx, const PostRow& row, const std::optional<User>& viewer, const Json& viewerAt) {
    World& world = ctx.world;
    auto author = world.userById(row.userId);
    std::string category;
    if (auto c = world.database().first("SELECT title FROM post_categories WHERE id = ?", {row.categoryId})) category = c->text("title");
    Json images = Json::array();
    for (std::int64_t id : row.imageIds) {
        // A photo id that has no row is left out, so the list of images can be shorter than
        // imageIds.
        if (auto p = photo(world, id)) {
            images.push_back({{"image_id", std::to_string(p->id)}, {"thumb_url", absolute(ctx, p->thumbUrl)}, {"url", absolute(ctx, p->url)}});
        }
    }
    std::string distance;
    if (viewerAt.is_object() && row.cur.is_object()) {
        auto from = placeOf(viewerAt);
        auto to = placeOf(row.cur);
        // distanceKm gives kilometres and distanceText takes metres, hence the factor of 1000.
        if (from && to) distance = distanceText(distanceKm(*from, *to) * 1000);
    }
    Json record = {{"post_cid", std::to_string(row.id)},
                   {"user_cid", author ? author->cid : std::string()},
                   {"post_user_info", author ? authorRecord(ctx, *author) : Json::object()},
                   {"category", category},
                   {"category_id", row.categoryId},
                   {"content", row.content},
                   {"images", images},
                   {"create_time", Clock::compactTime(row.created)},
                   {"update_time", Clock::compactTime(row.updated)},
                   {"likes_num", likeCount(world, row.id)},
                   {"replies_num", replyCount(world, row.id)},
                   {"distance_text", distance},
                   {"liked", viewer && isLiked(world, row.id, viewer->id) ? 1 : 0}};
    if (row.dest.is_object()) record["dest_location"] = placeWithCity(ctx, row.dest);
    if (row.cur.is_object()) record["post_location"] = placeWithCity(ctx, row.cur);
    return record;
}

Json replyRecord(ServerContext& ctx, const ReplyRow& row) {
    World& world = ctx.world;
    auto author = world.userById(row.userId);
    // The two keys for the answered user appear only if the reply names somebody who still exists.
    auto answered = row.reUserId ? world.userById(*row.reUserId) : std::nullopt;
    Json record = {{"reply_id", std::to_string(row.id)},
                   {"post_cid", std::to_string(row.postId)},
                   {"user_cid", author ? author->cid : std::string()},
                   {"reply_user_info", author ? authorRecord(ctx, *author) : Json::object()},
                   {"content", row.content},
                   {"create_time", Clock::compactTime(row.created)}};
    if (answered) {
        record["re_user_cid"] = answered->cid;
        record["re_user_name"] = answered->name;
    }
    return record;
}

// Returns the first error, or nothing when all parts were taken in. Parts missing from the
// scenario leave the stored values alone. Topics must come before posts, because loadPosts refuses
// a "category_id" that is not in the table yet.
std::optional<std::string> loadScenarioParts(World& world, const Json& scenario) {
    if (scenario.contains("post_categories")) {
        if (auto e = loadCategories(world, scenario["post_categories"])) return e;
    }
    if (scenario.contains("post_daily_limit")) {
        const Json& limit = scenario["post_daily_limit"];
        if (!limit.is_number_integer() || limit.get<int>() < 0) return std::string("\"post_daily_limit\" is not a whole number");
        if (!world.setSetting("post_daily_limit", limit)) return std::string("post_daily_limit cannot be stored");
    }
    if (scenario.contains("post_complain_reasons")) {
        const Json& reasons = scenario["post_complain_reasons"];
        if (!reasons.is_array()) return std::string("\"post_complain_reasons\" is not a list");
        for (const Json& r : reasons) {
            // Checked in full before storing, so a bad entry leaves the earlier list of reasons in
            // force.
            if (!r.is_string() || r.get<std::string>().empty()) return std::string("\"post_complain_reasons\" holds a non-text");
        }
        if (!world.setSetting("post_complain_reasons", reasons)) return std::string("post_complain_reasons cannot be stored");
    }
    if (scenario.contains("posts")) {
        if (auto e = loadPosts(world, scenario["posts"])) return e;
    }
    if (auto e = loadFriendScenario(world, scenario)) return e;
    return std::nullopt;
}

}  // namespace simserver::social
