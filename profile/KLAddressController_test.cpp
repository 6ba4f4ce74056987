// The address screen starts from the stored profile: both points and both times are read from
// the current user's profile record (a copy the screen must keep alive while it reads it).

#include "shell/session/AccountTestFixture_test.h"

#include "profile/KLAddressController.h"
#include "shell/session/KLAuth.h"
#include "shell/session/KLUser.h"

namespace {

class AddressScreenTest : public kelotest::AccountTest {};

TEST_F(AddressScreenTest, StartsFromTheStoredProfileOrEmpty) {
    answer("/User/userInfoGet", R"({"code":1})");
    struct Case {
        const char* name;
        bool loggedIn;
        bool withProfile;
        const char* home;
        const char* onwork;
    };
    const Case cases[] = {
        {"logged in without a profile", true, false, "", ""},
        {"logged in with a profile", true, true, "中关村", "08:30"},
        {"logged out", false, true, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.loggedIn) KLAuth::saveSession("C931", "tk-931");
        else KLAuth::logoutCompletion([](auto) {});
        ValueDictionary record{{"cid", "C931"}, {"phone", "13800000031"}};
        if (c.withProfile) {
            record.set("user_profile_info",
                       ValueDictionary{{"living_point", ValueDictionary{{"short_address", "中关村"}, {"long_address", "北京市海淀区中关村"}}},
                                       {"working_point", ValueDictionary{{"short_address", "国贸"}, {"long_address", "北京市朝阳区国贸"}}},
                                       {"onwork_time", "08:30"},
                                       {"offwork_time", "18:00"}});
        }
        KLUser::currentUser()->refreshWithEntities(record);
        auto screen = push<KLAddressController>(kAddressSceneIdentifier);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->homeAddress(), c.home);
        EXPECT_EQ(screen->workAddress(), c.withProfile && c.loggedIn ? "国贸" : "");
        EXPECT_EQ(screen->onworkTime(), c.onwork);
        EXPECT_EQ(screen->offworkTime(), c.withProfile && c.loggedIn ? "18:00" : "");
        nav->popViewControllerAnimated(false);
        ui.settle();
    }
}

}  // namespace
