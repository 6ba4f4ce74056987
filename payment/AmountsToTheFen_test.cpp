// Amounts exact to the fen from a fen up to the money limit, through every screen money passes:
// the wallet's reply to the purse's figures and its coin drop, the user's record to the
// withdrawal's balance, its check and the amount it sends, and a fare against that balance to
// the pay page's figures and the submission it sends. A float is a fen off from 131,072 yuan
// on (200,000.01 shows "200000.02", 999,999.99 "1000000.00"); each row fails on one.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>

#include "core/model/AliapydrawEntity.h"
#include "core/model/RideEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/model/UserPayaccountEntity.h"
#include "core/model/WithdrawEntity.h"
#include "core/session/GlobalObj.h"
#include "payment/PaymentPeerTest_test.h"
#include "payment/pay/KLPayChooseViewController.h"
#include "payment/pay/KLPayListView.h"
#include "payment/pay/KLTripPayChooseView.h"
#include "payment/wallet/KLBankCardController.h"
#include "payment/wallet/KLDrawAccountController.h"
#include "payment/wallet/KLPurseViewController.h"
#include "payment/wallet/MoneyDropAnimalView.h"
#include "payment/wallet/UserAccontEntity.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/text/UITextField.h"
#include "ui/KLBarButtonItem.h"

namespace amounts_to_the_fen {

constexpr const char* kWalletInfoPath = "/V3/User/getUserPayaccountInfo";
constexpr const char* kRidePayInfoPath = "/V3/BookingPassenger/getRidePayInfo";
constexpr const char* kPaySubmitPath = "/V3/BookingPassenger/submitBookingRideOrder";
constexpr const char* kBankNamesPath = "/V3/Common/getBankList";
constexpr const char* kCardWithdrawalPath = "/V3/Menu/submitWithdrawalRequest";

// The fare every row pays: the largest amount.
constexpr double kFare = 999999.99;

struct Row {
    const char* amount;  // as the server writes it, and as "%.2f" shows it
    const char* size;    // its size, for the incomes (which are never below 0)
    // The pay page with this balance against the fare: what is left to pay and what the
    // balance line says, the figures sent ("" for no "money": the balance covers it).
    const char* needPay;
    const char* balanceLine;
    const char* sentBalance;
    const char* sentMoney;
    // The withdrawal: its balance line, and the amount a fen above the balance.
    const char* drawable;
    const char* fenAbove;
};

const Row kRows[] = {
    {"0.01", "0.01", "999999.98元", "（抵扣0.01元）", "0.010000", "999999.980000", "当前可提现0.01元", "0.02"},
    {"131072.01", "131072.01", "868927.98元", "（抵扣131072.01元）", "131072.010000", "868927.980000",
     "当前可提现131072.01元", "131072.02"},
    {"200000.01", "200000.01", "799999.98元", "（抵扣200000.01元）", "200000.010000", "799999.980000",
     "当前可提现200000.01元", "200000.02"},
    {"999999.99", "999999.99", "0元", "（抵扣999999.99元）", "999999.990000", "", "当前可提现999999.99元", "1000000.00"},
    // A debt: used as no balance, nothing to withdraw.
    {"-999999.99", "999999.99", "999999.99元", "（可用0.00元）", "0", "999999.990000", "", ""},
};

// The value of a form field of a body ("" when absent): amounts are sent as plain digits.
std::string fieldOf(const std::string& body, const std::string& key) {
    const std::string tag = key + "=";
    std::size_t at = 0;
    while ((at = body.find(tag, at)) != std::string::npos && at > 0 && body[at - 1] != '&') at += tag.size();
    if (at == std::string::npos) return "";
    const std::size_t end = body.find('&', at);
    return body.substr(at + tag.size(), end == std::string::npos ? std::string::npos : end - at - tag.size());
}

class AmountsToTheFen : public paymenttest::PaymentPeerTest {
protected:
    void TearDown() override {
        purse.reset();
        page.reset();
        draw.reset();
        PaymentPeerTest::TearDown();
    }

