// The profile's side of the links: a user's profile page, one's own home page, the commute
// address editor and the customer service, made as the features that open them ask.

#include <gtest/gtest.h>

#include "profile/me/KLAddressController.h"
#include "profile/pages/KLPersonalHomePageController.h"
#include "profile/pages/KLUserProfileCheckController.h"
#include "profile/service/KLServerChooseViewController.h"
#include "shell/links/KLLinks.h"
#include "tests/support/PlatformTest.h"

namespace {

using ProfileLinksTest = kelotest::PlatformTest;

class SavedAddresses : public NSObject, public KLAddressControllerDelegate {};

TEST_F(ProfileLinksTest, TheProfilePageTakesWhatTheOpenerSays) {
    struct Row {
        const char* opener;
        KLProfileLink link;
        std::int64_t role;  // as stored; 0 when the opener gave none
        bool ignoreRole;
        bool fromChat;
    };
    const Row rows[] = {
        {"a driver's map point", {.cid = "D970", .role = 2}, 2, false, false},
        {"a friend list", {.cid = "P12", .ignoreRole = true}, 0, true, false},
        {"a chat", {.cid = "P13", .role = 1, .fromChat = true}, 1, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.opener);
        auto page = std::dynamic_pointer_cast<KLUserProfileCheckController>(KLLinks::profileScreen(row.link));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->checkid(), row.link.cid);
        EXPECT_EQ(page->storedCheckrole(), row.role);
        EXPECT_EQ(page->ignoreCheckRole(), row.ignoreRole);
        EXPECT_EQ(page->isProfileCheckFromChat(), row.fromChat);
    }
}

TEST_F(ProfileLinksTest, TheOwnHomePageTheAddressEditorAndTheCustomerService) {
    EXPECT_TRUE(std::dynamic_pointer_cast<KLPersonalHomePageController>(KLLinks::personalHomePage()));

    auto delegate = alloc<SavedAddresses>();
    auto editor = std::dynamic_pointer_cast<KLAddressController>(KLLinks::commuteAddressEditor(delegate));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->delegate(), delegate);

    EXPECT_TRUE(std::dynamic_pointer_cast<KLServerChooseViewController>(KLLinks::customerService()));
}

}  // namespace
