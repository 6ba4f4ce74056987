// The nearby orders map: loading only with a place (the token kept out of the logs), markers
// at the destinations, selecting a marker (route and card strip) and going back, refreshing
// while an order is selected, the looping card strip that reuses its cards, and the card.

#include "matching/KLBookOrderMapController.h"

#include "map/KLMapObject.h"
#include "matching/KLOrderInfoScrollView.h"
#include "matching/KLOrderMapInfoView.h"
#include "matching/MatchingTest_test.h"
#include "platform/foundation/logging/CaptureLogger.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/net/NSURLRequest.h"
#include "platform/foundation/net/RequestRedaction.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/map/BMKMapView.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"

namespace {

using matchingtest::listReply;
using matchingtest::rgbOf;
using matchingtest::rideItem;

// Opens the map page on a navigation stack. The page loads while it opens, so a test sets the
// device's place, the login and the scripted answer before calling openMap.
class NearbyOrdersMapTest : public matchingtest::MatchingTest {
protected:
    std::shared_ptr<KLBookOrderMapController> openMap() {
        nav = showNavigation();
        auto page = alloc<KLBookOrderMapController>();
        page->init();
        push(nav, page);
        // The first settle lets the reply in flight arrive and its work run; the second then lets
        // the UI driver finish what that changed on screen.
        settle();
        ui.settle();
        return page;
    }
    // Counts instead of searching, so a marker added twice shows as 2 and one taken off as 0. It
    // looks at the shared map object's view, which the page puts its markers on.
    static std::size_t onMap(const KLMapPointRef& point) {
        const auto& all = KLMapObject::shareInstance()->mapView()->annotations();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), point));
    }
    // Orders with the ids 100, 101 and so on, each destination 0.01 degrees of latitude north of
    // the one before: the second is at 31.25.
    static std::vector<Json> orders(int count) {
        std::vector<Json> out;
        for (int i = 0; i < count; ++i) {
            Json order = rideItem(100 + i);
            // The coordinate is sent as text with six decimals, such as "31.250000", in the form
            // rideItem uses.
            order["to_poi"]["latitude"] = std::to_string(31.24 + 0.01 * i);
            out.push_back(order);
        }
        return out;
    }
    std::shared_ptr<UINavigationController> nav;
};

TEST_F(NearbyOrdersMapTest, NothingLoadsWithoutAPlaceAndTheTokenStaysOutOfTheLogs) {
    login("d-1", "secret-token-123");
    // A login and an answer with two orders are ready, so the missing place is all that can keep
    // the page from loading.
    answer("/BookingDriver/getNearbyBookingRideList", listReply(orders(2)));
    auto unplaced = openMap();
    EXPECT_EQ(unplaced->title(), "终点地图");
    EXPECT_TRUE(sent("/BookingDriver/getNearbyBookingRideList").empty());
    EXPECT_FALSE(unplaced->hasLoaded());
}

TEST_F(NearbyOrdersMapTest, MarkersStandAtTheDestinationsWithTheirTimes) {
    placeDevice(31.2300, 121.4700);
    login("d-1", "secret-token-123");
    std::vector<Json> list = orders(2);
    list[1]["plan_start_time"] = "20160727200000";  // today
    list[0]["plan_start_time"] = "20160728073000";  // tomorrow
    answer("/BookingDriver/getNearbyBookingRideList", listReply(list));
    // The capture starts before the page opens, so whatever the load itself logs is searched too.
    platform::log::ScopedLogCapture logs;
    auto page = openMap();
    ASSERT_TRUE(page->hasLoaded());
    const auto forms = sent("/BookingDriver/getNearbyBookingRideList");
    // Opening the page sends exactly one load; the assertion also guards the forms[0] reads below.
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(text(forms[0]["user_cid"]), "d-1");
    // The token does have to reach the server. The later checks are about keeping it out of
    // descriptions and logs.
    EXPECT_EQ(text(forms[0]["token"]), "secret-token-123");
    EXPECT_EQ(text(forms[0]["center_latitude"]), "31.230000");
    EXPECT_EQ(text(forms[0]["center_longitude"]), "121.470000");
    EXPECT_EQ(text(forms[0]["filter_by"]), "map");
    EXPECT_EQ(text(forms[0]["page"]), "1");
    EXPECT_EQ(text(forms[0]["page_size"]), "40");
    // The request as the network layer would log it, and everything logged, hide the token.
    auto request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString("http://api.kelo.test/V3/BookingDriver/getNearbyBookingRideList"));
    request->setHTTPMethod("POST");
    // The body last sent is reused, so the redaction is tried on a real form that carries the
    // token.
    request->setHTTPBody(NSData::fromString(net().requestLog().back().bodyString()));
    EXPECT_EQ(platform::redactedRequestDescription(*request).find("secret-token-123"), std::string::npos);
    EXPECT_FALSE(logs->contains("secret-token-123"));

    ASSERT_EQ(page->orderPoints().size(), 2u);
    // The picture tells the day apart: the first order leaves on the 28th, tomorrow for the
    // fixture, and the second at 20:00 on the 27th, today.
    EXPECT_EQ(page->orderPoints()[0]->backImage()->resourceName(), "bg_time_tomorrow");
    EXPECT_EQ(page->orderPoints()[1]->backImage()->resourceName(), "bg_time");
    // The time is the title of a button used as the marker's custom view; a view of another type
    // makes the cast null and ends the test here.
    auto title = std::dynamic_pointer_cast<UIButton>(page->orderPoints()[0]->customView());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->titleForState(UIControlStateNormal), "07:30");
    EXPECT_DOUBLE_EQ(page->orderPoints()[1]->coordinate().latitude, 31.25);
    // Being in the page's list is not enough: each marker must also be on the map, and only once.
    for (const auto& point : page->orderPoints()) EXPECT_EQ(onMap(point), 1u);
}

