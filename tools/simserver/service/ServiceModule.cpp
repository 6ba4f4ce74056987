/*
 * Handles what users send to customer service, lets a tester reply to it over a control path, and
 * seeds feedback from a scenario. A submission that names a ride becomes a row of ride_complaints;
 * one without a ride becomes a row of service_feedback. A feedback row is open while its solved_at
 * is NULL: the control path fills in the reply and that time together, and the history shows both.
 * Scenes and complaint reasons come from the world's settings when these have the expected shape,
 * otherwise from built-in texts. The scene list also decides which question ids a feedback may
 * carry, so replacing the scenes replaces the accepted ids.
 */
#include "tools/simserver/service/ServiceModule.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <vector>

#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/Requester.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/core/World.h"
#include "tools/simserver/ride/RideItems.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

// Both length limits are compared with utf16Length, so a character outside the basic plane, such
// as most emoji, uses up two of the units.
constexpr std::size_t kComplaintMaxLength = 1000;
constexpr std::size_t kFeedbackMaxLength = 500;
constexpr long long kHistoryMaxPageSize = 50;

// The reasons offered to a role, the scenario's ("complaint_reasons": {"1": [...], "2": [...]})
// or these.
Json complaintReasons(World& world, int type) {
    // The setting counts only as an object that holds a list under the role's number written as
    // text. A scenario that gives just "1" therefore leaves role 2 on the built-in reasons. The
    // list found is returned as stored, without a look at its entries.
    if (auto stored = world.setting("complaint_reasons"); stored && stored->is_object()) {
        auto it = stored->find(std::to_string(type));
        if (it != stored->end() && it->is_array()) return *it;
    }
    const char* const passenger[] = {"车主迟到", "车主态度恶劣", "车辆与认证信息不符", "车主绕路"};
    const char* const driver[] = {"乘客迟到", "乘客态度恶劣", "乘客临时改变行程"};
    Json list = Json::array();
    // The id is raised before use, so type 1 yields 101 to 104 and type 2 yields 201 to 203; the
    // two roles never share an id.
    int id = type * 100;
    if (type == 1) {
        for (const char* text : passenger) list.push_back({{"id", ++id}, {"type", type}, {"content", text}});
    } else {
        for (const char* text : driver) list.push_back({{"id", ++id}, {"type", type}, {"content", text}});
    }
    return list;
}

// The ride of "ride_id" when the user is one of its parties; the refusal otherwise.
std::optional<Reply> partyRefusal(ServerContext& ctx, const ApiRequest& r, std::optional<RideRow>& ride) {
    // A missing, unreadable or unknown id gets the same reply. `ride` is filled before the party
    // check, so callers may read it only after nullopt came back; on a refusal it may hold a ride
    // the user has no part in.
    auto id = parseInteger(r.param("ride_id"));
    if (!id) return Reply::fail(kCodeBadValue, "订单不存在");
    ride = loadRide(ctx.world, *id);
    if (!ride) return Reply::fail(kCodeBadValue, "订单不存在");
    if (ride->passengerId != r.user->id && ride->driverId != r.user->id) return Reply::fail(kCodeForbidden, "无权操作");
    return std::nullopt;
}

// The type is compared as text, so "01" is refused although it reads as 1. After this check a
// single comparison with "2" is enough to pick the role.
Reply feedbackList(ServerContext& ctx, ApiRequest& r) {
    const std::string type = r.param("type");
    if (type != "1" && type != "2") return Reply::fail(kCodeBadValue, "参数无效：type");
    return Reply::ok("成功", {{"list", complaintReasons(ctx.world, type == "2" ? 2 : 1)}});
}

