#include "core/model/KLReplyMoney.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <type_traits>
#include <nlohmann/json.hpp>

#include "core/api/HttpManager.h"
#include "core/model/DriverComplaintEntity.h"
#include "core/model/InsuranceOrderEntity.h"
#include "core/model/MultiRideEntity.h"
#include "core/model/OrderEntity.h"
#include "core/model/RideEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/model/UserPayaccountEntity.h"
#include "core/model/UserStatEntity.h"

namespace {

using Sign = KLReplyMoney::Sign;

// A reply value as a broken or hostile server could send it, and what it is worth where an
// amount may be below 0.
struct AmountCase {
    const char* name;
    Json value;
    std::optional<double> amount;

    // What it is worth where the use allows no amount below 0.
    std::optional<double> notNegative() const { return amount && *amount < 0 ? std::nullopt : amount; }
    std::optional<double> worth(Sign sign) const { return sign == Sign::Either ? amount : notNegative(); }
};

const std::vector<AmountCase>& amountCases() {
    static const std::vector<AmountCase> cases = {
        {"NaN text", "NaN", std::nullopt},
        {"nan text", "nan", std::nullopt},
        {"Infinity text", "Infinity", std::nullopt},
        {"-Infinity text", "-Infinity", std::nullopt},
        {"inf text", "inf", std::nullopt},
        {"infinite number", std::numeric_limits<double>::infinity(), std::nullopt},
        {"-infinite number", -std::numeric_limits<double>::infinity(), std::nullopt},
        {"overflowing text", "1e400", std::nullopt},
        {"1e308", 1e308, std::nullopt},
        {"-1e308", -1e308, std::nullopt},
        {"1e308 text", "1e308", std::nullopt},
        {"just over the limit", 1000000.01, std::nullopt},
        {"just under minus the limit", -1000000.01, std::nullopt},
        {"the limit", 1000000, 1000000.0},
        {"minus the limit", -1000000, -1000000.0},
        {"-5", -5, -5.0},
        {"-5 text", "-5", -5.0},
        {"-0.01", -0.01, -0.01},
        {"-0.01 text", "-0.01", -0.01},
        {"-0", -0.0, 0.0},
        {"-0 text", "-0", 0.0},
        {"-0.00 text", "-0.00", 0.0},
        {"0", 0, 0.0},
        {"12.345 text", "12.345", 12.345},
        {"blanks around a number", " 12.5 ", 12.5},
        {"99999.995", 99999.995, 99999.995},
        {"99999.995 text", "99999.995", 99999.995},
        {"integer", 58, 58.0},
        {"word", "abc", std::nullopt},
        {"number then word", "12abc", std::nullopt},
        {"empty text", "", std::nullopt},
        {"hex text", "0x10", std::nullopt},
        {"bool", true, std::nullopt},
        {"array", Json::array({1}), std::nullopt},
        {"object", Json::object({{"yuan", 1}}), std::nullopt},
    };
    return cases;
}

void expectAmount(const std::optional<double>& got, const std::optional<double>& want, const char* name) {
    ASSERT_EQ(got.has_value(), want.has_value()) << name;
    if (!got) return;
    EXPECT_DOUBLE_EQ(*got, *want) << name;
    EXPECT_FALSE(std::signbit(*got) && *got == 0) << name << ": -0 reads as 0";
}

// Each reader, under each sign rule, and the rule a reader takes when none is named: an amount
// below 0 only where the use allows it.
TEST(KLReplyMoney, EveryReaderOfAValueAgrees) {
    for (const Sign sign : {Sign::Either, Sign::NotNegative}) {
        for (const AmountCase& c : amountCases()) {
            SCOPED_TRACE(std::string(c.name) + (sign == Sign::Either ? " (either sign)" : " (not below 0)"));
            const auto want = c.worth(sign);
            expectAmount(KLReplyMoney::amount(c.value, sign), want, c.name);
            const Json object = {{"sum", c.value}};
            expectAmount(KLReplyMoney::amountOf(object, "sum", 0.0, sign), want, c.name);
            double wide = 7;
            EXPECT_EQ(KLReplyMoney::readInto(object, "sum", wide, sign), want.has_value());
            EXPECT_DOUBLE_EQ(wide, want.value_or(0)) << "a refused amount leaves 0";
            EXPECT_FALSE(wide == 0 && std::signbit(wide));
            if (c.value.is_number()) expectAmount(KLReplyMoney::amount(c.value.get<double>(), sign), want, c.name);
        }
    }
    for (const AmountCase& c : amountCases()) {
        SCOPED_TRACE(std::string(c.name) + " (no rule named)");
        expectAmount(KLReplyMoney::amount(c.value), c.notNegative(), c.name);
        expectAmount(KLReplyMoney::amountOf(Json{{"sum", c.value}}, "sum"), c.notNegative(), c.name);
    }
}

TEST(KLReplyMoney, AMissingOrNullAmountIsTheReadersDefault) {
    for (const Json& object : {Json::object(), Json{{"sum", nullptr}}, Json::array(), Json()}) {
        EXPECT_EQ(KLReplyMoney::amountOf(object, "sum"), 0.0) << object;
        EXPECT_EQ(KLReplyMoney::amountOf(object, "sum", std::nullopt), std::nullopt) << object;
        double member = 3.5;
        EXPECT_TRUE(KLReplyMoney::readInto(object, "sum", member)) << object;
        EXPECT_EQ(member, 3.5) << object;
    }
}

// The records saturate what they cannot hold: the check refuses those figures too.
TEST(KLReplyMoney, FiguresTheRecordsSaturateAreNoAmount) {
    for (const double figure : {std::numeric_limits<double>::max(), -static_cast<double>(std::numeric_limits<float>::max()),
                                static_cast<double>(std::numeric_limits<float>::max()), std::nan(""),
                                std::numeric_limits<double>::infinity()})
        EXPECT_EQ(KLReplyMoney::amount(figure), std::nullopt) << figure;
}

TEST(KLReplyMoney, TheThanksFeeIsThePriceAboveTheSuggestedPrice) {
    struct Case {
        Json ride;
        std::optional<double> fee;
    };
    const Case cases[] = {
        {{{"price", 35}, {"suggest_price", "30.00"}}, 5.0},
        {{{"price", 30}, {"suggest_price", 30}}, 0.0},
        {{{"price", 30}}, 30.0},
        {{{"price", 1e308}, {"suggest_price", 30}}, std::nullopt},
        {{{"price", 30}, {"suggest_price", -1e308}}, std::nullopt},
        {{{"price", "NaN"}, {"suggest_price", 30}}, std::nullopt},
        {{{"price", 1000000}, {"suggest_price", -1000000}}, std::nullopt},  // a price is never below 0
        {{{"price", 0}, {"suggest_price", -5}}, std::nullopt},
        {{{"price", -5}, {"suggest_price", 0}}, std::nullopt},
        {{{"price", 8}, {"suggest_price", 10}}, -2.0},  // a price below the suggested one: no fee added
    };
    for (const Case& c : cases) EXPECT_EQ(KLReplyMoney::thanksFee(c.ride), c.fee) << c.ride;
}

TEST(KLReplyMoney, TheHallsPriceIsNotNegativeAndFitsItsLabel) {
    struct Case {
        double figure;
        std::optional<double> price;
    };
    for (const Case& c : {Case{0, 0.0}, Case{-0.0, 0.0}, Case{-0.01, std::nullopt}, Case{99999.99, 99999.99},
                          Case{100000, std::nullopt}, Case{std::nan(""), std::nullopt}})
        EXPECT_EQ(KLReplyMoney::yuan(c.figure), c.price) << c.figure;
}

// One key of a record, the sign its use allows and its bound (a wallet's figures and lifetime
// totals: kTotalLimit); `read` maps the object through the record's own mapper and gives the
// member, or none when the mapping refused the record or, for a wallet, that figure.
struct AmountUse {
    const char* key;
    Sign sign;
    std::function<std::optional<double>(const Json&)> read;
    double limit = KLReplyMoney::kLimit;
};

template <class M, class T>
AmountUse use(const char* key, Sign sign, T M::*member, double limit = KLReplyMoney::kLimit) {
    return {key, sign,
            [member](const Json& object) -> std::optional<double> {
                auto record = M::fromDictionary(object);
                if (!record) return std::nullopt;
                if constexpr (std::is_same_v<M, UserPayaccountEntity>) return record->figure((*record).*member);
                return static_cast<double>((*record).*member);
            },
            limit};
}

// The bounds and the signs that tell the rules apart, each tried under each use: `amount` as
// the money limit bounds it, `total` as the totals' bound does.
struct SignCase {
    AmountCase bounded;
    std::optional<double> total;
};
const std::vector<SignCase>& signCases() {
    static const std::vector<SignCase> cases = {
        {{"-5", -5, -5.0}, -5.0},
        {{"-0.01 text", "-0.01", -0.01}, -0.01},
        {{"-0", -0.0, 0.0}, 0.0},
        {{"-0 text", "-0", 0.0}, 0.0},
        {{"0", 0, 0.0}, 0.0},
        {{"the limit", 1000000, 1000000.0}, 1000000.0},
        {{"minus the limit", -1000000, -1000000.0}, -1000000.0},
        {{"just over the limit", 1000000.01, std::nullopt}, 1000000.01},
        {{"just under minus the limit", "-1000000.01", std::nullopt}, -1000000.01},
        {{"the totals' bound", "1000000000000", std::nullopt}, 1e12},
        {{"just over the totals' bound", 1000000000000.01, std::nullopt}, std::nullopt},
        {{"NaN text", "NaN", std::nullopt}, std::nullopt},
        {{"12.5 text", "12.5", 12.5}, 12.5},
    };
    return cases;
}

void expectUses(const std::vector<AmountUse>& uses, const std::function<Json(const char*, const Json&)>& reply) {
    for (const AmountUse& u : uses) {
        for (const SignCase& sc : signCases()) {
            const AmountCase& c = sc.bounded;
            SCOPED_TRACE(std::string(u.key) + ": " + c.name);
            const AmountCase byBound = {c.name, c.value, u.limit == KLReplyMoney::kLimit ? c.amount : sc.total};
            const auto want = byBound.worth(u.sign);
            const auto got = u.read(reply(u.key, c.value));
            ASSERT_EQ(got.has_value(), want.has_value()) << "the mapping refuses exactly the amounts its use forbids";
            if (!got) continue;
            EXPECT_NEAR(*got, *want, std::fabs(*want) * 1e-7);
            EXPECT_FALSE(*got == 0 && std::signbit(*got)) << "-0 reads as 0";
        }
    }
}

// Every amount of core's records, mapped as the app maps them: no call site picks the check.
// A wallet's balances may be below 0 (a debt, which the payment uses as none); an income, a
// payout, the money withdrawn, a payment order's amounts and an insurance premium may not; an
// appeal's debt may (none open). A wallet's figures and the lifetime totals are read past a
// million, each figure of a wallet on its own.
TEST(KLReplyMoney, EachAmountHasTheSignItsUseAllows) {
    std::vector<AmountUse> uses = {
        use("total_balance", Sign::Either, &UserPayaccountEntity::total_balance, KLReplyMoney::kTotalLimit),
        use("user_balance", Sign::Either, &UserPayaccountEntity::user_balance, KLReplyMoney::kTotalLimit),
        use("driver_balance", Sign::Either, &UserPayaccountEntity::driver_balance, KLReplyMoney::kTotalLimit),
        use("billing_income", Sign::NotNegative, &UserPayaccountEntity::billing_income, KLReplyMoney::kTotalLimit),
        use("total_withdrawl_money", Sign::NotNegative, &UserPayaccountEntity::total_withdrawl_money, KLReplyMoney::kTotalLimit),
        use("as_driver_sum_income", Sign::NotNegative, &UserPayaccountEntity::as_driver_sum_income, KLReplyMoney::kTotalLimit),
        use("todayIncome", Sign::NotNegative, &UserPayaccountEntity::todayIncome, KLReplyMoney::kTotalLimit),
        use("total_payout", Sign::NotNegative, &UserPayaccountEntity::total_payout, KLReplyMoney::kTotalLimit),
    };
    expectUses(uses, [](const char* key, const Json& value) { return Json{{key, value}, {"coupon_count", 2}}; });

    uses = {use("as_driver_sum_income", Sign::NotNegative, &UserStatEntity::as_driver_sum_income, KLReplyMoney::kTotalLimit),
            use("as_passenger_sum_payout", Sign::NotNegative, &UserStatEntity::as_passenger_sum_payout, KLReplyMoney::kTotalLimit)};
    expectUses(uses, [](const char* key, const Json& value) { return Json{{key, value}, {"booking_num", 3}}; });

    uses = {use("money", Sign::NotNegative, &DriverComplaintEntity::money),
            use("con_money", Sign::NotNegative, &DriverComplaintEntity::con_money),
            use("pay_money", Sign::NotNegative, &DriverComplaintEntity::pay_money),
            use("debt_money", Sign::Either, &DriverComplaintEntity::debt_money)};
    expectUses(uses, [](const char* key, const Json& value) { return Json{{key, value}, {"state", 3}}; });

    uses = {use("insurance_fee", Sign::NotNegative, &InsuranceOrderEntity::insurance_fee)};
    expectUses(uses, [](const char* key, const Json& value) { return Json{{key, value}, {"status", "paid"}}; });
}

// Every amount of a payment order, each key in turn with each case: never below 0.
TEST(KLReplyMoney, TheOrdersAmountsAreNeverBelowZero) {
    std::vector<AmountUse> uses;
    for (const auto& [key, member] : std::initializer_list<std::pair<const char*, double OrderEntity::*>>{
             {"unit_price", &OrderEntity::unit_price},
             {"unit_service_fee", &OrderEntity::unit_service_fee},
             {"order_service_fee", &OrderEntity::order_service_fee},
             {"insurance_fee", &OrderEntity::insurance_fee},
             {"unit_subsidy", &OrderEntity::unit_subsidy},
             {"order_subsidy", &OrderEntity::order_subsidy},
             {"sum", &OrderEntity::sum},
             {"money", &OrderEntity::money},
             {"user_balance_credit", &OrderEntity::user_balance_credit},
             {"driver_balance_credit", &OrderEntity::driver_balance_credit},
             {"coupon_credit", &OrderEntity::coupon_credit},
         })
        uses.push_back(use(key, Sign::NotNegative, member));
    expectUses(uses, [](const char* key, const Json& value) { return Json{{key, value}, {"status", "paid"}}; });
    // The older table of hostile values, for the premium as well.
    for (const AmountCase& c : amountCases()) {
        SCOPED_TRACE(c.name);
        const auto want = c.notNegative();
        auto order = OrderEntity::fromDictionary(Json{{"sum", c.value}});
        ASSERT_EQ(order != nullptr, want.has_value());
        if (order) {
            EXPECT_DOUBLE_EQ(order->sum, *want);
        }
        auto insurance = InsuranceOrderEntity::fromDictionary(Json{{"insurance_fee", c.value}});
        ASSERT_EQ(insurance != nullptr, want.has_value());
        if (insurance) {
            EXPECT_DOUBLE_EQ(insurance->insurance_fee, *want);
        }
    }
}

// The records that carry payment and insurance orders keep only the ones that pass: a ride
// still maps, without the refused orders.
TEST(KLReplyMoney, ARideKeepsOnlyTheOrdersThatPassTheirCheck) {
    const Json ride = {{"id", 8812},
                       {"price", 30},
                       {"order_list",
                        {{{"_id", 1}, {"sum", 30}, {"money", 20}, {"coupon_credit", 10}},
                         {{"_id", 2}, {"sum", -5}},
                         {{"_id", 3}, {"user_balance_credit", "NaN"}},
                         {{"_id", 4}, {"unit_subsidy", "-0.01"}}}},
                       {"insurance_order_list",
                        {{{"_id", 7}, {"insurance_fee", 1.5}}, {{"_id", 8}, {"insurance_fee", -1.5}},
                         {{"_id", 9}, {"insurance_fee", 1e308}}}}};
    auto record = RideEntity::fromDictionary(ride);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->_id, 8812);
    ASSERT_EQ(record->order_list.size(), 1u);
    EXPECT_EQ(record->order_list[0]->_id, 1);
    EXPECT_DOUBLE_EQ(record->order_list[0]->sum, 30);
    ASSERT_EQ(record->insurance_order_list.size(), 1u);
    EXPECT_EQ(record->insurance_order_list[0]->_id, 7);
    EXPECT_EQ(record->insurance_order_list[0]->insurance_fee, 1.5);

