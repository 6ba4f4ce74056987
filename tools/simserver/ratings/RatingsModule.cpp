/*
 * Stores and serves the reviews that passenger and driver write about each other after a ride, one
 * per ride and direction. Rows of the reviews table are read through reviewsWhere into ReviewRow
 * and leave as reviewItem for the app or storedReview for the control interface. A review is added
 * first; the reviewed user may then answer it once within a time window and appeal it once, and
 * the control interface decides the appeal. Adding and answering also push to the other party. A
 * scenario can seed the forbidden words and reviews directly.
 */
#include "tools/simserver/ratings/RatingsModule.h"

#include <httplib.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/push/PushModule.h"
#include "tools/simserver/ride/FinishedRides.h"
#include "tools/simserver/ride/RideItems.h"
#include "tools/simserver/ride/RideModule.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

constexpr const char* kP2d = "p2d";  // the passenger about the driver
constexpr const char* kD2p = "d2p";  // the driver about the passenger
constexpr int kPushRatedAsPassenger = 129;
constexpr int kPushRatedAsDriver = 130;
constexpr int kPushAnswerToPassenger = 137;  // a driver answered what the passenger wrote
constexpr int kPushAnswerToDriver = 136;
constexpr int kPushOrderRatedDriver = 116;     // the order screen of the rated driver reloads
constexpr int kPushOrderRatedPassenger = 132;  // and of the rated passenger
// The length limits of review, answer and appeal are compared with utf16Length, not with bytes.
constexpr std::size_t kReviewMinLength = 7;
constexpr std::size_t kReviewMaxLength = 800;
constexpr std::size_t kAnswerMaxLength = 800;
constexpr std::size_t kAppealMaxLength = 200;
constexpr long long kMaxPageSize = 50;

// A row of the reviews table. The direction tells which of author and reviewee is the passenger.
// `answer` and `appealReason` are empty optionals while their columns are NULL, and that is what
// "not answered yet" and "not appealed yet" are tested by.
struct ReviewRow {
    std::int64_t id = 0;
    std::int64_t rideId = 0;
    std::int64_t authorId = 0;
    std::int64_t revieweeId = 0;
    std::string direction;
    int score = 0;
    int one2one = 1, ontime = 1, clean = 1;
    std::string content;
    std::string tags;
    double created = 0;
    std::optional<std::string> answer;
    double answered = 0;
    std::optional<std::string> appealReason;
    // 0 without an appeal, 1 once reviewComplaint files one, then 2 (upheld) or 3 (refused) from
    // the control interface.
    int appealStatus = 0;
};

ReviewRow reviewFromRow(const DbRow& r) {
    ReviewRow v;
    v.id = r.integer("id");
    v.rideId = r.integer("ride_id");
    v.authorId = r.integer("author_id");
    v.revieweeId = r.integer("reviewee_id");
    v.direction = r.text("direction");
    v.score = static_cast<int>(r.integer("score"));
    v.one2one = static_cast<int>(r.integer("one2one"));
    v.ontime = static_cast<int>(r.integer("ontime"));
    v.clean = static_cast<int>(r.integer("clean"));
    v.content = r.text("content");
    v.tags = r.text("tags");
    v.created = r.real("created");
    // NULL is kept apart from an empty text: a scenario may store an empty answer, and that still
    // counts as answered.
    if (!r.isNull("answer")) v.answer = r.text("answer");
    v.answered = r.real("answered");
    if (!r.isNull("appeal_reason")) v.appealReason = r.text("appeal_reason");
    v.appealStatus = static_cast<int>(r.integer("appeal_status"));
    return v;
}

std::vector<ReviewRow> reviewsWhere(World& world, const std::string& where, const std::vector<DbValue>& params,
                                    const std::string& tail = {}) {
    // `where` and `tail` become part of the SQL itself, so they must be text built here, with
    // outside values going through `params`. The tail follows ORDER BY, which leaves room for
    // LIMIT and OFFSET. The id breaks ties between equal times, so that pages keep one order.
    std::vector<ReviewRow> out;
    auto rows = world.database().query("SELECT * FROM reviews WHERE " + where + " ORDER BY created DESC, id DESC" + tail, params);
    // A failed query reads as no reviews, so callers cannot tell the two apart.
    for (const DbRow& r : rows.value_or(std::vector<DbRow>{})) out.push_back(reviewFromRow(r));
    return out;
}

