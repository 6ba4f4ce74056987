// The session the server ends (code 205) as the whole app meets it: on the launch's first
// request, with the home's refreshes on their way and landing afterwards, and at the next
// launch. Nothing of the user stays stored: not the record ("__user_info_cache") nor the app
// group's copy ("taxi.user").

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/api/KLHttpClient.h"
#include "core/session/KLAuth.h"
#include "core/session/KLHomeInfo.h"
#include "core/session/KLUser.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/net/ScriptedTransport.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "tests/support/UIDriverTest.h"

namespace {

constexpr const char* kHomeWithDriver =
    R"({"code":0,"info":{"driver_allVerified":3,"carPhotoInfo":{"url":"http://img.test/car.png"},"drivers_count":3}})";

class SessionEndTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        // Not the first run: the launch page, not the welcome.
        NSUserDefaults::standardUserDefaults()->setObject(Value("4.4.0"), "WELCOME_VERSION");
    }
    void TearDown() override {
        net().reset();
        platform::resetURLLoading();
        UIDriverTest::TearDown();
    }
    static platform::ScriptedTransport& net() { return *platform::ScriptedTransport::shared(); }
    // Every request of this run to the scripted transport; whatever the test does not answer
    // is answered plainly. (A run's start empties the transport: it is set up per run.)
    static void scriptNetwork() {
        platform::resetURLLoading();
        net().reset();
        net().install();
        KLHttpClient::setHostRecord("api.kelo.test", platform::Clock::wallTime() + 1e8);
        net().on("*", "*").reply(200, R"({"code":0})");
        net().on("GET", "*/push/poll*").replyJson(200, Json{{"messages", Json::array()}});
    }
    static platform::ScriptedRule& answer(const std::string& path, const std::string& body) {
        return net().on("POST", "*/V3" + path + "*").reply(200, body).header("Content-Type", "text/html");
    }
    static std::size_t sentTo(const std::string& path) {
        std::size_t count = 0;
        for (const auto& request : net().requestLog()) count += request.url.find("/V3" + path) != std::string::npos;
        return count;
    }
    // A session and its user's record, stored by an earlier run.
    static void storeEarlierRun() {
        KLAuth::saveSession("C8001", "tk-8001");
        KLUser::currentUser()->refreshWithEntities({{"cid", "C8001"}, {"name", "张三"}});
        NSUserDefaults::standardUserDefaults()->synchronize();
        platform::resetAllSingletons();
    }
    static bool recordStored() { return !NSUserDefaults::standardUserDefaults()->objectForKey(kUserCacheKey).isNil(); }
    static bool groupCopyStored() {
        auto group = alloc<NSUserDefaults>()->initWithSuiteName(KLUser::appGroupSuiteName());
        return group && !group->objectForKey(kUserAppGroupKey).isNil();
    }
    void start() {
        app = launch("KLApplication", "AppDelegate");
        settle();
    }
    // A later run on the same data.
    void endRun() {
        app->terminate();
        NSUserDefaults::standardUserDefaults()->synchronize();
        platform::resetAllSingletons();
    }
    void settle() {
        runUntilIdle();
        ui.settle();
        runUntilIdle();
    }

    UIApplicationRef app;
};

TEST_F(SessionEndTest, A205OnTheLaunchsFirstRequestLeavesNoRecordThenOrAtTheNextLaunch) {
    storeEarlierRun();
    ASSERT_TRUE(recordStored());
    ASSERT_TRUE(groupCopyStored());
    scriptNetwork();
    answer("/User/getUserHomeInfo", kHomeWithDriver);
    answer("/User/userInfoGet", R"({"code":205,"message":"登录已失效，请重新登录"})");

    start();
    ASSERT_GE(sentTo("/User/userInfoGet"), 1u);
    EXPECT_FALSE(KLAuth::isLoggedIn());
    EXPECT_GE(sentTo("/User/getUserHomeInfo"), 1u);
    EXPECT_FALSE(recordStored());
    EXPECT_FALSE(groupCopyStored());
    EXPECT_EQ(KLUser::currentUser()->userInfo(), std::nullopt);

    // The next launch is logged out; its home refreshes land and keep nothing of a user.
    endRun();
    scriptNetwork();
    answer("/User/getUserHomeInfo", kHomeWithDriver);
    start();
    EXPECT_FALSE(KLAuth::isLoggedIn());
    EXPECT_GE(sentTo("/User/getUserHomeInfo"), 1u);
    EXPECT_EQ(KLHomeInfo::sharedInfo()->valueForKey("drivers_count"), Value(3));
    EXPECT_FALSE(recordStored());
    EXPECT_FALSE(groupCopyStored());
    EXPECT_EQ(KLUser::currentUser()->userInfo(), std::nullopt);
}

TEST_F(SessionEndTest, AHomeReplyLandingAfterThe205KeepsNothingOfTheUser) {
    storeEarlierRun();
    scriptNetwork();
    // Every home refresh is held: the launch's (asked logged in) and those after the logout.
    auto& home = answer("/User/getUserHomeInfo", kHomeWithDriver).hold();
    auto& user = answer("/User/userInfoGet", R"({"code":205,"message":"登录已失效，请重新登录"})").hold();
    start();
    ASSERT_TRUE(KLAuth::isLoggedIn());
    ASSERT_GE(sentTo("/User/getUserHomeInfo"), 1u);
    user.release();
    settle();
    ASSERT_FALSE(KLAuth::isLoggedIn());
    EXPECT_FALSE(recordStored());
    EXPECT_FALSE(groupCopyStored());
    // The app comes back to the foreground: the home refreshes again, logged out.
    app->enterBackground();
    app->enterForeground();
    settle();
    ASSERT_GE(sentTo("/User/getUserHomeInfo"), 2u) << "a refresh asked logged in, then one logged out";
    home.release();
    settle();
    EXPECT_EQ(KLHomeInfo::sharedInfo()->valueForKey("drivers_count"), Value(3));
    EXPECT_FALSE(recordStored());
    EXPECT_FALSE(groupCopyStored());
    EXPECT_EQ(KLUser::currentUser()->userInfo(), std::nullopt);
    EXPECT_EQ(KLUser::currentUser()->driverInfo(), Value());
}

}  // namespace
