/*
 * Answers the payment side of the ride service: ride payments, coupons, withdrawals, account
 * history, bills, and the web pages and control calls around them. Amounts are computed in whole
 * cents and mostly turned into yuan text for replies. getRidePayInfo shows what can be used,
 * submitBookingRideOrder opens an order and books it at once if nothing is left to pay, and
 * otherwise the outcome arrives through applyNotice, from the provider notice or the card page;
 * queryPayInfo then tells how it stands. Payment submission and both withdrawals hold the database
 * lock from their checks to their last write.
 */
#include "tools/simserver/payment/PaymentModule.h"

#include <httplib.h>

#include <algorithm>
#include <cstdlib>

#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/Requester.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/core/ServerCrypto.h"
#include "tools/simserver/payment/PaymentWorld.h"
#include "tools/simserver/ride/TripOrders.h"
#include "tools/simserver/web/WebModule.h"

namespace simserver {

namespace {

using Json = nlohmann::json;
using namespace payment;

constexpr std::int64_t kCentTolerance = 1;     // a fen of rounding between the parts
constexpr std::int64_t kCreditTolerance = 10;  // a tenth less, never more

Reply refusePayment(const std::string& message) { return Reply::fail(kCodeBadValue, message); }

// A ride the caller may look at as its passenger.
struct PassengerRide {
    std::int64_t id = 0;
    std::int64_t passengerId = 0;
    std::int64_t driverId = 0;
    Json record;
    std::int64_t cents = 0;         // "price": what the passenger pays before coupon and balance
    std::int64_t suggestCents = 0;  // "suggest_price", the coupon's base
    int type = 0;
};

// An empty result means success. The ids in the ride are written before ownership is tested, so a
// caller must not use the struct after a refusal.
std::optional<Reply> readPassengerRide(ServerContext& ctx, ApiRequest& r, PassengerRide& ride) {
    if (auto refused = refuseOtherUser(r)) return refused;
    auto id = parseInteger(r.param("ride_id"));
    if (!id || *id <= 0) return refusePayment("订单号不正确");
    auto record = ctx.world.ride(*id, &ride.passengerId, &ride.driverId);
    if (!record) return refusePayment("订单不存在");
    if (ride.passengerId != r.user->id) return Reply::fail(kCodeForbidden, "无权操作该订单");
    ride.id = *id;
    ride.record = *record;
    ride.cents = rideCents(record->value("price", Json(0)));
    // A ride without its own suggest_price uses the price as the base for coupon credit.
    ride.suggestCents = record->contains("suggest_price") ? rideCents((*record)["suggest_price"]) : ride.cents;
    ride.type = record->value("type", 0);
    return std::nullopt;
}

bool payWindowOpen(ServerContext& ctx, const PassengerRide& ride) {
    // A driver id of 0 means no driver has taken the ride, so there is nobody to pay yet.
    if (ride.record.value("status", "") != "replied" || !ride.driverId) return false;
    const std::string replied = ride.record.value("reply_time", "");
    // Without a reply time there is nothing to measure from, and the window counts as open.
    if (replied.empty()) return true;
    auto at = Clock::parseCompactTime(replied);
    // A reply time that does not parse closes the window. The end is exclusive: at exactly reply
    // time plus kPayWindowSeconds, payment is refused.
    return at && ctx.clock.now() < *at + static_cast<double>(kPayWindowSeconds);
}

// Boarded states count as paid as well, because the status moves on from "paid" as the ride
// proceeds.
bool ridePaid(const PassengerRide& ride) {
    const std::string status = ride.record.value("status", "");
    return status == "paid" || rideBoarded(status);
}

// The caller's usable coupons for the ride, with their credit, the largest credit first.
std::vector<std::pair<Coupon, CouponSet>> usableCoupons(ServerContext& ctx, std::int64_t userId, const PassengerRide& ride) {
    std::vector<std::pair<Coupon, CouponSet>> list;
    const double now = ctx.clock.now();
    for (const Coupon& c : couponsOf(ctx.world, userId)) {
        // A coupon whose set cannot be found is left out, since neither its credit nor its rules
        // could be worked out.
        auto set = couponSet(ctx.world, c.setId);
        if (set && couponUsable(ctx.world, c, *set, ride.type, ride.cents, now, ride.id)) list.emplace_back(c, *set);
    }
    // A stable sort keeps the order of couponsOf among equal credits, so the preselected coupon
    // does not change between calls. The credit uses suggestCents, the same base that
    // submitBookingRideOrder checks against.
    std::stable_sort(list.begin(), list.end(), [&](const auto& a, const auto& b) {
        return couponCredit(a.second, ride.suggestCents) > couponCredit(b.second, ride.suggestCents);
    });
    return list;
}

Reply getRidePayInfo(ServerContext& ctx, ApiRequest& r) {
    PassengerRide ride;
    if (auto refused = readPassengerRide(ctx, r, ride)) return *refused;
    if (!payWindowOpen(ctx, ride)) return refusePayment(ridePaid(ride) ? "该订单已支付" : "该订单当前不能支付");
    const auto coupons = usableCoupons(ctx, r.user->id, ride);
    const Wallet w = wallet(ctx.world, r.user->id);
    // The ride's own open order holds balance the passenger may use again for it.
    std::int64_t held = 0;
    // With 3000 cents available and 2000 held by the open order, the client is shown 5000,
    // matching the reusable balance that submitBookingRideOrder grants when it replaces that
    // order.
    if (auto open = openOrPaidOrder(ctx.world, ride.id); open && open->state == "open") held = open->balance;
    Json data = {{"payInfo",
                  {{"ride_id", std::to_string(ride.id)},
                   {"ride_money", yuanText(ride.cents)},
                   {"availableCoupons_count", coupons.size()},
                   {"payaccount_info", {{"user_cid", r.user->cid}, {"total_balance", yuanText(w.available() + held)}}}}},
                 {"payment_info", ways(ctx.world)}};
    // The list is sorted by credit, so the front is the coupon that saves the most.
    if (!coupons.empty()) data["selected_coupon"] = couponRecord(coupons.front().first, coupons.front().second, r.user->cid, true);
    return Reply::ok("成功", data);
}

// The hand-over field of the channel, carrying the order's reference.
void addHandOver(ServerContext& ctx, const PayOrder& order, Json& data) {
    const std::string amount = yuanText(order.money);
    // A provider would check this; the stand-ins only carry it. The key is the run's own.
    static const std::string kSignKey = randomHex(16);
    const std::string sign = sha256Hex(order.reference + "&" + amount + "&" + kSignKey).substr(0, 32);
    data["booking_ride_order"] = {{"id", order.id}, {"ride_id", order.rideId}, {"reference", order.reference},
                                  {"money", amount}, {"state", order.state}};
    // Each channel has its own field in the reply. An order of a channel not named here carries
    // just the common booking_ride_order part.
    if (order.channel == "alipay") {
        data["payment_signed_order_info_string"] = "partner=\"kelo\"&out_trade_no=\"" + order.reference + "\"&total_fee=\"" + amount +
                                                   "\"&sign=\"" + sign + "\"";
    } else if (order.channel == "alipay_wap") {
        data["payment_alipay_wap_url"] = ctx.webBase + "/pay/card?reference=" + order.reference;
    } else if (order.channel == "ezhifu") {
        data["ezhifu_order_info_string"] = "ORDERSEQ=" + order.reference + "&ORDERAMOUNT=" + amount + "&MAC=" + sign;
    } else if (order.channel == "weixin") {
        data["weixin_payload"] = {{"appid", "kelo"},
                                  {"partnerid", "1000001"},
                                  {"prepayid", order.reference},
                                  {"noncestr", sign.substr(0, 16)},
                                  {"timestamp", std::to_string(static_cast<long long>(ctx.clock.now()))},
                                  {"wxpackage", "Sign=WXPay"},
                                  {"sign", sign}};
    }
}

Reply submitBookingRideOrder(ServerContext& ctx, ApiRequest& r) {
    // Held from reading the ride to booking, so two submissions for one ride cannot both find no
    // order and each open one.
    auto guard = ctx.world.database().lock();
    PassengerRide ride;
    if (auto refused = readPassengerRide(ctx, r, ride)) return *refused;
    // The driver is optional in the request, but when sent it must be the one who holds the ride
    // now.
    if (r.has("driver_cid")) {
        auto driver = ctx.world.userById(ride.driverId);
        if (!driver || driver->cid != r.param("driver_cid")) return refusePayment("车主信息不符");
    }
    auto sum = parseCents(r.param("sum"));
    if (!sum) return refusePayment("订单金额不正确");
    // No tolerance here: a client that still shows an earlier price is refused rather than charged
    // a different sum.
    if (*sum != ride.cents) return refusePayment("订单金额与订单不符");
    // A missing coupon_id reads as 0, which stands for paying without a coupon.
    auto couponId = parseInteger(r.param("coupon_id").empty() ? "0" : r.param("coupon_id"));
    if (!couponId || *couponId < 0) return refusePayment("优惠券不正确");
    auto credit = parseCents(r.param("coupon_credit").empty() ? "0" : r.param("coupon_credit"));
    if (!credit) return refusePayment("优惠金额不正确");
    std::int64_t cost = 0;
    std::optional<Coupon> chosen;
    std::optional<CouponSet> chosenSet;
    if (*couponId == 0) {
        // A credit without a coupon has nothing to justify it.
        if (*credit != 0) return refusePayment("未使用优惠券");
    } else {
        chosen = coupon(ctx.world, *couponId);
        chosenSet = chosen ? couponSet(ctx.world, chosen->setId) : std::nullopt;
        // Covers an unknown coupon, someone else's coupon and a missing set with one message.
        // Whether it fits this ride is tested further down.
        if (!chosen || chosen->userId != r.user->id || !chosenSet) return refusePayment("该优惠券不可用");
        cost = chosenSet->unitCost;
    }
    // For a sum of 2000, a credit of 500 and a coupon cost of 100 the passenger owes 1600. A
    // credit above the sum stops at 0, so the coupon's own cost stays due.
    const std::int64_t due = std::max<std::int64_t>(*sum - *credit, 0) + cost;
    auto balance = parseCents(r.param("balance_credit").empty() ? "0" : r.param("balance_credit"));
    if (!balance) return refusePayment("余额抵扣金额不正确");
    std::int64_t money = 0;
    if (r.has("money")) {
        auto m = parseCents(r.param("money"));
        if (!m) return refusePayment("支付金额不正确");
        money = *m;
    }
    if (*balance > due) return refusePayment("余额抵扣超过应付金额");
    // With 1600 due and 600 from the balance, a money value from 999 to 1001 passes; the next line
    // then sets it to exactly 1000.
    if (std::llabs(*balance + money - due) > kCentTolerance) return refusePayment("支付金额与应付金额不符");
    money = due - *balance;  // the server's own figure from here on
    // With nothing left to pay the channel is blanked, so whatever the client sent for it affects
    // neither the key nor the order.
    const std::string channel = money > 0 ? r.param("payment_channel_id") : std::string();
    if (money > 0 && !wayOffered(ctx.world, channel)) return refusePayment("请选择支付方式");

    // Identifies a request by its figures, for example "2000|7|500|600|1000|alipay". It uses the
    // corrected money, so two requests that differ by the tolerated cent share a key.
    const std::string key = std::to_string(*sum) + "|" + std::to_string(*couponId) + "|" + std::to_string(*credit) + "|" +
                            std::to_string(*balance) + "|" + std::to_string(money) + "|" + channel;
    auto existing = openOrPaidOrder(ctx.world, ride.id);
    // Must come before the paid, coupon and window checks: a client that repeats a request after
    // it succeeded has to get that success again, not a refusal because the ride is paid.
    if (existing && existing->requestKey == key) {
        // The same request again answers the same order and books nothing twice.
        Json data = Json::object();
        if (existing->state == "open") addHandOver(ctx, *existing, data);
        else data["booking_ride_order"] = {{"id", existing->id}, {"ride_id", ride.id}, {"reference", existing->reference}, {"state", "paid"}};
        return Reply::ok("成功", data);
    }
    // Reached with a different key, so this is a new attempt to pay a ride that is already
    // settled.
    if ((existing && existing->state == "paid") || ridePaid(ride)) return refusePayment("该订单已支付");
    if (chosen) {
        // Left until a repeat is ruled out, because the repeat of a paid order names a coupon
        // which that order may have used up.
        if (!couponUsable(ctx.world, *chosen, *chosenSet, ride.type, ride.cents, ctx.clock.now(), ride.id)) {
            return refusePayment("该优惠券不可用");
        }
        const std::int64_t most = couponCredit(*chosenSet, ride.suggestCents);
        // If the coupon is worth 500, credits from 490 to 500 pass, while 489 and 501 are refused.
        if (*credit > most || *credit < most - kCreditTolerance) return refusePayment("优惠金额不正确");
    }
    if (!payWindowOpen(ctx, ride)) return refusePayment("该订单当前不能支付");
    // A paid order was refused above, so what remains here is an open one, and its balance part
    // comes free when it is replaced.
    const std::int64_t reusable = existing ? existing->balance : 0;
    // A debt takes nothing from the order: no balance part is fine.
    if (*balance > 0 && *balance > wallet(ctx.world, r.user->id).available() + reusable) return refusePayment("余额不足");
    // The old order is closed after the last check has passed, so a refused request leaves it open
    // and payable.
    if (existing) closeOrder(ctx.world, *existing, "replaced");

    PayOrder order;
    order.userId = r.user->id;
    order.rideId = ride.id;
    order.requestKey = key;
    order.channel = channel;
    order.sum = *sum;
    order.couponId = *couponId;
    order.credit = *credit;
    order.cost = cost;
    order.balance = *balance;
    order.money = money;
    // The stored order replaces the local one, because the reply needs the id and reference it now
    // carries.
    order = openOrder(ctx.world, order);
    Json data = Json::object();
    // When balance and coupon cover everything, no provider will send an outcome, so the order is
    // booked here under the same lock.
    if (money == 0) {
        bookOrder(ctx, order);
        order.state = "paid";
        data["booking_ride_order"] = {{"id", order.id}, {"ride_id", ride.id}, {"reference", order.reference}, {"state", "paid"}};
    } else {
        addHandOver(ctx, order, data);
    }
    return Reply::ok("成功", data);
}

Reply queryPayInfo(ServerContext& ctx, ApiRequest& r) {
    PassengerRide ride;
    if (auto refused = readPassengerRide(ctx, r, ride)) return *refused;
    const std::string type = r.param("request_type");
    // The three accepted forms lead to the same answer; other values are refused.
    if (!type.empty() && type != "1" && type != "2") return refusePayment("request_type无效");
    auto order = currentOrder(ctx.world, ride.id);
    // Either sign is enough: the ride's own status, or a paid order. A pay_state of 0 tells the
    // client to stop asking for payment.
    if (ridePaid(ride) || (order && order->state == "paid")) {
        return Reply::ok("成功", {{"pay_state", 0}, {"pay_msg_title", ""}, {"pay_message", ""}});
    }
    // Only a taken order waits for its payment, and only through its pay window.
    const Json* status = ride.record.is_object() && ride.record.contains("status") ? &ride.record["status"] : nullptr;
    // A record without a status is treated as "new", which ends in the refusal below.
    const std::string state = status && status->is_string() ? status->get<std::string>() : std::string("new");
    if (state == "offride") return Reply::ok("成功", {{"pay_state", 0}, {"pay_msg_title", ""}, {"pay_message", ""}});
    const char* closed = nullptr;
    // The status is tested first because payWindowOpen is also false for a ride in another state,
    // and that would wrongly read as a timeout.
    if (state != "replied") closed = "订单当前状态不能支付";
    else if (!payWindowOpen(ctx, ride)) closed = "支付已超时";
    if (closed) {
        Reply refusal = refusePayment(closed);
        // The reason is given twice, as the reply's message and as the pay_message field that the
        // successful answers also carry.
        refusal.data["pay_message"] = closed;
        return refusal;
    }
    // These words stand when there is no order, or when its state is none of those tested below.
    std::string title = "未支付";
    std::string message = "该订单还未支付";
    if (order && order->state == "open") {
        title = "支付未完成";
        message = "暂未收到支付结果，如已付款请稍后再查";
    } else if (order && order->state == "cancelled") {
        title = "支付已取消";
        message = order->reason;
    } else if (order && order->state == "failed") {
        title = "支付失败";
        message = order->reason;
    }
    return Reply::ok("成功", {{"pay_state", 1}, {"pay_msg_title", title}, {"pay_message", message}});
}

Reply getUserPayaccountInfo(ServerContext& ctx, ApiRequest& r) {
    if (auto refused = refuseOtherUser(r)) return *refused;
    return Reply::ok("成功", {{"info", walletRecord(ctx.world, *r.user)}});
}

Reply getMyCouponsInfo(ServerContext& ctx, ApiRequest& r) {
    if (auto refused = refuseOtherUser(r)) return *refused;
    Page page;
    if (auto refused = readPage(r, page)) return *refused;
    std::optional<PassengerRide> ride;
    if (!r.param("ride_id").empty()) {
        PassengerRide found;
        // Naming a ride is optional, but a ride that cannot be read ends the request instead of
        // falling back to the plain list.
        if (auto refused = readPassengerRide(ctx, r, found)) return *refused;
        ride = found;
    }
    const double now = ctx.clock.now();
    // Live coupons first, each group newest first.
    std::vector<Json> all;
    std::vector<Json> spent;
    for (const Coupon& c : couponsOf(ctx.world, r.user->id)) {
        auto set = couponSet(ctx.world, c.setId);
        if (!set) continue;
        // Both ends are inclusive, and a coupon without a begin time has already started.
        const bool live = !c.used && c.end >= now && (!c.begin || *c.begin <= now);
        // With a ride the flag answers whether the coupon fits that ride, while the grouping still
        // follows its dates and use. A live coupon can therefore stand in the first group and be
        // marked unusable.
        const bool usable = ride ? couponUsable(ctx.world, c, *set, ride->type, ride->cents, now, ride->id) : live;
        (live ? all : spent).push_back(couponRecord(c, *set, r.user->cid, usable));
    }
    all.insert(all.end(), spent.begin(), spent.end());
    Json list = Json::array();
    // Page 2 of size 10 starts at index 10 and ends before 20; a page past the end gives an empty
    // list. The cast relies on readPage giving a page of at least 1, since a negative start would
    // wrap to a huge index.
    const auto first = static_cast<std::size_t>((page.page - 1) * page.size);
    for (std::size_t i = first; i < all.size() && i < first + static_cast<std::size_t>(page.size); ++i) list.push_back(all[i]);
    return Reply::ok("成功", {{"list", list}, {"total_count", all.size()}});
}

Reply addCoupon(ServerContext& ctx, ApiRequest& r) {
    if (auto refused = refuseOtherUser(r)) return *refused;
    const std::string code = r.param("coupon_code");
    if (code.empty() || code.size() > 64) return refusePayment("请输入正确的兑换码");
    std::int64_t id = 0;
    // The id is used after the switch, which goes on past this point for Added alone; the other
    // results return their own message.
    switch (takeCode(ctx.world, r.user->id, code, ctx.clock.now(), &id)) {
        case CodeTake::Unknown: return refusePayment("兑换码无效");
        case CodeTake::UsedUp: return refusePayment("该兑换码已被领完");
        case CodeTake::Taken: return refusePayment("您已领取过该优惠券");
        case CodeTake::Added: break;
    }
    auto c = coupon(ctx.world, id);
    auto set = c ? couponSet(ctx.world, c->setId) : std::nullopt;
    if (!c || !set) return Reply::fail(kCodeBadValue, "优惠券领取失败");
    return Reply::ok("添加成功", {{"info", couponRecord(*c, *set, r.user->cid, true)}});
}

// ---- Withdrawals, banks, history --------------------------------------------------------------

constexpr std::int64_t kLeastWithdrawal = 100;          // 1 yuan
constexpr std::int64_t kLeastDriverWithdrawal = 1000;   // 10 yuan for a certified driver
constexpr std::size_t kMostNameBytes = 100;             // GB18030

bool isEmailAddress(const std::string& text) {
    const auto at = text.find('@');
    if (at == std::string::npos || at == 0 || text.find('@', at + 1) != std::string::npos || text.size() > 100) return false;
    const std::string domain = text.substr(at + 1);
    const auto dot = domain.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 >= domain.size()) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '@' || c == '.' || c == '_' ||
               c == '-' || c == '+';
    });
}

