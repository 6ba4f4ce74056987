// The payment arithmetic: coupon credits rounded exactly, the amounts from sum, coupon and
// balance, the balance toggle, the preselected way, the remembered way per user, and the pay
// records' keys.

#include <gtest/gtest.h>

#include "core/model/UserPayaccountEntity.h"
#include "core/session/KLAuth.h"
#include "payment/coupon/UserCouponEntity.h"
#include "payment/pay/KLOrderPayHelper.h"
#include "payment/pay/KLRidePayInfoBackEntity.h"
#include "payment/pay/PayBackEntity.h"
#include "payment/pay/PayBackInfoEntity.h"
#include "payment/pay/PaymentEntity.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "tests/support/PlatformTest.h"

namespace {

class PayArithmetic : public kelotest::PlatformTest {};

// The id defaults to 7 so that a passed-on coupon_id differs from the 0 of no coupon. unitPrice is
// the credit of a type 1 coupon and the upper limit of the others; discount is the share still
// paid, so 0.85 takes off 15 percent.
std::shared_ptr<UserCouponEntity> couponOf(int type, double unitPrice, double discount, double unitCost = 0, int id = 7) {
    auto coupon = std::make_shared<UserCouponEntity>();
    coupon->_id = id;
    coupon->coupon_set_info = std::make_shared<CouponSetEntity>();
    coupon->coupon_set_info->coupon_type = type;
    coupon->coupon_set_info->unit_price = unitPrice;
    coupon->coupon_set_info->discount = discount;
    coupon->coupon_set_info->unit_cost = unitCost;
    return coupon;
}

// Credits are expected in tenths of a yuan. Type 1 gives the smaller of unit price and suggested
// price: 5 against 3 is 3.0. The others give (1 − discount) × suggested price, held to the unit
// price: 0.2 × 23 = 4.6 stays under 8, while 0.5 × 23 = 11.5 is cut to 2.0.
TEST_F(PayArithmetic, CouponCreditsRoundTheExactProduct) {
    struct Case {
        int type;
        double unitPrice;
        double discount;
        double suggestPrice;
        double credit;
    };
    // The last two rows check large amounts: 150000.05 is 1500000.5 tenths, a tie that goes up to
    // 150000.1, and half of 999999.99 is 499999.995, which becomes 500000.0.
    const Case cases[] = {
        {1, 0.25, 0, 10, 0.3},     // 2.5 tenths: half away from zero
        {1, 0.24, 0, 10, 0.2},
        {1, 5, 0, 3, 3.0},         // capped at the suggested price
        {1, 5, 0.5, 23, 5.0},      // a fixed coupon ignores its discount
        {2, 8, 0.85, 23, 3.5},     // (1 − 0.85) × 23 is exactly 3.45: up, as the server rounds it
        {2, 8, 0.8, 23, 4.6},
        {3, 8, 0.85, 23, 3.5},     // another type counts as a discount
        {2, 2, 0.5, 23, 2.0},      // a discount capped at its unit price
        {2, 8, 1.0, 23, 0.0},
        {2, 8, 0.85, 22.99, 3.4},  // 3.4485
        {1, 150000.05, 0, 200000.01, 150000.1},  // beyond 2^17 yuan a float misses the tenth
        {2, 999999.99, 0.5, 999999.99, 500000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " unit " << c.unitPrice << " discount " << c.discount);
        // The sum stays at 100 in every row, and credits above it, such as 150000.1, are still
        // expected in full: the credit follows the suggested price, not the sum.
        const auto amounts = KLOrderPayHelper::amounts(100, c.suggestPrice, 0, couponOf(c.type, c.unitPrice, c.discount));
        EXPECT_EQ(amounts.coupon_credit, c.credit);
        EXPECT_EQ(amounts.coupon_id, 7);
    }
    // A product a float lands a hair below the half still rounds up: 3.45 exactly.
    EXPECT_EQ(KLOrderPayHelper::realCouponNum(8, 23, 0.85), 3.5);
}

// The order expected: the coupon credit comes off the sum, not going below 0, then the coupon's
// own cost is added, then the balance pays up to what is left. For 23.5 with a credit of 3 and a
// balance of 10: 20.5, then 10 from the balance, 10.5 to pay. willUseBalance is true just where
// the balance credit is above 0.
TEST_F(PayArithmetic, AmountsFromSumCouponAndBalance) {
    struct Case {
        const char* name;
        double sum;
        double suggestPrice;
        double balance;
        std::shared_ptr<UserCouponEntity> coupon;
        double couponCredit;
        double balanceCredit;
        double money;
        bool useBalance;
    };
    // In "coupon over the sum leaves its cost" 20 − 25 stops at 0 and the cost of 1 is still to
    // pay, while the credit is reported as 25, not cut to 20. In "coupon covers all without cost"
    // nothing is left, so the balance of 10 stays unused.
    const Case cases[] = {
        {"no coupon, balance above", 25, 25, 30, nullptr, 0, 25, 0, true},
        {"balance equal", 25, 25, 25, nullptr, 0, 25, 0, true},
        {"balance short", 25, 25, 10, nullptr, 0, 10, 15, true},
        {"negative balance", 25, 25, -3, nullptr, 0, 0, 25, false},
        {"coupon over the sum leaves its cost", 20, 30, 0, couponOf(1, 25, 0, 1), 25, 0, 1, false},
        {"coupon, thanks fee, balance short", 23.5, 21.5, 10, couponOf(1, 3, 0), 3, 10, 10.5, true},
        {"coupon covers all without cost", 3, 3, 10, couponOf(1, 5, 0), 3, 0, 0, false},
        {"cost added", 10, 10, 0, couponOf(1, 3, 0, 0.1), 3, 0, 7.1, false},
        {"fen that binary fractions miss", 0.3, 0.3, 0.1, nullptr, 0, 0.1, 0.2, true},
        {"a balance a fen short", 200000.01, 200000.01, 200000, nullptr, 0, 200000, 0.01, true},
        {"a balance a fen over", 200000.01, 200000.01, 200000.02, nullptr, 0, 200000.01, 0, true},
        {"beyond 2^17 yuan", 200000.01, 200000.01, 131072.01, nullptr, 0, 131072.01, 68928, true},
        {"at the limit, with a coupon", 999999.99, 999999.99, 0.01, couponOf(1, 0.2, 0, 0.01), 0.2, 0.01, 999999.79,
         true},
        // Halves of a fen, taken away from zero from the decimal as every amount is (a double of
        // 1.005 lies under it): the sum, the balance, the cost and the coupon's share alike.
        {"a sum of x.xx5", 10.005, 10.005, 0, nullptr, 0, 0, 10.01, false},
        {"a balance of x.xx5", 10.01, 10.01, 1.005, nullptr, 0, 1.01, 9.0, true},
        {"a cost of x.xx5", 10, 10, 0, couponOf(1, 3, 0, 0.005), 3, 0, 7.01, false},
        {"a share of x.x5", 23.005, 23, 0, couponOf(2, 8, 0.85, 0), 3.5, 0, 19.51, false},
        {"a debt of x.xx5", 2.675, 2.675, -1.005, nullptr, 0, 0, 2.68, false},
        {"large halves", 999999.985, 999999.985, 131072.005, nullptr, 0, 131072.01, 868927.98, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto a = KLOrderPayHelper::amounts(c.sum, c.suggestPrice, c.balance, c.coupon);
        // Exact equality, not a tolerance: plain double subtraction makes 0.3 − 0.1 into
        // 0.19999999999999998, which fails against 0.2. The results have to be the doubles nearest
        // to the decimal amounts.
        EXPECT_EQ(a.coupon_credit, c.couponCredit);
        EXPECT_EQ(a.balance_credit, c.balanceCredit);
        EXPECT_EQ(a.money, c.money);
        EXPECT_EQ(a.willUseBalance, c.useBalance);
        EXPECT_EQ(a.coupon_id, c.coupon ? 7 : 0);
    }
}

// The toggle is not given the sum or the balance; it adds or takes off the balance credit that
// amounts returned. Here 25 − 10 = 15 is to pay, off gives 15 + 10 = 25, and on gives 15 again.
TEST_F(PayArithmetic, TheBalanceToggleRestoresTheSameMoney) {
    const auto a = KLOrderPayHelper::amounts(25, 25, 10, nullptr);
    const double off = KLOrderPayHelper::moneyAfterBalanceToggle(a.money, a.balance_credit, false);
    EXPECT_EQ(off, 25);
    EXPECT_EQ(KLOrderPayHelper::moneyAfterBalanceToggle(off, a.balance_credit, true), a.money);
    // Covered by the balance: on again gives 0, never below.
    const auto covered = KLOrderPayHelper::amounts(25, 25, 30, nullptr);
    const double coveredOff = KLOrderPayHelper::moneyAfterBalanceToggle(covered.money, covered.balance_credit, false);
    EXPECT_EQ(coveredOff, 25);
    EXPECT_EQ(KLOrderPayHelper::moneyAfterBalanceToggle(coveredOff, covered.balance_credit, true), 0);
    EXPECT_EQ(KLOrderPayHelper::moneyAfterBalanceToggle(5, 10, true), 0);
    // Toggled in whole fen: off and on again is the same fen, large or small.
    const auto large = KLOrderPayHelper::amounts(999999.99, 999999.99, 131072.01, nullptr);
    EXPECT_EQ(large.money, 868927.98);
    const double largeOff = KLOrderPayHelper::moneyAfterBalanceToggle(large.money, large.balance_credit, false);
    EXPECT_EQ(largeOff, 999999.99);
    EXPECT_EQ(KLOrderPayHelper::moneyAfterBalanceToggle(largeOff, large.balance_credit, true), 868927.98);
    EXPECT_EQ(KLOrderPayHelper::moneyAfterBalanceToggle(0.3, 0.1, true), 0.2);
}

// Ways as texts: "1r" is type 1 recommended.
std::vector<std::shared_ptr<PaymentEntity>> waysOf(std::initializer_list<const char*> specs) {
    std::vector<std::shared_ptr<PaymentEntity>> ways;
    for (const char* spec : specs) {
        auto way = std::make_shared<PaymentEntity>();
        // One digit only, so the ids run from 0 to 9. A spec without a mark has its terminating
        // zero at index 1, which reads as not recommended.
        way->_id = spec[0] - '0';
        way->state = spec[1] == 'r' ? 1 : 0;
        ways.push_back(way);
    }
    return ways;
}

// The rules the table expects: an offered stored way is checked, and a stored way that is not
// offered leaves none. With nothing stored (-1) a recommendation counts only if it is the only
// one. Type 1 needs the chat app; when it is stored but the app is missing, type 2 takes its place
// only from a later position.
TEST_F(PayArithmetic, PreselectionByStoredWayInstallationOrderAndRecommendation) {
    struct Case {
        const char* name;
        long stored;
        bool wechat;
        std::vector<std::shared_ptr<PaymentEntity>> ways;
        int checked;  // −1: none
    };
    // The last figure is a position in the list, not a type: 3 stored with the ways 1, 2, 3 gives
    // 2.
    const Case cases[] = {
        {"lone recommendation, chat app missing: disabled yet chosen", -1, false, waysOf({"1r", "2"}), 0},
        {"lone recommendation", -1, true, waysOf({"1", "2", "3r", "4"}), 2},
        {"two recommendations", -1, true, waysOf({"1r", "2r"}), -1},
        {"no recommendation", -1, true, waysOf({"1", "2"}), -1},
        {"stored way", 3, true, waysOf({"1r", "2", "3"}), 2},
        {"stored way not offered: no recommendation in its place", 4, true, waysOf({"1r", "2", "3"}), -1},
        {"stored chat app, missing, payment app after it", 1, false, waysOf({"1", "2"}), 1},
        {"stored chat app, missing, payment app before it", 1, false, waysOf({"2", "1"}), -1},
        {"stored chat app, installed", 1, true, waysOf({"2", "1"}), 1},
        {"stored payment app, chat app missing", 2, false, waysOf({"1r", "2"}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pick = KLOrderPayHelper::preselect(c.ways, c.stored, c.wechat);
        EXPECT_EQ(pick.checked ? static_cast<int>(*pick.checked) : -1, c.checked);
        ASSERT_EQ(pick.disabled.size(), c.ways.size());
        // Type 1 is disabled whenever the app is missing, whether or not it is the checked row.
        for (std::size_t i = 0; i < c.ways.size(); ++i) EXPECT_EQ(pick.disabled[i], c.ways[i]->_id == 1 && !c.wechat);
    }
}

TEST_F(PayArithmetic, TheLastWayIsRememberedPerUser) {
    const struct {
        long type;
        const char* name;
    } names[] = {{1, "weixin"}, {2, "alipay"}, {3, "alipay_wap"}, {4, "ezhifu"}, {0, "weixin"}, {9, "weixin"}};
    // Types outside 1 to 4, here 0 and 9, fall back to "weixin".
    for (const auto& n : names) EXPECT_EQ(KLOrderPayHelper::payTypeNameByType(n.type), n.name) << n.type;

    // The session decides whose choice is read and written: its first argument ends the storage
    // key.
    KLAuth::saveSession("cid-a", "t-a");
    EXPECT_EQ(KLOrderPayHelper::lastPayTypeKey(), "last_pay_type_key_cid-a");
    EXPECT_EQ(KLOrderPayHelper::lastPayTypeOfThirdPartyInLocal(), -1) << "nothing stored";
    for (const char* name : {"weixin", "alipay", "alipay_wap", "ezhifu"}) {
        KLOrderPayHelper::saveLastPayTypeName(std::string(name));
        EXPECT_EQ(KLOrderPayHelper::payTypeNameByType(KLOrderPayHelper::lastPayTypeOfThirdPartyInLocal()), name);
    }
    // An unknown name is kept as text, yet its type is -1, the same as with nothing stored.
    KLOrderPayHelper::saveLastPayTypeName(std::string("card"));
    EXPECT_EQ(KLOrderPayHelper::lastPayTypeOfThirdPartyInLocal(), -1);
    EXPECT_EQ(KLOrderPayHelper::lastPayTypeNameOfThirdPartyInLocal(), std::optional<std::string>("card"));
    // Left in place for the check after the return to this user.
    KLOrderPayHelper::saveLastPayTypeName(std::string("alipay"));

    KLAuth::saveSession("cid-b", "t-b");
    EXPECT_EQ(KLOrderPayHelper::lastPayTypeOfThirdPartyInLocal(), -1) << "another user has none";
    KLOrderPayHelper::saveLastPayTypeName(std::string("ezhifu"));
    // Back to the first user: 2 is "alipay", untouched by the "ezhifu" the other user saved in
    // between.
    KLAuth::saveSession("cid-a", "t-a");
    EXPECT_EQ(KLOrderPayHelper::lastPayTypeOfThirdPartyInLocal(), 2);
    KLOrderPayHelper::saveLastPayTypeName(std::nullopt);
    EXPECT_EQ(KLOrderPayHelper::lastPayTypeNameOfThirdPartyInLocal(), std::nullopt) << "removed";
    // Read from the defaults directly, since the helper now looks at the key of cid-a. Removing
    // that one must leave the other user's entry.
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->stringForKey("last_pay_type_key_cid-b"),
              std::optional<std::string>("ezhifu"));
}

TEST_F(PayArithmetic, PayRecordsReadTheirKeys) {
    // The reply mixes numbers and texts: the number 8812 becomes the text "8812", the text "23.5"
    // a double, and "4" and "1" integers. "id" fills _id and "description" fills desc.
    auto info = KLRidePayInfoBackEntity::fromJSONString(R"({"code": 0,
        "payInfo": {"ride_id": 8812, "ride_money": "23.5", "availableCoupons_count": 2,
                    "payaccount_info": {"total_balance": 10}},
        "selected_coupon": {"id": 3, "coupon_set_info": {"coupon_type": 1, "unit_price": 3}},
        "payment_info": [{"id": 1, "name": "微信支付", "description": "", "state": 1, "fold": 0},
                         {"id": "4", "name": "翼支付", "description": "推荐", "fold": "1"}]})");
    // Stops the test here, as the lines below follow these pointers.
    ASSERT_TRUE(info && info->payInfo && info->payInfo->payaccount_info && info->selected_coupon);
    EXPECT_EQ(info->payInfo->ride_id, "8812");
    EXPECT_EQ(info->payInfo->ride_money, 23.5);
    EXPECT_EQ(info->payInfo->availableCoupons_count, 2);
    EXPECT_EQ(info->payInfo->payaccount_info->total_balance, 10);
    EXPECT_EQ(info->selected_coupon->_id, 3);
    ASSERT_EQ(info->payment_info.size(), 2u);
    EXPECT_EQ(info->payment_info[1]->_id, 4);
    EXPECT_EQ(info->payment_info[1]->desc, "推荐");
    EXPECT_EQ(info->payment_info[1]->fold, 1);

    auto back = PayBackEntity::fromJSONString(R"({"payment_signed_order_info_string": "a=1",
        "payment_alipay_wap_url": "http://x/pay", "ezhifu_order_info_string": "o",
        "weixin_payload": {"appid": "wx1", "noncestr": "n", "partnerid": "p", "prepayid": "pp", "sign": "s",
                           "timestamp": "1466000000", "package": "wrong key", "wxpackage": "Sign=WXPay"}})");
    ASSERT_TRUE(back && back->weixin_payload);
    EXPECT_EQ(back->payment_signed_order_info_string, "a=1");
    EXPECT_EQ(back->weixin_payload->package, "Sign=WXPay") << "\"wxpackage\" fills package";
    EXPECT_EQ(back->weixin_payload->prepayid, "pp");
}

// 0 is a state of its own, so an unreadable value must come out as no value and not as 0. Whole
// numbers count, also as text; a missing key, null, empty text, "0abc", booleans, 0.5 and an array
// do not.
TEST_F(PayArithmetic, OnlyANumberConfirmsThePayState) {
    struct Case {
        const char* reply;
        std::optional<std::int64_t> state;
    };
    const Case cases[] = {
        {R"({"pay_state": 0})", 0},     {R"({"pay_state": 1})", 1},         {R"({"pay_state": "0"})", 0},
        {R"({"pay_state": "1"})", 1},   {R"({})", std::nullopt},            {R"({"pay_state": null})", std::nullopt},
        {R"({"pay_state": ""})", std::nullopt}, {R"({"pay_state": "0abc"})", std::nullopt},
        {R"({"pay_state": true})", std::nullopt}, {R"({"pay_state": false})", std::nullopt},
        {R"({"pay_state": 0.5})", std::nullopt}, {R"({"pay_state": [0]})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        auto reply = PayBackInfoEntity::fromJSONString(c.reply);
        // Each reply is still accepted as an object; an unreadable state shows only through
        // payState().
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->payState(), c.state);
    }
}

}  // namespace