std::optional<ReviewRow> reviewById(World& world, std::int64_t id) {
    auto rows = reviewsWhere(world, "id = ?", {id});
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

// Closed from the very moment the window is reached, since the comparison includes equality. This
// governs answering; whether a ride can still be rated is decided by rideReviewClosed.
bool reviewClosed(const ServerContext& ctx, const ReviewRow& r) { return ctx.clock.now() - r.created >= ratings::kReviewAnswerWindow; }

// A party of the ride as the review item shows it.
Json personRecord(World& world, std::int64_t userId) {
    auto user = world.userById(userId);
    // An unknown user gives an empty object, so the item still has its passenger_info and
    // driver_info keys.
    if (!user) return Json::object();
    // The big picture falls back to the ordinary one when the user has none. A gender other than
    // "1", an unset one included, is sent as 2.
    return {{"cid", user->cid},
            {"name", user->name},
            {"logourl", world.absoluteUrl(user->logoUrl)},
            {"bigLogourl", world.absoluteUrl(user->bigLogoUrl.empty() ? user->logoUrl : user->bigLogoUrl)},
            {"gender", user->gender == "1" ? 1 : 2}};
}

// The review item the lists and the one-review reply hand out. The appeal is shown only to
// the reviewed user.
Json reviewItem(ServerContext& ctx, const ReviewRow& r, std::int64_t viewerId) {
    // Author and reviewee are turned back into passenger and driver. If passenger 5 and driver 9
    // rate each other, the p2d row has author 5 and the d2p row author 9, and both items show
    // passenger 5 and driver 9.
    const bool p2d = r.direction == kP2d;
    const std::int64_t passengerId = p2d ? r.authorId : r.revieweeId;
    const std::int64_t driverId = p2d ? r.revieweeId : r.authorId;
    auto author = ctx.world.userById(r.authorId);
    // "reviewee_user_nickname" carries the name of the review's author, or an empty text when that
    // user is not found.
    Json item = {{"id", r.id},
                 {"ride_id", r.rideId},
                 {"score", r.score},
                 {"content", r.content},
                 {"create_time", Clock::compactTime(r.created)},
                 {"reviewee_user_nickname", author ? author->name : std::string()},
                 {"passenger_info", personRecord(ctx.world, passengerId)},
                 {"driver_info", personRecord(ctx.world, driverId)},
                 {"review_closed", reviewClosed(ctx, r)},
                 {"tags", r.tags}};
    // Only passengers judge these three points; addReview stores 1 for each of them in a driver's
    // review, so a d2p item leaves them out.
    if (p2d) {
        item["one2one"] = r.one2one;
        item["ontime"] = r.ontime;
        item["clean"] = r.clean;
    }
    // The answer is a column of the review, not a row of its own, so it goes out under the
    // review's id, here as a text.
    if (r.answer) {
        item["review_back"] = {{"id", std::to_string(r.id)},
                               {"ride_id", r.rideId},
                               {"content", *r.answer},
                               {"create_time", Clock::compactTime(r.answered)}};
    }
    // `viewerId` has to be the signed-in user asking, not the user whose list is shown; otherwise
    // an appeal would reach other readers.
    if (r.appealReason && viewerId == r.revieweeId) {
        item["compaint_info"] = {{"review_id", std::to_string(r.id)},
                                 {"ride_id", std::to_string(r.rideId)},
                                 {"reason", *r.appealReason},
                                 {"status", r.appealStatus}};
    }
    return item;
}

struct Paging {
    long long page = 1;
    long long size = 20;
};

// "page" from 1 and "page_size" 1 to 50; nullopt for anything else.
std::optional<Paging> readPaging(const ApiRequest& r) {
    Paging p;
    // A parameter that is sent but bad refuses the request; only an absent one takes the default.
    if (r.has("page")) {
        auto page = parseInteger(r.param("page"));
        if (!page || *page < 1) return std::nullopt;
        p.page = *page;
    }
    if (r.has("page_size")) {
        auto size = parseInteger(r.param("page_size"));
        if (!size || *size < 1 || *size > kMaxPageSize) return std::nullopt;
        p.size = *size;
    }
    return p;
}

std::string pageTail(const Paging& p) {
    // Page 3 of size 20 gives LIMIT 20 OFFSET 40. This relies on readPaging having refused pages
    // below 1, which would make the offset negative.
    return " LIMIT " + std::to_string(p.size) + " OFFSET " + std::to_string((p.page - 1) * p.size);
}

Json forbiddenWords(World& world) {
    auto list = world.setting("forbidden_words");
    // With the setting absent or not a list, no word is forbidden.
    return list && list->is_array() ? *list : Json::array();
}

Reply refusal(const std::string& message) { return Reply::fail(kCodeBadValue, message); }

// ---- Rating a ride

Reply addReview(ServerContext& ctx, ApiRequest& r, bool byPassenger) {
    // Checks run from the ride to the text: the ride and the caller's part in it, whether it can
    // still be rated, then score, length, flags and words. Nothing is written until all have
    // passed, so a refusal leaves no trace. `byPassenger` comes from the route, and the caller
    // must hold that role in this very ride.
    auto rideId = parseInteger(r.param("ride_id"));
    if (!rideId) return refusal("订单不存在");
    auto ride = loadRide(ctx.world, *rideId);
    if (!ride) return refusal("订单不存在");
    const std::int64_t self = byPassenger ? ride->passengerId : ride->driverId;
    const std::int64_t other = byPassenger ? ride->driverId : ride->passengerId;
    if (self != r.user->id) return Reply::fail(kCodeForbidden, "无权操作");
    const std::string status = ride->status();
    // A ride without a driver has driverId 0, and then there is nobody for the passenger to rate.
    if (!rideBoarded(status) || other == 0) return refusal("行程未完成，暂不能评价");
    if (rideReviewClosed(*ride, ctx.clock.now())) return refusal("评价已关闭");
    const std::string direction = byPassenger ? kP2d : kD2p;
    // The usual way a repeated rating is caught, before the text is judged. Two requests at the
    // same moment can both get past it; the insert below settles those.
    if (!reviewsWhere(ctx.world, "ride_id = ? AND direction = ?", {*rideId, direction}).empty()) return refusal("您已经评价过了");

    auto score = parseInteger(r.param("score"));
    if (!score || *score < 1 || *score > 5) return refusal("评分无效");
    const std::string content = r.param("content");
    // Counted in UTF-16 units: a Chinese character is 1 here though it fills 3 bytes of the UTF-8
    // text, so seven of them are just enough.
    const std::size_t length = utf16Length(content);
    if (length < kReviewMinLength || length > kReviewMaxLength) return refusal("评价内容需7至800字");
    // An absent flag counts as 1. A driver's flags must still be "0" or "1" but are stored as 1
    // either way: "0" becomes 0 from a passenger and 1 from a driver.
    int flags[3] = {1, 1, 1};
    const char* flagNames[3] = {"one2one", "ontime", "clean"};
    for (int i = 0; i < 3; ++i) {
        if (!r.has(flagNames[i])) continue;
        const std::string v = r.param(flagNames[i]);
        if (v != "0" && v != "1") return refusal(std::string("参数无效：") + flagNames[i]);
        flags[i] = byPassenger ? (v == "1") : 1;
    }

    // Every matching word is collected, not just the first, so the app can show them all at once.
    // The match is an exact search of the bytes. An empty keyword is skipped because it would be
    // found in any text.
    Json found = Json::array();
    for (const Json& word : forbiddenWords(ctx.world)) {
        const std::string keyword = word.value("keyword", "");
        if (!keyword.empty() && content.find(keyword) != std::string::npos) found.push_back(word);
    }
    if (!found.empty()) {
        Reply reply = refusal("评价内容含有不文明用语");
        // The refusal carries the matched words, each with its replacement; the text itself is
        // neither changed nor stored here.
        reply.data["review_info"] = {{"status", 1},
                                     {"title", "温馨提示"},
                                     {"content", "您的评价含有不文明用语，确认后将替换为文明用语，请修改后再提交"},
                                     {"keyword_list", found}};
        return reply;
    }

    // Splits at ";" and drops empty and repeated tags, keeping the first order: "a;;b;a" becomes
    // "a;b". Repeats have to go because each tag left in the list adds one to the user's count
    // below.
    std::vector<std::string> tags;
    const std::string tagText = r.param("tags");
    for (std::size_t start = 0; start <= tagText.size();) {
        // After the last ";" find returns npos, which is cut to the text's size; `start` then
        // becomes size + 1 and ends the loop.
        const std::size_t end = std::min(tagText.find(';', start), tagText.size());
        std::string tag = tagText.substr(start, end - start);
        if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
        start = end + 1;
    }
    std::string joinedTags;
    for (const std::string& t : tags) joinedTags += (joinedTags.empty() ? "" : ";") + t;

    {
        // The review and its tag counts are stored together or not at all. The lock is held over
        // the whole savepoint, so that statements of other requests do not fall inside it, and the
        // block ends it before the pushes are sent.
        Database& db = ctx.world.database();
        auto guard = db.lock();
        if (!db.exec("SAVEPOINT review")) return Reply::fail(500, "服务器繁忙");
        bool stored = db.run("INSERT INTO reviews (ride_id, author_id, reviewee_id, direction, score, one2one, ontime, clean, content, tags, created) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                             {*rideId, self, other, direction, static_cast<std::int64_t>(*score), static_cast<std::int64_t>(flags[0]),
                              static_cast<std::int64_t>(flags[1]), static_cast<std::int64_t>(flags[2]), content, joinedTags, ctx.clock.now()});
        for (const std::string& tag : tags) {
            // After a failure `stored &&` keeps the remaining statements from running. The first
            // use of a tag inserts a count of 1, later ones raise it.
            stored = stored && db.run("INSERT INTO user_tags (user_id, tag, count) VALUES (?, ?, 1) "
                                      "ON CONFLICT (user_id, tag) DO UPDATE SET count = count + 1",
                                      {other, tag});
        }
        if (!stored) {
            // ROLLBACK TO undoes the work but leaves the savepoint open, so it still has to be
            // released.
            db.exec("ROLLBACK TO review");
            db.exec("RELEASE review");
            // The unique key: a second rating that raced the first.
            return refusal("您已经评价过了");
        }
        db.exec("RELEASE review");
    }
    auto author = ctx.world.userById(self);
    // The order push first: the rated party's order screen reloads, then the rating's notice.
    sendPush(ctx, other, "message",
             {{"content", (author ? author->name : std::string("对方")) + "评价了您的订单"},
              {"extras", {{"pushInfoType", byPassenger ? kPushOrderRatedDriver : kPushOrderRatedPassenger}, {"pushId", std::to_string(*rideId)}}}});
    // The type names the role of the one who was rated: a passenger's review tells the driver, as
    // driver, with 130. Both pushes carry the ride's id.
    const int pushType = byPassenger ? kPushRatedAsDriver : kPushRatedAsPassenger;
    sendPush(ctx, other, "message",
             {{"content", (author ? author->name : std::string("对方")) + "评价了您"},
              {"extras", {{"pushInfoType", pushType}, {"pushId", std::to_string(*rideId)}}}});
    // No message: the rating screen's own toast (the apology or "评价成功") would be replaced by it.
    return Reply::okWithoutMessage({{"shared_lucky_money", recordText(ride->record, "shared_lucky_money")}, {"appReview", 0}});
}