    // The same through the archive a screen keeps.
    auto again = RideEntity::fromJSONString(record->toJSONString());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->order_list.size(), 1u);
    EXPECT_EQ(again->insurance_order_list.size(), 1u);
}

// A user record keeps its other fields when its statistics are refused; its wallet loses only
// the figure that is no amount.
TEST(KLReplyMoney, AUserWithARefusedFigureKeepsTheRest) {
    auto user = UserInfoEntity::fromDictionary(Json{{"cid", "1001"},
                                                    {"payaccount_info", {{"total_balance", "NaN"}, {"todayIncome", "12.50"}}},
                                                    {"stat_info", {{"as_driver_sum_income", -5}}}});
    ASSERT_TRUE(user);
    EXPECT_EQ(user->cid, "1001");
    ASSERT_TRUE(user->payaccount_info);
    const auto& wallet = *user->payaccount_info;
    EXPECT_EQ(wallet.figure(wallet.total_balance), std::nullopt);
    EXPECT_EQ(wallet.total_balance, 0.0);
    EXPECT_EQ(wallet.figure(wallet.todayIncome), 12.5);
    EXPECT_EQ(user->stat_info, nullptr);
    user = UserInfoEntity::fromDictionary(Json{{"cid", "1001"}, {"payaccount_info", {{"total_balance", -3}}}});
    ASSERT_TRUE(user && user->payaccount_info);
    EXPECT_EQ(user->payaccount_info->total_balance, -3.0) << "a debt is a balance";
}

