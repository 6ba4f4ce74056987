// The whole login flow as a user goes through it, in-process: the app launched by its
// delegate, "kelorusomi://login" opened, a number typed, a code asked for and typed, "验证并登录"
// tapped against a scripted peer, the first screen back with the session stored, and a
// relaunch on the same data that starts logged in. Screenshots go to the test output.

#include <gtest/gtest.h>

#include <sstream>

#include "core/api/KLHttpClient.h"
#include "core/api/NSDictionary+URLEncoding.h"
#include "core/api/NSString+Encoding.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/logging/CaptureLogger.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/host/ScriptRunner.h"
#include "platform/uikit/view/UIWindow.h"
#include "app/start/AppDelegate.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace {

constexpr const char* kLoginFlowScript = R"SCRIPT(# Log in by check code from the first screen.
openurl "kelorusomi://login"
settle
expect "手机号快捷登录"
shot ${OUT}/login_flow_login.png
tap id "phone"
type "13800000001"
tap id "getCode"
waitfor "获取(60)"
# the toast goes first
wait 3
tap id "code"
type "482193"
tap "验证并登录"
waitfor "附近出发的拼友"
expectnot "手机号快捷登录"
settle
shot ${OUT}/login_flow_after.png
)SCRIPT";

class LoginFlowTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        platform::resetURLLoading();
        KLHttpClient::setHostRecord(peer.hostAndPort(), platform::Clock::wallTime() + 1e8);
        peer.answer("/V3/User/sendCode", 200, R"({"code":0,"message":"验证码已发送"})");
        peer.answer("/V3/User/userLoginWithCode", 200,
                    R"({"code":0,"userinfo":{"cid":"C8001","token":"tk-8001","name":"张三","gender":1}})");
        peer.answer("/V3/User/userInfoGet", 200,
                    R"({"code":0,"userinfo":{"cid":"C8001","token":"tk-8001","name":"张三","gender":1,"phone":"13800000001"}})");
        peer.answer("/V3/User/getUserHomeInfo", 200, R"({"code":0,"info":{}})");
        peer.answer("/V3/User/getFriends", 200, R"({"code":0,"timestamp":""})");
    }
    void TearDown() override {
        platform::resetURLLoading();
        UIDriverTest::TearDown();
    }
    int runScript(const std::string& text, std::string& report) {
        std::string script = text;
        const std::string out = std::filesystem::path(kelotest::testOutputPath("shell", "x")).parent_path().string();
        for (std::size_t at; (at = script.find("${OUT}")) != std::string::npos;) script.replace(at, 6, out);
        auto parsed = platform::parseScript(script, "login_flow");
        if (!parsed.script) {
            report = parsed.error;
            return -1;
        }
        std::ostringstream stdout_, stderr_;
        platform::ScriptRunner runner(ui, stdout_, stderr_);
        const int result = runner.run(*parsed.script);
        report = stderr_.str() + stdout_.str();
        return result;
    }
    std::shared_ptr<KLBaseNavigationController> rootNavigation() const {
        auto key = UIWindow::keyWindow();
        return key ? std::dynamic_pointer_cast<KLBaseNavigationController>(key->rootViewController()) : nullptr;
    }

    kelotest::ScriptedPeer peer;
};

TEST_F(LoginFlowTest, ALoginByCheckCodeFromTheLoginRouteSurvivesARelaunch) {
    launch("", "AppDelegate");
    ASSERT_TRUE(rootNavigation());
    rootNavigation()->topViewController()->setTitle("首页");
    EXPECT_FALSE(KLAuth::isLoggedIn());

    platform::log::ScopedLogCapture logs;
    std::string report;
    ASSERT_EQ(runScript(kLoginFlowScript, report), platform::kScriptPassed) << report;
    EXPECT_TRUE(KLAuth::isLoggedIn());
    EXPECT_EQ(KLAuth::userCid(), "C8001");
    EXPECT_EQ(rootNavigation()->presentedViewController(), nullptr);
    const auto codes = peer.requestsTo("/V3/User/sendCode");
    ASSERT_EQ(codes.size(), 1u);
    const auto form = NSDictionary_URLEncoding::decodeString(peer.requestsTo("/V3/User/userLoginWithCode").back().body);
    EXPECT_EQ(NSString_Encoding::DESDecryptWithKey(form["mpno"].stringValue().value_or(""), "Tq9wLm2Zc0A="), "13800000001");
    EXPECT_EQ(form["code"].stringValue(), "482193");
    ASSERT_TRUE(runUntil([&] { return KLUser::currentUser()->valueForProperty("phone").stringValue().has_value(); }));
    // Nothing secret reached a log: not the token, the code, nor the number in either form.
    for (const std::string& secret : {std::string("tk-8001"), std::string("482193"), std::string("13800000001"),
                                      form["mpno"].stringValue().value_or("<none>")}) {
        EXPECT_FALSE(logs->contains(secret)) << secret;
    }

    // A second run on the same data starts logged in, with the user at hand.
    NSUserDefaults::standardUserDefaults()->synchronize();
    platform::resetAllSingletons();
    EXPECT_TRUE(KLAuth::isLoggedIn());
    EXPECT_EQ(KLAuth::token(), "tk-8001");
    EXPECT_EQ(KLUser::currentUser()->valueForProperty("name").stringValue(), "张三");
    // And the route then only returns to the first screen.
    launch("", "AppDelegate");
    ASSERT_TRUE(ui.openURLFromApp("kelorusomi://login"));
    ui.settle();
    EXPECT_EQ(rootNavigation()->presentedViewController(), nullptr);
}

}  // namespace
