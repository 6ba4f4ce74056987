// The city and scene waiting content: the large countdown with its grey units and its ring,
// the hint, the actions panel under it with the heights the order calls for, and what the
// floating panel is given.

#include <gtest/gtest.h>

#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CAAnimation.h"
#include "platform/uikit/view/CALayer.h"
#include "trip/KLOrderInfoGKController.h"
#include "trip/detail/KLTripText.h"
#include "trip/waiting/KLCityTripTimeView.h"
#include "trip/waiting/KLTripCountDownView.h"
#include "trip/waiting/KLWaitingActionController.h"
#include "trip/waiting/KLWaitingCityAndSenceMainController.h"
#include "ui/KLHorizoneLayoutView.h"
#include "ui/KLPalette.h"
#include "ui/media/CustomButton.h"
#include "ui/overlays/KLFloatingAdsController.h"
#include "ui/screens/TripTest_test.h"

namespace {

using triptest::detail;
using triptest::ride;

// Reaches the content through the order's entry page and a detail reply, so the tests also cover
// the choice of this content for the order's type.
class CityWaitingTest : public triptest::TripTest {
protected:
    // The first argument changes the ride, the second adds fields beside it in the reply. The
    // result is null if the top page is not an order page or its content is of another kind, so
    // callers check it where a failure would be unclear.
    std::shared_ptr<KLWaitingCityAndSenceMainController> open(const Json& changes, const Json& more = Json::object()) {
        answer("BookingDriver/getRideOrderDetail", detail(ride(changes), more));
        auto entry = alloc<KLOrderInfoGKController>();
        entry->init();
        // The entry page knows only the id; everything else comes from the reply, which therefore
        // has to be registered before the push.
        entry->setRid("8812");
        pushNow(entry);
        auto s = top<KLOrderInfoBaseController>();
        return s ? std::dynamic_pointer_cast<KLWaitingCityAndSenceMainController>(s->factory()->contentController()) : nullptr;
    }
    // The time is drawn as attributed text, and this returns its plain characters, or an empty
    // string if none was set.
    static std::string shownTime(const std::shared_ptr<KLWaitingCityAndSenceMainController>& content) {
        auto text = content->tripTimeView()->timeLeftLabel()->attributedText();
        return text ? text->string() : std::string();
    }
};

TEST_F(CityWaitingTest, TheLargeCountdownRunsFromTheTimeLeft) {
    struct Row {
        const char* label;
        // Held as Json so that a row can pass null and stand for a reply without a usable time.
        Json countDown;
        std::string first;
        bool running;
    };
    // Larger units appear only once they are reached: 3599 seconds are 59 minutes and 59 seconds,
    // and one second more brings in the hours. 90061 is 86400 + 3600 + 60 + 1, one of each unit.
    // Once a unit is shown, the smaller ones stay even at zero. Zero, a negative value and null
    // all show the zero text and start no countdown.
    const std::vector<Row> rows = {
        {"under an hour", 3599, "59分59秒", true},
        {"an hour", 3600, "01小时00分00秒", true},
        {"a day", 86400, "01天00小时00分00秒", true},
        {"a day, an hour, a minute and a second", 90061, "01天01小时01分01秒", true},
        {"none", 0, "00分00秒", false},
        {"over", -20, "00分00秒", false},
        {"missing", Json(), "00分00秒", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        nav->popToRootViewControllerAnimated(false);
        settleNow();
        // Each row needs its own detail reply, so the answers of the row before are cleared first.
        net().reset();
        net().install();
        // The original time of 43200 seconds is twelve hours and stays fixed, so the rows differ
        // only in the time left.
        auto content = open({{"type", 7}, {"count_down", row.countDown}, {"orign_count_down", 43200}});
        ASSERT_TRUE(content && content->tripTimeView());
        EXPECT_EQ(shownTime(content), row.first);
        EXPECT_EQ(content->tripTimeView()->timeLeftLabel()->isCounting(), row.running);
        // The ring always gets the values.
        auto ring = content->tripTimeView()->countdownView();
        // The ring's movement is a layer animation under this key; its presence shows whether the
        // ring runs along with the label.
        const bool animated = ring->countdownLayer()->animationForKey("countdown") != nullptr;
        EXPECT_EQ(animated, row.running);
    }
    // It counts down each second, and stops at zero with the zero text.
    nav->popToRootViewControllerAnimated(false);
        settleNow();
    // Three seconds are enough to see a normal step, 3 to 2, and then the arrival at zero after
    // two more.
    auto content = open({{"type", 21}, {"count_down", 3}, {"orign_count_down", 43200}});
    advance(1);
    EXPECT_EQ(shownTime(content), "00分02秒");
    advance(2);
    EXPECT_EQ(shownTime(content), "00分00秒");
    EXPECT_FALSE(content->tripTimeView()->timeLeftLabel()->isCounting());
    EXPECT_EQ(stack().back(), "KLPassengerOrderController");
}

TEST_F(CityWaitingTest, DigitsAreOrangeAndUnitsGrey) {
    // The text is built without a screen, and this value contains all four units, so one string
    // covers each of them.
    auto text = KLCityTripTimeView::attributedTime("01天01小时01分01秒");
    for (const char* unit : {"天", "小时", "分", "秒"}) {
        const NSRange r = KLTripText::firstRange(*text, unit);
        ASSERT_TRUE(r.found()) << unit;
        // A unit without a colour of its own yields null here, which the next check treats as a
        // failure.
        auto colour = text->attributeAtIndex(NSForegroundColorAttributeName, r.location).object<UIColor>();
        EXPECT_TRUE(colour && colour->isEqual(KLPalette::textSecondary().get())) << unit;
    }
    // The digits keep the label's own orange.
    EXPECT_FALSE(text->attributeAtIndex(NSForegroundColorAttributeName, 0).object<UIColor>());
    // The digits carry no colour attribute, so what they look like depends on the label's text
    // colour, checked here on a real screen.
    auto content = open({{"type", 7}, {"count_down", 3600}});
    auto label = content->tripTimeView()->timeLeftLabel();
    EXPECT_TRUE(label->textColor()->isEqual(KLPalette::accent().get()));
    // Intercity and tourism give the same hint.
    EXPECT_EQ(content->tripTimeView()->desLabel()->text(), "小提示：等待2-12小时更容易被接单哦");
    EXPECT_EQ(KLCityTripTimeView::initWithRideType(21)->desLabel()->text(), "小提示：等待2-12小时更容易被接单哦");
    EXPECT_EQ(content->tripTimeView()->type(), 7);
}

TEST_F(CityWaitingTest, TheActionsPanelSitsUnderTheCountdownAtTheHeightTheOrderCallsFor) {
    struct Row {
        const char* label;
        Json changes;
        CGFloat panel;
        std::vector<std::string> buttons;
        const char* fee;
    };
    // The fee button shows the amount added on top of the suggested price, 40 - 30 = 10, and falls
    // back to its plain title when the order has no such difference.
    const std::vector<Row> rows = {
        {"tourism, 2 persons: no switch (type above 6)", {{"type", 21}, {"person_num", 2}}, 150, {"通知拼友", "感谢费", "自由留言"}, "感谢费"},
        {"intercity with a fee", {{"type", 7}, {"price", 40}, {"suggest_price", 30}}, 150, {"通知拼友", "10元", "自由留言"}, "10元"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        nav->popToRootViewControllerAnimated(false);
        settleNow();
        auto content = open(row.changes);
        auto panel = content->actionController();
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->panelHeight(), row.panel);
        const CGRect bounds = content->contentView()->bounds();
        // The panel keeps its height at the bottom and the countdown takes the rest: in a content
        // 500 high, a panel of 150 starts at 350 and the countdown fills 0 to 350.
        EXPECT_EQ(panel->view()->frame(), CGRectMake(0, bounds.size.height - row.panel, bounds.size.width, row.panel));
        EXPECT_EQ(content->tripTimeView()->frame(), CGRectMake(0, 0, bounds.size.width, bounds.size.height - row.panel));
        std::vector<std::string> titles;
        // The order of this list fixes the expected order of titles, and a button that does not
        // exist is left out instead of adding an empty title.
        for (const auto& b : {panel->informFriendButton(), panel->thanksFeeButton(), panel->messageButton()}) {
            if (b) titles.push_back(b->titleForState(UIControlStateNormal));
        }
        EXPECT_EQ(titles, row.buttons);
        EXPECT_EQ(panel->thanksFeeButton()->titleForState(UIControlStateNormal), row.fee);
    }
    // The panel's own rules, without a screen around it.
    struct PanelRow {
        const char* label;
        Json changes;
        CGFloat height;
        CGFloat rowY;
        bool message;
    };
    // The row of buttons takes the last 70 in each case: 200 - 130, 150 - 80 and 70 - 0. Three
    // persons in the same city get 50 more above it than four persons or an order that is already
    // 1+1. Goods keep only the row itself and lose the message button.
    const std::vector<PanelRow> panels = {
        {"same city, 3 persons", {{"person_num", 3}}, 200, 130, true},
        {"4 persons", {{"person_num", 4}}, 150, 80, true},
        {"1+1 already", {{"mride_price_info", {{"mride_price", 1}}}}, 150, 80, true},
        {"goods", {{"pkg_info", {{"pkg_desc", "文件"}}}, {"type", 22}}, 70, 0, false},
    };
    for (const auto& row : panels) {
        SCOPED_TRACE(row.label);
        auto panel = alloc<KLWaitingActionController>();
        panel->init();
        // The order has to be set before view() is called, since that call builds the panel and
        // its height depends on the order.
        panel->setOrderInfos(detail(ride(row.changes)));
        panel->view();
        EXPECT_EQ(panel->panelHeight(), row.height);
        EXPECT_EQ(panel->groupedActions()->frame().origin.y, row.rowY);
        EXPECT_EQ(static_cast<bool>(panel->messageButton()), row.message);
    }
    // Without any order the panel takes the tall form, 200, the same as for three persons in the
    // same city.
    auto empty = alloc<KLWaitingActionController>();
    empty->init();
    empty->view();
    EXPECT_EQ(empty->panelHeight(), 200);
}

TEST_F(CityWaitingTest, TheFloatingPanelGetsTheAdAndAGoodsMessage) {
    struct Row {
        const char* label;
        Json changes;
        Json more;
        bool message;
        bool ad;
    };
    const Json ad = {{"image_url", "http://127.0.0.1:1/ad.png"}, {"ad_url", "https://kelo.test/ad"}};
    // A comment alone is not enough for a notice here; the order must also carry goods. The ad
    // comes from beside the ride in the reply, so it is passed as the second argument.
    const std::vector<Row> rows = {
        {"a message without goods: no notice", {{"type", 7}, {"initiator_comment", "请准时"}}, Json::object(), false, false},
        {"goods with a message", {{"type", 7}, {"pkg_info", {{"pkg_desc", "文件"}}}, {"initiator_comment", "请准时"}}, Json::object(), true, false},
        {"an ad", {{"type", 21}}, {{"ad_entity", ad}}, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        nav->popToRootViewControllerAnimated(false);
        settleNow();
        auto content = open(row.changes, row.more);
        auto panel = content->adsController();
        ASSERT_TRUE(panel);
        // Checks both ways: rows that expect no message or no ad must find something other than an
        // object, so a value set by mistake fails too.
        EXPECT_EQ(panel->message().is_object(), row.message);
        if (row.message) {
            EXPECT_EQ(panel->message(), (Json{{"content", "请准时"}}));
        }
        EXPECT_EQ(panel->ads().is_object(), row.ad);
        EXPECT_TRUE(panel->voiceMsg().is_null());
        // Always the topmost view of the content.
        EXPECT_EQ(content->contentView()->subviews().back(), panel->view());
    }
}

}  // namespace
