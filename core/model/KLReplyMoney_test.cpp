#include "core/model/KLReplyMoney.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/model/InsuranceOrderEntity.h"
#include "core/model/OrderEntity.h"
#include "core/model/UserPayaccountEntity.h"

namespace {

// A reply value as a broken or hostile server could send it, and what it is worth.
struct AmountCase {
    const char* name;
    Json value;
    std::optional<double> amount;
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
        {"-0", -0.0, 0.0},
        {"-0 text", "-0", 0.0},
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

void expectAmount(const std::optional<double>& got, const AmountCase& c) {
    ASSERT_EQ(got.has_value(), c.amount.has_value()) << c.name;
    if (!got) return;
    EXPECT_DOUBLE_EQ(*got, *c.amount) << c.name;
    EXPECT_FALSE(std::signbit(*got) && *got == 0) << c.name << ": -0 reads as 0";
}

TEST(KLReplyMoney, EveryReaderOfAValueAgrees) {
    for (const AmountCase& c : amountCases()) {
        expectAmount(KLReplyMoney::amount(c.value), c);
        const Json object = {{"sum", c.value}};
        expectAmount(KLReplyMoney::amountOf(object, "sum"), c);
        double wide = 7;
        EXPECT_EQ(KLReplyMoney::readInto(object, "sum", wide), c.amount.has_value()) << c.name;
        EXPECT_DOUBLE_EQ(wide, c.amount.value_or(0)) << c.name << ": a refused amount leaves 0";
        float narrow = 7;
        EXPECT_EQ(KLReplyMoney::readInto(object, "sum", narrow), c.amount.has_value()) << c.name;
        EXPECT_FLOAT_EQ(narrow, static_cast<float>(c.amount.value_or(0))) << c.name;
        EXPECT_FALSE(narrow == 0 && std::signbit(narrow)) << c.name;
    }
}

TEST(KLReplyMoney, AMissingOrNullAmountIsTheReadersDefault) {
    for (const Json& object : {Json::object(), Json{{"sum", nullptr}}, Json::array(), Json()}) {
        EXPECT_EQ(KLReplyMoney::amountOf(object, "sum"), 0.0) << object;
        EXPECT_EQ(KLReplyMoney::amountOf(object, "sum", std::nullopt), std::nullopt) << object;
        float member = 3.5f;
        EXPECT_TRUE(KLReplyMoney::readInto(object, "sum", member)) << object;
        EXPECT_EQ(member, 3.5f) << object;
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
        {{{"price", 1000000}, {"suggest_price", -1000000}}, std::nullopt},  // each an amount, not what they leave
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

TEST(KLReplyMoney, TheWalletsFiguresAreReadThroughTheCheck) {
    const Json wallet = Json::parse(R"({"total_balance": "-0", "user_balance": "NaN", "driver_balance": 1e308,
                                        "billing_income": "12.345", "todayIncome": -5})");
    auto record = UserPayaccountEntity::fromDictionary(wallet);
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->readAmounts(wallet));
    EXPECT_EQ(record->total_balance, 0.0f);
    EXPECT_FALSE(std::signbit(record->total_balance));
    EXPECT_EQ(record->user_balance, 0.0f);
    EXPECT_EQ(record->driver_balance, 0.0f);
    EXPECT_FLOAT_EQ(record->billing_income, 12.345f);
    EXPECT_EQ(record->todayIncome, -5.0f);

    const Json sound = {{"total_balance", "58.60"}, {"todayIncome", 0}};
    record = UserPayaccountEntity::fromDictionary(sound);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->readAmounts(sound));
    EXPECT_FLOAT_EQ(record->total_balance, 58.6f);
}

// Every amount of a payment order goes through the check: each key in turn gets each case.
TEST(KLReplyMoney, TheOrdersAmountsAreReadThroughTheCheck) {
    const std::pair<const char*, double OrderEntity::*> amounts[] = {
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
    };
    for (const auto& [key, member] : amounts) {
        for (const AmountCase& c : amountCases()) {
            SCOPED_TRACE(std::string(key) + ": " + c.name);
            const Json reply = {{key, c.value}, {"status", "paid"}};
            auto order = OrderEntity::fromDictionary(reply);
            ASSERT_TRUE(order);
            EXPECT_EQ(order->readAmounts(reply), c.amount.has_value());
            const double read = (*order).*member;
            EXPECT_DOUBLE_EQ(read, c.amount.value_or(0));
            EXPECT_FALSE(read == 0 && std::signbit(read)) << "-0 reads as 0";
        }
    }
    // The insurance order's premium, a float: a figure that passes is kept to float precision.
    for (const AmountCase& c : amountCases()) {
        SCOPED_TRACE(std::string("insurance_fee: ") + c.name);
        const Json reply = {{"insurance_fee", c.value}, {"status", "paid"}};
        auto insurance = InsuranceOrderEntity::fromDictionary(reply);
        ASSERT_TRUE(insurance);
        EXPECT_EQ(insurance->readAmounts(reply), c.amount.has_value());
        EXPECT_FLOAT_EQ(insurance->insurance_fee, static_cast<float>(c.amount.value_or(0)));
        EXPECT_FALSE(insurance->insurance_fee == 0 && std::signbit(insurance->insurance_fee)) << "-0 reads as 0";
    }
}

}  // namespace
