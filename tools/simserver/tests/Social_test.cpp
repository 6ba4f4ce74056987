// The companion feed's reading paths on the social scenario: the scenario's posts as records,
// one post and its refusals, each feed filter with its order and distances, paging, likes, the
// topics, a user's posts, the control call and the scenario's pictures.

#include <gtest/gtest.h>

#include <httplib.h>

#include <set>
#include <string>

#include "tools/simserver/core/SimServer.h"
#include "tools/simserver/core/World.h"
#include "tools/simserver/social/PostStore.h"
#include "tools/simserver/tests/SimFixture.h"

namespace simtest {
namespace {

using Json = nlohmann::json;

constexpr const char* kZhou = "13800000021";  // 结伴小周
constexpr const char* kChen = "13800000022";  // 车主小陈
// Map places of the scenario.
constexpr double kGuomaoLat = 39.917261, kGuomaoLon = 116.440307;
constexpr double kWestStationLat = 39.909574, kWestStationLon = 116.366521;

// Built from the source folder's path, so the tests find the file whatever their working directory
// is.
std::string socialScenarioPath() { return std::string(KELO_SIMSERVER_SOURCE_DIR) + "/scenarios/social.json"; }

// Runs the feed tests on the social scenario alone, with two of its users logged in. Requests go
// through post and search, which set the client's position for each call, so one client can look
// from Guomao, from Shanghai or from nowhere.
class SocialTest : public SimFixture {
protected:
    // The second start, fresh and without a scenario, drops the world that the base SetUp loaded,
    // so counts such as the 30 posts rest on the social file alone. That file must be loaded
    // before as() can open sessions for its users.
    void SetUp() override {
        SimFixture::SetUp();
        startServer(true, true, false);
        ASSERT_EQ(postJson(apiPort(), "/__sim/scenario", {{"file", socialScenarioPath()}})["code"], 0);
        zhou = as(kZhou);
        chen = as(kChen);
    }
    // Opens a session through the control interface, without a password or check code. A reply
    // without a token leaves the client without a session, which shows up as a refusal in the test
    // that uses it.
    OperatorClient as(const std::string& phone) {
        OperatorClient c = client();
        c.token = postJson(apiPort(), "/__sim/session", {{"phone", phone}}).value("token", "");
        return c;
    }
    std::string cid(const std::string& phone) { return server().world().userByPhone(phone)->cid; }
    // A request with the client information's position (none: the fields empty).
    Json post(OperatorClient& c, const std::string& path, Params params, std::optional<std::pair<double, double>> at = std::nullopt) {
        Tamper tamper;
        // Replaces the client information as a whole, so the version has to be filled in again
        // from the client's keys. The coordinates travel as strings; std::to_string writes six
        // decimals, as many as the places above have.
        tamper.infoJson = Json{{"latitude", at ? std::to_string(at->first) : ""},
                               {"longitude", at ? std::to_string(at->second) : ""},
                               {"version", c.keys().version},
                               {"mobiletype", "1"},
                               {"role", "1"}}
                              .dump();
        return c.post(path, params, tamper);
    }
    Json search(OperatorClient& c, Params params, std::optional<std::pair<double, double>> at = std::nullopt) {
        return post(c, "/Post/searchPosts", params, at);
    }
    // Keeps the reply's order, so two feeds can be compared as sequences. A reply without a list
    // gives an empty vector.
    static std::vector<std::string> ids(const Json& reply) {
        std::vector<std::string> out;
        for (const Json& p : reply.value("list", Json::array())) out.push_back(p.value("post_cid", ""));
        return out;
    }

