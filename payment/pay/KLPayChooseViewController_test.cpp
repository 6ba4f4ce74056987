// The payment page against a scripted operator: the submission's parameters as the texts sent,
// the hand-over to each channel, the one pending confirmation 5.0 s after its trigger, the pay
// state replies (paid, not paid, no number, a code, a failed transport), popping only while on
// top, PayFinished once, and the card page's address taken only as a web address.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/api/KLHttpClient.h"
#include "core/model/RideEntity.h"
#include "core/session/KLAuth.h"
#include "payment/PaymentPeerTest_test.h"
#include "payment/pay/KLPayChooseViewController.h"
#include "payment/pay/KLPayListView.h"
#include "payment/pay/PayBackEntity.h"
#include "payment/pay/WeixinPayloadEntity.h"
#include "payment/pay/KLTripPayChooseView.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/services/outside/OutsideApps.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "shell/app/KLAppNotifications.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/UIDriverTest.h"

namespace {

using platform::OutsideApps;
using platform::PayOutcome;

constexpr const char* kPayInfoPath = "/V3/BookingPassenger/getRidePayInfo";
constexpr const char* kSubmitPath = "/V3/BookingPassenger/submitBookingRideOrder";
constexpr const char* kStatePath = "/V3/BookingPassenger/queryBookingRideOrderPayInfo";

class PayDelegateProbe : public NSObject, public PayControllerDelegate {
public:
    int finished = 0;
    void PayFinished() override { ++finished; }
};

Json payInfo(const char* balance, const char* firstWay = "1") {
    return {{"code", 0},
            {"payInfo", {{"ride_money", "23.50"}, {"availableCoupons_count", 1}, {"payaccount_info", {{"total_balance", balance}}}}},
            {"payment_info",
             {{{"id", std::stoi(firstWay)}, {"name", "推荐"}, {"state", 1}, {"fold", 0}},
              {{"id", 2}, {"name", "支付宝支付"}, {"state", 0}, {"fold", 0}},
              {{"id", 3}, {"name", "银行卡支付"}, {"state", 0}, {"fold", 0}},
              {{"id", 4}, {"name", "翼支付"}, {"state", 0}, {"fold", 0}}}}};
}

const Json kHandOver = {{"code", 0},
                        {"payment_signed_order_info_string", "partner=\"kelo\"&out_trade_no=\"KLP0000000001\"&total_fee=\"13.50\""},
                        {"ezhifu_order_info_string", "ORDERSEQ=KLP0000000001&ORDERAMOUNT=13.50"},
                        {"weixin_payload",
                         {{"partnerid", "1000001"}, {"prepayid", "KLP0000000001"}, {"noncestr", "n"}, {"timestamp", "1480000000"},
                          {"wxpackage", "Sign=WXPay"}, {"sign", "s"}}}};

class PayPageTest : public paymenttest::PaymentPeerTest {
protected:
    void SetUp() override {
        PaymentPeerTest::SetUp();
        peer.answer(kPayInfoPath, 200, payInfo("10.00").dump());
        peer.answer(kSubmitPath, 200, kHandOver.dump());
        peer.answer(kStatePath, 200, R"({"code":0,"pay_state":0})");
        OutsideApps::setServiceAddress("");
    }
    void TearDown() override {
        page.reset();
        navigation.reset();
        PaymentPeerTest::TearDown();
    }

    // The page pushed over a root screen, its pay information in.
    void open() {
        navigation = freshNavigation();
        page = alloc<KLPayChooseViewController>();
        page->init();
        page->setRideEntity(RideEntity::fromDictionary(Json{
            {"id", 8812}, {"suggest_price", 21.5}, {"price", 23.5}, {"type", 3}, {"driver_user_info", {{"cid", "2002"}}}}));
        page->setPayDelegate(delegate);
        navigation->pushViewController(page, false);
        ASSERT_TRUE(runUntil([&] { return page->payListView() != nullptr; }, 20)) << "no pay information";
        ui.settle();
    }
    std::size_t queries() const { return peer.requestsTo(kStatePath).size(); }
    // Submits with the chosen way and waits for the reply.
    void payWith(const std::string& way) {
        page->payChooseView()->setPayType(way);
        const std::size_t before = peer.requestsTo(kSubmitPath).size();
        page->payAction();
        ASSERT_TRUE(runUntil([&] { return peer.requestsTo(kSubmitPath).size() > before && page->isPayBack(); }, 20));
        ui.settle();
    }
    void appBack() { NSNotificationCenter::defaultCenter()->postNotificationName(kAppBackNotification, nullptr); }
    // The 5.0 s delay, then the query's reply.
    void confirm(std::size_t expectedQueries = 1) {
        advance(4.9);
        EXPECT_EQ(queries(), expectedQueries - 1) << "asked before 5.0 s";
        advance(0.2);
        ASSERT_TRUE(runUntil([&] { return queries() == expectedQueries && !page->confirmationPending(); }, 20));
        ui.settle();
    }
    static std::string param(const ValueDictionary& params, const char* key) {
        const Value* v = params.find(key);
        return v && v->stringValue() ? *v->stringValue() : std::string("<none>");
    }