// The scenes of the customer-service centre: the scenario's ("feedback_types") or these three,
// each {"_id", "name", "qa_list": [{"id", "question", "anwser"}]}.
Json feedbackScenes(World& world) {
    // Only the outer list is checked here. Its entries go out as the scenario wrote them, so code
    // that looks inside, as knownQuestion does, has to test each level itself.
    if (auto stored = world.setting("feedback_types"); stored && stored->is_array()) return *stored;
    struct Qa {
        int id;
        const char* question;
        const char* anwser;
    };
    struct Scene {
        int id;
        const char* name;
        std::vector<Qa> questions;
    };
    // Question ids must be unique across all scenes, not just within one: a feedback carries the
    // question's id without its scene. The built-in ids keep to this by starting at 100 times the
    // scene's id plus 1.
    const Scene scenes[] = {
        {1, "订单问题",
         {{101, "车主迟到或没有来接我怎么办？", "请先在订单页联系车主确认位置；车主超过约定时间仍未到达，您可以取消订单，费用会原路退回。"},
          {102, "如何取消已经预约的订单？", "在订单详情页点击右上角的“取消订单”，选择取消原因后确认即可。车主出发后取消可能影响您的信用。"},
          {103, "对订单费用有疑问怎么办？", "订单费用按预约时的价格计算，行程结束后可在“我的钱包”中查看明细；如有出入请提交反馈。"}}},
        {2, "支付与钱包",
         {{201, "支付失败怎么办？", "请确认支付账户余额充足、网络通畅后重新支付；如已扣款但订单未支付成功，款项会在1至3个工作日内退回。"},
          {202, "如何把钱包余额提现？", "在“我的钱包”中选择“提现”，绑定提现账户并输入金额，一般在2个工作日内到账。"}}},
        {3, "账号与认证",
         {{301, "如何更换绑定的手机号？", "在“设置”中选择“更换手机号”，验证新号码后即可完成更换，原号码将不能再登录。"},
          {302, "车主认证需要多长时间？", "资料提交后一般在1个工作日内完成审核，审核结果会通过消息通知您。"}}},
    };
    Json list = Json::array();
    for (const Scene& scene : scenes) {
        Json questions = Json::array();
        for (const Qa& qa : scene.questions) questions.push_back({{"id", qa.id}, {"question", qa.question}, {"anwser", qa.anwser}});
        list.push_back({{"_id", scene.id}, {"name", scene.name}, {"qa_list", questions}});
    }
    return list;
}

// Whether a question of that id is listed under any scene.
bool knownQuestion(World& world, long long id) {
    // The loop binds the returned list itself, which keeps it alive until the loop ends.
    for (const Json& scene : feedbackScenes(world)) {
        // The tests come before the access because operator[] on a const JSON object must not be
        // asked for a key that is absent.
        if (!scene.is_object() || !scene.contains("qa_list") || !scene["qa_list"].is_array()) continue;
        for (const Json& qa : scene["qa_list"]) {
            // value() gives null for a missing "id", which fails the integer test and so guards
            // the const access after it. An id written as text, "101", does not match the number
            // 101.
            if (qa.is_object() && qa.value("id", Json()).is_number_integer() && qa["id"].get<long long>() == id) return true;
        }
    }
    return false;
}

// The cid check runs first, so a request in another user's name gets the refusal and no list.
Reply feedbackTypeList(ServerContext& ctx, ApiRequest& r) {
    if (auto refused = refuseOtherUser(r)) return *refused;
    return Reply::ok("成功", {{"list", feedbackScenes(ctx.world)}});
}

// The user's feedback, newest first: "page" from 1, "page_size" 1-50 (20 without one).
Reply feedbackHistory(ServerContext& ctx, ApiRequest& r) {
    if (auto refused = refuseOtherUser(r)) return *refused;
    // The defaults hold only while a parameter is absent. One that is present but unreadable or
    // out of range is refused, not replaced by its default.
    long long page = 1;
    long long size = 20;
    if (r.has("page")) {
        auto n = parseInteger(r.param("page"));
        if (!n || *n < 1) return Reply::fail(kCodeBadValue, "参数无效：page");
        page = *n;
    }
    if (r.has("page_size")) {
        auto n = parseInteger(r.param("page_size"));
        if (!n || *n < 1 || *n > kHistoryMaxPageSize) return Reply::fail(kCodeBadValue, "参数无效：page_size");
        size = *n;
    }
    // Page 3 with size 20 reads LIMIT 20 OFFSET 40. The id as second sort key gives rows of the
    // same instant a fixed order, so they do not swap places between two pages.
    auto rows = ctx.world.database().query(
        "SELECT id, content, created, response, solved_at FROM service_feedback WHERE user_id = ? ORDER BY created DESC, id DESC "
        "LIMIT ? OFFSET ?",
        {r.user->id, size, (page - 1) * size});
    Json list = Json::array();
    // A failed query counts as no rows, so the caller then gets an empty list with a success code.
    for (const DbRow& row : rows.value_or(std::vector<DbRow>{})) {
        // The solved time decides, not the reply text. The control path uses the same test to find
        // an open row, so the two must change together.
        const bool answered = !row.isNull("solved_at");
        list.push_back({{"id", row.integer("id")},
                        {"user_cid", r.user->cid},
                        {"content", row.text("content")},
                        {"feedbacktime", Clock::compactTime(row.real("created"))},
                        {"response", row.text("response")},
                        {"solvedtime", answered ? Clock::compactTime(row.real("solved_at")) : std::string()},
                        {"solved", answered ? 1 : 0},
                        {"add2BlackList", 0}});
    }
    return Reply::ok("成功", {{"feedbacks", list}});
}

