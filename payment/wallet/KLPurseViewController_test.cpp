// The purse: the count-up's step and its ticks ending exactly on the balance, the capped
// figures, the withdraw button by balance, the coin drop once per local day, and the
// withdraw check of both saved accounts.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/api/KLHttpClient.h"
#include "core/session/KLAuth.h"
#include "payment/PaymentPeerTest_test.h"
#include "payment/wallet/KLPurseViewController.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "tests/support/HeldReplies.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/UIDriverTest.h"

namespace {


constexpr const char* kWalletPath = "/V3/User/getUserPayaccountInfo";

Json walletReply(const char* balance, const char* todayIncome = "0", const char* income = "0", int bankEnable = 1,
                 int alipayEnable = 1) {
    return {{"code", 0},
            {"info",
             {{"total_balance", balance},
              {"billing_income", "23.50"},
              {"as_driver_sum_income", income},
              {"total_withdrawl_money", "99999"},
              {"todayIncome", todayIncome},
              {"withdrawInfo", {{"withdrawEnable", bankEnable}, {"message", "请先完成车主认证"}}},
              {"alipayWithdrawInfo", {{"withdrawEnable", alipayEnable}}}}}};
}

TEST(PurseCountUp, StepsFollowTheBalance) {
    struct Case {
        double balance;
        double step;
    } const cases[] = {
        {57.3, 57.3 / 150}, {150, 1}, {100, 0.5}, {5000, 24}, {999, 4}, {12345.6, 61.5},
        // Both sides of the bounds: at least 150 ticks, at most 300.
        {149, 0.5}, {300, 1}, {301, 2},
        // Halving would go below a cent, where "%.2f" never grows: a cent is the least step.
        {0.5, 0.01}, {1, 0.01},
        // A wallet passes a million, and the 32-bit range: the integer part's digits still count.
        {12345678.9, 61728}, {5e9, 24691356},
    };
    for (const Case& c : cases) {
        const double step = KLPurseViewController::countUpStep(c.balance);
        EXPECT_DOUBLE_EQ(step, c.step) << c.balance;
        EXPECT_GE(c.balance / step, c.balance < 1.5 ? 0 : 150) << c.balance;
        EXPECT_LE(c.balance / step, 300) << c.balance;
    }
    EXPECT_EQ(KLPurseViewController::cappedAmount(99999.0), "99999.00");
    EXPECT_EQ(KLPurseViewController::cappedAmount(123456.7), "99999+");
    EXPECT_EQ(KLPurseViewController::cappedAmount(12.5), "12.50");
}

class PurseTest : public paymenttest::PaymentPeerTest {
protected:
    void TearDown() override {
        purse.reset();
        PaymentPeerTest::TearDown();
    }
    // `settle` lets every animation run to its end (the coin drop included).
    void open(const Json& reply, bool settle = true) {
        peer.answer(kWalletPath, 200, reply.dump());
        auto navigation = freshNavigation();
        purse = std::dynamic_pointer_cast<KLPurseViewController>(
            UIStoryboard::storyboardWithName("KLPurse", nullptr)->instantiateViewControllerWithIdentifier("KLPurseVC"));
        ASSERT_TRUE(purse);
        const std::size_t before = peer.requestsTo(kWalletPath).size();
        navigation->pushViewController(purse, false);
        ASSERT_TRUE(runUntil([&] { return peer.requestsTo(kWalletPath).size() > before && purse->wallet(); }, 20));
        if (settle) ui.settle();
    }
    std::string balanceText() const { return purse->accountNumLabel()->text(); }

