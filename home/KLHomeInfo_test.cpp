// The home information: one refresh at a time, its events, and what it hands on to the
// current user and the configuration manager.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/api/ApiTestFixture_test.h"
#include "core/api/KLPhpClient.h"
#include "core/session/KLAuth.h"
#include "core/session/KLHomeInfo.h"
#include "core/session/KLUser.h"
#include "core/store/KLCommonConfigsManager.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "tests/support/HeldReplies.h"

namespace {

class HomeInfoTestListener : public NSObject {
public:
    void updated() { ++updates; }
    void failed() { ++failures; }
    int updates = 0;
    int failures = 0;
};

class KLHomeInfoTest : public kelotest::ApiTest {
protected:
    // The shared object without its first refresh (made directly, as sharedInfo would).
    std::shared_ptr<KLHomeInfo> home() {
        auto info = KLHomeInfo::sharedInfo();
        if (!listener) {
            listener = alloc<HomeInfoTestListener>();
            info->on(kHomeInfoUpdateEvent, listener, SEL("updated", &HomeInfoTestListener::updated));
            info->on(kHomeInfoFailedEvent, listener, SEL("failed", &HomeInfoTestListener::failed));
        }
        return info;
    }
    void settle() { ASSERT_TRUE(waitFor([&] { return !home()->isUpdating(); })); }
    std::size_t sent() const { return peer.requestsTo("/V3/User/getUserHomeInfo").size(); }

    std::shared_ptr<HomeInfoTestListener> listener;
};

TEST_F(KLHomeInfoTest, OneRefreshAtATimeAndWhatItKeeps) {
    peer.answer("/V3/User/getUserHomeInfo", 200,
                R"({"code":0,"info":{"config_version":0,"driver_allVerified":3,"driver_info_state":"",)"
                R"("carPhotoInfo":{"url":"x"},"drivers_count":12}})");
    EXPECT_TRUE(home()->valueForKey("drivers_count").isNil());  // nothing before the first reply
    EXPECT_FALSE(home()->hasWaitingOrder());
    home()->sync();  // the first is under way: dropped
    settle();
    EXPECT_EQ(sent(), 1u);
    EXPECT_FALSE(peer.requestsTo("/V3/User/getUserHomeInfo")[0].body.find("user_cid") != std::string::npos);
    EXPECT_EQ(listener->updates, 1);
    EXPECT_EQ(listener->failures, 0);
    EXPECT_EQ(home()->valueForKey("drivers_count"), Value(12));
    EXPECT_TRUE(home()->valueForKey("driver_info_state").isNil());  // an empty text counts as absent
    // Logged out there is no user whose record could take the driver fields: none is stored.
    EXPECT_EQ(KLUser::currentUser()->userInfo(), std::nullopt);
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->objectForKey(kUserCacheKey).isNil());
    // Version 0 asks for the configuration whatever is stored.
    ASSERT_TRUE(waitFor([&] { return !peer.requestsTo("/V3/System/getCommonConfigs").empty(); }));

    // Logged in: the user's cid goes along, and the driver fields go to the user's "driverinfo",
    // "driver_allVerified" as "allVerified".
    KLAuth::saveSession("1001", "t");
    home()->sync();
    settle();
    EXPECT_EQ(form(peer.requestsTo("/V3/User/getUserHomeInfo").back())["user_cid"], Value("1001"));
    EXPECT_EQ(KLUser::currentUser()->driverInfo()["allVerified"], Value(3));
    EXPECT_EQ(KLUser::currentUser()->driverInfo()["carPhotoInfo"]["url"], Value("x"));
    EXPECT_FALSE(KLUser::currentUser()->driverInfo().dictionary()->contains("driver_info_state"));
    // A reply without "info" empties the information.
    peer.answer("/V3/User/getUserHomeInfo", 200, R"({"code":0})");
    home()->sync();
    settle();
    EXPECT_TRUE(home()->valueForKey("drivers_count").isNil());
    EXPECT_EQ(listener->updates, 4) << "the login's drop and the two replies";
    EXPECT_EQ(KLUser::currentUser()->driverInfo()["allVerified"], Value(3));  // kept by the merge
}