    void openPurse(const Row& row) {
        openPurse(Json{{"total_balance", row.amount},
                       {"billing_income", row.size},
                       {"as_driver_sum_income", row.size},
                       {"total_withdrawl_money", row.size},
                       {"todayIncome", row.size}});
    }
    // The purse over a wallet of these figures, both withdrawal accounts open; today's income
    // drops its coins.
    void openPurse(Json figures) {
        figures["withdrawInfo"] = {{"withdrawEnable", 1}};
        figures["alipayWithdrawInfo"] = {{"withdrawEnable", 1}};
        peer.answer(kWalletInfoPath, 200, Json{{"code", 0}, {"info", figures}}.dump());
        NSUserDefaults::standardUserDefaults()->removeObjectForKey(KLPurseViewController::kShowDateKey);
        auto navigation = freshNavigation();
        purse = std::dynamic_pointer_cast<KLPurseViewController>(
            UIStoryboard::storyboardWithName("KLPurse", nullptr)->instantiateViewControllerWithIdentifier("KLPurseVC"));
        ASSERT_TRUE(purse);
        navigation->pushViewController(purse, false);
        ASSERT_TRUE(runUntil([&] { return purse->wallet() != nullptr; }, 20));
        ASSERT_TRUE(purse->coinView()) << "today's income drops coins";
        coinTitle = purse->coinView()->titleLabel()->text();
        ui.settle();  // the count-up and the coin drop run to their end
    }

    // The pay page for the fare (a number in the reply, as the server writes it) with the
    // balance (a text).
    void openPayPage(const Row& row) {
        const Json reply = {{"code", 0},
                            {"payInfo",
                             {{"ride_money", kFare}, {"availableCoupons_count", 0}, {"payaccount_info", {{"total_balance", row.amount}}}}},
                            {"payment_info", {{{"id", 1}, {"name", "微信支付"}, {"state", 1}, {"fold", 0}}}}};
        peer.answer(kRidePayInfoPath, 200, reply.dump());
        peer.answer(kPaySubmitPath, 200, R"({"code":215,"message":"稍后再试"})");  // the page stays
        auto navigation = freshNavigation();
        page = alloc<KLPayChooseViewController>();
        page->init();
        page->setRideEntity(RideEntity::fromDictionary(
            Json{{"id", 8812}, {"suggest_price", kFare}, {"price", kFare}, {"type", 3}, {"driver_user_info", {{"cid", "2002"}}}}));
        navigation->pushViewController(page, false);
        ASSERT_TRUE(runUntil([&] { return page->payListView() != nullptr; }, 20));
        ui.settle();
    }

    // The withdrawal by card for a certified driver whose stored record holds the balance.
    void openWithdrawal(const Row& row) { openWithdrawal(Json{{"total_balance", row.amount}}); }
    void openWithdrawal(const Json& wallet) {
        auto user = UserInfoEntity::fromDictionary(Json{{"cid", "1001"},
                                                        {"payaccount_info", wallet},
                                                        {"driverinfo", {{"allVerified", 3}}}});
        ASSERT_TRUE(user && user->payaccount_info);
        GlobalObj::setUserInfoEntity(user);
        peer.answer(kBankNamesPath, 200, R"({"code":0,"message":"成功","list":[{"cid":"2","bank_name":"中国建设银行","logo_image_url":""}]})");
        peer.answer(kCardWithdrawalPath, 200, R"({"code":215,"message":"稍后再试"})");
        auto card = alloc<WithdrawEntity>();
        card->bankCid = "2";
        card->subbankCity = "广州";
        card->bankCardNo = "6222021234567890123";
        card->accountName = "张三";
        card->withdrawEnable = 1;
        auto alipay = alloc<AliapydrawEntity>();
        alipay->alipay_account_name = "13800000002";
        alipay->accountName = "张三";
        alipay->withdrawEnable = 1;
        auto navigation = freshNavigation();
        draw = alloc<KLDrawAccountController>();
        draw->init();
        draw->setDrawEntity(card);
        draw->setAlipayEntity(alipay);
        navigation->pushViewController(draw, false);
        // The saved bank is found in the bank list (from the cache after the first row).
        ASSERT_TRUE(runUntil([&] { return draw->bank() && draw->bank()->bankEntity() != nullptr; }, 20));
        ui.settle();
    }
    // Types the amount into the card form: the notice it leaves.
    std::string typeAmount(const std::string& amount) {
        auto field = draw->bank()->money();
        field->setText("");
        field->becomeFirstResponder();
        check(ui.type(amount));
        return draw->bank()->drawNotice()->text();
    }

    // Submits the card form, enabled: the "money" it sent ("" when nothing went), once the
    // server's refusal and its toast are gone.
    std::string submitWithdrawal() {
        if (!draw->submitItem() || !draw->submitItem()->isEnabled()) return "";
        const std::size_t before = peer.requestsTo(kCardWithdrawalPath).size();
        draw->comit();
        if (!runUntil([&] { return peer.requestsTo(kCardWithdrawalPath).size() > before && !draw->submitting(); }, 20)) return "";
        const std::string money = fieldOf(peer.requestsTo(kCardWithdrawalPath).back().body, "money");
        ui.settle();
        advance(3);  // the refusal's toast goes
        return money;
    }

