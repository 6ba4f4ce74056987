// The cancelled order pages of both roles: their texts by what the record holds (a time that
// does not read leaves its label empty), the arrangement, rebooking through the order screen
// and the driver's guide page with its encoded, never logged address; the cancelled-order cell.

#include <gtest/gtest.h>

#include "booking/KLProxyChooseController.h"
#include "core/api/KLServerConfig.h"
#include "core/model/RideEntity.h"
#include "platform/foundation/logging/CaptureLogger.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/NSLayoutConstraint.h"
#include "platform/uikit/view/CALayer.h"
#include "shell/routing/KLWebViewController.h"
#include "trip/KLOrderInfoGKController.h"
#include "trip/finished/KLDriverCancelledMainController.h"
#include "trip/finished/KLOrderCancelCell.h"
#include "trip/finished/KLPassengerCancelledMainController.h"
#include "ui/KLPalette.h"
#include "ui/screens/TripTest_test.h"

namespace {

using triptest::detail;
using triptest::kMe;
using triptest::kOther;
using triptest::ride;

// Offers two ways to a page: show() builds one directly and hands it a record, with no entry
// screen before it, while open() starts at the entry and goes through the request for the order.
// Texts and layout are tested the first way, rebooking the second, because it replaces the order
// screen in the navigation stack.
class CancelledPagesTest : public triptest::TripTest {
protected:
    template <class Page>
    std::shared_ptr<Page> show(const Json& record) {
        auto page = alloc<Page>();
        page->init();
        page->setRideInfo(record);
        push(page);
        return page;
    }
    // Opens ride 8812 through the entry in a role, the server answering with the record.
    void open(const Json& record, long role) {
        // The answer is registered before the entry is pushed, because the request for the order
        // goes out during the push and settle() below and would otherwise find no reply.
        answer("BookingDriver/getRideOrderDetail", detail(record));
        auto entry = alloc<KLOrderInfoGKController>();
        entry->init();
        entry->setRid("8812");
        entry->setRole(role);
        push(entry);
        settle();
    }
    // Lays the changes over a cancelled ride driven by kOther. A null value removes the key
    // instead of storing null, so a record with a literal null has to be patched by the caller
    // afterwards.
    static Json cancelled(const Json& changes) {
        Json r = ride({{"status", "cancelled"}, {"driver_user_info", {{"cid", kOther}, {"name", "车主老李"}}}});
        for (const auto& [key, value] : changes.items()) {
            if (value.is_null()) r.erase(key);
            else r[key] = value;
        }
        return r;
    }
};

TEST_F(CancelledPagesTest, TimeAndReasonTextsFollowWhatTheRecordHolds) {
    struct Row {
        const char* label;
        Json changes;
        const char* passengerTime;
        const char* driverTime;
        const char* reason;
    };
    // The time is read as fourteen digits, year to second, and shown without year and seconds:
    // 20300315083000 gives 03月15日 08:30. The last three rows do not read: one has separators, one
    // stops at the minute with twelve digits, one names 30 February. Each leaves the whole time
    // text empty, fixed wording included, while a given reason still shows.
    const std::vector<Row> rows = {
        {"both", {{"cancel_time", "20300315083000"}, {"cancel_reason", "行程有变"}}, "03月15日 08:30,您取消了订单",
         "03月15日 08:30订单已取消", "行程有变"},
        {"no reason", {{"cancel_time", "20301231235900"}}, "12月31日 23:59,您取消了订单", "12月31日 23:59订单已取消", ""},
        {"no time", {{"cancel_reason", "车主迟到"}}, "", "", "车主迟到"},
        {"null and empty", {{"cancel_time", Json::object()}, {"cancel_reason", ""}}, "", "", ""},
        {"a time in another form", {{"cancel_time", "2030-03-15 08:30"}, {"cancel_reason", "x"}}, "", "", "x"},
        {"a time cut short", {{"cancel_time", "203003150830"}}, "", "", ""},
        {"a time out of range", {{"cancel_time", "20300230083000"}}, "", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        Json record = cancelled(row.changes);
        // The empty object in the row stands for a JSON null: cancelled() would drop a null key,
        // so the null is written in here after the merge.
        if (row.changes.contains("cancel_time") && row.changes["cancel_time"].is_object()) record["cancel_time"] = nullptr;
        auto passenger = show<KLPassengerCancelledMainController>(record);
        EXPECT_EQ(passenger->titleLabel()->text(), "订单已取消");
        EXPECT_EQ(passenger->timeLabel()->text(), row.passengerTime);
        EXPECT_EQ(passenger->reasonLabel()->text(), row.reason);
        auto driver = show<KLDriverCancelledMainController>(record);
        EXPECT_EQ(driver->titleLabel()->text(), "订单已取消");
        EXPECT_EQ(driver->timeLabel()->text(), row.driverTime);
        EXPECT_EQ(driver->reasonLabel()->text(), row.reason);
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
    }
}

TEST_F(CancelledPagesTest, ViewsAreCentredOneUnderTheOtherAndKeepTheirPlacesWhenTextsAreMissing) {
    // The second record is given neither time nor reason, and the same position checks must still
    // hold for it.
    for (const Json& record : {cancelled({{"cancel_time", "20300315083000"}, {"cancel_reason", "行程有变"}}), cancelled({})}) {
        for (int role : {1, 2}) {
            SCOPED_TRACE(std::to_string(role) + (record.contains("cancel_time") ? " full" : " empty"));
            std::shared_ptr<KLCancelledMainController> page;
            if (role == 1) page = show<KLPassengerCancelledMainController>(record);
            else page = show<KLDriverCancelledMainController>(record);
            // Frames come from constraints and are not settled until a layout pass has run, so the
            // frame checks below depend on this call.
            page->view()->layoutIfNeeded();
            const CGFloat mid = page->contentView()->bounds().size.width / 2;
            auto title = page->titleLabel();
            auto time = page->timeLabel();
            auto reason = page->reasonLabel();
            auto button = page->actionButton();
            EXPECT_TRUE(page->contentView()->backgroundColor()->isEqual(UIColor::whiteColor().get()));
            for (const UIViewRef& v : {UIViewRef(title), UIViewRef(time), UIViewRef(reason), UIViewRef(button)}) {
                EXPECT_NEAR(CGRectGetMidX(v->frame()), mid, 0.5);  // a width of odd half points rounds
            }
            EXPECT_EQ(title->frame().origin.y, 40);
            // Each view is measured from the foot of the one above, so the gap of 20 is checked
            // whatever height an empty label takes. A title 20 high, for instance, would put the
            // time at 40 + 20 + 20 = 80.
            EXPECT_EQ(time->frame().origin.y, CGRectGetMaxY(title->frame()) + 20);
            EXPECT_EQ(reason->frame().origin.y, CGRectGetMaxY(time->frame()) + 20);
            EXPECT_EQ(button->frame().origin.y, CGRectGetMaxY(reason->frame()) + 20);
            EXPECT_EQ(button->frame().size, CGSizeMake(role == 1 ? 120 : 160, 35));
            EXPECT_TRUE(title->font()->isEqual(UIFont::systemFontOfSize(16).get()));
            EXPECT_TRUE(title->textColor()->isEqual(KLPalette::rgb(51, 51, 51).get()));
            for (const auto& label : {time, reason}) {
                EXPECT_TRUE(label->font()->isEqual(UIFont::systemFontOfSize(13).get()));
                EXPECT_TRUE(label->textColor()->isEqual(KLPalette::rgb(163, 162, 161).get()));
            }
            EXPECT_EQ(button->titleForState(UIControlStateNormal), role == 1 ? "重新预约" : "如何提高订单达成率");
            EXPECT_EQ(button->layer()->cornerRadius(), 4);
            EXPECT_TRUE(button->clipsToBounds());
            nav->popToRootViewControllerAnimated(false);
            ui.settle();
        }
    }
}

TEST_F(CancelledPagesTest, RebookingOpensTheBookingHostForTheSameTripAfterTheFirstScreen) {
    open(cancelled({{"type", 7}, {"cancel_time", "20300315083000"}, {"cancel_reason", "行程有变"}}), 1);
    // The entry is no longer in the stack: the order screen has taken its place, so one step back
    // from here is the first screen.
    ASSERT_EQ(stack(), (std::vector<std::string>{"KLBaseController", "KLPassengerOrderController"}));
    expectView("03月15日 08:30,您取消了订单");
    tap("重新预约");
    settle();
    // Likewise the booking host stands where the order screen stood. Had it been pushed on top,
    // three names would be listed here and going back would show the cancelled order again.
    ASSERT_EQ(stack(), (std::vector<std::string>{"KLBaseController", "KLProxyChooseController"}));
    auto host = top<KLProxyChooseController>();
    ASSERT_TRUE(host && host->rebookRideEntity());
    EXPECT_EQ(host->type(), 7);
    EXPECT_EQ(host->rebookRideEntity()->_id, 8812);
    // Back from the booking host is the first screen, not the cancelled order.
    nav->popViewControllerAnimated(false);
    ui.settle();
    EXPECT_EQ(stack(), (std::vector<std::string>{"KLBaseController"}));
}

TEST_F(CancelledPagesTest, TheGuideAddressCarriesTheEncodedSessionAndIsNeverLogged) {
    // Both values hold characters with a meaning of their own in a query. Unencoded, the & in the
    // cid would end user_cid early and add a second parameter, and the + in the token could be
    // read as a space; encoded they become %26 and %2B.
    const std::string token = "t0k+en/==&x y";
    KLAuth::saveSession("10 01&cid=2", token);
    EXPECT_EQ(KLDriverCancelledMainController::guideAddress("10 01&cid=2", token),
              KLServerConfig::ApiHost() + "H5/Share/replyGuide?user_cid=10%2001%26cid%3D2&token=t0k%2Ben%2F%3D%3D%26x%20y");

    platform::log::ScopedLogCapture logs;
    auto page = show<KLDriverCancelledMainController>(cancelled({{"cancel_time", "20300315083000"}}));
    tap("如何提高订单达成率");
    settle();
    auto web = top<KLWebViewController>();
    ASSERT_TRUE(web);
    // rfind with position 0 matches at the start alone, so this is a prefix check: the web
    // controller's address may go on after the guide address.
    EXPECT_EQ(web->webUrl().rfind(KLDriverCancelledMainController::guideAddress("10 01&cid=2", token), 0), 0u) << web->webUrl();
    // "t0k" is a part of the token that encoding leaves unchanged, so the search catches the raw
    // and the encoded form alike; "replyGuide" catches the address even without its parameters.
    for (const std::string& line : logs->lines()) {
        EXPECT_EQ(line.find("t0k"), std::string::npos) << line;
        EXPECT_EQ(line.find("replyGuide"), std::string::npos) << line;
    }
}

TEST_F(CancelledPagesTest, TheCancelledCellWritesTheTimeByRoleAndAsksItsDelegate) {
    struct Recorder : NSObject, KLOrderCancelCellDelegate {
        int asked = 0;
        void checkTobeGoodDriver() override { ++asked; }
    };
    struct Row {
        long role;
        const char* cancelTime;
        const char* time;
        const char* button;
        CGFloat bottomSpace;
    };
    // Role 2 gets the driver's wording, and role 0 is treated as a passenger. The passenger text
    // here has a full-width comma and a space, unlike the plain comma of the cancelled page, so
    // the two strings are not interchangeable.
    const std::vector<Row> rows = {
        {2, "20300315083000", "03月15日 08:30订单已取消", "如何提高订单达成率", 20},
        {1, "20300315083000", "03月15日 08:30， 您取消了订单", "重新预约", 0},
        {0, "20300315083000", "03月15日 08:30， 您取消了订单", "重新预约", 0},
        {2, "not a time", "", "如何提高订单达成率", 20},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.role) + " " + row.cancelTime);
        auto cell = KLOrderCancelCell::loadCell();
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->selectionStyle(), UITableViewCellSelectionStyleNone);
        auto entity = RideEntity::fromDictionary(cancelled({{"cancel_time", row.cancelTime}, {"cancel_reason", "行程有变"}}));
        // Measuring also fills the cell: no other call hands it the ride, and the texts, button
        // title and bottom space checked below are the ones set here.
        const CGFloat height = cell->heightOfCellByRideEntityRoleType(entity, row.role);
        EXPECT_EQ(cell->timeInfoLabel()->text(), row.time);
        EXPECT_EQ(cell->reasonLabel()->text(), "行程有变");
        EXPECT_EQ(cell->driverInfoButton()->titleForState(UIControlStateNormal), row.button);
        EXPECT_EQ(cell->driverInfoButton()->layer()->cornerRadius(), 4);
        // The constraint stores the space as a negative offset, so an expected 20 means a constant
        // of -20.
        EXPECT_EQ(-cell->driverInfoBottomSpaceConstraint()->constant(), row.bottomSpace);
        // One point over the laid-out content: the button's foot plus its bottom space.
        cell->contentView()->setFrame(CGRectMake(0, 0, cell->bounds().size.width, height - 1));
        cell->contentView()->layoutIfNeeded();
        // A button whose foot is at 100 gives 100 + 20 + 1 = 121 for a driver and 100 + 0 + 1 =
        // 101 for a passenger.
        EXPECT_DOUBLE_EQ(CGRectGetMaxY(cell->driverInfoButton()->frame()) + row.bottomSpace + 1, height);

        auto recorder = alloc<Recorder>();
        cell->setDelegate(recorder);
        cell->driverInfoButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
        EXPECT_EQ(recorder->asked, 1);
        // Without a delegate the tap does nothing.
        cell->setDelegate(nullptr);
        cell->driverInfoButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    }
}

}  // namespace
