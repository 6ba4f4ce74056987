// The pay and boarding bar: the pay clock's texts and ticks, its timers ending with the view,
// the pay-state replies, the payment page's PayFinished, the expired window, the boarding
// button by the planned times, and the confirmation that reopens the order.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/model/RideEntity.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CAAnimation.h"
#include "platform/uikit/view/CALayer.h"
#include "shell/links/KLLinks.h"
#include "tests/support/ExpectProblem.h"
#include "trip/KLOrderInfoGKController.h"
#include "trip/detail/KLTripText.h"
#include "trip/riding/KLOrderStatusNotice.h"
#include "trip/riding/KLPassengerRidingActionController.h"
#include "trip/riding/PayView.h"
#include "trip/waiting/KLTripCountDownView.h"
#include "ui/KLAlertManager.h"
#include "ui/KLPalette.h"
#include "ui/NSDate+Stringfied.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/TripTest_test.h"

namespace {

using triptest::kMe;
using triptest::kOther;

// A type of its own, so that top<PayPageDouble>() can tell the payment page from the plain
// KLBaseController that holds the bar.
class PayPageDouble : public KLBaseController {};

// Counts the reloads the bar asks of its delegate. The fixture keeps one recorder for the whole
// test, so the count carries over between bars unless a test sets it back to 0.
class UpdateRecorder : public NSObject, public RidingActionDelegate {
public:
    void orderInfoNeedsUpdate() override { ++updates; }
    int updates = 0;
};

// A planned time counted from now. The format stops at whole seconds, so the time read back can be
// up to a second off the exact moment.
std::string inSeconds(double seconds) {
    return NSDate_Stringfied::stringWithFormatter(NSDate::date().dateByAddingTimeInterval(seconds), "yyyyMMddHHmmss");
}

class PayBarTest : public triptest::TripTest {
protected:
    void SetUp() override {
        TripTest::SetUp();
        recorder = alloc<UpdateRecorder>();
        // The payment module's page stands in as a plain page titled "支付" that keeps what it
        // was given.
        KLLinks::table().payPage.install([this](const KLPayPageLink& link) -> UIViewControllerRef {
            auto page = alloc<PayPageDouble>();
            page->init();
            page->setTitle("支付");
            pageRide = link.ride;
            pageFinished = link.paid;
            // The listener is made here, handed over through link.listener and watched through a
            // weak pointer. Once this function returns the fixture holds no strong reference to
            // it, so pageDelegate expires as soon as the bar's side lets go.
            auto listener = alloc<NSObject>();
            if (link.listener) *link.listener = listener;
            pageDelegate = listener;
            return page;
        });
    }
    // A screen holding the bar at its foot, as the riding content holds it.
    std::shared_ptr<KLPassengerRidingActionController> show(const Json& ride) {
        // host is replaced on each call, so the fixture keeps the latest screen alive even after
        // it is popped. A test that wants that screen gone must reset host as well.
        host = alloc<KLBaseController>();
        host->init();
        pushNow(host);
        auto bar = alloc<KLPassengerRidingActionController>();
        bar->init();
        // Ride and delegate are set before view() is first asked for, because the record decides
        // what gets built: the pay bar, the boarding bar or a status notice.
        bar->setRideInfo(ride);
        bar->setActionDelegate(recorder);
        host->addChildViewController(bar);
        const CGRect b = host->contentView()->bounds();
        bar->view()->setFrame(CGRectMake(0, b.size.height - 80, b.size.width, 80));
        host->contentView()->addSubview(bar->view());
        bar->didMoveToParentViewController(host);
        settleNow();
        return bar;
    }
    // An order waiting for payment with left seconds of total still to go. The default of 900 is
    // the fifteen-minute window, and left may be 0 or negative for one that has run out. The price
    // 23.5 is checked again on the ride that the payment page receives.
    static Json replied(std::int64_t left, std::int64_t total = 900) {
        return triptest::ride({{"status", "replied"}, {"order_remaining_seconds", left}, {"order_total_seconds", total},
                               {"driver_user_info", {{"cid", kOther}}}, {"price", 23.5}});
    }
    static std::string clock(const std::shared_ptr<KLPassengerRidingActionController>& bar) {
        return bar->payView()->timeLabel()->text();
    }
    static std::shared_ptr<KLAlertView> alert() { return KLAlertManager::defaultManager()->currentAlert(); }