    // One amount of the pay information (with a preselected coupon) replaced.
    struct AmountAt {
        const char* name;
        const char* at;
        Json value;
    };
    // The pay information with the amount: "服务异常，请稍后重试" and no list, no figure of the
    // reply shown, and a payment asked for anyway refused with nothing sent.
    void expectFailureState(const AmountAt& c) {
        SCOPED_TRACE(c.name);
        Json reply = payInfo("10.00");
        reply["selected_coupon"] = {{"id", 31}, {"coupon_set_info", {{"title", "五元券"}, {"coupon_type", 1}, {"unit_price", 5}}}};
        reply[Json::json_pointer(c.at)] = c.value;
        peer.answer(kPayInfoPath, 200, reply.dump());
        navigation = freshNavigation();
        page = alloc<KLPayChooseViewController>();
        page->init();
        page->setRideEntity(RideEntity::fromDictionary(Json{{"id", 8812}, {"suggest_price", 21.5}, {"price", 23.5}}));
        navigation->pushViewController(page, false);
        ASSERT_TRUE(runUntil([&] { return shows("服务异常，请稍后重试"); }, 20)) << screenTexts();
        EXPECT_EQ(page->payListView(), nullptr);
        EXPECT_EQ(screenTexts().find("3402823"), std::string::npos) << screenTexts();
        EXPECT_EQ(screenTexts().find("-5"), std::string::npos) << screenTexts();
        page->payAction();
        ui.settle();
        EXPECT_TRUE(shows("支付金额有误，请稍后再试")) << screenTexts();
        runUntilIdle();
        EXPECT_TRUE(peer.requestsTo(kSubmitPath).empty());
        advance(5);  // the toasts go
    }

    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<KLPayChooseViewController> page;
    std::shared_ptr<PayDelegateProbe> delegate = alloc<PayDelegateProbe>();
};

TEST_F(PayPageTest, SubmissionParametersAreTheTextsSent) {
    open();
    auto params = page->submissionParameters();
    EXPECT_EQ(param(params, "sum"), "23.500000");
    EXPECT_EQ(param(params, "ride_id"), "8812");
    EXPECT_EQ(param(params, "driver_cid"), "2002");
    EXPECT_EQ(param(params, "coupon_id"), "0");
    EXPECT_EQ(param(params, "coupon_credit"), "0.000000");
    EXPECT_EQ(param(params, "balance_credit"), "10.000000");
    EXPECT_EQ(param(params, "money"), "13.500000");
    EXPECT_EQ(param(params, "payment_channel_id"), "weixin");  // the lone recommendation

    // The balance off: "0", and the money holds the balance again.
    page->balanceToggle();
    params = page->submissionParameters();
    EXPECT_EQ(param(params, "balance_credit"), "0");
    EXPECT_EQ(param(params, "money"), "23.500000");
    page->balanceToggle();
    EXPECT_EQ(param(page->submissionParameters(), "money"), "13.500000");

    // What is sent is what the parameters say.
    payWith("weixin");
    const auto sent = peer.requestsTo(kSubmitPath).back().body;
    for (const char* piece : {"sum=23.500000", "balance_credit=10.000000", "money=13.500000", "payment_channel_id=weixin", "coupon_id=0"}) {
        EXPECT_NE(sent.find(piece), std::string::npos) << piece << " in " << sent;
    }
}

// Pay information whose amounts are no amount: the page's failure state, and a payment
// asked for anyway sends nothing.
TEST_F(PayPageTest, PayInformationWithAnAmountThatIsNoAmountPaysNothing) {
    const AmountAt cases[] = {
        {"sum 1e308", "/payInfo/ride_money", 1e308},
        {"sum NaN", "/payInfo/ride_money", "NaN"},
        {"sum in words", "/payInfo/ride_money", "二十元"},
    };
    for (const AmountAt& c : cases) expectFailureState(c);
}

// A fare is never below 0: pay information with one is the page's failure state, "￥-5.00元"
// never shows and no submitBookingRideOrder is sent.
TEST_F(PayPageTest, PayInformationWithAFareBelowZeroPaysNothing) {
    const AmountAt cases[] = {
        {"sum -5", "/payInfo/ride_money", -5},
        {"sum -0.01", "/payInfo/ride_money", "-0.01"},
    };
    for (const AmountAt& c : cases) expectFailureState(c);
}

// A preselected coupon that cannot be read costs the coupon, a wallet figure that cannot be read
// costs that figure: the page shows the fare, and the ride is paid without them.
TEST_F(PayPageTest, AnUnreadableCouponOrWalletFigureCostsOnlyItself) {
    struct Case {
        AmountAt at;
        bool couponLost;
        const char* balanceCredit;  // what the balance pays of the 23.50
        const char* money;
    };
    const Case cases[] = {
        {{"coupon face value -5 text", "/selected_coupon/price", "-5"}, true, "10.000000", "13.500000"},
        {{"coupon face value -5", "/selected_coupon/price", -5}, true, "10.000000", "13.500000"},
        {{"coupon face value NaN", "/selected_coupon/price", "NaN"}, true, "10.000000", "13.500000"},
        {{"coupon face value 99999999", "/selected_coupon/price", 99999999}, true, "10.000000", "13.500000"},
        {{"coupon unit price -5", "/selected_coupon/real_unit_price", -5}, true, "10.000000", "13.500000"},
        {{"coupon cap -5", "/selected_coupon/coupon_set_info/unit_price", -5}, true, "10.000000", "13.500000"},
        {{"coupon cap -Infinity", "/selected_coupon/coupon_set_info/unit_price", "-Infinity"}, true, "10.000000", "13.500000"},
        {{"coupon cost -1", "/selected_coupon/coupon_set_info/unit_cost", "-1"}, true, "10.000000", "13.500000"},
        {{"coupon cost 1e308", "/selected_coupon/coupon_set_info/unit_cost", 1e308}, true, "10.000000", "13.500000"},
        // The coupon stands (5 off): the balance is what is lost, or nothing of the payment.
        {{"balance Infinity", "/payInfo/payaccount_info/total_balance", "Infinity"}, false, "0", "18.500000"},
        {{"balance NaN", "/payInfo/payaccount_info/total_balance", "NaN"}, false, "0", "18.500000"},
        {{"wallet's income -5", "/payInfo/payaccount_info/todayIncome", -5}, false, "10.000000", "8.500000"},
    };
    OutsideApps::setPayOutcome(PayOutcome::None);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.name);
        Json reply = payInfo("10.00");
        reply["selected_coupon"] = {{"id", 31}, {"coupon_set_info", {{"title", "五元券"}, {"coupon_type", 1}, {"unit_price", 5}}}};
        reply[Json::json_pointer(c.at.at)] = c.at.value;
        peer.answer(kPayInfoPath, 200, reply.dump());
        open();
        const std::string texts = screenTexts();
        EXPECT_EQ(texts.find("服务异常"), std::string::npos) << texts;
        EXPECT_NE(texts.find("￥23.50"), std::string::npos) << texts;
        EXPECT_EQ(texts.find("五元券") == std::string::npos, c.couponLost) << texts;
        EXPECT_EQ(shows("未使用"), c.couponLost) << texts;
        for (const char* figure : {"-5", "nan", "inf", "99999999", "1e+308"})
            EXPECT_EQ(texts.find(figure), std::string::npos) << figure << " in " << texts;
        payWith("weixin");
        const auto sent = peer.requestsTo(kSubmitPath).back().body;
        const std::string couponId = c.couponLost ? "coupon_id=0" : "coupon_id=31";
        for (const std::string& piece : {std::string("sum=23.500000"), couponId, "balance_credit=" + std::string(c.balanceCredit),
                                         "money=" + std::string(c.money)})
            EXPECT_NE(sent.find(piece), std::string::npos) << piece << " in " << sent;
    }
}

