// The driver's order hall: its pages and their types, the nearby menu following the pages, the
// sort and filter choices reaching the nearby list's requests, the address and certification
// gates of the commute pages, the one-step commute publication, and the map item.

#include "core/util/KLCertificationScreens.h"
#include "core/util/ScreenOpening.h"
#include "matching/KLBookOrderWraperController.h"

#include <cmath>

#include "booking/KLDatePickerModel.h"
#include "core/session/KLHomeInfo.h"
#include "home/KLRoutePublishView.h"
#include "matching/KLBookOrderMapController.h"
#include "matching/KLOrderListAdapter.h"
#include "matching/KLOrderListController.h"
#include "matching/MatchingTest_test.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/text/UITextField.h"
#include "shell/links/KLLinks.h"
#include "tests/support/LeavingRoads.h"
#include "ui/KLHoleGuideManager.h"
#include "ui/KLHoleGuideView.h"
#include "ui/KLSegementControl.h"
#include "ui/overlays/KLOptionMenu.h"

namespace {

using matchingtest::listReply;
using matchingtest::rideItem;

// Serves for the login, address and plain car information screens alike; a test tells the first
// two apart by the title their factories set.
class HallStandInScreen : public KLBaseController {};

// The car information editor is the certification's: a stand-in with its "next".
class HallCarInfoStandIn : public KLBaseController {
public:
    std::shared_ptr<NSObject> next;
};

}  // namespace

// The registration makes the member reachable by the string key "next", so code that knows the
// editor only by its storyboard name can still set it. Renaming the key would cut that path
// without a compile error.
KELO_CLASS(HallCarInfoStandIn) {
    cls.property("next", &Self::next);
}

namespace {

// A test first calls driver(), which logs in and fetches the certification, and then hall(), which
// opens the screen. Several tests repeat the pair in a loop, so both helpers have to work more
// than once on one fixture.
class OrderHallTest : public matchingtest::MatchingTest {
protected:
    void SetUp() override {
        MatchingTest::SetUp();
        // The login screen is the shell's, the address editor the profile's (through its link):
        // stand-ins for both.
        platform::registerStoryboard("Account")
            .initialScene("login")
            .scene("login", [] {
                auto s = alloc<HallStandInScreen>();
                s->setTitle("登录");
                return s;
            });
        // A new screen is made for each opening. Its title is what the address test waits for on
        // the navigation stack, so the two texts must stay equal.
        KLLinks::table().commuteAddressEditor.install([](const auto&) -> UIViewControllerRef {
            auto s = alloc<HallStandInScreen>();
            s->setTitle("地址设置");
            return s;
        });
        platform::registerStoryboard("CarInfo")
            .initialScene("carInfo")
            .scene("carInfo", [] { return alloc<HallStandInScreen>(); })
            .scene("carInfoEdit", [] { return alloc<HallCarInfoStandIn>(); });
        // Certification's side of core's entrances, over those stand-ins.
        KLCertificationScreens::install([](KLCertificationScreens::Screen screen) -> std::shared_ptr<UIViewController> {
            using Screen = KLCertificationScreens::Screen;
            // The editor is asked for by its scene identifier and the plain page as the
            // storyboard's initial scene, so the names here must match the registration above.
            // Other screens get null.
            if (screen == Screen::CarInfoEditor) return ScreenOpening::instantiateViewControllerWithIdentifier("CarInfo", "carInfoEdit");
            if (screen == Screen::CarInfo) return ScreenOpening::instantiateInitialViewController("CarInfo");
            return nullptr;
        });
        // Default replies for tests that do not care about the rows: one order for the commute
        // pages, two for the nearby page. A test that needs other rows, or a held reply, gives its
        // own answers.
        answer("/BookingDriver/getBookingRideList", listReply({rideItem(11)}));
        answer("/BookingDriver/getNearbyBookingRideList", listReply({rideItem(21), rideItem(22)}));
        // The analytics object outlives a single test, so its reports are cleared before each one.
        UsageAnalytics::primary()->clearReports();
    }
    // Takes back the two storyboard names, which are registered globally, before the base fixture
    // is taken down.
    void TearDown() override {
        platform::unregisterStoryboard("Account");
        platform::unregisterStoryboard("CarInfo");
        MatchingTest::TearDown();
    }