// The reply road maps through HttpModelClass::of<M>(): the record's check runs whatever the
// caller wrote, and a refused record is a reply that does not map.
TEST(KLReplyMoney, TheReplyRoadRunsTheRecordsCheck) {
    struct Case {
        const char* name;
        HttpModelClass model;
        Json sound;
        Json failing;
    };
    const Case cases[] = {
        {"payment order", HttpModelClass::of<OrderEntity>(), {{"sum", 23.5}}, {{"sum", -5}}},
        {"insurance order", HttpModelClass::of<InsuranceOrderEntity>(), {{"insurance_fee", 2}}, {{"insurance_fee", "-2"}}},
        {"appeal", HttpModelClass::of<DriverComplaintInfoEntity>(), {{"driver_complaint", {{"debt_money", -1}}}},
         {{"driver_complaint", {{"con_money", -120}}}}},
        {"statistics", HttpModelClass::of<UserStatEntity>(), {{"as_driver_sum_income", 0}}, {{"as_driver_sum_income", "Infinity"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NSErrorPtr error;
        EXPECT_TRUE(c.model.make(c.sound, &error));
        EXPECT_EQ(c.model.make(c.failing, &error), nullptr);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), JSONModelErrorInvalidData);
    }
}

// A wallet's figures are read each on its own, up to the totals' bound: every figure holds each
// of these, both sides of the money limit, alone or beside a figure that is no amount (which
// costs that figure only); past the totals' bound a figure is none too.
TEST(KLReplyMoney, AWalletsFiguresStandEachOnItsOwn) {
    const auto figures = UserPayaccountEntity::figures();
    ASSERT_EQ(figures.size(), 8u);
    struct Case {
        Json value;
        std::optional<double> read;
    } const cases[] = {
        {"999999.99", 999999.99},     {"1000000.00", 1000000.0},    {1000000.01, 1000000.01},
        {"12345678.90", 12345678.9},  {"999999999999.99", 999999999999.99},
        {1e12, 1e12},                 {"1000000000000.01", std::nullopt},
        {"NaN", std::nullopt},        {1e308, std::nullopt},
    };
    for (const auto& figure : figures) {
        // Another figure, to sit beside this one as no amount.
        const auto& other = figure.member == &UserPayaccountEntity::todayIncome ? figures[3] : figures[6];
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(figure.key) + " " + c.value.dump());
            for (const bool besideNoAmount : {false, true}) {
                Json json = {{figure.key, c.value}};
                if (besideNoAmount) json[other.key] = "NaN";
                auto wallet = UserPayaccountEntity::fromDictionary(json);
                ASSERT_TRUE(wallet) << "a figure never refuses the wallet";
                EXPECT_EQ(wallet->figure((*wallet).*figure.member), c.read);
                EXPECT_EQ((*wallet).*figure.member, c.read.value_or(0));
                for (const auto& rest : figures) {
                    if (&rest == &figure) continue;
                    const bool lost = besideNoAmount && &rest == &other;
                    EXPECT_EQ(wallet->figure((*wallet).*rest.member), lost ? std::nullopt : std::optional<double>(0.0)) << rest.key;
                }
            }
            char text[40];
            std::snprintf(text, sizeof text, "%.2f", c.read.value_or(0));
            if (c.read) {
                EXPECT_EQ(std::strtod(text, nullptr), *c.read) << "prints back as its own digits: " << text;
            }
        }
    }
    // The sign each figure allows: a balance may be a debt, a total may not.
    auto debt = UserPayaccountEntity::fromDictionary(Json{{"total_balance", "-12345678.90"}, {"total_payout", "-1"}});
    ASSERT_TRUE(debt);
    EXPECT_EQ(debt->figure(debt->total_balance), -12345678.9);
    EXPECT_EQ(debt->figure(debt->total_payout), std::nullopt);
    // The statistics' lifetime totals pass a million too.
    auto stats = UserStatEntity::fromDictionary(Json{{"as_driver_sum_income", "12345678.90"}, {"as_passenger_sum_payout", 1000000.01}});
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->as_driver_sum_income, 12345678.9);
    EXPECT_EQ(stats->as_passenger_sum_payout, 1000000.01);
    // What the app computes or sends keeps the money limit.
    EXPECT_EQ(KLReplyMoney::amount(1000000.01), std::nullopt);
    EXPECT_EQ(KLReplyMoney::amount(1000000.01, Sign::NotNegative, KLReplyMoney::kTotalLimit), 1000000.01);
}

