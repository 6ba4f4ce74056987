// The booking host and its presenters: which form and presenter each ride type gets, the
// titles and rule buttons, and the road every presenter shares (price, booking with its three
// special codes, the order entry, the commute person count, the voice note).

#include <algorithm>
#include <typeinfo>

#include "booking/BookingTest_test.h"
#include "booking/KLBaseBookProxy.h"
#include "booking/KLBookRequest.h"
#include "booking/KLCityBookFormController.h"
#include "booking/KLInterCityController.h"
#include "booking/KLInterCityProxy.h"
#include "booking/KLPersonCountView.h"
#include "booking/KLFunctionView.h"
#include "booking/KLPriceView.h"
#include "booking/KLProxyChooseController.h"
#include "booking/KLSameCityController.h"
#include "booking/KLSameCityOnWorkProxy.h"
#include "booking/KLSameCityProxy.h"
#include "booking/KLTourismController.h"
#include "booking/KLTourismProxy.h"
#include "booking/KLTransportController.h"
#include "booking/KLTransportProxy.h"
#include "booking/KLUserDefaults.h"
#include "chat/session/KLChatFriendSession.h"
#include "core/model/RideEntity.h"
#include "shell/links/KLOrderEntry.h"
#include "shell/links/LinkRecorder_test.h"
#include "shell/session/KLCheckCodeController.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace bookingtest {
namespace {

// Tests either open a host on the navigation stack and take its presenter with presenterOf, where
// screens are pushed or popped, or make a bare one with presenter, where the requests are enough.
// Replies come from answer and what went out is read back with sent, whose lists grow through a
// test, so later steps count from the earlier ones.
class PresentersTest : public BookingStackTest {
protected:
    void SetUp() override {
        BookingStackTest::SetUp();
        links.installOrderEntry();
    }
    kelotest::LinkRecorder links;
    // Type and rides are handed over before init() and the push, so they are in place whichever of
    // the two builds the form. The push is not animated, and settling finishes the layout before
    // the form is looked at.
    std::shared_ptr<KLProxyChooseController> openHost(long type, const std::shared_ptr<RideEntity>& rebook = nullptr,
                                                      const std::shared_ptr<RideEntity>& invite = nullptr) {
        auto host = alloc<KLProxyChooseController>();
        host->setType(type);
        host->setRebookRideEntity(rebook);
        host->setSameRideEntity(invite);
        host->init();
        root->pushViewController(host, false);
        ui.settle();
        return host;
    }
    // The forms share no common way to their presenter, so the known kinds are tried in turn.
    // Same-city and intercity forms both go through the city form. A host without a form fails all
    // the casts and ends in nullptr.
    static KLBaseBookProxyRef presenterOf(const std::shared_ptr<KLProxyChooseController>& host) {
        auto form = host->form();
        if (auto city = std::dynamic_pointer_cast<KLCityBookFormController>(form)) {
            return std::dynamic_pointer_cast<KLBaseBookProxy>(city->proxy());
        }
        if (auto goods = std::dynamic_pointer_cast<KLTransportController>(form)) {
            return std::dynamic_pointer_cast<KLBaseBookProxy>(goods->proxy());
        }
        if (auto tourism = std::dynamic_pointer_cast<KLTourismController>(form)) {
            return std::dynamic_pointer_cast<KLBaseBookProxy>(tourism->proxy());
        }
        return nullptr;
    }
    // The short name and the full address differ, so a mix-up of the two would show.
    static KLLocationRef place(double lat, double lon, const std::string& name) {
        auto location = KLLocation::initWithCoordinate({lat, lon});
        location->setShort_address(name);
        location->setAddress("北京市" + name);
        location->setBaiduCityId(2037);
        return location;
    }
    // A complete booking with both ends, a start time and a suggested price. Tests take away or
    // change the one part they are about.
    static KLBookInfoRef booking(std::int64_t rideType, std::int64_t persons = 2) {
        auto info = alloc<KLBookInfo>();
        info->startLocation = place(39.916357, 116.404, "天安门广场");
        info->endLocation = place(39.917261, 116.440307, "国贸大厦");
        info->personCount = persons;
        info->rideType = rideType;
        info->planStartTime = "20160727120000";
        info->suggestPrice = 25;
        return info;
    }
    static KLBaseBookProxyRef presenter(std::int64_t rideType) {
        return KLBaseBookProxy::proxyWithRideType(rideType, nullptr);
    }
    // The ride of a successful booking reply. Its id comes back as the string 100001 in the order
    // entry.
    static nlohmann::json bookedRide() {
        return {{"id", 100001},
                {"plan_start_time", "20160727120000"},
                {"from_poi", {{"short_address", "天安门广场"}}},
                {"to_poi", {{"short_address", "国贸大厦"}}}};
    }
    std::shared_ptr<UIViewController> top() const { return root->viewControllers().back(); }

};

TEST_F(PresentersTest, TheFactoryMakesOnePresenterPerRideType) {
    struct Case {
        std::int64_t rideType;
        const std::type_info* kind;  // nullptr: no presenter
    } cases[] = {
        {1, &typeid(KLSameCityOnWorkProxy)}, {2, &typeid(KLSameCityOffWorkProxy)}, {3, &typeid(KLSameCityOtherProxy)},
        {7, &typeid(KLInterCityProxy)},      {21, &typeid(KLTourismProxy)},        {22, &typeid(KLTransportProxy)},
        {4, nullptr},                        {0, nullptr},                         {99, nullptr},
    };
    for (const auto& c : cases) {
        // An unknown type gives a null presenter, not a default one, so callers have to check.
        // Type 4 is among them although the host has a title for it.
        auto made = presenter(c.rideType);
        if (!c.kind) {
            EXPECT_EQ(made, nullptr) << c.rideType;
            continue;
        }
        ASSERT_TRUE(made) << c.rideType;
        // typeid compares the exact class. A cast would also accept a subclass and could hide a
        // wrong choice among the related same-city presenters.
        EXPECT_EQ(typeid(*made), *c.kind) << c.rideType;
        EXPECT_EQ(made->rideType(), c.rideType);
    }
}

TEST_F(PresentersTest, TheHostTitlesEmbedsAndLabelsByType) {
    // The package information makes this a goods ride; its type is 3, the same as that of the
    // plain ride below.
    auto goodsRide = RideEntity::fromJSONString(R"({"id": 7, "type": 3, "pkg_info": {"pkg_desc": "钥匙"}})");
    auto plainRide = RideEntity::fromJSONString(R"({"id": 8, "type": 3, "plan_start_time": "20160727180000"})");
    auto driverRide = RideEntity::fromJSONString(R"({"id": 9, "type": 3, "driver_user_info": {"cid": "d1", "name": "老李"}})");
    // The rows show which rule wins. A rebooking or an invitation replaces the title of the type,
    // and a rebooked ride with package information gets the goods form even under type 3. The
    // goods form also brings its own rule button, and without a form there is none.
    struct Case {
        const char* what;
        long type;
        std::shared_ptr<RideEntity> rebook, invite;
        std::string title;
        const std::type_info* form;  // nullptr: none
        long ruleButton;
        const std::type_info* presenterKind;
    } cases[] = {
        {"to work", 1, nullptr, nullptr, "上班约车", &typeid(KLSameCityController), KLProxyChooseController::kFareRuleButton,
         &typeid(KLSameCityOnWorkProxy)},
        {"from work", 2, nullptr, nullptr, "下班约车", &typeid(KLSameCityController), KLProxyChooseController::kFareRuleButton,
         &typeid(KLSameCityOffWorkProxy)},
        {"other", 3, nullptr, nullptr, "其他预约", &typeid(KLSameCityController), KLProxyChooseController::kFareRuleButton,
         &typeid(KLSameCityOtherProxy)},
        {"intercity", 7, nullptr, nullptr, "城际约车", &typeid(KLInterCityController), KLProxyChooseController::kFareRuleButton,
         &typeid(KLInterCityProxy)},
        {"tourism", 21, nullptr, nullptr, "周边游约车", &typeid(KLTourismController), KLProxyChooseController::kFareRuleButton,
         &typeid(KLTourismProxy)},
        {"goods", 22, nullptr, nullptr, "物急送", &typeid(KLTransportController), KLProxyChooseController::kGoodsRuleButton,
         &typeid(KLTransportProxy)},
        {"a rebooked goods ride", 3, goodsRide, nullptr, "重新预约", &typeid(KLTransportController),
         KLProxyChooseController::kGoodsRuleButton, &typeid(KLTransportProxy)},
        {"a rebooked ride", 3, plainRide, nullptr, "重新预约", &typeid(KLSameCityController),
         KLProxyChooseController::kFareRuleButton, &typeid(KLSameCityOtherProxy)},
        {"an invitation", 3, nullptr, driverRide, "邀请老李接单", &typeid(KLSameCityController),
         KLProxyChooseController::kFareRuleButton, &typeid(KLSameCityOtherProxy)},
        {"type 4: a title, no form", 4, nullptr, nullptr, "上班约车", nullptr, KLProxyChooseController::kNoRuleButton, nullptr},
        {"unknown", 99, nullptr, nullptr, "", nullptr, KLProxyChooseController::kNoRuleButton, nullptr},
    };
    for (const auto& c : cases) {
        auto host = openHost(c.type, c.rebook, c.invite);
        EXPECT_EQ(host->title(), c.title) << c.what;
        EXPECT_EQ(host->navigationItemType(), c.ruleButton) << c.what;
        auto form = host->form();
        if (!c.form) {
            EXPECT_EQ(form, nullptr) << c.what;
        } else {
            ASSERT_TRUE(form) << c.what;
            EXPECT_EQ(typeid(*form), *c.form) << c.what;
            auto made = presenterOf(host);
            ASSERT_TRUE(made) << c.what;
            EXPECT_EQ(typeid(*made), *c.presenterKind) << c.what;
            // A bare goods presenter from the factory has type 22, but for the rebooked goods ride
            // it has to report 3, so the class of the presenter does not tell the ride type.
            EXPECT_EQ(made->rideType(), c.type) << c.what << ": a goods form keeps the host's type";
            // The presenter is tied to the host and not to the embedded form.
            EXPECT_EQ(made->relatedController(), host) << c.what;
        }
        // Back to the first screen, so that the next row's host is the only one on the stack.
        root->popToRootViewControllerAnimated(false);
        ui.settle();
    }
}

// Inviting a driver fills the same-city form apart from a rebooking of the same ride: one
// person of at most three, 1+1 on and locked, no thanks fee, no message, no friend notice.
TEST_F(PresentersTest, AnInvitationFillsTheFormForOnePersonWithoutFeeOrNotice) {
    // One ride serves both rows, so the differences come from the way it is passed in. The
    // rebooking's fee of 5 is the price of 30.00 less the suggested 25.00. The invitation must
    // drop that fee, the two persons and the comment, though the ride has all three.
    const char* kRide = R"({"id": 9, "type": 3, "price": "30.00", "suggest_price": "25.00", "person_num": 2,
        "origin_initiator_comment": "老地方见", "plan_start_time": "20990101080000", "time_type": 1,
        "from_poi": {"short_address": "天安门广场", "lat": "39.916357", "lng": "116.404"},
        "to_poi": {"short_address": "国贸大厦", "lat": "39.917261", "lng": "116.440307"},
        "driver_user_info": {"cid": "d1", "name": "老李"}})";
    struct Case {
        const char* what;
        bool invite;
        long persons;
        std::int64_t mostPersons;
        bool multiRide;
        bool multiRideLocked;
        float fee;
        std::string comment;
        bool notifyEnabled;
    } const cases[] = {
        {"an invitation", true, 1, 3, true, true, 0, "", false},
        {"a rebooking", false, 2, KLPersonCountView::kDefaultMaxPersonCount, false, false, 5, "老地方见", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ride = RideEntity::fromJSONString(kRide);
        ASSERT_TRUE(ride);
        // The ride goes in either as the rebooked one or as the invited one, never as both.
        auto host = openHost(3, c.invite ? nullptr : ride, c.invite ? ride : nullptr);
        auto form = std::dynamic_pointer_cast<KLCityBookFormController>(host->form());
        ASSERT_TRUE(form);
        auto persons = form->personCountView();
        EXPECT_EQ(persons->personCount(), c.persons);
        EXPECT_EQ(persons->isMultiRide(), c.multiRide);
        EXPECT_EQ(!persons->multiRideButtonEnable(), c.multiRideLocked);
        EXPECT_EQ(form->priceView()->thanksfee(), c.fee);
        // The placeholder keeps a missing comment apart from an empty one: the invitation must set
        // an empty text.
        EXPECT_EQ(form->functionView()->initiatorComment().value_or("<none>"), c.comment);
        ASSERT_TRUE(form->functionView()->notiBtn());
        EXPECT_EQ(form->functionView()->notiBtn()->enable(), c.notifyEnabled);
        const auto& friendDic = form->functionView()->informFriendDic();
        // An invitation already knows its friend, the driver, so the notice is filled in and its
        // button locked. The insertID is the id of the ride to join, and p_notifyFriendWithDict
        // later puts it into the trip card.
        EXPECT_EQ(friendDic.has_value(), c.invite);
        if (c.invite && friendDic) {
            EXPECT_EQ((*friendDic)["insertID"].stringValue().value_or(""), "9");
            EXPECT_EQ((*friendDic)["message"].stringValue().value_or(""), "你好，我的行程与您非常顺路，是否可以捎上我？");
        }
        // The chooser the user opens offers no more than the limit.
        EXPECT_EQ(persons->personChooseButton->currentTitle(), std::to_string(c.persons) + "人");
        // The limit is checked in the opened chooser, since the count on the button would look
        // right even if the limit had been lost on the way.
        persons->personAction();
        ui.settle();
        ASSERT_TRUE(persons->personCountPicker());
        ASSERT_TRUE(persons->personCountPicker()->metaData());
        EXPECT_EQ(persons->personCountPicker()->metaData()->maxNum(), c.mostPersons);
        // The chooser is closed before the host is popped, so that it does not stay up into the
        // next row.
        persons->hidePersonPickerTF()->resignFirstResponder();
        ui.settle();
        root->popToRootViewControllerAnimated(false);
        ui.settle();
    }
}

