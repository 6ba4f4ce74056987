/*
 * Keeps users' money as database rows: signed cent amounts in a ledger, payment orders, coupons
 * with their sets and codes, and withdrawal accounts. A wallet is not stored; it is summed from
 * the ledger on each read, with the balance parts of open orders counted as held. A payment begins
 * in openOrder, which holds balance and coupon; applyNotice then turns the provider's word into
 * bookOrder, closeOrder or a refund, and releaseFare credits the driver. applyNotice keeps the
 * database lock while calling functions that take it too, so that lock must be re-entrant.
 * loadScenarioParts fills the same tables and needs the users to exist already.
 */
#include "tools/simserver/payment/PaymentWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/push/PushModule.h"
#include "tools/simserver/ride/RideStates.h"

namespace simserver::payment {

namespace {

using Json = nlohmann::json;

constexpr double kDaySeconds = 86400;

// Parses without exceptions: broken text yields a discarded value, which is not an object, so
// callers get {} and can index the result by key straight away.
Json parsedObject(const std::string& text) {
    Json j = Json::parse(text, nullptr, false);
    return j.is_object() ? j : Json::object();
}

// Keeps SQL NULL apart from 0, because a missing arrival or begin time means "no limit" while 0
// would be a real point in time.
std::optional<double> optionalReal(const DbRow& row, std::string_view name) {
    if (row.isNull(name)) return std::nullopt;
    return row.real(name);
}

// A scenario time: "yyyyMMddHHmmss" or relative ("+30d").
std::optional<double> paymentScenarioTime(World& world, const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string text = value.get<std::string>();
    if (auto relative = Clock::parseRelativeTime(text, world.clock().now())) return relative;
    return Clock::parseCompactTime(text);
}

// The next midnight after now, when pending income arrives: at 15:20 on 3 May it gives 00:00 on 4
// May.
double nextServerDay(double now) { return Clock::startOfDay(now) + kDaySeconds; }

PayOrder orderFrom(const DbRow& r) {
    PayOrder o;
    o.id = r.integer("id");
    o.reference = r.text("reference");
    o.userId = r.integer("user_id");
    o.rideId = r.integer("ride_id");
    o.requestKey = r.text("request_key");
    o.channel = r.text("channel");
    o.sum = r.integer("sum_cents");
    o.couponId = r.integer("coupon_id");
    o.credit = r.integer("credit_cents");
    o.cost = r.integer("cost_cents");
    o.balance = r.integer("balance_cents");
    o.money = r.integer("money_cents");
    o.state = r.text("state");
    o.reason = r.text("reason");
    return o;
}

Coupon couponFrom(const DbRow& r) {
    Coupon c;
    c.id = r.integer("id");
    c.userId = r.integer("user_id");
    c.setId = r.integer("set_id");
    c.code = r.text("code");
    c.begin = optionalReal(r, "valid_begin");
    c.end = r.real("valid_end");
    c.used = r.integer("used") != 0;
    // NULL becomes 0, the mark for a coupon that no order holds; closeOrder writes that NULL when
    // it lets a coupon go.
    c.orderId = r.isNull("order_id") ? 0 : r.integer("order_id");
    return c;
}

}  // namespace

// ---- Money texts ------------------------------------------------------------------------------

std::optional<std::int64_t> parseCents(std::string_view text) {
    // Accepts digits with an optional point and nothing else, so signs, blanks and exponents are
    // refused. "12.345" gives 12 * 100 + 34 + 1 = 1235, ".5" gives 50 and "5." gives 500, while
    // "." alone is no amount.
    if (text.empty()) return std::nullopt;
    std::int64_t whole = 0;
    std::size_t i = 0;
    std::size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        // Tested before each multiplication, so whole stays near 10^12 at most and the later * 100
        // cannot overflow 64 bits.
        if (whole > 100000000000LL) return std::nullopt;  // beyond any fare
        whole = whole * 10 + (text[i] - '0');
    }
    std::int64_t fraction = 0;  // two decimals
    bool roundUp = false;
    std::size_t fractionDigits = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++fractionDigits) {
            const int d = text[i] - '0';
            if (fractionDigits < 2) fraction = fraction * 10 + d;
            else if (fractionDigits == 2) roundUp = d >= 5;
        }
        if (fractionDigits < 1 && digits == 0) return std::nullopt;
    }
    if (i != text.size() || (digits == 0 && fractionDigits == 0)) return std::nullopt;
    // A single decimal counts tenths: "3.5" has collected 5 and needs 50.
    if (fractionDigits == 1) fraction *= 10;
    // Adding the rounding cent to the total lets it carry: "1.999" is 100 + 99 + 1 = 200.
    return whole * 100 + fraction + (roundUp ? 1 : 0);
}

