// The finished order pages of both roles: which views show by what the record holds, where the
// customer-service button follows, the actions (fee detail, customer service, lucky money, the
// review's reload), and the driver's free ride with each reply.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/UIImage.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "shell/links/KLLinks.h"
#include "shell/links/LinkRecorder_test.h"
#include "trip/KLOrderInfoGKController.h"
#include "trip/finished/KLDriverFinishedMainController.h"
#include "trip/finished/KLPassengerFinishedMainController.h"
#include "ui/KLAlertManager.h"
#include "ui/KLLineTitleView.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/TripTest_test.h"

namespace {

using triptest::detail;
using triptest::kMe;
using triptest::kOther;

const Json kDriverUser = {{"cid", kOther}, {"name", "车主老李"}};
const Json kReviewOfDriver = {{"score", 4}, {"content", "车主很准时，车内干净"}, {"one2one", 1}, {"ontime", 1}, {"clean", 0}};
const Json kReviewOfPassenger = {{"score", 5}, {"content", "乘客很守时，下次再约"}};

// A boarded ride of the logged-in passenger with the driver kOther, plus the changes.
Json finished(const Json& changes = Json::object()) {
    // Unlike the ride helper of the cell tests, a null change takes the key out, which is how rows
    // describe a record that lacks a field.
    Json r = triptest::ride({{"status", "onride"}, {"driver_user_info", kDriverUser}});
    for (const auto& [key, value] : changes.items()) {
        if (value.is_null()) r.erase(key);
        else r[key] = value;
    }
    return r;
}
// The same ride seen by its driver (the logged-in user drives, kOther rides).
Json driven(const Json& changes = Json::object()) {
    Json r = finished(changes);
    // Written after the changes are merged, so a change to driver_user_info has no effect on a
    // driven ride. The passenger keeps whatever the changes say, is left out for null, and is 乘客小王
    // when they say nothing.
    r["driver_user_info"] = {{"cid", kMe}, {"name", "我"}};
    if (!changes.contains("passenger_user_info")) r["passenger_user_info"] = {{"cid", kOther}, {"name", "乘客小王"}};
    else if (changes["passenger_user_info"].is_null()) r.erase("passenger_user_info");
    return r;
}

// A view counts as seen when it exists, is not hidden, sits in a superview and has a width. One
// that is hidden, not added or without a width therefore reads as false, and a null pointer is
// allowed. A hidden ancestor is not looked for.
bool seen(const UIViewRef& view) { return view && !view->isHidden() && view->superview() && view->frame().size.width > 0; }

// What the rating screen hears from: held by the page, weakly by the screen, as the ratings'
// own screen holds it.
struct RatingListener : NSObject {
    std::function<void()> rated;
};

// The rating screens the pages asked for, each a plain screen in place of the ratings'.
struct RatingRecorder {
    // The listener is held weakly so that recording does not prolong its life: once the page lets
    // go, rate() has to notice. The screen is held strongly, to be compared with the top of the
    // navigation stack later.
    struct Asked {
        std::string rideId;
        long role = 0;
        std::string targetCid;
        std::weak_ptr<RatingListener> listener;
        UIViewControllerRef screen;
    };
    std::vector<Asked> asked;

