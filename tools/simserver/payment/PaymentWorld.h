#pragma once
// The payment part of the world, every amount an integer number of cents: a ledger per user
// (what the wallet views are summed from), payment orders of rides, coupon kinds, coupons
// and codes, the ways of paying offered, the bank list and the saved withdrawal accounts.
// Client money texts are read by parseCents, never through a float; a ride amount another
// module wrote (yuan, a JSON number) is converted once by rideCents.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/simserver/core/World.h"

namespace simserver {

struct ServerContext;

namespace payment {

// ---- Money texts.
// A non-negative decimal ("23.5", "23.500000") rounded half away from zero to the cent;
// nullopt for empty, signed, exponent, "nan" or anything else that is not digits and a point.
std::optional<std::int64_t> parseCents(std::string_view text);
// Cents as yuan with two decimals: 2350 → "23.50", -1000 → "-10.00".
std::string yuanText(std::int64_t cents);
// A figure of a scenario or the control interface: a decimal text (a leading "-" allowed) or a
// JSON number of yuan; nullopt for anything else, or for a negative one unless `mayBeNegative`.
std::optional<std::int64_t> figureCents(const nlohmann::json& value, bool mayBeNegative);
// A yuan amount another module stored (a number or a numeric text); 0 when absent.
std::int64_t rideCents(const nlohmann::json& value);

// ---- Ledger. Kinds that move the balance: "opening", "adjust", "payment", "refund",
// "withdraw", "withdraw_return", and "income" once it has arrived. "opening_income" and
// "opening_withdrawn" only carry a scenario's totals.
struct LedgerEntry {
    std::int64_t id = 0;
    std::string kind;
    std::int64_t cents = 0;
    std::int64_t rideId = 0;
    std::optional<double> arrives;  // incomes: when they join the balance
    double created = 0;
    std::string note;
};
void addEntry(World& world, std::int64_t userId, const std::string& kind, std::int64_t cents, std::int64_t rideId = 0,
              std::optional<double> arrives = std::nullopt, const std::string& note = {}, std::int64_t orderId = 0);
std::vector<LedgerEntry> entries(World& world, std::int64_t userId);

struct Wallet {
    std::int64_t balance = 0;      // arrived money
    std::int64_t held = 0;         // held by open payment orders
    std::int64_t toArrive = 0;     // incomes before their day
    std::int64_t todayIncome = 0;  // incomes that arrived today (server day)
    std::int64_t driverIncome = 0; // every income, arrived or not
    std::int64_t withdrawn = 0;
    std::int64_t payout = 0;       // paid for rides
    std::int64_t available() const { return balance - held; }
};
Wallet wallet(World& world, std::int64_t userId);
// UserPayaccountEntity as the client reads it, with both saved withdrawal accounts.
nlohmann::json walletRecord(World& world, const User& user);
// Moves a figure ("total_balance", "billing_income", "todayIncome", or a lifetime total:
// "as_driver_sum_income", "total_withdrawl_money") to `cents` by an adjusting entry; false for
// an unknown figure.
bool setWalletFigure(World& world, std::int64_t userId, const std::string& figure, std::int64_t cents);

// ---- Coupons.
struct CouponSet {
    std::int64_t id = 0;
    int couponType = 1;
    std::int64_t unitPrice = 0;
    std::int64_t unitCost = 0;
    int discountPct = 0;  // the share left to pay, in hundredths (0.85 → 85)
    std::int64_t minCents = 0;
    std::vector<int> rideTypes;  // empty: every type
    nlohmann::json record;       // texts
};
struct Coupon {
    std::int64_t id = 0;
    std::int64_t userId = 0;
    std::int64_t setId = 0;
    std::string code;
    std::optional<double> begin;
    double end = 0;
    bool used = false;
    std::int64_t orderId = 0;  // an open order holding it
};
std::optional<CouponSet> couponSet(World& world, std::int64_t id);
std::optional<Coupon> coupon(World& world, std::int64_t id);
std::vector<Coupon> couponsOf(World& world, std::int64_t userId);
// Adds a coupon of the set valid from `begin` (none: no begin) to `end`; its id.
std::int64_t giveCoupon(World& world, std::int64_t userId, std::int64_t setId, std::optional<double> begin, double end,
                        const std::string& code = {});
// The credit of a coupon set on a suggested price, the client's rule worked in cents: the
// smaller of the unit price and (1 − discount) × price (discount 0 for type 1), rounded half
// away from zero to ten cents.
std::int64_t couponCredit(const CouponSet& set, std::int64_t suggestCents);
// Whether the coupon can pay for a ride of this type and amount at `now` (not used, not held
// by an order of another ride).
bool couponUsable(World& world, const Coupon& c, const CouponSet& set, int rideType, std::int64_t rideCents, double now,
                  std::int64_t rideId);
// UserCouponEntity; "enable" when `enable` is given.
nlohmann::json couponRecord(const Coupon& c, const CouponSet& set, const std::string& cid, std::optional<bool> enable);

enum class CodeTake { Added, Unknown, UsedUp, Taken };
CodeTake takeCode(World& world, std::int64_t userId, const std::string& code, double now, std::int64_t* couponId);

// ---- Ways and banks (settings "payment_ways", "banks").
nlohmann::json ways(World& world);
// The type name of a way number (1 "weixin", 2 "alipay", 3 "alipay_wap", 4 "ezhifu").
std::string wayName(int id);
bool wayOffered(World& world, const std::string& name);
nlohmann::json banks(World& world);

// ---- Withdrawal accounts ("bank", "alipay"): the stored record or an empty object.
nlohmann::json withdrawAccount(World& world, std::int64_t userId, const std::string& kind);
void saveWithdrawAccount(World& world, std::int64_t userId, const std::string& kind, const nlohmann::json& record);
// The account as the wallet shows it: the saved record (none yet: an empty one to fill in), the
// holder's name editable unless the record locks it. "withdrawEnable" 1 while the balance
// (`available`) is above zero and the operator has not closed the account; otherwise 0 with a
// "message" saying why (the operator's own, a debt, an empty balance).
nlohmann::json withdrawView(World& world, std::int64_t userId, const std::string& kind, std::int64_t available);

// ---- Payment orders.
struct PayOrder {
    std::int64_t id = 0;
    std::string reference;
    std::int64_t userId = 0;
    std::int64_t rideId = 0;
    std::string requestKey;
    std::string channel;
    std::int64_t sum = 0;
    std::int64_t couponId = 0;
    std::int64_t credit = 0;
    std::int64_t cost = 0;
    std::int64_t balance = 0;
    std::int64_t money = 0;
    std::string state;  // "open", "paid", "replaced", "cancelled", "failed", "refunded"
    std::string reason;
};
std::optional<PayOrder> orderByReference(World& world, const std::string& reference);
// The newest order of the ride, or the paid one when there is one.
std::optional<PayOrder> currentOrder(World& world, std::int64_t rideId);
std::optional<PayOrder> openOrPaidOrder(World& world, std::int64_t rideId);
// A new open order (its coupon held); the stored order.
PayOrder openOrder(World& world, PayOrder order);
// Releases an open order's holds and gives it the state and reason.
void closeOrder(World& world, const PayOrder& order, const std::string& state, const std::string& reason = {});
// Books an order: the balance part and the coupon taken, the ride "paid", the driver told.
void bookOrder(ServerContext& ctx, const PayOrder& order);

enum class NoticeResult { Applied, Unchanged, Refunded, UnknownReference, BadOutcome };
// A provider's word on an order: "paid", "cancelled" or "failed".
NoticeResult applyNotice(ServerContext& ctx, const std::string& reference, const std::string& outcome);

// A seeded ride that is paid or boarded was paid before the world began: unless it has a paid
// order, one of its whole price through the chat app ("weixin"; no coupon, no balance), paid
// at its "pay_time" when it has one. False when it cannot be stored.
bool paidBeforeTheWorld(World& world, std::int64_t rideId, std::int64_t passengerId, const nlohmann::json& ride);

// The ride's fare goes to its driver: an income arriving at the next server day.
bool releaseFare(ServerContext& ctx, std::int64_t rideId);

// The scenario's "payment" object and the users' "wallet" figures; an error text.
std::optional<std::string> loadScenarioParts(World& world, const nlohmann::json& scenario);

}  // namespace payment

}  // namespace simserver