    // Home and work with their hours, as the login record carries them. Coordinates are strings,
    // the short addresses and "08:30" reappear in the commute header, and both long addresses
    // begin with 上海, which the publication test checks in the sent form.
    static ValueDictionary profile() {
        const ValueDictionary home{{"latitude", "31.200000"}, {"longitude", "121.450000"}, {"short_address", "家"},
                                   {"long_address", "上海市徐汇区家"}};
        const ValueDictionary work{{"latitude", "31.240000"}, {"longitude", "121.500000"}, {"short_address", "公司"},
                                   {"long_address", "上海市浦东新区公司"}};
        return ValueDictionary{{"user_profile_info", ValueDictionary{{"living_point", home}, {"working_point", work},
                                                                      {"onwork_time", "08:30"}, {"offwork_time", "18:00"}}}};
    }
    // A driver logged in, with home and work unless told otherwise, certified as given.
    void driver(int verified, bool withAddresses = true) {
        login("d-9", "tok-9", withAddresses ? profile() : ValueDictionary{});
        answer("/User/getUserHomeInfo", Json{{"code", 0}, {"info", {{"driver_allVerified", verified}}}});
        KLHomeInfo::sharedInfo()->sync();
        // The certification comes with an asynchronous reply; a hall opened before it arrived
        // could still work with the figure of the driver before. The assertion leaves only this
        // helper, so a failure here does not stop the calling test.
        ASSERT_TRUE(runUntil([] { return !KLHomeInfo::sharedInfo()->isUpdating(); }));
    }
    // Opens a hall in a navigation controller of its own. The type is set before the push, so the
    // hall comes up on the wanted page: 3 gives the nearby page, index 2. With 0 setType is not
    // called and the hall picks its own first page.
    std::shared_ptr<KLBookOrderWraperController> hall(long type = 0) {
        auto screen = alloc<KLBookOrderWraperController>();
        screen->init();
        if (type) screen->setType(type);
        nav = showNavigation();
        push(nav, screen);
        settle();
        ui.settle();
        return screen;
    }
    // The handler receives nothing but the control, so the control has to hold the new index
    // before the handler runs. Both steps together stand for a user's tap on a segment.
    void chooseSegment(const std::shared_ptr<KLBookOrderWraperController>& screen, long index) {
        screen->segementControl()->setSelectedIndex(index);
        screen->segementChanged(screen->segementControl());
        ui.settle();
    }
    // The navigation controller of the latest hall; each call of hall() replaces it.
    std::shared_ptr<UINavigationController> nav;
};

// A sort or filter item shows its whole title, then its triangle, both inside its button and
// the button inside the menu.
void expectTriangleAfterTitle(const KLOptionMenuItemRef& item) {
    SCOPED_TRACE(item->title());
    // A failed assertion ends this helper only, which protects the lines below from a null button
    // while the calling test goes on.
    const auto& button = item->content();
    ASSERT_TRUE(button);
    // Label and image frames mean something only after the button has been laid out with its
    // present title; the title changes with each choice.
    button->layoutIfNeeded();
    const CGRect title = button->titleLabel()->frame();
    const CGRect image = button->imageView()->frame();
    // Rounding down forgives less than one point: if the text asks for 56.4 points, a label 56
    // wide passes and one 55 wide fails as cut off.
    EXPECT_GE(title.size.width, std::floor(button->titleLabel()->sizeThatFits(CGSizeZero).width));
    EXPECT_LE(CGRectGetMaxX(title), CGRectGetMinX(image));
    EXPECT_GE(title.origin.x, 0);
    EXPECT_LE(CGRectGetMaxX(image), button->bounds().size.width);
    auto menu = button->superview();
    ASSERT_TRUE(menu);
    menu->layoutIfNeeded();
    // The button's frame is in the menu's coordinates, so it is compared with the menu's bounds
    // and not with the menu's frame.
    EXPECT_TRUE(CGRectContainsRect(menu->bounds(), button->frame()));
}

TEST_F(OrderHallTest, PagesTypesAndTheRoutersIndex) {
    driver(3);
    auto screen = hall();
    EXPECT_EQ(screen->title(), "订单列表");
    ASSERT_EQ(screen->controllers().size(), 3u);
    // Type and title by page position. The type is the index plus one, the relation that setType
    // and type() keep to below.
    const std::vector<std::pair<std::int64_t, std::string>> pages = {{1, "上班"}, {2, "下班"}, {3, "附近"}};
    for (std::size_t i = 0; i < pages.size(); ++i) {
        auto list = screen->listAt(static_cast<long>(i));
        ASSERT_TRUE(list);
        EXPECT_EQ(list->type(), pages[i].first);
        EXPECT_EQ(list->title(), pages[i].second);
    }
    // The segment bar is the bar's title view, 160 points narrower than the screen.
    EXPECT_EQ(screen->navigationItem()->titleView(), screen->segementControl());
    EXPECT_EQ(screen->segementControl()->frame().size.width, window->bounds().size.width - 160);

    struct Row {
        long set;
        long selected;
    };
    // type: 1-3 pick page type - 1, anything else leaves the page alone.
    const std::vector<Row> types = {{3, 2}, {1, 0}, {0, 0}, {4, 0}, {7, 0}, {-1, 0}, {2, 1}, {5, 1}};
    for (const Row& row : types) {
        SCOPED_TRACE("type " + std::to_string(row.set));
        screen->setType(row.set);
        EXPECT_EQ(screen->selectedIndex(), row.selected);
        EXPECT_EQ(screen->type(), row.selected + 1);
    }
    // selectedIndex from a URL: 0-2, else the first page.
    const std::vector<Row> indexes = {{2, 2}, {0, 0}, {1, 1}, {3, 0}, {-1, 0}, {50, 0}};
    for (const Row& row : indexes) {
        SCOPED_TRACE("selectedIndex " + std::to_string(row.set));
        // Set by key and not through a setter, the way a parameter known only by its name arrives.
        screen->setValueForKey(Value(static_cast<std::int64_t>(row.set)), "selectedIndex");
        EXPECT_EQ(screen->selectedIndex(), row.selected);
    }
}

// The commute guide floats over the window: it goes with the hall by any road, and a layout of
// the hall while it is gone or covered never brings a guide still due over another screen.
TEST_F(OrderHallTest, TheCommuteGuideGoesWithTheHallByEveryRoad) {
    // All three conditions count: a guide may exist without being in a window, or be in one
    // without being visible.
    auto guideUp = [] {
        auto guide = KLHoleGuideManager::defaultManager()->guideView();
        return guide && guide->window() != nullptr && platform::UIDriver::isVisible(*guide);
    };
    // Both lambdas hold the fixture by reference and read nav when they are called. That is needed
    // because each round's hall() installs a new navigation controller after this list is built.
    const auto roads = kelotest::leavingRoads([&] { nav->popViewControllerAnimated(false); }, ui, [&](const UIViewControllerRef& next) { push(nav, next); });
    auto defaults = NSUserDefaults::standardUserDefaults();
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        // The flag records that the guide has been shown. Removing it makes the guide due again
        // for each road; otherwise only the first round could show one.
        defaults->removeObjectForKey("on_off_work_publish_guide");
        auto screen = hall();
        // Without this check the later expectations would also pass if the guide had never come
        // up.
        ASSERT_TRUE(guideUp());
        road.leave();
        ui.settle();
        EXPECT_FALSE(guideUp());
        // Makes the guide due once more after the hall has been left, then forces the layout that
        // could show it. The guide must stay down and the flag unset, so that the driver still
        // gets the guide on the next real visit.
        defaults->removeObjectForKey("on_off_work_publish_guide");
        screen->view()->setNeedsLayout();
        screen->view()->layoutIfNeeded();
        ui.settle();
        EXPECT_FALSE(guideUp());
        EXPECT_FALSE(defaults->boolForKey("on_off_work_publish_guide")) << "still due";
    }
}

