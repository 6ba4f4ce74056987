// The waiting actions panel's behaviour: each change reaches the server with the ride and the
// user, an accepted one reloads through the waiting delegate, a refused one leaves the panel;
// the thanks-fee chooser's start and lowest choice; the 1+1 dialogue; the friend told of the
// order gets the card before the text; the message and voice note as two requests.

#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "booking/KLLeaveMessageController.h"
#include "booking/KLNumberChooseMetaData.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/uikit/controls/UISwitch.h"
#include "platform/uikit/text/UITextField.h"
#include "shell/links/LinkRecorder_test.h"
#include "tests/support/NotificationRecorder.h"
#include "trip/KLOrderInfoBaseController.h"
#include "trip/riding/KLMultiSwitchView.h"
#include "trip/waiting/KLWaitingActionController.h"
#include "ui/KLAlertManager.h"
#include "ui/media/CustomButton.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/TripTest_test.h"

namespace {

// Looks for an exact event name anywhere in the recorded list. It checks neither order nor count,
// so a match left by an earlier step of the same test also satisfies it.
bool waitingActionsLogged(const std::string& event) {
    const auto events = UsageAnalytics::primary()->events();
    return std::find(events.begin(), events.end(), event) != events.end();
}

using triptest::detail;
using triptest::ride;

// The usual fee rules for these tests: with no fee added the chooser starts at 5 and can go down
// to 1, and 50 caps whatever is computed above it.
const Json kWaitingActionsTips = {{"min", 1}, {"max", 50}, {"incrby", 1}, {"recommend_price", 5}};

// Counts the reload requests the panel makes to its delegate, which is how the tests tell an
// accepted change from a refused or unsent one.
class WaitingReloads : public NSObject, public WaitingActionDelegate {
public:
    void orderInfoNeedsUpdate() override { ++count; }
    int count = 0;
};

class WaitingActionsTest : public triptest::TripTest {
protected:
    // Sets the order data before the push, so the panel already has it when it comes on screen.
    // Each call replaces both the panel and the counter, so reload counts start again from 0.
    std::shared_ptr<KLWaitingActionController> open(const Json& infos) {
        panel = alloc<KLWaitingActionController>();
        panel->init();
        panel->setOrderInfos(infos);
        push(panel);
        reloads = alloc<WaitingReloads>();
        panel->setWaitingDelegate(reloads);
        settle();
        return panel;
    }
    // May be null when no alert has been shown, so callers test the pointer before they use it.
    std::shared_ptr<KLAlertView> alert() { return KLAlertManager::defaultManager()->currentAlert(); }
    static std::vector<std::string> toasts() { return KLNotifyViewManager::defaultManager()->shownMessages(); }