TEST_F(PresentersTest, TheEmbeddedFormFillsTheHostBelowItsBar) {
    // The four types cover the four forms: same city, intercity, tourism and goods.
    for (long type : {3L, 7L, 21L, 22L}) {
        auto host = openHost(type);
        auto form = std::dynamic_pointer_cast<KLBaseController>(host->form());
        ASSERT_TRUE(form) << type;
        auto content = host->contentView();
        // Converting to nullptr gives window coordinates, which makes the areas of host and form
        // comparable although they lie at different depths of the view tree.
        const CGRect hostArea = content->convertRectToView(content->bounds(), nullptr);
        auto formContent = form->contentView();
        const CGRect formArea = formContent->convertRectToView(formContent->bounds(), nullptr);
        EXPECT_DOUBLE_EQ(formArea.origin.y, hostArea.origin.y) << type;
        EXPECT_DOUBLE_EQ(CGRectGetMaxY(formArea), 667) << type << ": down to the bottom of the screen";
        root->popToRootViewControllerAnimated(false);
        ui.settle();
    }
}

// The price panel and "确认预约" stand over the white bottom panel in the form's content view,
// not in it: while the panel hides (no price asked yet, or a price prepared without both ends)
// the button is still there to tap.
TEST_F(PresentersTest, TheConfirmButtonStaysWhileTheBottomPanelHides) {
    // These are the types that use the city form; goods and tourism have forms of their own.
    for (long type : {1L, 2L, 3L, 7L}) {
        SCOPED_TRACE(type);
        auto host = openHost(type);
        auto form = std::dynamic_pointer_cast<KLCityBookFormController>(host->form());
        ASSERT_TRUE(form);
        // As a price prepared with one end hides it.
        form->containerView()->setHidden(true);
        ui.settle();
        for (const UIViewRef& view : std::vector<UIViewRef>{form->confirmBookView(), form->priceView()}) {
            EXPECT_EQ(view->superview(), form->contentView());
            const auto& siblings = form->contentView()->subviews();
            // Later subviews lie above earlier ones, so a greater index means being drawn on top
            // and getting the touch first. The superview check before it makes sure the view is
            // really in this list.
            const auto at = [&](const UIViewRef& v) { return std::find(siblings.begin(), siblings.end(), v) - siblings.begin(); };
            EXPECT_GT(at(view), at(form->containerView())) << "over the bottom panel";
        }
        // A hidden view hides its subviews too. Were the button inside the panel, its title would
        // be gone here.
        EXPECT_TRUE(shows("确认预约"));
        root->popToRootViewControllerAnimated(false);
        ui.settle();
    }
}