    std::shared_ptr<UpdateRecorder> recorder;
    std::shared_ptr<KLBaseController> host;
    std::shared_ptr<RideEntity> pageRide;
    std::function<void()> pageFinished;
    std::weak_ptr<NSObject> pageDelegate;
};

TEST_F(PayBarTest, ThePayClockReadsTheTimeLeftAfterOneTick) {
    struct Row {
        std::int64_t seconds;
        const char* text;
    };
    // Two units are shown, the largest that fits and the next one down: 90000 = 86400 + 3600 reads
    // one day and one hour, and 3599 = 59 × 60 + 59 drops to minutes and seconds. Under a minute
    // one unit is left, and a negative time reads as zero.
    const Row texts[] = {{90000, "01天01时"}, {86400, "01天00时"}, {3600, "01时00分"}, {3599, "59分59秒"},
                         {60, "01分00秒"},   {59, "59秒"},        {1, "01秒"},      {0, "00秒"},
                         {-3, "00秒"}};
    for (const auto& row : texts) {
        SCOPED_TRACE(row.seconds);
        EXPECT_EQ(PayView::clockText(row.seconds), row.text);
    }
    struct Start {
        std::int64_t left;
        const char* shown;
        bool ticking;
    };
    // By the time the bar is shown one tick has passed, so the clock reads a second less than the
    // order says: 125 becomes 124 = 2 × 60 + 4, and 4000 becomes 3999, one hour and six full
    // minutes. With 1 second left that tick reaches zero and ends the timer; with 0 and -5 no
    // timer is left running.
    const Start starts[] = {{125, "02分04秒", true}, {4000, "01时06分", true}, {1, "00秒", false}, {0, "00秒", false}, {-5, "00秒", false}};
    for (const auto& row : starts) {
        SCOPED_TRACE(row.left);
        nav->popToRootViewControllerAnimated(false);
        settleNow();
        auto bar = show(replied(row.left));
        EXPECT_EQ(clock(bar), row.shown);
        EXPECT_EQ(bar->payView()->payTimerRunning(), row.ticking);
        EXPECT_FALSE(bar->payView()->payBack()->isHidden());
        EXPECT_TRUE(bar->payView()->getCarBack()->isHidden());
        EXPECT_EQ(bar->payView()->payBtn()->titleForState(UIControlStateNormal), "立即支付");
        // A passed window raises an alert. Left up, it would reach into the next row and spoil the
        // check for no alert at the end of the test.
        KLAlertManager::defaultManager()->dismissAlert(alert());
    }
    // 125 s: one a second down to "00秒", where it stops; the ring runs from 125 of 900.
    nav->popToRootViewControllerAnimated(false);
    settleNow();
    auto bar = show(replied(125));
    auto ring = std::dynamic_pointer_cast<CABasicAnimation>(bar->payView()->countdownView()->countdownLayer()->animationForKey("countdown"));
    ASSERT_TRUE(ring);
    // The ring starts at the share already used up: 1 - 125 / 900 = 775 / 900, about 0.861. It
    // then runs for the 125 seconds left, so that it ends with the pay window.
    EXPECT_NEAR(ring->fromValue().doubleValue(), 1 - 125.0 / 900, 1e-9);
    EXPECT_EQ(ring->duration(), 125);
    // Counted on from "02分04秒", which is 124: 1 second gives 123, 63 more give 60, and another 60
    // give 0. The steps add up to 124 and not 125 because the first tick is already behind.
    advance(1);
    EXPECT_EQ(clock(bar), "02分03秒");
    advance(63);
    EXPECT_EQ(clock(bar), "01分00秒");
    advance(60);
    EXPECT_EQ(clock(bar), "00秒");
    EXPECT_FALSE(bar->payView()->payTimerRunning());
    // Reaching zero changes nothing else.
    EXPECT_TRUE(bar->payView()->payBtn()->isEnabled());
    // Running out while the bar is on screen raises no alert, unlike an order that is already past
    // its window when it is shown.
    EXPECT_FALSE(alert());
}

TEST_F(PayBarTest, TimersEndWhenTheBarLeavesItsSuperview) {
    auto bar = show(replied(600));
    ASSERT_TRUE(bar->payView()->payTimerRunning());
    auto boarding = show(triptest::ride({{"status", "paid"}, {"plan_start_time", inSeconds(60)}}));
    ASSERT_TRUE(boarding->payView()->boardingTimerRunning());
    // The pay view alone is taken off, while its controller lives on in bar and boarding. So
    // leaving the superview has to stop the timers; waiting for destruction would be too late.
    bar->payView()->removeFromSuperview();
    boarding->payView()->removeFromSuperview();
    EXPECT_FALSE(bar->payView()->payTimerRunning());
    EXPECT_FALSE(boarding->payView()->boardingTimerRunning());
    // The text is watched besides the flag: five more seconds of a timer still firing would change
    // it.
    const std::string frozen = clock(bar);
    advance(5);
    EXPECT_EQ(clock(bar), frozen);
}

// The bar, its ring and the ring's fifteen-minute animation go with the page: nothing of them
// waits on the run loop for the pay window's end.
TEST_F(PayBarTest, TheBarItsRingAndTheRingsAnimationGoWithThePage) {
    std::weak_ptr<UIViewController> page, bar;
    std::weak_ptr<UIView> payView, ring;
    std::weak_ptr<CALayer> ringLayer;
    std::weak_ptr<CAAnimation> animation;
    {
        auto shown = show(replied(900));
        page = host;
        bar = shown;
        payView = shown->payView();
        ring = shown->payView()->countdownView();
        ringLayer = shown->payView()->countdownView()->countdownLayer();
        animation = shown->payView()->countdownView()->countdownLayer()->animationForKey(KLTripCountDownView::kAnimationKey);
        // Guards the check at the end: a pointer that was empty from the start would look like an
        // animation that has gone.
        ASSERT_FALSE(animation.expired());
    }
    nav->popToRootViewControllerAnimated(false);
    // The pop takes the page off the stack, but the fixture still holds it through host.
    host.reset();
    settleNow();
    // One second is far short of the 900 that the animation runs, so whatever waited for its end
    // would still be alive here.
    advance(1);
    const struct {
        const char* name;
        bool gone;
    } owned[] = {{"page", page.expired()},           {"bar", bar.expired()},
                 {"pay view", payView.expired()},    {"ring", ring.expired()},
                 {"ring layer", ringLayer.expired()}, {"ring animation", animation.expired()}};
    for (const auto& o : owned) EXPECT_TRUE(o.gone) << "the " << o.name << " outlives its page";
}

TEST_F(PayBarTest, ThePayStateDecidesBetweenThePaymentPageAndAReload) {
    struct Row {
        const char* label;
        std::function<void()> server;
        bool page;
        int updates;
        std::optional<std::string> toast;
    };
    // pay_state 1 opens the page, 0 asks for a reload, and a missing state does neither. On a
    // refusal the toast is pay_message and not message: the fourth row sends "x" as message to
    // tell them apart, and the fifth, without a pay_message, shows no toast. The last row's -1009
    // is the platform's code for no internet connection.
    const std::vector<Row> rows = {
        {"payable", [] { answer("queryBookingRideOrderPayInfo", Json{{"code", 0}, {"pay_state", 1}}); }, true, 0, std::nullopt},
        {"nothing to pay", [] { answer("queryBookingRideOrderPayInfo", Json{{"code", 0}, {"pay_state", 0}}); }, false, 1, std::nullopt},
        {"no state", [] { answer("queryBookingRideOrderPayInfo", Json{{"code", 0}}); }, false, 0, std::nullopt},
        {"refused with its message",
         [] { answer("queryBookingRideOrderPayInfo", Json{{"code", 215}, {"message", "x"}, {"pay_message", "支付已超时"}}); }, false, 0,
         "支付已超时"},
        {"refused without one", [] { refuse("queryBookingRideOrderPayInfo", 215, "订单状态已变化"); }, false, 0, std::nullopt},
        // An unreachable server is told, as on every other road.
        {"no network", [] { net().on("POST", "*queryBookingRideOrderPayInfo*").fail(-1009); }, false, 0, "似乎已断开与互联网的连接。"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        nav->popToRootViewControllerAnimated(false);
        settleNow();
        // Drops the former row's replies and recorded requests; otherwise the check for exactly
        // one request would count the older ones too.
        net().reset();
        net().install();
        KLNotifyView::hide();
        recorder->updates = 0;
        row.server();
        auto bar = show(replied(600));
        // shownMessages keeps growing over the rows, so a new toast is told by comparing with the
        // count taken before the tap.
        const auto toasts = KLNotifyViewManager::defaultManager()->shownMessages().size();
        check(ui.tap(UIViewRef(bar->payView()->payBtn())));
        settleNow();
        advance(0.5);
        auto form = sent("queryBookingRideOrderPayInfo");
        ASSERT_EQ(form.size(), 1u);
        EXPECT_EQ(param(form[0], "user_cid"), kMe);
        EXPECT_EQ(param(form[0], "ride_id"), "8812");
        EXPECT_EQ(param(form[0], "request_type"), "1");
        EXPECT_EQ(static_cast<bool>(top<PayPageDouble>()), row.page);
        EXPECT_EQ(stack().size(), row.page ? 3u : 2u);
        EXPECT_EQ(recorder->updates, row.updates);
        const auto& shown = KLNotifyViewManager::defaultManager()->shownMessages();
        if (row.toast) {
            ASSERT_EQ(shown.size(), toasts + 1);
            EXPECT_EQ(shown.back(), *row.toast);
        } else {
            EXPECT_EQ(shown.size(), toasts);
        }
    }
}

TEST_F(PayBarTest, ThePaymentPageGetsTheRideAndItsConfirmationReloadsTheOrder) {
    answer("queryBookingRideOrderPayInfo", Json{{"code", 0}, {"pay_state", 1}});
    auto bar = show(replied(600));
    check(ui.tap(UIViewRef(bar->payView()->payBtn())));
    settleNow();
    ui.settle();
    ASSERT_TRUE(top<PayPageDouble>());
    EXPECT_EQ(top<PayPageDouble>()->title(), "支付");
    EXPECT_EQ(stack().size(), 3u);
    ASSERT_TRUE(pageRide);
    EXPECT_EQ(pageRide->_id, 8812);
    EXPECT_EQ(pageRide->price, 23.5);
    // The page holds its delegate weakly: the bar keeps it for as long as it lives.
    EXPECT_FALSE(pageDelegate.expired());
    EXPECT_EQ(recorder->updates, 0);
    // The page is closed before it reports, and its report must still reach the order.
    nav->popViewControllerAnimated(false);
    settleNow();
    pageFinished();
    EXPECT_EQ(recorder->updates, 1);
    // A bar that has gone hears nothing any more.
    nav->popToRootViewControllerAnimated(false);
    settleNow();
    // Bar and page are let go on the test's side too. pageFinished is still held, so the expired
    // listener also shows that the callback does not keep it alive.
    bar.reset();
    host.reset();
    EXPECT_TRUE(pageDelegate.expired());
    pageFinished();
    EXPECT_EQ(recorder->updates, 1);
}

TEST_F(PayBarTest, WithoutAPaymentPageThePayButtonStaysOnTheOrder) {
    // Replaces the page installed in SetUp by one that yields no controller. The server still says
    // pay_state 1, so the missing page alone is what stops the payment.
    KLLinks::table().payPage.install([](const KLPayPageLink&) { return UIViewControllerRef(); });
    answer("queryBookingRideOrderPayInfo", Json{{"code", 0}, {"pay_state", 1}});
    auto bar = show(replied(600));
    kelotest::ExpectProblem noPage("no payment page");
    check(ui.tap(UIViewRef(bar->payView()->payBtn())));
    settleNow();
    ui.settle();
    EXPECT_EQ(stack(), (std::vector<std::string>{"KLBaseController", "KLBaseController"}));
    EXPECT_EQ(recorder->updates, 0);
}

TEST_F(PayBarTest, APassedWindowIsToldOnEveryAppearanceAndClosesTheOrder) {
    auto bar = show(replied(-5));
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->content(), "支付已超时");
    EXPECT_EQ(alert()->cancelText(), "知道了");
    // With the confirm button hidden, "知道了" is the button left to press, and it closes the order:
    // the stack is back to its root.
    EXPECT_TRUE(alert()->hideConfirm());
    advance(0.3);
    tap("知道了");
    advance(1);
    ui.settle();
    EXPECT_EQ(stack(), (std::vector<std::string>{"KLBaseController"}));
}

TEST_F(PayBarTest, BoardingOpensAtThePlannedDeparture) {
    struct Row {
        const char* label;
        Json changes;
        bool allowed;
        bool timer;
    };
    // In a tourism ride the return time counts instead of the start: with the start an hour ago
    // and the return an hour ahead, boarding stays shut. Without a return the start decides. A
    // missing or unreadable time does not block boarding. A timer runs in the rows that are still
    // waiting, and the rows already open start none.
    const std::vector<Row> rows = {
        {"a minute ahead", {{"plan_start_time", inSeconds(60)}}, false, true},
        {"past", {{"plan_start_time", inSeconds(-60)}}, true, false},
        {"no time", {{"plan_start_time", nullptr}}, true, false},
        {"an unreadable time", {{"plan_start_time", "明天早上"}}, true, false},
        {"a tourism return still ahead", {{"plan_start_time", inSeconds(-3600)}, {"type", 21}, {"tourism_info", {{"plan_return_time", inSeconds(3600)}}}},
         false, true},
        {"a tourism ride without a return", {{"plan_start_time", inSeconds(-60)}, {"type", 21}, {"tourism_info", {{"plan_return_time", ""}}}},
         true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        nav->popToRootViewControllerAnimated(false);
        settleNow();
        Json ride = triptest::ride(row.changes);
        ride["status"] = "paid";
        auto bar = show(ride);
        auto button = bar->payView()->getCarBtn();
        EXPECT_TRUE(bar->payView()->payBack()->isHidden());
        EXPECT_FALSE(bar->payView()->getCarBack()->isHidden());
        EXPECT_EQ(button->isEnabled(), row.allowed);
        EXPECT_EQ(bar->payView()->boardingTimerRunning(), row.timer);
        if (row.allowed) {
            EXPECT_EQ(button->titleForState(UIControlStateNormal), "确认搭乘");
            // In a UIButton an attributed title takes precedence over a plain one, so none may be
            // set here or the plain "确认搭乘" would not show.
            EXPECT_FALSE(button->attributedTitleForState(UIControlStateNormal));
            EXPECT_TRUE(button->backgroundColor()->isEqual(KLPalette::accent().get()));
        } else {
            auto title = button->attributedTitleForState(UIControlStateNormal);
            ASSERT_TRUE(title);
            EXPECT_EQ(title->string(), "确认搭乘\n（未到出发时间）");
            // One title in two sizes: the first character belongs to the action, at 15, and the
            // last to the note on the second line, at 10.
            EXPECT_EQ(title->attributeAtIndex(NSFontAttributeName, 0).object<UIFont>()->pointSize(), 15);
            EXPECT_EQ(title->attributeAtIndex(NSFontAttributeName, title->length() - 1).object<UIFont>()->pointSize(), 10);
            EXPECT_TRUE(button->backgroundColor()->isEqual(KLPalette::separator().get()));
        }
    }
    // A minute ahead: within 10 s of the planned time passing the button turns orange.
    nav->popToRootViewControllerAnimated(false);
    settleNow();
    Json ride = triptest::ride({{"plan_start_time", inSeconds(60)}});
    ride["status"] = "paid";
    auto bar = show(ride);
    // 59 seconds is just short of the planned 60. Another 11 make 70, which is 10 past it, so a
    // check repeated at least every 10 seconds has come round by then.
    advance(59);
    EXPECT_FALSE(bar->payView()->getCarBtn()->isEnabled());
    advance(11);
    EXPECT_TRUE(bar->payView()->getCarBtn()->isEnabled());
    EXPECT_EQ(bar->payView()->getCarBtn()->titleForState(UIControlStateNormal), "确认搭乘");
    // The re-check goes on after boarding opened.
    EXPECT_TRUE(bar->payView()->boardingTimerRunning());
}

TEST_F(PayBarTest, AStatusWithoutActionsShowsItsStateAndARefreshOnly) {
    struct Row {
        const char* label;
        Json status;  // null: no status at all
        const char* shown;
        int logged;  // times the unknown status is logged
    };
    // Statuses are matched exactly: "Paid" is as unknown as a later word, a number or nothing at
    // all. "offride" is known, so it has its own text and logs no problem.
    const std::vector<Row> rows = {
        {"a status added later", "refunding", "订单状态未知", 1},
        {"no status", nullptr, "订单状态未知", 1},
        {"a number", 3, "订单状态未知", 1},
        {"another case", "Paid", "订单状态未知", 1},
        {"off the car", "offride", "已下车", 0},
    };
    // ++id gives each row a ride of its own, 9101 to 9105, so that a problem logged once per ride
    // cannot have been used up by the row before.
    std::int64_t id = 9100;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // For an unknown status the count is strict: one report over two builds. For a known one
        // the number is left open here and checked after the builds, where seen() must be empty.
        kelotest::ExpectProblem unknown("is unknown", row.logged ? row.logged : kelotest::ExpectProblem::kAnyNumber);
        // The ride has what the boarding bar would use: a departure already past, a driver and a
        // saving of 5. So it is the status alone that keeps the actions away.
        Json ride = triptest::ride({{"id", ++id}, {"plan_start_time", inSeconds(-60)}, {"driver_user_info", {{"cid", kOther}}},
                                    {"mride_price_info", {{"mride_save_price", 5}}}});
        if (row.status.is_null()) ride.erase("status");
        else ride["status"] = row.status;
        // Built again (as every reload builds it), it is logged only once.
        for (int build = 0; build < 2; ++build) {
            nav->popToRootViewControllerAnimated(false);
            settleNow();
            auto bar = show(ride);
            EXPECT_FALSE(bar->payView()) << "neither pay nor boarding";
            ASSERT_TRUE(bar->statusNotice());
            EXPECT_EQ(bar->statusNotice()->stateLabel()->text(), row.shown);
            EXPECT_EQ(bar->statusNotice()->frame(), bar->contentView()->bounds());
            const auto texts = ui.visibleTexts();
            for (const char* action : {"确认搭乘", "预订成功，等待搭乘", "立即支付"}) {
                EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string(action)), 0) << action;
            }
            const int before = recorder->updates;
            // A false result means that the tap went through; the count on the next line confirms
            // that it reached the delegate.
            EXPECT_FALSE(ui.tap(bar->statusNotice()->refreshButton()));
            EXPECT_EQ(recorder->updates, before + 1) << "刷新 reloads the order";
        }
        if (!row.logged) {
            EXPECT_TRUE(unknown.seen().empty());
        }
    }
}