    std::shared_ptr<KLWaitingActionController> panel;
    std::shared_ptr<WaitingReloads> reloads;
};

// The fee already added is the price less the suggested price. At 40 against 30 it is 10, so the
// button reads "10元" and the chooser both starts at and bottoms out at 11. At 80 the fee is 50 and
// the next step, 51, passes the maximum, so both figures stay at 50. With no fee the recommended 5
// is the start and the minimum 1 the floor.
TEST_F(WaitingActionsTest, TheThanksFeeChooserStartsAboveTheFeeAlreadyAdded) {
    struct Row {
        double price;  // the suggestion is 30
        const char* title;
        long current;
        long lowest;
    };
    // A price that is no amount carries no fee.
    const Row rows[] = {{30, "感谢费", 5, 1}, {40, "10元", 11, 11}, {80, "50元", 50, 50}, {1e308, "感谢费", 5, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.price);
        open(detail(ride({{"price", row.price}, {"suggest_price", 30}}), {{"tip_info", kWaitingActionsTips}}));
        EXPECT_EQ(panel->thanksFeeButton()->titleForState(UIControlStateNormal), row.title);
        panel->addThanksFee();
        settle();
        auto data = panel->thanksFeeChooser()->metaData();
        EXPECT_EQ(data->currentNum(), row.current);
        EXPECT_EQ(data->suggestNum(), row.current);
        EXPECT_EQ(data->minNumberCanSelect(), row.lowest);
        EXPECT_TRUE(panel->thanksFeeField()->isFirstResponder());
        EXPECT_TRUE(waitingActionsLogged("p_rader_addtips_city"));
        // Cancelling has to give up the field's first responder status, which is what kept the
        // chooser up.
        panel->chooseViewDidCancel(panel->thanksFeeChooser());
        EXPECT_FALSE(panel->thanksFeeField()->isFirstResponder());
        // Returns to the root so that the next row's panel is pushed onto the same stack as this
        // one was.
        nav->popToRootViewControllerAnimated(false);
        settle();
    }
    // Checked after all rows: opening and cancelling the chooser must never send a change.
    EXPECT_TRUE(sent("updateBookingRide").empty());
}

TEST_F(WaitingActionsTest, AnAcceptedChangeReloadsARefusedOneLeavesThePanel) {
    answer("updateBookingRide", Json{{"code", 0}});
    open(detail(ride(), {{"tip_info", kWaitingActionsTips}}));
    panel->addThanksFee();
    settle();
    // Confirms without moving the chooser, so the request carries the starting figure, the
    // recommended 5.
    panel->chooseViewDidSelectWithStyle(panel->thanksFeeChooser(), KLSettingChooseView::StyleThanksFee);
    settle();
    auto requests = sent("updateBookingRide");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(param(requests[0], "tip_price"), "5");
    EXPECT_EQ(param(requests[0], "ride_id"), "8812");
    EXPECT_EQ(param(requests[0], "user_cid"), triptest::kMe);
    EXPECT_EQ(reloads->count, 1);
    // Replaces the accepting answer for the same request, so the next change fails with the
    // server's own message, which the toast then repeats.
    refuse("updateBookingRide", 215, "订单状态已变化");
    // Goes straight to the update without the chooser. The count stays at the 1 left by the
    // accepted change.
    panel->updateOrderState(Json{{"tip_price", 6}});
    settle();
    EXPECT_EQ(reloads->count, 1);
    EXPECT_EQ(toasts().back(), "订单状态已变化");
    // The button still shows no fee, although 5 was accepted: its title follows the ride's data,
    // and the counting delegate loads no new ride.
    EXPECT_EQ(panel->thanksFeeButton()->titleForState(UIControlStateNormal), "感谢费");
}

// The server's fee rules may offer only figures below 0: the chooser lands on one, and no fee
// below 0 is sent.
TEST_F(WaitingActionsTest, AFeeBelowZeroIsNotSent) {
    // The server would accept the change, so a request that slipped through would show up in the
    // reload count as well as in the request list.
    answer("updateBookingRide", Json{{"code", 0}});
    open(detail(ride(), {{"tip_info", Json{{"min", -10}, {"max", -1}, {"incrby", 1}, {"recommend_price", -5}}}}));
    panel->addThanksFee();
    settle();
    ASSERT_TRUE(panel->thanksFeeChooser());
    EXPECT_LT(panel->thanksFeeChooser()->currentNum(), 0);
    panel->chooseViewDidSelectWithStyle(panel->thanksFeeChooser(), KLSettingChooseView::StyleThanksFee);
    settle();
    EXPECT_TRUE(sent("updateBookingRide").empty());
    EXPECT_EQ(reloads->count, 0);
}

TEST_F(WaitingActionsTest, TheMultiRideDialogue) {
    answer("updateBookingRide", Json{{"code", 0}});
    open(detail(ride()));
    // Moves the control first and then calls the handler directly, so the handler finds the switch
    // already in its new position, as after a tap.
    auto flip = [&](bool on) {
        panel->multiSwitch()->switchControl()->setOn(on);
        panel->multiSwitch()->switchChanged();
        settle();
    };
    // Only turning the option on asks for confirmation; turning it off while nothing was accepted
    // brings up no alert.
    flip(false);
    EXPECT_FALSE(alert() && alert()->isVisible());
    flip(true);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title().value_or(""), "确认接受”拼车1+1“");
    EXPECT_TRUE(waitingActionsLogged("p_rader_carpool"));
    tap("取消");
    settle();
    // Cancelling must put the switch back, or the panel would show an option the server was never
    // told about. It also makes the next flip a real change from off to on.
    EXPECT_FALSE(panel->multiSwitch()->swithInOn());
    EXPECT_TRUE(sent("updateBookingRide").empty());
    flip(true);
    tap("确认");
    settle();
    auto requests = sent("updateBookingRide");
    // Two flips to on, but one request: only the confirmed one is sent.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(param(requests[0], "multi_ride"), "1");
    EXPECT_EQ(reloads->count, 1);
}