    void install() {
        // The handler captures this recorder by address, so the recorder has to outlive its use;
        // as a fixture member it lasts for the whole test.
        KLLinks::table().ratingScreen.install([this](const KLRatingLink& link) -> UIViewControllerRef {
            auto listener = alloc<RatingListener>();
            listener->rated = link.rated;
            // link.listener points to a place supplied by whoever asks for the screen, and storing
            // there makes the asker the owner. Without it the listener ends with this handler and
            // rate() returns false.
            if (link.listener) *link.listener = listener;
            auto screen = alloc<UIViewController>();
            screen->init();
            asked.push_back({link.rideId, link.role, link.targetCid, listener, screen});
            return screen;
        });
    }
    // The last screen asked for says it rated; false when nobody hears it any more.
    bool rate() const {
        if (asked.empty()) return false;
        // The locked pointer stays in scope over the callback, so the listener survives even if
        // the reload it starts drops the page that owned it.
        auto listener = asked.back().listener.lock();
        if (!listener || !listener->rated) return false;
        listener->rated();
        return true;
    }
};

class FinishedPagesTest : public triptest::TripTest {
protected:
    // The base fixture is set up first and the recorders are put on top of it. Opened addresses
    // and the toast are process-wide, so traces of an earlier test are cleared here.
    void SetUp() override {
        TripTest::SetUp();
        ratings.install();
        links.installOrderServices();
        platform::resetSystemOpenedURLs();
        KLNotifyView::hide();
    }
    void TearDown() override {
        // The alert manager is shared between tests, so a dialog still open is taken down before
        // the base fixture goes.
        if (auto alert = KLAlertManager::defaultManager()->currentAlert()) KLAlertManager::defaultManager()->dismissAlert(alert);
        TripTest::TearDown();
    }
    // Opens ride 8812 through the entry in a role; the page the finished factory made.
    template <class Page>
    std::shared_ptr<Page> open(const Json& record, long role) {
        answer("BookingDriver/getRideOrderDetail", detail(record));
        auto entry = alloc<KLOrderInfoGKController>();
        entry->init();
        entry->setRid("8812");
        entry->setRole(role);
        push(entry);
        settle();
        auto order = top<KLOrderInfoBaseController>();
        EXPECT_TRUE(order && order->factory());
        // The cast gives null when the factory made another class. Failures are recorded with
        // EXPECT, since a function returning a value cannot use ASSERT; tests that go on to use
        // the page check the pointer first.
        auto page = order && order->factory() ? std::dynamic_pointer_cast<Page>(order->factory()->contentController()) : nullptr;
        EXPECT_TRUE(page) << "no page of the expected class";
        if (page) page->view()->layoutIfNeeded();
        return page;
    }
    static std::vector<std::string> toasts() { return KLNotifyViewManager::defaultManager()->shownMessages(); }
    // Counts the detail requests recorded so far, the opening one included, so tests compare it
    // before and after an action.
    int detailLoads() const { return static_cast<int>(sent("getRideOrderDetail").size()); }