TEST_F(OrderHallTest, TheNearbyPageCarriesItsTipAndTheMenuRisesWithIt) {
    driver(3);
    auto screen = hall(3);
    // Type 3 is page index 2, the only page on which the menu stands fully opaque and unshifted.
    EXPECT_EQ(screen->selectedIndex(), 2);
    auto menu = screen->nearbyMenu();
    ASSERT_TRUE(menu);
    EXPECT_DOUBLE_EQ(menu->alpha(), 1);
    EXPECT_DOUBLE_EQ(menu->transform().ty, 0);
    EXPECT_EQ(menu->frame().size.height, KLBookOrderWraperController::kMenuHeight);
    // The nearby page has the tip view as its header, where the commute pages have a
    // KLRoutePublishView.
    EXPECT_TRUE(std::dynamic_pointer_cast<KLRoutePublishForTipView>(screen->headerOfPage(2)));
    // The nearby list sits between the tip and the menu.
    auto nearby = screen->listAt(2);
    const CGFloat tip = screen->headerOfPage(2)->frame().size.height;
    EXPECT_EQ(nearby->view()->frame().origin.y, tip);
    // The 50 points left free at the bottom are the menu's height, the same 50 by which the menu
    // has sunk at position 1 below.
    EXPECT_EQ(CGRectGetMaxY(nearby->view()->frame()), nearby->view()->superview()->bounds().size.height - 50);
    EXPECT_EQ(menu->items().size(), 3u);
    EXPECT_EQ(screen->distance()->title(), "离我最近");
    EXPECT_EQ(screen->filter()->title(), "顺路的人");
    expectTriangleAfterTitle(screen->distance());
    expectTriangleAfterTitle(screen->filter());

    // Half way to "下班" the menu is half faded and half sunk; on the commute pages it is gone.
    const struct {
        double position;
        double alpha;
        double down;
    } steps[] = {{2, 1, 0}, {1.5, 0.5, 25}, {1, 0, 50}, {0, 0, 100}};
    for (const auto& step : steps) {
        screen->scrollViewChanged(step.position);
        EXPECT_DOUBLE_EQ(menu->alpha(), step.alpha) << step.position;
        EXPECT_DOUBLE_EQ(menu->transform().ty, step.down) << step.position;
    }
}

