// The profile paths: the style options with the caller's own cid only.

#include <gtest/gtest.h>

#include "tools/simserver/tests/SimFixture.h"

namespace simtest {
namespace {

using Json = nlohmann::json;

// Exercises the calls that read and change a user's profile: style options, editor fields, tags,
// records, friends and the voice note. The tests log in as users the fixture already provides,
// look up their cids and run tables of requests that must be refused, then read the data back to
// see that only accepted calls changed it. In these tables 216 answers a cid that is not the
// caller's, 215 a missing or unacceptable value, and 214 a record or tag query whose target is not
// found. Order matters within a test, since accepted calls change what later reads return.
class ProfileTest : public SimFixture {};

TEST_F(ProfileTest, StyleOptionsSixPerDimensionUntilAScenarioGivesThem) {
    OperatorClient c = logIn("13800000001", "abc123");
    OperatorClient other = logIn("13800000002", "abc123");
    const std::string cid = c.post("/User/userInfoGet", {})["userinfo"]["cid"];
    const std::string otherCid = other.post("/User/userInfoGet", {})["userinfo"]["cid"];

    auto reply = c.post("V3/User/getStylishList", {{"user_cid", cid}});
    ASSERT_EQ(reply["code"], 0) << reply.dump();
    ASSERT_EQ(reply["list"].size(), 18u);
    // Indexed directly by type 1 to 3, so slot 0 stays unused. The range assertion in the loop
    // must come before the increment, or an unexpected type would write outside the array.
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

    // Omitting the cid and sending it empty are both 215; the call does not fall back to the
    // logged-in user.
    struct Case {
        const char* what;
        Params params;
        int code;
    } refused[] = {{"another user's cid", {{"user_cid", otherCid}}, 216},
                   {"no cid", {}, 215},
                   {"empty cid", {{"user_cid", ""}}, 215}};
    for (const auto& r : refused) EXPECT_EQ(c.post("V3/User/getStylishList", r.params)["code"], r.code) << r.what;

    // Type 4 lies outside the 1 to 3 of the built-in options and is still expected back: a
    // scenario's list replaces the built-in one whole and is returned as given.
    const Json options = Json::parse(R"([{"id":7,"type":1,"content":"文艺"},{"id":8,"type":4,"content":"隐藏"}])");
    ASSERT_EQ(postJson(apiPort(), "/__sim/scenario", {{"stylishes", options}})["code"], 0);
    EXPECT_EQ(c.post("V3/User/getStylishList", {{"user_cid", cid}})["list"], options);
    // The braces build a list of one object that has an id and content but no type. The next line
    // sends a plain string where a list belongs; both must be refused.
    EXPECT_NE(postJson(apiPort(), "/__sim/scenario", {{"stylishes", Json::array({{{"id", 1}, {"content", "无类"}}})}})["code"], 0);
    EXPECT_NE(postJson(apiPort(), "/__sim/scenario", {{"stylishes", "文艺"}})["code"], 0);
}

TEST_F(ProfileTest, EditorFieldsAreCheckedAllOrNothing) {
    OperatorClient c = logIn("13800000001", "abc123");
    // Several values sit exactly on a limit: the profession has 7 characters and the company name
    // 15, while the refused table below tries 8 and 16. The styles hold two of type 1 and one of
    // type 2; three of type 1 are refused, so the limit applies to each type and not to the total.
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
    // Sent as "0" and read back as "1", the value the user already had.
    EXPECT_EQ(info["gender"], "1") << "gender 0 leaves it";
    EXPECT_EQ(info["personality"]["ageSection"], "80后");
    EXPECT_EQ(info["personality"]["homeTown"], "浙江|杭州");
    EXPECT_EQ(info["personality"]["company_name"], "十五个字的公司名称十五个字的公");
    // Sent as text and returned as a number, while gender above is returned as text.
    EXPECT_EQ(info["personality"]["married_status"], 4);
    EXPECT_EQ(info["user_profile_info"]["signature"], std::string(40, 'a'));

    // Each entry is an unacceptable value for one key. Among the styles, one has a known id and
    // type but content that does not match the options, so the id alone is not enough.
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
        // The harmless field is the signature, or the profession when the signature is the one
        // under test, so no key is sent twice. Its four characters fit either limit and it comes
        // first, so a server that saved field by field would have stored it before reaching the
        // bad one.
        Params params = {{innocent, "不该保存"}, {r.key, r.value}};
        auto answer = c.post("/User/updateUserInfo", params);
        EXPECT_EQ(answer["code"], 215) << r.key << " " << r.value << " " << answer.dump();
        EXPECT_NE(answer.value("message", ""), "") << r.key;
    }
    // Read after the whole table has run: both harmless fields must still hold the values from the
    // accepted update.
    const auto stored = c.post("/User/userInfoGet", {})["userinfo"];
    EXPECT_EQ(stored["user_profile_info"]["signature"], std::string(40, 'a'));
    EXPECT_EQ(stored["personality"]["profession"], "七个字的职业名");
}

TEST_F(ProfileTest, UserTagsMostApprovedFirstThenOldestWithoutAMessage) {
    OperatorClient passenger = logIn("13800000001", "abc123");
    OperatorClient driver = logIn("13800000002", "abc123");
    const std::string cid = passenger.post("/User/userInfoGet", {})["userinfo"]["cid"];
    const std::string driverCid = driver.post("/User/userInfoGet", {})["userinfo"]["cid"];
    // A later tag with the same count as an older one comes after it.
    ASSERT_TRUE(server().world().database().run(
        "INSERT INTO user_tags (user_id, tag, count) SELECT id, '守时', 2 FROM users WHERE cid = ?", {cid}));

    // The driver asks about the passenger: user_cid has to be the caller's own, and query_cid
    // names the person whose tags are wanted.
    auto reply = driver.post("/User/getUserTags", {{"user_cid", driverCid}, {"query_cid", cid}, {"sort_by", "approve_desc"}});
    ASSERT_EQ(reply["code"], 0) << reply.dump();
    EXPECT_FALSE(reply.contains("message")) << reply.dump();
    // The tag inserted last stands third, ahead of one with a lower count, so the count decides
    // first. Age only orders the two tags that both have 2.
    const Json expected = Json::parse(R"([{"name":"靠谱","approve_count":3},{"name":"准时","approve_count":2},
                                          {"name":"守时","approve_count":2},{"name":"健谈","approve_count":1}])");
    EXPECT_EQ(reply["tags"], expected);

