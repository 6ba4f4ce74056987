// The launch of the app's delegate: logging, the key window with the app's navigation
// controller, push registration on a device only, and what the core utilities then show.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/util/KLLogPacker.h"
#include "core/util/KLPhoneCall.h"
#include "core/util/ScreenOpening.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/logging/ConsoleLogger.h"
#include "platform/foundation/values/NSData.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "shell/app/AppDelegate.h"
#include "shell/screens/KLBaseController.h"
#include "shell/screens/KLBaseNavigationController.h"
#include "shell/app/KLRootNavigation.h"
#include "shell/session/PushNotificationCenter.h"
#include "tests/support/UIDriverTest.h"

namespace {

// Keeps the launched application in a member, so that a test can query its registrations and hand
// it back to the delegate's callbacks.
class AppDelegateTest : public kelotest::UIDriverTest {
protected:
    // Settings that the launch reads, such as the device model, must be in place before this call.
    // The cast gives null if the delegate is of another class, hence the ASSERT_TRUE in the tests
    // that use the result.
    std::shared_ptr<AppDelegate> start() {
        app = launch("", "AppDelegate");
        return std::dynamic_pointer_cast<AppDelegate>(app->delegate());
    }
    // Looks through the key window and not through the delegate, so it can serve as an independent
    // check of the delegate's own rootNavigationController().
    std::shared_ptr<KLBaseNavigationController> rootNavigation() const {
        auto key = UIWindow::keyWindow();
        return key ? std::dynamic_pointer_cast<KLBaseNavigationController>(key->rootViewController()) : nullptr;
    }
    UIApplicationRef app;
};

TEST_F(AppDelegateTest, LaunchMakesTheNavigationWindowAndRegistersForPushes) {
    auto delegate = start();
    ASSERT_TRUE(delegate);

    // The cast succeeds only if the shared console logger now formats with a KLLogPacker.
    EXPECT_TRUE(std::dynamic_pointer_cast<KLLogPacker>(platform::log::ConsoleLogger::sharedInstance()->logFormatter()));
    auto navigation = rootNavigation();
    ASSERT_TRUE(navigation);
    EXPECT_EQ(delegate->window(), UIWindow::keyWindow());
    EXPECT_EQ(delegate->rootNavigationController(), navigation);
    ASSERT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<KLBaseController>(navigation->topViewController()));

    auto settings = app->currentUserNotificationSettings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->types(), UIUserNotificationTypeBadge | UIUserNotificationTypeSound | UIUserNotificationTypeAlert);
    EXPECT_TRUE(app->isRegisteredForRemoteNotifications());
    // The token the system handed over at launch is kept as hex digits, and so is a new one.
    auto kept = PushNotificationCenter::deviceToken();
    ASSERT_TRUE(kept);
    // 64 digits stand for 32 bytes, and the next check proves that they parse back as hex.
    EXPECT_EQ(kept->size(), 64u);
    EXPECT_TRUE(platform::dataWithHexString(*kept));
    // Calls the callback directly with 16 bytes; the 32 digits expected below show that the new
    // token replaces the one from launch.
    delegate->applicationDidRegisterForRemoteNotificationsWithDeviceToken(
        app, *platform::dataWithHexString("00112233445566778899aabbccddeeff"));
    EXPECT_EQ(PushNotificationCenter::deviceToken(), "00112233445566778899aabbccddeeff");
}

TEST_F(AppDelegateTest, TheSimulatorNeitherRegistersNorKeepsAToken) {
    // Set before start(), because the launch decides about registration while it runs.
    platform::settings().deviceModel = "iPhone Simulator";
    auto delegate = start();
    ASSERT_TRUE(delegate);
    EXPECT_FALSE(app->isRegisteredForRemoteNotifications());
    EXPECT_EQ(app->currentUserNotificationSettings(), nullptr);
    // Launch never registered, so the callback is called by hand to exercise its own simulator
    // check.
    delegate->applicationDidRegisterForRemoteNotificationsWithDeviceToken(app, NSData::fromString("abcd"));
    EXPECT_EQ(PushNotificationCenter::deviceToken(), std::nullopt);
    EXPECT_TRUE(rootNavigation());  // the window is made all the same
}

TEST_F(AppDelegateTest, TheLaunchedAppShowsSheetsPushesScreensAndReturnsToTheFirst) {
    start();
    auto navigation = rootNavigation();
    ASSERT_TRUE(navigation);
    // Kept to compare by identity at the end: the pop must bring back this very object, not a new
    // first screen.
    auto first = navigation->topViewController();

    // A screen of a storyboard, pushed from the first screen.
    platform::registerStoryboard("AppDelegateTestBoard").scene("detail", [] { return alloc<KLBaseController>(); }).initialScene("detail");
    // The push is animated, so the stack is checked only after settle().
    ScreenOpening::push(first, ScreenOpening::instantiateInitialViewController("AppDelegateTestBoard"), true);
    ui.settle();
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(navigation->topViewController()->storyboardIdentifier(), "detail");
    platform::unregisterStoryboard("AppDelegateTestBoard");

    // The call sheet over the root controller.
    platform::resetSystemOpenedURLs();
    KLPhoneCall::call(std::string("13800138000"));
    ui.settle();
    EXPECT_TRUE(shows("选择操作")) << screenTexts();
    tap("打电话");
    ui.settle();
    // Comparing the whole list also proves that nothing else was opened since the reset above.
    EXPECT_EQ(platform::systemOpenedURLs(), std::vector<std::string>{"tel://13800138000"});
    EXPECT_FALSE(shows("选择操作"));

    // Back to the first screen (the forced logout's way).
    KLRootNavigation::popToRootViewControllerAnimated(false);
    // The pop travels through the handler installed at launch, so this also covers the link
    // between KLRootNavigation and the delegate.
    ui.settle();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_EQ(navigation->topViewController(), first);
}

}  // namespace
