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

TEST_F(ProfileTest, EditorFieldsAreCheckedAllOrNothing) {
    OperatorClient c = logIn("13800000001", "abc123");
    const Params good = {{"nick_name", "乘客小王"},
                         {"gender", "0"},
                         {"industry_id", "0"},
                         {"profession", "七个字的职业名"},
                         {"signature", std::string(40, 'a')},
                         {"company_name", "十五个字的公司名称十五个字的公"},
                         {"age_section", "80后"},
                         {"hometown", "浙江|杭州"},
                         {"married_status", "4"},
                         {"stylishes", R"([{"id":1,"type":1,"content":"文艺"},{"id":2,"type":1,"content":"运动"},{"id":7,"type":2,"content":"早起"}])"}};
    auto reply = c.post("/User/updateUserInfo", good);
    ASSERT_EQ(reply["code"], 0) << reply.dump();
    const auto& info = reply["userinfo"];
    EXPECT_EQ(info["gender"], "1") << "gender 0 leaves it";
    EXPECT_EQ(info["personality"]["ageSection"], "80后");
    EXPECT_EQ(info["personality"]["homeTown"], "浙江|杭州");
    EXPECT_EQ(info["personality"]["company_name"], "十五个字的公司名称十五个字的公");
    EXPECT_EQ(info["personality"]["married_status"], 4);
    EXPECT_EQ(info["user_profile_info"]["signature"], std::string(40, 'a'));

    struct Case {
        const char* key;
        const char* value;
    } refused[] = {{"profession", "八个字的职业名称"},
                   {"signature", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
                   {"company_name", "十六个字的公司名称十六个字的公司"},
                   {"industry_id", "999"},
                   {"age_section", "40后"},
                   {"hometown", "杭州"},
                   {"married_status", "5"},
                   {"gender", "3"},
                   {"stylishes", "文艺"},
                   {"stylishes", R"([{"id":1,"type":1,"content":"不在列表"}])"},
                   {"stylishes", R"([{"id":1,"type":1,"content":"文艺"},{"id":2,"type":1,"content":"运动"},{"id":3,"type":1,"content":"宅"}])"}};
    for (const auto& r : refused) {
        // One bad key among good ones stores nothing.
        const std::string innocent = std::string(r.key) == "signature" ? "profession" : "signature";
        Params params = {{innocent, "不该保存"}, {r.key, r.value}};
        auto answer = c.post("/User/updateUserInfo", params);
        EXPECT_EQ(answer["code"], 215) << r.key << " " << r.value << " " << answer.dump();
        EXPECT_NE(answer.value("message", ""), "") << r.key;
    }
    const auto stored = c.post("/User/userInfoGet", {})["userinfo"];
    EXPECT_EQ(stored["user_profile_info"]["signature"], std::string(40, 'a'));
    EXPECT_EQ(stored["personality"]["profession"], "七个字的职业名");
}

}  // namespace
}  // namespace simtest