TEST_F(PresentersTest, ThePriceRoadNeedsBothEndsAndOnlyTheNewestReplyActs) {
    auto made = presenter(3);
    int starts = 0, ends = 0, unsupported = 0;
    std::vector<float> prices;
    // Runs one price request with four counting actions: start, end, price and area not served.
    // Counting them shows which actions ran and how often, not just the last result.
    auto ask = [&](const KLBookInfoRef& info) {
        made->p_sendPriceRequestWithBookInfo(
            info, [&] { ++starts; }, [&] { ++ends; }, [&](const PriceEntityRef& p) { prices.push_back(p->suggest_price); },
            [&] { ++unsupported; });
    };
    // One end only: nothing goes out and no action runs.
    auto half = booking(3);
    half->endLocation = nullptr;
    ask(half);
    // Given time to run idle, a request sent by mistake would show up in the list below.
    runUntilIdle();
    EXPECT_EQ(starts, 0);
    EXPECT_TRUE(sent(kPriceRangePath).empty());

    // The first reply is held; the second request is answered first; then the first lands.
    auto& held = answer(kPriceRangePath, {{"suggest_price", 30}}).times(1).hold();
    ask(booking(3, 1));
    // Waits until the first request has taken the held reply. Otherwise the second request could
    // be matched with it and the two replies would not cross.
    runUntil([&] { return held.hitCount() == 1; });
    answer(kPriceRangePath, {{"suggest_price", 42}}).times(1);
    ask(booking(3, 3));
    ASSERT_TRUE(runUntil([&] { return prices.size() == 1; }));
    held.release();
    // The late reply has to land in full before the checks, or the test would pass merely because
    // 30 had not arrived yet.
    kelotest::runUntilLoadsLanded();
    runUntilIdle();
    EXPECT_EQ(prices, (std::vector<float>{42})) << "the older reply never reaches the form";
    // Both requests started the calculating state, but just one end is reported. The overtaken
    // reply runs neither the price nor the end action, so a form must not count starts against
    // ends.
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(ends, 1) << "the calculating state ends with the newest reply only";

    // 1534: the not-served action and the message.
    answer(kPriceRangePath, {{"code", 1534}, {"message", "该区域暂未开通服务"}}).times(1);
    ask(booking(3));
    // A refusal ends the calculating state as well, which is why the second end can serve as the
    // signal. The price action stays out, so the one price from before is still the only entry.
    ASSERT_TRUE(runUntil([&] { return ends == 2; }));
    EXPECT_EQ(unsupported, 1);
    EXPECT_EQ(prices.size(), 1u);
    ui.settle();
    EXPECT_TRUE(shows("该区域暂未开通服务"));
}