// The complaint is looked up by the ride and the caller's own id, so a party sees what it filed
// itself and not what the other party filed.
Reply feedbackInfo(ServerContext& ctx, ApiRequest& r) {
    std::optional<RideRow> ride;
    if (auto refusal = partyRefusal(ctx, r, ride)) return *refusal;
    auto row = ctx.world.database().first("SELECT content, created FROM ride_complaints WHERE ride_id = ? AND user_id = ?",
                                          {ride->id, r.user->id});
    // Having filed nothing is no error: the reply is a success with an empty object.
    if (!row) return Reply::ok("成功", {{"feedback_info", Json::object()}});
    return Reply::ok("成功", {{"feedback_info",
                               {{"ride_id", ride->id}, {"content", row->text("content")}, {"create_time", Clock::compactTime(row->real("created"))}}}});
}

// The presence of "ride_id" chooses between complaint and feedback, each with its own length
// limit. For a complaint the party check comes first, so an outsider is refused whatever the text
// is.
Reply feedBack(ServerContext& ctx, ApiRequest& r) {
    const std::string content = r.param("content");
    const std::size_t length = utf16Length(content);
    if (r.has("ride_id")) {
        std::optional<RideRow> ride;
        if (auto refusal = partyRefusal(ctx, r, ride)) return *refusal;
        if (length < 1 || length > kComplaintMaxLength) return Reply::fail(kCodeBadValue, "投诉内容需1至1000字");
        // OR IGNORE makes a duplicate succeed without storing anything, so the result of run()
        // alone cannot tell the two apart. changes() can: 1 means the complaint was stored, 0 that
        // it was ignored.
        if (!ctx.world.database().run("INSERT OR IGNORE INTO ride_complaints (ride_id, user_id, content, created) VALUES (?, ?, ?, ?)",
                                      {ride->id, r.user->id, content, ctx.clock.now()}) ||
            ctx.world.database().changes() != 1) {
            return Reply::fail(kCodeBadValue, "您已经投诉过了");
        }
        return Reply::ok("投诉成功");
    }
    if (length < 1 || length > kFeedbackMaxLength) return Reply::fail(kCodeBadValue, "反馈内容需1至500字");
    // Stays null unless a question was named, so the column holds NULL for free feedback. An id
    // that is given must be in the current scene list.
    DbValue qa = nullptr;
    if (r.has("feedback_qa_id")) {
        auto id = parseInteger(r.param("feedback_qa_id"));
        if (!id || !knownQuestion(ctx.world, *id)) return Reply::fail(kCodeBadValue, "参数无效：feedback_qa_id");
        qa = static_cast<std::int64_t>(*id);
    }
    ctx.world.database().run("INSERT INTO service_feedback (user_id, qa_id, content, created) VALUES (?, ?, ?, ?)",
                             {r.user->id, qa, content, ctx.clock.now()});
    return Reply::ok("提交成功");
}

}  // namespace

// The handlers hold the context by reference, so it must outlive the serving of requests.
void registerServiceRoutes(ServerContext& ctx) {
    ctx.router.add("V3/User/getFeedbackTypeList", Access::User, [&ctx](ApiRequest& r) { return feedbackTypeList(ctx, r); });
    ctx.router.add("V3/User/getFeedbackList", Access::User, [&ctx](ApiRequest& r) { return feedbackList(ctx, r); });
    ctx.router.add("V3/User/getFeedbackInfo", Access::User, [&ctx](ApiRequest& r) { return feedbackInfo(ctx, r); });
    ctx.router.add("V3/Common/feedBack", Access::User, [&ctx](ApiRequest& r) { return feedBack(ctx, r); });
    ctx.router.add("V3/Common/getFeedbackHistory", Access::User, [&ctx](ApiRequest& r) { return feedbackHistory(ctx, r); });
}