    RatingRecorder ratings;
    kelotest::LinkRecorder links;
};

TEST_F(FinishedPagesTest, EachViewShowsByWhatTheRecordHolds) {
    const Json pair = {{"passenger1", {{"cid", kMe}}}, {"passenger2", {{"cid", "4004"}}}, {"status", "onride"}};
    struct Row {
        const char* label;
        bool driver;
        Json changes;
        bool mark;
        const char* reviewButton;  // "" when the review view shows instead
        bool toMe;
        bool lucky;
        bool freeRide;
        const char* feeIcon;
    };
    // The review button and toMe read opposite lists by role: for a passenger, driver_review_list
    // is the own review, which replaces the button, and passenger_review_list the one received;
    // for a driver it is the other way round. The 1+1 mark needs both passengers and status
    // "onride". The free-ride button needs state 1 and a driver, and state 2 changes the fee icon
    // for both roles.
    const std::vector<Row> rows = {
        {"nothing yet", false, {}, false, "评价对方有积分", false, false, false, "icon_moneydetail_click"},
        {"rating time over", false, {{"reviewClosed", true}}, false, "评价超时，评价要趁早哦", false, false, false, "icon_moneydetail_click"},
        {"my review given", false, {{"driver_review_list", {kReviewOfDriver}}}, false, "", false, false, false, "icon_moneydetail_click"},
        {"reviewed by the driver", false, {{"passenger_review_list", {kReviewOfPassenger}}}, false, "评价对方有积分", true, false, false,
         "icon_moneydetail_click"},
        {"both reviews, empty lists elsewhere", false, {{"driver_review_list", {kReviewOfDriver}}, {"passenger_review_list", {kReviewOfPassenger}}},
         false, "", true, false, false, "icon_moneydetail_click"},
        {"a successful 1+1", false, {{"multi_ride", pair}}, true, "评价对方有积分", false, false, false, "icon_moneydetail_click"},
        {"1+1 of one passenger", false, {{"multi_ride", {{"passenger1", {{"cid", kMe}}}, {"status", "onride"}}}}, false, "评价对方有积分",
         false, false, false, "icon_moneydetail_click"},
        {"1+1 not boarded", false, {{"multi_ride", {{"passenger1", 1}, {"passenger2", 2}, {"status", "paid"}}}}, false, "评价对方有积分", false,
         false, false, "icon_moneydetail_click"},
        {"lucky money", false, {{"shared_lucky_state", 1}, {"shared_lucky_money", "https://web.kelo.test/lucky"}}, false, "评价对方有积分",
         false, true, false, "icon_moneydetail_click"},
        {"no lucky state", false, {{"shared_lucky_state", 0}, {"shared_lucky_money", "https://web.kelo.test/lucky"}}, false,
         "评价对方有积分", false, false, false, "icon_moneydetail_click"},
        {"fare waived", false, {{"free_ride_state", 2}}, false, "评价对方有积分", false, false, false, "icon_small_free"},
        {"a free ride to offer, passenger", false, {{"free_ride_state", 1}}, false, "评价对方有积分", false, false, false,
         "icon_moneydetail_click"},
        {"driver, nothing yet", true, {}, false, "评价对方有积分", false, false, false, "icon_moneydetail_click"},
        {"driver, a free ride to offer", true, {{"free_ride_state", 1}}, false, "评价对方有积分", false, false, true, "icon_moneydetail_click"},
        {"driver, fare waived", true, {{"free_ride_state", 2}}, false, "评价对方有积分", false, false, false, "icon_small_free"},
        {"driver, free state 0", true, {{"free_ride_state", 0}}, false, "评价对方有积分", false, false, false, "icon_moneydetail_click"},
        {"driver, my review is of the passenger", true, {{"passenger_review_list", {kReviewOfPassenger}}}, false, "", false, false, false,
         "icon_moneydetail_click"},
        {"driver, the passenger's review of me", true, {{"driver_review_list", {kReviewOfDriver}}}, false, "评价对方有积分", true, false,
         false, "icon_moneydetail_click"},
        {"driver, everything", true,
         {{"free_ride_state", 1}, {"shared_lucky_state", 1}, {"shared_lucky_money", "https://x"}, {"reviewClosed", 1}, {"multi_ride", pair}},
         true, "评价超时，评价要趁早哦", false, true, true, "icon_moneydetail_click"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // Dropping the earlier replies and recorded requests keeps a row from being answered with
        // the previous row's record.
        net().reset();
        net().install();
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
        std::shared_ptr<KLFinishedMainController> page;
        std::shared_ptr<KLDriverFinishedMainController> driverPage;
        if (row.driver) {
            page = driverPage = open<KLDriverFinishedMainController>(driven(row.changes), 2);
        } else {
            page = open<KLPassengerFinishedMainController>(finished(row.changes), 1);
        }
        ASSERT_TRUE(page);
        EXPECT_EQ(page->orderStateLabel()->text(), "订单已完成");
        EXPECT_TRUE(seen(page->orderStateLabel()));
        EXPECT_TRUE(seen(page->feeDetailButton()));
        EXPECT_EQ(page->feeDetailButton()->imageForState(UIControlStateNormal), UIImage::imageNamed(row.feeIcon));
        EXPECT_EQ(page->feeDetailButton()->titleForState(UIControlStateNormal), "费用详情");
        // The title, 4 points right of the icon, still gets the width it needs (no "费…情").
        page->feeDetailButton()->layoutIfNeeded();
        const auto title = page->feeDetailButton()->titleLabel();
        // The size asked for in a box of 1000 by 1000 is the title's natural one, so a narrower
        // frame would mean a cut text.
        EXPECT_GE(title->frame().size.width, title->sizeThatFits(CGSizeMake(1000, 1000)).width);
        EXPECT_LE(CGRectGetMaxX(title->frame()), page->feeDetailButton()->bounds().size.width);
        EXPECT_TRUE(seen(page->toTaTitleLabel()));
        EXPECT_EQ(seen(page->multiRideMarkView()), row.mark);
        // Made a std::string first, because comparing two const char pointers would compare
        // addresses, not characters.
        const bool button = std::string(row.reviewButton) != "";
        EXPECT_EQ(seen(page->reviewButton()), button);
        EXPECT_EQ(seen(page->toTaReviewView()), !button);
        if (button) {
            EXPECT_EQ(page->reviewButton()->titleForState(UIControlStateNormal), row.reviewButton);
            EXPECT_EQ(page->reviewButton()->isEnabled(), std::string(row.reviewButton) == "评价对方有积分");
        }
        EXPECT_EQ(seen(page->toMeTitleLabel()), row.toMe);
        EXPECT_EQ(seen(page->toMeReviewLabel()), row.toMe);
        if (row.toMe) {
            EXPECT_EQ(page->toMeReviewLabel()->text(), row.driver ? kReviewOfDriver["content"] : kReviewOfPassenger["content"]);
        }
        EXPECT_EQ(seen(page->luckyMoneyButton()), row.lucky);
        // seen() is also false for a visible button that was not placed, so the hidden flag is
        // checked by itself.
        EXPECT_EQ(page->luckyMoneyButton()->isHidden(), !row.lucky) << "an unplaced button still draws its image";
        if (driverPage) {
            EXPECT_EQ(seen(driverPage->freeRideButton()), row.freeRide);
        }

        // The customer-service button follows 20 below the last view shown, and ends the content.
        const UIViewRef above = row.toMe ? UIViewRef(page->toMeReviewLabel()) : button ? UIViewRef(page->reviewButton()) : page->toTaReviewView();
        EXPECT_TRUE(seen(page->customerServiceButton()));
        // The review received comes lowest when there is one, otherwise the button or the own
        // review, whichever is shown. If that view ends at 300, the service button starts at 320;
        // with a height of 40 it would end at 360 and the content be 380 high.
        EXPECT_DOUBLE_EQ(page->customerServiceButton()->frame().origin.y, CGRectGetMaxY(above->frame()) + 20);
        EXPECT_DOUBLE_EQ(page->scrollView()->contentSize().height, CGRectGetMaxY(page->customerServiceButton()->frame()) + 20);
        // The corner buttons are measured from the edges of contentView(). Lucky money ends 120
        // above its foot and the free ride 70, so in the "everything" row, where both show, their
        // feet are 50 apart.
        const CGFloat bottom = page->contentView()->bounds().size.height;
        const CGFloat right = page->contentView()->bounds().size.width;
        if (row.lucky) {
            EXPECT_DOUBLE_EQ(CGRectGetMaxY(page->luckyMoneyButton()->frame()), bottom - 120);
            EXPECT_DOUBLE_EQ(CGRectGetMaxX(page->luckyMoneyButton()->frame()), right - 15);
        }
        if (driverPage && row.freeRide) {
            EXPECT_DOUBLE_EQ(CGRectGetMaxY(driverPage->freeRideButton()->frame()), bottom - 70);
            EXPECT_DOUBLE_EQ(CGRectGetMaxX(driverPage->freeRideButton()->frame()), right - 15);
        }
        if (row.mark) {
            EXPECT_DOUBLE_EQ(CGRectGetMaxX(page->multiRideMarkView()->frame()), right);
        }
    }
}

TEST_F(FinishedPagesTest, TheOtherPartysLongReviewIsCutToSixtyPoints) {
    Json longReview = kReviewOfPassenger;
    longReview["content"] = std::string(30, 'x') + "很好的乘客，准时守约，下次再约。很好的乘客，准时守约，下次再约。很好的乘客，准时守约，下次再约。很好的乘客，准时守约，下次再约。";
    auto page = open<KLPassengerFinishedMainController>(finished({{"passenger_review_list", {longReview}}}), 1);
    ASSERT_TRUE(page);
    // The two bounds belong together: at most 60 is the limit, and more than 40 shows that the
    // text really fills the space and did not collapse.
    EXPECT_LE(page->toMeReviewLabel()->frame().size.height, 60);
    EXPECT_GT(page->toMeReviewLabel()->frame().size.height, 40);
}

TEST_F(FinishedPagesTest, TheFeeDetailTitleShowsWholeFourPointsRightOfItsIcon) {
    // State 2 swaps the fee icon, so both icons are tried; the half points allowed below absorb
    // rounding of positions.
    for (int freeRideState : {1, 2}) {
        SCOPED_TRACE(freeRideState);
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
        auto page = open<KLPassengerFinishedMainController>(finished({{"free_ride_state", freeRideState}}), 1);
        ASSERT_TRUE(page);
        const auto& button = page->feeDetailButton();
        button->layoutIfNeeded();
        auto title = button->titleLabel();
        const CGSize needed = title->sizeThatFits(CGSizeMake(1000, 1000));
        EXPECT_GE(title->frame().size.width + 0.5, needed.width);
        EXPECT_GE(title->frame().origin.x, CGRectGetMaxX(button->imageView()->frame()) + 4 - 0.5);
        EXPECT_LE(CGRectGetMaxX(title->frame()), button->bounds().size.width + 0.5);
    }
}

// An unplaced corner button is hidden: a zero frame would still draw its image at the corner.
TEST_F(FinishedPagesTest, TheLuckyMoneyAndFreeRideButtonsAreHiddenWhenNotOffered) {
    struct Row {
        const char* name;
        Json luckyMoney;
        int freeRideState;
        bool luckyShown;
        bool freeShown;
    };
    // Json(nullptr) ends up as a missing key, because finished() erases nulls. The last row sets
    // the lucky state but no link, and the button is expected all the same.
    const std::vector<Row> rows = {
        {"no lucky money, waived", Json(nullptr), 2, false, false},
        {"no lucky money, free ride offered", Json(nullptr), 1, false, true},
        {"lucky money to share, waived", Json(1), 2, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
        auto page = open<KLDriverFinishedMainController>(driven({{"shared_lucky_state", row.luckyMoney}, {"free_ride_state", row.freeRideState}}), 2);
        ASSERT_TRUE(page);
        EXPECT_EQ(!page->luckyMoneyButton()->isHidden(), row.luckyShown);
        EXPECT_EQ(!page->freeRideButton()->isHidden(), row.freeShown);
        EXPECT_EQ(seen(page->freeRideButton()), row.freeShown);
    }
    nav->popToRootViewControllerAnimated(false);
    ui.settle();
    auto passengerPage = open<KLPassengerFinishedMainController>(finished({{"shared_lucky_state", nullptr}}), 1);
    ASSERT_TRUE(passengerPage);
    EXPECT_TRUE(passengerPage->luckyMoneyButton()->isHidden());
}

TEST_F(FinishedPagesTest, FeeDetailAndCustomerServiceOpenTheirScreens) {
    for (bool driver : {false, true}) {
        SCOPED_TRACE(driver ? "driver" : "passenger");
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
        KLNotifyView::hide();
        // The id is 2^53 + 1, which a double cannot hold: read as one it would come back as
        // 9007199254740992. The check on rideId below thus shows that the id travels exactly. The
        // changes name no multi_ride, so the price info has to be enough for the breakdown to open
        // as a 1+1.
        const Json changes = {{"id", "9007199254740993"}, {"mride_price_info", {{"mride_price", 20}}}};
        if (driver) open<KLDriverFinishedMainController>(driven(changes), 2);
        else open<KLPassengerFinishedMainController>(finished(changes), 1);
        links.costBreakdowns.clear();
        tap("费用详情");
        settle();
        ASSERT_EQ(links.costBreakdowns.size(), 1u);
        EXPECT_EQ(links.costBreakdowns[0].rideId, "9007199254740993");
        EXPECT_EQ(links.costBreakdowns[0].role, driver ? 2 : 1);
        EXPECT_TRUE(links.costBreakdowns[0].multiRide);
        EXPECT_EQ(nav->topViewController(), links.last());
        nav->popViewControllerAnimated(false);
        ui.settle();
        // This count runs on across both roles, so it is compared with its value just before the
        // tap.
        const int services = links.customerServices;
        tap("联系客服");
        settle();
        EXPECT_EQ(links.customerServices, services + 1);
        EXPECT_EQ(nav->topViewController(), links.last());
    }
}

TEST_F(FinishedPagesTest, LuckyMoneyOpensOnlyServerLinksOfTheAllowedSchemes) {
    struct Row {
        const char* link;
        bool opened;
    };
    // The first two differ in scheme and both open; a script address, a phone number and an empty
    // link must open nothing, although the button itself is shown for each.
    for (const Row& row : {Row{"https://web.kelo.test/lucky?id=1", true}, Row{"http://web.kelo.test/l", true},
                           Row{"javascript:alert(1)", false}, Row{"tel:10086", false}, Row{"", false}}) {
        SCOPED_TRACE(row.link);
        platform::resetSystemOpenedURLs();
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
        auto page = open<KLPassengerFinishedMainController>(finished({{"shared_lucky_state", 1}, {"shared_lucky_money", row.link}}), 1);
        ASSERT_TRUE(page);
        tap("红包");
        settle();
        const auto opened = platform::systemOpenedURLs();
        EXPECT_EQ(opened.size(), row.opened ? 1u : 0u);
        if (row.opened && !opened.empty()) {
            EXPECT_EQ(opened[0], row.link);
        }
    }
}

TEST_F(FinishedPagesTest, ARatingGivenReloadsTheOrderScreenOnlyUnderItsOwnOrderScreen) {
    auto passenger = open<KLPassengerFinishedMainController>(finished(), 1);
    ASSERT_TRUE(passenger);
    int before = detailLoads();
    // Tells the page directly that a rating was given. The order screen around the page is asked
    // to load again, which shows as one more detail request.
    passenger->judgeSuccess();
    settle();
    EXPECT_EQ(detailLoads(), before + 1);

    nav->popToRootViewControllerAnimated(false);
    ui.settle();
    auto driver = open<KLDriverFinishedMainController>(driven(), 2);
    ASSERT_TRUE(driver);
    before = detailLoads();
    driver->judgeSuccess();
    settle();
    EXPECT_EQ(detailLoads(), before + 1);

    // A driver page under some other screen asks nobody.
    auto loose = alloc<KLDriverFinishedMainController>();
    // Built and pushed by hand, so no order screen surrounds it and the count must stay the same.
    loose->init();
    loose->setRideInfo(driven());
    push(loose);
    before = detailLoads();
    loose->judgeSuccess();
    settle();
    EXPECT_EQ(detailLoads(), before);
}

TEST_F(FinishedPagesTest, TheReviewButtonRatesTheOtherPartyAndARatingReloadsTheOrderAtOnce) {
    struct Row {
        const char* label;
        bool driver;
        Json changes;
        long role;
        const char* target;
    };
    // The changed driver_user_info replaces the whole object, so the last row has a name but no
    // cid; the rating screen still opens, with an empty target.
    const std::vector<Row> rows = {
        {"passenger", false, Json::object(), 1, kOther},
        {"driver", true, Json::object(), 2, kOther},
        {"passenger, the driver's record without a cid", false, {{"driver_user_info", {{"name", "车主老李"}}}}, 1, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
        KLNotifyView::hide();
        if (row.driver) open<KLDriverFinishedMainController>(driven(row.changes), 2);
        else open<KLPassengerFinishedMainController>(finished(row.changes), 1);
        tap("评价对方有积分");
        settle();
        ASSERT_FALSE(ratings.asked.empty());
        // A reference into the recorder's vector, valid while no further rating screen is asked
        // for, which holds to the end of the row.
        const auto& judge = ratings.asked.back();
        EXPECT_EQ(nav->topViewController(), judge.screen);
        EXPECT_EQ(judge.rideId, "8812");
        EXPECT_EQ(judge.role, row.role);
        EXPECT_EQ(judge.targetCid, row.target);
        const int before = detailLoads();
        // rate() succeeds only while someone still owns the listener, so this also checks that the
        // page kept it.
        ASSERT_TRUE(ratings.rate()) << "the page keeps what hears the rating";
        settle();
        // At once, though the rating screen stays (a rewording reply keeps it up).
        EXPECT_EQ(nav->topViewController(), judge.screen);
        EXPECT_EQ(detailLoads(), before + 1);
        nav->popViewControllerAnimated(false);
        settle();
        EXPECT_EQ(detailLoads(), before + 1) << "once";
    }
}

TEST_F(FinishedPagesTest, ARatingReloadsTheOrderEvenWhenAReplyLandedWhileTheRatingScreenWasUp) {
    auto page = open<KLDriverFinishedMainController>(driven(), 2);
    ASSERT_TRUE(page);
    auto order = top<KLOrderInfoBaseController>();
    // A push's reload is on its way when the driver opens the rating screen; it lands under it.
    auto& late = answer("BookingDriver/getRideOrderDetail", detail(driven())).hold().times(1);
    order->setNeedsUpdate();
    tap("评价对方有积分");
    settle();
    ASSERT_EQ(ratings.asked.size(), 1u);
    EXPECT_EQ(nav->topViewController(), ratings.asked.back().screen);
    late.release();
    settle();
    // The page that opened the rating screen still hears it.
    answer("BookingDriver/getRideOrderDetail", detail(driven({{"passenger_review_list", {kReviewOfPassenger}}})));
    // Taken after the late reply has landed, so the difference is the rating's reload alone. The
    // answer set just above holds the driver's own review, which lets the checks tell the new page
    // from the old.
    const int before = detailLoads();
    ASSERT_TRUE(ratings.rate());
    nav->popViewControllerAnimated(false);
    settle();
    EXPECT_EQ(detailLoads(), before + 1);
    // The page has to be fetched from the factory again: the reload makes a new one, and the old
    // pointer would still lead to the page with the review button.
    auto shown = std::dynamic_pointer_cast<KLDriverFinishedMainController>(order->factory()->contentController());
    ASSERT_TRUE(shown);
    EXPECT_NE(shown, page);
    EXPECT_TRUE(seen(shown->toTaReviewView()));
    EXPECT_FALSE(seen(shown->reviewButton()));
}

// Drives the offer in three steps: openOffer() brings up a driver's page with free_ride_state 1,
// askFreeRide() taps the button and returns the dialog, or null when none is up, and confirm()
// accepts it. The request goes out with the last step.
class FreeRideTest : public FinishedPagesTest {
protected:
    std::shared_ptr<KLDriverFinishedMainController> page;
    void openOffer(const Json& changes = Json::object()) {
        Json all = {{"free_ride_state", 1}};
        for (const auto& [k, v] : changes.items()) all[k] = v;
        page = open<KLDriverFinishedMainController>(driven(all), 2);
        ASSERT_TRUE(page);
    }
    std::shared_ptr<KLAlertView> askFreeRide() {
        KLNotifyView::hide();
        ui.settle();
        tap("免单");
        settle();
        return KLAlertManager::defaultManager()->currentAlert();
    }
    void confirm() {
        tap("确定");
        settle();
    }
};

TEST_F(FreeRideTest, TheDialogNamesThePassengerAndOnlyConfirmSendsTheRequest) {
    openOffer();
    auto alert = askFreeRide();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->content(), std::optional<std::string>("若您同意免单，我们会将车费退回至乘客小王的账户，并告知Ta您的善举，您虽不会收到任何车费和补贴奖励，但能收获满满的感谢哦。"));
    EXPECT_EQ(alert->titleImageName(), std::optional<std::string>("icon_free"));
    tap("取消");
    settle();
    // Cancelling must send nothing; the reply is registered after this check, just before the
    // second, confirmed round.
    EXPECT_TRUE(sent("freeRide").empty());

    answer("BookingDriver/freeRide", Json{{"code", 0}, {"message", "免单成功"}});
    askFreeRide();
    confirm();
    const auto forms = sent("BookingDriver/freeRide");
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(param(forms[0], "ride_id"), "8812");
    // The request names the driver, not the passenger who is let off the fare.
    EXPECT_EQ(param(forms[0], "user_cid"), kMe);
}

TEST_F(FreeRideTest, WithoutThePassengerTheDialogHasNoTextAndTheRequestGoesOutAlike) {
    // The page as its factory would make it, for a record without the passenger.
    page = alloc<KLDriverFinishedMainController>();
    page->init();
    page->setRideInfo(driven({{"free_ride_state", 1}, {"passenger_user_info", nullptr}}));
    push(page);
    auto alert = askFreeRide();
    ASSERT_TRUE(alert);
    // The content is an absent optional, not an empty string, when there is no passenger to name;
    // the confirmation works as usual.
    EXPECT_FALSE(alert->content());
    answer("BookingDriver/freeRide", Json{{"code", 0}});
    confirm();
    EXPECT_EQ(sent("BookingDriver/freeRide").size(), 1u);
}

TEST_F(FreeRideTest, OnlyASuccessHidesTheButtonAndTurnsTheFeeIconFreeWithoutReloading) {
    struct Row {
        const char* label;
        int status;  // HTTP
        std::string body;
        bool waived;
        std::vector<std::string> toasts;
    };
    // A waiver needs a readable reply with code 0. A refusal shows the server's message as a
    // toast, or none when it is empty; a reply that is no JSON and an HTTP 500 leave button, icon
    // and toasts untouched. Success brings no toast, though its reply carries a message.
    const std::vector<Row> rows = {
        {"success", 200, Json{{"code", 0}, {"message", "免单成功"}}.dump(), true, {}},
        {"refused", 200, Json{{"code", 215}, {"message", "该订单不可免单"}}.dump(), false, {"该订单不可免单"}},
        {"refused without a message", 200, Json{{"code", 215}, {"message", ""}}.dump(), false, {}},
        {"no JSON", 200, "<html>", false, {}},
        {"server error", 500, "", false, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        net().reset();
        net().install();
        // The list of shown messages grows over the rows, so its length is noted here and just the
        // part after it is compared below.
        const std::size_t shownBefore = toasts().size();
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
        openOffer();
        // Every body is labelled text/html, so the JSON rows also show that the reply is read by
        // its content and not by its declared type.
        net().on("POST", "*BookingDriver/freeRide*").reply(row.status, row.body).header("Content-Type", "text/html");
        const int loads = detailLoads();
        askFreeRide();
        confirm();
        // The page is the one opened before the request, and the load count below does not move,
        // so button and icon were changed in place.
        EXPECT_EQ(page->freeRideButton()->isHidden(), row.waived);
        EXPECT_EQ(page->feeDetailButton()->imageForState(UIControlStateNormal),
                  UIImage::imageNamed(row.waived ? "icon_small_free" : "icon_moneydetail_click"));
        const auto all = toasts();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(shownBefore), all.end()), row.toasts);
        EXPECT_EQ(detailLoads(), loads);
    }
}

TEST_F(FreeRideTest, EachConfirmationSendsItsOwnRequest) {
    openOffer();
    // A refusal leaves the button in place, so the driver can ask again; the second confirmation
    // must not be merged with the first or suppressed.
    net().on("POST", "*BookingDriver/freeRide*").reply(200, Json{{"code", 215}, {"message", "稍后再试"}}.dump());
    askFreeRide();
    confirm();
    askFreeRide();
    confirm();
    EXPECT_EQ(sent("BookingDriver/freeRide").size(), 2u);
}

}  // namespace