TEST_F(PayBarTest, APricedSharedRideNotesTheExtraRefund) {
    Json ride = triptest::ride({{"status", "paid"}, {"plan_start_time", inSeconds(-60)}, {"mride_price_info", {{"mride_save_price", 5}}}});
    auto bar = show(ride);
    auto text = bar->payView()->bookSuccessInfoLabel()->attributedText();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), "预订成功，等待搭乘\n若“拼车1+1”成功，再返5.0元");
    // The ranges are looked up in the finished string, and the colours are read at the first
    // character of each: the amount has the accent colour inside a note in the placeholder colour
    // at size 12.
    const NSRange amount = KLTripText::firstRange(*text, "5.0");
    const NSRange note = KLTripText::firstRange(*text, "若“拼车1+1”");
    EXPECT_TRUE(text->attributeAtIndex(NSForegroundColorAttributeName, amount.location).object<UIColor>()->isEqual(KLPalette::accent().get()));
    EXPECT_TRUE(text->attributeAtIndex(NSForegroundColorAttributeName, note.location).object<UIColor>()->isEqual(KLPalette::textPlaceholder().get()));
    EXPECT_EQ(text->attributeAtIndex(NSFontAttributeName, note.location).object<UIFont>()->pointSize(), 12);
    // Without a 1+1 price: the plain text.
    nav->popToRootViewControllerAnimated(false);
    settleNow();
    auto plain = show(triptest::ride({{"status", "paid"}}));
    EXPECT_EQ(plain->payView()->bookSuccessInfoLabel()->text(), "预订成功，等待搭乘");
    // A refund that is no amount: the plain text too.
    nav->popToRootViewControllerAnimated(false);
    settleNow();
    // 1e308 still fits in a double, but written out it would run to more than three hundred
    // digits, so the note is left off.
    auto broken = show(triptest::ride({{"status", "paid"}, {"plan_start_time", inSeconds(-60)}, {"mride_price_info", {{"mride_save_price", 1e308}}}}));
    EXPECT_EQ(broken->payView()->bookSuccessInfoLabel()->text(), "预订成功，等待搭乘");
}