// A forced logout while a refresh is on its way, and the refreshes after it: no reply writes the
// user's record again, in memory or in either store.
TEST_F(KLHomeInfoTest, NoRefreshWritesTheUserAfterTheSessionEnded) {
    auto stored = [] {
        auto group = alloc<NSUserDefaults>()->initWithSuiteName(KLUser::appGroupSuiteName());
        return !NSUserDefaults::standardUserDefaults()->objectForKey(kUserCacheKey).isNil() ||
               (group && !group->objectForKey(kUserAppGroupKey).isNil());
    };
    const char* driverReply = R"({"code":0,"info":{"driver_allVerified":3,"carPhotoInfo":{"url":"x"},"drivers_count":2}})";
    peer.answer("/V3/User/getUserHomeInfo", 200, driverReply);
    peer.answer("/V3/User/userInfoGet", 200, R"({"code":0,"userinfo":{"cid":"1001","token":"t","name":"张三"}})");
    settle();
    KLUser::currentUser();  // observing the session: the login fetches the user
    KLAuth::saveSession("1001", "t");
    ASSERT_TRUE(waitFor([] { return !KLUser::currentUser()->isSyncing(); }));
    ASSERT_TRUE(stored());

    // The server ends the session on another request while the home's refresh is on its way.
    peer.answer("/V3/Route/list", 200, R"({"code":205,"message":"登录已失效，请重新登录"})");
    home()->sync();
    bool ended = false;
    KLPhpClient::request("/Route/list", {}, [&](const NSErrorPtr&, const std::optional<Json>&) { ended = true; });
    ASSERT_TRUE(waitFor([&] { return ended; }));
    EXPECT_FALSE(KLAuth::isLoggedIn());
    EXPECT_FALSE(stored());
    settle();
    // The logged-out refreshes (the home screen asks again at once) land as well. The forgotten
    // refresh of the session may still reach the server meanwhile: only logged-out ones count.
    const auto loggedOutSent = [&] {
        std::size_t count = 0;
        for (const auto& request : peer.requestsTo("/V3/User/getUserHomeInfo")) count += request.body.find("user_cid") == std::string::npos;
        return count;
    };
    const std::size_t before = loggedOutSent();
    home()->sync();
    settle();
    EXPECT_EQ(loggedOutSent(), before + 1);
    EXPECT_EQ(home()->valueForKey("drivers_count"), Value(2));  // the information is the logged-out one
    runUntilIdle();
    EXPECT_EQ(KLUser::currentUser()->userInfo(), std::nullopt);
    EXPECT_FALSE(stored());
}

// Every kind of reply: the events it gives, what the information and the user's driver
// record hold after it, and whether the configuration is asked for.
TEST_F(KLHomeInfoTest, ReplyTable) {
    KLAuth::saveSession("1001", "t");
    struct Row {
        const char* what;
        int status;
        const char* body;
        int updates, failures;
        Value drivers;       // "drivers_count" afterwards
        Value allVerified;   // the user's driverinfo "allVerified" afterwards
        bool asksConfigs;    // a configuration request follows
    };
    const Row rows[] = {
        {"code 0 with info", 200, R"({"code":0,"info":{"drivers_count":5,"driver_allVerified":2,"config_version":1}})", 1, 0,
         Value(5), Value(2), false},
        {"code 0, newer configuration", 200, R"({"code":0,"info":{"drivers_count":6,"config_version":9}})", 1, 0, Value(6), Value(2),
         true},
        {"code 0 without a version", 200, R"({"code":0,"info":{"drivers_count":7}})", 1, 0, Value(7), Value(2), true},
        {"no code", 200, R"({"info":{"drivers_count":8,"driver_allVerified":3,"config_version":1}})", 1, 0, Value(8), Value(3), false},
        {"code 0 without info", 200, R"({"code":0})", 1, 0, Value(), Value(3), true},
        {"refused with a message", 200, R"({"code":3,"message":"busy"})", 0, 1, Value(), Value(3), true},
        {"refused without a message", 200, R"({"code":3})", 0, 1, Value(), Value(3), true},
        {"unreadable", 502, "<html>", 0, 1, Value(), Value(3), false},
    };
    settle();  // the first refresh (logged in by then or not) out of the way
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        peer.answer("/V3/User/getUserHomeInfo", row.status, row.body);
        const int updates = listener->updates, failures = listener->failures;
        const std::size_t configs = peer.requestsTo("/V3/System/getCommonConfigs").size();
        home()->sync();
        settle();
        EXPECT_EQ(listener->updates - updates, row.updates);
        EXPECT_EQ(listener->failures - failures, row.failures);
        EXPECT_EQ(home()->valueForKey("drivers_count"), row.drivers);
        EXPECT_EQ(KLUser::currentUser()->driverInfo()["allVerified"], row.allVerified);
        if (row.asksConfigs) {
            EXPECT_TRUE(waitFor([&] { return peer.requestsTo("/V3/System/getCommonConfigs").size() > configs; }));
        }
    }
}

// A session kept again for the same user (a new token) is no change: what was read stays,
// and nothing is announced.
TEST_F(KLHomeInfoTest, TheSameUsersSessionKeptAgainKeepsTheInformation) {
    KLAuth::saveSession("1001", "t");
    peer.answer("/V3/User/getUserHomeInfo", 200, R"({"code":0,"info":{"today_shake_times":2,"drivers_count":4}})");
    home()->sync();
    settle();
    ASSERT_EQ(home()->valueForKey("today_shake_times"), Value(2));
    const int updates = listener->updates;
    KLAuth::saveSession("1001", "t2");
    EXPECT_EQ(home()->valueForKey("today_shake_times"), Value(2));
    EXPECT_EQ(home()->valueForKey("drivers_count"), Value(4));
    EXPECT_EQ(listener->updates, updates);
    // Another user's session still drops it.
    KLAuth::saveSession("2002", "u");
    EXPECT_TRUE(home()->valueForKey("today_shake_times").isNil());
}