    // Leaving out user_cid gives 215, but leaving out query_cid gives 214, the same answer as for
    // a cid nobody has. sort_by has no default: omitting it is refused just like an unsupported
    // order.
    struct Case {
        Params params;
        int code;
    } refused[] = {{{{"user_cid", cid}, {"query_cid", cid}, {"sort_by", "approve_desc"}}, 216},
                   {{{"query_cid", cid}, {"sort_by", "approve_desc"}}, 215},
                   {{{"user_cid", driverCid}, {"query_cid", "C-nobody"}, {"sort_by", "approve_desc"}}, 214},
                   {{{"user_cid", driverCid}, {"sort_by", "approve_desc"}}, 214},
                   {{{"user_cid", driverCid}, {"query_cid", cid}, {"sort_by", "time"}}, 215},
                   {{{"user_cid", driverCid}, {"query_cid", cid}}, 215}};
    for (const auto& r : refused) {
        auto answer = driver.post("/User/getUserTags", r.params);
        EXPECT_EQ(answer["code"], r.code) << answer.dump();
        EXPECT_NE(answer.value("message", ""), "") << answer.dump();
    }
}

TEST_F(ProfileTest, DeletingATagTakesOnlyOneTheCallerCarries) {
    OperatorClient passenger = logIn("13800000001", "abc123");
    OperatorClient driver = logIn("13800000002", "abc123");
    const std::string cid = passenger.post("/User/userInfoGet", {})["userinfo"]["cid"];
    const std::string driverCid = driver.post("/User/userInfoGet", {})["userinfo"]["cid"];

    // The last entry joins two tags the caller does carry and is still refused, so one call
    // removes one tag. None of these may delete anything, or the accepted deletion and the list
    // checked afterwards would not match.
    struct Case {
        Params params;
        int code;
    } refused[] = {{{{"user_cid", driverCid}, {"tags", "靠谱"}}, 216},  // another user's cid
                   {{{"user_cid", cid}, {"tags", "车技好"}}, 215},     // the driver's tag, not the caller's
                   {{{"user_cid", cid}, {"tags", "不存在"}}, 215},
                   {{{"user_cid", cid}, {"tags", ""}}, 215},
                   {{{"user_cid", cid}, {"tags", "靠谱;准时"}}, 215}};
    for (const auto& r : refused) {
        auto answer = passenger.post("/User/deleteUserTag", r.params);
        EXPECT_EQ(answer["code"], r.code) << answer.dump();
    }
    auto reply = passenger.post("/User/deleteUserTag", {{"user_cid", cid}, {"tags", "靠谱"}});
    ASSERT_EQ(reply["code"], 0) << reply.dump();
    EXPECT_EQ(reply["message"], "删除成功");
    EXPECT_EQ(passenger.post("/User/deleteUserTag", {{"user_cid", cid}, {"tags", "靠谱"}})["code"], 215) << "gone";

    // Here the caller asks about themselves, so both cids are the same. The two remaining tags
    // keep their counts and order.
    auto left = passenger.post("/User/getUserTags", {{"user_cid", cid}, {"query_cid", cid}, {"sort_by", "approve_desc"}});
    EXPECT_EQ(left["tags"], Json::parse(R"([{"name":"准时","approve_count":2},{"name":"健谈","approve_count":1}])"));
    auto driverTags = driver.post("/User/getUserTags", {{"user_cid", driverCid}, {"query_cid", driverCid}, {"sort_by", "approve_desc"}});
    EXPECT_EQ(driverTags["tags"].size(), 3u) << "the driver's tags are untouched";
}