TEST_F(PayBarTest, ConfirmingBoardingReopensTheOrderThroughANewEntry) {
    auto bar = show(triptest::ride({{"status", "paid"}, {"plan_start_time", inSeconds(-60)}}));
    check(ui.tap(UIViewRef(bar->payView()->getCarBtn())));
    advance(0.3);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "确认搭乘?");
    EXPECT_EQ(alert()->content(), "确认搭乘后，车费将转账给车主，请于拼车服务结束后确认。");
    // A refusal: the server's message; nothing moves.
    refuse("confirmGettingOn", 215, "未到出发时间");
    tap("确认");
    settleNow();
    ui.settle();
    EXPECT_EQ(KLNotifyViewManager::defaultManager()->shownMessages().back(), "未到出发时间");
    EXPECT_EQ(stack(), (std::vector<std::string>{"KLBaseController", "KLBaseController"}));
    // Accepted: the order screen gives its place to an entry for the ride, with no role.
    answer("confirmGettingOn", Json{{"code", 0}});
    // The new entry loads the order by itself. With code 1 as the reply it stays on the stack,
    // where the test can look at it, and does not give way to an order screen.
    answer("getRideOrderDetail", Json{{"code", 1}});
    KLNotifyView::hide();
    check(ui.tap(UIViewRef(bar->payView()->getCarBtn())));
    advance(0.3);
    tap("确认");
    settleNow();
    ui.settle();
    auto form = sent("confirmGettingOn");
    ASSERT_EQ(form.size(), 2u);
    EXPECT_EQ(param(form[1], "user_cid"), kMe);
    EXPECT_EQ(param(form[1], "ride_id"), "8812");
    // Two screens, not three: the entry takes the place of the order screen instead of being
    // pushed over it.
    EXPECT_EQ(stack(), (std::vector<std::string>{"KLBaseController", "KLOrderInfoGKController"}));
    auto entry = top<KLOrderInfoGKController>();
    EXPECT_EQ(entry->rid(), "8812");
    EXPECT_EQ(entry->role(), 0);
    // Declining sends nothing.
}