std::string yuanText(std::int64_t cents) {
    // The sign is written separately because integer division would lose it for small debts: -5 /
    // 100 is 0, yet the text must be "-0.05".
    const std::int64_t magnitude = cents < 0 ? -cents : cents;
    char text[40];
    std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "", static_cast<long long>(magnitude / 100),
                  static_cast<long long>(magnitude % 100));
    return text;
}

// The lenient reader for prices in ride records: anything unreadable counts as 0. figureCents is
// the strict counterpart, which reports such input to its caller.
std::int64_t rideCents(const Json& value) {
    if (value.is_number()) {
        const double v = value.get<double>();
        return std::isfinite(v) ? std::llround(v * 100) : 0;
    }
    if (value.is_string()) return parseCents(value.get<std::string>()).value_or(0);
    return 0;
}

// Reads an amount given as a number or a text, and returns nullopt for other types, unreadable
// text, or a negative value where none is allowed.
std::optional<std::int64_t> figureCents(const Json& value, bool mayBeNegative) {
    std::optional<std::int64_t> cents;
    if (value.is_number()) {
        const double v = value.get<double>();
        // The bound keeps v * 100 inside the range of the 64-bit result, and llround absorbs the
        // binary error of values such as 12.34.
        if (std::isfinite(v) && std::fabs(v) < 1e12) cents = std::llround(v * 100);
    } else if (value.is_string()) {
        const std::string text = value.get<std::string>();
        const bool minus = !text.empty() && text.front() == '-';
        // parseCents knows no sign, so the minus is cut off first and applied afterwards: "-12.5"
        // becomes 1250, then -1250.
        cents = parseCents(std::string_view(text).substr(minus ? 1 : 0));
        if (cents && minus) cents = -*cents;
    }
    if (cents && *cents < 0 && !mayBeNegative) return std::nullopt;
    return cents;
}

// ---- Ledger -----------------------------------------------------------------------------------

void addEntry(World& world, std::int64_t userId, const std::string& kind, std::int64_t cents, std::int64_t rideId,
              std::optional<double> arrives, const std::string& note, std::int64_t orderId) {
    // A ride or order id of 0 is stored as NULL, meaning the entry belongs to none. A missing
    // arrival is NULL as well. Rows are only added, so a correction is a further row with the
    // difference.
    world.database().run(
        "INSERT INTO ledger (user_id, kind, cents, ride_id, order_id, arrives, created, note) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {userId, kind, cents, rideId ? DbValue(rideId) : DbValue(nullptr), orderId ? DbValue(orderId) : DbValue(nullptr),
         arrives ? DbValue(*arrives) : DbValue(nullptr), world.clock().now(), note});
}

std::vector<LedgerEntry> entries(World& world, std::int64_t userId) {
    std::vector<LedgerEntry> list;
    auto rows = world.database().query("SELECT * FROM ledger WHERE user_id = ? ORDER BY id", {userId});
    // A failed query gives an empty list, so a wallet built on it reads as all zeros.
    if (!rows) return list;
    for (const DbRow& r : *rows) {
        list.push_back({r.integer("id"), r.text("kind"), r.integer("cents"), r.isNull("ride_id") ? 0 : r.integer("ride_id"),
                        optionalReal(r, "arrives"), r.real("created"), r.text("note")});
    }
    return list;
}

// Sums the ledger afresh on each call. The lock keeps the entries and the held sum from the same
// moment; otherwise an order booked between the two reads could be missed by both or counted
// twice.
Wallet wallet(World& world, std::int64_t userId) {
    auto guard = world.database().lock();
    Wallet w;
    const double now = world.clock().now();
    const double today = Clock::startOfDay(now);
    for (const LedgerEntry& e : entries(world, userId)) {
        if (e.kind == "income") {
            w.driverIncome += e.cents;
            // Income still on its way counts towards the lifetime and pending sums but not the
            // balance. No job moves it later: once the clock passes the arrival time, the same row
            // falls through to the lines below.
            if (e.arrives && *e.arrives > now) {
                w.toArrive += e.cents;
                continue;
            }
            if (!e.arrives || *e.arrives >= today) w.todayIncome += e.cents;
            w.balance += e.cents;
        } else if (e.kind == "opening_income") {
            w.driverIncome += e.cents;
        } else if (e.kind == "opening_withdrawn") {
            w.withdrawn += e.cents;
        } else {
            w.balance += e.cents;
            // Money going out has negative cents, so subtracting raises the total: a withdrawal
            // row of -5000 makes withdrawn 5000, and a return row of +5000 brings it back to 0.
            // Payments feed payout the same way.
            if (e.kind == "withdraw") w.withdrawn -= e.cents;
            if (e.kind == "withdraw_return") w.withdrawn -= e.cents;
            if (e.kind == "payment") w.payout -= e.cents;
        }
    }
    // Open orders have no ledger row for their balance part yet, so it is summed here. Once
    // bookOrder marks an order paid, it leaves this sum and a "payment" row takes its place.
    // COALESCE is needed because SUM over no rows is NULL.
    auto held = world.database().first("SELECT COALESCE(SUM(balance_cents), 0) AS held FROM pay_orders WHERE user_id = ? AND state = 'open'",
                                       {userId});
    if (held) w.held = held->integer("held");
    return w;
}

