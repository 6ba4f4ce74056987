// A blocked driver's appeal: the rides the violation names as the order list's filter, one
// submission of own rides with an explanation of 7 to 500 units, the service's answer, and the
// agreement from state 2 only, deducting what the balance covers and owing the rest.

#include <gtest/gtest.h>

#include <string>

#include "tools/simserver/core/SimServer.h"
#include "tools/simserver/core/World.h"
#include "tools/simserver/payment/PaymentWorld.h"
#include "tools/simserver/tests/SimFixture.h"

namespace simtest {
namespace {

using Json = nlohmann::json;

constexpr const char* kBlocked = "13800000009";  // the default scenario's blocked driver, 50 yuan
constexpr const char* kSubmit = "V3/BookingDriver/submitDriverComplaint";
constexpr const char* kConfirm = "V3/BookingDriver/confirmDriverComplaint";

class ViolationTest : public SimFixture {
protected:
    // The base set-up runs first, then both drivers log in afresh for each test: the blocked one,
    // and a second whose account serves as the counterexample.
    void SetUp() override {
        SimFixture::SetUp();
        blocked = logIn(kBlocked, "abc123");
        other = logIn("13800000002", "abc123");
    }
    std::string cid(const std::string& phone) { return server().world().userByPhone(phone)->cid; }
    // Sends the blocked driver's own cid, so a test that needs a foreign cid has to post to
    // kSubmit directly.
    Json submit(const std::string& rides, const std::string& explanation) {
        return blocked.post(kSubmit, {{"user_cid", cid(kBlocked)}, {"ride_ids", rides}, {"explanation", explanation}});
    }
    Json home() { return blocked.post("/User/getUserHomeInfo", {})["info"]; }
    // Plays the service's side of the appeal through the simulator's own control path, not through
    // a driver's session. The body is copied and the phone set last, so a caller gives only the
    // answer's fields.
    Json answer(const Json& body) {
        Json full = body;
        full["phone"] = kBlocked;
        return postJson(apiPort(), "/__sim/violation", full);
    }
    // Both clients are placeholders until SetUp assigns the logged-in ones.
    OperatorClient blocked{0, {}};
    OperatorClient other{0, {}};
};

TEST_F(ViolationTest, TheOrderListShowsTheRidesTheViolationNames) {
    Json reply = blocked.post("/BookingDriver/getRideOrderList", {{"user_cid", cid(kBlocked)},
                                                                  {"order_by", "time_desc"},
                                                                  {"filter_by", "driver_complaint"},
                                                                  {"page", "1"},
                                                                  {"page_size", "20"}});
    ASSERT_EQ(reply["code"], 0) << reply.dump();
    // An ASSERT, because the checks below index entries 0 and 1 and mean nothing if the list is
    // shorter.
    ASSERT_EQ(reply["list"].size(), 2u);
    EXPECT_EQ(reply["total_count"], 2);
    EXPECT_EQ(reply["list"][0]["id"], 8832);  // the later start first
    EXPECT_EQ(reply["list"][1]["id"], 8831);
    EXPECT_TRUE(reply["list"][0]["passenger_user_info"].is_object());
    EXPECT_EQ(reply["list"][0]["driver_received_price"], 45.5);
    // Another driver's list under the same filter holds none of them.
    Json others = other.post("/BookingDriver/getRideOrderList",
                             {{"user_cid", cid("13800000002")}, {"filter_by", "driver_complaint"}});
    ASSERT_EQ(others["code"], 0);
    EXPECT_TRUE(others["list"].empty());
}

TEST_F(ViolationTest, OneSubmissionOfOwnRidesWithAnExplanation) {
    // Before an appeal the key is absent altogether, not null or empty, and the status 2 is what
    // makes this driver eligible to submit.
    const Json home0 = home();
    EXPECT_EQ(home0["driver_account_status"], 2);
    EXPECT_FALSE(home0.contains("driver_complaint"));
    struct Case {
        const char* name;
        std::string rides;
        std::string explanation;
        int code;
    };
    // Six characters but 18 bytes in UTF-8. Its refusal below shows that the length is not counted
    // in bytes, since 18 would fall within 7 to 500. Line end punctuation added later brings it to
    // exactly 7.
    const std::string seven = "六个字不够了";  // 6 units
    const Case refused[] = {
        {"six units", "8831", seven, 215},
        {"501 units", "8831", std::string(501, 'a'), 215},
        {"another driver's ride", "8821", "我没有违规，请核实", 216},
        {"no ride", "99999", "我没有违规，请核实", 216},
        {"not an id", "8831;x", "我没有违规，请核实", 215},
        {"a trailing separator", "8831;", "我没有违规，请核实", 215},
    };
    // Each case breaks one rule and leaves the rest valid: 215 stands for a malformed value, 216
    // for a ride that is unknown or not the caller's. None may store an appeal, or the later valid
    // submission would be refused as a second one.
    for (const Case& c : refused) EXPECT_EQ(submit(c.rides, c.explanation)["code"], c.code) << c.name;
    EXPECT_EQ(blocked.post(kSubmit, {{"user_cid", cid("13800000002")}, {"ride_ids", ""}, {"explanation", "我没有违规，请核实"}})["code"], 216);
    EXPECT_FALSE(home().contains("driver_complaint"));

    Json reply = submit("8832;8831", seven + "。");  // 7 units
    ASSERT_EQ(reply["code"], 0) << reply.dump();
    EXPECT_EQ(reply["driver_complaint"]["state"], 1);
    EXPECT_EQ(reply["driver_complaint"]["ride_ids"], "8832;8831");
    EXPECT_EQ(reply["driver_complaint"]["explanation"], seven + "。");
    EXPECT_EQ(home()["driver_complaint"], reply["driver_complaint"]);
    // Empty rides and 500 units are both acceptable in themselves, so the 215 can come only from
    // the appeal already on record.
    EXPECT_EQ(submit("", std::string(500, 'a'))["code"], 215);  // once only
    // A driver in good standing has nothing to appeal.
    EXPECT_EQ(other.post(kSubmit, {{"user_cid", cid("13800000002")}, {"ride_ids", ""}, {"explanation", "我没有违规，请核实"}})["code"], 215);
}

TEST_F(ViolationTest, AgreeingDeductsWhatTheBalanceCoversAndRestoresTheAccount) {
    // An appeal need not name a ride: the empty list is accepted here.
    ASSERT_EQ(submit("", "我没有违规，请核实")["code"], 0);
    // Not yet answered: nothing to agree to.
    EXPECT_EQ(blocked.post(kConfirm, {{"user_cid", cid(kBlocked)}, {"confirm", "1"}})["code"], 215);
    // The answer names rides but no amount, so the 75.5 checked below is worked out by the server.
    ASSERT_EQ(answer({{"answer", 2}, {"con_ride_ids", "8831;8832"}})["code"], 0);
    Json answered = home()["driver_complaint"];
    EXPECT_EQ(answered["state"], 2);
    EXPECT_EQ(answered["con_money"], 75.5);
    // Refusing with "0" is an error and not a decision: the state stays 2, which is why the next
    // confirm still succeeds.
    EXPECT_EQ(blocked.post(kConfirm, {{"user_cid", cid(kBlocked)}, {"confirm", "0"}})["code"], 215);

    Json reply = blocked.post(kConfirm, {{"user_cid", cid(kBlocked)}, {"confirm", "1"}});
    ASSERT_EQ(reply["code"], 0) << reply.dump();
    const Json& record = reply["driver_complaint"];
    EXPECT_EQ(record["state"], 3);
    // The 75.5 is split against the 50 yuan balance: 50 is paid and 75.5 - 50 = 25.5 is owed. The
    // wallet therefore ends at 0 and not below it, with the remainder kept on the record as debt.
    EXPECT_EQ(record["pay_money"], 50.0);  // all the balance held
    EXPECT_EQ(record["debt_money"], 25.5);
    EXPECT_EQ(home()["driver_account_status"], 1);
    EXPECT_EQ(simserver::payment::wallet(server().world(), server().world().userByPhone(kBlocked)->id).available(), 0);
    EXPECT_EQ(blocked.post(kConfirm, {{"user_cid", cid(kBlocked)}, {"confirm", "1"}})["code"], 215);  // state 3 now
}

TEST_F(ViolationTest, TheServiceRejectsWithAReason) {
    EXPECT_EQ(answer({{"answer", 6}})["code"], 215);  // no appeal yet
    ASSERT_EQ(submit("8831", "我没有违规，请核实")["code"], 0);
    // An unsupported answer must leave the appeal open, as the valid rejection that follows
    // depends on it.
    EXPECT_EQ(answer({{"answer", 4}})["code"], 215);
    ASSERT_EQ(answer({{"answer", 6}, {"reject_reson", "订单确有违规"}})["code"], 0);
    const Json record = home()["driver_complaint"];
    EXPECT_EQ(record["state"], 6);
    EXPECT_EQ(record["reject_reson"], "订单确有违规");
    // Unlike an agreement, a rejection leaves the account blocked.
    EXPECT_EQ(home()["driver_account_status"], 2);
}

}  // namespace
}  // namespace simtest