TEST_F(PresentersTest, ARefusedBookingOffersTheOrdersAndViewingThemPopsToTheFirstScreen) {
    auto host = openHost(3);
    // The presenter is taken from an open host because this road shows an alert and pops screens,
    // and there must be a screen above the first for the pop to be seen.
    auto made = presenterOf(host);
    ASSERT_TRUE(made);
    answer(kBookingRidePath, {{"code", 1523}, {"message", "您已有一个相同时段的订单"}}).times(1);
    // No actions and no code are passed: the presenter has to handle the special reply by itself.
    made->p_sendBookRequestWithBookInfo(booking(3), nullptr, nullptr, std::nullopt);
    ASSERT_TRUE(kelotest::runUntilLoadsLanded());
    ui.settle();
    EXPECT_TRUE(shows("无法预约"));
    EXPECT_TRUE(shows("您已有一个相同时段的订单"));
    EXPECT_TRUE(shows("知道了"));
    tap("查看订单");
    ui.settle();
    // Viewing the orders goes back to the first screen and drops the booking host with it.
    EXPECT_EQ(top(), first);
}

TEST_F(PresentersTest, ThePhoneCheckSendsTheSameBookingOnceMoreWithTheCode) {
    auto host = openHost(3);
    auto made = presenterOf(host);
    ASSERT_TRUE(made);
    // Answered this way once, so that the repeated booking gets the success reply set further
    // down.
    answer(kBookingRidePath, {{"code", 212}, {"message", "请先验证手机"}}).times(1);
    made->p_sendBookRequestWithBookInfo(booking(3), nullptr, nullptr, std::nullopt);
    ASSERT_TRUE(kelotest::runUntilLoadsLanded());
    ui.settle();
    EXPECT_TRUE(shows("请先验证手机"));
    auto check = std::dynamic_pointer_cast<KLCheckCodeController>(top());
    ASSERT_TRUE(check) << "the phone check is pushed";
    EXPECT_EQ(check->title(), "验证手机");
    EXPECT_EQ(check->type(), kCheckCodeTypeBooking);

    answer(kBookingRidePath, {{"ride", bookedRide()}});
    // Stands for the user finishing the check. The presenter kept the booking from the first
    // attempt and sends it again with the code, so no booking is passed here.
    made->checkCodeFinished(check, "4321");
    ASSERT_TRUE(kelotest::runUntilLoadsLanded());
    ui.settle();
    const auto bookings = sent(kBookingRidePath);
    ASSERT_EQ(bookings.size(), 2u);
    // The field may be left out or sent empty; either counts as no code.
    EXPECT_TRUE(!bookings[0].count("check_code") || bookings[0].at("check_code").empty()) << "no code the first time";
    EXPECT_EQ(bookings[1].at("check_code"), "4321");
    auto entry = std::dynamic_pointer_cast<KLOrderEntry>(top());
    ASSERT_TRUE(entry) << "the order entry of the new ride";
    EXPECT_EQ(entry->rid(), "100001");
    EXPECT_EQ(entry->role(), 1);
    // The booking form and the phone check are both gone from the stack, so going back from the
    // new order cannot lead to a form that was already sent.
    EXPECT_EQ(root->viewControllers().size(), 2u) << "the first screen and the order entry";

    // A later check result without a stored booking sends nothing.
    made->checkCodeFinished(check, "9999");
    runUntilIdle();
    // The kept booking is used up by the first check. Were it still there, a repeated callback
    // would book the same ride a second time.
    EXPECT_EQ(sent(kBookingRidePath).size(), 2u);
}

