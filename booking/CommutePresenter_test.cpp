// The to-work and from-work presenters through their host: home and company from the profile
// in the trip's order, the current place without them, the labels and the edit button by
// session, the stored person count, and the refill after the address editor.

#include "booking/BookingTest_test.h"
#include "booking/KLAddressView.h"
#include "booking/KLBookRequest.h"
#include "booking/KLCityBookFormController.h"
#include "booking/KLDatePickerModel.h"
#include "booking/KLPersonCountView.h"
#include "booking/KLProxyChooseController.h"
#include "booking/KLSameCityOnWorkProxy.h"
#include "booking/KLTimeView.h"
#include "booking/KLUserDefaults.h"
#include "map/KLLocateSearchController.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UILabel.h"
#include "shell/links/LinkRecorder_test.h"

namespace bookingtest {
namespace {

nlohmann::json point(double lat, double lon, const std::string& name) {
    return {{"latitude", std::to_string(lat)}, {"longitude", std::to_string(lon)}, {"short_address", name}, {"long_address", "北京市" + name}, {"city", {{"city_name", "北京"}}}};
}

class CommutePresenterTest : public BookingStackTest {
protected:
    kelotest::LinkRecorder links;
    void SetUp() override {
        BookingStackTest::SetUp();
        links.install();
        placeDevice();
        NSUserDefaults::standardUserDefaults()->setBool(true, kVoiceInformGuideKey);
        answer(kPriceRangePath, {{"suggest_price", 12}});
    }
    // A logged-in user whose profile has home and company (or not).
    static void profile(const nlohmann::json& home, const nlohmann::json& work) {
        logIn();
        nlohmann::json info = {{"onwork_time", "08:30"}, {"offwork_time", "18:00"}};
        if (!home.is_null()) info["living_point"] = home;
        if (!work.is_null()) info["working_point"] = work;
        GlobalObj::setUserInfoEntity(UserInfoEntity::fromDictionary(nlohmann::json{{"cid", "cid-1001"}, {"user_profile_info", info}}));
    }
    std::shared_ptr<KLCityBookFormController> open(long type) {
        host = alloc<KLProxyChooseController>();
        host->setType(type);
        host->init();
        root->pushViewController(host, false);
        ui.settle();
        land();
        return std::dynamic_pointer_cast<KLCityBookFormController>(host->form());
    }
    static std::string name(const KLLocationRef& location) { return location ? location->short_address() : "-"; }

    std::shared_ptr<KLProxyChooseController> host;
};

// Logged in: the trip runs home → company to work and back from work, with the labels in that
// order, the edit button and the stored count; a profile without home starts where the device is.
TEST_F(CommutePresenterTest, HomeAndCompanyComeFromTheProfileInTheTripsOrder) {
    const nlohmann::json home = point(39.98, 116.31, "中关村广场");
    const nlohmann::json work = point(39.917261, 116.440307, "国贸大厦");
    const struct {
        long type;
        nlohmann::json home;
        std::string start, end, startLabel, endLabel;
    } cases[] = {
        {1, home, "中关村广场", "国贸大厦", "家", "公司"},
        {2, home, "国贸大厦", "中关村广场", "公司", "家"},
        {1, nullptr, "天安门广场", "国贸大厦", "家", "公司"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        SCOPED_TRACE(c.start);
        profile(c.home, work);
        KLUserDefaults::sharedUserDefaults()->setLastOnOffWorkPersonCount(3);
        auto form = open(c.type);
        ASSERT_TRUE(form);
        auto pair = form->addressView();
        EXPECT_EQ(name(pair->startLocation()), c.start);
        EXPECT_EQ(name(pair->endLocation()), c.end);
        EXPECT_TRUE(pair->needShowLabel());
        EXPECT_EQ(pair->startLabel->text(), c.startLabel);
        EXPECT_EQ(pair->endLabel->text(), c.endLabel);
        EXPECT_EQ(pair->operType(), KLAddressView::OperEdit);
        EXPECT_EQ(form->personCountView()->personCount(), 3);
        EXPECT_FALSE(sent(kPriceRangePath).empty()) << "both ends ask the price";
        root->popToRootViewControllerAnimated(false);
        ui.settle();
    }
}

// Logged out: the device's place, no end, no buttons, no stored count; a tap on the end opens
// the place picker, not the editor.
TEST_F(CommutePresenterTest, LoggedOutTheFormStartsHereAndTapsOpenThePicker) {
    auto form = open(1);
    ASSERT_TRUE(form);
    auto pair = form->addressView();
    EXPECT_EQ(name(pair->startLocation()), "天安门广场");
    EXPECT_FALSE(pair->endLocation());
    EXPECT_EQ(pair->operType(), KLAddressView::OperNone);
    EXPECT_EQ(pair->startLabel->text(), "家");
    EXPECT_EQ(form->personCountView()->personCount(), 0);
    pair->endAction();
    ui.settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<KLLocateSearchController>(root->topViewController()));
    EXPECT_FALSE(host->presentedViewController());
}

// The editor: opened from a tap (logged in) with the event; a save refills both places and the
// default time without a price request from the pair.
TEST_F(CommutePresenterTest, TheAddressEditorsSaveRefillsThePlacesWithoutAPrice) {
    profile(point(39.98, 116.31, "中关村广场"), point(39.917261, 116.440307, "国贸大厦"));
    auto form = open(1);
    ASSERT_TRUE(form);
    form->addressView()->startAction();
    ui.settle();
    auto shown = std::dynamic_pointer_cast<UINavigationController>(host->presentedViewController());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->topViewController(), links.last());
    ASSERT_EQ(links.addressEditors.size(), 1u);
    const auto reported = events();
    EXPECT_NE(std::find(reported.begin(), reported.end(), "taxi_p_gotowork_edit_address"), reported.end());
    host->dismissViewControllerAnimated(false);
    ui.settle();

    profile(point(39.99, 116.30, "颐和园"), point(39.909574, 116.366521, "北京西站"));
    form->timeView()->setPlanStartTime(timeText(2016, 8, 1, 9, 0));
    land();
    net().clearLog();
    auto proxy = std::dynamic_pointer_cast<KLSameCityCommuteProxy>(form->proxy());
    ASSERT_TRUE(proxy);
    proxy->addressAndTimeSetSuccess();
    land();
    EXPECT_EQ(name(form->addressView()->startLocation()), "颐和园");
    EXPECT_EQ(name(form->addressView()->endLocation()), "北京西站");
    EXPECT_EQ(form->timeView()->planStartTime(), KLDatePickerModel::modelWithRideType(1)->calculatePlanStartTimeByRideType(1))
        << "the default time again";
    const auto prices = sent(kPriceRangePath);
    ASSERT_EQ(prices.size(), 1u) << "the new time asks the price; the pair's refill does not ask again";
    EXPECT_EQ(prices[0].at("start_address"), "颐和园");
}

}  // namespace
}  // namespace bookingtest