// A commute page: its header (the commute's time and places) over its list, both the page's
// width, whatever size the page had when it was first made.
TEST_F(OrderHallTest, TheCommutePagesHeaderSitsOverItsListWithItsTextsOnScreen) {
    driver(3);
    auto screen = hall(1);
    ASSERT_EQ(screen->selectedIndex(), 0);
    auto header = screen->headerOfPage(0);
    ASSERT_TRUE(header);
    auto list = screen->listAt(0);
    // Measured from the page that holds the list, not from the window, so the check follows
    // whatever size the page has now.
    const CGRect page = list->view()->superview()->bounds();
    EXPECT_EQ(header->frame(), CGRectMake(0, 0, page.size.width, 100));
    EXPECT_EQ(list->view()->frame(), CGRectMake(0, 100, page.size.width, page.size.height - 100));
    // The time is the profile's onwork_time and the two places are its short addresses, so this
    // also shows that the header was filled from the login record.
    for (const auto& text : {"上班时间：08:30", "家", "公司"}) {
        SCOPED_TRACE(text);
        auto label = ui.find(platform::ViewQuery::text(text));
        ASSERT_TRUE(label);
        const CGRect frame = label->frame();
        EXPECT_EQ(frame.origin.x, 15);
        // The labels begin 15 points from the left and leave 115 on the right, 130 together. A
        // label still sized for an earlier page width would fail here.
        EXPECT_EQ(frame.size.width, page.size.width - 130);
    }
}

