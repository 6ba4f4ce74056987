// Which tapped links leave the app, and how: a table of schemes and texts.

#include <gtest/gtest.h>

#include "platform/uikit/app/UIApplication.h"
#include "tests/support/PlainNavigation.h"
#include "tests/support/UIDriverTest.h"
#include "ui/UIViewController+ModalPresent.h"
#include "ui/overlays/KLActionSheetController.h"
#include "ui/screens/KLBaseNavigationController.h"
#include "ui/text/KLLinkOpener.h"

namespace {

// Runs links against a live window. The navigation controller is the window's root because the
// call sheet is looked for as the controller presented modally over it.
class KLLinkOpenerTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        root = kelotest::makePlainNavigation();
        window->setRootViewController(root);
        ui.settle();
    }
    std::shared_ptr<KLBaseNavigationController> root;
};

// Each row is checked on three results: the returned flag, the URL the application received and
// whether a call sheet came up. A URL must arrive exactly as typed, so "HTTPS" keeps its capitals
// although the scheme is matched without case. A number reaches the sheet only, and nothing is
// opened before the user confirms.
TEST_F(KLLinkOpenerTest, OnlyWebAddressesNumbersAndTheAppsOwnLinksAreFollowed) {
    struct Case {
        const char* text;
        bool handedOn;
        const char* opened;  // what the application was given; nullptr: nothing
        bool callSheet;
    };
    const Case cases[] = {
        {"http://www.kelorusomi.com/help", true, "http://www.kelorusomi.com/help", false},
        {"HTTPS://m.kelorusomi.com/a?b=1", true, "HTTPS://m.kelorusomi.com/a?b=1", false},
        {"kelorusomi://booking?type=1", true, "kelorusomi://booking?type=1", false},
        {"KeloRusomi://coupon", true, "KeloRusomi://coupon", false},
        {"tel:13800138000", true, nullptr, true},
        {"TEL://400-820-8820", true, nullptr, true},
        {"sms:13800138000", false, nullptr, false},
        {"javascript:alert(1)", false, nullptr, false},
        {"file:///etc/passwd", false, nullptr, false},
        {"weixin://dl/moments", false, nullptr, false},
        {"mailto:a@b.cn", false, nullptr, false},
        {"www.kelorusomi.com", false, nullptr, false},
        {"#拼车#", false, nullptr, false},
        {"http://a b", false, nullptr, false},
        {"", false, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The record of opened URLs outlives a single case, so it is emptied first. Otherwise a
        // rejected link would appear to have opened the previous row's address.
        platform::resetSystemOpenedURLs();
        EXPECT_EQ(KLLinkOpener::openLinkText(c.text), c.handedOn);
        ui.settle();
        const auto opened = platform::systemOpenedURLs();
        if (c.opened) {
            EXPECT_EQ(opened, std::vector<std::string>{c.opened});
        } else {
            EXPECT_TRUE(opened.empty());
        }
        auto sheet =
            std::dynamic_pointer_cast<KLActionSheetController>(UIViewController_ModalPresent::modalPresentedController(root));
        EXPECT_EQ(sheet != nullptr, c.callSheet);
        if (sheet) {
            EXPECT_TRUE(shows("打电话")) << "asks before dialling";
            EXPECT_FALSE(shows("发短信"));
            // Dismisses the sheet before the next row. Left up, it would be found again and make a
            // rejected link look like a call.
            tap("取消");
            ui.settle();
        }
    }
}

// Follows a number through decoding and back: "138%200013%208000" is decoded to "138 0013 8000"
// for the sheet, and the dialled URL must carry each space as a single "%20", not encoded twice.
TEST_F(KLLinkOpenerTest, ACallShowsTheNumberItWasGiven) {
    platform::resetSystemOpenedURLs();
    ASSERT_TRUE(KLLinkOpener::openLinkText("tel:138%200013%208000"));
    ui.settle();
    tap("打电话");
    EXPECT_EQ(platform::systemOpenedURLs(), std::vector<std::string>{"tel://138%200013%208000"});
    ui.settle();
    EXPECT_FALSE(UIViewController_ModalPresent::modalPresentedController(root)) << "the sheet closes after the call";
    EXPECT_FALSE(shows("打电话"));
    // The null case is tested on openLink directly, with a URL pointer that holds nothing.
    EXPECT_FALSE(KLLinkOpener::openLink(nullptr));
}

}  // namespace
