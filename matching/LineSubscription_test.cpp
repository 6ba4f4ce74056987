// The line subscription form: where its ends start (the place, or the user's last intercity
// ends kept per user), choosing and swapping ends, what is sent and in which order, what a
// subscription answers, and the driver-search banner.

#include "matching/KLOrderSearchSettingController.h"

#include "booking/KLDatePicker.h"
#include "booking/KLDatePickerModel.h"
#include "core/api/KLPhpClient.h"
#include "core/util/ApplicationUtils.h"
#include "core/model/MapPointEntity.h"
#include "core/model/ProvinceCityEntity.h"
#include "map/KLDetailAdressController.h"
#include "map/KLLocateSearchController.h"
#include "matching/MatchingTest_test.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/text/UITextField.h"
#include "shell/routing/KLWebViewController.h"
#include "platform/uikit/view/UIScreen.h"
#include "tests/support/Sandbox.h"

namespace {

// Records the line ids handed over, in order, so a test can check both their values and how often
// the form reported one.
class Subscriptions : public NSObject, public OrderSearchSettingDelegate {
public:
    void subscribe(const std::string& lineId) override { lines.push_back(lineId); }
    std::vector<std::string> lines;
};

class LineSubscriptionTest : public matchingtest::MatchingTest {
protected:
    void SetUp() override {
        MatchingTest::SetUp();
        // Opening a form asks for the banner. An empty list is the default here, and the banner
        // tests answer the same path again before they open theirs.
        answer("/Menu/getSysEventList", R"({"code":0,"list":[]})");
    }
    // The mode and the delegate are set before the push, so the form already has them when it
    // appears. Each call replaces nav with a new navigation stack.
    std::shared_ptr<KLOrderSearchSettingController> open(bool intercity, const std::shared_ptr<Subscriptions>& delegate = nullptr) {
        nav = showNavigation();
        auto form = alloc<KLOrderSearchSettingController>();
        form->init();
        form->setIsInterCityOrder(intercity);
        form->setSettingDelegate(delegate);
        push(nav, form);
        settle();
        return form;
    }
    static std::string titleOf(const std::shared_ptr<UIButton>& button) { return button->titleForState(UIControlStateNormal); }
    // The two city ids differ by a fixed 1000, so a test can tell which one landed in which field:
    // 289 gives the city id 1289. The full address is the city followed by the name.
    static std::shared_ptr<KLLocation> place(double lat, double lon, const std::string& name, const std::string& city, int baidu) {
        auto location = KLLocation::initWithCoordinate({lat, lon});
        location->setShort_address(name);
        location->setAddress(city + name);
        location->setKeloCityName(city);
        location->setBaiduCityId(baidu);
        location->setCityId(baidu + 1000);
        return location;
    }
    // Type 0 is the start and 1 the end. The place goes straight to the form's callback instead of
    // through a search, then the picker is popped. It works on nav, so the form must be the one
    // opened last.
    void choose(const std::shared_ptr<KLOrderSearchSettingController>& form, long type, const std::shared_ptr<KLLocation>& where) {
        form->selectAddressWithPointTypeIsInterCityRide(type, false);
        ui.settle();
        form->addressSearchDidFinished(where);
        nav->popToViewController(form, false);
        ui.settle();
    }
    std::shared_ptr<UINavigationController> nav;
};

// Runs through one form without any place, one with stored ends, and one for a second account, so
// the stored ends can only come from the key of the logged-in user.
TEST_F(LineSubscriptionTest, FormsStartFromThePlaceOrTheUsersLastIntercityEnds) {
    auto bare = open(false);
    EXPECT_EQ(bare->title(), "发布路线");
    EXPECT_EQ(titleOf(bare->startBtn()), "请输入起点");
    EXPECT_EQ(titleOf(bare->endBtn()), "请输入终点");

    // The last intercity ends belong to the user who subscribed.
    login("d-1", "tok");
    // Holds only what the titles need: an intercity title is the city name, a space and the short
    // address, as in "北京 天安门".
    ValueDictionary ends{{"start_point", ValueDictionary{{"short_address", "天安门"}, {"city", ValueDictionary{{"city_name", "北京"}}}}},
                         {"end_point", ValueDictionary{{"short_address", "天津站"}, {"city", ValueDictionary{{"city_name", "天津"}}}}}};
    NSUserDefaults::standardUserDefaults()->setObject(Value(ends), "driverIntercityInfos_d-1");
    auto intercity = open(true);
    EXPECT_EQ(titleOf(intercity->startBtn()), "北京 天安门");
    EXPECT_EQ(titleOf(intercity->endBtn()), "天津 天津站");
    // The first user's ends are still stored at this point; only the account has changed.
    login("d-2", "tok2");
    auto other = open(true);
    EXPECT_EQ(titleOf(other->startBtn()), "请输入起点") << "the next account sees none of them";
    // The old device-wide key is read by nobody.
    NSUserDefaults::standardUserDefaults()->setObject(Value(ends), "driverIntercityInfos");
    EXPECT_EQ(titleOf(open(true)->startBtn()), "请输入起点");
}

TEST_F(LineSubscriptionTest, ASameCityFormStartsWhereTheDeviceIsAndSwapsItsEnds) {
    // The device is placed before the form opens, since the start is checked right after opening.
    placeDevice(31.2300, 121.4700, "人民广场");
    auto form = open(false);
    EXPECT_EQ(titleOf(form->startBtn()), "人民广场");
    // Missing choices open their chooser in order, nothing posted.
    form->setStartTime(std::string("20160727180000"));
    // The start comes from the device and the time is set, so the end is the one choice missing
    // and its picker has to open.
    form->clickSearchBtn();
    ui.settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<KLLocateSearchController>(nav->topViewController())) << "the end picker";
    EXPECT_EQ(form->selectedType(), 1);
    nav->popToViewController(form, false);
    ui.settle();
    EXPECT_TRUE(sent("/BookingDriver/subscribeCityLine").empty());
    choose(form, 1, place(31.240000, 121.500000, "陆家嘴", "上海", 289));
    EXPECT_EQ(titleOf(form->endBtn()), "陆家嘴");
    ASSERT_TRUE(form->endMapPoint() && form->endMapPoint()->city);
    // Coordinates are kept as text with six decimals, so 121.5 becomes "121.500000".
    EXPECT_EQ(form->endMapPoint()->longitude, "121.500000");
    EXPECT_EQ(form->endMapPoint()->city->baidu_city_id, 289);
    EXPECT_EQ(form->endMapPoint()->city->_id, 1289);
    // Swapping: the switch waits for the animation; the titles follow the points.
    form->clickSwitchBtn();
    // While the animation runs the button is disabled, so a second tap cannot start another swap,
    // and the titles still show the old order.
    EXPECT_FALSE(form->switchBtn()->isEnabled());
    EXPECT_EQ(titleOf(form->startBtn()), "人民广场");
    advance(0.5);
    ui.settle();
    EXPECT_TRUE(form->switchBtn()->isEnabled());
    EXPECT_EQ(titleOf(form->startBtn()), "陆家嘴");
    EXPECT_EQ(titleOf(form->endBtn()), "人民广场");
    // A second swap must restore the first order, which shows that neither point was lost or
    // copied over the other.
    form->clickSwitchBtn();
    advance(0.5);
    ui.settle();
    EXPECT_EQ(titleOf(form->startBtn()), "人民广场");
}

