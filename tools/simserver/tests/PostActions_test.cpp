// Publishing, replies, deletions and reports on the social scenario: the refusal table, the
// daily limit, the repeat of a lost reply, replies newest first with reply counts, and who may
// delete what.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <turbojpeg.h>

#include "tools/simserver/core/Clock.h"
#include "tools/simserver/core/SimServer.h"
#include "tools/simserver/tests/SimFixture.h"

namespace simtest {
namespace {

using Json = nlohmann::json;

// Plays users of the social scenario through the post endpoints and compares reply codes, messages
// and later reads with what each step should leave behind. The fixture loads the scenario before a
// test body runs, since the logins and the daily limit come from it; its helpers look up a cid,
// upload a photo and build an acceptable post. Both tests are ordered scripts: ids returned by one
// call feed later ones, and the totals depend on which earlier calls were accepted, so moving or
// adding an accepted call changes the numbers checked further down.
std::string smallJpeg() {
    std::vector<unsigned char> pixels(16 * 16 * 3, 200);
    tjhandle encoder = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 the library allocates the output itself. Pitch 0 means tightly
    // packed rows, here 16 * 3 = 48 bytes, which matches the 768-byte pixel vector.
    tjCompress2(encoder, pixels.data(), 16, 0, 16, TJPF_RGB, &jpeg, &size, TJSAMP_420, 75, 0);
    std::string out(reinterpret_cast<char*>(jpeg), size);
    // The buffer belongs to TurboJPEG, so it goes back through tjFree, and only after its bytes
    // have been copied into the string.
    tjFree(jpeg);
    tjDestroy(encoder);
    return out;
}

class PostActionsTest : public SimFixture {
protected:
    // The base set-up has to come first, because the scenario is posted to the port of the server
    // it starts. A scenario file that cannot be opened gives empty text, on which Json::parse
    // throws; a refused scenario fails the assertion. Either way the test body does not run.
    void SetUp() override {
        SimFixture::SetUp();
        std::ifstream in(std::string(KELO_SIMSERVER_SOURCE_DIR) + "/scenarios/social.json");
        std::stringstream text;
        text << in.rdbuf();
        ASSERT_EQ(postJson(apiPort(), "/__sim/scenario", Json::parse(text.str()))["code"], 0);
    }
    static std::string cidOf(OperatorClient& c) { return c.post("/User/userInfoGet", {})["userinfo"]["cid"]; }
    // Uploads a fresh picture in the name of cid and returns its id for images_ids. A refused
    // upload is recorded as a failure without ending the test; an info object lacking image_id
    // gives an empty string, which post() treats as no photo.
    std::string photoOf(OperatorClient& c, const std::string& cid) {
        auto reply = c.upload("/System/uploadPhoto", {{"user_id", cid}}, {"image", smallJpeg(), false});
        EXPECT_EQ(reply["code"], 0) << reply.dump();
        return reply["info"].value("image_id", "");
    }
    // Builds the acceptable post that the refusal cases then bend in one place each. Several photo
    // ids are passed as one string joined by "^"; with no ids the images_ids key is left out
    // rather than sent empty.
    static Params post(const std::string& cid, const std::string& content, const std::string& ids = "") {
        Params p = {{"user_cid", cid}, {"content", content}, {"category_id", "1"}, {"dest_short_address", "北京西站"},
                    {"dest_lat", "39.894700"}, {"dest_lon", "116.322100"}};
        if (!ids.empty()) p.push_back({"images_ids", ids});
        return p;
    }
};

TEST_F(PostActionsTest, PublishingRefusalsRepeatAndLimit) {
    OperatorClient zhou = logIn("13800000021", "abc123");
    OperatorClient chen = logIn("13800000022", "abc123");
    const std::string zhouCid = cidOf(zhou), chenCid = cidOf(chen);
    const std::string mine = photoOf(zhou, zhouCid);
    const std::string theirs = photoOf(chen, chenCid);
    // All seven photos belong to the author, so their number is the only ground for refusing the
    // post that carries them.
    std::vector<std::string> seven;
    for (int i = 0; i < 7; ++i) seven.push_back(photoOf(zhou, zhouCid));
    std::string sevenIds;
    for (const auto& id : seven) sevenIds += (sevenIds.empty() ? "" : "^") + id;

    // Works on its own copy of the parameters: replaces the value of an existing key, or appends
    // the pair if the key is missing. Replacing matters because a second pair with the same key
    // would leave two values in one request.
    auto with = [&](Params p, const std::string& key, const std::string& value) {
        for (auto& [k, v] : p) {
            if (k == key) {
                v = value;
                return p;
            }
        }
        p.push_back({key, value});
        return p;
    };
    auto without = [](Params p, const std::string& key) {
        p.erase(std::remove_if(p.begin(), p.end(), [&](const auto& kv) { return kv.first == key; }), p.end());
        return p;
    };
    struct Case {
        const char* name;
        Params params;
        int code;
    };
    // Each entry departs from an acceptable post in one respect, so its code can be tied to that
    // respect. Code 216 answers a cid or photo belonging to someone else, 215 a value that is
    // missing, unknown or out of range, such as latitude 91.0 where 90 is the most a latitude can
    // be.
    const Case cases[] = {
        {"another user's cid", post(chenCid, "去西站"), 216},
        {"blank content", post(zhouCid, " \n "), 215},
        {"501 characters", post(zhouCid, std::string(501, 'a')), 215},
        {"seven photos", post(zhouCid, "七张", sevenIds), 215},
        {"another's photo", post(zhouCid, "别人的图", theirs), 216},
        {"an unknown photo", post(zhouCid, "没有的图", "999999"), 215},
        {"an unknown topic", with(post(zhouCid, "主题"), "category_id", "99"), 215},
        {"a latitude out of range", with(post(zhouCid, "坐标"), "dest_lat", "91.0"), 215},
        {"a place without its address", without(post(zhouCid, "地址"), "dest_short_address"), 215},
        {"an address of 101 characters", with(post(zhouCid, "长地址"), "dest_short_address", std::string(101, 'x')), 215},
    };
    for (const Case& c : cases) {
        // All ten cases share one expectation line, so the trace is what names the failing case.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zhou.post("/Post/addPost", c.params)["code"], c.code);
    }
    // Accepted with a photo; the same post again within the hour is that post.
    auto made = zhou.post("/Post/addPost", post(zhouCid, "周六去北京西站，有人一起吗", mine));
    ASSERT_EQ(made["code"], 0) << made.dump();
    const std::string postId = made["info"]["post_cid"];
    // The photo already belongs to the first post, so getting the same id back also shows that a
    // repeat is recognised before the taken-photo refusal checked next.
    EXPECT_EQ(zhou.post("/Post/addPost", post(zhouCid, "周六去北京西站，有人一起吗", mine))["info"]["post_cid"], postId);
    // Its photo is now taken.
    EXPECT_EQ(zhou.post("/Post/addPost", post(zhouCid, "再用一次", mine))["code"], 215);
    auto shown = zhou.post("/Post/getPost", {{"user_cid", zhouCid}, {"post_id", postId}});
    ASSERT_EQ(shown["code"], 0);
    EXPECT_EQ(shown["data"]["images"].size(), 1u);
    EXPECT_EQ(shown["data"]["dest_location"]["short_address"], "北京西站");
    // The scenario's daily limit (10), counted on a fresh server day: ten, then 1752.
    server().clock().advance(simserver::Clock::startOfDay(server().clock().now()) + 86400 + 3600 - server().clock().now());
    // The clock now stands one hour into the next server day: from 15:00 the advance is 9 + 1 = 10
    // hours. The earlier post therefore does not count towards the ten. Each text carries its
    // number, because an identical post within the hour would be answered as a repeat and add
    // nothing.
    for (int i = 1; i <= 10; ++i) ASSERT_EQ(zhou.post("/Post/addPost", post(zhouCid, "第" + std::to_string(i) + "条"))["code"], 0) << i;
    auto limited = zhou.post("/Post/addPost", post(zhouCid, "第11条"));
    EXPECT_EQ(limited["code"], 1752);
    EXPECT_EQ(limited["message"], "今天发的动态太多了，明天再来吧");
}

// Zhou writes the post, Chen replies and the third user only looks on, which gives one caller for
// each level of rights. Three replies are accepted and two are deleted later, hence the totals 3
// and then 1.
TEST_F(PostActionsTest, RepliesDeletionsAndReports) {
    OperatorClient zhou = logIn("13800000021", "abc123");
    OperatorClient chen = logIn("13800000022", "abc123");
    OperatorClient third = logIn("13800000023", "abc123");
    const std::string zhouCid = cidOf(zhou), chenCid = cidOf(chen), thirdCid = cidOf(third);
    const std::string postId = zhou.post("/Post/addPost", post(zhouCid, "周六去北京西站"))["info"]["post_cid"];

    // Replies: blank and over 500 bytes refused; 250 Chinese characters are 500 bytes.
    EXPECT_EQ(chen.post("/Post/replyPost", {{"user_cid", chenCid}, {"reply_post_id", postId}, {"content", " "}})["code"], 215);
    // The limit counts a Chinese character as two, although it takes three bytes in UTF-8: this
    // string is 750 bytes long here but measures 500. The extra "a" makes 501 and is refused.
    std::string cn250;
    for (int i = 0; i < 250; ++i) cn250 += "去";
    EXPECT_EQ(chen.post("/Post/replyPost", {{"user_cid", chenCid}, {"reply_post_id", postId}, {"content", cn250 + "a"}})["code"], 215);
    EXPECT_EQ(chen.post("/Post/replyPost", {{"user_cid", chenCid}, {"reply_post_id", postId}, {"content", cn250}})["code"], 0);
    auto first = chen.post("/Post/replyPost", {{"user_cid", chenCid}, {"reply_post_id", postId}, {"content", "我也想去，周六几点？"}});
    ASSERT_EQ(first["code"], 0) << first.dump();
    // Answering: the author or a replier only.
    EXPECT_EQ(zhou.post("/Post/replyPost", {{"user_cid", zhouCid}, {"reply_post_id", postId}, {"content", "早上8点"},
                                            {"re_user_cid", thirdCid}})["code"], 215);
    auto answer = zhou.post("/Post/replyPost", {{"user_cid", zhouCid}, {"reply_post_id", postId}, {"content", "早上8点"},
                                                {"re_user_cid", chenCid}});
    ASSERT_EQ(answer["code"], 0);
    EXPECT_EQ(answer["info"]["re_user_name"], "车主小陈");
    auto list = third.post("/Post/getPostRepliesList", {{"user_cid", thirdCid}, {"post_id", postId}, {"page", "1"}, {"page_size", "10"}});
    ASSERT_EQ(list["list"].size(), 3u);
    EXPECT_EQ(list["list"][0]["content"], "早上8点") << "newest first";
    // Pages count from 1: of three replies, page 1 of size 2 takes two and page 2 holds the one
    // left.
    EXPECT_EQ(third.post("/Post/getPostRepliesList", {{"user_cid", thirdCid}, {"post_id", postId}, {"page", "2"}, {"page_size", "2"}})["list"].size(), 1u);
    EXPECT_EQ(third.post("/Post/getPost", {{"user_cid", thirdCid}, {"post_id", postId}})["data"]["replies_num"], 3);

    // Deleting: another's reply on another's post 216; the post's author may; the replier may.
    const std::string chenReply = first["info"]["reply_id"];
    const std::string zhouReply = answer["info"]["reply_id"];
    EXPECT_EQ(third.post("/Post/deleteReply", {{"user_cid", thirdCid}, {"reply_id", chenReply}})["code"], 216);
    // Chen has replied to this post, but that gives no right over the author's reply.
    EXPECT_EQ(chen.post("/Post/deleteReply", {{"user_cid", chenCid}, {"reply_id", zhouReply}})["code"], 216);
    EXPECT_EQ(zhou.post("/Post/deleteReply", {{"user_cid", zhouCid}, {"reply_id", chenReply}})["code"], 0);
    // Zhou was entitled to this deletion a moment ago, so a reply that no longer exists gives 215,
    // not 216.
    EXPECT_EQ(zhou.post("/Post/deleteReply", {{"user_cid", zhouCid}, {"reply_id", chenReply}})["code"], 215);
    EXPECT_EQ(zhou.post("/Post/deleteReply", {{"user_cid", zhouCid}, {"reply_id", zhouReply}})["code"], 0);
    // Of the three accepted replies only the one with 250 characters is left.
    EXPECT_EQ(third.post("/Post/getPost", {{"user_cid", thirdCid}, {"post_id", postId}})["data"]["replies_num"], 1);

    // Reports: a configured reason, not one's own post; a repeat answers 0.
    auto reasons = third.post("/Common/getBaseStringList", {{"user_cid", thirdCid}, {"type", "PostComplainReasons"}})["list"];
    ASSERT_FALSE(reasons.empty());
    // Taken from the server's own list, so the accepted reports do not depend on the wording
    // configured in the scenario.
    const std::string reason = reasons[0];
    EXPECT_EQ(third.post("/Post/complainPost", {{"user_cid", thirdCid}, {"post_id", postId}, {"reason", "随便"}})["code"], 215);
    // The reason is a valid one, which leaves the reporter being the author as the ground for
    // refusal.
    EXPECT_EQ(zhou.post("/Post/complainPost", {{"user_cid", zhouCid}, {"post_id", postId}, {"reason", reason}})["code"], 215);
    EXPECT_EQ(third.post("/Post/complainPost", {{"user_cid", thirdCid}, {"post_id", postId}, {"reason", reason}})["code"], 0);
    EXPECT_EQ(third.post("/Post/complainPost", {{"user_cid", thirdCid}, {"post_id", postId}, {"reason", reason}})["code"], 0);

    // The post: another user's deletion 216 and it stays; the author's removes it.
    auto refused = chen.post("/Post/deletePost", {{"user_cid", chenCid}, {"post_id", postId}});
    EXPECT_EQ(refused["code"], 216);
    EXPECT_EQ(refused["message"], "无权删除他人的动态");
    // Read by a third user before the author deletes the post, to show that the refusal above left
    // it in place.
    EXPECT_EQ(third.post("/Post/getPost", {{"user_cid", thirdCid}, {"post_id", postId}})["code"], 0);
    EXPECT_EQ(zhou.post("/Post/deletePost", {{"user_cid", zhouCid}, {"post_id", postId}})["code"], 0);
    auto gone = third.post("/Post/getPost", {{"user_cid", thirdCid}, {"post_id", postId}});
    EXPECT_EQ(gone["code"], 215);
    EXPECT_EQ(gone["message"], "该动态已被删除");
}

}  // namespace
}  // namespace simtest
