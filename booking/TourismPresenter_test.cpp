// The tourism presenter through its host: the price requests of the round-trip and one-way
// tabs, the scene's id, the confirm checks, and the fills for an invitation and a rebooking.

#include <algorithm>

#include "booking/BookingTest_test.h"
#include "booking/KLDatePicker.h"
#include "booking/KLEndAddressView.h"
#include "booking/KLFunctionView.h"
#include "booking/KLPersonCountView.h"
#include "booking/KLProxyChooseController.h"
#include "booking/KLRoundTimeTabView.h"
#include "booking/KLStartAddressView.h"
#include "booking/KLTourismController.h"
#include "booking/KLTourismProxy.h"
#include "core/location/KLLocationService.h"
#include "core/model/RideEntity.h"
#include "core/model/SceneEntity.h"
#include "platform/foundation/time/DateFormatterCache.h"
#include "platform/uikit/controls/UIButton.h"
#include "ui/media/KLButton.h"

namespace bookingtest {
namespace {

constexpr const char* kTourismPricePath = "V3/BookingPassenger/requestTourismPriceRange";
constexpr const char* kTourismBookingPath = "V3/BookingPassenger/requestBookingTourismRide";

class TourismPresenterTest : public BookingStackTest {
protected:
    void SetUp() override {
        BookingStackTest::SetUp();
        placeDevice();
        NSUserDefaults::standardUserDefaults()->setBool(true, kVoiceInformGuideKey);
        answer(kTourismPricePath, {{"suggest_price", 60}, {"tip_info", {{"min", 5}, {"max", 100}, {"incrby", 5}}}});
        logIn();
    }

    static std::shared_ptr<SceneEntity> scene(std::int32_t id, const std::string& name) {
        auto made = alloc<SceneEntity>();
        made->_id = id;
        made->name = name;
        made->address = name;
        made->long_address = "北京市" + name;
        made->lat = 39.99f;
        made->lon = 116.30f;
        return made;
    }
    std::shared_ptr<KLTourismController> open(const std::shared_ptr<SceneEntity>& spot, const std::shared_ptr<RideEntity>& rebook = nullptr,
                                              const std::shared_ptr<RideEntity>& invite = nullptr) {
        host = alloc<KLProxyChooseController>();
        host->setType(21);
        host->setSceneEntity(spot);
        host->setRebookRideEntity(rebook);
        host->setSameRideEntity(invite);
        host->init();
        root->pushViewController(host, false);
        ui.settle();
        land();
        return std::dynamic_pointer_cast<KLTourismController>(host->form());
    }
    static std::shared_ptr<KLTourismProxy> presenter(const std::shared_ptr<KLTourismController>& form) {
        return std::dynamic_pointer_cast<KLTourismProxy>(form->proxy());
    }
    // Whether a time sheet is up (a picker over the window).
    bool timeSheetShown() const { return !ui.findAll(platform::ViewQuery::className("KLDatePicker")).empty(); }

    std::shared_ptr<KLProxyChooseController> host;
};

// From the scene list: the round-trip tab, one price with the scene and without a return; a
// return asks again with it and the panel shows the round-trip line; one way drops it, back
// sends it again.
TEST_F(TourismPresenterTest, TheTabsDecideTheReturnInThePriceRequest) {
    auto form = open(scene(5, "中关村广场"));
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->timeView()->isRoundway());
    auto prices = sent(kTourismPricePath);
    ASSERT_EQ(prices.size(), 1u) << "one request while wiring";
    EXPECT_EQ(prices[0].at("scene_id"), "5");
    EXPECT_EQ(prices[0].at("ride_type"), "21");
    EXPECT_FALSE(prices[0].contains("plan_return_time"));
    EXPECT_EQ(form->endAddressView()->endLocation()->short_address(), "中关村广场");
    EXPECT_FALSE(shows("往返价格，含返程费用"));

    // Every change asks again (a tab change re-applies the three times); the newest request
    // is the one the panel keeps.
    form->timeView()->setRoundwayReturnTime(timeText(2016, 7, 27, 18, 0));
    land();
    ui.settle();
    prices = sent(kTourismPricePath);
    ASSERT_GE(prices.size(), 2u);
    EXPECT_EQ(prices.back().at("plan_return_time"), timeText(2016, 7, 27, 18, 0));
    EXPECT_TRUE(shows("往返价格，含返程费用")) << "the round-trip flag with both times";

