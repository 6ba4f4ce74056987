// Invitations: the bar under another user's order (height and button by the order and my ride,
// its three actions), the driver card, and the invite screen (its text, the send rule, my
// ride's summary, the 1+1 switch answered or refused, the two messages in order).

#include "matching/KLInviteDriverController.h"

#include "booking/KLProxyChooseController.h"
#include "core/model/MultiRideEntity.h"
#include "core/model/RideEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/util/ApplicationUtils.h"
#include "matching/KLInviteDriverView.h"
#include "matching/KLOrderAddressView.h"
#include "matching/MatchingTest_test.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "shell/links/KLOrderEntry.h"
#include "tests/support/NotificationRecorder.h"
#include "ui/KLBarButtonItem.h"
#include "ui/overlays/KLActionSheetController.h"
#include "ui/text/KLTextInputView.h"

namespace {

// Every place shares the same coordinates, sent as strings, so the tests tell places apart by name
// alone.
Json invitePlace(const std::string& name) {
    return {{"latitude", "39.98"}, {"longitude", "116.31"}, {"short_address", name}, {"long_address", "北京" + name}};
}

// An order a driver serves, as the order screen hands it to the bar.
Json inviteServedRide(long type, const std::string& status, long join, bool multi) {
    // The driver d-3 and the passenger p-5 both differ from the signed-in p-1, so this is another
    // user's order. Chat checks look for d-3 and 501, and the invite text looks for the
    // passenger's name.
    Json ride = {{"id", 501},
                 {"type", type},
                 {"status", status},
                 {"multi_ride_join", join},
                 {"plan_start_time", "20160728083000"},
                 {"from_poi", invitePlace("中关村")},
                 {"to_poi", invitePlace("国贸")},
                 {"passenger_user_info", {{"cid", "p-5"}, {"name", "李四"}}},
                 {"driver_user_info",
                  {{"cid", "d-3"}, {"name", "张师傅"}, {"gender", "1"}, {"phone", "13800000003"}, {"logourl", "http://img.test/d3.png"},
                   {"driverinfo", {{"cartypename", "丰田卡罗拉"}, {"carplate", "京B67890"}, {"carcolor", "3"}}}}}};
    // The presence of this key marks an order as 1+1; an empty object is enough, as the tests only
    // ask whether the field is set.
    if (multi) ride["mride_price_info"] = Json::object();
    return ride;
}

// The id 9000000001 is above 2^32 (4294967296), so an id cut to 32 bits would show up in the trip
// id and ride_id checks further down.
Json inviteMyRide(long type = 3) {
    return {{"id", 9000000001LL}, {"type", type}, {"plan_start_time", "20160728080000"}, {"time_type", 1},
            {"from_poi", invitePlace("五道口")}, {"to_poi", invitePlace("大望路")}, {"fate_score", 3}};
}

// Takes JSON objects only, since the dictionary is dereferenced without a test.
ValueDictionary inviteDictionary(const Json& json) { return *Value::fromJson(json).dictionary(); }

// Signs in as passenger p-1 with a navigation stack on screen. bar() hosts the bar inside whatever
// screen is on top, while inviteScreen() pushes a screen of its own, so a test that loops has to
// undo its navigation before the next round.
class InvitationsTest : public matchingtest::MatchingTest {
protected:
    void SetUp() override {
        MatchingTest::SetUp();
        login("p-1", "tok-p1");
        auto me = std::make_shared<UserInfoEntity>();
        me->cid = "p-1";
        GlobalObj::setUserInfoEntity(me);
        // Role 1 is the passenger and 2 the driver, as the cases below use them. A test that needs
        // the driver writes 2 before it builds its bar.
        NSUserDefaults::standardUserDefaults()->setInteger(1, "role_type");
        nav = showNavigation();
    }
    // Leaving out fromRide passes a null Json, which is not an object, so setFromRide is never
    // called and the bar stands for a user without a ride of their own. The rides are set before
    // this helper asks for the view.
    std::shared_ptr<KLInviteDriverBottomController> bar(const Json& ride, const Json& fromRide = Json()) {
        auto bottom = alloc<KLInviteDriverBottomController>();
        bottom->init();
        bottom->setRide(inviteDictionary(ride));
        if (fromRide.is_object()) bottom->setFromRide(inviteDictionary(fromRide));
        auto host = nav->topViewController();
        host->view()->addSubview(bottom->view());
        host->addChildViewController(bottom);
        ui.settle();
        return bottom;
    }
    // Both rides go in before the push, so the screen has them by the time it is shown.
    std::shared_ptr<KLInviteDriverController> inviteScreen(const Json& driverRide, const Json& myRide) {
        auto screen = alloc<KLInviteDriverController>();
        screen->init();
        screen->setRideEntity(RideEntity::fromDictionary(driverRide));
        screen->setMyRideEntity(RideEntity::fromDictionary(myRide));
        push(nav, screen);
        return screen;
    }
    std::shared_ptr<UINavigationController> nav;
};

TEST_F(InvitationsTest, TheBarsHeightAndButtonFollowTheOrderAndMyRide) {
    // The bar is 163 high with its button and 105 without, and a hidden button has an empty title.
    // With my ride, the join flag alone is not enough: the type 2 order has join 1 but no 1+1 mark
    // and stays at 105, while the type 3 order with both gets "捎上我". The intercity order shows its
    // button even with join 0. Without my ride, the same new order changes only its title with the
    // role.
    struct Case {
        const char* what;
        Json ride;
        bool withMine;
        bool driverRole;
        CGFloat height;
        std::string title;
        bool hidden;
    } cases[] = {
        {"intercity, with mine", inviteServedRide(7, "replied", 0, true), true, false, 163, "邀请车主接单", false},
        {"1+1 joinable, with mine", inviteServedRide(3, "replied", 1, true), true, false, 163, "捎上我", false},
        {"1+1 not joinable, with mine", inviteServedRide(3, "replied", 0, true), true, false, 105, "", true},
        {"same-city plain, with mine", inviteServedRide(2, "replied", 1, false), true, false, 105, "", true},
        {"new, passenger", inviteServedRide(3, "new", 0, false), false, false, 163, "邀请车主接单", false},
        {"new, driver", inviteServedRide(3, "new", 0, false), false, true, 163, "联系车主", false},
        {"joinable, passenger", inviteServedRide(1, "replied", 1, false), false, false, 163, "邀请车主接单", false},
        {"tourism replied", inviteServedRide(21, "replied", 0, false), false, false, 163, "邀请车主接单", false},
        {"same-city replied", inviteServedRide(3, "replied", 0, false), false, false, 105, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The role is stored before the bar is built, and written for every case, so a driver case
        // does not leak into the passenger case after it.
        NSUserDefaults::standardUserDefaults()->setInteger(c.driverRole ? 2 : 1, "role_type");
        auto bottom = bar(c.ride, c.withMine ? inviteMyRide() : Json());
        // The height is optional, so it is asserted to exist before it is dereferenced.
        ASSERT_TRUE(bottom->barHeight());
        EXPECT_EQ(*bottom->barHeight(), c.height);
        EXPECT_EQ(bottom->view()->frame().size.height, c.height);
        auto button = bottom->driverView()->intviteDriverBtn();
        EXPECT_EQ(button->titleForState(UIControlStateNormal), c.title);
        // The highlighted title is checked too, so that pressing the button does not change its
        // words.
        EXPECT_EQ(button->titleForState(UIControlStateHighlighted), c.title);
        EXPECT_EQ(button->isHidden(), c.hidden);
        EXPECT_FALSE(bottom->view()->clipsToBounds());
        // All cases share one host screen. Taking out both the view and the child controller keeps
        // an earlier bar from staying under the next one.
        bottom->view()->removeFromSuperview();
        bottom->removeFromParentViewController();
    }
}

TEST_F(InvitationsTest, TheCardShowsTheDriverAndItsCar) {
    auto bottom = bar(inviteServedRide(3, "new", 0, false));
    auto card = bottom->driverView();
    EXPECT_EQ(card->nameLabel()->text(), "张师傅");
    // The expected text is built with the same helpers, so this pins the layout "type [plate]
    // colour" rather than the helpers' own output. The order carries the colour as the string "3",
    // which has to arrive as the number 3.
    EXPECT_EQ(card->carInfoLabel()->text(), "丰田卡罗拉 [" + ApplicationUtils::formatCarNumber("京B67890") + "] " +
                                                ApplicationUtils::getColorWithNum(3));
    EXPECT_TRUE(card->callPhoneBtn()->isEnabled());
    // The order has no voice note, so the mark starts hidden.
    EXPECT_TRUE(card->iconImageView()->isHidden());
    EXPECT_EQ(card->photoImageView()->layer()->borderWidth(), 2);
    EXPECT_TRUE(card->intviteDriverBtn()->backgroundImageForState(UIControlStateNormal));
    // The two backgrounds must differ, or a disabled button would look like an enabled one.
    EXPECT_NE(card->intviteDriverBtn()->backgroundImageForState(UIControlStateNormal),
              card->intviteDriverBtn()->backgroundImageForState(UIControlStateDisabled));

    // Colour numbers outside the table read "其他"; no phone disables the call; a voice note
    // with an address shows its mark.
    struct Case {
        // The rows run in order on one card and their order matters: the last row passes no note
        // and expects the mark that the row before it switched on. An empty plate drops the
        // brackets as well, giving "车 其他" and not "车 [] 其他". A note with an empty url counts as no
        // note for the mark.
        std::int64_t colour;
        std::string plate;
        std::string phone;
        Json voice;
        std::string car;
        bool callable;
        bool voiceMark;
    } cases[] = {
        {0, "", "", Json::object(), "车 其他", false, false},
        {5, "京A1", "138", {{"url", ""}}, "车 [京A1] 其他", true, false},
        {12, "", "138", {{"url", "http://v.test/1.amr"}}, "车 其他", true, true},
        {-1, "", "138", Json(), "车 其他", true, true},  // no note given: the mark stays as it was
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour);
        card->configWithAvatarUrlGenderNamePhoneCarTypeNameCarPlateCarColorVoiceMsg("", 2, "司机", c.phone, "车", c.plate, c.colour, c.voice);
        EXPECT_EQ(card->carInfoLabel()->text(), c.car);
        EXPECT_EQ(card->callPhoneBtn()->isEnabled(), c.callable);
        EXPECT_EQ(card->iconImageView()->isHidden(), !c.voiceMark);
    }
    // The last row left the phone "138" on the card, so there is a number to call when the prompt
    // is expected.
    card->callPhoneToDriver();
    ui.settle();
    EXPECT_TRUE(shows("打电话"));
}

TEST_F(InvitationsTest, WithoutMyRideAPassengerBooksTheSameTrip) {
    // Both rows use an order of type 21, so the booking type is decided by the tourism part and
    // not by the order's own type: with a return time it is 21, without a tourism part it falls to
    // 3.
    struct Case {
        const char* what;
        Json tourism;
        long type;
    } cases[] = {
        {"a tourism order with a return time", {{"plan_return_time", "20160729180000"}}, 21},
        {"no tourism part", Json(), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json ride = inviteServedRide(21, "new", 0, false);
        if (!c.tourism.is_null()) ride["tourism_info"] = c.tourism;
        auto bottom = bar(ride);
        // Earlier reports are dropped so that the event list compared below holds just what this
        // one press sends.
        UsageAnalytics::primary()->clearReports();
        bottom->inviteDriver();
        ui.settle();
        auto host = std::dynamic_pointer_cast<KLProxyChooseController>(nav->topViewController());
        ASSERT_TRUE(host);
        EXPECT_EQ(host->type(), c.type);
        // Only the type 3 booking is handed a ride marked 1+1; the tourism one must come without
        // the mark.
        EXPECT_EQ(static_cast<bool>(host->sameRideEntity()->mride_price_info), c.type == 3);
        EXPECT_EQ(UsageAnalytics::primary()->events(), std::vector<std::string>{"p_nearby_outside_invite_passenger"});
        // bar() attaches to the top screen, so the booking screen has to be gone before the next
        // case builds its bar.
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
        bottom->view()->removeFromSuperview();
        bottom->removeFromParentViewController();
    }
}

TEST_F(InvitationsTest, ChatNamesTheTripAndTheOrderAndADriverChatsInsteadOfInviting) {
    // The chat is the chat feature's screen: what the bar asks of it.
    kelotest::LinkRecorder links;
    // The recorder's screens must be in place before the bar opens a chat; the checks then read
    // the recorded arguments instead of a real chat screen.
    links.installScreens();
    NSUserDefaults::standardUserDefaults()->setInteger(2, "role_type");
    auto bottom = bar(inviteServedRide(3, "new", 0, false));
    // A driver without a ride of their own gets a chat from the invite action, so no booking
    // screen may appear here.
    bottom->inviteDriver();
    ui.settle();
    ASSERT_EQ(links.chats.size(), 1u);
    EXPECT_EQ(nav->topViewController(), links.last());
    EXPECT_EQ(links.chats.back().otherCid, "d-3");
    EXPECT_EQ(links.chats.back().otherAvatar, "http://img.test/d3.png");
    // With no ride of mine both ids name the order, 501. Once my ride is given, the first becomes
    // 9000000001 and the inserted one stays 501.
    EXPECT_EQ(links.chats.back().tripId, "501");
    EXPECT_EQ(links.chats.back().tripIdInserted, "501");
    nav->popToRootViewControllerAnimated(false);
    ui.settle();

    // With my ride the chat is about my ride; inviting opens the invite screen for any role.
    auto withMine = bar(inviteServedRide(3, "replied", 1, true), inviteMyRide());
    withMine->chatWithDriver();
    ui.settle();
    ASSERT_EQ(links.chats.size(), 2u);
    EXPECT_EQ(nav->topViewController(), links.last());
    EXPECT_EQ(links.chats.back().tripId, "9000000001");
    // The score 3 comes from my ride; the order carries none.
    EXPECT_EQ(links.chats.back().fateScore, 3);
    EXPECT_EQ(links.chats.back().tripIdInserted, "501");
    nav->popToRootViewControllerAnimated(false);
    ui.settle();
    withMine->inviteDriver();
    ui.settle();
    // The role is still the driver's here, yet a ride of mine leads to the invite screen. It is
    // presented inside its own navigation controller, not pushed, so it is looked for as the
    // presented controller.
    auto presented = std::dynamic_pointer_cast<UINavigationController>(nav->presentedViewController());
    ASSERT_TRUE(presented);
    EXPECT_TRUE(std::dynamic_pointer_cast<KLInviteDriverController>(presented->topViewController()));
}

TEST_F(InvitationsTest, TheInviteScreenSummarisesMyRideAndGuardsTheMessage) {
    auto screen = inviteScreen(inviteServedRide(3, "replied", 1, true), inviteMyRide());
    EXPECT_EQ(screen->title(), "邀请车主接单");
    // The default text names 李四, the passenger the driver already serves, and not the driver the
    // message goes to.
    EXPECT_EQ(screen->textInputView()->text(), "您好，我的行程与您已接李四的行程顺路，是否愿意接上我？");
    EXPECT_EQ(screen->textInputView()->maxTextNumber(), 200);
    EXPECT_TRUE(screen->sendBtn()->isEnabled());
    EXPECT_EQ(screen->startTimeLabel()->text(), ApplicationUtils::staticDateFormatWithTimeString("20160728080000"));
    EXPECT_FALSE(screen->timeTypeImageView()->isHidden());
    EXPECT_EQ(screen->addressView()->startAddressLabel()->text(), "五道口");
    // The second sentence, on 1+1 by default, appears because the driver's order is 1+1 and my
    // type 3 ride is not yet. That is the same pair for which sending asks for the switch.
    EXPECT_EQ(screen->extraDescriptionLabel()->text(),
              "发送邀请后，您的订单信息将会通知给车主，车主可自行决定是否同时把您接上。一旦邀请发送，您的本次行程将会由系统默认接受拼车“1+1”。");
    EXPECT_FALSE(screen->rideTypeTagImageView()->image());

    // Emptying disables "发送", one character enables it, 201 disable it again.
    for (const auto& [message, enabled] : std::vector<std::pair<std::string, bool>>{
             {"", false}, {"好", true}, {std::string(200, 'a'), true}, {std::string(201, 'a'), false}}) {
        screen->textInputView()->setText(message);
        // The test makes the delegate call itself, so the check does not depend on setText
        // reporting a change made in code. The limit is inclusive: 200 characters can be sent, 201
        // cannot.
        screen->textViewDidChange(screen->textInputView()->textInputView());
        EXPECT_EQ(screen->sendBtn()->isEnabled(), enabled) << message.size();
    }

    // The ride tag by my ride's kind.
    Json multi = inviteMyRide();
    multi["mride_price_info"] = Json::object();
    Json roundTrip = inviteMyRide(21);
    roundTrip["tourism_info"] = {{"plan_return_time", "20160729180000"}};
    Json parcel = inviteMyRide(7);
    parcel["pkg_info"] = Json::object();
    // Type 7 appears twice to show that the parcel part, and not the type, brings
    // "icon_transport"; a null tag means no image.
    struct Case {
        Json ride;
        const char* tag;
    } cases[] = {{multi, "icon_list_1+1"}, {roundTrip, "icon_round_trip"}, {parcel, "icon_transport"}, {inviteMyRide(7), nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag ? c.tag : "none");
        // The same screen is configured again for each row, so the last row also proves that the
        // tag left by the parcel ride is cleared.
        screen->configWithMyRideEntity(RideEntity::fromDictionary(c.ride));
        EXPECT_EQ(screen->rideTypeTagImageView()->image(), c.tag ? UIImage::imageNamed(c.tag) : nullptr);
        // None of these rides gets the 1+1 sentence: the first is 1+1 already and the others are
        // not of type 3.
        EXPECT_EQ(screen->extraDescriptionLabel()->text(), "发送邀请后，您的订单信息将会通知给车主，车主可自行决定是否同时把您接上。");
    }
}

TEST_F(InvitationsTest, SendingSwitchesMyRideToOnePlusOneFirstOnlyWhenTheDriversIs) {
    answer("V3/Chat/sendChatMsg", R"({"code":0,"message":"","create_time":"20160727164200"})");
    // The rows cover the four outcomes. A switch is asked for only when the driver's order is 1+1
    // and mine is not. A refusal leaves my ride unmarked and shows the server's words, but does
    // not hold back the messages.
    struct Case {
        const char* what;
        bool driverMulti;
        bool mineMulti;
        std::optional<std::string> switchReply;  // none: no switch expected
        bool markedAfter;
        std::optional<std::string> toast;
    } cases[] = {
        {"the switch answered", true, false, std::string(R"({"code":0,"message":""})"), true, std::nullopt},
        {"the switch refused", true, false, std::string(R"({"code":215,"message":"行程已被接单"})"), false, std::string("行程已被接单")},
        {"both 1+1", true, true, std::nullopt, true, std::nullopt},
        {"the driver's plain", false, false, std::nullopt, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from a clean network keeps the requests of earlier cases out of the counts, and
        // it drops the prepared answers too, so they are given again right after.
        net().reset();
        net().install();
        answer("V3/Chat/sendChatMsg", R"({"code":0,"message":"","create_time":"20160727164200"})");
        if (c.switchReply) answer("/BookingPassenger/updateBookingRide", *c.switchReply);
        Json my = inviteMyRide();
        if (c.mineMulti) my["mride_price_info"] = Json::object();
        auto screen = inviteScreen(inviteServedRide(3, "replied", 1, c.driverMulti), my);
        // The recorder is made before the press so that a notification sent while the switch is
        // handled is counted.
        kelotest::NotificationRecorder updates(kOrderNeedsUpdateNotification);
        // Toasts pile up across cases. The count taken here is the index of the first new one,
        // which is read after sending.
        const std::size_t toastCount = toasts().size();
        screen->textInputView()->setText("带上我吧");
        screen->clickInviteDriver();
        settle();
        ui.settle();
        const auto switches = sent("/BookingPassenger/updateBookingRide");
        ASSERT_EQ(switches.size(), c.switchReply ? 1u : 0u);
        if (c.switchReply) {
            // The switch is asked for my ride, 9000000001, on behalf of the signed-in user, and
            // never for the driver's order 501.
            EXPECT_EQ(text(switches[0]["ride_id"]), "9000000001");
            EXPECT_EQ(text(switches[0]["multi_ride"]), "1");
            EXPECT_EQ(text(switches[0]["user_cid"]), "p-1");
        }
        // In the row where both are 1+1 the mark was there from the start, so it is expected
        // although no switch was sent.
        EXPECT_EQ(static_cast<bool>(screen->myRideEntity()->mride_price_info), c.markedAfter);
        // The update is announced just for a switch that succeeded: a refused one has a reply but
        // no mark, and a ride that was 1+1 already has the mark but no reply, so both expect 0.
        EXPECT_EQ(updates.count(), c.switchReply && c.markedAfter ? 1u : 0u);
        if (c.toast) {
            ASSERT_GT(toasts().size(), toastCount);
            EXPECT_EQ(toasts()[toastCount], *c.toast);
        }
        const auto messages = sent("V3/Chat/sendChatMsg");
        // Two messages go out in every row, whatever became of the switch. Their order counts:
        // first the trip card, then the typed words.
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(text(messages[0]["msg_type"]), "8");
        // The text of a type 8 message is itself JSON and is parsed once more. Its ids are
        // strings, with my ride as ride_id and the driver's order as insert_ride_id.
        const Json card = Json::parse(text(messages[0]["message"]));
        EXPECT_EQ(card["ride_id"], "9000000001");
        EXPECT_EQ(card["insert_ride_id"], "501");
        EXPECT_EQ(text(messages[1]["msg_type"]), "1");
        EXPECT_EQ(text(messages[1]["message"]), "带上我吧");
        EXPECT_EQ(text(messages[1]["friend_cid"]), "d-3");
        // Leaves the invite screen so that the next case pushes its own from the root.
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
    }
}

}  // namespace