// ---- Lists

Reply receivedList(ServerContext& ctx, ApiRequest& r, const char* direction, const char* cidKey) {
    // Shared by both roles: `direction` picks who wrote the reviews and `cidKey` is the parameter
    // naming the reviewed user, who need not be the caller.
    auto paging = readPaging(r);
    if (!paging) return refusal("分页参数无效");
    auto user = ctx.world.userByCid(r.param(cidKey));
    if (!user) return refusal("用户不存在");
    Json list = Json::array();
    for (const ReviewRow& row : reviewsWhere(ctx.world, "reviewee_id = ? AND direction = ?", {user->id, std::string(direction)}, pageTail(*paging))) {
        list.push_back(reviewItem(ctx, row, r.user->id));
    }
    // Counts all reviews of that user and direction, not just this page: with 45 reviews and pages
    // of 20, page 3 lists 5 and still says 45. It stays 0 when the count cannot be read.
    std::int64_t total = 0;
    if (auto n = ctx.world.database().first("SELECT COUNT(*) AS n FROM reviews WHERE reviewee_id = ? AND direction = ?", {user->id, std::string(direction)})) {
        total = n->integer("n");
    }
    return Reply::ok("成功", {{"list", list}, {"total_count", total}, {"userStat", ctx.world.statRecord(*user)}});
}