TEST_F(NearbyOrdersMapTest, SelectingDrawsTheRouteAndRaisesTheStripUntilTheMapIsTapped) {
    placeDevice(31.2300, 121.4700);
    answer("/BookingDriver/getNearbyBookingRideList", listReply(orders(3)));
    auto page = openMap();
    auto map = KLMapObject::shareInstance();
    // A copy, which keeps these markers alive and comparable after the refresh below replaces the
    // page's own.
    const auto points = page->orderPoints();
    ASSERT_EQ(points.size(), 3u);
    // The map's callback is called by hand, as if the second marker had been tapped.
    page->mapObjectDidSelected(map, points[1]);
    EXPECT_EQ(page->selectedPoint(), points[1]);
    // A selected marker leaves the map, where the route now has a start and an end of its own.
    EXPECT_EQ(onMap(points[1]), 0u);
    ASSERT_TRUE(page->selectedRoute());
    EXPECT_DOUBLE_EQ(page->selectedRoute()->start()->coordinate().latitude, 31.23);
    EXPECT_EQ(page->bottomView(), std::static_pointer_cast<UIView>(page->cardStrip()));
    // Cards lie one strip width apart, so the order at index 1 rests at one width and the one at
    // index 2, further down, at two.
    EXPECT_EQ(page->cardStrip()->contentOffset().x, page->cardStrip()->bounds().size.width);
    // The route's own ends change nothing; another marker moves everything.
    const auto route = page->selectedRoute();
    page->mapObjectDidSelected(map, route->end());
    EXPECT_EQ(page->selectedRoute(), route);
    page->mapObjectDidSelected(map, points[2]);
    // The marker given up returns as the new one leaves, so no marker is lost when moving straight
    // from one order to another.
    EXPECT_EQ(onMap(points[1]), 1u);
    EXPECT_EQ(onMap(points[2]), 0u);
    EXPECT_NE(page->selectedRoute(), route);
    EXPECT_EQ(page->cardStrip()->contentOffset().x, 2 * page->cardStrip()->bounds().size.width);
    // The strip comes to rest a page to the left of the first: the last order is chosen.
    page->cardStrip()->setContentOffset(CGPointMake(-page->cardStrip()->bounds().size.width, 0));
    // No finger moves the strip, so the end of the scroll is reported by hand. With 3 orders, page
    // -1 wraps to index 2.
    page->scrollViewDidEndDecelerating(page->cardStrip());
    EXPECT_EQ(page->selectedPoint(), points[2]);
    page->cardStrip()->setContentOffset(CGPointZero);
    // The false says that no deceleration will follow, so the end of the drag is already the
    // resting place and has to choose the order itself.
    page->scrollViewDidEndDraggingWillDecelerate(page->cardStrip(), false);
    EXPECT_EQ(page->selectedPoint(), points[0]);
    // The empty map puts everything back.
    page->mapObjectDidTapedBlank(map, {31.0, 121.0});
    EXPECT_FALSE(page->selectedPoint());
    EXPECT_FALSE(page->selectedRoute());
    EXPECT_FALSE(page->bottomView());
    for (const auto& point : points) EXPECT_EQ(onMap(point), 1u);

    // A refresh while selected: the strip goes, only the new markers stay.
    page->mapObjectDidSelected(map, points[0]);
    // This answer takes over from the one given earlier for the same path, so the next load gets a
    // single order.
    answer("/BookingDriver/getNearbyBookingRideList", listReply(orders(1)));
    page->loadOrderList();
    settle();
    EXPECT_FALSE(page->bottomView());
    EXPECT_FALSE(page->selectedRoute());
    // These are the markers of the first load. The selected points[0] was already off the map, and
    // clearing the selection during the refresh must not leave it there again.
    for (const auto& point : points) EXPECT_EQ(onMap(point), 0u);
    ASSERT_EQ(page->orderPoints().size(), 1u);
    EXPECT_EQ(onMap(page->orderPoints()[0]), 1u);
    // A failed load leaves no markers and an empty strip.
    net().on("POST", "*/BookingDriver/getNearbyBookingRideList").fail(-1009);
    page->loadOrderList();
    settle();
    // The last good load had left one order; it is dropped, not kept on show after the failure.
    EXPECT_TRUE(page->orderPoints().empty());
    EXPECT_TRUE(page->cardStrip()->datas().empty());
}