    form->timeView()->setIsRoundway(false);
    land();
    const std::size_t before = prices.size();
    prices = sent(kTourismPricePath);
    ASSERT_GT(prices.size(), before);
    EXPECT_FALSE(prices.back().contains("plan_return_time"));
    EXPECT_EQ(form->timeView()->roundwayReturnTime(), timeText(2016, 7, 27, 18, 0)) << "the tab keeps its return";
    form->timeView()->setIsRoundway(true);
    land();
    prices = sent(kTourismPricePath);
    EXPECT_EQ(prices.back().at("plan_return_time"), timeText(2016, 7, 27, 18, 0));
}

// A searched place (id 0) sends no scene id, in the price and in the booking; the booking has
// the return on a round trip and category 0.
TEST_F(TourismPresenterTest, ASearchedPlaceBooksWithoutASceneId) {
    auto form = open(scene(0, "颐和园"));
    ASSERT_TRUE(form);
    form->timeView()->setRoundwayReturnTime(timeText(2016, 7, 27, 18, 0));
    form->personCountView()->setPersonCount(2);
    land();
    for (const auto& p : sent(kTourismPricePath)) EXPECT_FALSE(p.contains("scene_id"));
    answer(kTourismBookingPath, {{"ride", {{"id", 100001}}}});
    presenter(form)->confirm();
    land();
    const auto bookings = sent(kTourismBookingPath);
    ASSERT_EQ(bookings.size(), 1u);
    EXPECT_FALSE(bookings[0].contains("scene_id"));
    EXPECT_FALSE(bookings[0].contains("check_code"));
    EXPECT_EQ(bookings[0].at("plan_return_time"), timeText(2016, 7, 27, 18, 0));
    EXPECT_EQ(bookings[0].at("person_num"), "2");
    EXPECT_EQ(bookings[0].at("ride_category"), "0");
    EXPECT_EQ(bookings[0].at("multi_ride"), "0");
    EXPECT_EQ(bookings[0].at("end_address"), "颐和园");
    EXPECT_EQ(bookings[0].at("price"), "60.000000");
}

// Confirm checks time, start, persons in that order and sends nothing until all are there;
// logged out it asks for the login.
TEST_F(TourismPresenterTest, ConfirmAsksForTheMissingFieldFirst) {
    auto form = open(scene(5, "中关村广场"));
    ASSERT_TRUE(form);
    auto proxy = presenter(form);
    proxy->confirm();
    ui.settle();
    EXPECT_TRUE(timeSheetShown()) << "no return yet: the return picker";
    EXPECT_TRUE(sent(kTourismBookingPath).empty());
    if (auto sheet = std::dynamic_pointer_cast<KLDatePicker>(ui.find(platform::ViewQuery::className("KLDatePicker")))) {
        sheet->cancelBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    }
    ui.settle();
    form->timeView()->setRoundwayReturnTime(timeText(2016, 7, 27, 18, 0));
    ASSERT_TRUE(form->startAddressView()->isAddressSetted());
    proxy->confirm();
    ui.settle();
    EXPECT_FALSE(timeSheetShown());
    EXPECT_FALSE(form->personCountView()->isPersonCountSetted());
    EXPECT_TRUE(sent(kTourismBookingPath).empty()) << "the person count is asked last";
    root->popToRootViewControllerAnimated(false);
    ui.settle();

    // Opened by a link without a scene: everything set but the end books nothing.
    auto bare = open(nullptr);
    ASSERT_TRUE(bare);
    bare->timeView()->setRoundwayReturnTime(timeText(2016, 7, 27, 18, 0));
    bare->personCountView()->setPersonCount(1);
    answer(kTourismBookingPath, {{"ride", {{"id", 100001}}}});
    presenter(bare)->confirm();
    land();
    EXPECT_FALSE(bare->endAddressView()->isAddressSetted());
    EXPECT_TRUE(sent(kTourismBookingPath).empty()) << "no destination, no booking";
}

// An invitation: one person, no fee, no message, no carpool, the notify button off, the
// driver's times on the round-trip tab; the friend notice addresses the driver.
TEST_F(TourismPresenterTest, AnInvitationFillsTheDriversRideForOne) {
    auto invite = RideEntity::fromDictionary(nlohmann::json{
        {"id", 77},
        {"type", 21},
        {"person_num", 3},
        {"plan_start_time", timeText(2016, 7, 27, 15, 0)},
        {"tourism_info", {{"plan_return_time", timeText(2016, 7, 27, 19, 0)}}},
        {"from_poi", {{"latitude", "39.9"}, {"longitude", "116.4"}, {"short_address", "天安门广场"}, {"city", {{"city_name", "北京"}}}}},
        {"to_poi", {{"latitude", "39.99"}, {"longitude", "116.3"}, {"short_address", "颐和园"}, {"city", {{"city_name", "北京"}}}}},
        {"driver_user_info", {{"cid", "d1"}, {"name", "老李"}}}});
    ASSERT_TRUE(invite);
    auto form = open(nullptr, nullptr, invite);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->personCountView()->personCount(), 1);
    EXPECT_FALSE(form->personCountView()->isMultiRide());
    EXPECT_EQ(form->priceView()->thanksfee(), 0);
    EXPECT_EQ(form->functionView()->initiatorComment().value_or(""), "");
    EXPECT_FALSE(form->functionView()->notiBtn()->enable());
    EXPECT_TRUE(form->timeView()->isRoundway());
    EXPECT_EQ(form->timeView()->roundwayStartTime(), timeText(2016, 7, 27, 15, 0));
    EXPECT_EQ(form->timeView()->roundwayReturnTime(), timeText(2016, 7, 27, 19, 0));
    const Value friends = Value(form->functionView()->informFriendDic().value_or(ValueDictionary{}));
    EXPECT_EQ(friends["insertID"].stringValue(), "77");
    EXPECT_EQ(friends["message"].stringValue(), "你好，我的行程与您非常顺路，是否可以捎上我？");
}