Reply writtenList(ServerContext& ctx, ApiRequest& r, const char* direction) {
    // The author is the signed-in user and no cid is read, so nobody can list what another user
    // wrote.
    auto paging = readPaging(r);
    if (!paging) return refusal("分页参数无效");
    Json list = Json::array();
    for (const ReviewRow& row : reviewsWhere(ctx.world, "author_id = ? AND direction = ?", {r.user->id, std::string(direction)}, pageTail(*paging))) {
        list.push_back(reviewItem(ctx, row, r.user->id));
    }
    return Reply::ok("成功", {{"reviews", list}});
}

// A review of the request's "review_id": 215 when there is none.
std::optional<ReviewRow> requestedReview(ServerContext& ctx, const ApiRequest& r) {
    // A missing or unreadable id ends like an unknown one, in the caller's "no such review"
    // refusal.
    auto id = parseInteger(r.param("review_id"));
    if (!id) return std::nullopt;
    return reviewById(ctx.world, *id);
}

Reply getReview(ServerContext& ctx, ApiRequest& r) {
    auto review = requestedReview(ctx, r);
    if (!review) return refusal("评价不存在");
    // Only the two parties of the review may read it by id; the lists above have no such check.
    if (review->authorId != r.user->id && review->revieweeId != r.user->id) return Reply::fail(kCodeForbidden, "无权查看");
    // The reply's key depends on the direction, so a client has to look for either of the two.
    const char* key = review->direction == kD2p ? "d2pReview" : "p2dReview";
    return Reply::ok("成功", {{key, reviewItem(ctx, *review, r.user->id)}});
}

