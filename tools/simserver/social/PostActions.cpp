/*
 * Answers six calls on posts by checking the request and passing accepted ones to the functions in
 * social. Each handler first runs postActionCaller and sends back at once the Reply it may return.
 * Handlers given a post id then load the post through livePost, check input and ownership, and
 * only then change the store. Refusals travel in two ways: postActionCaller returns the Reply
 * itself, while livePost and postedPlace return a value and fill a Reply that the handler must
 * send when the value is missing. No state is kept here between calls.
 */
#include "tools/simserver/social/PostActions.h"

#include <algorithm>

#include "tools/simserver/core/Clock.h"
#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/matching/MatchingRules.h"
#include "tools/simserver/social/PostStore.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

constexpr std::size_t kPostMostCharacters = 500;
// Measured with gbLength, not characterCount: at two bytes for a common Chinese character in
// GB18030, 250 of them fill the limit.
constexpr std::size_t kReplyMostBytes = 500;
constexpr std::size_t kAddressMostCharacters = 100;
// In seconds, as it is subtracted from the clock's now().
constexpr double kRepeatWindow = 3600;
constexpr int kRepliesPageSizeMost = 50;
constexpr const char* kPostGoneMessage = "该动态已被删除";

// Empty text counts as blank too, since all_of holds for an empty range; the callers rely on this
// and make no separate check for emptiness.
bool isBlankText(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// Counts the bytes that begin a character: UTF-8 continuation bytes have the form 10xxxxxx and are
// skipped. "a动" is 4 bytes long and counts as 2.
std::size_t characterCount(const std::string& utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

// The caller's own session and cid; the caller's position noted.
std::optional<Reply> postActionCaller(ServerContext& ctx, ApiRequest& r) {
    // A request without "user_id" passes; only one naming somebody else is refused.
    if (r.has("user_id") && r.param("user_id") != r.user->cid) return Reply::fail(kCodeForbidden, "无权操作");
    return matchingCaller(ctx, r);
}

// Returns the post named by the parameter `key`, or nothing with `refusal` filled. On success
// `refusal` is left untouched, so callers must test the result, not the Reply. An unreadable id
// gets the same answer as an id without a post.
std::optional<social::PostRow> livePost(ServerContext& ctx, const ApiRequest& r, const char* key, Reply& refusal) {
    if (!r.has(key)) {
        refusal = Reply::fail(kCodeMissingParameter, std::string("缺少参数") + key);
        return std::nullopt;
    }
    auto id = parseInteger(r.param(key));
    auto found = id ? social::post(ctx.world, *id) : std::nullopt;
    if (!found) refusal = Reply::fail(kCodeBadValue, kPostGoneMessage);
    return found;
}

// One place of "/Post/addPost" ("cur" or "dest"): null when none of its keys came.
std::optional<Json> postedPlace(const ApiRequest& r, const std::string& prefix, Reply& refusal) {
    const std::string address = prefix + "_short_address", lat = prefix + "_lat", lon = prefix + "_lon";
    // Each flag adds 0 or 1, so 0 means no place was sent, 3 a whole one, and 1 or 2 a partial
    // one, which is refused below.
    const int given = r.has(address) + r.has(lat) + r.has(lon);
    // A null Json inside a filled optional: the caller goes on without a place, whereas nullopt
    // makes it send the refusal.
    if (given == 0) return Json(nullptr);
    Json place = {{"latitude", r.param(lat)}, {"longitude", r.param(lon)}, {"short_address", r.param(address)},
                  {"long_address", r.param(address)}};
    if (given != 3 || !placeOf(place)) {
        refusal = Reply::fail(kCodeBadValue, "位置无效");
        return std::nullopt;
    }
    if (r.param(address).empty() || characterCount(r.param(address)) > kAddressMostCharacters) {
        refusal = Reply::fail(kCodeBadValue, "地址需为1到100个字");
        return std::nullopt;
    }
    return place;
}

// No post is written before social::addPost near the end, so a refusal at an earlier step leaves
// the photos free for another try.
Reply addPost(ServerContext& ctx, ApiRequest& r) {
    if (auto refusal = postActionCaller(ctx, r)) return *refusal;
    if (r.has("user_cid") && r.param("user_cid") != r.user->cid) return Reply::fail(kCodeForbidden, "无权操作");
    const std::string content = r.param("content");
    // Photo ids in order.
    std::vector<std::int64_t> imageIds;
    const std::string idsText = r.param("images_ids");
    // "12^15" gives 12 from position 0 and 15 from position 3, then start is 6, past the size of
    // 5, and the loop ends. The <= lets a trailing "^" yield one last empty piece, which goes
    // through parseInteger like the others instead of being dropped.
    for (std::size_t start = 0; !idsText.empty() && start <= idsText.size();) {
        std::size_t end = idsText.find('^', start);
        if (end == std::string::npos) end = idsText.size();
        auto id = parseInteger(idsText.substr(start, end - start));
        if (!id) return Reply::fail(kCodeBadValue, "图片无效");
        imageIds.push_back(*id);
        start = end + 1;
    }
    // A repeat of the last hour (a retry after a lost reply) is the post already made.
    for (const social::PostRow& mine : social::postsWhere(ctx.world, "user_id = ? AND created >= ?",
                                                          {r.user->id, ctx.world.clock().now() - kRepeatWindow})) {
        if (mine.content == content && mine.imageIds == imageIds) {
            return Reply::ok("发布成功", {{"info", {{"post_cid", std::to_string(mine.id)}}}});
        }
    }
    if (isBlankText(content) || characterCount(content) > kPostMostCharacters) return Reply::fail(kCodeBadValue, "内容需为1到500个字");
    auto category = parseInteger(r.param("category_id"));
    if (!category || !social::categoryExists(ctx.world, *category)) return Reply::fail(kCodeBadValue, "主题不存在");
    Reply refusal;
    auto cur = postedPlace(r, "cur", refusal);
    // Tests the optional, not the Json in it: a post without a place passes here.
    if (!cur) return refusal;
    auto dest = postedPlace(r, "dest", refusal);
    if (!dest) return refusal;
    if (imageIds.size() > social::kMaxPostPhotos) return Reply::fail(kCodeBadValue, "最多6张图片");
    for (std::int64_t id : imageIds) {
        auto photo = social::photo(ctx.world, id);
        if (!photo) return Reply::fail(kCodeBadValue, "图片无效");
        if (photo->userId != r.user->id) return Reply::fail(kCodeForbidden, "无权使用他人的图片");
        // Both tests are needed: with the ids 7 and 7 the photo is still on no post, so only the
        // count of 2 reveals the double use.
        if (photo->postId || std::count(imageIds.begin(), imageIds.end(), id) > 1) return Reply::fail(kCodeBadValue, "图片已被使用");
    }
    const double now = ctx.world.clock().now();
    // postsSince counts deleted posts too, so deleting one does not free a place for the day. With
    // a limit of 3, the fourth post is refused.
    if (social::postsSince(ctx.world, r.user->id, Clock::startOfDay(now)) >= social::postDailyLimit(ctx.world)) {
        return Reply::fail(social::kCodePostDailyLimit, "今天发的动态太多了，明天再来吧");
    }
    social::PostRow row;
    row.userId = r.user->id;
    row.categoryId = *category;
    row.content = content;
    row.cur = *cur;
    row.dest = *dest;
    row.imageIds = imageIds;
    row.created = now;
    row.updated = now;
    // The post's city: its own position, else where the client said it was (kept for the city only).
    std::optional<GeoPoint> at = cur->is_object() ? placeOf(*cur) : std::nullopt;
    // A position from clientInfo sets only row.city; row.cur stays null, so the post shows no
    // location of its own.
    if (!at && r.clientInfo.is_object()) at = placeOf(r.clientInfo);
    if (at) row.city = social::cityNameAt(ctx, at->lat, at->lon);
    const std::int64_t id = social::addPost(ctx.world, row);
    if (id == 0) return Reply::fail(500, "发布失败，请稍后再试");
    return Reply::ok("发布成功", {{"info", {{"post_cid", std::to_string(id)}}}});
}

Reply getPostRepliesList(ServerContext& ctx, ApiRequest& r) {
    if (auto refusal = postActionCaller(ctx, r)) return *refusal;
    Reply refusal;
    auto post = livePost(ctx, r, "post_id", refusal);
    if (!post) return refusal;
    long long page = 1, size = 10;
    if (r.has("page")) {
        auto n = parseInteger(r.param("page"));
        if (!n || *n < 0) return Reply::fail(kCodeBadValue, "page无效");
        page = std::max<long long>(*n, 1);  // page 0 reads as the first
    }
    if (r.has("page_size")) {
        auto n = parseInteger(r.param("page_size"));
        if (!n || *n < 1 || *n > kRepliesPageSizeMost) return Reply::fail(kCodeBadValue, "page_size需为1到50");
        size = *n;
    }
    const auto all = social::replies(ctx.world, post->id);
    Json list = Json::array();
    // Page 2 of size 10 starts at index 10 and stops after 10 records or at the end of the list. A
    // page just past the last one gives an empty list, not an error.
    for (std::size_t i = static_cast<std::size_t>((page - 1) * size); i < all.size() && list.size() < static_cast<std::size_t>(size); ++i) {
        list.push_back(social::replyRecord(ctx, all[i]));
    }
    return Reply::ok("", {{"list", list}});
}

Reply replyPost(ServerContext& ctx, ApiRequest& r) {
    if (auto refusal = postActionCaller(ctx, r)) return *refusal;
    if (r.has("user_cid") && r.param("user_cid") != r.user->cid) return Reply::fail(kCodeForbidden, "无权操作");
    Reply refusal;
    auto post = livePost(ctx, r, "reply_post_id", refusal);
    if (!post) return refusal;
    const std::string content = r.param("content");
    if (isBlankText(content) || gbLength(content) > kReplyMostBytes) return Reply::fail(kCodeBadValue, "留言需为1到500字节");
    social::ReplyRow row;
    row.postId = post->id;
    row.userId = r.user->id;
    row.content = content;
    if (r.has("re_user_cid") && !r.param("re_user_cid").empty()) {
        auto answered = ctx.world.userByCid(r.param("re_user_cid"));
        bool known = answered && answered->id == post->userId;
        // The replies read here exclude deleted ones, so somebody whose only reply was deleted can
        // no longer be answered, unless that is the post's author. `known` implies `answered`,
        // which makes the later use of answered->id valid.
        for (const auto& other : social::replies(ctx.world, post->id)) known = known || (answered && other.userId == answered->id);
        if (!known) return Reply::fail(kCodeBadValue, "回复的用户不在此动态中");
        row.reUserId = answered->id;
    }
    row.created = ctx.world.clock().now();
    // The new id goes back into `row` because replyRecord below builds the answer from it without
    // reading the reply again.
    row.id = social::addReply(ctx.world, row);
    if (row.id == 0) return Reply::fail(500, "留言失败，请稍后再试");
    return Reply::ok("留言成功", {{"info", social::replyRecord(ctx, row)}});
}

Reply deletePost(ServerContext& ctx, ApiRequest& r) {
    if (auto refusal = postActionCaller(ctx, r)) return *refusal;
    Reply refusal;
    auto post = livePost(ctx, r, "post_id", refusal);
    if (!post) return refusal;
    if (post->userId != r.user->id) return Reply::fail(kCodeForbidden, "无权删除他人的动态");
    // Only marks the post. Its photos keep their post id and so cannot go on a new post.
    if (!social::markPostDeleted(ctx.world, post->id)) return Reply::fail(500, "删除失败，请稍后再试");
    return Reply::ok("删除成功");
}

Reply deleteReply(ServerContext& ctx, ApiRequest& r) {
    if (auto refusal = postActionCaller(ctx, r)) return *refusal;
    if (!r.has("reply_id")) return Reply::fail(kCodeMissingParameter, "缺少参数reply_id");
    auto id = parseInteger(r.param("reply_id"));
    // Each lookup runs only if the one before found something, so a bad id, an unknown reply and a
    // missing post all end in the same refusal. reply() also returns deleted replies, hence the
    // separate test of the flag.
    auto reply = id ? social::reply(ctx.world, *id) : std::nullopt;
    auto post = reply ? social::post(ctx.world, reply->postId) : std::nullopt;
    if (!reply || reply->deleted || !post) return Reply::fail(kCodeBadValue, "留言已被删除");
    if (reply->userId != r.user->id && post->userId != r.user->id) return Reply::fail(kCodeForbidden, "无权删除他人的留言");
    if (!social::markReplyDeleted(ctx.world, reply->id)) return Reply::fail(500, "删除失败，请稍后再试");
    return Reply::ok("删除成功");
}

Reply complainPost(ServerContext& ctx, ApiRequest& r) {
    if (auto refusal = postActionCaller(ctx, r)) return *refusal;
    Reply refusal;
    auto post = livePost(ctx, r, "post_id", refusal);
    if (!post) return refusal;
    const auto reasons = social::complainReasons(ctx.world);
    // The reason must equal a configured one exactly; with no reasons configured, every report is
    // refused.
    if (std::find(reasons.begin(), reasons.end(), r.param("reason")) == reasons.end()) return Reply::fail(kCodeBadValue, "举报理由无效");
    if (post->userId == r.user->id) return Reply::fail(kCodeBadValue, "不能举报自己的动态");
    social::addComplaint(ctx.world, post->id, r.user->id, r.param("reason"));  // a repeat is accepted as well
    return Reply::ok("举报成功");
}

}  // namespace

// The handlers read r.user without a check and so depend on Access::User. The lambdas hold ctx by
// reference, so it must outlive the routes.
void registerPostActionRoutes(ServerContext& ctx) {
    ctx.router.add("/Post/addPost", Access::User, [&ctx](ApiRequest& r) { return addPost(ctx, r); });
    ctx.router.add("/Post/getPostRepliesList", Access::User, [&ctx](ApiRequest& r) { return getPostRepliesList(ctx, r); });
    ctx.router.add("/Post/replyPost", Access::User, [&ctx](ApiRequest& r) { return replyPost(ctx, r); });
    ctx.router.add("/Post/deletePost", Access::User, [&ctx](ApiRequest& r) { return deletePost(ctx, r); });
    ctx.router.add("/Post/deleteReply", Access::User, [&ctx](ApiRequest& r) { return deleteReply(ctx, r); });
    ctx.router.add("/Post/complainPost", Access::User, [&ctx](ApiRequest& r) { return complainPost(ctx, r); });
}

}  // namespace simserver