    std::shared_ptr<KLPurseViewController> purse;
};

TEST_F(PurseTest, TheBalanceCountsUpOnceAndEndsOnIt) {
    open(walletReply("57.30", "0", "123456.7"), false);
    EXPECT_EQ(balanceText(), "0");
    EXPECT_TRUE(purse->drawBtn()->isEnabled());
    EXPECT_EQ(purse->incomeNum()->text(), "99999+");
    EXPECT_EQ(purse->drawNum()->text(), "99999.00");
    EXPECT_EQ(purse->accountWillReach()->text(), "23.50");
    advance(0.01);
    EXPECT_EQ(balanceText(), "0.38");
    advance(0.01);
    EXPECT_EQ(balanceText(), "0.76");
    advance(0.01);
    EXPECT_EQ(balanceText(), "1.14");
    advance(1.45);  // about 148 ticks in all: the 151st ends it
    EXPECT_NE(balanceText(), "57.30");
    EXPECT_TRUE(purse->counting());
    advance(0.1);
    EXPECT_EQ(balanceText(), "57.30");
    EXPECT_FALSE(purse->counting());
    // Appearing again shows the balance at once.
    purse->viewWillAppear(false);
    ASSERT_TRUE(runUntil([&] { return peer.requestsTo(kWalletPath).size() == 2; }, 20));
    kelotest::runUntilLoadsLanded();
    ui.settle();
    EXPECT_EQ(balanceText(), "57.30");
}

// Two appearances (back from a withdrawal): the first one's wallet, held back, lands last and
// the page keeps the newer figures.
TEST_F(PurseTest, AnEarlierAppearancesWalletLandingLastIsDropped) {
    open(walletReply("57.30"));
    advance(2);
    kelotest::HeldReplies held(peer.baseURL());
    auto& older = held.hold(kWalletPath, walletReply("57.30", "0", "80").dump());
    purse->viewWillAppear(false);
    ASSERT_TRUE(runUntil([&] { return older.hitCount() == 1; }));
    peer.answer(kWalletPath, 200, walletReply("7.30", "0", "90").dump());
    purse->viewWillAppear(false);
    ASSERT_TRUE(runUntil([&] { return purse->incomeNum()->text() == "90.00"; }));
    older.release();
    ASSERT_TRUE(held.land());
    ui.settle();
    EXPECT_EQ(purse->incomeNum()->text(), "90.00");
    EXPECT_EQ(balanceText(), "7.30");
}

// The longest count-up: 300 ticks of 0.01 s, the 300th on the balance.
TEST_F(PurseTest, ThreeHundredTicksAtMost) {
    open(walletReply("300.00"), false);
    EXPECT_EQ(balanceText(), "0");
    advance(2.995);
    EXPECT_EQ(balanceText(), "299.00");
    EXPECT_TRUE(purse->counting());
    advance(0.01);
    EXPECT_EQ(balanceText(), "300.00");
    EXPECT_FALSE(purse->counting());
}

// A screen whose figure still counts is not settled: a screenshot after settle shows the
// balance, not a figure on its way.
TEST_F(PurseTest, SettleWaitsForTheCountUp) {
    open(walletReply("1200.00"));
    EXPECT_EQ(balanceText(), "1200.00");
    EXPECT_FALSE(purse->counting());
}

TEST_F(PurseTest, NoBalanceNoCountUpAndNoWithdraw) {
    open(walletReply("0"));
    EXPECT_EQ(balanceText(), "0.00");
    EXPECT_FALSE(purse->counting());
    EXPECT_FALSE(purse->drawBtn()->isEnabled());
}

TEST_F(PurseTest, ANegativeZeroBalanceIsZero) {
    for (const Json& balance : {Json("-0"), Json(-0.0), Json("-0.00")}) {
        Json reply = walletReply("0");
        reply["info"]["total_balance"] = balance;
        open(reply);
        EXPECT_EQ(balanceText(), "0.00") << balance;
        EXPECT_FALSE(purse->drawBtn()->isEnabled()) << balance;
    }
}

// A balance below 0 is a debt: shown as it is, nothing to count up or withdraw.
TEST_F(PurseTest, ABalanceBelowZeroIsADebt) {
    open(walletReply("-3"));
    EXPECT_EQ(balanceText(), "-3.00");
    EXPECT_FALSE(purse->counting());
    EXPECT_FALSE(purse->drawBtn()->isEnabled());
}

// A figure that is no amount costs that figure only: it shows "--", every other figure shows
// as read. A balance so read counts nothing up and withdraws nothing; today's income so read
// drops no coins. An income, the income to come and the money withdrawn are never below 0.
TEST_F(PurseTest, AFigureThatIsNoAmountCostsThatFigureOnly) {
    struct Case {
        const char* key;
        Json value;
    };
    const Case cases[] = {{"total_balance", "NaN"},         {"total_balance", 1e308},
                          {"total_balance", "-Infinity"},   {"todayIncome", "Infinity"},
                          {"billing_income", "二十三元五角"}, {"total_withdrawl_money", -1e308},
                          {"todayIncome", -5},              {"billing_income", "-0.01"},
                          {"as_driver_sum_income", -3},     {"total_withdrawl_money", "-1"},
                          {"as_driver_sum_income", "1e13"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value.dump());
        NSUserDefaults::standardUserDefaults()->removeObjectForKey(KLPurseViewController::kShowDateKey);
        Json reply = walletReply("57.30", "12.50", "80.00");
        reply["info"][c.key] = c.value;
        open(reply);
        const std::string key = c.key;
        const std::shared_ptr<UILabel> labels[] = {purse->accountNumLabel(), purse->accountWillReach(), purse->incomeNum(),
                                                   purse->drawNum()};
        const char* keys[] = {"total_balance", "billing_income", "as_driver_sum_income", "total_withdrawl_money"};
        const char* read[] = {"57.30", "23.50", "80.00", "99999.00"};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(labels[i]->text(), key == keys[i] ? KLPurseViewController::kNoFigure : read[i]) << keys[i];
        EXPECT_EQ(purse->drawBtn()->isEnabled(), key != "total_balance");
        EXPECT_EQ(purse->didShowAnimal(), key != "total_balance") << "a balance none counts nothing up";
        const auto played = NSUserDefaults::standardUserDefaults()->stringForKey(KLPurseViewController::kShowDateKey);
        EXPECT_EQ(played.value_or("00000000") != "00000000", key != "todayIncome") << "the coin drop played";
        EXPECT_FALSE(shows("服务异常，请稍后重试"));
        const std::string texts = screenTexts();
        for (const char* figure : {"nan", "inf", "3402823", "-0.01", "-1.00", "-3.00", "-5.00", "1e+"})
            EXPECT_EQ(texts.find(figure), std::string::npos) << figure << " in " << texts;
    }
}

TEST_F(PurseTest, TheCoinDropPlaysOncePerDay) {
    NSUserDefaults::standardUserDefaults()->removeObjectForKey(KLPurseViewController::kShowDateKey);
    open(walletReply("10.00", "12.50"), false);
    ASSERT_TRUE(purse->coinView());
    EXPECT_TRUE(shows("今日到账 12.50元")) << screenTexts();
    advance(2.05);  // a coin every 0.1 s
    EXPECT_EQ(purse->coinView() ? purse->coinView()->coinCount() : -1, 20);
    advance(2.0);  // the fade, then the pop-up goes
    EXPECT_FALSE(purse->coinView());
    // The same day: nothing.
    open(walletReply("10.00", "12.50"), false);
    EXPECT_FALSE(purse->coinView());
    // No income today: nothing either, whatever the day.
    NSUserDefaults::standardUserDefaults()->setObject(Value(std::string("20000101")), KLPurseViewController::kShowDateKey);
    open(walletReply("10.00", "0"), false);
    EXPECT_FALSE(purse->coinView());
    // The next day it plays again.
    open(walletReply("10.00", "3"), false);
    EXPECT_TRUE(purse->coinView());
    // Played to its end, the pop-up goes.
    ui.settle();
    EXPECT_FALSE(purse->coinView());
}

TEST_F(PurseTest, WithdrawNeedsBothAccounts) {
    open(walletReply("10.00", "0", "0", 1, 0));
    tap("提现");
    ui.settle();
    EXPECT_TRUE(shows("请先完成车主认证")) << screenTexts();
}

}  // namespace
