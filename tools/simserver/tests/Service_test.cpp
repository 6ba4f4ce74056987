// The customer service's paths: the scenes with their questions, reasons by role, one complaint
// per user and ride by its parties only (1 to 1000 units), the filed complaint read back, service
// feedback (1 to 500 units, a question id only from the listed scenes), the history's pages with
// the service's answers, and their refusals.

#include <gtest/gtest.h>

#include <string>

#include "tools/simserver/core/SimServer.h"
#include "tools/simserver/core/World.h"
#include "tools/simserver/tests/SimFixture.h"

namespace simtest {
namespace {

using Json = nlohmann::json;

// Holds three logged-in clients. The tests use ride 8821, where the first two are the passenger
// and the driver; the third has no part in it and serves for the refusals and for a history that
// starts empty.
class ServiceTest : public SimFixture {
protected:
    // The base SetUp must come first, because each logIn talks to the server that it starts.
    void SetUp() override {
        SimFixture::SetUp();
        passenger = logIn("13800000001", "abc123");
        driver = logIn("13800000002", "abc123");
        stranger = logIn("13800000003", "abc123");
    }
    // Looks the user up in the server's own world, not over the API. The phone must belong to a
    // known user, as the result is dereferenced at once.
    std::string cid(const std::string& phone) { return server().world().userByPhone(phone)->cid; }
    // The session and the cid's phone are separate arguments, so a test can send one user's
    // session with another user's cid. Sending ride_id makes this call a complaint; the same path
    // without it takes service feedback.
    Json complain(OperatorClient& as, const std::string& phone, const std::string& ride, const std::string& text) {
        return as.post("V3/Common/feedBack", {{"cid", cid(phone)}, {"ride_id", ride}, {"content", text}});
    }
    // Port 0 and empty keys only make the members constructible; SetUp replaces all three before a
    // test body runs.
    OperatorClient passenger{0, {}};
    OperatorClient driver{0, {}};
    OperatorClient stranger{0, {}};
};

// Reads the list before and after a scenario sets feedback_types. The order matters, because the
// loaded scenes replace the server's own for the rest of the test.
TEST_F(ServiceTest, ServiceScenesComeFromTheScenarioOrTheServersOwn) {
    Json own = passenger.post("V3/User/getFeedbackTypeList", {{"user_cid", cid("13800000001")}});
    ASSERT_EQ(own["code"], 0) << own.dump();
    ASSERT_EQ(own["list"].size(), 3u);
    for (const Json& scene : own["list"]) {
        EXPECT_TRUE(scene["_id"].is_number_integer());
        EXPECT_TRUE(scene["name"].is_string());
        ASSERT_TRUE(scene["qa_list"].is_array());
        EXPECT_GE(scene["qa_list"].size(), 2u);
        EXPECT_LE(scene["qa_list"].size(), 3u);
        for (const Json& qa : scene["qa_list"]) {
            EXPECT_TRUE(qa["id"].is_number_integer());
            EXPECT_TRUE(qa["question"].is_string());
            EXPECT_TRUE(qa["anwser"].is_string()) << "the server's own spelling";
        }
    }
    // In a JSON initializer, braces holding only string-keyed pairs become an object and other
    // braces an array. The extra pair therefore makes a list of one scene, and inside it a list of
    // one question.
    const Json scenes = {{{"_id", 9}, {"name", "行程中"}, {"qa_list", {{{"id", 77}, {"question", "问"}, {"anwser", "答"}}}}}};
    ASSERT_EQ(postJson(apiPort(), "/__sim/scenario", {{"feedback_types", scenes}})["code"], 0);
    // Comparing the whole list shows that ids, texts and order are served just as the scenario
    // gave them.
    EXPECT_EQ(passenger.post("V3/User/getFeedbackTypeList", {{"user_cid", cid("13800000001")}})["list"], scenes);
    EXPECT_EQ(passenger.post("V3/User/getFeedbackTypeList", {{"user_cid", cid("13800000002")}})["code"], 216);
}

// The type goes out as a form string and comes back as a JSON integer, hence the stoi. A type
// outside 1 and 2 is refused with 215, not answered with an empty list.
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

// The order of steps carries this test: the refusals run first and must leave nothing filed, then
// one complaint per party is accepted, and only then can the repeat and the read-back be checked.
TEST_F(ServiceTest, AComplaintIsAPartysOncePerRide) {
    EXPECT_EQ(complain(stranger, "13800000003", "8821", "司机迟到")["code"], 216);
    EXPECT_EQ(complain(passenger, "13800000003", "8821", "司机迟到")["code"], 216);  // another user's cid
    // An unknown ride gives 215, while an outsider on a known ride gets 216 above.
    EXPECT_EQ(complain(passenger, "13800000001", "99999", "司机迟到")["code"], 215);
    EXPECT_EQ(complain(passenger, "13800000001", "8821", "")["code"], 215);
    // One unit over the limit; the accepted complaint further down has exactly 1000, so the two
    // pin the boundary from both sides.
    EXPECT_EQ(complain(passenger, "13800000001", "8821", std::string(1001, 'a'))["code"], 215);
    // After five refused calls nothing is stored. A ride without a complaint answers with an empty
    // object, not with null or an error.
    EXPECT_EQ(passenger.post("V3/User/getFeedbackInfo", {{"user_cid", cid("13800000001")}, {"ride_id", "8821"}})["feedback_info"],
              Json::object());
    // The default of -1 makes a missing feedback_state fail both the 0 and the 1 checks instead of
    // passing as "not complained".
    auto feedbackState = [](OperatorClient& as) {
        return as.post("/BookingDriver/getRideOrderDetail", {{"ride_id", "8821"}})["ride"].value("feedback_state", -1);
    };
    EXPECT_EQ(feedbackState(passenger), 0);
    EXPECT_EQ(complain(passenger, "13800000001", "8821", std::string(1000, 'a'))["code"], 0);
    EXPECT_EQ(feedbackState(passenger), 1) << "the order says the passenger complained";
    EXPECT_EQ(feedbackState(driver), 0) << "the driver has not";
    // Different text does not help: the limit counts the user and the ride, not the content.
    EXPECT_EQ(complain(passenger, "13800000001", "8821", "再投诉")["code"], 215);
    EXPECT_EQ(complain(driver, "13800000002", "8821", "乘客迟到")["code"], 0);  // the other party, its own
    Json filed = passenger.post("V3/User/getFeedbackInfo", {{"user_cid", cid("13800000001")}, {"ride_id", "8821"}});
    ASSERT_EQ(filed["code"], 0);
    EXPECT_EQ(filed["feedback_info"]["content"], std::string(1000, 'a'));
    // Reading needs a party to the ride too, even when the caller sends his own cid.
    EXPECT_EQ(stranger.post("V3/User/getFeedbackInfo", {{"user_cid", cid("13800000003")}, {"ride_id", "8821"}})["code"], 216);
}

TEST_F(ServiceTest, ServiceFeedbackTakesOnlyListedQuestions) {
    // Leaves feedback_qa_id out altogether when qa is empty, so those calls test an absent field
    // and not an empty one.
    auto feedback = [&](const std::string& text, const std::string& qa) {
        Params params{{"cid", cid("13800000001")}, {"content", text}};
        if (!qa.empty()) params.emplace_back("feedback_qa_id", qa);
        return passenger.post("V3/Common/feedBack", params)["code"];
    };
    // 500 passes and 501 fails, half the complaint's limit. With a one-byte letter, bytes and
    // characters count alike, so these two rows do not settle which of them is measured.
    EXPECT_EQ(feedback(std::string(500, 'a'), ""), 0);
    EXPECT_EQ(feedback(std::string(501, 'a'), ""), 215);
    EXPECT_EQ(feedback("", ""), 215);
    EXPECT_EQ(feedback("好用", "101"), 0) << "a question of the built-in scenes";
    EXPECT_EQ(feedback("好用", "7"), 215);
    EXPECT_EQ(feedback("好用", "x"), 215);
    // Loading these scenes swaps the outcome of two ids: 7, refused above, becomes valid, and 101,
    // accepted above, becomes unknown.
    const Json scenes = {{{"_id", 1}, {"name", "其他"}, {"qa_list", {{{"id", 7}, {"question", "问"}, {"anwser", "答"}}}}}};
    ASSERT_EQ(postJson(apiPort(), "/__sim/scenario", {{"feedback_types", scenes}})["code"], 0);
    EXPECT_EQ(feedback("好用", "7"), 0);
    EXPECT_EQ(feedback("好用", "101"), 215) << "the scenario's scenes replace the built-in ones";
    EXPECT_EQ(passenger.post("V3/Common/feedBack", {{"cid", cid("13800000002")}, {"content", "好用"}})["code"], 216);
}

TEST_F(ServiceTest, HistoryPagesNewestFirstWithTheServicesAnswers) {
    // Takes the parameters by value because it appends the caller's cid to them. The table at the
    // end relies on this to keep its rows unchanged.
    auto history = [&](Params params) {
        params.emplace_back("user_cid", cid("13800000003"));
        return stranger.post("V3/Common/getFeedbackHistory", params);
    };
    Json seeded = passenger.post("V3/Common/getFeedbackHistory", {{"user_cid", cid("13800000001")}, {"page", "1"}, {"page_size", "20"}});
    ASSERT_EQ(seeded["code"], 0) << seeded.dump();
    ASSERT_EQ(seeded["feedbacks"].size(), 1u) << "the default scenario's answered feedback";
    EXPECT_FALSE(seeded["feedbacks"][0]["response"].get<std::string>().empty());
    EXPECT_EQ(seeded["feedbacks"][0]["solvedtime"].get<std::string>().size(), 14u);
    EXPECT_EQ(seeded["feedbacks"][0]["solved"], 1);

    // The third user starts with no feedback, so every count and position below comes from the
    // three entries sent here.
    EXPECT_TRUE(history({{"page", "1"}})["feedbacks"].empty());
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(stranger.post("V3/Common/feedBack", {{"cid", cid("13800000003")}, {"content", "反馈" + std::to_string(i)}})["code"], 0);
        // Moving the simulated clock between the sends gives each entry its own time, so newest
        // first does not depend on how ties are broken.
        postJson(apiPort(), "/__sim/clock", {{"advance", 60}});
    }
    // Three entries in pages of two: page 1 holds 3 and 2, page 2 holds only 1.
    Json first = history({{"page", "1"}, {"page_size", "2"}});
    ASSERT_EQ(first["code"], 0) << first.dump();
    ASSERT_EQ(first["feedbacks"].size(), 2u);
    EXPECT_EQ(first["feedbacks"][0]["content"], "反馈3");
    EXPECT_EQ(first["feedbacks"][1]["content"], "反馈2");
    for (const char* key : {"id", "user_cid", "content", "feedbacktime", "response", "solvedtime", "solved", "add2BlackList"}) {
        EXPECT_TRUE(first["feedbacks"][0].contains(key)) << key;
    }
    EXPECT_EQ(first["feedbacks"][0]["user_cid"], cid("13800000003"));
    // An open entry still carries its answer fields, as empty strings; the loop above checks that
    // they are present.
    EXPECT_EQ(first["feedbacks"][0]["response"], "");
    EXPECT_EQ(first["feedbacks"][0]["solvedtime"], "");
    Json second = history({{"page", "2"}, {"page_size", "2"}});
    ASSERT_EQ(second["feedbacks"].size(), 1u);
    EXPECT_EQ(second["feedbacks"][0]["content"], "反馈1");