// Whole fen from the decimal an amount was written as, halves away from zero on both sides of
// the half, and back; sums in whole fen where doubles would miss (0.1 + 0.2).
TEST(KLReplyMoney, AmountsInWholeFen) {
    struct Case {
        double yuan;
        std::int64_t fen;
    } const cases[] = {
        {0, 0},          {-0.0, 0},         {0.01, 1},           {0.004, 0},          {0.005, 1},
        {-0.005, -1},    {1.005, 101},      {-1.005, -101},      {2.675, 268},        {0.285, 29},
        {1.0049, 100},   {131072.01, 13107201}, {200000.01, 20000001}, {999999.99, 99999999},
        {-999999.99, -99999999}, {1000000.01, 100000001}, {std::nan(""), 0},
        {1e300, 1'000'000'000'000'000}, {-1e300, -1'000'000'000'000'000},
    };
    for (const Case& c : cases) EXPECT_EQ(KLReplyMoney::fen(c.yuan), c.fen) << c.yuan;
    for (const std::int64_t fen : {std::int64_t{1}, std::int64_t{13107201}, std::int64_t{20000001}, std::int64_t{99999999},
                                   std::int64_t{-99999999}, std::int64_t{100000001}}) {
        const double yuan = KLReplyMoney::yuanOf(fen);
        EXPECT_EQ(KLReplyMoney::fen(yuan), fen);
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", yuan);
        EXPECT_EQ(std::strtod(text, nullptr), yuan) << text;
    }
    EXPECT_NE(0.1 + 0.2, 0.3);
    EXPECT_EQ(KLReplyMoney::sum({0.1, 0.2}), 0.3);
    EXPECT_EQ(KLReplyMoney::sum({999999.99, -131072.01}), 868927.98);
    EXPECT_EQ(KLReplyMoney::sum({}), 0);
    EXPECT_EQ(KLReplyMoney::priceLess(23, 3.45, {0.1, 5}), 24.65);
    EXPECT_EQ(KLReplyMoney::priceLess(3, 5), 0) << "a coupon above the price leaves none";
    EXPECT_EQ(KLReplyMoney::priceLess(3, 5, {0.3}), 0.3) << "a cost is added after";
    EXPECT_EQ(KLReplyMoney::priceLess(999999.99, 0.01, {0.01}), 999999.99);
    struct Tenth {
        double amount;
        double tenth;
    } const tenths[] = {{3.45, 3.5}, {3.44, 3.4}, {3.449, 3.4}, {-3.45, -3.5}, {0.05, 0.1}, {0.04, 0}, {999999.95, 1000000},
                        {200000.04, 200000}};
    for (const Tenth& t : tenths) EXPECT_EQ(KLReplyMoney::toTenth(t.amount), t.tenth) << t.amount;
}