// Stores the reviewed user's one answer and tells the author. The checks for an earlier answer and
// for the window come before the text is looked at.
Reply reviewBack(ServerContext& ctx, ApiRequest& r) {
    auto review = requestedReview(ctx, r);
    if (!review) return refusal("评价不存在");
    if (review->revieweeId != r.user->id) return Reply::fail(kCodeForbidden, "无权操作");
    // "ride_id" is optional. When sent, an unreadable one is refused too, since an empty optional
    // never equals a number.
    if (r.has("ride_id") && parseInteger(r.param("ride_id")) != review->rideId) return refusal("订单与评价不符");
    if (review->answer) return refusal("您已经回复过了");
    if (reviewClosed(ctx, *review)) return refusal("评价已关闭，不能回复");
    const std::string content = r.param("content");
    const std::size_t length = utf16Length(content);
    if (length < 1 || length > kAnswerMaxLength) return refusal("回复内容需1至800字");
    // The condition on NULL decides between two answers that both passed the check above: the
    // first changes one row, the second none and is refused. Without it the later text would
    // overwrite the earlier.
    if (!ctx.world.database().run("UPDATE reviews SET answer = ?, answered = ? WHERE id = ? AND answer IS NULL",
                                  {content, ctx.clock.now(), review->id}) ||
        ctx.world.database().changes() != 1) {
        return refusal("您已经回复过了");
    }
    auto self = ctx.world.userById(r.user->id);
    // The author of a p2d review is the passenger, so the answer goes out with 137, otherwise with
    // 136. Here pushId is the review's id, not the ride's as in addReview.
    const int pushType = review->direction == kP2d ? kPushAnswerToPassenger : kPushAnswerToDriver;
    sendPush(ctx, review->authorId, "message",
             {{"content", (self ? self->name : std::string("对方")) + "回复了您的评价"},
              {"extras", {{"pushInfoType", pushType}, {"pushId", std::to_string(review->id)}}}});
    return Reply::ok("回复成功");
}

