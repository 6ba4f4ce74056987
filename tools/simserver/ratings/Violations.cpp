/*
 * Carries a driver's violation case from block to settlement: the driver's two app calls on one
 * side, the control endpoint playing the service on the other. The case lives in the user's driver
 * JSON as account_status, violation_rides and the complaint object. A block opens it, submitting
 * creates the complaint, the control answer moves its state, and confirming settles the money
 * through the payment ledger. The handlers take the database lock before reading the user, edit
 * their own copy and write it back with saveUser. Amounts are summed in cents and turned into yuan
 * for the record.
 */
#include "tools/simserver/ratings/Violations.h"

#include <httplib.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/Requester.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/payment/PaymentWorld.h"
#include "tools/simserver/ride/RideItems.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

constexpr std::size_t kExplanationMin = 7;
constexpr std::size_t kExplanationMax = 500;
constexpr int kAccountBlocked = 2;
constexpr int kAccountNormal = 1;

Reply refuseViolation(const std::string& message) { return Reply::fail(kCodeBadValue, message); }

// "101;205" -> {101, 205}; nullopt when a part is no id. An empty text names none.
std::optional<std::vector<std::int64_t>> rideIdsOf(const std::string& text) {
    std::vector<std::int64_t> ids;
    if (text.empty()) return ids;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ';')) {
        auto id = parseInteger(part);
        if (!id || *id <= 0) return std::nullopt;
        ids.push_back(*id);
    }
    // getline yields no empty last part after a closing separator, so "101;" would otherwise pass
    // as {101}.
    if (!text.empty() && text.back() == ';') return std::nullopt;
    return ids;
}

// Writes the form rideIdsOf reads, so a stored list parses again; the separator is left out while
// the output is still empty.
std::string joinIds(const std::vector<std::int64_t>& ids) {
    std::string out;
    for (std::int64_t id : ids) out += (out.empty() ? "" : ";") + std::to_string(id);
    return out;
}

// What the driver earned on those rides, in cents.
std::int64_t incomeOf(World& world, const std::vector<std::int64_t>& ids) {
    // A ride that cannot be loaded adds nothing. The driver_received_price key wins over price,
    // and a ride with neither is counted at a price of 0.
    std::int64_t cents = 0;
    for (std::int64_t id : ids) {
        auto ride = loadRide(world, id);
        if (!ride) continue;
        const Json& rec = ride->record;
        cents += payment::rideCents(rec.contains("driver_received_price") ? rec["driver_received_price"] : rec.value("price", Json(0)));
    }
    return cents;
}

double yuan(std::int64_t cents) { return static_cast<double>(cents) / 100.0; }

// The keys all exist from the start, so the record keeps one shape through its states; the con_,
// pay_ and debt_ figures stay 0 until an answer or the settlement fills them.
Json freshRecord() {
    return {{"ride_ids", ""}, {"con_ride_ids", ""}, {"money", 0.0},      {"con_money", 0.0},   {"explanation", ""},
            {"reject_reson", ""}, {"state", 0},    {"pay_money", 0.0}, {"debt_money", 0.0}};
}

// Tolerates a driver record without the list or with another type in its place (no rides), and
// skips entries that are not integers.
std::vector<std::int64_t> namedRides(const User& driver) {
    std::vector<std::int64_t> ids;
    const Json named = driver.driver.value("violation_rides", Json::array());
    if (!named.is_array()) return ids;
    for (const Json& id : named) {
        if (id.is_number_integer()) ids.push_back(id.get<std::int64_t>());
    }
    return ids;
}

// A driver record without account_status counts as normal.
bool blocked(const User& u) { return u.driver.value("account_status", kAccountNormal) == kAccountBlocked; }