// Two loads on their way (a borrowing of the map, then the refresh button): the first one's
// reply, held back, lands last and the markers stay the second's.
TEST_F(NearbyOrdersMapTest, AnOlderLoadLandingLastIsDropped) {
    placeDevice(31.2300, 121.4700);
    login("d-1", "secret-token-123");
    // hold keeps this reply back until release, and times(1) uses the rule up after one request,
    // so the second load is met by the next answer.
    auto& older = answer("/BookingDriver/getNearbyBookingRideList", listReply(orders(3))).hold().times(1);
    auto page = openMap();
    // Proves that the first load has gone out; otherwise there would be no late reply to drop.
    ASSERT_EQ(older.hitCount(), 1);
    answer("/BookingDriver/getNearbyBookingRideList", listReply(orders(1)));
    page->loadOrderList();
    settle();
    ASSERT_EQ(page->orderPoints().size(), 1u);
    // The three older orders arrive only now; accepting them would turn one marker into three.
    older.release();
    settle();
    EXPECT_EQ(page->orderPoints().size(), 1u);
    // The orders and the cards are checked beside the markers, since a late reply could replace
    // one of them and not the others.
    EXPECT_EQ(page->orderList().size(), 1u);
    EXPECT_EQ(page->cardStrip()->datas().size(), 1u);
}

TEST_F(NearbyOrdersMapTest, TheStripLoopsFromTwoOrdersAndReusesAFewCards) {
    auto strip = alloc<KLOrderInfoScrollView>();
    strip->initWithFrame(CGRectMake(10, 0, 355, 124));
    window->addSubview(strip);
    strip->reloadDatas(orders(1));
    // A single order has no neighbour to wrap to, so looping stays off until there are two.
    EXPECT_EQ(strip->loopDirection(), LoopScrollView::kLoopNone);
    strip->reloadDatas(orders(2));
    EXPECT_EQ(strip->loopDirection(), LoopScrollView::kLoopHorizontal);
    // Page -1 shows the last order, page 2 the first again.
    EXPECT_EQ(strip->orderIndexForPage(-1), 1);
    EXPECT_EQ(strip->orderIndexForPage(2), 0);
    std::vector<Json> many;
    for (int i = 0; i < 1000; ++i) many.push_back(rideItem(i));
    strip->reloadDatas(many);
    for (long page = 0; page < 1000; page += 1) {
        strip->scrollToIndex(page);
        // The update is called directly after each jump, so the cards are rearranged for every
        // page without waiting for scroll events.
        strip->updateSubviewWithConentOffset(strip->contentOffset());
        // Three leaves room for the current card and a neighbour on each side. The assertion stops
        // at the first page that exceeds it.
        ASSERT_LE(strip->visibleCards().size(), 3u);
    }
    // This counts cards created, not cards on show: the walk over 1000 orders has to be served by
    // reusing at most five.
    EXPECT_LE(strip->cardsMade(), 5u);
    // The card on the current page shows its order.
    strip->scrollToIndex(7);
    strip->updateSubviewWithConentOffset(strip->contentOffset());
    bool found = false;
    for (const auto& card : strip->visibleCards()) {
        // A page is 355 points wide and its card is inset by 2 on each side, so page 7 puts its
        // card at 7 * 355 + 2 = 2487 with a width of 351.
        if (card->frame().origin.x == 7 * 355 + 2) {
            EXPECT_EQ(card->orderId(), "7");
            EXPECT_EQ(card->frame().size.width, 351);
            EXPECT_EQ(card->frame().origin.y, 22);
            found = true;
        }
    }
    // Without this the test would pass with no card on page 7, because the checks inside the loop
    // would not run.
    EXPECT_TRUE(found);
}

