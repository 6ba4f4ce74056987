// The same-way companions page: the two tabs with my ride, the banner of recommended drivers
// (not for intercity or tourism rides, rebuilt without stacking), the route and passenger tabs'
// rows and what they open, and "更多顺路车主" with its greeting and chat.

#include "matching/KLSameWayRideListWrapperController.h"
#include "shell/links/LinkRecorder_test.h"
#include "shell/session/KLFriendManger.h"

#include "core/model/RideEntity.h"
#include "core/model/SimpleUserEntity.h"
#include "matching/KLBookOrderTableViewCell.h"
#include "matching/KLDriverRouteCell.h"
#include "matching/KLMoreSameWayDriversView.h"
#include "matching/KLOrderAddressView.h"
#include "matching/KLSameWayDriverCell.h"
#include "matching/KLSameWayListControllers.h"
#include "matching/MatchingTest_test.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/collection/UICollectionView.h"
#include "platform/uikit/collection/UICollectionViewCell.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "shell/links/KLOrderEntry.h"
#include "tests/support/LeavingRoads.h"
#include "ui/KLHoleGuideManager.h"
#include "ui/KLHoleGuideView.h"
#include "ui/KLLabel.h"

namespace {

using matchingtest::listReply;
using matchingtest::rideItem;

class SameWayPageTest : public matchingtest::MatchingTest {
protected:
    // The id is 2^32 + 5, so a path that cut it to 32 bits would send 5. That makes each later
    // check for 4294967301 also a check that the id stays 64-bit. The type is the parameter
    // because it decides whether drivers are recommended at all: 3 gets the banner, 7 and 21 do
    // not.
    static std::shared_ptr<RideEntity> myRide(long long type = 3) {
        return RideEntity::fromDictionary(Json{{"id", 4294967301LL},
                                               {"type", type},
                                               {"from_poi", {{"latitude", "31.230000"}, {"longitude", "121.470000"}}},
                                               {"to_poi", {{"latitude", "31.240000"}, {"longitude", "121.500000"}}}});
    }
    // One row of the driver list, with cid and name built from the index: driver(2) is "d-2",
    // "司机2". The empty "img_url" leaves the avatar to a placeholder, which is how the gender
    // becomes visible in a test.
    static Json driver(int i, int gender = 1) {
        return {{"driver_info", {{"cid", "d-" + std::to_string(i)}, {"name", "司机" + std::to_string(i)}, {"gender", gender}, {"img_url", ""}}},
                {"start_point", {{"short_address", "家"}}},
                {"end_point", {{"short_address", "公司"}}},
                {"general_start_time", "08:30"},
                {"update_time", "20160727160000"}};
    }
    // Replies must be set before this is called, because pushing the page starts its requests and
    // settle() runs them to the end. A held reply stays pending, and the page then comes back
    // without its drivers. Each call replaces nav, so a later pop or topViewController() refers to
    // the newest page.
    std::shared_ptr<KLSameWayRideListWrapperController> open(const std::shared_ptr<RideEntity>& ride) {
        nav = showNavigation();
        auto page = alloc<KLSameWayRideListWrapperController>();
        page->initWithLastRideEntity(ride);
        push(nav, page);
        settle();
        ui.settle();
        return page;
    }
    // The page-0 cell as the container makes it now.
    UICollectionViewCellRef pageZero(const std::shared_ptr<KLSameWayRideListWrapperController>& page) {
        // Calls the data source method directly, so every call makes page 0 anew. Tests use that
        // side effect to check that repeated making neither stacks banners nor starts a second
        // guide.
        return page->collectionViewCellForItemAtIndexPath(page->controllerCollection(), NSIndexPath::indexPathForItemInSection(0, 0));
    }
    static std::size_t banners(const UICollectionViewCellRef& cell) {
        std::size_t n = 0;
        // Looks only at the direct subviews of the content view. The cast is null for any other
        // view, which then adds 0.
        for (const auto& view : cell->contentView()->subviews()) n += std::dynamic_pointer_cast<KLMoreSameWayDriversView>(view) ? 1 : 0;
        return n;
    }
    std::shared_ptr<UINavigationController> nav;
};

TEST_F(SameWayPageTest, TheBannerRecommendsUpToFourDriversButNotForIntercityOrTourism) {
    answer("/Route/getSameWayRouteList", listReply({}));
    answer("/BookingPassenger/getSameWayRides", listReply({}));
    // Six drivers come back although the request asks for four, so the test can tell the stored
    // list (6) from the slots shown (4).
    answer("/BookingPassenger/getSameWayDriverList", listReply({driver(1), driver(2, 0), driver(3), driver(4), driver(5), driver(6)}));
    auto page = open(myRide());
    EXPECT_EQ(page->title(), "顺路小伙伴");
    ASSERT_EQ(page->controllers().size(), 2u);
    EXPECT_EQ(page->controllers()[0]->title(), "顺路车主");
    EXPECT_EQ(page->controllers()[1]->title(), "顺路乘客");
    const auto forms = sent("/BookingPassenger/getSameWayDriverList");
    ASSERT_EQ(forms.size(), 1u) << "one recommendation; the more-drivers list is not open";
    EXPECT_EQ(text(forms[0]["page"]), "1");
    EXPECT_EQ(text(forms[0]["page_size"]), "4");
    EXPECT_EQ(text(forms[0]["ride_id"]), "4294967301");
    ASSERT_TRUE(page->moreDrivers());
    EXPECT_EQ(page->moreDrivers()->size(), 6u);
    auto cell = pageZero(page);
    EXPECT_EQ(banners(cell), 1u);
    auto banner = page->moreDriversView();
    ASSERT_TRUE(banner);
    std::size_t shown = 0;
    // The slots exist whether used or not, and an unused one is hidden, so the visible ones are
    // counted rather than the size of the list.
    for (const auto& slot : banner->userInfoViews()) shown += slot->isHidden() ? 0 : 1;
    EXPECT_EQ(shown, 4u);
    // Slot 1 holds the second driver of the reply, the one made with gender 0. Its image URL is
    // empty, so the image is the placeholder chosen by gender.
    auto avatar = std::dynamic_pointer_cast<UIImageView>(banner->userInfoViews()[1]->viewWithTag(KLMoreSameWayDriversView::kAvatarTag));
    EXPECT_EQ(avatar->image()->resourceName(), "F0_default_female_colour") << "gender 0";
    // With a banner the route list gives up exactly the banner's height. The last case of this
    // test checks the opposite, the full height without one.
    EXPECT_EQ(page->controllers()[0]->view()->frame().size.height,
              page->controllerCollection()->bounds().size.height - KLMoreSameWayDriversView::kHeight);
    // Made again: one banner, the new one.
    cell = pageZero(page);
    // Two banners here would mean the old one was left in the content view when the page was made
    // again.
    EXPECT_EQ(banners(cell), 1u);
    // The banner opens the full list of drivers.
    banner = page->moreDriversView();
    // The banner was fetched again just before, since making the cell replaced it and the earlier
    // pointer is no longer the one on the page.
    banner->checkMoreDrivers();
    ui.settle();
    auto more = std::dynamic_pointer_cast<KLSameWayDriverListController>(nav->topViewController());
    ASSERT_TRUE(more);
    EXPECT_EQ(more->title(), "更多顺路车主");
    EXPECT_EQ(UsageAnalytics::primary()->events().back(), "p_sameway_drivers_recommend");

    for (const long long type : {7LL, 21LL}) {
        // The log still holds the recommendation request of the first ride. Without clearing it
        // the check for no request would fail for a reason that has nothing to do with the type.
        net().clearLog();
        auto other = open(myRide(type));
        EXPECT_TRUE(sent("/BookingPassenger/getSameWayDriverList").empty()) << type;
        EXPECT_FALSE(other->moreDriversView());
    }
    // Two drivers fill two slots; none leaves the route list the whole page.
    answer("/BookingPassenger/getSameWayDriverList", listReply({driver(1), driver(2)}));
    // A new page is needed for the changed reply, as the recommendation is asked for when a page
    // opens.
    auto two = open(myRide());
    std::size_t twoShown = 0;
    for (const auto& slot : two->moreDriversView()->userInfoViews()) twoShown += slot->isHidden() ? 0 : 1;
    EXPECT_EQ(twoShown, 2u);
    answer("/BookingPassenger/getSameWayDriverList", listReply({}));
    auto none = open(myRide());
    EXPECT_FALSE(none->moreDriversView());
    auto noneCell = pageZero(none);
    EXPECT_EQ(banners(noneCell), 0u);
    // An empty reply must not reserve room for a banner: the list is as high as the collection
    // view.
    EXPECT_EQ(none->controllers()[0]->view()->frame().size.height, none->controllerCollection()->bounds().size.height);
}

// The spotlight over the banner: the first banner on the device shows it, leaving the page
// takes it away, and no banner or banner after that shows it again.
TEST_F(SameWayPageTest, TheMoreDriversGuideShowsOnceOverTheFirstBanner) {
    auto guides = KLHoleGuideManager::defaultManager();
    auto defaults = NSUserDefaults::standardUserDefaults();
    answer("/Route/getSameWayRouteList", listReply({}));
    answer("/BookingPassenger/getSameWayRides", listReply({}));
    // No banner, no guide: neither without drivers nor for an intercity ride.
    answer("/BookingPassenger/getSameWayDriverList", listReply({}));
    // The drivers' reply is empty here, while the next page has two drivers ready but an intercity
    // ride. Each of the two conditions is thus seen to hold the guide back on its own.
    open(myRide());
    EXPECT_FALSE(guides->guideView());
    answer("/BookingPassenger/getSameWayDriverList", listReply({driver(1), driver(2)}));
    open(myRide(7));
    EXPECT_FALSE(guides->guideView());
    // The flag must still be unset at this point. Had a page without a banner set it, the first
    // real banner below would come without its guide.
    EXPECT_FALSE(defaults->boolForKey("more_same_way_drivers_guide"));

    auto page = open(myRide());
    ASSERT_TRUE(page->moreDriversView());
    auto guide = guides->guideView();
    ASSERT_TRUE(guide) << "the first banner brings the guide";
    EXPECT_TRUE(guide->window());
    bool said = false;
    // The text sits in a label directly under the guide. Other subviews give a null cast and are
    // passed over, and the comparison is exact, line break included.
    for (const auto& sub : guide->subviews()) {
        auto label = std::dynamic_pointer_cast<UILabel>(sub);
        said = said || (label && label->text() == "新增顺路车主，\n尝试主动联系他们吧");
    }
    EXPECT_TRUE(said) << ui.tree();
    // The flag is set as soon as the guide shows, not when it goes away, so leaving the app in
    // between would not bring it back.
    EXPECT_TRUE(defaults->boolForKey("more_same_way_drivers_guide"));
    // The page made again keeps the one guide.
    pageZero(page);
    // The same object is expected, not merely some guide: a second one would lie over the first.
    EXPECT_EQ(guides->guideView(), guide);
    // Leaving the page fades it away.
    nav->popViewControllerAnimated(false);
    // Goes 0.1 seconds past the fade, since the guide is removed only after the fade has run.
    advance(KLHoleGuideManager::kGuideFadeSeconds + 0.1);
    ui.settle();
    EXPECT_FALSE(guides->guideView());
    // The local pointer keeps the view alive after the manager has dropped it, so its removal from
    // the view tree can be checked separately.
    EXPECT_FALSE(guide->superview());
    // Shown once: the next banner comes without it.
    auto again = open(myRide());
    // The banner itself must be there, otherwise the missing guide would prove nothing.
    ASSERT_TRUE(again->moreDriversView());
    EXPECT_FALSE(guides->guideView());
}

// A guide floats over the window: drivers that land after the page was left or covered bring
// no guide over the screen the user is on, and the guide stays due for the page's next visit.
TEST_F(SameWayPageTest, DriversLandingAfterThePageWentBringNoGuide) {
    auto guides = KLHoleGuideManager::defaultManager();
    auto defaults = NSUserDefaults::standardUserDefaults();
    answer("/Route/getSameWayRouteList", listReply({}));
    answer("/BookingPassenger/getSameWayRides", listReply({}));
    // Both callbacks read nav when they are called, not when the list is built. They therefore act
    // on the navigation that open() makes for the current turn of the loop.
    const auto roads = kelotest::leavingRoads([&] { nav->popViewControllerAnimated(false); }, ui, [&](const UIViewControllerRef& next) { push(nav, next); });
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        // The reply is held so that the page can be left while its request is still running. It
        // serves one request only, and each road sets up its own.
        auto& held = answer("/BookingPassenger/getSameWayDriverList", listReply({driver(1), driver(2)})).hold().times(1);
        auto page = open(myRide());
        // Makes sure the hold worked. Drivers present already would turn this into the ordinary
        // case, where the guide is meant to show.
        ASSERT_FALSE(page->moreDrivers());
        road.leave();
        ui.settle();
        held.release();
        // The drivers are still stored on a page that has been left or covered; only the guide is
        // withheld. The local pointer keeps the page alive until then.
        ASSERT_TRUE(runUntil([&] { return page->moreDrivers().has_value(); }));
        ui.settle();
        // Makes the page again with the drivers in hand, so that building the banner at this late
        // moment is covered too.
        pageZero(page);
        EXPECT_FALSE(guides->guideView() && guides->guideView()->window()) << ui.tree();
        // An unset flag keeps the guide due for the next visit. It also gives every road the same
        // start, as a flag set by one would hide a guide wrongly shown by the next.
        EXPECT_FALSE(defaults->boolForKey("more_same_way_drivers_guide"));
    }
}