Json walletRecord(World& world, const User& user) {
    const Wallet w = wallet(world, user.id);
    std::int64_t coupons = 0;
    const double now = world.clock().now();
    for (const Coupon& c : couponsOf(world, user.id)) {
        // Counts coupons that are unused and inside their time window. Ride type, minimum price
        // and holds by open orders play no part, since there is no ride to test against.
        if (!c.used && c.end >= now && (!c.begin || *c.begin <= now)) ++coupons;
    }
    const std::string available = yuanText(w.available());
    // One balance is shown twice: in the total and under the user's role, with the other role at
    // "0.00".
    const bool driver = user.role == 2;
    return {{"user_cid", user.cid},
            {"total_balance", available},
            {"user_balance", driver ? "0.00" : available},
            {"driver_balance", driver ? available : "0.00"},
            {"coupon_count", coupons},
            {"billing_income", yuanText(w.toArrive)},
            {"total_withdrawl_money", yuanText(w.withdrawn)},
            {"as_driver_sum_income", yuanText(w.driverIncome)},
            {"todayIncome", yuanText(w.todayIncome)},
            {"total_payout", yuanText(w.payout)},
            {"withdrawInfo", withdrawView(world, user.id, "bank", w.available())},
            {"alipayWithdrawInfo", withdrawView(world, user.id, "alipay", w.available())}};
}

// Moves one figure to the wanted value by booking the difference as a new entry. With todayIncome
// at 3000 and cents at 5000, a row of 2000 is added. Returns false for an unknown figure name,
// without writing anything.
bool setWalletFigure(World& world, std::int64_t userId, const std::string& figure, std::int64_t cents) {
    auto guard = world.database().lock();
    const Wallet w = wallet(world, userId);
    const double now = world.clock().now();
    if (figure == "total_balance" || figure == "balance") {
        // An "adjust" row falls into the general branch of wallet(), so it moves the balance and
        // no other total.
        if (cents != w.available()) addEntry(world, userId, "adjust", cents - w.available());
    } else if (figure == "billing_income") {
        // Dated to the next midnight so that it counts as pending. The lifetime income moves with
        // it, and the amount joins the balance when that time comes.
        if (cents != w.toArrive) addEntry(world, userId, "income", cents - w.toArrive, 0, nextServerDay(now), "adjust");
    } else if (figure == "todayIncome") {
        // An arrival of now is not later than the clock, so the row counts as today's income at
        // once and also moves the balance and the lifetime income.
        if (cents != w.todayIncome) addEntry(world, userId, "income", cents - w.todayIncome, 0, now, "adjust");
    } else if (figure == "as_driver_sum_income") {
        // The lifetime totals move alone, as a scenario's opening totals do.
        if (cents != w.driverIncome) addEntry(world, userId, "opening_income", cents - w.driverIncome, 0, std::nullopt, "adjust");
    } else if (figure == "total_withdrawl_money") {
        if (cents != w.withdrawn) addEntry(world, userId, "opening_withdrawn", cents - w.withdrawn, 0, std::nullopt, "adjust");
    } else {
        return false;
    }
    return true;
}

// ---- Coupons ----------------------------------------------------------------------------------