TEST_F(NearbyOrdersMapTest, TheCardGreysATakenOrderAndLinksItsPassengerAndOrder) {
    placeDevice(31.2300, 121.4700);
    auto card = KLOrderMapInfoView::loadFromNib();
    ASSERT_TRUE(card);
    window->addSubview(card);
    card->setFrame(CGRectMake(10, 100, 351, 100));
    // The id is 2^32 + 5, so cutting it to 32 bits anywhere on the way would leave 5 in the order
    // link checked at the end.
    Json order = rideItem(4294967301LL, "new",
                          {{"time_type", 2}, {"plan_start_time", "20160728073000"}, {"mride_price_info", {{"mride_price", 20}}},
                           {"passenger_user_info", {{"cid", "p&checkrole=2"}, {"name", "小美"}, {"gender", 2},
                                                    {"driverinfo", {{"allVerified", 3}}}, {"voice_msg", {{"url", "http://v/1.amr"}}}}}});
    card->configWithOrder(order);
    EXPECT_EQ(card->timeLabel()->text(), "明天(周四)07:30");
    EXPECT_EQ(card->timeIcon()->image()->resourceName(), "e12_icon_minutes");
    // The price shown is rideItem's driver_received_price of 35.5 with two decimals, not the
    // mride_price of 20.
    EXPECT_EQ(card->priceLabel()->text(), "¥35.50");
    // The device was placed exactly at the order's starting point.
    EXPECT_EQ(card->startDistanceLabel()->text(), "0.0km");
    EXPECT_EQ(card->businessLabel()->text(), "陆家嘴");
    EXPECT_FALSE(card->multiIcon()->isHidden());
    EXPECT_EQ(card->multiIcon()->image()->resourceName(), "icon_list_1+1");
    EXPECT_EQ(card->businessTrailing(), 40);
    EXPECT_FALSE(card->certifiedImage()->isHidden());
    EXPECT_EQ(card->certifiedSpace(), 22);
    EXPECT_FALSE(card->voiceIcon()->isHidden());
    EXPECT_EQ(rgbOf(card->startLabel()->textColor()), "132,132,132");

    // A driver on the record makes the order a taken one. The mride price stays in it, so the
    // goods mark set next has to win over the 1+1 mark.
    order["driver_user_info"] = {{"cid", "d-9"}};
    order["pkg_ride"] = true;
    card->configWithOrder(order);
    EXPECT_EQ(rgbOf(card->startLabel()->textColor()), "216,216,216");
    EXPECT_EQ(rgbOf(card->timeLabel()->textColor()), "216,216,216");
    EXPECT_EQ(card->startIcon()->image()->resourceName(), "f5_icon_start_gray");
    EXPECT_EQ(card->endIcon()->image()->resourceName(), "f5_icon_start_gray");
    EXPECT_EQ(card->certifiedImage()->image()->resourceName(), "f0_icon_v_gray_small");
    EXPECT_EQ(card->multiIcon()->image()->resourceName(), "icon_transport_gray") << "goods win over 1+1";
    // The price is attributed text, so its colour is read from the attributes of its first
    // character and not from textColor.
    EXPECT_EQ(rgbOf(card->priceLabel()->attributedText()->attributeAtIndex(NSForegroundColorAttributeName, 0).object<UIColor>()),
              "216,216,216");

    // The list of opened links is shared, so it is emptied first; the two calls must then appear
    // in it in order.
    platform::resetSystemOpenedURLs();
    card->onAvatar();
    card->goAction();
    // The passenger's cid "p&checkrole=2" is encoded whole, so its checkrole stays inside checkid
    // and the link's own checkrole=1 is the only one.
    EXPECT_EQ(platform::systemOpenedURLs(),
              (std::vector<std::string>{"kelorusomi://User?checkid=p%26checkrole%3D2&checkrole=1",
                                        "kelorusomi://Order?rid=4294967301&fromType=4&role=2"}));
}

}  // namespace
