// The home information: one refresh at a time, its events, and what it hands on to the
// current user and the configuration manager.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/api/ApiTestFixture_test.h"
#include "core/store/KLCommonConfigsManager.h"
#include "home/KLHomeInfo.h"
#include "shell/session/KLAuth.h"
#include "shell/session/KLUser.h"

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
    // Driver fields go to the current user's "driverinfo", "driver_allVerified" as "allVerified".
    EXPECT_EQ(KLUser::currentUser()->driverInfo()["allVerified"], Value(3));
    EXPECT_EQ(KLUser::currentUser()->driverInfo()["carPhotoInfo"]["url"], Value("x"));
    EXPECT_FALSE(KLUser::currentUser()->driverInfo().dictionary()->contains("driver_info_state"));
    // Version 0 asks for the configuration whatever is stored.
    ASSERT_TRUE(waitFor([&] { return !peer.requestsTo("/V3/System/getCommonConfigs").empty(); }));

    // Logged in: the user's cid goes along. A reply without "info" empties the information.
    KLAuth::saveSession("1001", "t");
    peer.answer("/V3/User/getUserHomeInfo", 200, R"({"code":0})");
    home()->sync();
    settle();
    EXPECT_EQ(form(peer.requestsTo("/V3/User/getUserHomeInfo").back())["user_cid"], Value("1001"));
    EXPECT_TRUE(home()->valueForKey("drivers_count").isNil());
    EXPECT_EQ(listener->updates, 2);
    EXPECT_EQ(KLUser::currentUser()->driverInfo()["allVerified"], Value(3));  // kept by the merge
}

TEST_F(KLHomeInfoTest, FailuresKeepTheInformation) {
    struct Row {
        int status;
        const char* body;
        int failures;
    };
    const Row rows[] = {
        {200, R"({"code":0,"info":{"drivers_count":5}})", 0},
        {200, R"({"code":3,"message":"busy"})", 1},
        {200, R"({"code":3})", 0},  // no message: no event
        {502, "<html>", 1},         // unreadable: the client's error
    };
    int failures = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        peer.answer("/V3/User/getUserHomeInfo", row.status, row.body);
        const std::size_t before = sent();
        if (before > 0) home()->sync();
        settle();
        ASSERT_EQ(sent(), before + 1);
        failures += row.failures;
        EXPECT_EQ(listener->failures, failures);
        EXPECT_EQ(home()->valueForKey("drivers_count"), Value(5));
    }
    EXPECT_EQ(listener->updates, 1);
}

}  // namespace