TEST_F(SameWayPageTest, RoutesAndPassengersAreMeasuredFromMyRide) {
    // The route starts 0.01 degrees of longitude east of my ride's start and ends 0.02 degrees
    // east of its end, on the same latitudes. The distances expected below follow that ratio:
    // 1.1km and 2.2km.
    const Json route = {{"route_info", {{"id", 88}, {"route_type", 3}, {"create_time", "20160727160000"}, {"plan_start_time", "20160728090000"},
                                        {"start_point", {{"latitude", "31.230000"}, {"longitude", "121.480000"}, {"short_address", "起点"}}},
                                        {"end_point", {{"latitude", "31.240000"}, {"longitude", "121.520000"}, {"short_address", "终点"}}}}},
                        {"driver_user_info", {{"cid", "d-1"}, {"name", "王师傅"}, {"gender", 1}}}};
    answer("/Route/getSameWayRouteList", listReply({route}));
    const Json driverInfo = {{"cid", "d-9"}, {"name", "李师傅"}, {"driverinfo", {{"cartypename", "大众"}}}};
    // The four rides differ in what decides the label. A paid ride open to joining and a paid type
    // 7 ride both read "可加入", a paid type 3 ride closed to joining reads "已成行", and a new ride
    // reads "待抢单".
    answer("/BookingPassenger/getSameWayRides",
           listReply({rideItem(1, "paid", {{"mride_price_info", Json::object()}, {"multi_ride_join", 1}, {"driver_user_info", driverInfo}}),
                      rideItem(2, "paid", {{"mride_price_info", Json::object()}, {"multi_ride_join", 0}, {"type", 3}}),
                      rideItem(3, "paid", {{"mride_price_info", Json::object()}, {"multi_ride_join", 0}, {"type", 7}}),
                      rideItem(4, "new", {{"type", 7}, {"time_type", 1}})}));
    answer("/BookingPassenger/getSameWayDriverList", listReply({}));
    auto page = open(myRide());
    auto routes = std::dynamic_pointer_cast<KLSameWayRouteListController>(page->controllers()[0]);
    auto passengers = std::dynamic_pointer_cast<KLSameWayPassengerListController>(page->controllers()[1]);
    // Both casts are checked at once, since everything after this works on the two lists directly.
    ASSERT_TRUE(routes && passengers);
    EXPECT_EQ(text(sent("/Route/getSameWayRouteList").at(0)["ride_id"]), "4294967301");
    auto routeCell = std::dynamic_pointer_cast<KLDriverRouteCell>(
        routes->tableViewCellForRowAtIndexPath(routes->tableView(), NSIndexPath::indexPathForRowInSection(0, 0)));
    ASSERT_TRUE(routeCell);
    EXPECT_FALSE(routeCell->descriptionLabel()->isHidden());
    EXPECT_EQ(routeCell->addressView()->startDistanceLabel()->text(), "1.1km");
    EXPECT_EQ(routeCell->addressView()->endDistanceLabel()->text(), "2.2km");
    EXPECT_EQ(routes->tableViewHeightForRowAtIndexPath(routes->tableView(), NSIndexPath::indexPathForRowInSection(0, 0)), 161);
    routes->tableViewDidSelectRowAtIndexPath(routes->tableView(), NSIndexPath::indexPathForRowInSection(0, 0));
    ui.settle();
    auto routePage = nav->topViewController();
    ASSERT_TRUE(routePage);
    EXPECT_EQ(routePage->className(), "KLDriverRouteInfoController");
    // The opened page is known here only by its class name, so its values are read by key. The
    // route id and my ride must both be handed over, as the page gets nothing else from this list.
    EXPECT_EQ(text(routePage->valueForKey("routeId")), "88");
    EXPECT_EQ(routePage->valueForKey("fromRide")["id"].integerValue(), 4294967301LL);
    // Back to the companions page, so that the next topViewController() can only be a page opened
    // from the passengers' list.
    nav->popViewControllerAnimated(false);
    ui.settle();

    // The passengers' page, as the segment shows it.
    page->setSelectedIndex(1);
    ui.settle();
    // Loads the list explicitly, and settle() then lets the request finish before any row is asked
    // for.
    passengers->startRefreshing();
    settle();
    struct Row {
        std::string label;
        bool whiteOnOrange;
    };
    const std::vector<Row> rows = {{"可加入", true}, {"已成行", false}, {"可加入", true}, {"待抢单", false}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        auto cell = std::dynamic_pointer_cast<KLBookOrderTableViewCell>(
            passengers->tableViewCellForRowAtIndexPath(passengers->tableView(), NSIndexPath::indexPathForRowInSection(static_cast<NSInteger>(i), 0)));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->priceLable()->text(), rows[i].label);
        // Both sides are booleans, so a row marked false fails if its label does have the orange
        // background.
        EXPECT_EQ(matchingtest::rgbOf(cell->priceLable()->backgroundColor()) == "255,139,15", rows[i].whiteOnOrange);
        // The same 10 reaches the order page when a row is chosen, as checked at the end of this
        // test.
        EXPECT_EQ(cell->orderFromType(), 10);
        // Measured from my ride's start, which the rows' own start matches to within the one
        // decimal shown.
        EXPECT_EQ(cell->startAddrDistance()->text(), "0.0km");
        EXPECT_FALSE(cell->startAddrDistance()->isHidden());
        EXPECT_TRUE(cell->businessAddrBtn()->isHidden());
        // Only the first ride carries a driver, and its line joins the driver's name and the car
        // type name with a space.
        if (i == 0) {
            EXPECT_FALSE(cell->driverTagLabel()->isHidden());
            EXPECT_EQ(cell->priceTextLabel()->text(), "李师傅 大众");
        }
        if (i == 3) {
            EXPECT_EQ(cell->timeTypeImage()->image()->resourceName(), "e12_icon_whenever");
        }
    }
    passengers->tableViewDidSelectRowAtIndexPath(passengers->tableView(), NSIndexPath::indexPathForRowInSection(0, 0));
    ui.settle();
    auto entry = std::dynamic_pointer_cast<KLOrderEntry>(nav->topViewController());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->role(), 1);
    EXPECT_EQ(entry->fromType(), 10);
    ASSERT_TRUE(entry->fromRide().is_object());
    // The ride travels to the order page as JSON, and its id must come through without losing the
    // bits above 32.
    EXPECT_EQ(Value::fromJson(entry->fromRide())["id"].integerValue(), 4294967301LL);
}