    // Placeholders until SetUp assigns the clients with their sessions.
    OperatorClient zhou{0, {}};
    OperatorClient chen{0, {}};
};

TEST_F(SocialTest, TheScenarioPostsReadAsTheClientsRecords) {
    // A page size of 50 exceeds the 30 posts, so one reply holds the whole feed and order and
    // uniqueness can be checked across all of it.
    auto reply = search(zhou, {{"filter_by", "sameCity"}, {"page", "1"}, {"page_size", "50"}, {"user_cid", cid(kZhou)}},
                        std::pair{kGuomaoLat, kGuomaoLon});
    ASSERT_EQ(reply["code"], 0) << reply.dump();
    const Json& list = reply["list"];
    ASSERT_EQ(list.size(), 30u);
    std::set<std::string> seen;
    // Starts above any real time, so the first post passes the order check.
    double last = 1e18;
    int westStation = 0;
    for (const Json& p : list) {
        const std::string id = p["post_cid"];
        EXPECT_GE(std::stoll(id), simserver::social::kFirstPostId);
        EXPECT_TRUE(seen.insert(id).second);
        EXPECT_LE(p["images"].size(), 6u);
        for (const Json& image : p["images"]) {
            EXPECT_TRUE(image.contains("image_id"));
            // rfind with position 0 looks only at the start, so this is a prefix test: the picture
            // addresses are absolute and point to the local server.
            EXPECT_EQ(image["url"].get<std::string>().rfind("http://127.0.0.1:", 0), 0u);
            EXPECT_NE(image["thumb_url"], image["url"]);
        }
        // The empty entry at index 0 lines the titles up with category ids 1 to 3. An id beyond 3
        // makes at() throw, which fails the test.
        const std::vector<std::string> titles{"", "周末出游", "上下班拼车", "长途结伴"};
        EXPECT_EQ(p["category"], titles.at(p["category_id"].get<std::size_t>()));
        EXPECT_EQ(p["dest_location"]["city"]["city_name"], "北京");
        EXPECT_FALSE(p["post_location"]["short_address"].get<std::string>().empty());
        const double created = *simserver::Clock::parseCompactTime(p["create_time"].get<std::string>());
        // Equal times are allowed; only a post newer than the one before it fails.
        EXPECT_LE(created, last);  // newest first
        last = created;
        // The destination test further down relies on there being more than one post bound for
        // this station.
        if (p["dest_location"]["short_address"] == "北京西站") ++westStation;
    }
    EXPECT_EQ(westStation, 2);
    // One post by each of the two users, the driver marked as certified.
    int byZhou = 0, byChen = 0;
    for (const Json& p : list) {
        if (p["user_cid"] == cid(kZhou)) {
            ++byZhou;
            EXPECT_EQ(p["post_user_info"]["name"], "结伴小周");
            // Gender is a JSON string and the driver's mark below a JSON number. The comparison
            // does not convert between them, so a change of type fails here as well.
            EXPECT_EQ(p["post_user_info"]["gender"], "2");
        }
        if (p["user_cid"] == cid(kChen)) {
            ++byChen;
            EXPECT_EQ(p["post_user_info"]["is_verified_driver"], 1);
        }
    }
    EXPECT_EQ(byZhou, 1);
    EXPECT_EQ(byChen, 1);
}

// Reads the post while it exists, then deletes it and goes through the refusals. The final feed
// count depends on that deletion.
TEST_F(SocialTest, OnePostAndItsRefusals) {
    const std::string first = std::to_string(simserver::social::kFirstPostId);
    auto got = post(zhou, "/Post/getPost", {{"post_id", first}}, std::pair{kGuomaoLat, kGuomaoLon});
    ASSERT_EQ(got["code"], 0) << got.dump();
    EXPECT_EQ(got["data"]["post_cid"], first);
    EXPECT_EQ(got["data"]["content"], "周六上午从天安门出发去北京西站坐车去保定，有顺路的朋友吗？");
    // 天安门广场 to 国贸大厦 is some 3 km.
    EXPECT_EQ(got["data"]["distance_text"].get<std::string>().find("km") != std::string::npos, true) << got["data"]["distance_text"];

    // Deletes through the store, not over the API, so the test needs no request from the post's
    // author.
    simserver::social::markPostDeleted(server().world(), simserver::social::kFirstPostId);
    // Deleted, unknown and non-numeric ids all get the same code and message, so the client has
    // one case to handle; only a missing id differs, with 201. A null message means that only the
    // code is checked.
    struct Case {
        const char* what;
        Params params;
        int code;
        const char* message;
    } cases[] = {
        {"a deleted post", {{"post_id", first}}, 215, "该动态已被删除"},
        {"an unknown post", {{"post_id", "999999"}}, 215, "该动态已被删除"},
        {"an id that is no number", {{"post_id", "abc"}}, 215, "该动态已被删除"},
        {"no id", {}, 201, nullptr},
        {"another user's cid", {{"post_id", "600002"}, {"user_cid", cid(kChen)}}, 216, nullptr},
    };
    for (const Case& c : cases) {
        // Names the row in each failure message, since all rows share the same assertions.
        SCOPED_TRACE(c.what);
        auto reply = post(zhou, "/Post/getPost", c.params);
        EXPECT_EQ(reply["code"], c.code);
        if (c.message) {
            EXPECT_EQ(reply["message"], c.message);
        }
    }
    // Without a session: 205.
    OperatorClient anonymous = client();
    EXPECT_EQ(post(anonymous, "/Post/getPost", {{"post_id", "600002"}})["code"], 205);
    // The deleted post leaves every feed.
    auto feed = search(zhou, {{"filter_by", "sameCity"}, {"page_size", "50"}}, std::pair{kGuomaoLat, kGuomaoLon});
    // The 30 posts of the scenario less the deleted one.
    EXPECT_EQ(feed["list"].size(), 29u);
}

TEST_F(SocialTest, EachFilterWithItsOrderAndDistances) {
    const std::pair guomao{kGuomaoLat, kGuomaoLon};
    // Nearby: own positions within 10 km, nearest first, each with its distance text.
    auto nearby = search(zhou, {{"filter_by", "nearby"}, {"page_size", "50"}}, guomao);
    ASSERT_EQ(nearby["code"], 0);
    ASSERT_FALSE(nearby["list"].empty());
    // Below any distance, so a first post at 0 m passes.
    double last = -1;
    for (const Json& p : nearby["list"]) {
        const std::string text = p["distance_text"];
        // The test for "km" has to decide, because a text in metres also ends with "m". stod reads
        // the leading number and stops at the unit: "1.2km" gives 1200 and "850m" gives 850.
        const double metres = text.ends_with("km") ? std::stod(text) * 1000 : std::stod(text);
        EXPECT_TRUE(text.ends_with("m")) << text;
        // The 50 m of slack, here and in the order check, is half of the 100 m rounding step, so
        // rounded texts cannot fail a feed that is sorted correctly.
        EXPECT_LE(metres, 10050);
        EXPECT_GE(metres + 50, last);  // nearest first (texts round to 100 m)
        last = metres;
    }
    // The post made at 国贸大厦 is first, at "0m".
    EXPECT_EQ(nearby["list"][0]["distance_text"], "0m");
    EXPECT_EQ(nearby["list"][0]["post_location"]["short_address"], "国贸大厦");

    // A viewer far away (Shanghai) sees no nearby and no same-city post.
    const std::pair shanghai{31.2304, 121.4737};
    EXPECT_TRUE(search(zhou, {{"filter_by", "nearby"}}, shanghai)["list"].empty());
    EXPECT_TRUE(search(zhou, {{"filter_by", "sameCity"}}, shanghai)["list"].empty());
    // Unknown position: no distances, and no nearby posts.
    OperatorClient nowhere = as("13800000023");  // a user with no known position
    // The category feed does not depend on a position: it still returns posts and only leaves
    // their distance text empty.
    auto unknown = search(nowhere, {{"filter_by", "category"}, {"category_id", "2"}});
    ASSERT_FALSE(unknown["list"].empty());
    EXPECT_EQ(unknown["list"][0]["distance_text"], "");
    for (const Json& p : unknown["list"]) EXPECT_EQ(p["category_id"], 2);

    // Near a destination: the two bound for 北京西站 around it, the asking post left out.
    auto first = search(zhou, {{"filter_by", "nearDest"}, {"from_post_id", "600001"}, {"page_size", "50"}});
    ASSERT_EQ(first["code"], 0);
    for (const Json& p : first["list"]) {
        EXPECT_NE(p["post_cid"], "600001");
    }
    const auto westBound = ids(first);
    // Finding 600002 also proves that the list is not empty; the loop above would pass on an empty
    // one.
    EXPECT_NE(std::find(westBound.begin(), westBound.end(), "600002"), westBound.end());
    // With a centre sent, that centre counts: 国贸大厦 has the commuters' posts around it.
    auto centred = search(zhou, {{"filter_by", "nearDest"},
                                 {"from_post_id", "600001"},
                                 {"center_lat", std::to_string(kGuomaoLat)},
                                 {"center_lon", std::to_string(kGuomaoLon)},
                                 {"page_size", "50"}});
    for (const Json& p : centred["list"]) {
        const double lat = std::stod(p["dest_location"]["latitude"].get<std::string>());
        const double lon = std::stod(p["dest_location"]["longitude"].get<std::string>());
        // A coarse bound: at this latitude 0.1 degrees is about 11 km north to south but only
        // about 8.5 km east to west. It shows that the posts lie around the sent centre, not the
        // exact radius.
        EXPECT_LT(std::abs(lat - kGuomaoLat) + std::abs(lon - kGuomaoLon), 0.1);
    }
    EXPECT_FALSE(centred["list"].empty());
    // If the sent centre were ignored, both calls would use the post's destination and return the
    // same list.
    EXPECT_NE(ids(centred), westBound);
    (void)kWestStationLat;
    (void)kWestStationLon;
}

TEST_F(SocialTest, RefusalsOfTheFeeds) {
    // The codes fall into groups: 201 for a missing parameter, 215 for a value that is refused,
    // 216 for a cid that is not the session's. What is required depends on the filter: category
    // needs category_id and nearDest needs from_post_id.
    struct Case {
        const char* what;
        Params params;
        int code;
    } cases[] = {
        {"another filter", {{"filter_by", "friends"}}, 215},
        {"no filter", {}, 201},
        {"page 0", {{"filter_by", "sameCity"}, {"page", "0"}}, 215},
        {"page size 0", {{"filter_by", "sameCity"}, {"page_size", "0"}}, 215},
        {"page size 51", {{"filter_by", "sameCity"}, {"page_size", "51"}}, 215},
        {"page size 50", {{"filter_by", "sameCity"}, {"page_size", "50"}}, 0},
        {"page size 1", {{"filter_by", "sameCity"}, {"page_size", "1"}}, 0},
        {"a topic without id", {{"filter_by", "category"}}, 201},
        {"an unknown topic", {{"filter_by", "category"}, {"category_id", "9"}}, 215},
        {"near a destination without post", {{"filter_by", "nearDest"}}, 201},
        {"near an unknown post", {{"filter_by", "nearDest"}, {"from_post_id", "5"}}, 215},
        {"a centre out of range", {{"filter_by", "nearDest"}, {"from_post_id", "600001"}, {"center_lat", "95"}, {"center_lon", "116"}}, 215},
        {"another user's cid", {{"filter_by", "sameCity"}, {"user_cid", cid(kChen)}}, 216},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row is sent with a valid position, so a refusal cannot come from a missing one.
        EXPECT_EQ(search(zhou, c.params, std::pair{kGuomaoLat, kGuomaoLon})["code"], c.code);
    }
    // The feeds need no session.
    OperatorClient anonymous = client();
    auto open = search(anonymous, {{"filter_by", "sameCity"}}, std::pair{kGuomaoLat, kGuomaoLon});
    ASSERT_EQ(open["code"], 0);
    // Without page_size a page holds 20, so 20 of the 30 posts arrive.
    EXPECT_EQ(open["list"].size(), 20u);
    // Without a session there is no viewer whose likes could count, so liked is 0 and not absent.
    for (const Json& p : open["list"]) EXPECT_EQ(p["liked"], 0);
}

TEST_F(SocialTest, PagesOfTwentyEndWithAnEmptyPage) {
    const std::pair guomao{kGuomaoLat, kGuomaoLon};
    std::vector<std::string> all;
    for (int page = 1; page <= 3; ++page) {
        auto reply = search(zhou, {{"filter_by", "sameCity"}, {"page", std::to_string(page)}, {"page_size", "20"}}, guomao);
        auto got = ids(reply);
        // The expected sizes for pages 1 to 3: 20, then the remaining 10, then nothing.
        EXPECT_EQ(got.size(), std::vector<std::size_t>({20, 10, 0}).at(static_cast<std::size_t>(page - 1)));
        all.insert(all.end(), got.begin(), got.end());
    }
    // The sizes above add up to 30 and the set holds 30 different ids, so no post is repeated on a
    // second page or lost between pages.
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), 30u);
}