bool isCardNumber(const std::string& text) {
    return text.size() >= 16 && text.size() <= 19 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The checks both withdrawal paths share; the amount in cents when they pass.
std::optional<Reply> checkWithdrawal(ServerContext& ctx, ApiRequest& r, const std::string& kind, std::int64_t& cents) {
    // Callers must hold the database lock, because the balance read here is spent later in
    // withdrawn. The amount is set on success alone; a refusal leaves it untouched.
    if (auto refused = refuseOtherUser(r)) return refused;
    const Json saved = withdrawAccount(ctx.world, r.user->id, kind);
    const std::int64_t available = wallet(ctx.world, r.user->id).available();
    // The purse's own rule: what it shows as closed is refused with the same words.
    const Json view = withdrawView(ctx.world, r.user->id, kind, available);
    // A view without withdrawEnable counts as closed.
    if (view.value("withdrawEnable", Json(0)) == Json(0)) return refusePayment(view.value("message", std::string("暂不能提现")));
    auto money = parseCents(r.param("money"));
    if (!money) return refusePayment("提现金额不正确");
    // An allVerified of 3 marks a certified driver and brings the higher minimum; a missing value
    // reads as 0.
    const bool certified = r.user->driver.value("allVerified", Json(0)) == Json(3);
    const std::int64_t least = certified ? kLeastDriverWithdrawal : kLeastWithdrawal;
    // The message takes its number from the limit itself: 1000 cents gives "10". An amount equal
    // to the limit passes.
    if (*money < least) return refusePayment("提现金额不能小于" + std::to_string(least / 100) + "元");
    if (*money > available) return refusePayment("提现金额不能大于余额");
    const std::string name = r.param("account_name");
    if (name.empty() || gbLength(name) > kMostNameBytes) return refusePayment("请填写正确的姓名");
    const std::string savedName = saved.value("accountName", std::string());
    // A missing flag means the name may change, so a first withdrawal can set it freely. Once
    // withdrawn has stored 0, later requests must give exactly the saved name.
    if (saved.value("nameChangeEnable", Json(1)) == Json(0) && !savedName.empty() && name != savedName) {
        return refusePayment("姓名不可修改");
    }
    cents = *money;
    return std::nullopt;
}

// Completes a withdrawal that checkWithdrawal has passed, with the caller's lock still held. It
// saves the account details for next time and enters the amount in the ledger.
Reply withdrawn(ServerContext& ctx, ApiRequest& r, const std::string& kind, std::int64_t cents, Json record, const std::string& note) {
    const Json saved = withdrawAccount(ctx.world, r.user->id, kind);
    // The new record is built from the request, so the flags and messages kept with the old one
    // have to be copied over or they would be missing from what is saved.
    for (const char* keep : {"nameChangeEnable", "withdrawEnable", "message", "withdraw_suc_msg"}) {
        if (saved.contains(keep)) record[keep] = saved[keep];
    }
    if (!record.contains("nameChangeEnable")) record["nameChangeEnable"] = 0;  // the name is kept from now on
    saveWithdrawAccount(ctx.world, r.user->id, kind, record);
    // Money going out is entered as a negative amount: taking 1000 cents adds an entry of -1000.
    addEntry(ctx.world, r.user->id, "withdraw", -cents, 0, std::nullopt, note);
    return Reply::ok("成功", {{"suc_message", "提现申请已提交，金额" + yuanText(cents) + "元\n预计1-3个工作日到账"}});
}

Reply submitWithdrawalRequest(ServerContext& ctx, ApiRequest& r) {
    // Covers both the balance check and the ledger entry; otherwise two requests at once could
    // each pass the check on the same money.
    auto guard = ctx.world.database().lock();
    std::int64_t cents = 0;
    if (auto refused = checkWithdrawal(ctx, r, "bank", cents)) return *refused;
    const std::string bank = r.param("bank_cid");
    bool listed = false;
    // The object test comes first because value() throws on other JSON types.
    for (const Json& b : banks(ctx.world)) listed = listed || (b.is_object() && b.value("cid", std::string()) == bank);
    // The empty test is separate because a bank entry without a cid reads as an empty string and
    // would match an empty request.
    if (bank.empty() || !listed) return refusePayment("请选择银行");
    const std::string number = r.param("bank_no");
    if (!isCardNumber(number)) return refusePayment("请输入正确的储蓄卡卡号");
    const std::string city = r.param("subbank_city");
    if (city.empty() || utf16Length(city) > 50) return refusePayment("请选择开户城市");
    // The note keeps the last four digits of the card. The substring cannot start below zero,
    // since isCardNumber has required at least 16 digits.
    return withdrawn(ctx, r, "bank", cents,
                     {{"bankCid", bank}, {"subbankCity", city}, {"subbankAddress", ""}, {"bankCardNo", number},
                      {"accountName", r.param("account_name")}},
                     "bank " + number.substr(number.size() - 4));
}

Reply submitAlipayWithdrawalRequest(ServerContext& ctx, ApiRequest& r) {
    // As with the bank withdrawal, the check and the entry must share one lock.
    auto guard = ctx.world.database().lock();
    std::int64_t cents = 0;
    if (auto refused = checkWithdrawal(ctx, r, "alipay", cents)) return *refused;
    const std::string account = r.param("alipay_account_name");
    if (!isMobileNumber(account) && !isEmailAddress(account)) return refusePayment("请输入正确的支付宝账号");
    return withdrawn(ctx, r, "alipay", cents, {{"alipay_account_name", account}, {"accountName", r.param("account_name")}}, "alipay");
}

Reply getBankList(ServerContext& ctx, ApiRequest&) {
    Json list = Json::array();
    // Each bank is taken by value, so the logo address can be rewritten for this reply alone.
    for (Json bank : banks(ctx.world)) {
        if (!bank.is_object()) continue;
        const std::string logo = bank.value("logo_image_url", std::string());
        // A logo given as a path gets the web address in front; one that does not start with "/"
        // is passed on as it is.
        if (!logo.empty() && logo.front() == '/') bank["logo_image_url"] = ctx.webBase + logo;
        list.push_back(bank);
    }
    return Reply::ok("成功", {{"list", list}});
}

// One history row as the account history reads it.
Json historyRow(const User& user, const LedgerEntry& e) {
    struct Kind {
        const char* kind;
        const char* sub;
        const char* name;
    };
    // Maps ledger kinds to the type and name a client shows. A kind missing here still gives a
    // row, as "adjust" with a general name.
    static const Kind kKinds[] = {
        {"income", "ride_income", "拼车收入"},   {"refund", "refund", "退款"},     {"withdraw_return", "withdraw_return", "提现退回"},
        {"payment", "ride_payment", "拼车支付"}, {"withdraw", "withdraw", "提现"}, {"adjust", "adjust", "余额调整"},
        {"opening", "opening", "期初余额"},
    };
    const Kind* kind = nullptr;
    for (const Kind& k : kKinds) {
        if (e.kind == k.kind) kind = &k;
    }
    // The change goes into the column of the user's role and the other column gets 0.0, so adding
    // a row's two columns gives its amount.
    const bool driver = user.role == 2;
    const double yuan = static_cast<double>(e.cents) / 100;
    const bool withdrawal = e.kind == "withdraw" || e.kind == "withdraw_return";
    // The sign decides between income and payout, so a returned withdrawal shows as income.
    // Withdrawals carry a number of their own instead of a ride: entry 12 gets the changeId "TX12"
    // and an empty order_cid.
    return {{"id", e.id},
            {"user_cid", user.cid},
            {"change_type", e.cents > 0 ? "income" : "payout"},
            {"sub_change_type", kind ? kind->sub : "adjust"},
            {"order_cid", !withdrawal && e.rideId ? std::to_string(e.rideId) : std::string()},
            {"order_id", e.rideId},
            {"changeId", withdrawal ? "TX" + std::to_string(e.id) : std::string()},
            {"category", e.kind},
            {"request_time", Clock::compactTime(e.created)},
            {"user_balance_change", driver ? 0.0 : yuan},
            {"driver_balance_change", driver ? yuan : 0.0},
            {"comment", e.note},
            {"create_time", Clock::compactTime(e.created)},
            {"name", kind ? kind->name : "余额变动"}};
}

Reply getMyAccountInfo(ServerContext& ctx, ApiRequest& r) {
    if (auto refused = refuseOtherUser(r)) return *refused;
    Page page;
    if (auto refused = readPage(r, page)) return *refused;
    const std::string filter = r.param("filter_by").empty() ? std::string("all") : r.param("filter_by");
    if (filter != "all" && filter != "income" && filter != "withdraw") return refusePayment("filter_by无效");
    const double now = ctx.clock.now();
    std::vector<Json> rows;
    const auto list = entries(ctx.world, r.user->id);
    // Walks the ledger from its end, so the entries listed last come first on page 1.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const LedgerEntry& e = *it;
        // Opening figures for income and withdrawals are left out of the history, as are entries
        // that move no money.
        if (e.kind == "opening_income" || e.kind == "opening_withdrawn" || e.cents == 0) continue;
        // Income stays hidden until its arrival time; an entry without one shows at once.
        if (e.kind == "income" && e.arrives && *e.arrives > now) continue;  // not arrived yet
        // A returned withdrawal belongs to both groups, so it appears under either filter.
        const bool income = e.kind == "income" || e.kind == "refund" || e.kind == "withdraw_return";
        const bool withdrawal = e.kind == "withdraw" || e.kind == "withdraw_return";
        if ((filter == "income" && !income) || (filter == "withdraw" && !withdrawal)) continue;
        rows.push_back(historyRow(*r.user, e));
    }
    Json pageRows = Json::array();
    const auto first = static_cast<std::size_t>((page.page - 1) * page.size);
    for (std::size_t i = first; i < rows.size() && i < first + static_cast<std::size_t>(page.size); ++i) pageRows.push_back(rows[i]);
    // The count covers the rows left by the filter, across all pages, while the balance does not
    // depend on the filter.
    return Reply::ok("成功", {{"user_payaccount_his_list", pageRows},
                              {"total_count", rows.size()},
                              {"user_balance", yuanText(wallet(ctx.world, r.user->id).available())}});
}