TEST_F(PresentersTest, ASuccessfulCommuteBookingKeepsItsPersonCountPerUser) {
    logIn("cid-1001");
    struct Case {
        const char* what;
        std::int64_t rideType;
        std::int64_t persons;
        std::int64_t category;
        std::int64_t stored;  // the count kept afterwards (it starts at 0)
    } cases[] = {
        {"from work, 3 persons", 2, 3, KLRideCategoryPlain, 3},
        {"to work, 1+1", 1, 2, KLRideCategoryMultiRide, 2},
        {"other trips keep nothing", 3, 4, KLRideCategoryPlain, 0},
        {"goods under to work keeps nothing", 1, 1, KLRideCategoryGoods, 0},
    };
    for (const auto& c : cases) {
        // Removed before each row, so that a count left by the row before cannot pass for a new
        // one. The third row expects 0 right after the second has stored 2.
        NSUserDefaults::standardUserDefaults()->removeObjectForKey("OnOffWorkPersonCount_cid-1001");
        answer(kBookingRidePath, {{"ride", bookedRide()}}).times(1);
        auto info = booking(c.rideType, c.persons);
        info->rideCategory = c.category;
        auto made = presenter(c.rideType);
        made->p_sendBookRequestWithBookInfo(info, nullptr, nullptr, std::nullopt);
        ASSERT_TRUE(kelotest::runUntilLoadsLanded());
        runUntilIdle();
        EXPECT_EQ(KLUserDefaults::sharedUserDefaults()->lastOnOffWorkPersonCount(), c.stored) << c.what;
    }
    // Read once after the loop, so this shows that the success event was logged, not how often.
    const auto events = UsageAnalytics::primary()->events();
    EXPECT_NE(std::find(events.begin(), events.end(), "taxi_passenger_order_success"), events.end());
    // Another user starts without a count; logged out nothing is read or kept.
    KLUserDefaults::sharedUserDefaults()->setLastOnOffWorkPersonCount(4);
    // The key carries the user's cid, so the 4 stored for the first user must not be seen by the
    // second.
    logIn("cid-2002");
    EXPECT_EQ(KLUserDefaults::sharedUserDefaults()->lastOnOffWorkPersonCount(), 0);
    KLAuth::logoutCompletion(nullptr);
    // Written while nobody is logged in, so it must vanish. The last check finds the first user's
    // 4 again, which shows that neither the other login nor this write touched it.
    KLUserDefaults::sharedUserDefaults()->setLastOnOffWorkPersonCount(2);
    EXPECT_EQ(KLUserDefaults::sharedUserDefaults()->lastOnOffWorkPersonCount(), 0);
    logIn("cid-1001");
    EXPECT_EQ(KLUserDefaults::sharedUserDefaults()->lastOnOffWorkPersonCount(), 4);
}