TEST_F(SocialTest, LikesAreTheViewersAndIdempotent) {
    // Reads the count and the viewer's own mark together from getPost, so each check covers the
    // shared number and the personal flag at once.
    auto likes = [&](OperatorClient& c) {
        auto got = post(c, "/Post/getPost", {{"post_id", "600003"}});
        return std::pair{got["data"]["likes_num"].get<int>(), got["data"]["liked"].get<int>()};
    };
    // Kept as the starting point because the scenario may give the post likes already; the checks
    // below are relative to it.
    const int before = likes(chen).first;
    ASSERT_EQ(likes(chen).second, 0);
    // Sent twice on purpose: both calls succeed, but the count may rise only once, to before + 1.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(post(chen, "/Post/touchPosts", {{"post_id_list", "600003"}, {"action", "like"}})["code"], 0);
    EXPECT_EQ(likes(chen), std::pair(before + 1, 1));
    EXPECT_EQ(likes(zhou), std::pair(before + 1, 0));  // another viewer
    // The second undo must not take the count below where it began, for example to before - 1.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(post(chen, "/Post/touchPosts", {{"post_id_list", "600003"}, {"action", "undolike"}})["code"], 0);
    EXPECT_EQ(likes(chen), std::pair(before, 0));

    EXPECT_EQ(post(chen, "/Post/touchPosts", {{"post_id_list", "600003"}, {"action", "love"}})["code"], 215);
    // An id that matches no post is refused with 215, whereas leaving the list out gives 201.
    EXPECT_EQ(post(chen, "/Post/touchPosts", {{"post_id_list", "12"}, {"action", "like"}})["code"], 215);
    EXPECT_EQ(post(chen, "/Post/touchPosts", {{"action", "like"}})["code"], 201);
    EXPECT_EQ(post(chen, "/Post/touchPosts", {{"post_id_list", "600003"}, {"action", "like"}, {"user_cid", cid(kZhou)}})["code"], 216);
}

