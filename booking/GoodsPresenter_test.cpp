// The goods-delivery presenter through its host: a rebooked parcel's four keys (never the old
// ride id), the type it books under, stale departures, the price only with both ends, the
// function bar with the goods record, and confirm's refusals.

#include "booking/BookingTest_test.h"
#include "booking/KLAddressView.h"
#include "booking/KLFunctionView.h"
#include "booking/KLItemView.h"
#include "booking/KLPriceView.h"
#include "booking/KLProxyChooseController.h"
#include "booking/KLTimeView.h"
#include "booking/KLTransportController.h"
#include "booking/KLTransportProxy.h"
#include "booking/KLTransportSettingController.h"
#include "core/model/RideEntity.h"
#include "platform/uikit/controllers/UINavigationController.h"

namespace bookingtest {
namespace {

class GoodsPresenterTest : public BookingStackTest {
protected:
    void SetUp() override {
        BookingStackTest::SetUp();
        placeDevice();
        NSUserDefaults::standardUserDefaults()->setBool(true, kVoiceInformGuideKey);
        answer(kPriceRangePath, {{"suggest_price", 18}, {"tip_info", {{"min", 3}, {"max", 30}, {"incrby", 1}}}});
        answer(kBookingRidePath, {{"ride", {{"id", 100001}}}});
        logIn();
    }
    std::shared_ptr<KLTransportController> open(long type, const std::shared_ptr<RideEntity>& rebook = nullptr) {
        host = alloc<KLProxyChooseController>();
        host->setType(type);
        host->setRebookRideEntity(rebook);
        host->init();
        root->pushViewController(host, false);
        ui.settle();
        land();
        return std::dynamic_pointer_cast<KLTransportController>(host->form());
    }
    static std::shared_ptr<KLTransportProxy> presenter(const std::shared_ptr<KLTransportController>& form) {
        return std::dynamic_pointer_cast<KLTransportProxy>(form->proxy());
    }
    static KLLocationRef place(double lat, double lon, const std::string& name) {
        auto location = KLLocation::initWithCoordinate({lat, lon});
        location->setShort_address(name);
        location->setAddress("北京市" + name);
        return location;
    }
    static KLSharedDictionary parcel() {
        return std::make_shared<ValueDictionary>(ValueDictionary{
            {kPkgDescKey, "一把钥匙"}, {kRecipientNameKey, "张三"}, {kRecipientGenderKey, std::int64_t{2}}, {kRecipientPhoneKey, "13900001234"}});
    }
    static nlohmann::json goodsRide(const std::string& start) {
        return {{"id", 55},
                {"type", 3},
                {"ride_category", 2},
                {"person_num", 1},
                {"plan_start_time", start},
                {"from_poi", {{"latitude", "39.9"}, {"longitude", "116.4"}, {"short_address", "天安门广场"}}},
                {"to_poi", {{"latitude", "39.917261"}, {"longitude", "116.440307"}, {"short_address", "国贸大厦"}}},
                {"pkg_info",
                 {{"ride_id", 55}, {"pkg_desc", "一把钥匙"}, {"recipient_name", "张三"}, {"recipient_gender", 2}, {"recipient_phone", "13900001234"}}}};
    }

    std::shared_ptr<KLProxyChooseController> host;
};

// Booking a parcel again: the same-city type with category 2 and the four goods keys, never the
// old "ride_id"; the message "" when the old one was empty; a departure 10 minutes ahead is
// replaced by the default, one 3 hours ahead kept.
TEST_F(GoodsPresenterTest, ARebookedParcelSendsItsFourKeysUnderItsType) {
    const struct {
        const char* what;
        std::string start;
        bool kept;
    } cases[] = {{"10 minutes ahead", timeText(2016, 7, 27, 10, 46), false}, {"3 hours ahead", timeText(2016, 7, 27, 13, 36), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        net().clearLog();
        auto form = open(3, RideEntity::fromDictionary(goodsRide(c.start)));
        ASSERT_TRUE(form);
        ASSERT_TRUE(form->timeView()->planStartTime());
        if (c.kept) EXPECT_EQ(*form->timeView()->planStartTime(), c.start);
        else EXPECT_GT(*form->timeView()->planStartTime(), c.start);
        EXPECT_EQ(form->functionView()->initiatorComment().value_or("-"), "");
        presenter(form)->confirm();
        land();
        const auto bookings = sent(kBookingRidePath);
        ASSERT_EQ(bookings.size(), 1u);
        EXPECT_EQ(bookings[0].at("ride_type"), "3");
        EXPECT_EQ(bookings[0].at("ride_category"), "2");
        EXPECT_EQ(bookings[0].at("pkg_desc"), "一把钥匙");
        EXPECT_EQ(bookings[0].at("recipient_name"), "张三");
        EXPECT_EQ(bookings[0].at("recipient_gender"), "2");
        EXPECT_EQ(bookings[0].at("recipient_phone"), "13900001234");
        EXPECT_FALSE(bookings[0].contains("ride_id")) << "the old order's id never goes out";
        root->popToRootViewControllerAnimated(false);
        ui.settle();
    }
}

// The goods entrance: no price with one end; both ends ask it under type 22; the function bar
// shows only with a tip record and the goods record; confirm without the record opens the
// consignee form and sends nothing; logged out it sends nothing either.
TEST_F(GoodsPresenterTest, TheGoodsFormAsksThePriceWithBothEndsAndTheRecordBeforeBooking) {
    auto form = open(22);
    ASSERT_TRUE(form);
    net().clearLog();
    form->addressView()->setStartLocation(place(39.916357, 116.404, "天安门广场"));
    form->timeView()->setPlanStartTime(timeText(2016, 7, 27, 12, 0));
    land();
    EXPECT_TRUE(sent(kPriceRangePath).empty()) << "one end only";
    EXPECT_TRUE(form->containerView()->isHidden());

    form->addressView()->setEndLocation(place(39.917261, 116.440307, "国贸大厦"));
    land();
    ui.settle();
    auto prices = sent(kPriceRangePath);
    ASSERT_FALSE(prices.empty());
    EXPECT_EQ(prices.back().at("ride_type"), "22");
    EXPECT_EQ(prices.back().at("ride_category"), "2");
    EXPECT_FALSE(form->containerView()->isHidden());
    EXPECT_TRUE(form->functionView()->isHidden()) << "no goods record yet";

    presenter(form)->confirm();
    ui.settle();
    auto shown = std::dynamic_pointer_cast<UINavigationController>(host->presentedViewController());
    ASSERT_TRUE(shown);
    EXPECT_TRUE(std::dynamic_pointer_cast<KLTransportSettingController>(shown->topViewController())) << "the consignee form";
    EXPECT_TRUE(sent(kBookingRidePath).empty());
    host->dismissViewControllerAnimated(false);
    ui.settle();

    const std::size_t asked = sent(kPriceRangePath).size();
    form->itemView()->setTransportInfo(parcel());
    land();
    ui.settle();
    EXPECT_FALSE(form->functionView()->isHidden());
    EXPECT_GT(sent(kPriceRangePath).size(), asked) << "the record asks the price again";

    // A price without a tip record hides the bar again.
    answer(kPriceRangePath, {{"suggest_price", 18}});
    form->timeView()->setPlanStartTime(timeText(2016, 7, 27, 12, 30));
    land();
    ui.settle();
    EXPECT_TRUE(form->functionView()->isHidden());

    KLAuth::logoutCompletion(nullptr);
    presenter(form)->confirm();
    land();
    EXPECT_TRUE(sent(kBookingRidePath).empty()) << "logged out: the login, no booking";
}

}  // namespace
}  // namespace bookingtest