// One fen rule: the half of a fen rounds away from zero from the decimal the amount was written
// as, wherever money is taken to the fen (the half below lies a hair under it as a double: an
// llround of yuan × 100 took 1.005 to 100). The thanks fee in fen, and the ride's thanks fee in
// whole yuan cut toward zero, are the same fen difference.
TEST(KLReplyMoney, TheHalfOfAFenRoundsOneWayEverywhere) {
    struct Case {
        double price;
        double suggested;
        std::int64_t priceFen;
        std::optional<double> fee;  // none: a price past the limit or below 0
        std::int32_t wholeYuan;
    } const cases[] = {
        {1.005, 0, 101, 1.01, 1},
        {1.015, 0, 102, 1.02, 1},
        {0.125, 0, 13, 0.13, 0},
        {16.995, 10, 1700, 7.0, 7},
        {10.075, 0.005, 1008, 10.07, 10},
        {2.675, 2.665, 268, 0.01, 0},
        {8.005, 10, 801, -1.99, -1},
        {999999.995, 0, 100000000, 1000000.0, 1000000},
        {999999.985, 999999.975, 99999999, 0.01, 0},
        {1000000.005, 0, 100000001, std::nullopt, 1000000},
        {12345678.905, 12345678.895, 1234567891, std::nullopt, 0},
        {-1.005, 0, -101, std::nullopt, -1},
        {-2.675, -1.005, -268, std::nullopt, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.price) + " over " + std::to_string(c.suggested));
        EXPECT_EQ(KLReplyMoney::fen(c.price), c.priceFen);
        EXPECT_EQ(KLReplyMoney::toFen(c.price), KLReplyMoney::yuanOf(c.priceFen));
        EXPECT_EQ(KLReplyMoney::thanksFee(c.price, c.suggested), c.fee);
        EXPECT_EQ(KLReplyMoney::thanksFee(Json{{"price", c.price}, {"suggest_price", c.suggested}}), c.fee);
        EXPECT_EQ(KLReplyMoney::wholeYuanAbove(c.price, c.suggested), c.wholeYuan);
        RideEntity ride;
        ride.price = c.price;
        ride.suggest_price = c.suggested;
        EXPECT_EQ(ride.thanksFee(), c.wholeYuan);
    }
    // A part of a price to the tenth, rounded once from the exact product: 15 % of 23 is 3.45.
    struct Part {
        double price;
        std::int64_t part;
        double cap;
        double tenth;
    } const parts[] = {
        {23, 1500, 100, 3.5},      {22.99, 1500, 100, 3.4},  {23, 1500, 3.45, 3.5},   {23, 1500, 3.44, 3.4},
        {0.5, 10000, 100, 0.5},    {0.05, 10000, 100, 0.1},  {1.005, 5000, 100, 0.5}, {23, -1500, 100, -3.5},
        {999999.99, 10000, 1e6, 1000000}, {1e300, 20000, 1e300, 1e10}, {23, 1500, -1, -1},
    };
    for (const Part& p : parts)
        EXPECT_EQ(KLReplyMoney::partToTenth(p.price, p.part, p.cap), p.tenth) << p.price << " × " << p.part << " ≤ " << p.cap;
}

