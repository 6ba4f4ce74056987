// Another passenger's order content: the bottom part by the order's driver and the viewer's
// friends (the invite bar, the befriend button or nothing), the layout around it, the friend
// request it opens, and the floating panel with the comment, the voice note and the ad.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/SimpleUserEntity.h"
#include "matching/KLInviteDriverController.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/uikit/controls/UIButton.h"
#include "shell/links/LinkRecorder_test.h"
#include "shell/session/KLFriendManger.h"
#include "trip/riding/KLOrderRouteController.h"
#include "trip/riding/KLToPassengerMainController.h"
#include "ui/overlays/KLFloatingAdsController.h"
#include "ui/screens/TripTest_test.h"

namespace {

using triptest::detail;
using triptest::kOther;
using triptest::kThird;
using triptest::ride;

// Shows the passenger content by itself on the navigation stack, without the order page around it,
// and controls who counts as a friend through the friend list the server returns.
class ToPassengerMainTest : public triptest::TripTest {
protected:
    // Both values are set before the push, so the content has them when it is laid out. Without a
    // second argument the viewer has no ride of their own to pass on.
    std::shared_ptr<KLToPassengerMainController> open(const Json& infos, const Json& fromRide = Json()) {
        auto content = alloc<KLToPassengerMainController>();
        content->init();
        content->setOrderInfos(infos);
        content->setFromRide(fromRide);
        push(content);
        settle();
        return content;
    }
    // Another passenger's order (kOther), with changes.
    static Json theirs(const Json& changes = Json::object()) {
        // Changes replace whole top-level values and are not merged: {"passenger_user_info":
        // {"cid": kThird}} also drops the name and the gender. A null removes the key.
        Json r = ride({{"passenger_user_info", {{"cid", kOther}, {"name", "乘客小王"}, {"gender", 2}}}});
        for (const auto& [k, v] : changes.items()) {
            if (v.is_null()) r.erase(k);
            else r[k] = v;
        }
        return r;
    }
    // Friendship is set up through the normal path: the list is fetched, stored locally and then
    // looked up. The assertion returns only from this helper, so a failure is recorded but the
    // calling test goes on.
    void befriend(const char* cid) {
        answer("User/getFriends", Json{{"code", 0}, {"timestamp", "2"}, {"friends", Json::array({{{"user_info", {{"cid", cid}, {"name", "好友"}}}}})}});
        KLFriendManger::getServerMyFriendsListToLocal();
        settle();
        ASSERT_TRUE(KLFriendManger::isMyFriend(std::string(cid)));
    }
    void backToRoot() {
        nav->popToRootViewControllerAnimated(false);
        settle();
    }
};

TEST_F(ToPassengerMainTest, TheBottomPartByDriverAndFriendship) {
    // Only kThird becomes a friend. The default passenger kOther stays a stranger, which is what
    // separates the rows.
    befriend(kThird);
    const Json driver = {{"cid", "4004"}, {"name", "车主老李"}, {"gender", "1"}};
    struct Row {
        const char* label;
        Json changes;
        const char* bottom;  // "invite", "friend" or "none"
    };
    // A driver decides first: with one, the invite bar appears whether or not the passenger is a
    // friend. Without one, only a passenger who is known and not yet a friend gets the button; a
    // friend or an absent passenger leaves the bottom empty.
    const std::vector<Row> rows = {
        {"a driver, not friends", {{"driver_user_info", driver}}, "invite"},
        {"a driver, friends", {{"driver_user_info", driver}, {"passenger_user_info", {{"cid", kThird}}}}, "invite"},
        {"no driver, not friends", Json::object(), "friend"},
        {"no driver, friends", {{"passenger_user_info", {{"cid", kThird}}}}, "none"},
        {"no driver, no passenger", {{"passenger_user_info", nullptr}}, "none"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        auto content = open(detail(theirs(row.changes)));
        const std::string bottom = row.bottom;
        // Measured after the content has settled, because the frames below are worked out from its
        // final size.
        const CGRect bounds = content->contentView()->bounds();
        ASSERT_TRUE(content->routeController());
        // Both parts are checked in every row, so a bar and a button present together would fail,
        // as would a part left over where none belongs.
        EXPECT_EQ(content->driverBottom() != nullptr, bottom == "invite");
        EXPECT_EQ(content->addFriendButton() != nullptr, bottom == "friend");
        EXPECT_EQ(shows("加好友，一起拼车"), bottom == "friend");
        if (bottom == "invite") {
            // The bar under the map, the map above it.
            const CGFloat bar = content->driverBottom()->view()->frame().size.height;
            EXPECT_GT(bar, 0);
            // The map gives up exactly the bar's height. In a content 500 high with a bar of 80,
            // the map would cover 0 to 420 and the bar 420 to 500, with no gap or overlap.
            EXPECT_EQ(content->routeController()->view()->frame(), CGRectMake(0, 0, bounds.size.width, bounds.size.height - bar));
            EXPECT_EQ(content->driverBottom()->view()->frame(),
                      CGRectMake(0, bounds.size.height - bar, bounds.size.width, bar));
            // The bar must be given the order on show, recognised by its id.
            EXPECT_EQ(platform::stringValue(Value(content->driverBottom()->ride()).toJson(), "id"), "8812");
            EXPECT_EQ(content->routeController()->bottomView(), nullptr);
        } else {
            EXPECT_EQ(content->routeController()->view()->frame(), bounds);
        }
        if (bottom == "friend") {
            // Unlike the bar, the button is handed to the map as its bottom view, so the map keeps
            // the full bounds and the container lies within it. The button's 40 in a container of
            // 60 leaves 10 above and below, matching the 10 at each side.
            EXPECT_EQ(content->routeController()->bottomView(), content->buttonContainer());
            EXPECT_EQ(content->buttonContainer()->frame().size.height, 60);
            EXPECT_EQ(content->addFriendButton()->frame(), CGRectMake(10, 10, bounds.size.width - 20, 40));
        }
        if (bottom == "none") {
            EXPECT_EQ(content->routeController()->bottomView(), nullptr);
        }
        backToRoot();
    }
}

TEST_F(ToPassengerMainTest, TheInviteBarGetsTheViewersOwnRide) {
    // The id 7001 differs from the shown order's 8812, so handing over the wrong ride would be
    // noticed. The order needs a driver here, or there would be no bar to receive it.
    const Json fromRide = {{"id", 7001}, {"type", 3}, {"passenger_user_info", {{"cid", triptest::kMe}}}};
    auto content = open(detail(theirs({{"driver_user_info", {{"cid", "4004"}}}})), fromRide);
    ASSERT_TRUE(content->driverBottom());
    EXPECT_EQ(platform::integerValue(Value(content->driverBottom()->fromRide()).toJson(), "id"), 7001);
}

TEST_F(ToPassengerMainTest, BefriendingOpensTheRequestFormForThePassenger) {
    // The form is the social feature's: what the content asks of it.
    kelotest::LinkRecorder links;
    // The recorder's screens have to be in place before the tap, so that the request ends up with
    // the recorder and its arguments can be read.
    links.installScreens();
    auto content = open(detail(theirs()));
    tap("加好友，一起拼车");
    settle();
    // The form arrives inside a navigation controller presented over the content, so it is looked
    // for as the top page of that wrapper.
    auto wrapper = std::dynamic_pointer_cast<UINavigationController>(content->presentedViewController());
    ASSERT_TRUE(wrapper);
    ASSERT_EQ(links.friendRequests.size(), 1u);
    EXPECT_EQ(wrapper->topViewController(), links.last());
    const KLFriendRequestLink& form = links.friendRequests.back();
    EXPECT_EQ(form.title, "打招呼并加为好友");
    ASSERT_TRUE(form.user);
    // Both values come from the order's passenger, so the request goes to the person whose order
    // is shown.
    EXPECT_EQ(form.user->cid, kOther);
    EXPECT_EQ(form.user->name, "乘客小王");
    // The button stays until the order reloads.
    wrapper->dismissViewControllerAnimated(false);
    settle();
    EXPECT_TRUE(content->addFriendButton());
}

TEST_F(ToPassengerMainTest, ThePanelCarriesTheCommentTheVoiceAndTheAd) {
    const Json voice = {{"url", "https://cdn.kelo.test/v.amr"}, {"duration_seconds", 4}};
    const Json ad = {{"title", "春季拼车节"}};
    struct Row {
        const char* label;
        Json infos;
        bool map;
        // A null in this or the next two columns skips the matching check further down.
        Json message;  // null: none set
        Json voiceMsg;
        Json ads;
    };
    // No row has a driver, so the invite bar is absent throughout. An order without a comment
    // still sets a message, with empty content. A reply without a ride has no map, but the panel
    // exists all the same and still carries the ad.
    const std::vector<Row> rows = {
        {"comment and voice", detail(theirs({{"initiator_comment", "有行李"}, {"voice_msg", voice}})), true,
         Json{{"content", "有行李"}}, voice, Json()},
        {"neither", detail(theirs()), true, Json{{"content", ""}}, Json(), Json()},
        {"no ride, an ad", Json{{"code", 0}, {"ad_entity", ad}}, false, Json(), Json(), ad},
        {"no ride, no ad", Json::object(), false, Json(), Json(), Json()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        auto content = open(row.infos);
        ASSERT_TRUE(content->adsController());
        EXPECT_EQ(content->routeController() != nullptr, row.map);
        EXPECT_FALSE(content->driverBottom());
        if (!row.map) {
            // Checked only without a map, because the rows with a ride show a passenger who may be
            // offered the button.
            EXPECT_FALSE(content->addFriendButton());
        }
        if (!row.message.is_null()) {
            EXPECT_EQ(content->adsController()->message(), row.message);
        }
        if (!row.voiceMsg.is_null()) {
            EXPECT_EQ(content->adsController()->voiceMsg(), row.voiceMsg);
        }
        if (!row.ads.is_null()) {
            EXPECT_EQ(content->adsController()->ads(), row.ads);
        }
        // The panel floats over everything else.
        EXPECT_EQ(content->contentView()->subviews().back(), content->adsController()->view());
        backToRoot();
    }
}

}  // namespace