TEST_F(PresentersTest, TheNewRideGetsItsVoiceNote) {
    logIn("cid-1001");
    answer(kSetRideVoiceMessagePath, {});
    answer(kRemoveRideVoiceMessagePath, {});
    answer(kSetPersonalVoiceMessagePath, {});

    // A note already on the server, not personal: exactly one request.
    KLBookInfo rebooked;
    // With an address and no recording there is nothing to upload: the address goes straight to
    // the new ride.
    rebooked.voiceURL = "http://voice.test/a.amr";
    KLBaseBookProxy::p_updateVoiceRecordWithBookInfo(rebooked, 100001);
    ASSERT_TRUE(kelotest::runUntilLoadsLanded());
    ASSERT_EQ(sent(kSetRideVoiceMessagePath).size(), 1u);
    EXPECT_EQ(sent(kSetRideVoiceMessagePath)[0].at("url"), "http://voice.test/a.amr");
    EXPECT_EQ(sent(kSetRideVoiceMessagePath)[0].at("ride_id"), "100001");
    EXPECT_TRUE(sent(kSetPersonalVoiceMessagePath).empty());

    // A recording whose upload answers without an address: nothing more goes out.
    answer(kUploadVoiceMessagePath, {}).times(1);
    KLBookInfo recorded;
    // Just the header of an AMR file with no sound after it, which is enough because the upload is
    // answered by the test.
    recorded.voiceRecord = NSData(std::vector<std::uint8_t>{'#', '!', 'A', 'M', 'R', '\n'});
    recorded.durationCount = 3;
    recorded.needSetPersonal = true;
    KLBaseBookProxy::p_updateVoiceRecordWithBookInfo(recorded, 100002);
    ASSERT_TRUE(kelotest::runUntilLoadsLanded());
    runUntilIdle();
    EXPECT_EQ(sent(kSetRideVoiceMessagePath).size(), 1u);
    // A missing address is also how the removal of a note is asked for, as in the last step of
    // this test. A failed upload must not be taken for that, or it would delete a note.
    EXPECT_TRUE(sent(kRemoveRideVoiceMessagePath).empty()) << "a failed upload removes no note";
    EXPECT_TRUE(sent(kSetPersonalVoiceMessagePath).empty());

    // Uploaded with its address and personal: the ride's note and the personal one.
    answer(kUploadVoiceMessagePath, {{"url", "http://voice.test/b.amr"}}).times(1);
    KLBaseBookProxy::p_updateVoiceRecordWithBookInfo(recorded, 100002);
    // The personal request follows the upload, so the test waits for it and then lets the
    // remaining loads land.
    ASSERT_TRUE(runUntil([&] { return sent(kSetPersonalVoiceMessagePath).size() == 1; }));
    ASSERT_TRUE(kelotest::runUntilLoadsLanded());
    // The first entry is from the rebooked note above, so the new ride's request is the second
    // one.
    ASSERT_EQ(sent(kSetRideVoiceMessagePath).size(), 2u);
    EXPECT_EQ(sent(kSetRideVoiceMessagePath)[1].at("ride_id"), "100002");
    EXPECT_EQ(sent(kSetPersonalVoiceMessagePath)[0].at("url"), "http://voice.test/b.amr");

    // No URL at all: the ride's note is removed.
    KLBaseBookProxy::p_updateVoiceRecordWithURL(std::nullopt, 100003, false);
    // No address leads to the removal request in place of the one that sets a note.
    ASSERT_TRUE(kelotest::runUntilLoadsLanded());
    EXPECT_EQ(sent(kRemoveRideVoiceMessagePath).size(), 1u);
}

