#include "tools/simserver/service/ServiceModule.h"

#include <nlohmann/json.hpp>

#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/Requester.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/ride/RideItems.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

constexpr std::size_t kComplaintMaxLength = 1000;
constexpr std::size_t kFeedbackMaxLength = 500;

// The reasons offered to a role, the scenario's ("complaint_reasons": {"1": [...], "2": [...]})
// or these.
Json complaintReasons(World& world, int type) {
    if (auto stored = world.setting("complaint_reasons"); stored && stored->is_object()) {
        auto it = stored->find(std::to_string(type));
        if (it != stored->end() && it->is_array()) return *it;
    }
    const char* const passenger[] = {"车主迟到", "车主态度恶劣", "车辆与认证信息不符", "车主绕路"};
    const char* const driver[] = {"乘客迟到", "乘客态度恶劣", "乘客临时改变行程"};
    Json list = Json::array();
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
    auto id = parseInteger(r.param("ride_id"));
    if (!id) return Reply::fail(kCodeBadValue, "订单不存在");
    ride = loadRide(ctx.world, *id);
    if (!ride) return Reply::fail(kCodeBadValue, "订单不存在");
    if (ride->passengerId != r.user->id && ride->driverId != r.user->id) return Reply::fail(kCodeForbidden, "无权操作");
    return std::nullopt;
}

Reply feedbackList(ServerContext& ctx, ApiRequest& r) {
    const std::string type = r.param("type");
    if (type != "1" && type != "2") return Reply::fail(kCodeBadValue, "参数无效：type");
    return Reply::ok("成功", {{"list", complaintReasons(ctx.world, type == "2" ? 2 : 1)}});
}

// The scenes of the customer-service centre: the scenario's ("feedback_scenes") or these, each
// {"_id", "name", "qa_list"}.
Json feedbackScenes(World& world) {
    if (auto stored = world.setting("feedback_scenes"); stored && stored->is_array()) return *stored;
    const char* const names[] = {"订单问题", "支付与钱包", "账号与认证", "其他问题"};
    Json list = Json::array();
    int id = 0;
    for (const char* name : names) list.push_back({{"_id", ++id}, {"name", name}, {"qa_list", Json::array()}});
    return list;
}

Reply feedbackTypeList(ServerContext& ctx, ApiRequest& r) {
    if (auto refused = refuseOtherUser(r)) return *refused;
    return Reply::ok("成功", {{"list", feedbackScenes(ctx.world)}});
}

Reply feedbackInfo(ServerContext& ctx, ApiRequest& r) {
    std::optional<RideRow> ride;
    if (auto refusal = partyRefusal(ctx, r, ride)) return *refusal;
    auto row = ctx.world.database().first("SELECT content, created FROM ride_complaints WHERE ride_id = ? AND user_id = ?",
                                          {ride->id, r.user->id});
    if (!row) return Reply::ok("成功", {{"feedback_info", Json::object()}});
    return Reply::ok("成功", {{"feedback_info",
                               {{"ride_id", ride->id}, {"content", row->text("content")}, {"create_time", Clock::compactTime(row->real("created"))}}}});
}

Reply feedBack(ServerContext& ctx, ApiRequest& r) {
    const std::string content = r.param("content");
    const std::size_t length = utf16Length(content);
    if (r.has("ride_id")) {
        std::optional<RideRow> ride;
        if (auto refusal = partyRefusal(ctx, r, ride)) return *refusal;
        if (length < 1 || length > kComplaintMaxLength) return Reply::fail(kCodeBadValue, "投诉内容需1至1000字");
        if (!ctx.world.database().run("INSERT OR IGNORE INTO ride_complaints (ride_id, user_id, content, created) VALUES (?, ?, ?, ?)",
                                      {ride->id, r.user->id, content, ctx.clock.now()}) ||
            ctx.world.database().changes() != 1) {
            return Reply::fail(kCodeBadValue, "您已经投诉过了");
        }
        return Reply::ok("投诉成功");
    }
    if (length < 1 || length > kFeedbackMaxLength) return Reply::fail(kCodeBadValue, "反馈内容需1至500字");
    DbValue qa = nullptr;
    if (r.has("feedback_qa_id")) {
        auto id = parseInteger(r.param("feedback_qa_id"));
        bool known = false;
        if (auto types = ctx.world.setting("feedback_types"); id && types && types->is_array()) {
            for (const Json& t : *types) known = known || (t.is_object() && t.value("id", Json()).is_number_integer() && t["id"].get<long long>() == *id);
        }
        if (!known) return Reply::fail(kCodeBadValue, "参数无效：feedback_qa_id");
        qa = static_cast<std::int64_t>(*id);
    }
    ctx.world.database().run("INSERT INTO service_feedback (user_id, qa_id, content, created) VALUES (?, ?, ?, ?)",
                             {r.user->id, qa, content, ctx.clock.now()});
    return Reply::ok("提交成功");
}

}  // namespace

void registerServiceRoutes(ServerContext& ctx) {
    ctx.router.add("V3/User/getFeedbackTypeList", Access::User, [&ctx](ApiRequest& r) { return feedbackTypeList(ctx, r); });
    ctx.router.add("V3/User/getFeedbackList", Access::User, [&ctx](ApiRequest& r) { return feedbackList(ctx, r); });
    ctx.router.add("V3/User/getFeedbackInfo", Access::User, [&ctx](ApiRequest& r) { return feedbackInfo(ctx, r); });
    ctx.router.add("V3/Common/feedBack", Access::User, [&ctx](ApiRequest& r) { return feedBack(ctx, r); });
}

}  // namespace simserver