// Files the reviewed user's appeal with status 1. It does not depend on the review's age, unlike
// an answer. The reason stays after the decision, so a review can be appealed only once whatever
// the outcome. The author gets no push.
Reply reviewComplaint(ServerContext& ctx, ApiRequest& r) {
    auto review = requestedReview(ctx, r);
    if (!review) return refusal("评价不存在");
    if (review->revieweeId != r.user->id) return Reply::fail(kCodeForbidden, "无权操作");
    if (review->appealReason) return refusal("您已经申诉过了");
    const std::string reason = r.param("reason");
    const std::size_t length = utf16Length(reason);
    if (length < 1 || length > kAppealMaxLength) return refusal("申诉原因需1至200字");
    // Guarded like the answer in reviewBack: of two appeals at once, the one that finds the reason
    // no longer NULL changes no row.
    if (!ctx.world.database().run("UPDATE reviews SET appeal_reason = ?, appeal_status = 1 WHERE id = ? AND appeal_reason IS NULL",
                                  {reason, review->id}) ||
        ctx.world.database().changes() != 1) {
        return refusal("您已经申诉过了");
    }
    return Reply::ok("提交成功", {{"compaint_info", {{"review_id", std::to_string(review->id)},
                                                     {"ride_id", std::to_string(review->rideId)},
                                                     {"reason", reason},
                                                     {"status", 1}}}});
}

void answerRatingsControl(httplib::Response& res, int code, const std::string& message, Json body = Json::object()) {
    body["code"] = code;
    body["message"] = message;
    // Only a closed control interface changes the HTTP status; other refusals are told by the
    // "code" in the body.
    if (code == kCodeControlOff) res.status = 403;
    res.set_content(body.dump(), "application/json; charset=utf-8");
}

// The stored form a script compares against: flags, answer and appeal as plain values.
Json storedReview(const ReviewRow& r) {
    // A missing answer or appeal is JSON null, so a script can tell it from an empty text. Unlike
    // reviewItem, it shows the appeal whoever asks.
    return {{"id", r.id},           {"ride_id", r.rideId},        {"direction", r.direction},
            {"score", r.score},     {"one2one", r.one2one},       {"ontime", r.ontime},
            {"clean", r.clean},     {"content", r.content},       {"tags", r.tags},
            {"answer", r.answer ? Json(*r.answer) : Json()},
            {"appeal", r.appealReason ? Json(*r.appealReason) : Json()},
            {"appeal_status", r.appealStatus}};
}

}  // namespace