// The bills of a booked ride, for its passenger or its driver.
Reply getRideBills(ServerContext& ctx, ApiRequest& r, bool asDriver) {
    if (auto refused = refuseOtherUser(r)) return *refused;
    auto id = parseInteger(r.param("ride_id"));
    if (!id || *id <= 0) return refusePayment("订单号不正确");
    std::int64_t passengerId = 0, driverId = 0;
    auto ride = ctx.world.ride(*id, &passengerId, &driverId);
    if (!ride) return refusePayment("订单不存在");
    // The route decides which side is asking. The driver of a ride is refused on the passenger's
    // path, and the reverse.
    if (r.user->id != (asDriver ? driverId : passengerId)) return Reply::fail(kCodeForbidden, "无权查看该订单");
    // A ride can have had other orders that were replaced or cancelled; the bills come from the
    // paid one.
    auto paid = ctx.world.database().first("SELECT * FROM pay_orders WHERE ride_id = ? AND state = 'paid'", {*id});
    if (!paid) return refusePayment("该订单还没有账单");
    const std::int64_t sum = paid->integer("sum_cents");
    const std::int64_t tip = ride->contains("tip_price") ? rideCents((*ride)["tip_price"]) : 0;
    // The sum includes the tip, so a sum of 2500 with a tip of 500 shows a base price of 2000.
    Json bills = {{"base_price", yuanText(sum - tip)}, {"tip_price", yuanText(tip)}};
    // The passenger's coupon, balance and pay channel are left out of the driver's answer.
    if (!asDriver) {
        bills["coupon_price"] = yuanText(paid->integer("credit_cents"));
        bills["balance_price"] = yuanText(paid->integer("balance_cents"));
        // One pay way: the channel that took the rest (the wallet app has no line of its own).
        const std::string channel = paid->text("channel");
        // The field name is built from the channel: "alipay" gives "alipay_price". When balance
        // and coupon paid for everything, money is 0 and no such line appears.
        if (paid->integer("money_cents") > 0 && channel != "ezhifu") bills[channel + "_price"] = yuanText(paid->integer("money_cents"));
    }
    // The extra lines also depend on the side asking, and one that the ride record lacks is left
    // out rather than shown as zero.
    for (const char* key : asDriver ? std::vector<const char*>{"award_price", "multi_sub_money"} : std::vector<const char*>{"multi_refund_money"}) {
        if (ride->contains(key)) bills[key] = yuanText(rideCents((*ride)[key]));
    }
    for (const char* key : {"freeText", "freeImg"}) {
        if (ride->contains(key) && (*ride)[key].is_string()) bills[key] = (*ride)[key];
    }
    return Reply::ok("成功", {{"ride_bills", bills}});
}

