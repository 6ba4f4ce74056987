// The driver and fellow-passenger pager: the fellow passenger chosen by the viewer's own ride
// id, no second card without the 1+1 entries, the pages and dots, the content width only
// half a second after each set-up, and the swipe guide once per installation.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/RideEntity.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controls/UIPageControl.h"
#include "platform/uikit/view/UIScreen.h"
#include "trip/riding/KLMultiRideOtherPassengerView.h"
#include "trip/riding/KLOrderDriverPassengerView.h"
#include "ui/screens/TripTest_test.h"

namespace {

Json pagerRide(long id, bool multi, bool prices) {
    Json r = {{"id", id}, {"status", "paid"}, {"type", 3}};
    if (multi) {
        r["multi_ride"] = {{"id", 5},
                           {"ride_id1", 8812},
                           {"ride_id2", 8813},
                           {"passenger1", {{"cid", "1001"}, {"name", "乘客小李"}, {"gender", 1}}},
                           {"passenger2", {{"cid", "2002"}, {"name", "乘客小王"}, {"gender", 2}}}};
    }
    if (prices) r["mride_price_info"] = {{"mride_price", 24}, {"mride_save_price", 2.4}};
    return r;
}

class DriverPassengerPagerTest : public triptest::TripTest {
protected:
    static CGFloat screenWidth() { return UIScreen::mainScreen()->bounds().size.width; }
    // A pager for the ride around a driver card of 83 points.
    static std::shared_ptr<KLOrderDriverPassengerView> pager(const Json& ride, UIViewRef* card = nullptr) {
        auto view = alloc<KLOrderDriverPassengerView>();
        view->initWithFrame(CGRectMake(0, 0, screenWidth(), 83));
        view->setRideEntity(RideEntity::fromDictionary(ride));
        auto driver = alloc<UIView>();
        driver->initWithFrame(CGRectMake(0, 0, 300, 83));
        view->addMultiRideOtherPassengerView(driver);
        if (card) *card = driver;
        return view;
    }
    static bool guideShown() { return NSUserDefaults::standardUserDefaults()->boolForKey(KLOrderDriverPassengerView::kGuideShownKey); }
};

TEST_F(DriverPassengerPagerTest, TheFellowPassengerByTheViewersRideAndThe1Plus1Entries) {
    struct Row {
        const char* label;
        Json ride;
        const char* fellow;  // nullptr: no second card
    };
    const std::vector<Row> rows = {
        {"my ride is ride_id1", pagerRide(8812, true, true), "乘客小王"},
        {"my ride is ride_id2", pagerRide(8813, true, true), "乘客小李"},
        {"another ride id", pagerRide(9000, true, true), "乘客小李"},
        {"no 1+1 prices", pagerRide(8812, true, false), nullptr},
        {"no multi_ride", pagerRide(8812, false, true), nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        UIViewRef card;
        auto view = pager(row.ride, &card);
        // Page 1: the driver card, one screen wide, its own height.
        EXPECT_EQ(card->superview(), view->scrollView());
        EXPECT_EQ(card->frame(), CGRectMake(0, 0, screenWidth(), 83));
        EXPECT_EQ(view->scrollView()->frame(), CGRectMake(0, 0, screenWidth(), 83));
        // Two dots whatever the ride.
        EXPECT_EQ(view->pageControl()->numberOfPages(), 2);
        EXPECT_TRUE(view->pageControl()->defersCurrentPageDisplay());
        const auto other = view->getRideOtherPassengerView();
        ASSERT_EQ(other != nullptr, row.fellow != nullptr);
        if (other) {
            EXPECT_EQ(other->superview(), view->scrollView());
            EXPECT_EQ(other->frame(), CGRectMake(screenWidth(), 0, screenWidth(), 83));
            EXPECT_EQ(other->userNameLabel()->text(), row.fellow);
        }
    }
}

TEST_F(DriverPassengerPagerTest, ThePagerGetsItsWidthHalfASecondAfterEachSetUp) {
    auto view = pager(pagerRide(8812, true, true));
    advance(KLOrderDriverPassengerView::kContentSizeDelay - 0.01);
    EXPECT_EQ(view->scrollView()->contentSize().width, 0);
    advance(0.01);
    EXPECT_EQ(view->scrollView()->contentSize(), CGSizeMake(2 * screenWidth(), 0));
    // The dots follow the page the pager comes to rest on.
    view->scrollView()->setContentOffset(CGPointMake(screenWidth(), 0));
    view->scrollViewDidEndDecelerating(view->scrollView());
    EXPECT_EQ(view->pageControl()->currentPage(), 1);
    // A later set-up keeps the page and the pager, and waits again for the width.
    auto scroll = view->scrollView();
    scroll->setContentSize(CGSizeZero);
    view->initViews(83);
    EXPECT_EQ(view->scrollView(), scroll);
    EXPECT_EQ(scroll->contentOffset().x, screenWidth());
    advance(0.4);
    EXPECT_EQ(scroll->contentSize().width, 0);
    advance(0.1);
    EXPECT_EQ(scroll->contentSize().width, 2 * screenWidth());
}

TEST_F(DriverPassengerPagerTest, TheSwipeGuideShowsOncePerInstallation) {
    EXPECT_FALSE(guideShown());
    auto first = pager(pagerRide(8812, true, true));
    auto guide = first->slipPrompt();
    ASSERT_TRUE(guide);
    // Over the whole pager, and remembered at once, before any tap.
    EXPECT_EQ(guide->superview(), first);
    EXPECT_EQ(guide->frame(), CGRectMake(0, 0, screenWidth(), 83));
    EXPECT_EQ(guide->titleForState(UIControlStateNormal), " 左滑可查看同行乘客哦");
    EXPECT_EQ(guide->titleForState(UIControlStateHighlighted), " 左滑可查看同行乘客哦");
    EXPECT_TRUE(guide->imageForState(UIControlStateNormal));
    EXPECT_TRUE(guideShown());
    // A tap takes it away and sets the width again half a second later.
    advance(1);
    first->scrollView()->setContentSize(CGSizeZero);
    guide->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_FALSE(guide->superview());
    EXPECT_FALSE(first->slipPrompt());
    advance(0.5);
    EXPECT_EQ(first->scrollView()->contentSize().width, 2 * screenWidth());
    // Not again: another pager, after a restart of the defaults, for another user.
    NSUserDefaults::resetStandardUserDefaults();
    KLAuth::saveSession(triptest::kOther, "token-2");
    auto second = pager(pagerRide(8813, true, true));
    EXPECT_FALSE(second->slipPrompt());
    // Nor on the first pager's later set-ups.
    first->initViews(83);
    EXPECT_FALSE(first->slipPrompt());
}

}  // namespace