namespace ratings {

// Reads the optional "ratings" object: first the forbidden words, then the reviews in their order.
// It stops at the first bad entry and names it by its index from 0; nullopt means all was taken.
// Rides must be loaded before, because each review looks its ride up.
std::optional<std::string> loadScenarioParts(World& world, const Json& scenario) {
    if (!scenario.contains("ratings")) return std::nullopt;
    const Json& ratings = scenario["ratings"];
    if (!ratings.is_object()) return std::string("\"ratings\" is not an object");
    if (ratings.contains("forbidden_words")) {
        // A given list replaces the stored one as a whole, so an empty list turns the word check
        // off; without the key the setting is left alone.
        Json words = Json::array();
        const Json& given = ratings["forbidden_words"];
        if (!given.is_array()) return std::string("ratings.forbidden_words is not a list");
        for (std::size_t i = 0; i < given.size(); ++i) {
            const Json& w = given[i];
            // A missing key reads as null here, which is no string, so absent and wrongly typed
            // words get the same error.
            if (!w.is_object() || !w.value("keyword", Json()).is_string() || !w.value("replace_word", Json()).is_string() ||
                w["keyword"].get<std::string>().empty()) {
                return "ratings.forbidden_words[" + std::to_string(i) + "] needs a \"keyword\" and a \"replace_word\"";
            }
            // Ids are places in the list counted from 1, so they shift when a scenario reorders
            // its words.
            words.push_back({{"id", static_cast<std::int64_t>(i + 1)}, {"keyword", w["keyword"]}, {"replace_word", w["replace_word"]}});
        }
        if (!world.setSetting("forbidden_words", words)) return std::string("forbidden words cannot be stored");
    }
    const Json reviews = ratings.value("reviews", Json::array());
    if (!reviews.is_array()) return std::string("ratings.reviews is not a list");
    for (std::size_t i = 0; i < reviews.size(); ++i) {
        const Json& v = reviews[i];
        const std::string where = "ratings.reviews[" + std::to_string(i) + "]";
        if (!v.is_object()) return where + " is not an object";
        auto ride = loadRide(world, v.value("ride", std::int64_t(0)));
        // Both parties are needed because author and reviewee are taken from the ride, not from
        // the scenario.
        if (!ride || !ride->driverId || !rideBoarded(ride->status())) return where + ": \"ride\" names no boarded ride with both parties";
        const std::string direction = v.value("direction", "");
        if (direction != kP2d && direction != kD2p) return where + ": \"direction\" is p2d or d2p";
        const int score = v.value("score", 5);
        if (score < 1 || score > 5) return where + ": \"score\" is 1 to 5";
        double created = world.clock().now();
        if (v.contains("time")) {
            const std::string text = v.value("time", "");
            // The text is tried as a time relative to now first, then as a compact time. Without
            // "time" the review is dated now, which leaves its answer window open.
            auto at = Clock::parseRelativeTime(text, created);
            if (!at) at = Clock::parseCompactTime(text);
            if (!at) return where + ": \"time\" is no time";
            created = *at;
        }
        const bool p2d = direction == kP2d;
        // The presence of the key decides: even an empty "answer" is stored as text, and the
        // review then counts as answered.
        const DbValue answer = v.contains("answer") ? DbValue(v.value("answer", "")) : DbValue(nullptr);
        // OR REPLACE lets a later entry for the same ride and direction take the place of an
        // earlier one instead of failing on the unique key. Only the reviews row is written: tag
        // counts are not raised, nothing is pushed, and the length and word rules of addReview are
        // not applied.
        if (!world.database().run("INSERT OR REPLACE INTO reviews (ride_id, author_id, reviewee_id, direction, score, one2one, ontime, clean, content, tags, created, answer, answered) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                  {ride->id, p2d ? ride->passengerId : ride->driverId, p2d ? ride->driverId : ride->passengerId, direction,
                                   static_cast<std::int64_t>(score), static_cast<std::int64_t>(v.value("one2one", 1)),
                                   static_cast<std::int64_t>(v.value("ontime", 1)), static_cast<std::int64_t>(v.value("clean", 1)),
                                   v.value("content", "一路顺利，感谢同行"), v.value("tags", ""), created, answer, created})) {
            return where + ": cannot be stored";
        }
    }
    return std::nullopt;
}

// Adds to `record` the newest review the user received in each role. A role without reviews gets
// no key at all, so `record` keeps whatever it had there. The caller passes the viewer's id so
// that an appeal shows only to the reviewed user.
void addReceivedReviews(ServerContext& ctx, const User& user, std::int64_t viewerId, Json& record) {
    const std::pair<const char*, const char*> roles[] = {{kP2d, "as_driver_last_review"}, {kD2p, "as_passenger_last_review"}};
    for (const auto& [direction, key] : roles) {
        auto latest = reviewsWhere(ctx.world, "reviewee_id = ? AND direction = ?", {user.id, std::string(direction)}, " LIMIT 1");
        if (latest.empty()) continue;
        Json item = reviewItem(ctx, latest.front(), viewerId);
        // The id goes out a second time as "_id", a key the review lists do not have.
        item["_id"] = latest.front().id;
        record[key] = std::move(item);
    }
}

}  // namespace ratings