TEST_F(ProfileTest, AnotherUsersRecordIsPublicAndCarriesThePostThumbnails) {
    OperatorClient passenger = logIn("13800000001", "abc123");
    OperatorClient driver = logIn("13800000002", "abc123");
    const std::string cid = passenger.post("/User/userInfoGet", {})["userinfo"]["cid"];
    const std::string driverCid = driver.post("/User/userInfoGet", {})["userinfo"]["cid"];

    auto other = passenger.post("/User/userInfoGet", {{"usercid", driverCid}});
    ASSERT_EQ(other["code"], 0) << other.dump();
    EXPECT_EQ(other["message"], "");
    // A reference into the reply above, which therefore has to stay alive and unchanged while the
    // record is examined.
    const Json& record = other["userinfo"];
    EXPECT_EQ(record["cid"], driverCid);
    EXPECT_FALSE(record.contains("token")) << "never another user's token";
    EXPECT_FALSE(record.contains("payaccount_info"));
    EXPECT_EQ(record["driverinfo"]["cartypename"], "大众 朗逸");
    ASSERT_EQ(record["post_thumbs_list"].size(), 3u);
    // Pictures the web host serves, at addresses the app can load.
    const std::string web = "http://127.0.0.1:" + std::to_string(webPort());
    EXPECT_EQ(record["post_thumbs_list"][0], web + "/images/banner_1.png");
    for (const Json& address : record["post_thumbs_list"]) {
        const std::string url = address.get<std::string>();
        // rfind with position 0 can match only at the very start, so this tests for the prefix.
        ASSERT_EQ(url.rfind(web + "/images/", 0), 0u) << url;
        int status = 0;
        // Cutting off the host leaves a path such as /images/banner_1.png, which is fetched from
        // the web port. The first four bytes of a PNG file are compared; the hex escape ends
        // before the P, as that is not a hex digit.
        EXPECT_EQ(getText(webPort(), url.substr(web.size()), &status).substr(0, 4), "\x89PNG") << url;
        EXPECT_EQ(status, 200) << url;
    }

    auto own = passenger.post("/User/userInfoGet", {{"usercid", cid}});
    ASSERT_EQ(own["code"], 0) << own.dump();
    EXPECT_TRUE(own["userinfo"].contains("token"));
    // A user without thumbnails gets an empty list, not a missing key.
    EXPECT_EQ(own["userinfo"]["post_thumbs_list"], Json::array());

    EXPECT_EQ(passenger.post("/User/userInfoGet", {{"usercid", "C-nobody"}})["code"], 214);
    // A cid under this key is taken as a claim about the caller, so naming somebody else is
    // refused and not answered with their record.
    EXPECT_EQ(passenger.post("/User/userInfoGet", {{"cid", driverCid}})["code"], 216) << "only usercid may name another user";

    // The passenger looks up their own simple record, so the two places below are the caller's.
    auto simple = passenger.post("V3/User/getUserSimpleInfo", {{"queried_user_cid", cid}});
    ASSERT_EQ(simple["code"], 0) << simple.dump();
    EXPECT_EQ(simple["userinfo"]["living_business"], "中关村广场");
    EXPECT_EQ(simple["userinfo"]["working_business"], "国贸大厦");
    EXPECT_TRUE(simple["userinfo"].contains("watch_time"));
    EXPECT_TRUE(simple["userinfo"].contains("stat_info"));
}