// The result is told by the code in the body; the HTTP status is changed to 403 for the closed
// control interface and otherwise left alone. The code and message overwrite fields of those names
// in the body.
void answerJson(httplib::Response& res, int code, const std::string& message, Json body = Json::object()) {
    body["code"] = code;
    body["message"] = message;
    if (code == kCodeControlOff) res.status = 403;
    res.set_content(body.dump(), "application/json; charset=utf-8");
}

// Unchanged and Refunded answer as success too, because the notice was understood and dealt with;
// an unknown reference or outcome is an error.
int noticeCode(NoticeResult result) {
    switch (result) {
        case NoticeResult::Applied:
        case NoticeResult::Unchanged:
        case NoticeResult::Refunded: return kCodeOk;
        case NoticeResult::UnknownReference:
        case NoticeResult::BadOutcome: return kCodeBadValue;
    }
    return kCodeBadValue;
}

const char* noticeText(NoticeResult result) {
    switch (result) {
        case NoticeResult::Applied: return "applied";
        case NoticeResult::Unchanged: return "unchanged";
        case NoticeResult::Refunded: return "refunded";
        case NoticeResult::UnknownReference: return "unknown reference";
        case NoticeResult::BadOutcome: return "outcome must be paid, cancelled or failed";
    }
    return "";
}