TEST_F(SocialTest, TopicsUserPostsAndTheControlCall) {
    OperatorClient anonymous = client();
    auto topics = post(anonymous, "/Post/getPostCategories", {});
    ASSERT_EQ(topics["code"], 0);
    ASSERT_EQ(topics["list"].size(), 3u);
    const char* titles[] = {"周末出游", "上下班拼车", "长途结伴"};
    for (int i = 0; i < 3; ++i) {
        // The ids follow the list order from 1, matching the category_id values that posts carry.
        EXPECT_EQ(topics["list"][i]["id"], i + 1);
        EXPECT_EQ(topics["list"][i]["title"], titles[i]);
        EXPECT_FALSE(topics["list"][i]["desc"].get<std::string>().empty());
        EXPECT_EQ(topics["list"][i]["image_url"].get<std::string>().rfind("http://127.0.0.1:", 0), 0u);
    }

    // A user's posts can be read without a session. The author is named by post_user_cid, which is
    // required, and an unknown one is refused with 215 instead of giving an empty list.
    auto mine = post(anonymous, "/Post/getUserPosts", {{"post_user_cid", cid(kZhou)}});
    ASSERT_EQ(mine["code"], 0);
    ASSERT_EQ(mine["list"].size(), 1u);
    EXPECT_EQ(mine["list"][0]["content"], "周日去宏达公园骑车，有人一起吗");
    EXPECT_EQ(post(anonymous, "/Post/getUserPosts", {})["code"], 201);
    EXPECT_EQ(post(anonymous, "/Post/getUserPosts", {{"post_user_cid", "nobody"}})["code"], 215);

    auto control = getJson(apiPort(), std::string("/__sim/posts?phone=") + kZhou);
    ASSERT_EQ(control["code"], 0);
    ASSERT_EQ(control["posts"].size(), 1u);
    // The control call finds the user by phone and the client call by cid; both must lead to the
    // same post.
    EXPECT_EQ(control["posts"][0]["post_cid"], mine["list"][0]["post_cid"]);
    // The stated number of replies must agree with the replies actually listed.
    EXPECT_EQ(control["posts"][0]["replies"].size(), control["posts"][0]["replies_num"].get<std::size_t>());

    // The scenario's pictures are served as JPEGs; other names are not.
    httplib::Client http("127.0.0.1", apiPort());
    const std::string url = mine["list"][0]["images"][0]["thumb_url"];
    // The address is absolute, but this client wants a path, so everything before "/social/" is
    // cut off.
    auto picture = http.Get(url.substr(url.find("/social/")));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    // JPEG data begins with the bytes FF D8, so this checks the content and not just the status.
    EXPECT_EQ(picture->body.substr(0, 2), "\xFF\xD8");
    auto hidden = http.Get("/social/photos/.photo_01.jpg");
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->status, 404);
    // The encoded slashes keep the climb out of the folder within one path segment. Only the body
    // is checked, so any status passes as long as the build file's text is not returned.
    auto outside = http.Get("/social/photos/..%2F..%2F..%2FCMakeLists.txt");
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->body.find("cmake_minimum_required"), std::string::npos);
}