TEST_F(ProfileTest, TheSimpleRecordCarriesTheLatestReceivedReviewOfEachRole) {
    OperatorClient passenger = logIn("13800000001", "abc123");
    OperatorClient driver = logIn("13800000002", "abc123");
    const std::string driverCid = driver.post("/User/userInfoGet", {})["userinfo"]["cid"];
    const std::string passengerCid = passenger.post("/User/userInfoGet", {})["userinfo"]["cid"];

    // Each user looks up the other, so the one asking is also the one who wrote the review that is
    // shown.
    auto asDriver = passenger.post("V3/User/getUserSimpleInfo", {{"queried_user_cid", driverCid}});
    ASSERT_EQ(asDriver["code"], 0) << asDriver.dump();
    const Json& record = asDriver["userinfo"];
    EXPECT_EQ(record["stat_info"]["as_driver_reviews_num"], 1);
    ASSERT_TRUE(record.contains("as_driver_last_review"));
    EXPECT_EQ(record["as_driver_last_review"]["content"], "车很干净，司机很准时");
    EXPECT_EQ(record["as_driver_last_review"]["passenger_info"]["cid"], passengerCid);
    // A role without a review has no key at all, so a reader must test for it before use.
    EXPECT_FALSE(record.contains("as_passenger_last_review")) << "the driver was never rated as a passenger";
    // 1 while the two are friends; the test that removes the friend expects 0 in the same field.
    EXPECT_EQ(record["friend_state"], 1);

    auto asPassenger = driver.post("V3/User/getUserSimpleInfo", {{"queried_user_cid", passengerCid}});
    ASSERT_EQ(asPassenger["code"], 0);
    EXPECT_EQ(asPassenger["userinfo"]["stat_info"]["as_passenger_reviews_num"], 1);
    EXPECT_EQ(asPassenger["userinfo"]["as_passenger_last_review"]["content"], "乘客很准时，很有礼貌");
}

TEST_F(ProfileTest, RemovingAFriendEndsItForBothAndRefusesOthers) {
    OperatorClient passenger = logIn("13800000001", "abc123");
    OperatorClient driver = logIn("13800000002", "abc123");
    OperatorClient stranger = logIn("13800000003", "abc123");
    const std::string driverCid = driver.post("/User/userInfoGet", {})["userinfo"]["cid"];
    const std::string passengerCid = passenger.post("/User/userInfoGet", {})["userinfo"]["cid"];
    const std::string strangerCid = stranger.post("/User/userInfoGet", {})["userinfo"]["cid"];
    // A user who does not exist and one who is simply no friend give the same 215. The last entry
    // names a real friend but uses a stranger's cid as the caller, so the caller is the ground for
    // that refusal.
    struct Case {
        const char* what;
        Params params;
        int code;
    } const refusals[] = {
        {"no friend", {{"user_cid", passengerCid}}, 215},
        {"unknown user", {{"user_cid", passengerCid}, {"friend_cid", "C-nobody"}}, 215},
        {"not a friend", {{"user_cid", passengerCid}, {"friend_cid", strangerCid}}, 215},
        {"another user's cid", {{"user_cid", strangerCid}, {"friend_cid", driverCid}}, 216},
    };
    for (const Case& c : refusals) EXPECT_EQ(passenger.post("/User/removeFriend", c.params)["code"], c.code) << c.what;
    // The one friend is still there after all the refusals, which also makes the zero counts below
    // meaningful.
    ASSERT_EQ(passenger.post("/User/getFriends", {{"user_cid", passengerCid}, {"timestamp", "1"}})["friends"].size(), 1u);

    auto removed = passenger.post("/User/removeFriend", {{"user_cid", passengerCid}, {"friend_cid", driverCid}});
    ASSERT_EQ(removed["code"], 0) << removed.dump();
    EXPECT_EQ(passenger.post("/User/getFriends", {{"user_cid", passengerCid}, {"timestamp", "1"}})["friends"].size(), 0u);
    // The driver sent no request to end it, yet the passenger is gone from this list as well.
    EXPECT_EQ(driver.post("/User/getFriends", {{"user_cid", driverCid}, {"timestamp", "1"}})["friends"].size(), 0u);
    EXPECT_EQ(passenger.post("V3/User/getUserSimpleInfo", {{"queried_user_cid", driverCid}})["userinfo"]["friend_state"], 0);
}