// Title and body go into the page as they are, so callers must pass user or order text through
// escapeHtml first.
void sendCardPage(httplib::Response& res, const std::string& body, const std::string& title = "银行卡支付") {
    res.set_content("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title>"
                    "<style>body{font-family:sans-serif;margin:24px;font-size:16px}a{display:block;margin:16px 0;padding:12px;"
                    "text-align:center;border:1px solid #3a9;border-radius:4px;color:#3a9;text-decoration:none}</style></head><body>" +
                        body + "</body></html>",
                    "text/html; charset=utf-8");
}

}  // namespace

// Connects the paths to their handlers. The lambdas keep a reference to the context, which must
// outlive the router. Handlers that read r.user without a test depend on Access::User here.
void registerPaymentRoutes(ServerContext& ctx) {
    ctx.router.add("V3/BookingPassenger/getRidePayInfo", Access::User, [&ctx](ApiRequest& r) { return getRidePayInfo(ctx, r); });
    ctx.router.add("V3/BookingPassenger/submitBookingRideOrder", Access::User,
                   [&ctx](ApiRequest& r) { return submitBookingRideOrder(ctx, r); });
    // One handler for both forms of the path.
    ctx.router.add("/BookingPassenger/queryBookingRideOrderPayInfo", Access::User, [&ctx](ApiRequest& r) { return queryPayInfo(ctx, r); });
    ctx.router.add("V3/User/getUserPayaccountInfo", Access::User, [&ctx](ApiRequest& r) { return getUserPayaccountInfo(ctx, r); });
    ctx.router.add("V3/Menu/getMyCouponsInfo", Access::User, [&ctx](ApiRequest& r) { return getMyCouponsInfo(ctx, r); });
    ctx.router.add("V3/User/addCoupon", Access::User, [&ctx](ApiRequest& r) { return addCoupon(ctx, r); });
    ctx.router.add("V3/Menu/submitWithdrawalRequest", Access::User, [&ctx](ApiRequest& r) { return submitWithdrawalRequest(ctx, r); });
    ctx.router.add("V3/Menu/submitAlipayWithdrawalRequest", Access::User,
                   [&ctx](ApiRequest& r) { return submitAlipayWithdrawalRequest(ctx, r); });
    // The bank list does not use the caller, so a signed-in user is optional.
    ctx.router.add("V3/Common/getBankList", Access::OptionalUser, [&ctx](ApiRequest& r) { return getBankList(ctx, r); });
    ctx.router.add("/BookingPassenger/getRideBills", Access::User, [&ctx](ApiRequest& r) { return getRideBills(ctx, r, false); });
    ctx.router.add("/BookingDriver/getRideBills", Access::User, [&ctx](ApiRequest& r) { return getRideBills(ctx, r, true); });
    ctx.router.add("V3/Menu/getMyAccountInfo", Access::User, [&ctx](ApiRequest& r) { return getMyAccountInfo(ctx, r); });
    // Gives the world the same wallet record that getUserPayaccountInfo returns, so the two cannot
    // drift apart.
    ctx.world.setWalletView([&ctx](const User& user) { return walletRecord(ctx.world, user); });
}