namespace {

// The outcome travels in "code" within the body. The HTTP status is set only when control is off,
// so a client must read "code" to notice the other refusals.
void answerServiceControl(httplib::Response& res, int code, const std::string& message, Json body = Json::object()) {
    body["code"] = code;
    body["message"] = message;
    if (code == kCodeControlOff) res.status = 403;
    res.set_content(body.dump(), "application/json; charset=utf-8");
}

// Answers the user's newest open feedback now: {"phone", "response"}.
void controlFeedback(ServerContext& ctx, const httplib::Request& req, httplib::Response& res) {
    // Parsing without exceptions turns malformed text into a discarded value, which is no object
    // and ends in the refusal below. The object test must stay first, because value() throws on
    // anything else.
    Json body = Json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.value("phone", Json()).is_string() || !body.value("response", Json()).is_string() ||
        body["response"].get<std::string>().empty()) {
        return answerServiceControl(res, kCodeBadValue, "expects {\"phone\", \"response\"} with a non-empty response");
    }
    auto user = ctx.world.userByPhone(body["phone"].get<std::string>());
    if (!user) return answerServiceControl(res, kCodeNoAccount, "no user with that phone");
    // The lock spans the search and the update, so two replies sent at once cannot both pick the
    // same open row.
    auto guard = ctx.world.database().lock();
    // Uses the history's sort order, so the row answered is the first open one the user sees
    // there. Repeated calls work back through older open rows until none is left.
    auto open = ctx.world.database().first(
        "SELECT id FROM service_feedback WHERE user_id = ? AND solved_at IS NULL ORDER BY created DESC, id DESC LIMIT 1", {user->id});
    if (!open) return answerServiceControl(res, kCodeBadValue, "the user has no open feedback");
    if (!ctx.world.database().run("UPDATE service_feedback SET response = ?, solved_at = ? WHERE id = ?",
                                  {body["response"].get<std::string>(), ctx.clock.now(), open->integer("id")})) {
        return answerServiceControl(res, 500, "the answer could not be stored");
    }
    answerServiceControl(res, kCodeOk, "ok", {{"id", open->integer("id")}});
}

}  // namespace

// The path is registered even with control off, so a caller gets a 403 that explains how to turn
// it on instead of a plain "not found".
void serveServiceControl(ServerContext& ctx, httplib::Server& server, bool control) {
    server.Post("/__sim/feedback", [&ctx, control](const httplib::Request& req, httplib::Response& res) {
        if (!control) return answerServiceControl(res, kCodeControlOff, "the control interface is off (start the server with --control)");
        controlFeedback(ctx, req, res);
    });
}

// Answered or open feedback of users: [{"phone", "content", "sent", "response", "answered"}],
// the times relative to now ("-3d"); without "response" the feedback is open.
std::optional<std::string> loadServiceScenario(World& world, const Json& scenario) {
    // nullopt means success, also when the scenario has no such list; a string is the message for
    // the first entry that failed. Entries are stored one by one, and this function does not take
    // back those before the failing one.
    if (!scenario.contains("feedbacks")) return std::nullopt;
    const Json& list = scenario["feedbacks"];
    if (!list.is_array()) return std::string("\"feedbacks\" is not a list");
    const double now = world.clock().now();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& f = list[i];
        const std::string where = "feedbacks[" + std::to_string(i) + "]";
        if (!f.is_object() || !f.value("phone", Json()).is_string() || !f.value("content", Json()).is_string()) {
            return where + " needs a \"phone\" and a \"content\"";
        }
        auto user = world.userByPhone(f["phone"].get<std::string>());
        if (!user) return where + ": \"phone\" names no user";
        // Without times, the feedback was sent a day ago and answered an hour ago, so the default
        // answer follows the default sending. Both are reckoned from the one `now` read before the
        // loop.
        auto sent = Clock::parseRelativeTime(f.value("sent", "-1d"), now);
        if (!sent) return where + ": \"sent\" is no relative time";
        DbValue response = std::string();
        DbValue answered = nullptr;
        // "response" alone makes the entry answered; an "answered" time without it is ignored. An
        // empty response is accepted here and still closes the feedback, while the control path
        // refuses an empty one.
        if (f.contains("response")) {
            if (!f["response"].is_string()) return where + ": \"response\" is not a text";
            response = f["response"].get<std::string>();
            auto at = Clock::parseRelativeTime(f.value("answered", "-1h"), now);
            if (!at) return where + ": \"answered\" is no relative time";
            answered = *at;
        }
        if (!world.database().run("INSERT INTO service_feedback (user_id, qa_id, content, created, response, solved_at) VALUES (?, NULL, ?, ?, ?, ?)",
                                  {user->id, f["content"].get<std::string>(), *sent, response, answered})) {
            return where + " cannot be stored";
        }
    }
    return std::nullopt;
}

}  // namespace simserver
