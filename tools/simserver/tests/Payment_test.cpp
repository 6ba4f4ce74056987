// The payment paths: money texts read to the cent, the pay information of a ride, the
// submission's refusals, idempotent pay, provider notices (repeated, late, for a replaced
// order), the pay state, the wallet view summed from the ledger, coupons and codes.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <tuple>

#include "platform/foundation/crypto/Crypto.h"
#include "tools/simserver/payment/PaymentWorld.h"
#include "tools/simserver/tests/SimFixture.h"

namespace simtest {
namespace {

using Json = nlohmann::json;
using simserver::payment::parseCents;

TEST(PaymentMoney, TextsAreReadToTheCentWithoutAFloat) {
    // An empty optional means the text must be refused. The third decimal decides the rounding:
    // 23.455 gives 2346 and 23.454999 gives 2345, with nothing carried up from the later digits. A
    // sign is refused even on "-0.00", which figureCents() accepts in the next test.
    struct Case {
        const char* text;
        std::optional<std::int64_t> cents;
    } const cases[] = {
        {"23.500000", 2350}, {"23.450001", 2345}, {"23.455", 2346}, {"23.454999", 2345}, {"0.005", 1},
        {"0.004999", 0},     {"10", 1000},        {"10.", 1000},    {".5", 50},          {"0", 0},
        {"3.4", 340},        {"", std::nullopt},  {"-1", std::nullopt}, {"-0.00", std::nullopt}, {"1e3", std::nullopt},
        {"nan", std::nullopt}, {"inf", std::nullopt}, {".", std::nullopt}, {"1.2.3", std::nullopt}, {" 1", std::nullopt},
        {"1,5", std::nullopt}, {"+1", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseCents(c.text), c.cents) << c.text;
    // Cents turn back into text with two decimals, so 5 needs a leading zero and a padded
    // fraction.
    EXPECT_EQ(simserver::payment::yuanText(2350), "23.50");
    EXPECT_EQ(simserver::payment::yuanText(-1000), "-10.00");
    EXPECT_EQ(simserver::payment::yuanText(5), "0.05");
    EXPECT_EQ(simserver::payment::rideCents(Json(23.5)), 2350);
    // The sum is slightly above 0.3 as a double and must still come out as 30 cents.
    EXPECT_EQ(simserver::payment::rideCents(Json(0.1 + 0.2)), 30);
}

// A figure a scenario or the control interface gives: a text or a number; only a balance may
// be a debt.
TEST(PaymentMoney, FiguresAreTextsOrNumbersAndOnlyADebtMayBeNegative) {
    using simserver::payment::figureCents;
    // Numbers are whole yuan, so -5 means -500 cents. Minus zero is no debt and passes without the
    // flag. A boolean, a null and an array are refused for their kind, and 1e300 because no 64-bit
    // count of cents can hold it.
    struct Case {
        Json value;
        bool mayBeNegative;
        std::optional<std::int64_t> cents;
    } const cases[] = {
        {"-5.00", true, -500},     {"-5.00", false, std::nullopt}, {Json(-5), true, -500},  {Json(-5), false, std::nullopt},
        {Json(-7.5), true, -750},  {"12.345", false, 1235},        {Json(0.1), false, 10},  {"-0.00", false, 0},
        {"-", true, std::nullopt}, {"--5", true, std::nullopt},    {"+5", true, std::nullopt}, {"- 5", true, std::nullopt},
        {"abc", true, std::nullopt}, {Json(true), true, std::nullopt}, {Json(), true, std::nullopt},
        {Json::array({5}), true, std::nullopt}, {Json(1e300), true, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(figureCents(c.value, c.mayBeNegative), c.cents) << c.value.dump() << " " << c.mayBeNegative;
}

TEST(PaymentMoney, CouponCreditFollowsTheClientsRuleInCents) {
    using simserver::payment::CouponSet;
    // Prices are in cents. The percentage is the share still to be paid, so 80 on 2300 gives a
    // credit of 460.
    auto set = [](int type, std::int64_t price, int discountPct) {
        CouponSet s;
        s.couponType = type;
        s.unitPrice = price;
        s.discountPct = discountPct;
        return s;
    };
    // The credit is rounded to a tenth of a yuan and then capped. For type 1 the fare is the cap;
    // for the others it is the coupon's own price. At 85 percent, 2300 * 15 / 100 = 345 rounds to
    // 350, while at 50 percent 1150 comes down to the 300 of the coupon.
    struct Case {
        CouponSet set;
        std::int64_t suggest;
        std::int64_t credit;
    } const cases[] = {
        {set(1, 25, 0), 1000, 30},   // 0.25 rounds half away from zero to 0.3
        {set(1, 500, 0), 300, 300},  // capped at the price
        {set(2, 800, 85), 2300, 350},  // exactly 3.45: the server rounds up, the client's float may give 3.4
        {set(2, 800, 80), 2300, 460},
        {set(3, 800, 80), 2300, 460},  // any other type is a discount
        {set(2, 300, 50), 2300, 300},  // capped at the unit price
    };
    // All expected credits are whole multiples of ten cents, the client's smallest step.
    for (const Case& c : cases) EXPECT_EQ(simserver::payment::couponCredit(c.set, c.suggest), c.credit);
}

// Gives each payment test a logged-in passenger and the ids of both sides of the ride. The helpers
// wrap the requests the tests repeat, so that a test shows only the figures it is about. The
// expected amounts build on the starting data, a passenger with 10.00 and a driver with 86.50, so
// changing that data changes the numbers in nearly every test.
class PaymentTest : public SimFixture {
protected:
    void SetUp() override {
        // The base fixture has to be ready before the logins, which already talk to the server.
        SimFixture::SetUp();
        passenger_ = logIn("13800000001", "abc123");
        passengerCid_ = passenger_->post("/User/userInfoGet", {})["userinfo"].value("cid", "");
        // This login serves only to learn the driver's id. Tests that act as the driver log in
        // again and keep that client.
        driverCid_ = logIn("13800000002", "abc123").post("/User/userInfoGet", {})["userinfo"].value("cid", "");
    }

    // The parts must add up to the sum: 23.50 = 3.00 coupon + 10.00 balance + 10.50 money. The
    // user id has to stay first, because the refusal test replaces it by position.
    Params submission(const std::string& ride, const std::string& sum, const std::string& couponId, const std::string& credit,
                      const std::string& balance, const std::string& money = {}, const std::string& channel = {}) {
        Params p = {{"user_cid", passengerCid_}, {"ride_id", ride}, {"driver_cid", driverCid_}, {"sum", sum},
                    {"coupon_id", couponId},    {"coupon_credit", credit}, {"balance_credit", balance}};
        // Money and channel go together. An order that the balance covers in full names neither of
        // them.
        if (!money.empty()) {
            p.push_back({"money", money});
            p.push_back({"payment_channel_id", channel});
        }
        return p;
    }
    Json payInfo(const std::string& ride = "8812") {
        return passenger_->post("V3/BookingPassenger/getRidePayInfo", {{"user_cid", passengerCid_}, {"ride_id", ride}});
    }
    // In the reply, pay_state is 0 once the order is paid and 1 while it is not, which includes a
    // cancelled one.
    Json payState(const std::string& ride = "8812") {
        return passenger_->post("V3/BookingPassenger/queryBookingRideOrderPayInfo",
                               {{"user_cid", passengerCid_}, {"ride_id", ride}, {"request_type", "2"}});
    }
    Json walletInfo(OperatorClient& c) { return c.post("V3/User/getUserPayaccountInfo", {})["info"]; }
    // Sent unsigned, as a provider's message and not the client's. The channel is fixed to weixin
    // even when a test reports on an alipay or ezhifu order; the order is found by its reference.
    Json notice(const std::string& reference, const std::string& outcome) {
        return postJson(apiPort(), "/provider/notify", {{"channel", "weixin"}, {"reference", reference}, {"outcome", outcome}});
    }
    // Returns the id of the coupon the server preselects, or 0 when the entry has no id. In a
    // submission, "0" means that no coupon is used.
    std::int64_t couponId() { return payInfo()["selected_coupon"].value("id", std::int64_t(0)); }

    // Optional because OperatorClient has no default constructor and can be made only once SetUp()
    // can log in.
    std::optional<OperatorClient> passenger_;
    std::string passengerCid_;
    std::string driverCid_;
};

TEST_F(PaymentTest, PayInformationOfTheScenarioRide) {
    const Json info = payInfo();
    // The whole reply is printed on failure, and the test stops here, since the figures below
    // would mean nothing.
    ASSERT_EQ(info["code"], 0) << info.dump();
    EXPECT_EQ(info["payInfo"]["ride_money"], "23.50");
    EXPECT_EQ(info["payInfo"]["payaccount_info"]["total_balance"], "10.00");
    EXPECT_EQ(info["payInfo"]["availableCoupons_count"], 1);  // the expired one does not count
    EXPECT_EQ(info["selected_coupon"]["coupon_set_info"]["unit_price"], "3.00");
    // The size is asserted first so that reading entry 0 below is valid.
    ASSERT_EQ(info["payment_info"].size(), 4u);
    EXPECT_EQ(info["payment_info"][0]["state"], 1);
    // Someone else's ride, a ride not awaiting payment.
    OperatorClient other = logIn("13800000003", "abc123");
    // The two codes differ on purpose: 216 is for a ride that belongs to somebody else, 215 for
    // one that can't be paid.
    EXPECT_EQ(other.post("V3/BookingPassenger/getRidePayInfo", {{"ride_id", "8812"}})["code"], 216);
    EXPECT_EQ(payInfo("99999")["code"], 215);
}

TEST_F(PaymentTest, SubmissionRefusals) {
    // Read before the table is built, because the credit cases need a real coupon: their refusal
    // must come from the amount and not from an unknown id.
    const std::string coupon = std::to_string(couponId());
    // In most rows the parts still add up to the sum, so that only the named mistake can cause the
    // refusal: 3.10 + 20.40 and 2.80 + 20.70 both make 23.50. The balance row asks for 12.00 where
    // 10.00 is held. "Money not the rest" is the row that breaks the addition itself, with 10.00 +
    // 13.00.
    struct Case {
        const char* what;
        Params params;
        int code;
    } const cases[] = {
        {"another user's cid", [&] { auto p = submission("8812", "23.500000", "0", "0", "0", "23.500000", "weixin"); p[0].second = "x"; return p; }(), 216},
        {"a wrong sum", submission("8812", "23.400000", "0", "0", "0", "23.400000", "weixin"), 215},
        {"a negative sum", submission("8812", "-23.5", "0", "0", "0", "23.500000", "weixin"), 215},
        {"an exponent", submission("8812", "2.35e1", "0", "0", "0", "23.500000", "weixin"), 215},
        {"nan money", submission("8812", "23.500000", "0", "0", "0", "nan", "weixin"), 215},
        {"a credit without coupon", submission("8812", "23.500000", "0", "3.000000", "0", "20.500000", "weixin"), 215},
        {"a credit above the rule", submission("8812", "23.500000", coupon, "3.100000", "0", "20.400000", "weixin"), 215},
        {"a credit far below", submission("8812", "23.500000", coupon, "2.800000", "0", "20.700000", "weixin"), 215},
        {"an unknown coupon", submission("8812", "23.500000", "424242", "3.000000", "0", "20.500000", "weixin"), 215},
        {"more balance than held", submission("8812", "23.500000", "0", "0", "12.000000", "11.500000", "weixin"), 215},
        {"money not the rest", submission("8812", "23.500000", "0", "0", "10.000000", "13.000000", "weixin"), 215},
        {"an unknown way", submission("8812", "23.500000", "0", "0", "0", "23.500000", "paypal"), 215},
        {"money left without a way", submission("8812", "23.500000", "0", "0", "10.000000"), 215},
    };
    // None of these may leave an order or a hold behind, since the accepted submission after the
    // loop needs the coupon and the full 10.00.
    for (const Case& c : cases) {
        EXPECT_EQ(passenger_->post("V3/BookingPassenger/submitBookingRideOrder", c.params)["code"], c.code) << c.what;
    }
    // Within a cent of the rest is the client's float, and fine.
    EXPECT_EQ(passenger_->post("V3/BookingPassenger/submitBookingRideOrder",
                              submission("8812", "23.500000", coupon, "3.000000", "10.000000", "10.509999", "weixin"))["code"],
              0);
}

TEST_F(PaymentTest, PaidThroughAChannelOnceWhateverTheNoticesSay) {
    // Uses all three sources at once: 3.00 + 10.00 + 10.50 = 23.50.
    const Params p = submission("8812", "23.500000", std::to_string(couponId()), "3.000000", "10.000000", "10.500000", "weixin");
    const Json first = passenger_->post("V3/BookingPassenger/submitBookingRideOrder", p);
    ASSERT_EQ(first["code"], 0) << first.dump();
    // For weixin the prepay id is the reference that the notices have to name.
    const std::string reference = first["weixin_payload"].value("prepayid", "");
    // An empty reference would turn every notice below into one for an unknown order.
    ASSERT_FALSE(reference.empty());
    // The same request again: the same order.
    EXPECT_EQ(passenger_->post("V3/BookingPassenger/submitBookingRideOrder", p)["weixin_payload"]["prepayid"], reference);
    // Held: the balance is not available twice, the coupon is not offered for another ride.
    EXPECT_EQ(walletInfo(*passenger_)["total_balance"], "0.00");
    // Submitting alone doesn't pay the ride: the balance is held, but the channel's money is still
    // to come.
    EXPECT_EQ(payState()["pay_state"], 1);

    // The first paid notice books the order, and after it neither a repeat nor a cancellation
    // changes anything. Both still answer normally, as providers may send a notice more than once.
    // An unknown reference and an unknown outcome are refused with 215.
    EXPECT_EQ(notice(reference, "paid")["code"], 0);
    EXPECT_EQ(notice(reference, "paid")["message"], "unchanged");
    EXPECT_EQ(notice(reference, "cancelled")["message"], "unchanged");
    EXPECT_EQ(notice("KLP-nothing", "paid")["code"], 215);
    EXPECT_EQ(notice(reference, "refunded")["code"], 215);

    EXPECT_EQ(payState()["pay_state"], 0);
    const Json w = walletInfo(*passenger_);
    // The hold has become a payment, so the balance stays at zero and isn't charged a second time.
    EXPECT_EQ(w["total_balance"], "0.00");
    // Counts only the 10.00 taken from the balance, not the 10.50 that went through the channel.
    EXPECT_EQ(w["total_payout"], "10.00");
    const Json state = postJson(apiPort(), "/__sim/paystate", {{"ride", 8812}});
    EXPECT_EQ(state["status"], "paid");
    // Two paid notices were sent, but only one payment may be recorded.
    EXPECT_EQ(state["payments"], 1);
    // Paid: the same request answers the order, other figures are refused.
    EXPECT_EQ(passenger_->post("V3/BookingPassenger/submitBookingRideOrder", p)["code"], 0);
    // These figures are valid in themselves (23.50 with no coupon or balance), so the refusal
    // comes from the ride being paid already.
    EXPECT_EQ(passenger_->post("V3/BookingPassenger/submitBookingRideOrder",
                              submission("8812", "23.500000", "0", "0", "0", "23.500000", "alipay"))["code"],
              215);
}

TEST_F(PaymentTest, ReplacedOrdersReleaseTheirHoldsAndLateMoneyIsRefunded) {
    // Holds the full 10.00 and leaves 13.50 to alipay.
    const Json first = passenger_->post("V3/BookingPassenger/submitBookingRideOrder",
                                       submission("8812", "23.500000", "0", "0", "10.000000", "13.500000", "alipay"));
    ASSERT_EQ(first["code"], 0);
    const std::string firstRef = first["booking_ride_order"].value("reference", "");
    // The reference is looked for inside the signed text, because that text is what the app hands
    // to the provider.
    EXPECT_NE(first.value("payment_signed_order_info_string", "").find(firstRef), std::string::npos);
    // A different split for the same ride replaces the first order: its 10.00 hold is released and
    // 5.00 is held in its place.
    const Json second = passenger_->post("V3/BookingPassenger/submitBookingRideOrder",
                                        submission("8812", "23.500000", "0", "0", "5.000000", "18.500000", "ezhifu"));
    ASSERT_EQ(second["code"], 0) << second.dump();
    const std::string secondRef = second["booking_ride_order"].value("reference", "");
    EXPECT_NE(second.value("ezhifu_order_info_string", "").find(secondRef), std::string::npos);
    EXPECT_EQ(walletInfo(*passenger_)["total_balance"], "5.00");  // only the new hold

    // The provider took money for the replaced order: it comes back to the balance, once.
    EXPECT_EQ(notice(firstRef, "paid")["message"], "refunded");
    EXPECT_EQ(notice(firstRef, "paid")["message"], "unchanged");
    // The late 13.50 is added to the free 5.00. The repeated notice above must not add it again.
    EXPECT_EQ(walletInfo(*passenger_)["total_balance"], "18.50");
    // A cancelled hand-over lets the holds go and says why.
    EXPECT_EQ(notice(secondRef, "cancelled")["message"], "applied");
    // The state is still unpaid, but the title now tells the passenger about the cancellation.
    const Json state = payState();
    EXPECT_EQ(state["pay_state"], 1);
    EXPECT_EQ(state["pay_msg_title"], "支付已取消");
    // The released 5.00 joins the 18.50.
    EXPECT_EQ(walletInfo(*passenger_)["total_balance"], "23.50");
    // A late paid notice after the cancellation still books, the holds being free.
    EXPECT_EQ(notice(secondRef, "paid")["message"], "applied");
    EXPECT_EQ(payState()["pay_state"], 0);
    // Booking takes the 5.00 part again, 23.50 - 5.00, although its hold had been given up.
    EXPECT_EQ(walletInfo(*passenger_)["total_balance"], "18.50");
}

TEST_F(PaymentTest, AnOrderCoveredByTheBalanceIsBookedAtOnce) {
    // Sets the balance to a figure of its own, so the 15.00 expected below is plainly 20.00 -
    // 5.00.
    ASSERT_EQ(postJson(apiPort(), "/__sim/wallet", {{"phone", "13800000001"}, {"field", "total_balance"}, {"amount", "20.00"}})["code"], 0);
    // No money or channel is sent, so there is no provider to wait for and no notice follows.
    const Json reply = passenger_->post("V3/BookingPassenger/submitBookingRideOrder",
                                       submission("8813", "5.000000", "0", "0", "5.000000"));
    ASSERT_EQ(reply["code"], 0) << reply.dump();
    EXPECT_EQ(reply["booking_ride_order"]["state"], "paid");
    EXPECT_EQ(walletInfo(*passenger_)["total_balance"], "15.00");
    EXPECT_EQ(payState("8813")["pay_state"], 0);
    // Without a field and an amount, the same control path only reports the ledger.
    const Json ledger = postJson(apiPort(), "/__sim/wallet", {{"phone", "13800000001"}});
    // The payment is the newest entry and stands last, with a minus sign because it leaves the
    // wallet.
    EXPECT_EQ(ledger["entries"].back()["amount"], "-5.00");
}

TEST_F(PaymentTest, CouponsListedByUseAndAddedByCode) {
    // Both coupons are listed for the ride, the expired one included but not usable. The pay
    // information, in contrast, counts only the usable one.
    Json page = passenger_->post("V3/Menu/getMyCouponsInfo", {{"page", "1"}, {"page_size", "20"}, {"ride_id", "8812"}});
    ASSERT_EQ(page["code"], 0);
    ASSERT_EQ(page["total_count"], 2);
    EXPECT_EQ(page["list"][0]["enable"], 1);
    EXPECT_EQ(page["list"][1]["enable"], 0);  // expired
    const Json added = passenger_->post("V3/User/addCoupon", {{"coupon_code", "KELO2016"}});
    ASSERT_EQ(added["code"], 0) << added.dump();
    // Worth more than the 3.00 coupon held so far, which is what makes the preselection change at
    // the end.
    EXPECT_EQ(added["info"]["coupon_set_info"]["unit_price"], "5.00");
    // A code can be redeemed only once, even by the user who already has its coupon.
    EXPECT_EQ(passenger_->post("V3/User/addCoupon", {{"coupon_code", "KELO2016"}})["code"], 215);  // taken
    EXPECT_EQ(passenger_->post("V3/User/addCoupon", {{"coupon_code", "NOPE"}})["code"], 215);
    page = passenger_->post("V3/Menu/getMyCouponsInfo", {{"page", "1"}, {"page_size", "20"}});
    EXPECT_EQ(page["total_count"], 3);
    EXPECT_EQ(page["list"][0]["id"], added["info"]["id"]);  // newest first
    // The new, larger coupon is now the one preselected.
    EXPECT_EQ(payInfo()["selected_coupon"]["id"], added["info"]["id"]);
}

TEST_F(PaymentTest, WalletViewIsTheLedgerInTheUserRecordToo) {
    OperatorClient driver = logIn("13800000002", "abc123");
    const Json w = walletInfo(driver);
    EXPECT_EQ(w["total_balance"], "86.50");
    // This income is still to arrive. It isn't part of the 86.50, which the withdrawal test
    // confirms by leaving it out of the history.
    EXPECT_EQ(w["billing_income"], "23.50");
    EXPECT_EQ(w["withdrawInfo"]["withdrawEnable"], 1);
    EXPECT_EQ(w["alipayWithdrawInfo"]["alipay_account_name"], "13800000002");
    // The user record must show the same balance as the wallet request, as both come from the
    // ledger.
    EXPECT_EQ(driver.post("/User/userInfoGet", {})["userinfo"]["payaccount_info"]["total_balance"], "86.50");
    // A figure set by the control interface is an adjusting entry.
    ASSERT_EQ(postJson(apiPort(), "/__sim/wallet", {{"phone", "13800000002"}, {"field", "todayIncome"}, {"amount", "12.50"}})["code"], 0);
    const Json after = walletInfo(driver);
    // Today's income stood at zero, so the adjusting entry is the full 12.50 and raises the
    // balance as well: 86.50 + 12.50 = 99.00.
    EXPECT_EQ(after["todayIncome"], "12.50");
    EXPECT_EQ(after["total_balance"], "99.00");
}

// A wallet past a million: each figure the control sets is the record's, to the fen, and a
// withdrawal from such a balance moves the balance and the withdrawn total by the same fen.
TEST_F(PaymentTest, WalletFiguresPastAMillion) {
    OperatorClient driver = logIn("13800000002", "abc123");
    // The amounts lie on both sides of a million and go well beyond it, where a short floating
    // format would lose the last digits. Comparing texts shows a change of a single fen.
    for (const char* amount : {"999999.99", "1000000.00", "1000000.01", "12345678.90"}) {
        for (const char* field : {"total_balance", "billing_income", "todayIncome", "as_driver_sum_income", "total_withdrawl_money"}) {
            SCOPED_TRACE(std::string(field) + " " + amount);
            ASSERT_EQ(postJson(apiPort(), "/__sim/wallet", {{"phone", "13800000002"}, {"field", field}, {"amount", amount}})["code"], 0);
            // Read back directly after each setting, because setting one figure can move another,
            // as today's income moves the balance.
            EXPECT_EQ(walletInfo(driver)[field], amount);
        }
    }
    // The loop has shifted the balance by now, so it is set again to give the withdrawal a known
    // start.
    ASSERT_EQ(postJson(apiPort(), "/__sim/wallet", {{"phone", "13800000002"}, {"field", "total_balance"}, {"amount", "12345678.90"}})["code"], 0);
    const Json before = walletInfo(driver);
    const Json reply = driver.post("V3/Menu/submitWithdrawalRequest", {{"user_cid", driverCid_}, {"bank_cid", "2"}, {"subbank_city", "北京"},
                                                                       {"bank_no", "6222020200112233445"}, {"account_name", "李四海"},
                                                                       {"money", "1000000.00"}});
    ASSERT_EQ(reply["code"], 0) << reply.dump();
    const Json after = walletInfo(driver);
    // 12345678.90 - 1000000.00.
    EXPECT_EQ(after["total_balance"], "11345678.90");
    // The loop left this total at 12345678.90, and the withdrawal adds 1000000.00 to it.
    EXPECT_EQ(after["total_withdrawl_money"], "13345678.90") << before.dump();
    // Taking money out must not change what the driver has earned.
    EXPECT_EQ(after["as_driver_sum_income"], before["as_driver_sum_income"]);
}

TEST_F(PaymentTest, AFareReachesTheDriverOnTheNextServerDay) {
    // Ride 8813 is paid wholly from the balance, so it counts as paid without a notice.
    ASSERT_EQ(passenger_->post("V3/BookingPassenger/submitBookingRideOrder", submission("8813", "5.000000", "0", "0", "5.000000"))["code"], 0);
    ASSERT_EQ(postJson(apiPort(), "/__sim/fare", {{"ride", 8813}})["code"], 0);
    // The second call succeeds too but must not credit the fare again.
    ASSERT_EQ(postJson(apiPort(), "/__sim/fare", {{"ride", 8813}})["code"], 0);  // once only
    OperatorClient driver = logIn("13800000002", "abc123");
    // The 23.50 already on its way plus one fare of 5.00; a double credit would show 33.50.
    EXPECT_EQ(walletInfo(driver)["billing_income"], "28.50");
    // A ride that hasn't been paid has no fare to pass on.
    EXPECT_EQ(postJson(apiPort(), "/__sim/fare", {{"ride", 8812}})["code"], 215);  // not paid
}


TEST_F(PaymentTest, WithdrawalsByTheirRulesIntoTheLedger) {
    OperatorClient driver = logIn("13800000002", "abc123");
    // The defaults form a valid request, so each case below changes only the argument it is about.
    auto bank = [&](const std::string& money, const std::string& card = "6222020200112233445", const std::string& name = "李四海",
                    const std::string& bankCid = "2") {
        return driver.post("V3/Menu/submitWithdrawalRequest", {{"user_cid", driverCid_}, {"bank_cid", bankCid}, {"subbank_city", "北京"},
                                                               {"bank_no", card}, {"account_name", name}, {"money", money}});
    };
    auto alipay = [&](const std::string& money, const std::string& account, const std::string& name = "李四海") {
        return driver.post("V3/Menu/submitAlipayWithdrawalRequest",
                           {{"user_cid", driverCid_}, {"money", money}, {"alipay_account_name", account}, {"account_name", name}});
    };
    // The requests are sent while this table is being filled, in the order of the rows, so the
    // loop only checks stored replies. The amounts sit right at the limits: 9.99 is one fen below
    // the driver's minimum, and 86.51 one fen above the balance. The short card has 15 digits
    // where the valid one has 19.
    struct Case {
        const char* what;
        Json reply;
        int code;
    } const cases[] = {
        {"below 10 for a certified driver", bank("9.99"), 215},
        {"above the balance", bank("86.51"), 215},
        {"a negative amount", bank("-20"), 215},
        {"a short card", bank("20.00", "622202020011223"), 215},
        {"a card with letters", bank("20.00", "6222020200112233ab"), 215},
        {"an unlisted bank", bank("20.00", "6222020200112233445", "李四海", "99"), 215},
        {"another name while locked", bank("20.00", "6222020200112233445", "王五"), 215},
        {"a name over 100 bytes", bank("20.00", "6222020200112233445", std::string(51, 'x') + "李李李李李李李李李李李李李李李李李李李李李李李李李"), 215},
        {"a wallet account neither phone nor mail", alipay("20.00", "12345"), 215},
        {"a mail without domain", alipay("20.00", "li@"), 215},
    };
    for (const Case& c : cases) EXPECT_EQ(c.reply["code"], c.code) << c.what << ": " << c.reply.dump();
    // A whole number without decimals is a valid amount.
    const Json ok = bank("20");
    ASSERT_EQ(ok["code"], 0) << ok.dump();
    // The success message has to contain a line break.
    EXPECT_NE(ok.value("suc_message", "").find('\n'), std::string::npos);
    ASSERT_EQ(alipay("10.00", "li.sihai@example.com")["code"], 0);
    const Json w = walletInfo(driver);
    // 86.50 - 20.00 - 10.00, which also shows that none of the refused requests took money.
    EXPECT_EQ(w["total_balance"], "56.50");
    // The two withdrawals add 30.00 to the 1200.00 withdrawn earlier.
    EXPECT_EQ(w["total_withdrawl_money"], "1230.00");
    // The account used last replaces the phone number that was stored before.
    EXPECT_EQ(w["alipayWithdrawInfo"]["alipay_account_name"], "li.sihai@example.com");
    // A passenger may take 1 yuan; the refusal of a disabled account is its own message.
    EXPECT_EQ(passenger_->post("V3/Menu/submitAlipayWithdrawalRequest",
                               {{"money", "1.00"}, {"alipay_account_name", "13800000001"}, {"account_name", "小王"}})["code"],
              0);
    // One fen below the passenger's minimum. About 9.00 is still in the wallet, so the refusal
    // isn't for lack of money.
    EXPECT_EQ(passenger_->post("V3/Menu/submitAlipayWithdrawalRequest",
                               {{"money", "0.99"}, {"alipay_account_name", "13800000001"}, {"account_name", "小王"}})["code"],
              215);

    // The history, newest first, by filter.
    Json page = driver.post("V3/Menu/getMyAccountInfo", {{"filter_by", "withdraw"}, {"page", "1"}, {"page_size", "20"}});
    ASSERT_EQ(page["code"], 0);
    ASSERT_EQ(page["total_count"], 2);
    EXPECT_EQ(page["user_payaccount_his_list"][0]["sub_change_type"], "withdraw");
    // The alipay withdrawal came second and is therefore listed first. Amounts in the history are
    // JSON numbers, unlike the texts of the wallet view.
    EXPECT_EQ(page["user_payaccount_his_list"][0]["driver_balance_change"], -10.0);
    EXPECT_EQ(page["user_payaccount_his_list"][1]["driver_balance_change"], -20.0);
    page = driver.post("V3/Menu/getMyAccountInfo", {{"filter_by", "all"}, {"page", "1"}, {"page_size", "20"}});
    EXPECT_EQ(page["total_count"], 3);  // the opening balance and the two; the income to arrive is not there yet
    // A known filter with no matching entries gives an empty result, while the unknown one on the
    // next line is refused.
    EXPECT_EQ(driver.post("V3/Menu/getMyAccountInfo", {{"filter_by", "income"}, {"page", "1"}})["total_count"], 0);
    EXPECT_EQ(driver.post("V3/Menu/getMyAccountInfo", {{"filter_by", "mine"}, {"page", "1"}})["code"], 215);

    const Json banksReply = driver.post("V3/Common/getBankList", {});
    ASSERT_EQ(banksReply["list"].size(), 3u);
    // rfind() with position 0 tests only the beginning of the address, because the port isn't
    // known in advance.
    EXPECT_EQ(banksReply["list"][0]["logo_image_url"].get<std::string>().rfind("http://127.0.0.1:", 0), 0u);
}

// The wallet answers each withdrawal account as an operator would: open to anyone with money
// (a new account to fill in, the name editable), closed with the reason otherwise, and a
// withdrawal from a closed account is refused with the same words.
TEST_F(PaymentTest, WithdrawingIsOpenWithMoneyAndOtherwiseSaysWhy) {
    // Builds one user of the scenario. Only the phone and the wallet differ, so a different
    // outcome must come from the wallet.
    auto user = [](const std::string& phone, Json wallet) {
        return Json{{"phone", phone}, {"password", "abc123"}, {"role", 1}, {"wallet", std::move(wallet)}};
    };
    // One pair holds the same debt once as text and once as a number, and both must lead to the
    // same answer. In the last two users only one of the accounts is closed, first with a message
    // and then with an empty one.
    ASSERT_EQ(postJson(apiPort(), "/__sim/scenario",
                       {{"users",
                         {user("13800000071", {{"total_balance", "10.00"}}), user("13800000072", {{"total_balance", "-5.00"}}),
                          user("13800000073", {{"total_balance", -5}}), user("13800000074", {{"total_balance", "0.00"}}),
                          user("13800000075", {{"total_balance", "20.00"}, {"bank_account", {{"withdrawEnable", 0}, {"message", "账户审核中"}}}}),
                          user("13800000076", {{"total_balance", "20.00"}, {"alipay_account", {{"withdrawEnable", 0}, {"message", ""}}}})}}})["code"],
              0);
    // Lists what each wallet should answer for both accounts. A debt names its amount, a zero
    // balance has its own words, and a message given by the scenario is passed on as it is. The
    // empty message is replaced by a general text that sends the user to customer service.
    struct Case {
        const char* phone;
        const char* balance;
        int bankEnable;
        std::string bankMessage;
        int alipayEnable;
        std::string alipayMessage;
    } const cases[] = {
        {"13800000071", "10.00", 1, "", 1, ""},
        {"13800000072", "-5.00", 0, "您有5.00元欠款未结清，暂不能提现", 0, "您有5.00元欠款未结清，暂不能提现"},
        {"13800000073", "-5.00", 0, "您有5.00元欠款未结清，暂不能提现", 0, "您有5.00元欠款未结清，暂不能提现"},
        {"13800000074", "0.00", 0, "账户余额为0，暂不能提现", 0, "账户余额为0，暂不能提现"},
        {"13800000075", "20.00", 0, "账户审核中", 1, ""},
        {"13800000076", "20.00", 1, "", 0, "该账户暂不能提现，请联系客服"},
    };
    for (const Case& c : cases) {
        OperatorClient client = logIn(c.phone, "abc123");
        const Json w = walletInfo(client);
        EXPECT_EQ(w["total_balance"], c.balance) << c.phone;
        // Runs the same checks on both accounts, so that closing one is seen to leave the other
        // open.
        for (auto [key, enable, message] : {std::tuple{"withdrawInfo", c.bankEnable, c.bankMessage},
                                            std::tuple{"alipayWithdrawInfo", c.alipayEnable, c.alipayMessage}}) {
            const Json& account = w[key];
            EXPECT_EQ(account["withdrawEnable"], enable) << c.phone << " " << key;
            EXPECT_EQ(account.value("message", std::string()), message) << c.phone << " " << key;
            EXPECT_EQ(account["nameChangeEnable"], 1) << c.phone << " " << key << ": a new account's name is to be filled in";
        }
        // Tries a real withdrawal, so that the flag shown and the server's decision can't drift
        // apart.
        const Json tried = client.post("V3/Menu/submitAlipayWithdrawalRequest",
                                       {{"money", "1.00"}, {"alipay_account_name", c.phone}, {"account_name", "小王"}});
        if (c.alipayEnable) {
            EXPECT_EQ(tried["code"], 0) << c.phone << ": " << tried.dump();
        } else {
            EXPECT_EQ(tried["code"], 215) << c.phone;
            // The user must read the same reason in the refusal as in the wallet view.
            EXPECT_EQ(tried["message"], c.alipayMessage) << c.phone;
        }
    }
    // The first withdrawal saved the account: the name is kept from now on, withdrawing stays
    // open while money is left.
    OperatorClient first = logIn("13800000071", "abc123");
    const Json saved = walletInfo(first)["alipayWithdrawInfo"];
    EXPECT_EQ(saved["alipay_account_name"], "13800000071");
    EXPECT_EQ(saved["accountName"], "小王");
    // The name given with the first withdrawal is now locked, whereas every new account above had
    // it open.
    EXPECT_EQ(saved["nameChangeEnable"], 0);
    // The trial took 1.00 of the 10.00, so money is left.
    EXPECT_EQ(saved["withdrawEnable"], 1);
    // A debt of one fen is the smallest there is, and it must be enough to close the account.
    ASSERT_EQ(postJson(apiPort(), "/__sim/wallet", {{"phone", "13800000071"}, {"field", "total_balance"}, {"amount", "-0.01"}})["code"], 0);
    EXPECT_EQ(walletInfo(first)["alipayWithdrawInfo"]["withdrawEnable"], 0) << "a saved account closes with a debt";
}

// A debt set by the control interface or a scenario, as text or as a number; other figures
// stay non-negative, and a value of the wrong kind is refused, never a server fault.
TEST_F(PaymentTest, TheBalanceMayBeADebt) {
    // The rows run in order and build on each other: the third sets the balance to 3.00, and each
    // refused row after it must leave that figure untouched.
    struct Case {
        const char* what;
        Json body;
        int code;
        const char* balance;
    } const cases[] = {
        {"a debt as text", {{"phone", "13800000001"}, {"field", "total_balance"}, {"amount", "-5.00"}}, 0, "-5.00"},
        {"a debt as a number", {{"phone", "13800000001"}, {"field", "total_balance"}, {"amount", -7.5}}, 0, "-7.50"},
        {"money again as a number", {{"phone", "13800000001"}, {"field", "total_balance"}, {"amount", 3}}, 0, "3.00"},
        {"negative income to arrive", {{"phone", "13800000001"}, {"field", "billing_income"}, {"amount", "-1.00"}}, 215, "3.00"},
        {"negative income today", {{"phone", "13800000001"}, {"field", "todayIncome"}, {"amount", -1}}, 215, "3.00"},
        {"a word", {{"phone", "13800000001"}, {"field", "total_balance"}, {"amount", "much"}}, 215, "3.00"},
        {"a flag", {{"phone", "13800000001"}, {"field", "total_balance"}, {"amount", true}}, 215, "3.00"},
        {"a field of the wrong kind", {{"phone", "13800000001"}, {"field", 5}, {"amount", "1.00"}}, 215, "3.00"},
    };
    for (const Case& c : cases) {
        // Starts at zero so that a request without a reply can't look like a success.
        int status = 0;
        const Json reply = postJson(apiPort(), "/__sim/wallet", c.body, &status);
        // A refusal is still an HTTP success; the reason is in the code of the body.
        EXPECT_EQ(status, 200) << c.what;
        EXPECT_EQ(reply["code"], c.code) << c.what << ": " << reply.dump();
        EXPECT_EQ(walletInfo(*passenger_)["total_balance"], c.balance) << c.what;
    }
    // A debt pays nothing of an order: without a balance part it goes to a channel, and the
    // provider's late word after a failure still books it.
    ASSERT_EQ(postJson(apiPort(), "/__sim/wallet", {{"phone", "13800000001"}, {"field", "total_balance"}, {"amount", "-5.00"}})["code"], 0);
    // With -5.00 in the wallet, even 1.00 from the balance is more than there is, although the
    // parts add up to 23.50.
    EXPECT_EQ(passenger_->post("V3/BookingPassenger/submitBookingRideOrder",
                              submission("8812", "23.500000", "0", "0", "1.000000", "22.500000", "weixin"))["code"],
              215);
    const Json order = passenger_->post("V3/BookingPassenger/submitBookingRideOrder",
                                       submission("8812", "23.500000", "0", "0", "0.000000", "23.500000", "weixin"));
    ASSERT_EQ(order["code"], 0) << order.dump();
    const std::string reference = order["weixin_payload"].value("prepayid", "");
    // A failure doesn't close the order for good: the paid notice after it is applied as well.
    EXPECT_EQ(notice(reference, "failed")["message"], "applied");
    EXPECT_EQ(notice(reference, "paid")["message"], "applied");
    EXPECT_EQ(payState()["pay_state"], 0);
    // The channel paid the full 23.50, so the debt is neither charged nor settled.
    EXPECT_EQ(walletInfo(*passenger_)["total_balance"], "-5.00");

    // A scenario's debt; its other figures refuse one.
    EXPECT_EQ(postJson(apiPort(), "/__sim/scenario",
                       {{"users", {{{"phone", "13800000081"}, {"role", 1}, {"wallet", {{"billing_income", "-1.00"}}}}}}})["code"],
              215);
    // Gives the negative figure as a number, where the request above used text. Any code other
    // than 0 will do.
    EXPECT_NE(postJson(apiPort(), "/__sim/scenario",
                       {{"users", {{{"phone", "13800000082"}, {"role", 1}, {"wallet", {{"as_driver_sum_income", -1}}}}}}})["code"],
              0);
}

TEST_F(PaymentTest, HistoryPagesOfManyEntries) {
    // The amounts run from 11 to 55, starting from a balance of 10.00, so each step is a real
    // change and adds one entry. With the opening balance that makes 46.
    for (int i = 1; i <= 45; ++i) {
        ASSERT_EQ(postJson(apiPort(), "/__sim/wallet", {{"phone", "13800000001"}, {"field", "total_balance"}, {"amount", std::to_string(10 + i)}})["code"], 0);
    }
    std::vector<std::int64_t> ids;
    for (int p = 1; p <= 3; ++p) {
        const Json page = passenger_->post("V3/Menu/getMyAccountInfo", {{"filter_by", "all"}, {"page", std::to_string(p)}, {"page_size", "20"}});
        // The total covers the whole history and must be the same on each page, however many rows
        // the page holds.
        EXPECT_EQ(page["total_count"], 46);
        for (const Json& row : page["user_payaccount_his_list"]) ids.push_back(row["id"].get<std::int64_t>());
    }
    // The pages hold 20, 20 and 6 rows; a gap between pages would show in this sum.
    ASSERT_EQ(ids.size(), 46u);
    // Read from the back, the ids must rise, which means they fall in the order received.
    EXPECT_TRUE(std::is_sorted(ids.rbegin(), ids.rend())) << "newest first";
}


TEST_F(PaymentTest, BillsOfABookedRideForEachRole) {
    const Params p = submission("8812", "23.500000", std::to_string(couponId()), "3.000000", "10.000000", "10.500000", "weixin");
    const Json reply = passenger_->post("V3/BookingPassenger/submitBookingRideOrder", p);
    EXPECT_EQ(passenger_->post("/BookingPassenger/getRideBills", {{"ride_id", "8812"}})["code"], 215);  // not paid yet
    // The paid notice is what makes the bills available.
    ASSERT_EQ(notice(reply["weixin_payload"].value("prepayid", ""), "paid")["code"], 0);
    const Json bills = passenger_->post("/BookingPassenger/getRideBills", {{"ride_id", "8812"}})["ride_bills"];
    // Base price and tip make up the fare, 21.50 + 2.00 = 23.50. The three entries below show how
    // the same 23.50 was paid: 3.00 + 10.00 + 10.50.
    EXPECT_EQ(bills["base_price"], "21.50");
    EXPECT_EQ(bills["tip_price"], "2.00");
    EXPECT_EQ(bills["coupon_price"], "3.00");
    EXPECT_EQ(bills["balance_price"], "10.00");
    EXPECT_EQ(bills["weixin_price"], "10.50");
    // A channel that wasn't used is left out instead of being shown as zero.
    EXPECT_FALSE(bills.contains("alipay_price"));
    OperatorClient driver = logIn("13800000002", "abc123");
    const Json driverBills = driver.post("/BookingDriver/getRideBills", {{"ride_id", "8812"}})["ride_bills"];
    EXPECT_EQ(driverBills["base_price"], "21.50");
    // The driver sees what the ride brought in, but not how the passenger paid for it.
    EXPECT_FALSE(driverBills.contains("coupon_price"));
    // The passenger's path is closed to the driver, even for a ride the driver drove.
    EXPECT_EQ(driver.post("/BookingPassenger/getRideBills", {{"ride_id", "8812"}})["code"], 216);
}

TEST_F(PaymentTest, WebPagesOfTheWallet) {
    // Each request overwrites this, with 0 if no reply comes, so an earlier result can't carry
    // over into a later check.
    int status = 0;
    for (const char* path : {"/static/h5/zhuanche/tixian-rule/tx.html", "/static/h5/zhuanche/yhq/?user_cid=1",
                             "/static/h5/zhuanche/5star_policy.html", "/static/h5/zhuanche/duopin/rule.html"}) {
        // These fixed pages come from the web port, while the pages about a certain user below
        // come from the API port.
        const std::string page = getText(webPort(), path, &status);
        EXPECT_EQ(status, 200) << path;
        EXPECT_NE(page.find("<h3>"), std::string::npos) << path;
    }
    // The invite page names its user; an unknown cid is not found.
    const std::string invite = getText(apiPort(), "/H5/Invite/index/encrypted_cid/" + passengerCid_, &status);
    EXPECT_EQ(status, 200);
    EXPECT_NE(invite.find("邀请您使用可洛拼车"), std::string::npos);
    // Only the status matters here, so the page text is dropped.
    getText(apiPort(), "/H5/Invite/index/encrypted_cid/nobody", &status);
    EXPECT_EQ(status, 404);
    // The income page only for a request signed by the user it names.
    OperatorClient driver = logIn("13800000002", "abc123");
    // The signature joins the user's id, the token of this login and the web salt, in this order.
    // It therefore holds only for this user and this session.
    const std::string sign = platform::md5Hex(driverCid_ + driver.token + driver.keys().webSignSalt);
    const std::string income =
        getText(apiPort(), "/H5/Driver/income?user_cid=" + driverCid_ + "&cid=" + driverCid_ + "&key_sign=" + sign, &status);
    EXPECT_EQ(status, 200);
    EXPECT_NE(income.find("累计收入"), std::string::npos);
    // The signature is genuine but belongs to the driver, while the page asked for is the
    // passenger's. The two ids have to agree.
    getText(apiPort(), "/H5/Driver/income?user_cid=" + passengerCid_ + "&cid=" + driverCid_ + "&key_sign=" + sign, &status);
    EXPECT_EQ(status, 403);
    getText(apiPort(), "/H5/Driver/income?user_cid=" + driverCid_ + "&cid=" + driverCid_ + "&key_sign=" + platform::md5Hex("forged"), &status);
    EXPECT_EQ(status, 403);
    // Without an id and a signature the request gets the same 403 as a wrong signature.
    getText(apiPort(), "/H5/Driver/income?user_cid=" + driverCid_, &status);
    EXPECT_EQ(status, 403);
}

}  // namespace
}  // namespace simtest