// A change of session drops the information at once and forgets a refresh asked for the
// previous user; the new user's refresh starts at once.
TEST_F(KLHomeInfoTest, ASessionChangeDropsTheInformation) {
    KLAuth::saveSession("1001", "t");
    peer.answer("/V3/User/getUserHomeInfo", 200, R"({"code":0,"info":{"driver_allVerified":3,"drivers_count":4}})");
    home()->sync();
    settle();
    ASSERT_EQ(home()->valueForKey("driver_allVerified"), Value(3));
    home()->setHasWaitingOrder(true);

    // A refresh for 1001 is on its way when 2002 logs in.
    peer.answer("/V3/User/getUserHomeInfo", 200, R"({"code":0,"info":{"driver_allVerified":3,"drivers_count":9}})");
    const std::size_t sent = peer.requestsTo("/V3/User/getUserHomeInfo").size();
    home()->sync();
    const int updates = listener->updates;
    KLAuth::saveSession("2002", "u");
    EXPECT_EQ(listener->updates, updates + 1) << "the drop is announced";
    EXPECT_TRUE(home()->valueForKey("driver_allVerified").isNil());
    EXPECT_FALSE(home()->hasWaitingOrder());
    EXPECT_FALSE(home()->isUpdating());

    peer.answer("/V3/User/getUserHomeInfo", 200, R"({"code":0,"info":{"driver_allVerified":0}})");
    home()->sync();
    ASSERT_TRUE(waitFor([&] { return peer.requestsTo("/V3/User/getUserHomeInfo").size() == sent + 2; }))
        << "the new user's refresh goes out at once";
    settle();
    // The two requests go on connections of their own, so the peer may take them in either order.
    const auto requests = peer.requestsTo("/V3/User/getUserHomeInfo");
    std::vector<std::string> cids;
    for (std::size_t i = sent; i < sent + 2; ++i) cids.push_back(form(requests[i])["user_cid"].stringValue().value_or(""));
    std::sort(cids.begin(), cids.end());
    EXPECT_EQ(cids, (std::vector<std::string>{"1001", "2002"}));
    // Whatever order the replies came in, the previous user's never landed.
    EXPECT_EQ(home()->valueForKey("driver_allVerified"), Value(0));
    EXPECT_TRUE(home()->valueForKey("drivers_count").isNil());
}

// The user's fetch is on its way when the home information lands with driver fields; the fetch
// it starts again fails. The first fetch's car and photos stay, with the home's fields over them.
// A reply without driver fields has nothing for the user and starts no fetch.
TEST_F(KLHomeInfoTest, ItsDriverFieldsLoseNoFetchOfTheUser) {
    peer.answer("/V3/User/userInfoGet", 200, R"({"code":0,"userinfo":{"cid":"1001","name":"张三"}})");
    KLUser::currentUser();  // observing the session: the login fetches the user
    KLAuth::saveSession("1001", "t");
    ASSERT_TRUE(waitFor([] { return !KLUser::currentUser()->isSyncing(); }));
    settle();
    for (const bool driverFields : {true, false}) {
        SCOPED_TRACE(driverFields ? "driver fields" : "none");
        kelotest::HeldReplies held(peer.baseURL());
        auto& first = held.hold("/V3/User/userInfoGet",
                                R"({"code":0,"userinfo":{"cid":"1001","name":"张三","driverinfo":)"
                                R"({"carplate":"沪A12345","carPhotoInfos":[{"url":"c1"}],"allVerified":1}}})");
        KLUser::currentUser()->sync();
        auto& again = held.hold("/V3/User/userInfoGet", R"({"code":1,"message":"busy"})");
        peer.answer("/V3/User/getUserHomeInfo", 200,
                    driverFields ? R"({"code":0,"info":{"driver_allVerified":3,"drivers_count":2}})"
                                 : R"({"code":0,"info":{"drivers_count":2}})");
        home()->sync();
        settle();
        EXPECT_EQ(again.hitCount(), driverFields ? 1 : 0);
        again.release();
        ASSERT_TRUE(held.land());
        first.release();
        ASSERT_TRUE(held.land());
        runUntilIdle();
        const Value driver = KLUser::currentUser()->driverInfo();
        EXPECT_EQ(driver["carplate"], Value("沪A12345"));
        EXPECT_EQ(driver["carPhotoInfos"].at(0)["url"], Value("c1"));
        EXPECT_EQ(driver["allVerified"].intValue(), driverFields ? 3 : 1);
        EXPECT_FALSE(KLUser::currentUser()->isSyncing());
        KLUser::currentUser()->refreshWithEntities({{"driverinfo", ValueDictionary{{"carplate", ""}}}});
    }
}

}  // namespace