TEST_F(WaitingActionsTest, AFriendGetsTheTripCardThenTheText) {
    // The friend picker is the social feature's: the panel asks for it and is told the choice.
    kelotest::LinkRecorder links;
    // Must be in place before the panel asks for the friend picker, because the recorder supplies
    // that screen and keeps the request for the checks below.
    links.installScreens();
    answer("sendChatMsg", Json{{"code", 0}});
    open(detail(ride()));
    panel->informFriend();
    settle();
    EXPECT_TRUE(waitingActionsLogged("p_rader_noticefriends"));
    ASSERT_EQ(links.friendPickers.size(), 1u);
    EXPECT_FALSE(links.friendPickers.back().selected);
    // The picker request holds its delegate weakly, so it has to be locked before use, and the
    // lock succeeds only while the panel is alive.
    auto told = links.friendPickers.back().delegate.lock();
    ASSERT_TRUE(told);
    EXPECT_EQ(told, std::dynamic_pointer_cast<KLSelectFriendSegmentControllerDelegate>(panel));
    auto presented = std::dynamic_pointer_cast<UINavigationController>(panel->presentedViewController());
    ASSERT_TRUE(presented);
    EXPECT_EQ(presented->topViewController(), links.last());
    ValueDictionary friendInfo{{"cid", Value("5005")}, {"logourl", Value("")}, {"name", Value("小张")}, {"gender", Value(1)}};
    // Plays the picker's part by reporting the choice to the delegate, with the typed text and the
    // friend's record in one dictionary.
    told->selectedFriend(ValueDictionary{{"message", Value("一起走吧")}, {"selectFriendInfo", Value(friendInfo)}});
    settle();
    const auto messages = sent("sendChatMsg");
    // One choice makes two requests, and their order matters: the card, type 8, comes first and
    // the typed text, type 1, second.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(param(messages[0], "msg_type"), "8");
    EXPECT_EQ(param(messages[0], "friend_cid"), "5005");
    // The card travels as JSON text inside the message parameter, so it is parsed again before its
    // fields can be compared.
    const auto card = nlohmann::json::parse(param(messages[0], "message"));
    EXPECT_EQ(card["ride_id"], "8812");
    EXPECT_EQ(card["start_address"], "天安门");
    EXPECT_EQ(card["end_address"], "国贸");
    EXPECT_EQ(param(messages[1], "msg_type"), "1");
    EXPECT_EQ(param(messages[1], "message"), "一起走吧");
    EXPECT_EQ(toasts().back(), "通知拼友成功");
    EXPECT_TRUE(waitingActionsLogged("p_inform_friends_rader"));
}

TEST_F(WaitingActionsTest, AMessageWithoutARecordingRemovesTheNote) {
    answer("updateBookingRide", Json{{"code", 0}});
    answer("removeRideVoiceMessage", Json{{"code", 0}});
    answer("setRideVoiceMessage", Json{{"code", 0}});
    open(detail(ride({{"origin_initiator_comment", "旧留言"}})));
    // Has to exist before the message is delivered, since it can count only the notifications
    // posted while it is listening.
    kelotest::NotificationRecorder notes(kOrderNeedsUpdateNotification);
    // No recording address is given, so the text is saved by one request and the ride's stored
    // voice note is removed by another.
    panel->messageDidFinishedVoiceRecordDurationURL("新留言", std::nullopt, 0, std::nullopt);
    settle();
    auto text = sent("updateBookingRide");
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(param(text[0], "initiator_comment"), "新留言");
    auto removed = sent("removeRideVoiceMessage");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(param(removed[0], "ride_id"), "8812");
    EXPECT_EQ(param(removed[0], "url"), "<none>");
    // Both requests together announce the change once, not once each.
    EXPECT_EQ(notes.count(), 1u);
    // With a recording's address the note is set.
    panel->messageDidFinishedVoiceRecordDurationURL("新留言", std::nullopt, 3, std::string("http://files.kelo.test/v.amr"));
    settle();
    auto set = sent("setRideVoiceMessage");
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(param(set[0], "url"), "http://files.kelo.test/v.amr");
}

// Types 21 and 7 have events of their own; the other types tried, 3, 1 and 22, share the intracity
// one.
TEST_F(WaitingActionsTest, TheSameWayListIsCountedByRideType) {
    struct Row {
        int type;
        const char* event;
    };
    const Row rows[] = {{21, "p_sameway_friends_nearbytravel"},
                        {7, "p_sameway_friends_intercity"},
                        {3, "p_sameway_friends_intracity"},
                        {1, "p_sameway_friends_intracity"},
                        {22, "p_sameway_friends_intracity"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        // Cleared before the panel opens, because the whole event list is compared below: opening
        // must log nothing, and viewing the list exactly one event.
        UsageAnalytics::primary()->clearReports();
        // The pictures of same-way users are supplied because the test needs the same-way view to
        // be there.
        open(detail(ride({{"type", row.type}}), {{"same_way_user_imgs", {"http://img.kelo.test/a.png", "http://img.kelo.test/b.png"}}}));
        ASSERT_TRUE(panel->samewayView());
        panel->viewSameWay();
        settle();
        EXPECT_EQ(UsageAnalytics::primary()->events(), std::vector<std::string>{row.event});
        EXPECT_EQ(nav->topViewController()->className(), "KLSameWayRideListWrapperController");
        nav->popToRootViewControllerAnimated(false);
        settle();
    }
    // Without a ride nothing opens and nothing is counted.
    UsageAnalytics::primary()->clearReports();
    // A reply with a code but no ride: the call must return quietly and leave the panel on top of
    // the stack.
    open(Json{{"code", 0}});
    panel->viewSameWay();
    settle();
    EXPECT_TRUE(UsageAnalytics::primary()->events().empty());
    EXPECT_EQ(nav->topViewController(), panel);
}

}  // namespace