TEST_F(OrderHallTest, SortAndFilterChoicesGoWithTheNearbyRequests) {
    driver(3);
    // Every row of the two lists: its title, its value and what the request carries.
    struct Row {
        std::int32_t tag;
        std::int32_t value;
        const char* title;
        const char* key;
        const char* sent;
    };
    // The rows follow the order of menuOptions(), since both are read with the same index below.
    // The values are not positions: the first sort entry has value 2 and the second has 1.
    const std::vector<Row> rows = {
        {1, 2, "离我最近", "order_by", "distance_asc"}, {1, 1, "最快出发", "order_by", "plan_start_time_asc"},
        {1, 3, "感谢费优先", "order_by", "tip_desc"},   {2, 0, "查看全部", "filter_by", "all"},
        {2, 1, "仅看男生", "filter_by", "male"},        {2, 2, "仅看女生", "filter_by", "female"},
    };
    // Stops the test when the lengths differ, because the loop would otherwise read past the end
    // of the options.
    ASSERT_EQ(KLBookOrderWraperController::menuOptions().size(), rows.size());
    auto screen = hall(3);
    // A fresh hall asks with neither key.
    auto first = sent("/BookingDriver/getNearbyBookingRideList");
    ASSERT_FALSE(first.empty());
    EXPECT_FALSE(first.back().contains("order_by"));
    EXPECT_FALSE(first.back().contains("filter_by"));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.title);
        const auto& option = KLBookOrderWraperController::menuOptions()[i];
        EXPECT_EQ(option.tag, row.tag);
        EXPECT_EQ(option.value, row.value);
        EXPECT_EQ(std::string(option.title), row.title);
        // Counting before the choice lets the test demand exactly one new request for it. That
        // request starts over at page 1, as rows sorted or filtered otherwise cannot be appended
        // to the old ones.
        const std::size_t before = sent("/BookingDriver/getNearbyBookingRideList").size();
        screen->didSelectWithTagType(row.tag, row.value);
        settle();
        auto forms = sent("/BookingDriver/getNearbyBookingRideList");
        ASSERT_EQ(forms.size(), before + 1);
        EXPECT_EQ(text(forms.back()[row.key]), row.sent);
        EXPECT_EQ(text(forms.back()["page"]), "1");
        // The chosen title replaces the one in the menu, so the fit of text and triangle is
        // checked again for each title length.
        EXPECT_EQ((row.tag == 1 ? screen->distance() : screen->filter())->title(), row.title);
        expectTriangleAfterTitle(row.tag == 1 ? screen->distance() : screen->filter());
    }
    // The last sort stays with the filters chosen after it.
    EXPECT_EQ(text(sent("/BookingDriver/getNearbyBookingRideList").back()["order_by"]), "tip_desc");
    // Values not listed: the fallbacks; another tag changes nothing.
    EXPECT_EQ(KLBookOrderWraperController::orderByValue(9), "tip_desc");
    EXPECT_EQ(KLBookOrderWraperController::orderByValue(0), "tip_desc");
    EXPECT_EQ(KLBookOrderWraperController::filterByValue(7), "all");
    const std::size_t before = sent("/BookingDriver/getNearbyBookingRideList").size();
    screen->didSelectWithTagType(5, 1);
    settle();
    EXPECT_EQ(sent("/BookingDriver/getNearbyBookingRideList").size(), before);
}

TEST_F(OrderHallTest, ASortChosenWhileLoadingIsKeptForTheNextLoad) {
    // The stubs start over here, so the user information and the commute list are answered again
    // before driver() logs in.
    net().reset();
    net().install();
    net().on("POST", "*User/userInfoGet*").reply(200, R"({"code":1,"message":"no"})");
    answer("/BookingDriver/getBookingRideList", listReply({}));
    driver(3);
    answer("/BookingDriver/getNearbyBookingRideList", listReply({rideItem(22)}));
    // Given after the standing answer but used first, and only once: the opening request gets this
    // held reply and the reload gets the one above. The reference is kept to release it later.
    auto& held = answer("/BookingDriver/getNearbyBookingRideList", listReply({rideItem(21)})).times(1).hold();
    auto screen = hall(3);
    // The case exists only while the first request is open; had it ended already, the choice would
    // simply send a request of its own.
    ASSERT_TRUE(screen->listAt(2)->dataAdapter()->isLoading());
    screen->didSelectWithTagType(1, 1);
    EXPECT_EQ(screen->distance()->title(), "最快出发");
    // The choice is stored in the adapter's options at once, although no request can carry it yet.
    EXPECT_EQ(text(screen->listAt(2)->dataAdapter()->options()["order_by"]), "plan_start_time_asc");
    held.release();
    settle();
    // Nothing in the test asks for this second request. It has to follow by itself once the held
    // reply is in, and it must carry the stored sort.
    ASSERT_TRUE(runUntil([&] { return sent("/BookingDriver/getNearbyBookingRideList").size() == 2; }));
    settle();
    EXPECT_EQ(text(sent("/BookingDriver/getNearbyBookingRideList").back()["order_by"]), "plan_start_time_asc");
    EXPECT_FALSE(screen->listAt(2)->dataAdapter()->isLoading());
}