TEST_F(PresentersTest, TheChosenFriendGetsTheTripCardThenTheText) {
    logIn("cid-1001");
    answer(kSendChatMsgPath, {});
    // The start has a quote in its name, to show that the card's hand-ordered JSON text escapes
    // it.
    auto ride = RideEntity::fromJSONString(
        R"({"id": 100001, "plan_start_time": "20160727120000", "from_poi": {"short_address": "天安门\"广场"},
            "to_poi": {"short_address": "国贸大厦"}})");
    ValueDictionary dic{{"selectFriendInfo", ValueDictionary{{"cid", "c9"}, {"name", "小李"}, {"logourl", "http://a.test/9.png"}}},
                        {"message", "我订了车"}};

    KLBaseBookProxy::p_notifyFriendWithDict(std::nullopt, ride);
    runUntilIdle();
    // Without a chosen friend nothing is sent, which is the usual case for a booking.
    EXPECT_TRUE(sent(kSendChatMsgPath).empty()) << "no friend, no notice";

    KLBaseBookProxy::p_notifyFriendWithDict(dic, ride);
    // One notice makes two messages, the trip card first and then the text.
    ASSERT_TRUE(runUntil([&] { return sent(kSendChatMsgPath).size() == 2; }));
    ASSERT_TRUE(kelotest::runUntilLoadsLanded());
    ui.settle();
    const auto messages = sent(kSendChatMsgPath);
    EXPECT_EQ(messages[0].at("msg_type"), "8");
    // Compared as a whole string, so the order of the keys, the spaces and the escaped quote all
    // count. The insert_ride_id is sent empty, not left out, when no ride is to be joined.
    EXPECT_EQ(messages[0].at("message"),
              R"({"ride_id":"100001", "plan_start_time":"20160727120000", "start_address": "天安门\"广场", )"
              R"("end_address": "国贸大厦", "insert_ride_id": ""})");
    EXPECT_EQ(messages[0].at("friend_cid"), "c9");
    EXPECT_EQ(messages[0].at("ride_id"), "100001");
    EXPECT_EQ(messages[1].at("msg_type"), "1");
    EXPECT_EQ(messages[1].at("message"), "我订了车");
    EXPECT_TRUE(shows("通知拼友成功"));

    // Asked to join a ride: the card names it.
    dic.set("insertID", "555");
    KLBaseBookProxy::p_notifyFriendWithDict(dic, ride);
    // The list already holds the first two messages, so the second notice brings it to four and
    // its card is at index 2.
    ASSERT_TRUE(runUntil([&] { return sent(kSendChatMsgPath).size() == 4; }));
    EXPECT_NE(sent(kSendChatMsgPath)[2].at("message").find(R"("insert_ride_id": "555")"), std::string::npos);
    ASSERT_TRUE(kelotest::runUntilLoadsLanded());
}