Reply submitDriverComplaint(ServerContext& ctx, ApiRequest& r) {
    if (auto refused = refuseOtherUser(r)) return *refused;
    // Held until the save, so that two submissions arriving together cannot both find that no
    // complaint exists yet.
    auto guard = ctx.world.database().lock();
    User driver = *ctx.world.userById(r.user->id);
    if (!blocked(driver)) return refuseViolation("您的账号没有被封禁");
    // The test is whether a complaint object exists, whatever its state, so a rejected appeal has
    // used up the chance too; a new block erases the object and gives the chance back.
    if (driver.driver.contains("complaint") && driver.driver["complaint"].is_object()) return refuseViolation("您只有一次申诉的机会");
    auto ids = rideIdsOf(r.param("ride_ids"));
    if (!ids) return refuseViolation("订单编号无效");
    // One foreign or unknown ride refuses the whole appeal. An empty list passes through here, and
    // the appeal is stored with no rides and money 0.
    for (std::int64_t id : *ids) {
        auto ride = loadRide(ctx.world, id);
        if (!ride || ride->driverId != driver.id) return Reply::fail(kCodeForbidden, "订单不属于您");
    }
    const std::string explanation = r.param("explanation");
    const std::size_t length = utf16Length(explanation);
    if (length < kExplanationMin || length > kExplanationMax) return refuseViolation("申诉理由为7到500个字");
    Json record = freshRecord();
    record["ride_ids"] = joinIds(*ids);
    record["money"] = yuan(incomeOf(ctx.world, *ids));
    record["explanation"] = explanation;
    record["state"] = 1;
    driver.driver["complaint"] = record;
    if (!ctx.world.saveUser(driver)) return Reply::fail(kCodeBadValue, "申诉未能保存");
    return Reply::ok("提交成功", {{"driver_complaint", record}});
}

Reply confirmDriverComplaint(ServerContext& ctx, ApiRequest& r) {
    if (auto refused = refuseOtherUser(r)) return *refused;
    if (r.param("confirm") != "1") return refuseViolation("confirm无效");
    auto guard = ctx.world.database().lock();
    User driver = *ctx.world.userById(r.user->id);
    Json record = driver.driver.value("complaint", Json());
    // Settling sets state 3, so a repeated confirmation is refused here and the balance is not
    // charged twice.
    if (!record.is_object() || record.value("state", 0) != 2) return refuseViolation("申诉不在待确认状态");
    auto confirmed = rideIdsOf(record.value("con_ride_ids", ""));
    const std::int64_t due = incomeOf(ctx.world, confirmed.value_or(std::vector<std::int64_t>{}));
    // A negative balance covers nothing, and no more than the amount due is taken. With 5000 cents
    // due and 3000 available, 3000 are deducted, pay_money becomes 30.0 and debt_money 20.0.
    const std::int64_t covered = std::clamp<std::int64_t>(payment::wallet(ctx.world, driver.id).available(), 0, due);
    if (covered > 0) payment::addEntry(ctx.world, driver.id, "adjust", -covered, 0, std::nullopt, "违规订单扣款");
    record["con_money"] = yuan(due);
    record["pay_money"] = yuan(covered);
    record["debt_money"] = yuan(due - covered);
    record["state"] = 3;
    driver.driver["complaint"] = record;
    driver.driver["account_status"] = kAccountNormal;
    if (!ctx.world.saveUser(driver)) return Reply::fail(kCodeBadValue, "申诉未能保存");
    return Reply::ok("操作成功", {{"driver_complaint", record}});
}

// Adds code and message to the given body. The HTTP status is changed for the switched-off
// interface alone; other refusals, including the code 500 for a failed save, show in the JSON
// body.
void answerViolationControl(httplib::Response& res, int code, const std::string& message, Json body = Json::object()) {
    body["code"] = code;
    body["message"] = message;
    if (code == kCodeControlOff) res.status = 403;
    res.set_content(body.dump(), "application/json; charset=utf-8");
}

