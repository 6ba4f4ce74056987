#pragma once
// The companion posts of the world (tables of schema 8): topics, posts with their own position
// and destination, the photos users uploaded for them, likes, replies and reports; the records
// the client reads (a post as the feeds and the detail give it, a reply, an author) and the
// scenario's "post_categories", "posts", "post_daily_limit" and "post_complain_reasons".
//
// Post ids are digits from 600001. A deleted post or reply stays in its table, marked, and is
// never given out again. Cities are the map's: a post's city comes from its own position when it
// has one, else from the author's position at publishing (kept for the city only).

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/simserver/core/World.h"

namespace simserver {

struct ServerContext;

namespace social {

inline constexpr std::int64_t kFirstPostId = 600001;
// Posts a user may publish a server day unless the scenario's "post_daily_limit" says otherwise.
inline constexpr int kDefaultPostDailyLimit = 10;
inline constexpr int kCodePostDailyLimit = 1752;
// Photos a post holds at most.
inline constexpr std::size_t kMaxPostPhotos = 6;

struct PostRow {
    std::int64_t id = 0;
    std::int64_t userId = 0;
    std::int64_t categoryId = 0;
    std::string content;
    std::string city;  // the map city's name, "" when unknown
    // Place records (MapPointEntity without "city"), null when the post has none.
    nlohmann::json cur;
    nlohmann::json dest;
    std::vector<std::int64_t> imageIds;  // in display order
    double created = 0;
    double updated = 0;
    bool deleted = false;
};

struct PhotoRow {
    std::int64_t id = 0;
    std::int64_t userId = 0;
    std::string url;       // a path under the API host ("/files/photo/x.jpg") or an absolute URL
    std::string thumbUrl;
    std::optional<std::int64_t> postId;
    double created = 0;
};

struct ReplyRow {
    std::int64_t id = 0;
    std::int64_t postId = 0;
    std::int64_t userId = 0;
    std::optional<std::int64_t> reUserId;  // the user answered, none for a reply to the post
    std::string content;
    double created = 0;
    bool deleted = false;
};

// ---- Topics, in their order: {"id", "title", "desc", "image_url"}.
nlohmann::json categories(ServerContext& context);
bool categoryExists(World& world, std::int64_t id);

// ---- Posts
// The post of that id; a deleted one only when asked for.
std::optional<PostRow> post(World& world, std::int64_t id, bool evenDeleted = false);
// Stores a new post (its id given out here) and ties its photos to it; 0 on failure.
std::int64_t addPost(World& world, PostRow row);
bool markPostDeleted(World& world, std::int64_t id);
// Live posts matching `where` (SQL over posts), newest first.
std::vector<PostRow> postsWhere(World& world, const std::string& where, const std::vector<DbValue>& params);
// Posts of the user made at or after `since`, deleted ones counted.
int postsSince(World& world, std::int64_t userId, double since);
// The scenario's daily limit, else the default.
int postDailyLimit(World& world);

// ---- Photos
// The thumbnails of the user's live posts, newest post first and each post's photos in their
// order, at most `most`, as absolute addresses.
std::vector<std::string> latestPostThumbs(ServerContext& context, std::int64_t userId, std::size_t most);
std::int64_t addPhoto(World& world, std::int64_t userId, const std::string& url, const std::string& thumbUrl);
std::optional<PhotoRow> photo(World& world, std::int64_t id);
int photosSince(World& world, std::int64_t userId, double since);

// ---- Likes (idempotent)
void setLiked(World& world, std::int64_t postId, std::int64_t userId, bool liked);
bool isLiked(World& world, std::int64_t postId, std::int64_t userId);
int likeCount(World& world, std::int64_t postId);

// ---- Replies
std::int64_t addReply(World& world, const ReplyRow& row);
std::optional<ReplyRow> reply(World& world, std::int64_t id);
// Live replies of the post, newest first.
std::vector<ReplyRow> replies(World& world, std::int64_t postId);
bool markReplyDeleted(World& world, std::int64_t id);
int replyCount(World& world, std::int64_t postId);

// ---- Reports: false when the user had reported the post already.
bool addComplaint(World& world, std::int64_t postId, std::int64_t userId, const std::string& reason);
// The scenario's reasons, in their order.
std::vector<std::string> complainReasons(World& world);

// ---- Records as the client reads them
// An author as "post_user_info" / "reply_user_info" give one.
nlohmann::json authorRecord(ServerContext& context, const User& user);
// A post as the feeds and "/Post/getPost" give it, seen by `viewer` standing at `viewerAt`
// ({"latitude", "longitude"}; null when unknown): "liked" is the viewer's, "distance_text" the
// way from there to the post's own position.
nlohmann::json postRecord(ServerContext& context, const PostRow& row, const std::optional<User>& viewer,
                          const nlohmann::json& viewerAt);
nlohmann::json replyRecord(ServerContext& context, const ReplyRow& row);
// "%dm" under a kilometre, else "%.1fkm".
std::string distanceText(double metres);
// The place record with its map city added (none outside the map's cities).
nlohmann::json placeWithCity(ServerContext& context, const nlohmann::json& place);
// The map city's name of a point, "" outside every city.
std::string cityNameAt(ServerContext& context, double lat, double lon);

// The scenario's parts; an error text naming the first bad entry.
std::optional<std::string> loadScenarioParts(World& world, const nlohmann::json& scenario);

}  // namespace social
}  // namespace simserver