    std::shared_ptr<KLPurseViewController> purse;
    std::string coinTitle;
    std::shared_ptr<KLPayChooseViewController> page;
    std::shared_ptr<KLDrawAccountController> draw;
};

TEST_F(AmountsToTheFen, ThePurseShowsEachFen) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.amount);
        openPurse(row);
        ASSERT_TRUE(purse->wallet()->info);
        EXPECT_EQ(purse->wallet()->info->total_balance, std::strtod(row.amount, nullptr));
        EXPECT_EQ(purse->accountNumLabel()->text(), row.amount);
        EXPECT_EQ(purse->accountWillReach()->text(), row.size);
        // Above 99999 the two totals are capped; the fen shows in the coin drop.
        const std::string capped = std::strtod(row.size, nullptr) > 99999 ? "99999+" : row.size;
        EXPECT_EQ(purse->incomeNum()->text(), capped);
        EXPECT_EQ(purse->drawNum()->text(), capped);
        EXPECT_EQ(coinTitle, std::string("今日到账 ") + row.size + "元");
        EXPECT_EQ(purse->drawBtn()->isEnabled(), row.amount[0] != '-');
    }
}

TEST_F(AmountsToTheFen, ThePayPageShowsAndSendsEachFen) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.amount);
        openPayPage(row);
        auto list = page->payListView();
        EXPECT_EQ(list->needPayLabel->text(), row.needPay);
        EXPECT_EQ(list->balanceCostLabel->text(), row.balanceLine);
        EXPECT_NE(list->totalMoneyLabel->text().find("￥999999.99"), std::string::npos) << list->totalMoneyLabel->text();
        // The balance off and on again: the fare whole, then the same fen as before.
        page->balanceToggle();
        EXPECT_EQ(list->needPayLabel->text(), "999999.99元");
        page->balanceToggle();
        EXPECT_EQ(list->needPayLabel->text(), row.needPay);

        if (*row.sentMoney) page->payChooseView()->setPayType(std::string("weixin"));
        const std::size_t before = peer.requestsTo(kPaySubmitPath).size();
        page->payAction();
        ui.settle();
        if (!*row.sentMoney) {
            // All from the balance: confirmed first.
            EXPECT_TRUE(shows("该订单应付999999.99元，将全部从余额中扣除。")) << screenTexts();
            tap("确定");
        }
        ASSERT_TRUE(runUntil([&] { return peer.requestsTo(kPaySubmitPath).size() > before; }, 20));
        const std::string body = peer.requestsTo(kPaySubmitPath).back().body;
        EXPECT_EQ(fieldOf(body, "sum"), "999999.990000") << body;
        EXPECT_EQ(fieldOf(body, "balance_credit"), row.sentBalance) << body;
        EXPECT_EQ(fieldOf(body, "money"), row.sentMoney) << body;
        runUntilIdle();
        ui.settle();
        advance(3);  // the refusal's toast goes
    }
}

TEST_F(AmountsToTheFen, TheWithdrawalTakesTheBalanceToTheFen) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.amount);
        openWithdrawal(row);
        EXPECT_EQ(draw->bank()->money()->placeholder(), row.drawable);
        if (row.amount[0] == '-') {
            EXPECT_EQ(typeAmount("20"), "账户余额没有这么多钱哦");
            continue;
        }
        // A fen above the balance is refused; the balance itself passes, when it reaches the
        // least a driver takes out.
        EXPECT_EQ(typeAmount(row.fenAbove), std::strtod(row.fenAbove, nullptr) < 10 ? "提现金额不能小于10元哦" : "账户余额没有这么多钱哦");
        const bool enough = std::strtod(row.amount, nullptr) >= 10;
        EXPECT_EQ(typeAmount(row.amount), enough ? "" : "提现金额不能小于10元哦");
        if (!enough) continue;
        EXPECT_EQ(submitWithdrawal(), row.amount);
    }
}

// A wallet past a million: the figures are the server's account of many rides, read each on
// its own to the fen; what one withdrawal sends is bounded by the money limit, whatever the
// balance. Both sides of the bound, and a balance far past it.
const char* const kPastAMillion[] = {"999999.99", "1000000.00", "1000000.01", "12345678.90"};
using WalletFigure = UserPayaccountEntity::Figure;
const auto kWalletFigures = UserPayaccountEntity::figures();