TEST_F(LineSubscriptionTest, ASubscriptionSendsItsTableAndHandsTheLineOn) {
    login("d-1", "tok", ValueDictionary{});
    auto delegate = alloc<Subscriptions>();
    auto form = open(true, delegate);
    choose(form, 0, place(39.916000, 116.404000, "天安门", "北京", 131));
    choose(form, 1, place(39.084000, 117.218000, "天津站", "天津", 332));
    // A departure that has passed while the form stayed open goes as it was chosen.
    form->setStartTime(std::string("20160727160000"));
    // The id is 2^32 + 5. Cut to 32 bits it would reach the delegate as 5, so the check below
    // proves that it stays whole.
    answer("/BookingDriver/subscribeInterCityLine", R"({"code":0,"driver_intercity_line_id":4294967301})");
    form->clickSearchBtn();
    settle();
    const auto forms = sent("/BookingDriver/subscribeInterCityLine");
    ASSERT_EQ(forms.size(), 1u);
    std::vector<std::string> keys;
    for (const auto& key : forms[0].keys()) {
        // Signing an empty set of parameters yields the keys the client adds by itself. Leaving
        // them out keeps only those that the form sends.
        if (!KLPhpClient::signedParameters({}).contains(key)) keys.push_back(key);
    }
    std::vector<std::string> table = {"user_cid", "plan_start_time", "start_longitude", "start_latitude", "start_address",
                                      "start_long_address", "start_baidu_city_id", "end_longitude", "end_latitude", "end_address",
                                      "end_long_address", "end_baidu_city_id"};
    // Both lists are sorted, so the comparison covers which keys are sent and not their order.
    std::sort(keys.begin(), keys.end());
    std::sort(table.begin(), table.end());
    EXPECT_EQ(keys, table);
    EXPECT_EQ(text(forms[0]["plan_start_time"]), "20160727160000");
    EXPECT_EQ(text(forms[0]["start_latitude"]), "39.916000");
    EXPECT_EQ(text(forms[0]["end_baidu_city_id"]), "332");
    EXPECT_EQ(delegate->lines, (std::vector<std::string>{"4294967301"}));
    // The ends are stored under the user's key once the subscription has succeeded, ready for the
    // next intercity form.
    const Value stored = NSUserDefaults::standardUserDefaults()->objectForKey("driverIntercityInfos_d-1");
    EXPECT_EQ(text(stored["end_point"]["short_address"]), "天津站");

    // A refusal shows its message and keeps nothing; a point without coordinates leaves them out.
    NSUserDefaults::standardUserDefaults()->removeObjectForKey("driverIntercityInfos_d-1");
    answer("/BookingDriver/subscribeInterCityLine", R"({"code":215,"message":"城际路线的起点和终点不能在同一城市"})");
    form->clickSearchBtn();
    settle();
    EXPECT_EQ(toasts().back(), "城际路线的起点和终点不能在同一城市");
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->objectForKey("driverIntercityInfos_d-1").isNil());
    // The one line is still that of the first subscription; the refusal added none.
    EXPECT_EQ(delegate->lines.size(), 1u);
    // The points are changed in place through the getter. Only the longitude and the long address
    // are emptied, so the latitude must still be sent: each field is left out on its own, not the
    // whole point.
    form->startMapPoint()->longitude.clear();
    form->startMapPoint()->long_address.clear();
    // Here the request itself fails, unlike the refusal above, which was a reply with a code. The
    // form must still show a message and store nothing.
    net().on("POST", "*/BookingDriver/subscribeInterCityLine").fail(-1009);
    form->clickSearchBtn();
    settle();
    // Earlier requests to this path are still in the log, so the last entry is the one to check.
    const auto last = sent("/BookingDriver/subscribeInterCityLine").back();
    EXPECT_FALSE(last.contains("start_longitude"));
    EXPECT_FALSE(last.contains("start_long_address"));
    EXPECT_TRUE(last.contains("start_latitude"));
    EXPECT_FALSE(toasts().empty());
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->objectForKey("driverIntercityInfos_d-1").isNil());

    // A same-city subscription never touches the intercity ends, and a form without a delegate
    // sends the id nowhere.
    auto city = open(false);
    choose(city, 0, place(31.23, 121.47, "人民广场", "上海", 289));
    choose(city, 1, place(31.24, 121.50, "陆家嘴", "上海", 289));
    city->setStartTime(std::string("20160727180000"));
    answer("/BookingDriver/subscribeCityLine", R"({"code":0,"driver_city_line_id":7})");
    city->clickSearchBtn();
    settle();
    EXPECT_EQ(sent("/BookingDriver/subscribeCityLine").size(), 1u);
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->objectForKey("driverIntercityInfos_d-1").isNil());
}

