// The call-or-message sheet over the app's root controller, driven like a user.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/util/PhoneNumberURL.h"
#include "platform/uikit/app/UIApplication.h"
#include "tests/support/PlainNavigation.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLPhoneCall.h"
#include "ui/UIViewController+ModalPresent.h"
#include "ui/overlays/KLActionSheetController.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace {

using UIViewController_ModalPresent::modalPresentedController;

// Gives each test a window whose root is a plain navigation controller, the place where the sheet
// gets presented.
class KLPhoneCallTest : public kelotest::UIDriverTest {
protected:
    // The base set-up must run first, since the window and the driver are used right after it.
    // Settling lets the root reach the screen before a test starts.
    void SetUp() override {
        UIDriverTest::SetUp();
        root = kelotest::makePlainNavigation();
        window->setRootViewController(root);
        ui.settle();
    }

    // Null when the root presents nothing, or presents something other than an action sheet.
    std::shared_ptr<KLActionSheetController> sheet() const {
        return std::dynamic_pointer_cast<KLActionSheetController>(modalPresentedController(root));
    }

    std::shared_ptr<KLBaseNavigationController> root;
};

TEST_F(KLPhoneCallTest, ActionsOpenTheirUrlsAndCloseTheSheet) {
    struct Case {
        const char* name;
        bool onlyCall;
        const char* number;
        const char* tapped;
        std::vector<std::string> opened;
    };
    // Spaces are percent-encoded, while letters and the signs ?, = and # are dropped.
    // "10086?body=x#1" thus keeps 10086 and 1, which join into "sms:100861".
    const Case cases[] = {
        {"call", false, "138 0013 8000", "打电话", {"tel://138%200013%208000"}},
        {"message", false, "138 0013 8000", "发短信", {"sms:138%200013%208000"}},
        {"only call", true, "400-820-8820", "打电话", {"tel://400-820-8820"}},
        {"cancel", false, "13800138000", "取消", {}},
        {"injected text dropped", false, "10086?body=x#1", "发短信", {"sms:100861"}},
        {"no digit: nothing opened", false, "客服", "打电话", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The record of opened URLs outlives a case, so without this reset one case would see the
        // URLs of the case before.
        platform::resetSystemOpenedURLs();
        if (c.onlyCall) {
            KLPhoneCall::onlyCall(std::string(c.number));
        } else {
            KLPhoneCall::call(std::string(c.number));
        }
        ui.settle();
        // This strong reference keeps the sheet alive after it closes, so that its view can still
        // be checked at the end.
        auto shown = sheet();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->title(), "选择操作");
        EXPECT_TRUE(shows("选择操作"));
        EXPECT_TRUE(shows("打电话"));
        EXPECT_EQ(shows("发短信"), !c.onlyCall);
        EXPECT_TRUE(shows("取消"));
        EXPECT_TRUE(platform::systemOpenedURLs().empty());  // nothing before a tap

        tap(c.tapped);
        EXPECT_EQ(platform::systemOpenedURLs(), c.opened);
        // The root lets go of the sheet as soon as closing starts, but its view leaves the window
        // only once the interface has settled, hence the checks on both sides of settle().
        EXPECT_EQ(sheet(), nullptr);  // closing started
        ui.settle();
        EXPECT_FALSE(shows("选择操作")) << screenTexts();
        EXPECT_EQ(shown->view()->window(), nullptr);
    }
}

TEST_F(KLPhoneCallTest, NothingShownWithoutANumberOrARootController) {
    KLPhoneCall::call(std::nullopt);
    KLPhoneCall::onlyCall(std::nullopt);
    ui.settle();
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_FALSE(shows("选择操作"));

    // With the root taken away the number is valid, so this covers the second reason for showing
    // nothing.
    window->setRootViewController(nullptr);
    KLPhoneCall::call(std::string("13800138000"));
    ui.settle();
    EXPECT_FALSE(shows("选择操作"));
    EXPECT_EQ(sheet(), nullptr);
}

// The plus sign and the hyphen are kept and the space becomes %20. The list holds one entry
// because "--" returned false before reaching the system.
TEST_F(KLPhoneCallTest, OpeningGoesThroughTheApplication) {
    platform::resetSystemOpenedURLs();
    EXPECT_TRUE(PhoneNumberURL::open("tel://", "+86 10-1234"));
    EXPECT_FALSE(PhoneNumberURL::open("tel://", "--"));  // no digit: nothing handed over
    EXPECT_EQ(platform::systemOpenedURLs(), std::vector<std::string>{"tel://+86%2010-1234"});
}

}  // namespace
