// The profile paths: the style options with the caller's own cid only.

#include <gtest/gtest.h>

#include "tools/simserver/tests/SimFixture.h"

namespace simtest {
namespace {

using Json = nlohmann::json;

class ProfileTest : public SimFixture {};

TEST_F(ProfileTest, StyleOptionsSixPerDimensionUntilAScenarioGivesThem) {
    OperatorClient c = logIn("13800000001", "abc123");
    OperatorClient other = logIn("13800000002", "abc123");
    const std::string cid = c.post("/User/userInfoGet", {})["userinfo"]["cid"];
    const std::string otherCid = other.post("/User/userInfoGet", {})["userinfo"]["cid"];

    auto reply = c.post("V3/User/getStylishList", {{"user_cid", cid}});
    ASSERT_EQ(reply["code"], 0) << reply.dump();
    ASSERT_EQ(reply["list"].size(), 18u);
    int perType[4] = {0, 0, 0, 0};
    for (const auto& option : reply["list"]) {
        ASSERT_TRUE(option["id"].is_number_integer());
        ASSERT_TRUE(option["content"].is_string());
        const int type = option["type"];
        ASSERT_TRUE(type >= 1 && type <= 3);
        ++perType[type];
    }
    EXPECT_EQ(perType[1], 6);
    EXPECT_EQ(perType[2], 6);
    EXPECT_EQ(perType[3], 6);

    struct Case {
        const char* what;
        Params params;
        int code;
    } refused[] = {{"another user's cid", {{"user_cid", otherCid}}, 216},
                   {"no cid", {}, 215},
                   {"empty cid", {{"user_cid", ""}}, 215}};
    for (const auto& r : refused) EXPECT_EQ(c.post("V3/User/getStylishList", r.params)["code"], r.code) << r.what;

    const Json options = Json::parse(R"([{"id":7,"type":1,"content":"文艺"},{"id":8,"type":4,"content":"隐藏"}])");
    ASSERT_EQ(postJson(apiPort(), "/__sim/scenario", {{"stylishes", options}})["code"], 0);
    EXPECT_EQ(c.post("V3/User/getStylishList", {{"user_cid", cid}})["list"], options);
    EXPECT_NE(postJson(apiPort(), "/__sim/scenario", {{"stylishes", Json::array({{{"id", 1}, {"content", "无类"}}})}})["code"], 0);
    EXPECT_NE(postJson(apiPort(), "/__sim/scenario", {{"stylishes", "文艺"}})["code"], 0);
}

}  // namespace
}  // namespace simtest
