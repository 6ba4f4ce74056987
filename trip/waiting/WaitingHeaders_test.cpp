// The waiting headers: the live line's time texts and ticks (once a second, none while a
// scroll view tracks or off the window), the notice when nobody took the order (on leaving and
// returning, and never without a countdown), the self-contained broadcast view with its ramp,
// and the route panel of intercity and tourism orders with its dates and cities.

#include <gtest/gtest.h>

#include "core/util/ApplicationUtils.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "trip/KLOrderInfoGKController.h"
#include "trip/waiting/KLWaitingBroadCastController.h"
#include "trip/waiting/KLWaitingHeaderView.h"
#include "trip/waiting/KLWaitingTripBroadcastView.h"
#include "trip/waiting/KLWatingRouteInfoController.h"
#include "ui/KLAlertManager.h"
#include "ui/KLPalette.h"
#include "ui/NSDate+Stringfied.h"
#include "ui/screens/TripTest_test.h"

namespace {

using triptest::detail;
using triptest::ride;

class WaitingHeadersTest : public triptest::TripTest {
protected:
    // The order screen of a waiting ride, opened through the entry.
    std::shared_ptr<KLOrderInfoBaseController> openWaiting(const Json& changes) {
        answer("BookingDriver/getRideOrderDetail", detail(ride(changes)));
        auto entry = alloc<KLOrderInfoGKController>();
        entry->init();
        entry->setRid("8812");
        entry->setRole(1);
        // No time passes while it opens (the map's animations would take some).
        pushNow(entry);
        return top<KLOrderInfoBaseController>();
    }
    static std::shared_ptr<KLWaitingBroadCastController> broadcastOf(const std::shared_ptr<KLOrderInfoBaseController>& s) {
        return s ? std::dynamic_pointer_cast<KLWaitingBroadCastController>(s->factory()->headerController()) : nullptr;
    }
    static std::shared_ptr<KLAlertView> alert() { return KLAlertManager::defaultManager()->currentAlert(); }
};

TEST_F(WaitingHeadersTest, TheLiveLineTellsTheTimeLeftInItsOwnWords) {
    struct Row {
        double left;
        const char* text;
    };
    const Row rows[] = {
        {3600, "01小时00分00秒"}, {90000, "1天01小时00分00秒"}, {59.5, "59秒"},     {0.4, "00秒"},
        {61, "01分01秒"},        {86400, "1天00小时00分00秒"}, {3599.9, "59分59秒"}, {0, ""},
        {172800 + 59, "2天00小时00分59秒"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.left);
        EXPECT_EQ(KLWaitingHeaderView::timeText(row.left), row.text);
    }
    // The countdown views' own clock text, by its three forms.
    const Row clock[] = {{4000, "01小时06分40秒"}, {100000, "01天03小时46分40秒"}, {59, "00分59秒"}, {3599, "59分59秒"},
                         {3600, "01小时00分00秒"}, {86400, "01天00小时00分00秒"}, {90061, "01天01小时01分01秒"},
                         {0, "00分00秒"},        {-5, "00分00秒"},             {59.9, "00分59秒"}};
    for (const auto& row : clock) {
        SCOPED_TRACE(row.left);
        EXPECT_EQ(KLTripWaitingTime::text(row.left), row.text);
    }
}

TEST_F(WaitingHeadersTest, TheHeaderTicksOnceASecondOnlyWhileOnTheWindowAndTheLoopIsFree) {
    auto s = openWaiting({{"notify_drivers_quantity", 5}, {"count_down", 3601}, {"orign_count_down", 3600}});
    auto header = broadcastOf(s);
    ASSERT_TRUE(header && header->headerView());
    auto line = header->headerView()->animationLabel();
    // Empty until the first tick, a second later.
    EXPECT_EQ(line->text(), "");
    advance(0.9);
    EXPECT_EQ(line->text(), "");
    advance(0.2);
    EXPECT_EQ(line->text(), "已通知5辆车,剩余时间01小时00分00秒");
    EXPECT_EQ(header->headerView()->staticLabel()->text(), "车主们都是热心的上班族，请给他们5-30分钟");
    EXPECT_TRUE(line->textColor()->isEqual(KLPalette::accent().get()));
    EXPECT_EQ(line->font()->pointSize(), 15);
    advance(1.0);
    EXPECT_EQ(line->text(), "已通知5辆车,剩余时间59分59秒");
    // While a scroll view tracks the line rests, then catches up from the clock.
    auto loop = NSRunLoop::mainRunLoop();
    loop->pushMode(UITrackingRunLoopMode);
    advance(5.0);
    EXPECT_EQ(line->text(), "已通知5辆车,剩余时间59分59秒");
    loop->popMode();
    advance(0);
    EXPECT_EQ(line->text(), "已通知5辆车,剩余时间59分53秒");
    // Off the window (another screen over the order) the link goes, and comes back on return.
    auto cover = alloc<KLBaseController>();
    cover->init();
    push(cover);
    EXPECT_FALSE(header->headerView()->isTicking());
    advance(10);
    EXPECT_EQ(line->text(), "已通知5辆车,剩余时间59分53秒");
    nav->popViewControllerAnimated(false);
    ui.settle();
    EXPECT_TRUE(header->headerView()->isTicking());
    advance(1.0);
    EXPECT_EQ(line->text(), "已通知5辆车,剩余时间59分42秒");
}

TEST_F(WaitingHeadersTest, NobodyTookTheOrderWhenTheWindowEndsOnScreen) {
    // "count_down" 0: the notice as soon as the screen shows; dismissing it closes the order.
    auto s = openWaiting({{"notify_drivers_quantity", 3}, {"count_down", 0}, {"orign_count_down", 3600}});
    auto header = broadcastOf(s);
    ASSERT_TRUE(header);
    advance(0.1);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "无人抢单");
    EXPECT_EQ(alert()->content(), "你的订单没有车主响应，系统已帮您自动取消订单。");
    EXPECT_EQ(alert()->cancelText(), "我知道了");
    EXPECT_TRUE(alert()->hideConfirm());
    EXPECT_EQ(alert()->tag(), 1);
    EXPECT_EQ(header->headerView()->animationLabel()->text(), "");
    EXPECT_FALSE(header->headerView()->isTicking());
    ui.settle();
    tap("我知道了");
    advance(1);
    ui.settle();
    EXPECT_EQ(stack(), (std::vector<std::string>{"KLBaseController"}));
    // Nothing went to the server besides the order's load and the map's drivers.
    for (const auto& r : net().requestLog()) {
        EXPECT_TRUE(r.url.find("getRideOrderDetail") != std::string::npos || r.url.find("getRideDrivers") != std::string::npos) << r.url;
    }
}