// Each figure of the record in turn holds the amount, the others 10.00: the record keeps it to
// the fen, the purse shows it where it shows that figure ("99999+" for the two totals) and
// leaves the others as they are.
TEST_F(AmountsToTheFen, EachFigureOfAWalletPastAMillion) {
    for (const char* amount : kPastAMillion) {
        for (const WalletFigure& figure : kWalletFigures) {
            SCOPED_TRACE(std::string(figure.key) + " " + amount);
            Json figures = Json::object();
            for (const WalletFigure& other : kWalletFigures) figures[other.key] = "10.00";
            figures[figure.key] = amount;
            openPurse(figures);
            const auto& info = purse->wallet()->info;
            ASSERT_TRUE(info);
            for (const WalletFigure& other : kWalletFigures) {
                const double want = std::strtod(other.key == figure.key ? amount : "10.00", nullptr);
                EXPECT_EQ(info->figure((*info).*other.member), want) << other.key;
            }
            const std::string k = figure.key;
            EXPECT_EQ(purse->accountNumLabel()->text(), k == "total_balance" ? amount : "10.00");
            EXPECT_EQ(purse->accountWillReach()->text(), k == "billing_income" ? amount : "10.00");
            EXPECT_EQ(purse->incomeNum()->text(), k == "as_driver_sum_income" ? "99999+" : "10.00");
            EXPECT_EQ(purse->drawNum()->text(), k == "total_withdrawl_money" ? "99999+" : "10.00");
            EXPECT_EQ(coinTitle, std::string("今日到账 ") + (k == "todayIncome" ? amount : "10.00") + "元");
            EXPECT_TRUE(purse->drawBtn()->isEnabled());
        }
    }
}

// Every figure holds the amount; a withdrawal from that balance: a fen above the balance is
// refused, above the money bound too ("提现金额不能大于1000000元"), the most one withdrawal
// takes is sent to the fen; then the purse, back from it, shows the wallet the server keeps
// after it (its balance down, its withdrawn total up by the same fen).
TEST_F(AmountsToTheFen, AWithdrawalFromAWalletPastAMillion) {
    struct Row {
        const char* amount;
        const char* fenAbove;
        const char* sent;
        const char* balanceAfter;
        const char* withdrawnAfter;
    } const rows[] = {
        {"999999.99", "1000000.00", "999999.99", "0.00", "1999999.98"},
        {"1000000.00", "1000000.01", "1000000.00", "0.00", "2000000.00"},
        {"1000000.01", "1000000.02", "1000000.00", "0.01", "2000000.01"},
        {"12345678.90", "12345678.91", "1000000.00", "11345678.90", "13345678.90"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.amount);
        Json figures = Json::object();
        for (const WalletFigure& figure : kWalletFigures) figures[figure.key] = row.amount;
        openPurse(figures);
        EXPECT_EQ(purse->accountNumLabel()->text(), row.amount);
        EXPECT_EQ(purse->accountWillReach()->text(), row.amount);
        EXPECT_EQ(purse->incomeNum()->text(), "99999+");
        EXPECT_EQ(purse->drawNum()->text(), "99999+");

        openWithdrawal(figures);
        EXPECT_EQ(draw->bank()->money()->placeholder(), std::string("当前可提现") + row.amount + "元");
        EXPECT_EQ(typeAmount(row.fenAbove), "账户余额没有这么多钱哦");
        const bool pastTheBound = std::strtod(row.amount, nullptr) > 1000000;
        EXPECT_EQ(typeAmount("1000000.01"), pastTheBound ? "提现金额不能大于1000000元" : "账户余额没有这么多钱哦");
        ASSERT_FALSE(draw->submitItem() && draw->submitItem()->isEnabled());
        EXPECT_EQ(typeAmount(row.sent), "");
        EXPECT_EQ(submitWithdrawal(), row.sent);

        // Back on the purse, which asks again as it appears.
        Json after = figures;
        after["total_balance"] = row.balanceAfter;
        after["total_withdrawl_money"] = row.withdrawnAfter;
        after["withdrawInfo"] = {{"withdrawEnable", 1}};
        after["alipayWithdrawInfo"] = {{"withdrawEnable", 1}};
        peer.answer(kWalletInfoPath, 200, Json{{"code", 0}, {"info", after}}.dump());
        const auto shown = purse->wallet();
        purse->viewWillAppear(false);
        ASSERT_TRUE(runUntil([&] { return purse->wallet() != shown; }, 20));
        ui.settle();
        EXPECT_EQ(purse->accountNumLabel()->text(), row.balanceAfter);
        EXPECT_EQ(purse->accountWillReach()->text(), row.amount);
        EXPECT_EQ(purse->drawNum()->text(), "99999+");
        EXPECT_EQ(purse->drawBtn()->isEnabled(), std::strtod(row.balanceAfter, nullptr) > 0);
        EXPECT_EQ(*purse->wallet()->info->figure(purse->wallet()->info->total_withdrawl_money),
                  std::strtod(row.withdrawnAfter, nullptr));
    }
}

}  // namespace amounts_to_the_fen