TEST_F(SameWayPageTest, MoreDriversGreetStrangersAndChatWithFriends) {
    // The recorder takes the place of the pages behind the links, so the test can read what each
    // one was opened with.
    kelotest::LinkRecorder links;
    links.install();
    login("u-7", "tok");
    // The friendship is looked up by cid in this store, not in the reply. It has to be written
    // before the list loads for the second row to offer a chat.
    KLFriendManger::createOrUpdateWithValue({{"ID", std::int64_t(1)}, {"cid", "d-2"}, {"isMyFriend", std::int64_t(1)}});
    Json noInfo = driver(3);
    // Leaves a row that has its route points and times but no driver, to try the actions on
    // incomplete data.
    noInfo.erase("driver_info");
    answer("/BookingPassenger/getSameWayDriverList", listReply({driver(1), driver(2, 2), noInfo}));
    nav = showNavigation();
    auto more = alloc<KLSameWayDriverListController>();
    more->init();
    // The list is opened without the companions page here, so my ride has to be set by hand before
    // the push triggers loading.
    more->setLastRideEntity(myRide());
    push(nav, more);
    settle();
    auto table = more->tableView();
    // Each driver is a section of its own with a single row, so the header height of 10 makes the
    // gap between cards. Rows are therefore found by section, with the row index fixed at 0.
    EXPECT_EQ(more->numberOfSectionsInTableView(table), 3);
    EXPECT_EQ(more->tableViewNumberOfRowsInSection(table, 0), 1);
    EXPECT_EQ(more->tableViewHeightForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(0, 0)), 130);
    EXPECT_EQ(more->tableViewHeightForHeaderInSection(table, 0), 10);
    // Asks for the cell anew on every call, so a call after the friendship changed returns a cell
    // filled from the new state.
    auto cellOf = [&](NSInteger section) {
        return std::dynamic_pointer_cast<KLSameWayDriverCell>(more->tableViewCellForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(0, section)));
    };
    // A stranger: the friend request form, titled, for that driver.
    auto stranger = cellOf(0);
    ASSERT_TRUE(stranger);
    stranger->requestFriendBtnClick();
    ui.settle();
    auto formNav = std::dynamic_pointer_cast<UINavigationController>(nav->presentedViewController());
    ASSERT_TRUE(formNav);
    ASSERT_EQ(links.friendRequests.size(), 1u);
    EXPECT_EQ(formNav->topViewController(), links.last());
    // A reference into the recorder's list, used again after the form is dismissed. No other
    // friend request may be recorded before that.
    const KLFriendRequestLink& request = links.friendRequests.back();
    EXPECT_EQ(request.title, "打招呼并加为好友");
    ASSERT_TRUE(request.user);
    EXPECT_EQ(request.user->cid, "d-1");
    EXPECT_EQ(request.user->gender, 1);
    // The form reports them friends (1): the list reloads.
    KLFriendManger::createOrUpdateWithValue({{"ID", std::int64_t(2)}, {"cid", "d-1"}, {"isMyFriend", std::int64_t(1)}});
    nav->dismissViewControllerAnimated(false, nullptr);
    // The request holds its delegate weakly, so the list must still be alive when the form reports
    // back.
    ASSERT_TRUE(request.delegate.lock());
    // The friend record was stored just before, as the form would have done. The reload reads that
    // record, and the button changes to the private chat.
    request.delegate.lock()->addFriendResult(1);
    ui.settle();
    EXPECT_EQ(cellOf(0)->requestFriendButton()->titleForState(UIControlStateNormal), "发起私聊");
    // A friend: the chat with the driver.
    cellOf(1)->requestFriendBtnClick();
    ui.settle();
    ASSERT_EQ(links.chats.size(), 1u);
    EXPECT_EQ(nav->topViewController(), links.last());
    EXPECT_EQ(links.chats.back().otherCid, "d-2");
    EXPECT_EQ(links.chats.back().otherName, "司机2");
    // The value comes from driver(2, 2), so a gender lost on the way and replaced by a default of
    // 0 or 1 would show.
    EXPECT_EQ(links.chats.back().otherGender.integerValue(), 2);
    nav->popViewControllerAnimated(false);
    ui.settle();
    // A row without "driver_info" does nothing.
    auto bare = cellOf(2);
    // Both actions are called directly, because a tap on the button would take only one of the two
    // ways.
    more->requestFriend(bare);
    more->startChat(bare);
    ui.settle();
    // The cast brings both sides to the same pointer type for the comparison.
    EXPECT_EQ(nav->topViewController(), std::static_pointer_cast<UIViewController>(more));
    EXPECT_FALSE(nav->presentedViewController());
}

}  // namespace