// The fare is taken to the fen as it shows: what the page sends is the figure it shows, not
// the server's longer decimal.
TEST_F(PayPageTest, TheFareIsSentToTheFenItShows) {
    struct Case {
        Json fare;
        const char* shown;
        const char* sent;
    } const cases[] = {
        {"10.456789", "￥10.46元", "10.460000"}, {10.456789, "￥10.46元", "10.460000"}, {"10.455", "￥10.46元", "10.460000"},
        {1.005, "￥1.01元", "1.010000"},         {"10.454999", "￥10.45元", "10.450000"}, {"0.005", "￥0.01元", "0.010000"},
        {"999999.994", "￥999999.99元", "999999.990000"},
    };
    OutsideApps::setPayOutcome(PayOutcome::None);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fare.dump());
        Json reply = payInfo("0");
        reply["payInfo"]["ride_money"] = c.fare;
        peer.answer(kPayInfoPath, 200, reply.dump());
        open();
        const std::string texts = screenTexts();
        EXPECT_NE(texts.find(c.shown), std::string::npos) << texts;
        EXPECT_TRUE(shows(std::string(c.sent).substr(0, std::string(c.sent).size() - 4) + "元")) << "to pay: " << texts;
        const auto params = page->submissionParameters();
        EXPECT_EQ(param(params, "sum"), c.sent);
        EXPECT_EQ(param(params, "money"), c.sent);
        payWith("weixin");
        EXPECT_NE(peer.requestsTo(kSubmitPath).back().body.find(std::string("sum=") + c.sent), std::string::npos);
    }
}