TEST_F(OrderHallTest, ADriverWithoutHomeAndWorkIsSentToTheAddressesAndComesBackToNearby) {
    for (bool drag : {false, true}) {
        SCOPED_TRACE(drag ? "dragging the pages" : "choosing 上班");
        // The driver is certified, so only the missing addresses can turn him away.
        driver(3, false);
        auto screen = hall(3);
        // The start of a drag is already enough to open the address editor; no page change has to
        // happen first.
        if (drag) screen->scrollViewWillBeginDragging(screen->controllerCollection());
        else chooseSegment(screen, 0);
        ASSERT_TRUE(runUntil([&] { return nav->topViewController()->title() == "地址设置"; }));
        EXPECT_EQ(screen->selectedIndex(), 2);
        nav->popViewControllerAnimated(false);
        ui.settle();
        // Coming back must not finish the refused change of page: the addresses are still missing,
        // so the hall stays on nearby.
        EXPECT_EQ(screen->selectedIndex(), 2);
    }
    // With both addresses the commute page is shown.
    driver(3, true);
    auto screen = hall(3);
    chooseSegment(screen, 1);
    EXPECT_EQ(nav->topViewController(), screen);
    EXPECT_EQ(screen->selectedIndex(), 1);
}

TEST_F(OrderHallTest, AnUncertifiedDriverIsAskedToCertify) {
    driver(1);
    auto screen = hall(1);
    // The cast also tells whether the commute page has the publishing header; publish() is then
    // called directly in place of a tap.
    auto header = std::dynamic_pointer_cast<KLRoutePublishView>(screen->headerOfPage(0));
    ASSERT_TRUE(header);
    header->publish();
    ui.settle();
    EXPECT_TRUE(shows("无法公开行程")) << screenTexts();
    EXPECT_TRUE(shows("您还未完成车主认证，无法公开行程哦"));
    // The certification is checked before the time is asked for, so no picker may exist at this
    // point.
    EXPECT_FALSE(screen->datePicker());
    tap("取消");
    ui.settle();
    EXPECT_EQ(nav->topViewController(), screen);
    // Cancelling leaves nothing behind: the same header can ask again, and this time the other
    // button is taken.
    header->publish();
    ui.settle();
    tap("立即认证");
    ui.settle();
    EXPECT_NE(nav->topViewController(), screen) << "the certification screens are open";
    EXPECT_TRUE(sent("/Route/addRoute").empty());
}