// Rebooking: a stale round trip gets the tourism default and a return an hour later, rounded
// up to five minutes; a one-way ride three hours ahead stays one way with its time; a stale
// one-way ride stays one way.
TEST_F(TourismPresenterTest, ARebookedRideKeepsItsTabAndMendsAStaleDeparture) {
    struct Case {
        const char* what;
        std::string start;
        std::optional<std::string> back;
        bool roundway;
        bool keepsStart;
    } cases[] = {
        {"stale round trip", timeText(2016, 7, 27, 10, 46), timeText(2016, 7, 27, 12, 0), true, false},
        {"one way, 3 h ahead", timeText(2016, 7, 27, 13, 36), std::nullopt, false, true},
        {"stale one way", timeText(2016, 7, 27, 10, 46), std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        nlohmann::json ride = {{"id", 90},
                               {"type", 21},
                               {"person_num", 2},
                               {"plan_start_time", c.start},
                               {"tourism_info", {{"ride_id", 90}}},
                               {"from_poi", {{"latitude", "39.9"}, {"longitude", "116.4"}, {"short_address", "天安门广场"}}},
                               {"to_poi", {{"latitude", "39.99"}, {"longitude", "116.3"}, {"short_address", "颐和园"}}}};
        if (c.back) ride["tourism_info"]["plan_return_time"] = *c.back;
        auto form = open(nullptr, RideEntity::fromDictionary(ride));
        ASSERT_TRUE(form);
        EXPECT_EQ(form->timeView()->isRoundway(), c.roundway);
        EXPECT_EQ(form->personCountView()->personCount(), 2);
        EXPECT_EQ(form->endAddressView()->endLocation()->short_address(), "颐和园");
        const auto start = c.roundway ? form->timeView()->roundwayStartTime() : form->timeView()->onewayStartTime();
        ASSERT_TRUE(start);
        if (c.keepsStart) {
            EXPECT_EQ(*start, c.start);
        } else {
            EXPECT_GT(*start, c.start) << "a stale departure is replaced";
        }
        if (c.roundway) {
            ASSERT_TRUE(form->timeView()->roundwayReturnTime());
            auto startDate = platform::dateFromString(*start, "yyyyMMddHHmmss");
            auto backDate = platform::dateFromString(*form->timeView()->roundwayReturnTime(), "yyyyMMddHHmmss");
            ASSERT_TRUE(startDate && backDate);
            const double gap = backDate->timeIntervalSince1970() - startDate->timeIntervalSince1970();
            EXPECT_GE(gap, 3600);
            EXPECT_LT(gap, 3600 + 300);
            EXPECT_EQ(std::stoi(form->timeView()->roundwayReturnTime()->substr(10, 2)) % 5, 0);
        }
        root->popToRootViewControllerAnimated(false);
        ui.settle();
    }
}

}  // namespace
}  // namespace bookingtest