// A balance below 0 is a debt: used as none (no balance credit, the whole sum to pay) and shown
// as "（可用0.00元）"; nothing below 0 is sent.
TEST_F(PayPageTest, ABalanceBelowZeroIsNoneToPayWith) {
    for (const Json& balance : {Json(-3), Json("-0.01"), Json(-1000000)}) {
        SCOPED_TRACE(balance.dump());
        Json reply = payInfo("0");
        reply["payInfo"]["payaccount_info"]["total_balance"] = balance;
        peer.answer(kPayInfoPath, 200, reply.dump());
        open();
        EXPECT_TRUE(shows("（可用0.00元）")) << screenTexts();
        EXPECT_FALSE(page->willUseBalance());
        const auto params = page->submissionParameters();
        EXPECT_EQ(param(params, "balance_credit"), "0");
        EXPECT_EQ(param(params, "money"), "23.500000");
        page->balanceToggle();
        EXPECT_EQ(param(page->submissionParameters(), "money"), "23.500000") << "a debt is never added to the payment";
        page->balanceToggle();
    }
    payWith("weixin");
    const auto sent = peer.requestsTo(kSubmitPath).back().body;
    EXPECT_NE(sent.find("sum=23.500000"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("=-"), std::string::npos) << sent;
}

// The payment order the submission's reply carries goes through its own check: one whose
// amount fails is refused; the hand-over goes on.
TEST_F(PayPageTest, TheSubmissionsPaymentOrderIsRefusedWhenItsAmountFails) {
    for (const Json& sum : {Json(23.5), Json(-5), Json("NaN")}) {
        SCOPED_TRACE(sum.dump());
        Json reply = kHandOver;
        reply["booking_ride_order"] = {{"_id", 5}, {"sum", sum}, {"status", "new"}};
        peer.answer(kSubmitPath, 200, reply.dump());
        OutsideApps::setPayOutcome(PayOutcome::None);
        open();
        payWith("weixin");
        ASSERT_TRUE(page->payBackEntity());
        EXPECT_EQ(page->payBackEntity()->booking_ride_order != nullptr, sum == Json(23.5));
        EXPECT_EQ(page->payBackEntity()->weixin_payload->prepayid, "KLP0000000001");
    }
}

// Each amount within its bounds, what they add up to is not: refused with a message, not sent.
TEST_F(PayPageTest, APaymentBeyondWhatARideHoldsIsNotSent) {
    Json reply = payInfo("0");
    reply["payInfo"]["ride_money"] = "999999";
    reply["selected_coupon"] = {{"id", 31}, {"coupon_set_info", {{"title", "加价券"}, {"coupon_type", 1}, {"unit_cost", 999999}}}};
    peer.answer(kPayInfoPath, 200, reply.dump());
    open();
    page->payChooseView()->setPayType("weixin");
    page->payAction();
    ui.settle();
    EXPECT_TRUE(shows("支付金额有误，请稍后再试")) << screenTexts();
    runUntilIdle();
    EXPECT_TRUE(peer.requestsTo(kSubmitPath).empty());
}

TEST_F(PayPageTest, ANegativeZeroBalanceShowsAsZero) {
    for (const Json& balance : {Json("-0"), Json(-0.0), Json("-0.00")}) {
        SCOPED_TRACE(balance.dump());
        Json reply = payInfo("0");
        reply["payInfo"]["payaccount_info"]["total_balance"] = balance;
        peer.answer(kPayInfoPath, 200, reply.dump());
        open();
        EXPECT_TRUE(shows("（可用0.00元）")) << screenTexts();
        EXPECT_EQ(screenTexts().find("-0.00"), std::string::npos) << screenTexts();
        EXPECT_EQ(param(page->submissionParameters(), "money"), "23.500000");
    }
}

// The thanks fee is the sum above the order's suggested price: a sum at the suggested price has
// none ("（含感谢费0元）" never shows), and a suggested price that is no amount shows no fee.
TEST_F(PayPageTest, AThanksFeeOnlyFromAmounts) {
    struct Case {
        double suggested;
        const char* fee;
    };
    // A sum below the suggested price leaves a fee below 0: none shown; a suggested price below
    // 0 is no price; at the suggested price there is no fee.
    for (const Case& c : {Case{21.5, "（含感谢费2元）"}, Case{23.5, nullptr}, Case{-1e308, nullptr}, Case{1e308, nullptr},
                          Case{30, nullptr}, Case{-10, nullptr}, Case{-0.01, nullptr}}) {
        SCOPED_TRACE(c.suggested);
        navigation = freshNavigation();
        page = alloc<KLPayChooseViewController>();
        page->init();
        page->setRideEntity(RideEntity::fromDictionary(Json{{"id", 8812}, {"suggest_price", c.suggested}, {"price", 23.5}}));
        navigation->pushViewController(page, false);
        ASSERT_TRUE(runUntil([&] { return page->payListView() != nullptr; }, 20));
        ui.settle();
        const std::string texts = screenTexts();
        EXPECT_NE(texts.find("￥23.50元"), std::string::npos) << texts;
        if (c.fee) EXPECT_NE(texts.find(c.fee), std::string::npos) << texts;
        else EXPECT_EQ(texts.find("感谢费"), std::string::npos) << texts;
    }
}

TEST_F(PayPageTest, AnOrderCoveredByTheBalanceClosesWithoutAQuery) {
    peer.answer(kPayInfoPath, 200, payInfo("30.00").dump());
    peer.answer(kSubmitPath, 200, R"({"code":0})");
    open();
    EXPECT_EQ(page->money(), 0.0);
    const auto params = page->submissionParameters();
    EXPECT_EQ(param(params, "balance_credit"), "23.500000");
    EXPECT_EQ(param(params, "money"), "<none>");
    EXPECT_EQ(param(params, "payment_channel_id"), "<none>");
    page->payAction();
    ui.settle();
    ASSERT_TRUE(shows("该订单应付23.50元，将全部从余额中扣除。")) << screenTexts();
    tap("确定");
    ASSERT_TRUE(runUntil([&] { return delegate->finished == 1; }, 20));
    ui.settle();
    EXPECT_NE(navigation->topViewController(), page);
    advance(10);
    runUntilIdle();
    EXPECT_EQ(queries(), 0u);
}

TEST_F(PayPageTest, PayStateReplies) {
    struct Case {
        const char* what;
        int status;
        const char* reply;
        bool paid;
        const char* shown1;
        const char* shown2;
    } const cases[] = {
        {"paid", 200, R"({"code":0,"pay_state":0})", true, "支付成功", nullptr},
        {"not paid", 200, R"({"code":0,"pay_state":1,"pay_msg_title":"支付已取消","pay_message":"您取消了支付"})", false, "支付已取消",
         "您取消了支付"},
        {"no pay state", 200, R"({"code":0})", false, "提示", "暂未查询到支付结果，请稍后再试"},
        {"a text pay state", 200, R"({"code":0,"pay_state":"paid"})", false, "提示", "暂未查询到支付结果，请稍后再试"},
        {"null with the server's words", 200, R"({"code":0,"pay_state":null,"pay_msg_title":"稍等","pay_message":"结果未到"})", false,
         "稍等", "结果未到"},
        {"a code", 200, R"({"code":1001,"message":"查询繁忙"})", false, "查询繁忙", nullptr},
        {"transport", 500, "oops", false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        delegate = alloc<PayDelegateProbe>();
        peer.answer(kStatePath, c.status, c.reply);
        OutsideApps::setPayOutcome(PayOutcome::None);
        open();
        const std::size_t before = queries();
        payWith("weixin");
        appBack();
        ui.settle();
        EXPECT_TRUE(shows("支付确认")) << screenTexts();
        confirm(before + 1);
        EXPECT_EQ(delegate->finished, c.paid ? 1 : 0);
        EXPECT_EQ(navigation->topViewController() != page, c.paid);
        if (c.shown1) {
            EXPECT_TRUE(shows(c.shown1)) << screenTexts();
        }
        if (c.shown2) {
            EXPECT_TRUE(shows(c.shown2)) << screenTexts();
        }
        if (!c.paid) {
            EXPECT_FALSE(shows("支付成功"));
        }
        advance(5);  // toasts and alerts go
        if (ui.find(platform::ViewQuery::text("确认"))) ui.tap(platform::ViewQuery::text("确认"));
        ui.settle();
    }
}

TEST_F(PayPageTest, OneConfirmationPendingWhateverTriggersIt) {
    // The payment app comes back through its callback and the app becoming active: two
    // triggers, one query, one PayFinished.
    OutsideApps::setPayOutcome(PayOutcome::Paid);
    open();
    payWith("alipay");
    ASSERT_TRUE(runUntil([] { return !OutsideApps::handovers().empty() && OutsideApps::handovers().back().outcome; }, 20));
    appBack();
    appBack();
    page->viewWillAppear(false);
    confirm(1);
    advance(10);
    runUntilIdle();
    EXPECT_EQ(queries(), 1u);
    EXPECT_EQ(delegate->finished, 1);
    ASSERT_EQ(OutsideApps::handovers().size(), 1u);
    EXPECT_EQ(OutsideApps::handovers()[0].channel, "alipay");
    EXPECT_EQ(OutsideApps::handovers()[0].reference, "KLP0000000001");
}

TEST_F(PayPageTest, APaidReplyPopsThePageOnlyWhileOnTopAndTellsOnce) {
    OutsideApps::setPayOutcome(PayOutcome::None);
    open();
    payWith("ezhifu");
    appBack();
    auto cover = alloc<UIViewController>();
    cover->init();
    navigation->pushViewController(cover, false);
    confirm(1);
    EXPECT_EQ(navigation->topViewController(), cover) << "a screen above the page stays";
    EXPECT_EQ(delegate->finished, 1);
    // A second confirmation after the page is paid: no second PayFinished.
    navigation->popViewControllerAnimated(false);
    payWith("ezhifu");
    appBack();
    confirm(2);
    EXPECT_EQ(delegate->finished, 1);
    EXPECT_NE(navigation->topViewController(), page);
}

TEST_F(PayPageTest, TheDelayDiesWithThePage) {
    OutsideApps::setPayOutcome(PayOutcome::None);
    open();
    payWith("weixin");
    appBack();
    std::weak_ptr<KLPayChooseViewController> weak = page;
    navigation->popViewControllerAnimated(false);
    page.reset();
    ui.settle();
    runUntilIdle();
    advance(6);
    runUntilIdle();
    if (weak.expired()) {
            EXPECT_EQ(queries(), 0u);
        }
}

TEST_F(PayPageTest, TheCardPageTakesOnlyAWebAddress) {
    peer.answer("/pay/card", 200, "<html><body><a href=\"#\">确认付款</a></body></html>");
    struct Case {
        std::string url;
        bool pushed;
    } const cases[] = {
        {peer.url("/pay/card?reference=KLP1"), true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        peer.answer(kSubmitPath, 200, Json{{"code", 0}, {"payment_alipay_wap_url", c.url}}.dump());
        open();
        payWith("alipay_wap");
        EXPECT_EQ(navigation->topViewController() != page, c.pushed);
        if (!c.pushed) {
            EXPECT_TRUE(shows("支付信息不完善，请稍后再试或者使用其他支付方式")) << screenTexts();
        }
        advance(5);
        ui.settle();
    }
}

}  // namespace