TEST_F(WaitingHeadersTest, TheExpiryWaitsForTheScreenAndComesAtOnceOnReturn) {
    auto s = openWaiting({{"count_down", 100}, {"orign_count_down", 3600}});
    auto header = broadcastOf(s);
    ASSERT_TRUE(header && header->expiryScheduled());
    advance(99);
    EXPECT_FALSE(alert());
    // Covered before the end: no notice meanwhile; back after it, the notice at once.
    auto cover = alloc<KLBaseController>();
    cover->init();
    push(cover);
    EXPECT_FALSE(header->expiryScheduled());
    advance(30);
    EXPECT_FALSE(alert());
    nav->popViewControllerAnimated(false);
    ui.settle();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "无人抢单");
    KLAlertManager::defaultManager()->dismissAlert(alert());
    advance(1);
    ui.settle();

    // On screen through the end: the notice right after it, not before.
    nav->popToRootViewControllerAnimated(false);
    ui.settle();
    s = openWaiting({{"count_down", 20}, {"orign_count_down", 3600}});
    advance(19.9);
    EXPECT_FALSE(alert());
    advance(0.2);
    EXPECT_TRUE(alert());
}

TEST_F(WaitingHeadersTest, WithoutACountdownTheOrderIsNeverCalledCancelled) {
    auto s = openWaiting({{"notify_drivers_quantity", 2}});
    auto header = broadcastOf(s);
    ASSERT_TRUE(header);
    EXPECT_FALSE(header->hasExpiry());
    EXPECT_FALSE(header->expiryScheduled());
    advance(4000);
    EXPECT_FALSE(alert());
    EXPECT_EQ(header->headerView()->animationLabel()->text(), "");
    // No ride at all: an empty header.
    auto bare = alloc<KLWaitingBroadCastController>();
    bare->init();
    push(bare);
    EXPECT_FALSE(bare->headerView());
    advance(10);
    EXPECT_FALSE(alert());
}