// Every money member of the records holds each fen up to the limit, as the reply wrote it and as
// the record writes itself back (an archive holds that text, and one written before reads too).
TEST(KLReplyMoney, RecordsHoldEveryFenUpToTheLimit) {
    for (const char* text : {"0.01", "131072.01", "200000.01", "999999.99"}) {
        SCOPED_TRACE(text);
        const double want = std::strtod(text, nullptr);
        for (const Json& value : {Json(text), Json(want)}) {
            Json wallet = Json::object();
            for (const char* key : {"total_balance", "user_balance", "driver_balance", "billing_income",
                                    "total_withdrawl_money", "as_driver_sum_income", "todayIncome", "total_payout"})
                wallet[key] = value;
            auto record = UserPayaccountEntity::fromDictionary(wallet);
            ASSERT_TRUE(record);
            for (const double member : {record->total_balance, record->user_balance, record->driver_balance,
                                        record->billing_income, record->total_withdrawl_money,
                                        record->as_driver_sum_income, record->todayIncome, record->total_payout})
                EXPECT_EQ(member, want);
            auto again = UserPayaccountEntity::fromJSONString(record->toJSONString());
            ASSERT_TRUE(again);
            EXPECT_EQ(again->total_balance, want);
            EXPECT_EQ(again->total_payout, want);

            auto debt = UserPayaccountEntity::fromDictionary(Json{{"total_balance", "-" + std::string(text)}});
            ASSERT_TRUE(debt);
            EXPECT_EQ(debt->total_balance, -want);
            auto appeal = DriverComplaintEntity::fromDictionary(
                Json{{"money", value}, {"con_money", value}, {"pay_money", value}, {"debt_money", value}});
            ASSERT_TRUE(appeal);
            for (const double member : {appeal->money, appeal->con_money, appeal->pay_money, appeal->debt_money})
                EXPECT_EQ(member, want);
            auto insurance = InsuranceOrderEntity::fromDictionary(Json{{"insurance_fee", value}});
            ASSERT_TRUE(insurance);
            EXPECT_EQ(insurance->insurance_fee, want);
            auto multi = MRidePriceInfoEntity::fromDictionary(Json{{"mride_price", value}, {"mride_save_price", value}});
            ASSERT_TRUE(multi);
            EXPECT_EQ(multi->mride_price, want);
            EXPECT_EQ(multi->mride_save_price, want);
        }
    }
    // A record a float wrote (its shortest text) reads as that figure.
    auto old = UserPayaccountEntity::fromJSONString(R"({"total_balance":200000.02,"billing_income":23.5})");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->total_balance, 200000.02);
    EXPECT_EQ(old->billing_income, 23.5);
}

}  // namespace
