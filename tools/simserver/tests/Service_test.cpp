// The customer service's paths: reasons by role, one complaint per user and ride by its parties
// only (1 to 1000 units), the filed complaint read back, and service feedback (1 to 500 units,
// a question id only from the scenario's list).

#include <gtest/gtest.h>

#include <string>

#include "tools/simserver/core/SimServer.h"
#include "tools/simserver/core/World.h"
#include "tools/simserver/tests/SimFixture.h"

namespace simtest {
namespace {

using Json = nlohmann::json;

class ServiceTest : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        passenger = logIn("13800000001", "abc123");
        driver = logIn("13800000002", "abc123");
        stranger = logIn("13800000003", "abc123");
    }
    std::string cid(const std::string& phone) { return server().world().userByPhone(phone)->cid; }
    Json complain(OperatorClient& as, const std::string& phone, const std::string& ride, const std::string& text) {
        return as.post("V3/Common/feedBack", {{"cid", cid(phone)}, {"ride_id", ride}, {"content", text}});
    }
    OperatorClient passenger{0, {}};
    OperatorClient driver{0, {}};
    OperatorClient stranger{0, {}};
};

TEST_F(ServiceTest, ServiceScenesComeFromTheScenarioOrTheServersOwn) {
    Json own = passenger.post("V3/User/getFeedbackTypeList", {{"user_cid", cid("13800000001")}});
    ASSERT_EQ(own["code"], 0) << own.dump();
    ASSERT_FALSE(own["list"].empty());
    EXPECT_TRUE(own["list"][0]["name"].is_string());
    EXPECT_TRUE(own["list"][0]["qa_list"].is_array());
    const Json scenes = {{{"_id", 9}, {"name", "行程中"}, {"qa_list", Json::array()}}};
    ASSERT_EQ(postJson(apiPort(), "/__sim/scenario", {{"feedback_scenes", scenes}})["code"], 0);
    EXPECT_EQ(passenger.post("V3/User/getFeedbackTypeList", {{"user_cid", cid("13800000001")}})["list"], scenes);
    EXPECT_EQ(passenger.post("V3/User/getFeedbackTypeList", {{"user_cid", cid("13800000002")}})["code"], 216);
}

TEST_F(ServiceTest, ReasonsComeByRole) {
    for (const char* type : {"1", "2"}) {
        Json reply = passenger.post("V3/User/getFeedbackList", {{"type", type}});
        ASSERT_EQ(reply["code"], 0) << type;
        ASSERT_FALSE(reply["list"].empty());
        EXPECT_EQ(reply["list"][0]["type"], std::stoi(type));
        EXPECT_TRUE(reply["list"][0]["content"].is_string());
    }
    EXPECT_EQ(passenger.post("V3/User/getFeedbackList", {{"type", "3"}})["code"], 215);
}

TEST_F(ServiceTest, AComplaintIsAPartysOncePerRide) {
    EXPECT_EQ(complain(stranger, "13800000003", "8821", "司机迟到")["code"], 216);
    EXPECT_EQ(complain(passenger, "13800000003", "8821", "司机迟到")["code"], 216);  // another user's cid
    EXPECT_EQ(complain(passenger, "13800000001", "99999", "司机迟到")["code"], 215);
    EXPECT_EQ(complain(passenger, "13800000001", "8821", "")["code"], 215);
    EXPECT_EQ(complain(passenger, "13800000001", "8821", std::string(1001, 'a'))["code"], 215);
    EXPECT_EQ(passenger.post("V3/User/getFeedbackInfo", {{"user_cid", cid("13800000001")}, {"ride_id", "8821"}})["feedback_info"],
              Json::object());
    auto feedbackState = [](OperatorClient& as) {
        return as.post("/BookingDriver/getRideOrderDetail", {{"ride_id", "8821"}})["ride"].value("feedback_state", -1);
    };
    EXPECT_EQ(feedbackState(passenger), 0);
    EXPECT_EQ(complain(passenger, "13800000001", "8821", std::string(1000, 'a'))["code"], 0);
    EXPECT_EQ(feedbackState(passenger), 1) << "the order says the passenger complained";
    EXPECT_EQ(feedbackState(driver), 0) << "the driver has not";
    EXPECT_EQ(complain(passenger, "13800000001", "8821", "再投诉")["code"], 215);
    EXPECT_EQ(complain(driver, "13800000002", "8821", "乘客迟到")["code"], 0);  // the other party, its own
    Json filed = passenger.post("V3/User/getFeedbackInfo", {{"user_cid", cid("13800000001")}, {"ride_id", "8821"}});
    ASSERT_EQ(filed["code"], 0);
    EXPECT_EQ(filed["feedback_info"]["content"], std::string(1000, 'a'));
    EXPECT_EQ(stranger.post("V3/User/getFeedbackInfo", {{"user_cid", cid("13800000003")}, {"ride_id", "8821"}})["code"], 216);
}

TEST_F(ServiceTest, ServiceFeedbackTakesOnlyKnownQuestions) {
    auto feedback = [&](const std::string& text, const std::string& qa) {
        Params params{{"cid", cid("13800000001")}, {"content", text}};
        if (!qa.empty()) params.emplace_back("feedback_qa_id", qa);
        return passenger.post("V3/Common/feedBack", params)["code"];
    };
    EXPECT_EQ(feedback(std::string(500, 'a'), ""), 0);
    EXPECT_EQ(feedback(std::string(501, 'a'), ""), 215);
    EXPECT_EQ(feedback("", ""), 215);
    EXPECT_EQ(feedback("好用", "7"), 215);
    ASSERT_EQ(postJson(apiPort(), "/__sim/scenario", {{"feedback_types", {{{"id", 7}, {"title", "其他"}}}}})["code"], 0);
    EXPECT_EQ(feedback("好用", "7"), 0);
}

}  // namespace
}  // namespace simtest