class TimeUpRecorder : public NSObject, public KLTripWaitingTimerProtocol {
public:
    void timeUp() override { ++ups; }
    int ups = 0;
};

TEST_F(WaitingHeadersTest, TheBroadcastViewRampsTheCarsBesideItsCountdown) {
    auto view = alloc<KLWaitingTripBroadcastView>();
    view->initWithFrame(CGRectMake(0, 0, 375, 65));
    window->addSubview(view);
    // At creation: no cars and the zero time.
    EXPECT_EQ(view->carNumInfoLabel()->text(), "已通知0辆车，剩余时间00分00秒");
    EXPECT_TRUE(view->carNumInfoLabel()->textColor()->isEqual(KLPalette::accent().get()));
    EXPECT_EQ(view->extraInfoLabel()->text(), "车主们都是热心的上班族，请给他们5-30分钟");
    auto recorder = alloc<TimeUpRecorder>();
    view->setDelegate(recorder);

    // Nothing left: the count at once with the zero time, no ramp, no ticking.
    view->updateViewByCarNumWholeTimeLeftTimeCarNumAnimated(7, 900, 0, true);
    EXPECT_EQ(view->carNumInfoLabel()->text(), "已通知7辆车，剩余时间00分00秒");
    EXPECT_FALSE(KLCarNumberAnimatorManager::sharedInstance()->isRunning());

    // Not ramped: the count shows from the next tick of the countdown.
    view->updateViewByTimeLeft(4000);
    view->updateViewByCarNumWholeTimeLeftTimeCarNumAnimated(12, 900, 600, false);
    EXPECT_EQ(view->carNumAnimating(), 12u);
    EXPECT_EQ(view->timeLeft(), "01小时06分40秒");
    advance(1);
    EXPECT_EQ(view->carNumInfoLabel()->text(), "已通知12辆车，剩余时间01小时06分39秒");
    EXPECT_NEAR(view->getTimeRemaining(), 3999, 1e-6);

    // Ramped: the ramp reports to the view, which shows each count with the time.
    view->updateViewByCarNumWholeTimeLeftTimeCarNumAnimated(100, 900, 870, true);
    EXPECT_EQ(KLCarNumberAnimatorManager::sharedInstance()->timerDelegate().get(),
              static_cast<KLCarNumberAnimatorManagerDelegate*>(view.get()));
    EXPECT_EQ(view->carNumInfoLabel()->text(), "已通知54辆车，剩余时间01小时06分39秒");
    EXPECT_EQ(view->carNum(), 100u);

    // The countdown's end is told once; a paused countdown tells nothing.
    view->updateViewByTimeLeft(3);
    advance(3.1);
    EXPECT_EQ(recorder->ups, 1);
    EXPECT_EQ(view->timeLeft(), "00分00秒");
    view->updateViewByTimeLeft(3);
    view->stopTimeTicking();
    advance(10);
    EXPECT_EQ(recorder->ups, 1);

    // Gone: the ramp it ran stops.
    view->removeFromSuperview();
    view.reset();
    EXPECT_FALSE(KLCarNumberAnimatorManager::sharedInstance()->isRunning());
}

class RouteInfoTest : public triptest::TripTest {
protected:
    std::shared_ptr<KLWatingRouteInfoController> panel(const Json& changes) {
        auto p = alloc<KLWatingRouteInfoController>();
        p->init();
        p->setRide(ride(changes));
        push(p);
        return p;
    }
    static std::string compact(double secondsFromNow) {
        return NSDate_Stringfied::stringWithFormatter(NSDate::date().dateByAddingTimeInterval(secondsFromNow), "yyyyMMddHHmmss");
    }
};