TEST_F(ProfileTest, TheVoiceNoteMustBeTheUsersOwnUploadAndCanBeRemoved) {
    OperatorClient passenger = logIn("13800000001", "abc123");
    OperatorClient driver = logIn("13800000002", "abc123");
    // The header that opens an AMR file, followed by 320 filler bytes.
    const std::string note = std::string("#!AMR\n") + std::string(320, '\x3c');
    auto own = passenger.upload("/System/uploadVoiceMessage", {{"duration_seconds", "12"}}, {"data", note, true});
    ASSERT_EQ(own["code"], 0) << own.dump();
    auto foreign = driver.upload("/System/uploadVoiceMessage", {{"duration_seconds", "5"}}, {"data", note, true});
    ASSERT_EQ(foreign["code"], 0) << foreign.dump();
    const std::string url = own["url"], foreignUrl = foreign["url"];
    // The note travels as JSON text inside a single parameter, with the seconds written as a
    // string; the stored profile returns them as a number.
    auto noteText = [](const std::string& address, const std::string& seconds) {
        return Json{{"url", address}, {"duration_seconds", seconds}}.dump();
    };

    // The first entry gives the other user's address in both fields, so they agree and only the
    // ownership is wrong. The last pairs the caller's own note with a different voice_url, so the
    // two must match when both are sent. With 0 and 61 seconds refused and 12 accepted, both ends
    // of the range are covered.
    struct Case {
        Params params;
        const char* why;
    } refused[] = {{{{"voice_msg", noteText(foreignUrl, "5")}, {"voice_url", foreignUrl}}, "another user's note"},
                   {{{"voice_msg", noteText("http://127.0.0.1:1/files/voice/none.amr", "5")}}, "no such upload"},
                   {{{"voice_msg", noteText(url, "0")}, {"voice_url", url}}, "0 seconds"},
                   {{{"voice_msg", noteText(url, "61")}, {"voice_url", url}}, "61 seconds"},
                   {{{"voice_msg", "不是JSON"}}, "not a note"},
                   {{{"voice_msg", noteText(url, "12")}, {"voice_url", foreignUrl}}, "two addresses"}};
    // Not const, because each case gets an acceptable signature added before it is sent; the check
    // after the loop looks for that text in the profile.
    for (auto& r : refused) {
        r.params.emplace_back("signature", "不该保存");
        auto answer = passenger.post("/User/updateUserInfo", r.params);
        EXPECT_EQ(answer["code"], 215) << r.why << " " << answer.dump();
    }
    EXPECT_NE(passenger.post("/User/userInfoGet", {})["userinfo"]["user_profile_info"]["signature"], "不该保存")
        << "a refused note stores nothing";

    auto set = passenger.post("/User/updateUserInfo", {{"voice_msg", noteText(url, "12")}, {"voice_url", url}});
    ASSERT_EQ(set["code"], 0) << set.dump();
    EXPECT_EQ(set["userinfo"]["personality"]["voice_msg"]["duration_seconds"], 12);
    EXPECT_NE(set["userinfo"]["personality"]["voice_msg"]["url"].get<std::string>().find("/files/voice/"), std::string::npos);
    // The marker stands in place of the address in both fields. It comes with 0 seconds, a length
    // that is refused for a real note.
    auto removed = passenger.post("/User/updateUserInfo", {{"voice_msg", noteText("_SYS_DELETE", "0")}, {"voice_url", "_SYS_DELETE"}});
    ASSERT_EQ(removed["code"], 0) << removed.dump();
    // After removal the key is absent, not null or an empty note.
    EXPECT_FALSE(removed["userinfo"]["personality"].contains("voice_msg"));
}

}  // namespace
}  // namespace simtest