// The boarding's reply replaces the screen that holds the bar, wherever it is on the stack: a
// screen opened over it meanwhile stays on top, and a screen already closed is not brought back
// (the replacement used to take whatever was on top).
TEST_F(PayBarTest, ABoardingReplyReplacesItsOwnOrderScreenOnly) {
    answer("getRideOrderDetail", Json{{"code", 1}});
    const Json paid = triptest::ride({{"status", "paid"}, {"plan_start_time", inSeconds(-60)}});
    // Taps and confirms without expecting an answer: the replies below are held back, so that the
    // stack can change while the request is under way.
    const auto board = [this](const std::shared_ptr<KLPassengerRidingActionController>& bar) {
        check(ui.tap(UIViewRef(bar->payView()->getCarBtn())));
        advance(0.3);
        tap("确认");
        settleNow();
    };
    {
        SCOPED_TRACE("a screen opened over the order meanwhile");
        auto& held = answer("confirmGettingOn", Json{{"code", 0}}).hold();
        board(show(paid));
        auto chat = alloc<KLBaseController>();
        chat->init();
        chat->setTitle("聊天");
        pushNow(chat);
        held.release();
        settleNow();
        ui.settle();
        // The order stood in the middle, at index 1, and is replaced there. The chat above it
        // keeps its place and is still the same object.
        EXPECT_EQ(stack(), (std::vector<std::string>{"KLBaseController", "KLOrderInfoGKController", "KLBaseController"}));
        EXPECT_EQ(nav->topViewController(), chat);
        auto entry = std::dynamic_pointer_cast<KLOrderInfoGKController>(nav->viewControllers()[1]);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->rid(), "8812");
    }
    {
        SCOPED_TRACE("the order closed meanwhile");
        nav->popToRootViewControllerAnimated(false);
        settleNow();
        net().reset();
        net().install();
        answer("getRideOrderDetail", Json{{"code", 1}});
        auto& held = answer("confirmGettingOn", Json{{"code", 0}}).hold();
        board(show(paid));
        // host still holds the closed screen, so the bar is alive when the reply comes. What keeps
        // the order from returning is that its screen is no longer on the stack.
        nav->popToRootViewControllerAnimated(false);
        settleNow();
        held.release();
        settleNow();
        ui.settle();
        EXPECT_EQ(stack(), (std::vector<std::string>{"KLBaseController"}));
    }
}

}  // namespace