TEST_F(PresentersTest, AMapPointBecomesALocation) {
    auto ride = RideEntity::fromJSONString(
        R"({"from_poi": {"latitude": "39.9", "longitude": "116.4", "short_address": "天安门广场",
            "long_address": "北京市东城区天安门广场", "city": {"city_name": "北京", "baidu_city_id": 2037}}})");
    ASSERT_TRUE(ride && ride->from_poi);
    auto location = KLBaseBookProxy::p_mapPoint2Location(ride->from_poi);
    // The reply gives the coordinates as text, while the location holds them as numbers.
    EXPECT_DOUBLE_EQ(location->coordinate().latitude, 39.9);
    EXPECT_DOUBLE_EQ(location->coordinate().longitude, 116.4);
    EXPECT_EQ(location->short_address(), "天安门广场");
    // The full address comes from long_address; the name of the city and its id come from the
    // nested city object.
    EXPECT_EQ(location->address(), "北京市东城区天安门广场");
    EXPECT_EQ(location->city(), "北京");
    EXPECT_EQ(location->baiduCityId(), 2037);
    // A missing point gives an empty location at 0, 0 and not a null one, so a caller can read it
    // without a check but has to recognise the empty name.
    auto none = KLBaseBookProxy::p_mapPoint2Location(nullptr);
    EXPECT_DOUBLE_EQ(none->coordinate().latitude, 0);
    EXPECT_TRUE(none->short_address().empty());
}

}  // namespace
}  // namespace bookingtest