TEST_F(LineSubscriptionTest, TheBannerTakesSpaceOnlyWithAnImageThatLoaded) {
    // Real image bytes are needed, because the banner is shown only for an image that loads.
    const std::string png = NSData::dataWithContentsOfFile(kelotest::PlatformEnvironment::resourcePath("images/bg_time@2x.png"))->string();
    struct Case {
        const char* name;
        std::string list;
        bool shown;
    };
    // The second and third case both hide the banner, but for different reasons: one has no
    // address to load, the other gets a 404.
    const std::vector<Case> cases = {
        {"an image", R"([{"image_url":"http://img.kelo.test/banner.png","url":"http://kelo.test/a"}])", true},
        {"no image", R"([{"image_url":"","url":"http://kelo.test/a"}])", false},
        {"an image that fails", R"([{"image_url":"http://img.kelo.test/missing.png"}])", false},
    };
    net().on("GET", "http://img.kelo.test/banner.png").replyData(200, NSData::fromString(png)).header("Content-Type", "image/png");
    net().on("GET", "http://img.kelo.test/missing.png").reply(404, "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the requests of the previous case, so the count of one below belongs to this form
        // alone.
        net().clearLog();
        answer("/Menu/getSysEventList", R"({"code":0,"list":)" + c.list + "}");
        auto form = open(false);
        // Waits for the list and then for the image it names, before the banner's state is read.
        settle();
        ui.settle();
        const auto asked = sent("/Menu/getSysEventList");
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(text(asked[0]["ad_type"]), "driver_search");
        EXPECT_EQ(text(asked[0]["role"]), "2");
        EXPECT_EQ(!form->adView()->isHidden(), c.shown);
        // A shown banner is 7.5 times as wide as high, so a screen 375 wide gives a height of 50.
        // A hidden one must give its space back with a height of 0.
        EXPECT_EQ(form->adViewHeightCons(), c.shown ? UIScreen::mainScreen()->bounds().size.width / 7.5 : 0);
    }
}

TEST_F(LineSubscriptionTest, TheDepartureSheetSetsTheTimeAndASearchWithoutOneOpensIt) {
    login("d-1", "tok", ValueDictionary{});
    auto form = open(false);
    // Both ends are chosen first, so the time is the only choice missing when the search starts.
    choose(form, 0, place(31.23, 121.47, "人民广场", "上海", 289));
    choose(form, 1, place(31.24, 121.50, "陆家嘴", "上海", 289));
    // No time yet: the search opens the sheet instead of posting.
    form->clickSearchBtn();
    settle();
    EXPECT_TRUE(sent("/BookingDriver/subscribeCityLine").empty());
    ASSERT_TRUE(form->datePicker());
    ASSERT_TRUE(form->hideDatePickerTF());
    // The sheet counts as open while this text field is first responder, so the checks after a
    // cancel look at the same state.
    EXPECT_TRUE(form->hideDatePickerTF()->isFirstResponder());
    EXPECT_FALSE(form->datePicker()->showTimeTypeChooseView());
    EXPECT_EQ(form->datePicker()->frame().size.height, 300);
    const std::string offered = form->datePicker()->pickerModel()->selectedDateString();
    // The time has 14 digits, year to second, as in "20160727180000".
    EXPECT_EQ(offered.size(), 14u);
    // Cancel keeps no time; confirm takes the wheel's and shows it on the button.
    form->KLDatePickerClickedButtonIndex(form->datePicker(), 0);
    EXPECT_FALSE(form->startTime());
    EXPECT_FALSE(form->hideDatePickerTF()->isFirstResponder());
    form->clickTimeBtn();
    form->KLDatePickerClickedButtonIndex(form->datePicker(), 1);
    ASSERT_TRUE(form->startTime());
    // Opened a second time without a stored time, the sheet offers the same default, so the
    // confirmed time equals the one read earlier.
    EXPECT_EQ(*form->startTime(), offered);
    EXPECT_EQ(titleOf(form->timeBtn()), ApplicationUtils::staticDateFormatWithTimeString(offered));
    // The chosen time is offered again while ahead; one that passed gives way to the default.
    form->clickTimeBtn();
    EXPECT_EQ(form->datePicker()->pickerModel()->selectedDateString(), offered);
    form->KLDatePickerClickedButtonIndex(form->datePicker(), 0);
    form->setStartTime(std::string("20160727160000"));
    form->clickTimeBtn();
    // The stored time now lies in the past, so the wheel falls back to the default, which is still
    // the time offered at first.
    EXPECT_EQ(form->datePicker()->pickerModel()->selectedDateString(), offered);
    form->KLDatePickerClickedButtonIndex(form->datePicker(), 0);
    // Opening the sheet and cancelling it leaves even a passed time as it was; only a confirmation
    // replaces it.
    EXPECT_EQ(*form->startTime(), "20160727160000");
}

TEST_F(LineSubscriptionTest, TheBannerOpensOnlyWebAddressesInThePage) {
    struct Case {
        const char* url;
        bool opens;
    };
    // The app's own scheme, a script and an empty address all count as not being web addresses, so
    // none may open a page.
    const std::vector<Case> cases = {
        {"https://kelo.test/a", true}, {"http://kelo.test/b", true}, {"kelorusomi://booking?type=3", false},
        {"javascript:alert(1)", false}, {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // The image address is empty, so the banner stays hidden. The tap is called directly,
        // which tests the link apart from the image.
        answer("/Menu/getSysEventList", std::string(R"({"code":0,"list":[{"image_url":"","url":")") + c.url + R"("}]})");
        auto form = open(false);
        settle();
        form->clickAdLinkBtn();
        ui.settle();
        // Each case has its own navigation stack, so a page opened by an earlier one cannot be
        // taken for this one's.
        auto web = std::dynamic_pointer_cast<KLWebViewController>(nav->topViewController());
        EXPECT_EQ(web != nullptr, c.opens);
        if (web) {
            EXPECT_EQ(web->webUrl(), c.url);
        }
    }
}

}  // namespace
