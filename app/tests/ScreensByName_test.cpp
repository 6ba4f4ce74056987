// The screens one feature opens from another by name, in the whole app: each name makes a
// screen of that class, which keeps the keys its opener sets. The openers' own tests run
// without the other feature and check what they ask for against stand-ins of these names.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/routing/KLAppRoutes.h"
#include "app/start/AppScreens.h"
#include "core/model/SceneEntity.h"
#include "core/util/ScreenOpening.h"
#include "matching/KLListWrapperControllers.h"
#include "matching/KLRouteSearchingListController.h"
#include "platform/foundation/values/Value.h"
#include "platform/uikit/controllers/UIViewController.h"
#include "shell/links/KLScreenNames.h"
#include "shell/routing/KLURLHandler.h"
#include "social/feed/KLPostListController.h"
#include "social/friends/KLFriendsListTableController.h"
#include "tests/support/UIDriverTest.h"
#include "trip/lists/KLMyOrderListController.h"
#include "ui/screens/KLBaseController.h"

namespace {

class ScreensByNameTest : public kelotest::UIDriverTest {};

TEST_F(ScreensByNameTest, EachNameMakesItsScreenWhichKeepsTheOpenersKeys) {
    auto scene = alloc<SceneEntity>();
    scene->_id = 5;
    scene->name = "八达岭长城";
    auto next = alloc<KLBaseController>();
    next->init();
    struct Row {
        const char* opener;
        const char* storyboard;  // nullptr: made by class name
        const char* name;        // the class name, or the scene's identifier
        const char* className;
        std::vector<std::pair<std::string, Value>> keys;
    };
    const std::vector<Row> rows = {
        {"the messages tab", nullptr, KLScreenNames::kFriendsList, "KLFriendsListTableController", {}},
        {"the me tab", nullptr, KLScreenNames::kMyPosts, "KLMyPostListController", {}},
        {"a user's profile page", nullptr, KLScreenNames::kUserPosts, "KLUsePostListController",
         {{"post_user_cid", Value("D970")}, {"isFromMyDynamic", Value(true)}}},
        {"the route forms", nullptr, KLScreenNames::kRouteSearchingList, "KLRouteSearchingListController",
         {{"type", Value(std::int64_t{21})}, {"routeId", Value("50")}}},
        {"the homes' order lists", nullptr, KLScreenNames::kMyOrderList, "KLMyOrderListController",
         {{"role", Value(2L)}, {"selectedIndex", Value(1)}}},
        {"the passenger home's nearby", nullptr, KLScreenNames::kPassengerNearbyOrder, "KLPassengerNearbyOrderController", {}},
        {"the scene list", KLScreenNames::kTourismRouteForm.storyboard, KLScreenNames::kTourismRouteForm.identifier,
         "KLRouteTourismPublishController",
         {{"sceneEntity", Value(scene)}}},
        {"the route forms' certification", KLScreenNames::kCarInfoEditor.storyboard, KLScreenNames::kCarInfoEditor.identifier,
         "KLCarInfoEditController", {{"next", Value(next)}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.opener) + ": " + row.name);
        UIViewControllerRef screen;
        if (row.storyboard) {
            screen = ScreenOpening::instantiateViewControllerWithIdentifier(row.storyboard, row.name);
            if (screen) {
                for (const auto& [key, value] : row.keys) screen->setValueForKey(value, key);
            }
        } else {
            ValueDictionary arguments;
            for (const auto& [key, value] : row.keys) arguments.set(key, value);
            screen = ScreenOpening::controllerOfClass(row.name, arguments);
        }
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->className(), row.className);
        for (const auto& [key, value] : row.keys) EXPECT_EQ(screen->valueForKey(key), value) << key;
    }
}

// The checked list of names: each scene makes its class in the whole app.
TEST_F(ScreensByNameTest, EachListedSceneMakesItsClass) {
    for (const KLSceneName& name : KLScreenNames::kAllScenes) {
        SCOPED_TRACE(AppScreens::sceneKey(name));
        auto screen = AppScreens::scene(name);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->className(), name.className);
    }
}

// The classes made by name: each is the class the app registers under that name.
TEST_F(ScreensByNameTest, EachListedClassMakesItsClass) {
    const std::pair<const char*, std::string> expected[] = {
        {KLScreenNames::kFriendsList, AppScreens::className<KLFriendsListTableController>()},
        {KLScreenNames::kMyPosts, AppScreens::className<KLMyPostListController>()},
        {KLScreenNames::kUserPosts, AppScreens::className<KLUsePostListController>()},
        {KLScreenNames::kRouteSearchingList, AppScreens::className<KLRouteSearchingListController>()},
        {KLScreenNames::kMyOrderList, AppScreens::className<KLMyOrderListController>()},
        {KLScreenNames::kPassengerNearbyOrder, AppScreens::className<KLPassengerNearbyOrderController>()},
    };
    ASSERT_EQ(std::size(expected), std::size(KLScreenNames::kAllClasses));
    for (const char* name : KLScreenNames::kAllClasses) {
        SCOPED_TRACE(name);
        const auto* row = std::find_if(std::begin(expected), std::end(expected),
                                       [&](const auto& entry) { return std::string(entry.first) == name; });
        ASSERT_NE(row, std::end(expected));
        EXPECT_EQ(row->first, row->second);
        auto screen = ScreenOpening::controllerOfClass(name);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->className(), name);
    }
}

// Every route of the app's URLs has its screen, which makes a screen; only the home route is
// the root itself.
TEST_F(ScreensByNameTest, EveryRouteHasAScreen) {
    const auto screens = KLAppRoutes::screens();
    EXPECT_EQ(screens.size(), KLURLHandler::routes().size());
    for (const auto& route : KLURLHandler::routes()) {
        SCOPED_TRACE(route.host);
        auto it = screens.find(route.host);
        ASSERT_NE(it, screens.end());
        if (route.host == "home") {
            EXPECT_FALSE(it->second.make);
            continue;
        }
        ASSERT_TRUE(it->second.make);
        EXPECT_TRUE(it->second.make());
    }
}

}  // namespace