TEST_F(RouteInfoTest, TheTimeSectionReadsOneWayOrBothWays) {
    const std::string today = compact(600);
    const std::string nextWeek = compact(7 * 86400);
    struct Row {
        const char* label;
        Json changes;
        bool twoColumns;
        std::string time, back;
    };
    const std::vector<Row> rows = {
        {"intercity", {{"type", 7}, {"plan_start_time", today}}, false, ApplicationUtils::staticDateFormatWithTimeString(today), ""},
        {"one-way tourism", {{"type", 21}, {"plan_start_time", nextWeek}, {"tourism_info", {{"ride_id", 1}}}}, false,
         ApplicationUtils::staticDateFormatWithTimeString(nextWeek), ""},
        {"there and back", {{"type", 21}, {"plan_start_time", today}, {"tourism_info", {{"plan_return_time", nextWeek}}}}, true,
         ApplicationUtils::staticDateFormatSmartWeekdayWithTimeString(today),
         ApplicationUtils::staticDateFormatSmartWeekdayWithTimeString(nextWeek)},
        {"a time too short", {{"type", 7}, {"plan_start_time", "2030"}}, false, "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        nav->popToRootViewControllerAnimated(false);
        auto p = panel(row.changes);
        EXPECT_EQ(static_cast<bool>(p->timeRow()), row.twoColumns);
        EXPECT_EQ(p->timeText(), row.time);
        EXPECT_EQ(p->returnTimeText(), row.back);
        if (row.twoColumns) {
            EXPECT_TRUE(shows("去程"));
            EXPECT_TRUE(shows("返程"));
            EXPECT_EQ(p->timeRow()->frame().size.height, 45);
        }
    }
    // Today reads "今天" with its weekday in both forms; a week ahead the full form keeps the
    // weekday and the smart form drops it.
    EXPECT_EQ(ApplicationUtils::staticDateFormatWithTimeString(today).rfind("今天(", 0), 0u);
    EXPECT_EQ(ApplicationUtils::staticDateFormatSmartWeekdayWithTimeString(today).rfind("今天(", 0), 0u);
    EXPECT_NE(ApplicationUtils::staticDateFormatWithTimeString(nextWeek).find("(周"), std::string::npos);
    EXPECT_EQ(ApplicationUtils::staticDateFormatSmartWeekdayWithTimeString(nextWeek).find("(周"), std::string::npos);
    // The tags: 10-point, centred, grey text and border, rounded.
    auto tag = KLWatingRouteInfoController::newTipLabel();
    EXPECT_EQ(tag->font()->pointSize(), 10);
    EXPECT_EQ(tag->textAlignment(), NSTextAlignmentCenter);
    EXPECT_TRUE(tag->textColor()->isEqual(KLPalette::rgb(163, 162, 161).get()));
    EXPECT_EQ(tag->layer()->borderWidth(), 1);
    EXPECT_EQ(tag->layer()->cornerRadius(), 4);
}

TEST_F(RouteInfoTest, PlacesGetTheirCitiesWhenTheTripCrossesCities) {
    const Json beijing = {{"city_name", "北京"}, {"city_ename", "beijing"}};
    const Json tianjin = {{"city_name", "天津"}, {"city_ename", "tianjin"}};
    auto place = [](const char* name, const Json& city) {
        Json p = {{"short_address", name}, {"latitude", "39.9"}, {"longitude", "116.4"}};
        if (!city.is_null()) p["city"] = city;
        return p;
    };
    struct Row {
        const char* label;
        Json from, to;
        const char* start;
        const char* end;
    };
    const std::vector<Row> rows = {
        {"two cities", place("天安门", beijing), place("天津站", tianjin), "北京 天安门", "天津 天津站"},
        {"one city", place("天安门", beijing), place("国贸", beijing), "天安门", "国贸"},
        {"a start city without its name", place("天安门", {{"city_name", "北京"}}), place("国贸", beijing), "北京 天安门", "北京 国贸"},
        {"no end city", place("天安门", beijing), place("国贸", Json()), "天安门", "国贸"},
        {"no end", place("天安门", beijing), Json(), "天安门", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        nav->popToRootViewControllerAnimated(false);
        auto p = panel({{"type", 7}, {"from_poi", row.from}, {"to_poi", row.to}});
        EXPECT_EQ(p->startText(), row.start);
        EXPECT_EQ(p->endText(), row.end);
    }
}

}  // namespace