void registerRatingsRoutes(ServerContext& ctx) {
    // The handler is copied into the stored route because the parameter is gone once `route`
    // returns. `ctx` is kept by reference and has to outlive the router.
    auto route = [&ctx](const char* path, std::function<Reply(ServerContext&, ApiRequest&)> handler) {
        ctx.router.add(path, Access::User, [&ctx, handler](ApiRequest& r) { return handler(ctx, r); });
    };
    // The path alone fixes the role: `true` rates as the passenger, `false` as the driver. No
    // parameter of the request can switch it.
    route("/BookingPassenger/addNewReview", [](ServerContext& c, ApiRequest& r) { return addReview(c, r, true); });
    route("/BookingDriver/addReview", [](ServerContext& c, ApiRequest& r) { return addReview(c, r, false); });
    // Reviews of a driver (written by passengers) and of a passenger.
    route("/BookingPassenger/getDriverAllReviewList", [](ServerContext& c, ApiRequest& r) { return receivedList(c, r, kP2d, "driver_cid"); });
    route("/BookingDriver/getPassengerAllReviewList", [](ServerContext& c, ApiRequest& r) { return receivedList(c, r, kD2p, "passenger_cid"); });
    route("/User/getToDriverReviewList", [](ServerContext& c, ApiRequest& r) { return writtenList(c, r, kP2d); });
    route("/User/getToPassengerReviewList", [](ServerContext& c, ApiRequest& r) { return writtenList(c, r, kD2p); });
    route("/User/getReview", getReview);
    route("/User/reviewBack", reviewBack);
    route("/User/reviewComplaint", reviewComplaint);
}

// Both paths are registered even with `control` off, so a script is told how to turn the interface
// on instead of meeting an unknown path.
void serveRatingsControl(ServerContext& ctx, httplib::Server& server, bool control) {
    server.Get("/__sim/reviews", [&ctx, control](const httplib::Request& req, httplib::Response& res) {
        if (!control) return answerRatingsControl(res, kCodeControlOff, "the control interface is off (start the server with --control)");
        auto ride = parseInteger(req.get_param_value("ride_id"));
        if (!ride) return answerRatingsControl(res, kCodeBadValue, "ride_id is a whole number");
        Json list = Json::array();
        // At most two entries, one per direction, newest first; a ride without reviews gives an
        // empty list, not an error.
        for (const ReviewRow& r : reviewsWhere(ctx.world, "ride_id = ?", {*ride})) list.push_back(storedReview(r));
        answerRatingsControl(res, kCodeOk, "ok", {{"reviews", list}});
    });
    server.Post("/__sim/review", [&ctx, control](const httplib::Request& req, httplib::Response& res) {
        if (!control) return answerRatingsControl(res, kCodeControlOff, "the control interface is off (start the server with --control)");
        // Parsing without exceptions turns broken JSON into a discarded value, which is no object
        // and is refused below. An empty body reads as {} and is refused for its missing id.
        const Json body = Json::parse(req.body.empty() ? std::string("{}") : req.body, nullptr, false);
        if (!body.is_object() || !body.value("id", Json()).is_number_integer()) return answerRatingsControl(res, kCodeBadValue, "expects {\"id\", \"complaint\": 2|3}");
        auto review = reviewById(ctx.world, body["id"].get<std::int64_t>());
        if (!review) return answerRatingsControl(res, kCodeBadValue, "no such review");
        const int decision = body.value("complaint", 0);
        if (decision != 2 && decision != 3) return answerRatingsControl(res, kCodeBadValue, "complaint is 2 (upheld) or 3 (refused)");
        if (!review->appealReason) return answerRatingsControl(res, kCodeBadValue, "the review has no appeal");
        // The current status is not looked at, so a decision can be changed: an appeal set to 2
        // may later be set to 3.
        ctx.world.database().run("UPDATE reviews SET appeal_status = ? WHERE id = ?", {static_cast<std::int64_t>(decision), review->id});
        // Read again from the database, so the reply shows what is stored, not what was asked for.
        answerRatingsControl(res, kCodeOk, "ok", {{"review", storedReview(*reviewById(ctx.world, review->id))}});
    });
}

}  // namespace simserver