    // The control answers the newest open one.
    EXPECT_EQ(postJson(apiPort(), "/__sim/feedback", {{"phone", "13800000003"}, {"response", "已处理"}})["code"], 0);
    Json answered = history({{"page", "1"}});
    // Entry 0 is answered while entry 1 stays open, so one control call closes one entry, not the
    // user's whole list.
    EXPECT_EQ(answered["feedbacks"][0]["response"], "已处理");
    EXPECT_EQ(answered["feedbacks"][0]["solved"], 1);
    EXPECT_EQ(answered["feedbacks"][0]["solvedtime"].get<std::string>().size(), 14u);
    EXPECT_EQ(answered["feedbacks"][1]["response"], "");
    // A phone the control finds no user for gives 214; a known phone without a response text gives
    // 215.
    EXPECT_EQ(postJson(apiPort(), "/__sim/feedback", {{"phone", "13800000099"}, {"response", "x"}})["code"], 214);
    EXPECT_EQ(postJson(apiPort(), "/__sim/feedback", {{"phone", "13800000003"}})["code"], 215);

    struct Refusal {
        const char* label;
        Params params;
        int code;
    };
    // The page_size rows test both sides of the range 1 to 50. Their page is left out, so the two
    // accepted rows also show that page is optional.
    const Refusal refusals[] = {
        {"page 0", {{"page", "0"}}, 215},
        {"page not a number", {{"page", "x"}}, 215},
        {"page_size 0", {{"page_size", "0"}}, 215},
        {"page_size 51", {{"page_size", "51"}}, 215},
        {"page_size 50", {{"page_size", "50"}}, 0},
        {"page_size 1", {{"page_size", "1"}}, 0},
    };
    for (const Refusal& row : refusals) EXPECT_EQ(history(row.params)["code"], row.code) << row.label;
    EXPECT_EQ(stranger.post("V3/Common/getFeedbackHistory", {{"user_cid", cid("13800000001")}})["code"], 216) << "another user's history";
}

// Two bad scenarios come first. Only their refusal is asserted, not a particular code, and then a
// valid one is loaded and read back.
TEST_F(ServiceTest, ScenarioFeedbackIsCheckedAndSeeded) {
    EXPECT_NE(postJson(apiPort(), "/__sim/scenario", {{"feedbacks", {{{"phone", "13800000099"}, {"content", "x"}}}}})["code"], 0);
    // Times are given relative to now, as in "-2d" or "-1h"; a word such as "yesterday" must fail
    // the load.
    EXPECT_NE(postJson(apiPort(), "/__sim/scenario", {{"feedbacks", {{{"phone", "13800000003"}, {"content", "x"}, {"sent", "yesterday"}}}}})["code"], 0);
    // The entry sent a day ago is newer than the one sent two days ago, so it must be listed
    // first. The answer's time, an hour ago, lies after its own sending.
    ASSERT_EQ(postJson(apiPort(), "/__sim/scenario",
                       {{"feedbacks", {{{"phone", "13800000003"}, {"content", "未答"}, {"sent", "-2d"}},
                                       {{"phone", "13800000003"}, {"content", "已答"}, {"sent", "-1d"}, {"response", "好的"}, {"answered", "-1h"}}}}})["code"],
              0);
    Json list = stranger.post("V3/Common/getFeedbackHistory", {{"user_cid", cid("13800000003")}})["feedbacks"];
    // Exactly two: the refused load for this same phone left no entry behind.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["content"], "已答");
    EXPECT_EQ(list[0]["response"], "好的");
    EXPECT_EQ(list[1]["content"], "未答");
    EXPECT_EQ(list[1]["solved"], 0);
}

}  // namespace
}  // namespace simtest