// Another user's page shows the thumbnails of his latest posts: the photos his posts hold,
// newest first, at most four; none once his posts with photos are gone.
TEST_F(SocialTest, AUsersPageCarriesTheThumbnailsOfHisLatestPosts) {
    auto& world = server().world();
    // Posts are selected by the user's internal id, not by the cid that the API uses.
    const auto zhousPosts = simserver::social::postsWhere(world, "user_id = ?", {world.userByPhone(kZhou)->id});
    ASSERT_EQ(zhousPosts.size(), 1u);
    auto shown = post(chen, "/Post/getPost", {{"post_id", std::to_string(zhousPosts[0].id)}});
    ASSERT_EQ(shown["code"], 0) << shown.dump();
    // The expected thumbnails come from the post as another user sees it, so the later comparison
    // ties the user's page to what getPost returns, order included.
    Json expected = Json::array();
    for (const Json& image : shown["data"]["images"]) expected.push_back(image["thumb_url"]);
    ASSERT_EQ(expected.size(), 3u);

    // The expected count is the smaller of the author's photos and four: 3 stays 3, 0 stays 0 and
    // 8 is cut to 4. In each row the viewer is someone other than the author.
    const struct {
        const char* viewer;
        const char* author;
        std::size_t thumbs;
    } rows[] = {
        {kChen, kZhou, 3},           // one post with three photos
        {kZhou, kChen, 0},           // his only post has none
        {kZhou, "13800000026", 4},   // eight photos over his posts: the newest four
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.author);
        OperatorClient viewer = as(row.viewer);
        auto page = post(viewer, "/User/userInfoGet", {{"usercid", cid(row.author)}});
        ASSERT_EQ(page["code"], 0) << page.dump();
        EXPECT_EQ(page["userinfo"]["post_thumbs_list"].size(), row.thumbs);
        for (const Json& address : page["userinfo"]["post_thumbs_list"]) {
            EXPECT_EQ(address.get<std::string>().rfind("http://127.0.0.1:", 0), 0u);
        }
    }
    EXPECT_EQ(post(chen, "/User/userInfoGet", {{"usercid", cid(kZhou)}})["userinfo"]["post_thumbs_list"], expected);

    // Has to come last, since the checks above need the post. Its success is asserted because the
    // next line would otherwise test nothing; afterwards the page must carry an empty array, not
    // null or a missing field.
    ASSERT_TRUE(simserver::social::markPostDeleted(world, zhousPosts[0].id));
    EXPECT_EQ(post(chen, "/User/userInfoGet", {{"usercid", cid(kZhou)}})["userinfo"]["post_thumbs_list"], Json::array());
}

}  // namespace
}  // namespace simtest