std::optional<CouponSet> couponSet(World& world, std::int64_t id) {
    auto r = world.database().first("SELECT * FROM coupon_sets WHERE id = ?", {id});
    if (!r) return std::nullopt;
    CouponSet s;
    s.id = r->integer("id");
    s.couponType = static_cast<int>(r->integer("coupon_type"));
    s.unitPrice = r->integer("unit_price_cents");
    s.unitCost = r->integer("unit_cost_cents");
    s.discountPct = static_cast<int>(r->integer("discount_pct"));
    s.minCents = r->integer("min_cents");
    const std::string types = r->text("ride_types");
    // Splits a list such as "1,3" into 1 and 3 and skips empty pieces. An empty text leaves the
    // list empty, which couponUsable takes as every ride type.
    for (std::size_t at = 0; at < types.size();) {
        const std::size_t comma = types.find(',', at);
        const std::string one = types.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (!one.empty()) s.rideTypes.push_back(std::atoi(one.c_str()));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    s.record = parsedObject(r->text("record"));
    return s;
}

std::optional<Coupon> coupon(World& world, std::int64_t id) {
    auto r = world.database().first("SELECT * FROM coupons WHERE id = ?", {id});
    if (!r) return std::nullopt;
    return couponFrom(*r);
}

std::vector<Coupon> couponsOf(World& world, std::int64_t userId) {
    std::vector<Coupon> list;
    auto rows = world.database().query("SELECT * FROM coupons WHERE user_id = ? ORDER BY id DESC", {userId});
    if (!rows) return list;
    for (const DbRow& r : *rows) list.push_back(couponFrom(r));
    return list;
}

// The lock spans the insert and lastInsertId, so that the id returned belongs to this coupon and
// not to another thread's insert. No begin means the coupon is valid from the start.
std::int64_t giveCoupon(World& world, std::int64_t userId, std::int64_t setId, std::optional<double> begin, double end,
                        const std::string& code) {
    auto guard = world.database().lock();
    world.database().run("INSERT INTO coupons (user_id, set_id, code, valid_begin, valid_end, created) VALUES (?, ?, ?, ?, ?, ?)",
                         {userId, setId, code, begin ? DbValue(*begin) : DbValue(nullptr), end, world.clock().now()});
    return world.database().lastInsertId();
}

// Works out what a coupon takes off a price, in cents. Type 1 covers the whole price up to the
// unit price; other types cover the part that discountPct leaves over, under the same cap.
std::int64_t couponCredit(const CouponSet& set, std::int64_t suggestCents) {
    const std::int64_t keptPct = set.couponType == 1 ? 100 : 100 - set.discountPct;
    // In hundredths of a cent: the share of the price against the unit price.
    const std::int64_t share = std::max<std::int64_t>(keptPct, 0) * std::max<std::int64_t>(suggestCents, 0);
    const std::int64_t capped = std::min(share, set.unitPrice * 100);
    // Rounds to the nearest ten cents. With discountPct 85, a price of 2360 and a unit price of
    // 3000: 15 * 2360 = 35400, below the cap of 300000; (35400 + 500) / 1000 * 10 gives 350 cents.
    return (capped + 500) / 1000 * 10;
}

// Checks the coupon for one ride, at a price in cents and a given time. Both ends of the time
// window are inclusive.
bool couponUsable(World& world, const Coupon& c, const CouponSet& set, int rideType, std::int64_t cents, double now,
                  std::int64_t rideId) {
    if (c.used || c.end < now || (c.begin && *c.begin > now)) return false;
    if (!set.rideTypes.empty() && std::find(set.rideTypes.begin(), set.rideTypes.end(), rideType) == set.rideTypes.end()) {
        return false;
    }
    if (cents < set.minCents) return false;
    if (c.orderId) {
        auto holder = world.database().first("SELECT ride_id, state FROM pay_orders WHERE id = ?", {c.orderId});
        // An open order for another ride blocks the coupon. An order for the same ride does not,
        // so a passenger can submit again with the coupon already chosen.
        if (holder && holder->text("state") == "open" && holder->integer("ride_id") != rideId) return false;
    }
    return true;
}

Json couponRecord(const Coupon& c, const CouponSet& set, const std::string& cid, std::optional<bool> enable) {
    // Starts from the stored texts and then writes the computed fields, so the table's columns win
    // over equal keys in the record.
    Json setRecord = set.record;
    setRecord["_id"] = set.id;
    setRecord["coupon_type"] = set.couponType;
    setRecord["unit_price"] = yuanText(set.unitPrice);
    setRecord["unit_cost"] = yuanText(set.unitCost);
    // The share left to pay: hundredths read as cents of one yuan, 85 → "0.85".
    setRecord["discount"] = set.couponType == 1 ? std::string("0") : yuanText(set.discountPct);
    // A number in whole yuan, unlike the price texts: 2000 cents go out as 20.
    setRecord["order_value_min"] = set.minCents / 100;
    Json record = {{"cid", cid},
                   {"id", c.id},
                   {"code", c.code},
                   {"coupon_set_info", setRecord},
                   {"price", yuanText(set.unitPrice)},
                   {"status", c.used ? "used" : "unused"},
                   {"expire_time", Clock::compactTime(c.end)}};
    if (c.begin) record["valid_begin_time"] = Clock::compactTime(*c.begin);
    // Left out when the caller has no ride to judge the coupon by, so a missing key differs from
    // 0.
    if (enable) record["enable"] = *enable ? 1 : 0;
    return record;
}

CodeTake takeCode(World& world, std::int64_t userId, const std::string& code, double now, std::int64_t* couponId) {
    // Held from the lookup to the new coupon, so two requests cannot both spend the last use of a
    // code.
    auto guard = world.database().lock();
    auto row = world.database().first("SELECT * FROM coupon_codes WHERE code = ? COLLATE NOCASE", {code});
    if (!row) return CodeTake::Unknown;
    // The lookup ignores case, but the statements below compare with the spelling in the table.
    // Using the typed text there could miss an earlier coupon and let the user take the same code
    // twice.
    const std::string stored = row->text("code");
    // Tested before the remaining uses, so a user who already has the coupon hears Taken even when
    // the code has run out.
    if (world.database().first("SELECT id FROM coupons WHERE user_id = ? AND code = ?", {userId, stored})) return CodeTake::Taken;
    if (row->integer("uses_left") <= 0) return CodeTake::UsedUp;
    world.database().run("UPDATE coupon_codes SET uses_left = uses_left - 1 WHERE code = ?", {stored});
    const std::int64_t id =
        giveCoupon(world, userId, row->integer("set_id"), now, now + static_cast<double>(row->integer("valid_days")) * kDaySeconds, stored);
    if (couponId) *couponId = id;
    return CodeTake::Added;
}

// ---- Ways, banks, accounts --------------------------------------------------------------------

Json ways(World& world) {
    // A missing setting or one that is not an array becomes an empty list, so callers can loop
    // without a check.
    Json list = world.setting("payment_ways").value_or(Json::array());
    return list.is_array() ? list : Json::array();
}

std::string wayName(int id) {
    switch (id) {
        case 2: return "alipay";
        case 3: return "alipay_wap";
        case 4: return "ezhifu";
        // Id 1 and every unknown id end up here, so callers that must refuse unknown ids have to
        // check the range themselves.
        default: return "weixin";
    }
}

bool wayOffered(World& world, const std::string& name) {
    for (const Json& way : ways(world)) {
        // The range check comes first because wayName would turn an unknown id into "weixin" and
        // so offer a way that the settings do not list.
        if (way.is_object() && way.value("id", 0) >= 1 && way.value("id", 0) <= 4 && wayName(way.value("id", 0)) == name) return true;
    }
    return false;
}

Json banks(World& world) {
    Json list = world.setting("banks").value_or(Json::array());
    return list.is_array() ? list : Json::array();
}

Json withdrawAccount(World& world, std::int64_t userId, const std::string& kind) {
    auto row = world.database().first("SELECT record FROM withdraw_accounts WHERE user_id = ? AND kind = ?", {userId, kind});
    return row ? parsedObject(row->text("record")) : Json::object();
}

// Adds to the stored account record whether money can be withdrawn now and, if not, why. The
// reasons are tried in order: a lock in the record, a debt, an empty balance.
Json withdrawView(World& world, std::int64_t userId, const std::string& kind, std::int64_t available) {
    Json view = withdrawAccount(world, userId, kind);
    // A client reads a missing flag as 0, which would lock an empty name field.
    if (!view.contains("nameChangeEnable")) view["nameChangeEnable"] = 1;
    std::string why;
    // The stored flag has to be read before it is overwritten below. Only the number 0 is a lock;
    // a JSON false does not equal it.
    if (view.contains("withdrawEnable") && view["withdrawEnable"] == Json(0)) {
        why = view.value("message", Json()).is_string() ? view["message"].get<std::string>() : std::string();
        if (why.empty()) why = "该账户暂不能提现，请联系客服";
    } else if (available < 0) {
        // The debt is shown without its sign: -350 cents read as "3.50".
        why = "您有" + yuanText(-available) + "元欠款未结清，暂不能提现";
    } else if (available == 0) {
        why = "账户余额为0，暂不能提现";
    }
    view["withdrawEnable"] = why.empty() ? 1 : 0;
    if (!why.empty()) view["message"] = why;
    return view;
}

void saveWithdrawAccount(World& world, std::int64_t userId, const std::string& kind, const Json& record) {
    // Replaces the whole record rather than merging keys, so the caller must pass the complete
    // one. It depends on a unique key over user_id and kind; without one, rows would pile up.
    world.database().run("INSERT OR REPLACE INTO withdraw_accounts (user_id, kind, record) VALUES (?, ?, ?)",
                         {userId, kind, record.dump()});
}

// ---- Payment orders ---------------------------------------------------------------------------

std::optional<PayOrder> orderByReference(World& world, const std::string& reference) {
    auto r = world.database().first("SELECT * FROM pay_orders WHERE reference = ?", {reference});
    if (!r) return std::nullopt;
    return orderFrom(*r);
}

std::optional<PayOrder> currentOrder(World& world, std::int64_t rideId) {
    // A paid order wins over newer ones, so a later attempt that failed cannot make a paid ride
    // look unpaid.
    if (auto paid = world.database().first("SELECT * FROM pay_orders WHERE ride_id = ? AND state = 'paid'", {rideId})) return orderFrom(*paid);
    auto r = world.database().first("SELECT * FROM pay_orders WHERE ride_id = ? ORDER BY id DESC LIMIT 1", {rideId});
    if (!r) return std::nullopt;
    return orderFrom(*r);
}

std::optional<PayOrder> openOrPaidOrder(World& world, std::int64_t rideId) {
    // The comparison state = 'paid' yields 1 or 0, so descending order puts a paid order first and
    // then the newest open one. Cancelled, failed and refunded orders do not count.
    auto r = world.database().first(
        "SELECT * FROM pay_orders WHERE ride_id = ? AND state IN ('open', 'paid') ORDER BY state = 'paid' DESC, id DESC LIMIT 1",
        {rideId});
    if (!r) return std::nullopt;
    return orderFrom(*r);
}

// Stores the order as open and returns it with id, reference and state filled in. The sums are
// taken as given, so the caller must already have checked the balance and the coupon.
PayOrder openOrder(World& world, PayOrder order) {
    auto guard = world.database().lock();
    auto& db = world.database();
    db.run("INSERT INTO pay_orders (reference, user_id, ride_id, request_key, channel, sum_cents, coupon_id, credit_cents, "
           "cost_cents, balance_cents, money_cents, state, created) VALUES ('', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'open', ?)",
           {order.userId, order.rideId, order.requestKey, order.channel, order.sum, order.couponId, order.credit, order.cost,
            order.balance, order.money, world.clock().now()});
    order.id = db.lastInsertId();
    char reference[32];
    // The reference is built from the row id, which exists only after the insert; that is why the
    // row starts with an empty one. Id 42 becomes "KLP0000000042".
    std::snprintf(reference, sizeof reference, "KLP%010lld", static_cast<long long>(order.id));
    order.reference = reference;
    order.state = "open";
    db.run("UPDATE pay_orders SET reference = ? WHERE id = ?", {order.reference, order.id});
    // This link is the hold on the coupon. The balance needs no such step, as wallet() counts open
    // orders by their state.
    if (order.couponId) db.run("UPDATE coupons SET order_id = ? WHERE id = ?", {order.id, order.couponId});
    return order;
}

// Ends an order without payment. Clearing the link frees the coupon, and the balance part is free
// again as soon as the state is no longer 'open'.
void closeOrder(World& world, const PayOrder& order, const std::string& state, const std::string& reason) {
    auto guard = world.database().lock();
    world.database().run("UPDATE pay_orders SET state = ?, reason = ? WHERE id = ?", {state, reason, order.id});
    world.database().run("UPDATE coupons SET order_id = NULL WHERE order_id = ?", {order.id});
}

// Makes an order final: marks it paid, uses up the coupon, takes the balance part from the ledger
// and moves the ride on. It tests nothing itself, so callers must know that the holds still stand
// and that the order was not booked before.
void bookOrder(ServerContext& ctx, const PayOrder& order) {
    World& world = ctx.world;
    auto guard = world.database().lock();
    auto& db = world.database();
    db.run("UPDATE pay_orders SET state = 'paid', paid = ? WHERE id = ?", {world.clock().now(), order.id});
    // The link is written again because a late payment can reach an order whose coupon closeOrder
    // had already let go.
    if (order.couponId) db.run("UPDATE coupons SET used = 1, order_id = ? WHERE id = ?", {order.id, order.couponId});
    if (order.balance > 0) addEntry(world, order.userId, "payment", -order.balance, order.rideId, std::nullopt, "", order.id);
    // The ride moves through the state machine: "replied" to "paid", the driver told (105).
    if (auto payer = world.userById(order.userId)) applyRideMove(ctx, "pay", order.rideId, *payer);
}

// Applies a provider's word to an order. The lock covers the checks and the writes together, so
// two notices arriving at once cannot both book or both refund.
NoticeResult applyNotice(ServerContext& ctx, const std::string& reference, const std::string& outcome) {
    if (outcome != "paid" && outcome != "cancelled" && outcome != "failed") return NoticeResult::BadOutcome;
    World& world = ctx.world;
    auto guard = world.database().lock();
    auto order = orderByReference(world, reference);
    if (!order) return NoticeResult::UnknownReference;
    if (outcome != "paid") {
        // A refusal affects open orders only: "failed" arriving after "paid" leaves the paid order
        // as it is.
        if (order->state != "open") return NoticeResult::Unchanged;
        closeOrder(world, *order, outcome, outcome == "cancelled" ? "您取消了支付，可以重新支付" : "支付未成功，请重新支付或使用其他支付方式");
        return NoticeResult::Applied;
    }
    // Makes a repeated "paid" harmless, with no second booking and no second refund.
    if (order->state == "paid" || order->state == "refunded") return NoticeResult::Unchanged;
    // Money came in. An order that can still be booked is; otherwise the money goes back to
    // the payer's balance, once.
    bool bookable = order->state == "open" || order->state == "cancelled" || order->state == "failed";
    if (bookable) {
        auto other = openOrPaidOrder(world, order->rideId);
        // Another order has taken over the ride. If order 7 was cancelled and order 8 is open,
        // money arriving for 7 is not booked, as the ride could then be paid twice.
        if (other && other->id != order->id) bookable = false;
    }
    if (bookable && order->state != "open") {
        // A late word after a failure: the holds were let go, so they must still be there.
        const Wallet w = wallet(world, order->userId);
        auto c = order->couponId ? coupon(world, order->couponId) : std::nullopt;
        if ((order->balance > 0 && w.available() < order->balance) || (order->couponId && (!c || c->used || c->orderId))) bookable = false;
    }
    if (!bookable) {
        // Lets the coupon go first; the state "replaced" is then overwritten by the next
        // statement.
        if (order->state == "open") closeOrder(world, *order, "replaced");
        world.database().run("UPDATE pay_orders SET state = 'refunded' WHERE id = ?", {order->id});
        // Only the money part is returned. The balance part was merely held and had no ledger row,
        // so crediting it would create money.
        if (order->money > 0) addEntry(world, order->userId, "refund", order->money, order->rideId, std::nullopt, "", order->id);
        return NoticeResult::Refunded;
    }
    bookOrder(ctx, *order);
    return NoticeResult::Applied;
}

// Records a payment for a ride that is already paid when it enters the world. It skips bookOrder
// on purpose of effect: no ledger row is written and the ride is not moved, but releaseFare finds
// a paid order.
bool paidBeforeTheWorld(World& world, std::int64_t rideId, std::int64_t passengerId, const Json& ride) {
    auto guard = world.database().lock();
    if (currentOrder(world, rideId).value_or(PayOrder{}).state == "paid") return true;
    PayOrder order;
    order.userId = passengerId;
    order.rideId = rideId;
    order.channel = "weixin";
    order.sum = rideCents(ride.value("price", Json(0)));
    order.money = order.sum;
    order = openOrder(world, order);
    const Json payTime = ride.value("pay_time", Json());
    // Without a readable pay_time the current time is used. The update below sets it as both the
    // creation and the payment time.
    const double paid = (payTime.is_string() ? Clock::parseCompactTime(payTime.get<std::string>()) : std::nullopt).value_or(world.clock().now());
    return world.database().run("UPDATE pay_orders SET state = 'paid', created = ?, paid = ? WHERE id = ?", {paid, paid, order.id});
}

// Credits the driver for a paid ride. Returns false when the ride, its driver or a paid order is
// missing, and true when the fare is credited now or was before, so repeated calls add one entry.
bool releaseFare(ServerContext& ctx, std::int64_t rideId) {
    World& world = ctx.world;
    auto guard = world.database().lock();
    std::int64_t passengerId = 0, driverId = 0;
    auto ride = world.ride(rideId, &passengerId, &driverId);
    if (!ride || !driverId) return false;
    auto paid = world.database().first("SELECT * FROM pay_orders WHERE ride_id = ? AND state = 'paid'", {rideId});
    if (!paid) return false;
    if (world.database().first("SELECT id FROM ledger WHERE user_id = ? AND kind = 'income' AND ride_id = ?", {driverId, rideId})) {
        return true;  // released before
    }
    // The driver gets the order's full sum, however it was split between coupon, balance and
    // money. It stays pending until the next midnight.
    addEntry(world, driverId, "income", paid->integer("sum_cents"), rideId, nextServerDay(world.clock().now()));
    return true;
}

// ---- Scenario ---------------------------------------------------------------------------------

std::optional<std::string> loadScenarioParts(World& world, const Json& scenario) {
    const Json empty = Json::array();
    const double now = world.clock().now();
    const Json users = scenario.value("users", empty);
    for (std::size_t i = 0; i < users.size(); ++i) {
        const Json& u = users[i];
        if (!u.is_object() || !u.contains("wallet") || !u["wallet"].is_object()) continue;
        const std::string where = "users[" + std::to_string(i) + "].wallet";
        auto user = world.userByPhone(u.value("phone", ""));
        if (!user) return where + ": no such user";
        const Json& w = u["wallet"];
        struct Figure {
            const char* key;
            const char* kind;
        };
        for (const Figure f : {Figure{"total_balance", "opening"}, Figure{"as_driver_sum_income", "opening_income"},
                               Figure{"total_withdrawl_money", "opening_withdrawn"}}) {
            if (!w.contains(f.key)) continue;
            // Only the opening balance may be negative, as a debt; the lifetime totals may not.
            // The string_view makes this a comparison of characters and not of pointers.
            auto cents = figureCents(w[f.key], f.kind == std::string_view("opening"));
            if (!cents) return where + "." + f.key + " is no amount";
            if (*cents) addEntry(world, user->id, f.kind, *cents);
        }
        if (w.contains("billing_income")) {
            auto cents = figureCents(w["billing_income"], false);
            if (!cents) return where + ".billing_income is no amount";
            // Pending and today's income come on top of the opening figures. A total_balance of
            // "100.00" with a todayIncome of "20.00" gives a balance of 120.00.
            if (*cents) addEntry(world, user->id, "income", *cents, 0, nextServerDay(now));
        }
        if (w.contains("todayIncome")) {
            auto cents = figureCents(w["todayIncome"], false);
            if (!cents) return where + ".todayIncome is no amount";
            if (*cents) addEntry(world, user->id, "income", *cents, 0, now);
        }
        for (const char* kind : {"bank", "alipay"}) {
            const std::string key = std::string(kind) + "_account";
            if (w.contains(key) && w[key].is_object()) saveWithdrawAccount(world, user->id, kind, w[key]);
        }
    }
    const Json pay = scenario.value("payment", Json::object());
    if (!pay.is_object()) return std::string("\"payment\" is not an object");
    for (const char* key : {"payment_ways", "banks"}) {
        if (pay.contains(key) && !world.setSetting(key, pay[key])) return std::string(key) + " cannot be stored";
    }
    const Json sets = pay.value("coupon_sets", empty);
    for (std::size_t i = 0; i < sets.size(); ++i) {
        const Json& s = sets[i];
        const std::string where = "payment.coupon_sets[" + std::to_string(i) + "]";
        if (!s.is_object() || !s.contains("id") || !s["id"].is_number_integer()) return where + " needs an integer \"id\"";
        auto price = figureCents(s.value("unit_price", Json("0")), false);
        auto cost = figureCents(s.value("unit_cost", Json("0")), false);
        auto minimum = figureCents(s.value("order_value_min", Json("0")), false);
        auto discount = figureCents(s.value("discount", Json("0")), false);  // a share: cents of one yuan are hundredths
        // "0.85" was read as 85; a share above "1.00" would mean paying more than the price, so it
        // is refused.
        if (!price || !cost || !minimum || !discount || *discount > 100) return where + ": an amount is not readable";
        std::string types;
        for (const Json& t : s.value("ride_types", empty)) {
            if (!t.is_number_integer()) return where + ": ride_types holds a non-integer";
            // Joined with commas, the form that couponSet splits again.
            types += (types.empty() ? "" : ",") + std::to_string(t.get<int>());
        }
        Json record = Json::object();
        for (const char* text : {"title", "description", "code_rule", "user_type_allowed", "order_type_allowed"}) {
            if (s.contains(text)) record[text] = s[text];
        }
        // An id used before replaces the earlier set. Coupons store only the set's id, so those
        // already given follow the new terms.
        world.database().run(
            "INSERT OR REPLACE INTO coupon_sets (id, coupon_type, unit_price_cents, unit_cost_cents, discount_pct, min_cents, ride_types, record) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {s["id"].get<std::int64_t>(), static_cast<std::int64_t>(s.value("coupon_type", 1)), *price, *cost, *discount, *minimum,
             types, record.dump()});
    }
    const Json coupons = pay.value("coupons", empty);
    for (std::size_t i = 0; i < coupons.size(); ++i) {
        const Json& c = coupons[i];
        const std::string where = "payment.coupons[" + std::to_string(i) + "]";
        auto user = world.userByPhone(c.value("phone", ""));
        if (!user) return where + ": \"phone\" names no user";
        // The set must already be in the table, which is why the sets are loaded before the
        // coupons.
        if (!c.contains("set") || !c["set"].is_number_integer() || !couponSet(world, c["set"].get<std::int64_t>())) {
            return where + ": \"set\" names no coupon set";
        }
        auto end = paymentScenarioTime(world, c.value("end", Json()));
        if (!end) return where + ": \"end\" is no time";
        std::optional<double> begin;
        if (c.contains("begin")) {
            begin = paymentScenarioTime(world, c["begin"]);
            if (!begin) return where + ": \"begin\" is no time";
        }
        // A code stored with the coupon makes takeCode answer Taken if the user enters that code
        // later.
        giveCoupon(world, user->id, c["set"].get<std::int64_t>(), begin, *end, c.value("code", ""));
    }
    const Json codes = pay.value("codes", empty);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const Json& c = codes[i];
        const std::string where = "payment.codes[" + std::to_string(i) + "]";
        if (!c.is_object() || c.value("code", "").empty() || !c.contains("set") || !c["set"].is_number_integer()) {
            return where + " needs \"code\" and an integer \"set\"";
        }
        world.database().run("INSERT OR REPLACE INTO coupon_codes (code, set_id, uses_left, valid_days) VALUES (?, ?, ?, ?)",
                             {c.value("code", ""), c["set"].get<std::int64_t>(), static_cast<std::int64_t>(c.value("uses", 1)),
                              static_cast<std::int64_t>(c.value("days", 30))});
    }
    return std::nullopt;
}

}  // namespace simserver::payment