void servePaymentFeeds(ServerContext& ctx, httplib::Server& server, bool control) {
    // The invite page of a user (anyone may open it); an unknown cid is not found.
    server.Get(R"(/H5/Invite/index/encrypted_cid/([^/]+))", [&ctx](const httplib::Request& req, httplib::Response& res) {
        auto user = ctx.world.userByCid(req.matches[1]);
        if (!user) {
            res.status = 404;
            return sendCardPage(res, "<p>页面不存在</p>", "邀请好友");
        }
        // A user without a name is shown by the first three characters of the phone number and
        // four stars. The result is escaped because it goes straight into the page.
        const std::string name = escapeHtml(user->name.empty() ? user->phone.substr(0, 3) + "****" : user->name);
        sendCardPage(res, "<h3>" + name + " 邀请您使用可洛拼车</h3><p>注册即得拼车优惠券。</p>", "邀请好友");
    });
    // The driver's income, only for a request signed by the user it names.
    server.Get("/H5/Driver/income", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const std::string cid = req.get_param_value("cid");
        auto user = cid.empty() ? std::nullopt : ctx.world.userByCid(cid);
        // The signature is checked against cid, the user whose income is shown, and user_cid must
        // name that same user. An unknown user gets the same page as a bad signature.
        if (!user || req.get_param_value("user_cid") != cid || !ctx.world.webSignValid(cid, req.get_param_value("key_sign"))) {
            res.status = 403;
            return sendCardPage(res, "<p>无权查看</p>", "拼车历程");
        }
        const Wallet w = wallet(ctx.world, user->id);
        sendCardPage(res, "<h3>拼车历程</h3><p>累计收入 " + yuanText(w.driverIncome) + " 元</p><p>今日到账 " + yuanText(w.todayIncome) +
                              " 元</p><p>待到账 " + yuanText(w.toArrive) + " 元</p>",
                      "拼车历程");
    });
    server.Post("/provider/notify", [&ctx](const httplib::Request& req, httplib::Response& res) {
        // Parsing with exceptions off turns broken JSON into a value that is not an object, so the
        // next test catches it.
        const Json body = Json::parse(req.body, nullptr, false);
        // The types are tested before the values are read as text, because value() with a text
        // default throws when the field holds another type.
        if (!body.is_object() || !body.value("reference", Json()).is_string() || !body.value("outcome", Json()).is_string()) {
            return answerJson(res, kCodeMissingParameter, "expects {\"channel\", \"reference\", \"outcome\"}");
        }
        // The order is found by its reference; the channel in the body goes no further than the
        // log line.
        const NoticeResult result = applyNotice(ctx, body.value("reference", ""), body.value("outcome", ""));
        if (ctx.log) ctx.log("provider notice " + body.value("channel", std::string("?")) + " " + body.value("outcome", "") + ": " + noticeText(result));
        answerJson(res, noticeCode(result), noticeText(result));
    });
    struct ControlPath {
        const char* path;
        // A plain function pointer, so the entries below cannot capture anything and receive the
        // context as an argument.
        void (*run)(ServerContext&, const Json&, httplib::Response&);
    };
    static const ControlPath kPaths[] = {
        {"/__sim/wallet",
         [](ServerContext& c, const Json& body, httplib::Response& res) {
             auto user = c.world.userByPhone(body.value("phone", ""));
             if (!user) return answerJson(res, kCodeNoAccount, "no user with that phone");
             // Without a field the call changes nothing and just reports the wallet and its
             // entries.
             if (body.contains("field")) {
                 const Json field = body["field"];
                 const bool balance = field == "total_balance" || field == "balance";  // a debt is a negative balance
                 auto cents = figureCents(body.value("amount", Json()), balance);
                 if (!cents) {
                     return answerJson(res, kCodeBadValue,
                                       balance ? "amount must be a decimal, as text or number" : "amount must be a non-negative decimal, as text or number");
                 }
                 // The type test must come before get, which throws for a field that is not text.
                 // A name that setWalletFigure does not know falls into the same refusal.
                 if (!field.is_string() || !setWalletFigure(c.world, user->id, field.get<std::string>(), *cents)) {
                     return answerJson(res, kCodeBadValue, "field must be total_balance, billing_income, todayIncome, as_driver_sum_income or total_withdrawl_money");
                 }
             }
             Json entriesOut = Json::array();
             // Read after the change, so the reply already shows its effect.
             for (const LedgerEntry& e : entries(c.world, user->id)) entriesOut.push_back({{"kind", e.kind}, {"amount", yuanText(e.cents)}, {"ride_id", e.rideId}});
             answerJson(res, kCodeOk, "ok", {{"wallet", walletRecord(c.world, *user)}, {"entries", entriesOut}});
         }},
        {"/__sim/paystate",
         [](ServerContext& c, const Json& body, httplib::Response& res) {
             const std::int64_t id = body.value("ride", std::int64_t(0));
             auto ride = c.world.ride(id);
             if (!ride) return answerJson(res, kCodeBadValue, "no such ride");
             auto order = currentOrder(c.world, id);
             std::int64_t payments = 0;
             // Counts the paid orders of the ride, so a caller can see whether it was paid exactly
             // once.
             if (auto n = c.world.database().first("SELECT COUNT(*) AS n FROM pay_orders WHERE ride_id = ? AND state = 'paid'", {id})) payments = n->integer("n");
             answerJson(res, kCodeOk, "ok",
                        {{"status", ride->value("status", "")}, {"order", order ? order->state : std::string("none")}, {"payments", payments}});
         }},
        {"/__sim/coupon",
         [](ServerContext& c, const Json& body, httplib::Response& res) {
             auto user = c.world.userByPhone(body.value("phone", ""));
             if (!user) return answerJson(res, kCodeNoAccount, "no user with that phone");
             const std::int64_t set = body.value("set", std::int64_t(0));
             // Tested before giving, so no coupon is made for a set that does not exist.
             if (!couponSet(c.world, set)) return answerJson(res, kCodeBadValue, "no such coupon set");
             const double now = c.clock.now();
             // Valid from now for 30 days, which is 2592000 seconds.
             const std::int64_t id = giveCoupon(c.world, user->id, set, now, now + 30 * 86400.0);
             answerJson(res, kCodeOk, "ok", {{"coupon", id}});
         }},
        {"/__sim/fare",
         [](ServerContext& c, const Json& body, httplib::Response& res) {
             if (!releaseFare(c, body.value("ride", std::int64_t(0)))) return answerJson(res, kCodeBadValue, "the ride is not paid or has no driver");
             answerJson(res, kCodeOk, "ok");
         }},
    };
    // Each path gets the same wrapper, so the individual handlers may rely on the control
    // interface being on and the body being an object. The routes exist either way and answer a
    // refusal when control is off.
    for (const ControlPath& p : kPaths) {
        server.Post(p.path, [&ctx, control, run = p.run](const httplib::Request& req, httplib::Response& res) {
            if (!control) return answerJson(res, kCodeControlOff, "the control interface is off (start the server with --control)");
            // An empty body counts as an empty object, while broken JSON becomes a value that
            // fails the next test.
            Json body = Json::parse(req.body.empty() ? std::string("{}") : req.body, nullptr, false);
            if (!body.is_object()) return answerJson(res, kCodeBadValue, "the body must be a JSON object");
            run(ctx, body, res);
        });
    }
}