TEST_F(OrderHallTest, ACertifiedDriverPublishesTheCommuteInOneStep) {
    struct Case {
        long page;
        const char* start;
        const char* end;
        const char* event;
    };
    // The morning page runs from home to work and the evening page the other way round, each with
    // an event of its own.
    const std::vector<Case> cases = {{0, "家", "公司", "d_release_route_gotowork"}, {1, "公司", "家", "d_release_route_gohome"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        // A fresh network for each round. Otherwise the first round's publication would still be
        // in the log and break both the check for none sent and the count of one.
        net().reset();
        net().install();
        net().on("POST", "*User/userInfoGet*").reply(200, R"({"code":1,"message":"no"})");
        answer("/BookingDriver/getBookingRideList", listReply({}));
        answer("/Route/addRoute", Json{{"code", 0}, {"message", ""}, {"route_id", 77}});
        driver(3);
        auto screen = hall(c.page + 1);
        auto header = std::dynamic_pointer_cast<KLRoutePublishView>(screen->headerOfPage(c.page));
        ASSERT_TRUE(header);
        EXPECT_EQ(header->orderType(), c.page + 1);
        header->publish();
        ui.settle();
        auto picker = screen->datePicker();
        ASSERT_TRUE(picker);
        // The hidden field holds the focus while the picker is up and gives it back when the
        // picker closes, so its state shows which of the two is the case.
        EXPECT_TRUE(screen->hiddenTextField()->isFirstResponder());
        EXPECT_EQ(picker->pickerModel()->title(), "确认出发时间");
        EXPECT_EQ(picker->pickerModel()->confirmText(), "发布");
        EXPECT_FALSE(picker->showTimeTypeChooseView());
        // Cancel sends nothing.
        screen->KLDatePickerClickedButtonIndex(picker, 0);
        EXPECT_FALSE(screen->hiddenTextField()->isFirstResponder());
        settle();
        EXPECT_TRUE(sent("/Route/addRoute").empty());
        // After the cancel the header is asked again, and the picker is fetched from the screen
        // anew instead of reusing the earlier pointer.
        header->publish();
        ui.settle();
        // Read before confirming, while the picker is still open, to compare it with the time
        // sent.
        const std::string chosen = screen->datePicker()->selectedDateString();
        screen->KLDatePickerClickedButtonIndex(screen->datePicker(), 1);
        ASSERT_TRUE(runUntil([&] { return sent("/Route/addRoute").size() == 1; }));
        settle();
        const auto form = sent("/Route/addRoute").front();
        // Both directions are sent with route_type 3, although the pages' own order types are 1
        // and 2; the direction shows only in the two addresses.
        EXPECT_EQ(text(form["route_type"]), "3");
        EXPECT_EQ(text(form["user_cid"]), "d-9");
        EXPECT_EQ(text(form["plan_start_time"]), chosen);
        EXPECT_EQ(text(form["start_address"]), c.start);
        EXPECT_EQ(text(form["end_address"]), c.end);
        // Six bytes are two Chinese characters, each taking three bytes in UTF-8.
        EXPECT_EQ(text(form["start_long_address"]).substr(0, 6), "上海");
        const auto events = UsageAnalytics::primary()->events();
        EXPECT_NE(std::find(events.begin(), events.end(), "d_orderlist_publish"), events.end());
        EXPECT_NE(std::find(events.begin(), events.end(), c.event), events.end());
        EXPECT_FALSE(toasts().empty());
        EXPECT_EQ(toasts().back(), "发布成功，您可以返回首页查看已发布的行程");
    }
}

TEST_F(OrderHallTest, LoggedOutThePublicationAsksForALoginAndSendsNothing) {
    answer("/Route/addRoute", Json{{"code", 0}, {"route_id", 77}});
    driver(3);
    auto screen = hall(1);
    // The login ends after the hall is open, so the screen has to check it at the moment of
    // publishing and not only when it is built.
    KLAuth::logoutCompletion([](auto&&...) {});
    ui.settle();
    // Enters at the last step, past header and picker, with the time as fourteen digits from year
    // to seconds.
    screen->publishRouteWithStartTime("20160728083000");
    ui.settle();
    // Asserted first, since the next line reads the title through this pointer.
    ASSERT_TRUE(nav->presentedViewController());
    EXPECT_EQ(nav->presentedViewController()->title(), "登录");
    settle();
    EXPECT_TRUE(sent("/Route/addRoute").empty());
}

TEST_F(OrderHallTest, TheMapItemOpensANewMapEveryTimeAndNeverStaysSelected) {
    driver(3);
    auto screen = hall(3);
    // Two rounds, because an item left selected by the first opening could stand in the way of the
    // second.
    for (int i = 0; i < 2; ++i) {
        screen->nearbyMenu()->selectedItem(screen->mapItem());
        ui.settle();
        EXPECT_TRUE(std::dynamic_pointer_cast<KLBookOrderMapController>(nav->topViewController()));
        EXPECT_FALSE(screen->mapItem()->isSelected());
        nav->popViewControllerAnimated(false);
        ui.settle();
    }
    const auto events = UsageAnalytics::primary()->events();
    // One click for each round; the count covers the whole list of events and not just the last
    // entry.
    EXPECT_EQ(std::count(events.begin(), events.end(), "d_nearby_map_click"), 2);
    // The sort item opens its list and stays selected.
    screen->nearbyMenu()->selectedItem(screen->distance());
    ui.settle();
    EXPECT_TRUE(screen->distance()->isSelected());
    // Choosing a value closes the round of the sort item and clears its selection, unlike the map
    // item, which is cleared as soon as it has opened its screen.
    screen->didSelectWithTagType(1, 3);
    ui.settle();
    EXPECT_FALSE(screen->distance()->isSelected());
}

}  // namespace