// {"phone", "block": [rides]} blocks the driver for those rides (no record yet);
// {"phone", "answer": 2|3|6, "con_ride_ids", "reject_reson"} answers the driver's appeal.
void controlViolation(ServerContext& ctx, const httplib::Request& req, httplib::Response& res) {
    // Parsing runs without exceptions: malformed text gives a discarded value that is no object,
    // and an empty body becomes {} and is refused for want of a phone.
    const Json body = Json::parse(req.body.empty() ? std::string("{}") : req.body, nullptr, false);
    if (!body.is_object() || !body.value("phone", Json()).is_string()) return answerViolationControl(res, kCodeBadValue, "expects {\"phone\", \"block\" | \"answer\"}");
    auto guard = ctx.world.database().lock();
    auto user = ctx.world.userByPhone(body["phone"].get<std::string>());
    if (!user) return answerViolationControl(res, kCodeNoAccount, "no user with that phone");
    // When both keys are sent, block wins and answer is ignored. The list is checked in full
    // before the user is touched, so one bad id leaves the driver as before.
    if (body.contains("block")) {
        if (!body["block"].is_array()) return answerViolationControl(res, kCodeBadValue, "block is a list of ride ids");
        Json rides = Json::array();
        for (const Json& id : body["block"]) {
            if (!id.is_number_integer()) return answerViolationControl(res, kCodeBadValue, "block is a list of ride ids");
            auto ride = loadRide(ctx.world, id.get<std::int64_t>());
            if (!ride || ride->driverId != user->id) return answerViolationControl(res, kCodeBadValue, "ride " + id.dump() + " is not the driver's");
            rides.push_back(id);
        }
        user->driver["violation_rides"] = rides;
        user->driver["account_status"] = kAccountBlocked;
        user->driver.erase("complaint");
    } else {
        const int answer = body.value("answer", 0);
        if (answer != 2 && answer != 3 && answer != 6) return answerViolationControl(res, kCodeBadValue, "answer is 2, 3 or 6");
        Json record = user->driver.value("complaint", Json());
        if (!record.is_object()) return answerViolationControl(res, kCodeBadValue, "the driver has not appealed");
        // Without con_ride_ids in the request the ids already on the record are kept; on a fresh
        // appeal that is the empty text, so no ride is confirmed and con_money is 0.
        auto confirmed = rideIdsOf(body.value("con_ride_ids", record.value("con_ride_ids", "")));
        if (!confirmed) return answerViolationControl(res, kCodeBadValue, "con_ride_ids is ids joined by ;");
        record["con_ride_ids"] = joinIds(*confirmed);
        record["con_money"] = yuan(incomeOf(ctx.world, *confirmed));
        record["state"] = answer;
        if (answer == 6) record["reject_reson"] = body.value("reject_reson", "");
        // Upholding restores the account at once and without a deduction. After answer 2 the block
        // stays until the driver confirms, and after 6 it simply stays.
        if (answer == 3) user->driver["account_status"] = kAccountNormal;
        user->driver["complaint"] = record;
    }
    if (!ctx.world.saveUser(*user)) return answerViolationControl(res, 500, "the user could not be stored");
    answerViolationControl(res, kCodeOk, "ok", {{"driver", user->driver}});
}

}  // namespace

std::vector<std::int64_t> violationRides(const User& driver) { return namedRides(driver); }

void registerViolationRoutes(ServerContext& ctx) {
    ctx.router.add("V3/BookingDriver/submitDriverComplaint", Access::User, [&ctx](ApiRequest& r) { return submitDriverComplaint(ctx, r); });
    ctx.router.add("V3/BookingDriver/confirmDriverComplaint", Access::User, [&ctx](ApiRequest& r) { return confirmDriverComplaint(ctx, r); });
}

// The route is registered even when control is off, so a caller gets an explanation with status
// 403. The handler keeps a reference to the context, which must outlive the server's use of it.
void serveViolationControl(ServerContext& ctx, httplib::Server& server, bool control) {
    server.Post("/__sim/violation", [&ctx, control](const httplib::Request& req, httplib::Response& res) {
        if (!control) return answerViolationControl(res, kCodeControlOff, "the control interface is off (start the server with --control)");
        controlViolation(ctx, req, res);
    });
}

}  // namespace simserver