void servePaymentWeb(ServerContext& ctx, httplib::Server& server) {
    static const struct {
        const char* path;
        const char* page;
    } kRulePages[] = {
        {"/static/h5/zhuanche/tixian-rule/tx.html", "tixian_rule.html"},
        {"/static/h5/zhuanche/yhq/", "yhq_rule.html"},
        {"/static/h5/zhuanche/5star_policy.html", "5star_policy.html"},
    };
    for (const auto& p : kRulePages) {
        server.Get(p.path, [name = p.page](const httplib::Request&, httplib::Response& res) {
            // Looked up on each request by a name that points to a literal, so the pointer stays
            // valid in the handler. A page that is not found gives a 404.
            const WebPage* page = findWebPage(name);
            res.status = page ? 200 : 404;
            res.set_content(page ? page->html : "not found", page ? "text/html; charset=utf-8" : "text/plain");
        });
    }
    server.Get("/pay/card", [&ctx](const httplib::Request& req, httplib::Response& res) {
        auto order = orderByReference(ctx.world, req.get_param_value("reference"));
        if (!order) {
            res.status = 404;
            return sendCardPage(res, "<p>订单不存在</p>");
        }
        const std::string ref = escapeHtml(order->reference);
        // Shows the order's money, which is what remains after coupon and balance. The two links
        // lead to the address below and differ in their outcome alone.
        sendCardPage(res, "<h3>银行卡支付</h3><p>订单 " + ref + "</p><p>应付 " + yuanText(order->money) + " 元</p>" +
                              "<a href=\"/pay/card/done?reference=" + ref + "&amp;outcome=paid\">确认付款</a>" +
                              "<a href=\"/pay/card/done?reference=" + ref + "&amp;outcome=cancelled\">取消付款</a>");
    });
    server.Get("/pay/card/done", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const std::string outcome = req.get_param_value("outcome");
        // Takes the same way as a provider notice, so paying by this page books the ride under the
        // same rules.
        const NoticeResult result = applyNotice(ctx, req.get_param_value("reference"), outcome);
        // The other results, a repeated visit among them, fall through to the closing page below.
        if (result == NoticeResult::UnknownReference || result == NoticeResult::BadOutcome) {
            res.status = 404;
            return sendCardPage(res, "<p>订单不存在</p>");
        }
        sendCardPage(res, outcome == "paid" ? "<h3>付款完成</h3><p>请返回应用</p>" : "<h3>付款已取消</h3><p>请返回应用</p>");
    });
}

}  // namespace simserver
