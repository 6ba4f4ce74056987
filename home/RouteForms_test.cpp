// The route publishing forms: the scene and its message row, the banner, what is asked before
// anything is sent (time, places, certification), the request's outcomes with the button's
// loading state, the parameters, the voice note's sequence, the intercity form's remembered
// end and the tourism form's times and scene.

#include <vector>

#include <nlohmann/json.hpp>

#include "core/util/KLCertificationScreens.h"
#include "core/util/ScreenOpening.h"
#include "booking/BookingTest_test.h"
#include "booking/KLAddressView.h"
#include "booking/KLFunctionView.h"
#include "booking/KLRoundTimeTabView.h"
#include "booking/KLTimeView.h"
#include "core/location/KLLocationService.h"
#include "core/model/SceneEntity.h"
#include "core/model/SysAdEventEntity.h"
#include "core/session/KLHomeInfo.h"
#include "core/session/KLUser.h"
#include "home/KLInterCityRoutePublishController.h"
#include "home/KLMessageLeaveView.h"
#include "home/KLRoutePublishController.h"
#include "home/KLRouteTourismPublishController.h"
#include "map/KLDetailAdressController.h"
#include "map/KLLocateSearchController.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/storage/NSKeyedArchiver.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "shell/links/KLLinks.h"
#include "shell/links/KLMessageEditorLink.h"
#include "shell/links/KLScreenNames.h"
#include "shell/routing/KLAdView.h"
#include "tests/support/LeavingRoads.h"
#include "tests/support/NotificationRecorder.h"
#include "tests/support/PlainNavigation.h"
#include "tests/support/StandIns.h"
#include "ui/KLAlertManager.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/KLBaseController.h"

// Single-address fields as the tourism form expects them of the booking folder's views.
class RouteFormStartField : public UIView, public LocateSearchDelegate {
public:
    KLLocationRef startLocation() const { return location_; }
    // The changed block runs for null too. Clearing the start therefore makes the form check its
    // completeness again, which the end of the tourism test relies on.
    void setStartLocation(const KLLocationRef& location) {
        location_ = location;
        if (changed_) changed_();
    }
    // Coordinates alone do not count as an address: without a short address the field is still
    // unset.
    bool isAddressSetted() const { return location_ && !location_->short_address().empty(); }
    // A set address passes silently. An unset one runs the touched block, the field's way of
    // asking for a picker, and returns false so that the caller can stop publishing.
    bool checkAndSetAddress() {
        if (isAddressSetted()) return true;
        if (touched_) touched_();
        return false;
    }
    void setBlockLocationChanged(std::function<void()> block) { changed_ = std::move(block); }
    void setBlockAddressTouched(std::function<void()> block) { touched_ = std::move(block); }
    // The search's answer goes through the setter, so a picked place runs the changed block just
    // like one set in code.
    void searchDidFinished(const std::shared_ptr<KLLocateSearchController>&, const KLLocationRef& location) override {
        setStartLocation(location);
    }

private:
    KLLocationRef location_;
    // Both blocks are optional and tested before each call, so the field can be used before the
    // form has connected itself.
    std::function<void()> changed_, touched_;
};

// The end of a tourism route comes from its scene. The field therefore has no setter for a place
// and no touched block, and an unset end returns false without opening a picker.
class RouteFormEndField : public UIView {
public:
    KLLocationRef endLocation() const { return location_; }
    bool isAddressSetted() const { return location_ && !location_->short_address().empty(); }
    bool checkAndSetAddress() { return isAddressSetted(); }
    void setBlockLocationChanged(std::function<void()> block) { changed_ = std::move(block); }
    // A null scene is ignored and the former place stays, without a call of the changed block.
    void setSceneEntity(const std::shared_ptr<SceneEntity>& scene) {
        if (!scene) return;
        location_ = scene->location();
        if (changed_) changed_();
    }

private:
    KLLocationRef location_;
    std::function<void()> changed_;
};

namespace {

// A published route lands on the matching list of that route, known here by name. This program
// links neither matching nor certification: stand-ins of the names the form opens keep the keys
// it sets (the matching list's route and type, the car editor's next screen).
class SearchingListStandIn : public KLBaseController {
public:
    std::int64_t type = 0;
    std::string routeId;
};
class CarInfoEditorStandIn : public KLBaseController {
public:
    // Held strongly, so the screen set here lives at least as long as the editor.
    std::shared_ptr<UIViewController> next;
};

// The properties are registered under their text keys, because the forms set them by key without
// knowing the class. A test reads the same keys back with valueForKey, so a renamed key has to
// change here as well.
void registerRouteFormStandIns() {
    kelotest::registerStandIn<SearchingListStandIn>(KLScreenNames::kRouteSearchingList, [](auto& cls) {
        cls.property("type", &SearchingListStandIn::type);
        cls.property("routeId", &SearchingListStandIn::routeId);
    });
    kelotest::registerStandIn<CarInfoEditorStandIn>(KLScreenNames::kCarInfoEditor.className, [](auto& cls) {
        cls.property("next", &CarInfoEditorStandIn::next);
    });
}

// Gives the screen itself or null, so one call answers whether the form has landed and also hands
// over the object whose keys are read. A null screen gives null.
UIViewControllerRef searchingList(const UIViewControllerRef& screen) {
    return screen && screen->className() == KLScreenNames::kRouteSearchingList ? screen : nullptr;
}

using bookingtest::FormFields;

// A test starts as a driver with certification 3, a known device place and answers to the
// background requests, and states just what differs from that. A test has to point formButton at
// the current form's button before it uses the tap helpers.
class RouteFormsTest : public bookingtest::BookingTest {
protected:
    void SetUp() override {
        BookingTest::SetUp();
        registerRouteFormStandIns();
        // The car information screens are the certification's, by storyboard.
        ownsCarInfoBoard = !platform::storyboardExists(KLScreenNames::kCarInfo.storyboard);
        // The board is registered when nobody else has done so. The flag is kept so that TearDown
        // removes just what was added here and leaves a board registered elsewhere in place.
        if (ownsCarInfoBoard) {
            platform::registerStoryboard(KLScreenNames::kCarInfo.storyboard)
                .scene("carInfo", [] { return alloc<KLBaseController>(); })
                .scene(KLScreenNames::kCarInfoEditor.identifier, [] { return alloc<CarInfoEditorStandIn>(); })
                .initialScene("carInfo");
        }
        // Certification's side of core's entrances, over those stand-ins.
        KLCertificationScreens::install([](KLCertificationScreens::Screen screen) -> std::shared_ptr<UIViewController> {
            using Screen = KLCertificationScreens::Screen;
            // The editor is one scene of the board and is found by its identifier, while the car
            // information page is the board's initial scene. Other kinds of screen get null.
            if (screen == Screen::CarInfoEditor) return ScreenOpening::instantiateViewControllerWithIdentifier(KLScreenNames::kCarInfoEditor.storyboard,
                                                                              KLScreenNames::kCarInfoEditor.identifier);
            if (screen == Screen::CarInfo) return ScreenOpening::instantiateInitialViewController(KLScreenNames::kCarInfo.storyboard);
            return nullptr;
        });
        // Read when the location service is made.
        if (deviceKnowsItsPlace()) placeDeviceAt("天安门广场", 39.915, 116.404);
        answerBasics();
        // 3 is the value with which publishing is allowed; the certification test walks through
        // the lower ones.
        certify(3);
        // The one-time voice hint has been seen (one test shows it): it would take the first
        // tap under it.
        NSUserDefaults::standardUserDefaults()->setBool(true, kVoiceInformGuideKey);
        // The tourism form gets its two address fields from these makers, which are static and
        // outlast a test. TearDown must put the saved ones back or later tests would get these
        // fields.
        KLRouteTourismPublishController::setTourismFieldMakers(
            [](const CGRect& frame) {
                auto field = alloc<RouteFormStartField>();
                field->initWithFrame(frame);
                return KLRouteTourismPublishController::startFieldOf(field);
            },
            [](const CGRect& frame) {
                auto field = alloc<RouteFormEndField>();
                field->initWithFrame(frame);
                return KLRouteTourismPublishController::endFieldOf(field);
            });
    }
    void TearDown() override {
        KLRouteTourismPublishController::setTourismFieldMakers(savedStart, savedEnd);
        // Without this the next test would find the board still there, take it for somebody else's
        // and leave it registered for good.
        if (ownsCarInfoBoard) platform::unregisterStoryboard(KLScreenNames::kCarInfo.storyboard);
        BookingTest::TearDown();
    }

    // Virtual so that a derived fixture can start without a place. SetUp runs after construction,
    // so its call reaches the override.
    virtual bool deviceKnowsItsPlace() const { return true; }
    static void answerBasics() {
        answer("/User/userInfoGet", {{"code", 1}});
        answer("/System/getCommonConfigs", {{"code", 1}});
        answer("/Menu/getSysEventList", {{"list", nlohmann::json::array()}});
        answer("/Route/getRouteBaseCommentList", {{"list", nlohmann::json::array()}});
        // The searching page a publication lands on loads the route's orders.
        answer("/BookingDriver/getRideListByRoute", {{"code", 0}, {"list", nlohmann::json::array()}});
    }
    // Forgets every rule and request, then answers the basics again.
    static void resetNet() {
        // The basics must follow the reset, because it drops their rules too and an opening form
        // asks for them again.
        net().reset();
        net().install();
        answerBasics();
    }
    // The session's user and the home information's certification (nullopt: no such key).
    void certify(std::optional<int> allVerified, const std::string& cid = "cid-1001") {
        logIn(cid);
        nlohmann::json info = nlohmann::json::object();
        // The key is left out for nullopt and not set to null, so a test can tell a missing key
        // from the value 0.
        if (allVerified) info["driver_allVerified"] = *allVerified;
        answer("/User/getUserHomeInfo", {{"info", info}});
        auto home = KLHomeInfo::sharedInfo();
        // An update that is already running is left to finish first. The sync below then fetches
        // the answer just set, and the second wait cannot end on the older update.
        runUntil([&] { return !home->isUpdating(); });
        home->sync();
        runUntil([&] { return !home->isUpdating(); });
    }
    // The device's last place, read when the location service is made.
    static void placeDeviceAt(const std::string& name, double lat, double lon) {
        auto here = KLLocation::initWithCoordinate({lat, lon});
        here->setShort_address(name);
        here->setAddress("北京市东城区" + name);
        here->setCity("北京市");
        // Stored as an archived object, the form in which the location service reads its cached
        // place back, so the service needs no position from the device.
        NSUserDefaults::standardUserDefaults()->setObject(Value(NSKeyedArchiver::archivedDataWithRootObject(Value(here))),
                                                          kCachedUserLocationKey);
    }
    static KLLocationRef place(const std::string& name, double lat, double lon, const std::string& city = "北京市") {
        auto at = KLLocation::initWithCoordinate({lat, lon});
        at->setShort_address(name);
        at->setAddress(city + name);
        at->setCity(city);
        // The city is set under both names, so that a place made here is as complete as the forms
        // expect of a picked one.
        at->setKeloCityName(city);
        return at;
    }
    // Opens a form by its storyboard identifier on a fresh stack. T is the class expected: another
    // class fails the test and gives null. The hook receives the form before it is pushed.
    template <class T = KLRoutePublishController>
    std::shared_ptr<T> openForm(const std::string& scene, const std::function<void(T&)>& before = {}) {
        auto form = std::dynamic_pointer_cast<T>(
            UIStoryboard::storyboardWithName(kKLBookDriverHomeScenes, nullptr)->instantiateViewControllerWithIdentifier(scene));
        EXPECT_TRUE(form) << scene;
        if (!form) return nullptr;
        // Runs before the push, so that keys set here are already in place when the form's view
        // loads.
        if (before) before(*form);
        navigation = kelotest::makePlainNavigation();
        navigation->pushViewController(form, false);
        // The new stack replaces the window's former root, so forms opened earlier in a loop leave
        // the window and do not take the taps.
        window->setRootViewController(navigation);
        ui.settle();
        return form;
    }
    // A same-city form with every field set.
    KLRoutePublishControllerRef completeForm() {
        auto form = openForm("KLRoutePublishController");
        // The departure time comes from the type's default and the start from the device's place,
        // so the end is the one field missing. This holds just when the fixture knows a place.
        form->addressView()->setEndLocation(place("中关村", 39.99, 116.327));
        return form;
    }
    // A tap that does not reach the button fails the test here. Where the button may be busy,
    // tryTapPublish is the one to use.
    void tapPublish() {
        check(ui.tap(UIViewRef(formButton)));
        ui.settle();
    }
    // A tap on a button that may be busy (and refuse it).
    void tryTapPublish() {
        (void)ui.tap(UIViewRef(formButton));
        ui.settle();
    }
    UIViewControllerRef top() const { return navigation->topViewController(); }
    // The list grows over the whole test and is not cleared between rows, so callers compare its
    // size before and after.
    static std::vector<std::string> toasts() { return KLNotifyViewManager::defaultManager()->shownMessages(); }
    static std::size_t count(const std::string& path) { return sent(path).size(); }
    static std::size_t uploads() {
        std::size_t n = 0;
        // Uploads are multipart, not plain form fields, so they are counted by address in the raw
        // request log.
        for (const auto& r : net().requestLog()) n += r.url.find("/System/uploadVoiceMessage") != std::string::npos;
        return n;
    }

    std::shared_ptr<KLBaseNavigationController> navigation;
    std::shared_ptr<UIButton> formButton;
    bool ownsCarInfoBoard = false;
    // Initialised while the fixture is constructed, which is before SetUp installs its own makers,
    // so these two hold what was there before.
    KLTourismFieldMaker savedStart = KLRouteTourismPublishController::startFieldMaker();
    KLTourismFieldMaker savedEnd = KLRouteTourismPublishController::endFieldMaker();
};

// The row's hint floats over the window: it goes when the form goes, by any road, and leaves
// the next screen its taps.
TEST_F(RouteFormsTest, TheMessageRowsHintGoesWithTheFormByEveryRoad) {
    const std::string hint = "留言可以录制语音啦，赶紧来试试";
    // Both lambdas look up navigation when they run, because completeForm makes a new stack for
    // each road.
    const auto roads = kelotest::leavingRoads([&] { navigation->popViewControllerAnimated(false); }, ui,
                                              [&](const UIViewControllerRef& next) { navigation->pushViewController(next, false); });
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        // SetUp marks the hint as seen and showing it marks it again, so the key has to be removed
        // for each road.
        NSUserDefaults::standardUserDefaults()->removeObjectForKey(kVoiceInformGuideKey);
        auto form = completeForm();
        ui.settle();
        ASSERT_TRUE(shows(hint));
        road.leave();
        ui.settle();
        EXPECT_NE(top(), form);
        EXPECT_FALSE(shows(hint));
        const CGRect screen = window->bounds();
        // A hint left floating over the window would be hit at the middle of the screen in place
        // of the next screen's view, even if its text were no longer found.
        auto hit = window->hitTest(CGPointMake(CGRectGetMidX(screen), CGRectGetMidY(screen)), nullptr);
        EXPECT_TRUE(hit && hit->isDescendantOfView(top()->view())) << "the next tap is the next screen's";
    }
}

// The message row follows the form's completeness in both directions. The test completes the form,
// takes the time away and gives it back, then goes on to the editor the row opens.
TEST_F(RouteFormsTest, TheSceneAndTheMessageRowOnceTimeAndPlacesAreSet) {
    NSUserDefaults::standardUserDefaults()->removeObjectForKey(kVoiceInformGuideKey);
    auto form = openForm("KLRoutePublishController");
    EXPECT_EQ(form->type(), 3);
    EXPECT_TRUE(form->timeView()->isTimeSetted()) << "the type's default at once";
    ASSERT_TRUE(form->addressView()->startLocation());
    EXPECT_EQ(form->addressView()->startLocation()->short_address(), "天安门广场");
    EXPECT_FALSE(form->addressView()->endLocation());
    EXPECT_TRUE(form->messageLeaveView()->isHidden());
    EXPECT_TRUE(shows("公开行程"));
    EXPECT_DOUBLE_EQ(form->adHeight(), 0) << "no ad: no room";

    // The line: under the time field, 20 points in from both sides, half a point.
    const CGRect time = form->timeView()->convertRectToView(form->timeView()->bounds(), form->contentView());
    const CGRect line = form->line()->frame();
    EXPECT_DOUBLE_EQ(line.origin.y, CGRectGetMaxY(time));
    EXPECT_DOUBLE_EQ(line.origin.x, 20);
    // 20 points are left free on either side: a content view 375 wide would have a line of 335.
    EXPECT_DOUBLE_EQ(line.size.width, form->contentView()->bounds().size.width - 40);
    EXPECT_DOUBLE_EQ(line.size.height, 0.5);

    // The end completes the form: the row shows with its hint, once per installation.
    form->addressView()->setEndLocation(place("中关村", 39.99, 116.327));
    ui.settle();
    EXPECT_FALSE(form->messageLeaveView()->isHidden());
    EXPECT_TRUE(shows("留言可以录制语音啦，赶紧来试试"));
    // Marked as seen when it is shown, not when it is touched, so a driver who leaves without
    // touching the hint does not get it again.
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->boolForKey(kVoiceInformGuideKey));
    form->timeView()->setPlanStartTime(std::nullopt);
    EXPECT_TRUE(form->messageLeaveView()->isHidden());
    // Restores the default time for type 3. The places were not touched, so the form is complete
    // again and the row comes back.
    form->timeView()->updateDefaultPlanTimeWithType(3);
    EXPECT_FALSE(form->messageLeaveView()->isHidden());
    EXPECT_FALSE(form->messageLeaveView()->showPopoverView()) << "not again";
    // A touch on the hint takes it away.
    tap("留言可以录制语音啦，赶紧来试试");
    // Time is moved on before the check, so that a hint which fades out has had the time to go.
    ui.advance(0.3);
    ui.settle();
    EXPECT_FALSE(shows("留言可以录制语音啦，赶紧来试试"));

    // The row opens the driver's message editor over the form; its answer lands on the row.
    std::vector<KLMessageEditorLink> editors;
    auto editorScreen = alloc<UIViewController>();
    editorScreen->init();
    // The form knows the editor just as a link in a table. The function installed here records
    // what the form asks for and supplies an empty screen, so no real editor is needed.
    KLLinks::table().messageEditor.install([&](const KLMessageEditorLink& link) -> UIViewControllerRef {
        editors.push_back(link);
        return editorScreen;
    });
    check(ui.tap(UIViewRef(form->messageLeaveView()->msgLeaveBtn())));
    ui.settle();
    auto presented = form->presentedViewController();
    ASSERT_TRUE(presented);
    // The editor comes wrapped in a navigation controller of its own, so the presented screen is
    // that controller and the editor is its top.
    EXPECT_EQ(std::dynamic_pointer_cast<UINavigationController>(presented)->topViewController(), editorScreen);
    ASSERT_EQ(editors.size(), 1u);
    EXPECT_TRUE(editors[0].asDriver);
    EXPECT_EQ(editors[0].rideType, form->type());
    EXPECT_EQ(editors[0].message, "");
    EXPECT_FALSE(editors[0].voice);
    // The link holds its delegate weakly, so it is locked for the call, and the lock would give
    // null if the row had gone.
    auto delegate = editors[0].delegate.lock();
    EXPECT_EQ(delegate, std::static_pointer_cast<KLMessageDelegate>(form->messageLeaveView()));
    ASSERT_TRUE(delegate);
    // Answers as the editor would for a text without a voice note: no data, a duration of 0 and no
    // address.
    delegate->messageDidFinishedVoiceRecordDurationURL("准时出发", std::nullopt, 0, std::nullopt);
    EXPECT_EQ(form->messageLeaveView()->msgLeaveBtn()->titleForState(UIControlStateNormal), "已留言");
}

TEST_F(RouteFormsTest, TheBannerByFormType) {
    struct Row {
        const char* scene;
        std::int64_t type;
        const char* adType;
    };
    // The tourism form asks for the same kind of ad as the same-city form; the intercity form
    // alone has its own.
    const Row rows[] = {{"KLRoutePublishController", 3, "driver_search"},
                        {"KLInterCityRoutePublishController", 7, "driver_intercity_search"},
                        {"KLRouteTourismPublishController", 21, "driver_search"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scene);
        net().clearLog();
        // The second ad has neither picture nor address, so choosing it would show in the checks
        // below.
        answer("/Menu/getSysEventList",
               {{"list", {{{"id", 9}, {"image_url", "http://img/ad.png"}, {"url", "http://kelo.test/ad"}}, {{"id", 10}}}}});
        auto form = openForm(row.scene);
        EXPECT_EQ(form->type(), row.type);
        // The height is 0 until the reply has been used, which makes it the sign that the banner
        // has arrived.
        runUntil([&] { return form->adHeight() > 0; });
        const auto asked = sent("/Menu/getSysEventList");
        // One request per form: the log was cleared before the opening, so a second question for
        // the same banner would show here.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].at("role"), "2");
        EXPECT_EQ(asked[0].at("user_cid"), "cid-1001");
        EXPECT_EQ(asked[0].at("ad_type"), row.adType);
        EXPECT_DOUBLE_EQ(form->adHeight(), 50);
        EXPECT_DOUBLE_EQ(form->adView()->frame().size.height, 50);
        ASSERT_TRUE(form->adView()->adEntity());
        EXPECT_EQ(form->adView()->adEntity()->url, "http://kelo.test/ad") << "the first ad";
        // A tap pushes the ad's page on the form's stack.
        form->adView()->adTouched();
        ui.settle();
        EXPECT_EQ(top()->className(), "KLWebViewController");
    }
    // An empty list or a refusal leaves the slot as it was.
    for (const char* reply : {R"({"list":[]})", R"({"code":1,"list":[{"id":9}]})", R"({"code":0})"}) {
        // The middle reply has a list together with code 1, so it is the code that must keep the
        // ad out. The last one succeeds but has no list at all.
        SCOPED_TRACE(reply);
        answer("/Menu/getSysEventList", nlohmann::json::parse(reply));
        auto form = openForm("KLRoutePublishController");
        // Nothing is supposed to change, so there is no condition to wait for. The replies get a
        // few turns to arrive before the slot is checked.
        for (int i = 0; i < 5; ++i) ui.settle();
        EXPECT_DOUBLE_EQ(form->adHeight(), 0);
        EXPECT_FALSE(form->adView()->adEntity());
    }
}

// The same set-up without a stored device place, so that a form opens with an empty start.
class RouteFormsNowhereTest : public RouteFormsTest {
protected:
    bool deviceKnowsItsPlace() const override { return false; }
};

TEST_F(RouteFormsNowhereTest, AMissingTimeOrPlaceOpensItsPickerAndSendsNothing) {
    // No place known: the start stays empty; publishing starts picking it.
    auto form = openForm("KLRoutePublishController");
    // The same button serves all the taps below, since the test stays on one form and comes back
    // to it after each picker.
    formButton = form->publishBtn();
    EXPECT_FALSE(form->addressView()->startLocation());
    // Both places are missing at this point, and the start is asked for first.
    tapPublish();
    auto picker = std::dynamic_pointer_cast<KLLocateSearchController>(top());
    ASSERT_TRUE(picker);
    // The picker reports to the address view, and the selected type tells that view which of its
    // two places the answer is for. Both must be right or the place would land in the wrong field.
    EXPECT_EQ(picker->searchDelegate(), std::static_pointer_cast<LocateSearchDelegate>(form->addressView()));
    EXPECT_EQ(form->addressView()->selectedAddressType(), KLAddressView::AddressStart);
    navigation->popViewControllerAnimated(false);
    ui.settle();

    // A start but no end: the end is picked, the picker opens at the start.
    form->addressView()->setStartLocation(place("天安门广场", 39.915, 116.404));
    tapPublish();
    picker = std::dynamic_pointer_cast<KLLocateSearchController>(top());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->defaultLocation(), form->addressView()->startLocation());
    EXPECT_EQ(form->addressView()->selectedAddressType(), KLAddressView::AddressEnd);
    navigation->popViewControllerAnimated(false);
    ui.settle();

    // No time: the departure sheet opens.
    form->addressView()->setEndLocation(place("中关村", 39.99, 116.327));
    // Taken away on purpose: the default set at opening would otherwise make the form complete.
    form->timeView()->setPlanStartTime(std::nullopt);
    tapPublish();
    // The sheet is not a screen on the stack, so the picker it made is the evidence that it
    // opened.
    EXPECT_TRUE(form->timeView()->datePicker()) << "the sheet was made to pick the time";
    EXPECT_EQ(top(), form);
    EXPECT_TRUE(sent("/Route/addRoute").empty());
    EXPECT_TRUE(!KLAlertManager::defaultManager()->currentAlert());
}

TEST_F(RouteFormsTest, OnlyACertifiedDriverOfTheCurrentSessionPublishes) {
    struct Row {
        std::optional<int> allVerified;
        bool publishes;
    };
    // Just 3 allows publishing. A missing key counts like the lower values, not as permission.
    const Row rows[] = {{std::nullopt, false}, {0, false}, {1, false}, {2, false}, {3, true}};
    answer("/Route/addRoute", {{"route_id", 12}});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.allVerified ? std::to_string(*row.allVerified) : "absent");
        certify(row.allVerified);
        // Cleared after certify and before the form opens, so the count below belongs to this
        // row's tap alone.
        net().clearLog();
        auto form = completeForm();
        formButton = form->publishBtn();
        UsageAnalytics::primary()->clearReports();
        tapPublish();
        EXPECT_EQ(count("/Route/addRoute"), row.publishes ? 1u : 0u);
        EXPECT_EQ(shows("无法公开行程"), !row.publishes);
        // The usage event has to come after the certification check: a driver who is turned away
        // must leave no report of a publication.
        EXPECT_EQ(events().empty(), !row.publishes) << "the event belongs to a publication";
        if (!row.publishes) {
            EXPECT_TRUE(shows("您还未完成车主认证，无法公开行程哦"));
            tap("取消");
            ui.settle();
            EXPECT_EQ(top(), form) << "cancel only closes";
        }
    }
    // Confirming leads into certification.
    certify(2);
    // 2 is the highest value that is still turned away, so the question appears and can be
    // confirmed.
    auto form = completeForm();
    formButton = form->publishBtn();
    tapPublish();
    tap("立即认证");
    ui.settle();
    EXPECT_EQ(top()->className(), KLScreenNames::kCarInfoEditor.className);

    // Another user logs in: the previous user's certification is not theirs.
    certify(3);
    form = completeForm();
    formButton = form->publishBtn();
    // The form was opened by the certified user and the session alone changes afterwards. The
    // check therefore has to happen at the tap and compare whose information is held.
    logIn("cid-2002");
    net().clearLog();
    tapPublish();
    EXPECT_TRUE(shows("无法公开行程"));
    EXPECT_TRUE(sent("/Route/addRoute").empty());
}

// Each row runs one publication from tap to reply. The request is held so that the busy state can
// be examined, and whatever the reply, the button must come back with its usual title.
TEST_F(RouteFormsTest, EveryOutcomeEndsTheLoadingStateAndOnlyARouteIdLands) {
    struct Row {
        const char* name;
        int status;
        const char* body;  // nullptr: no connection
        const char* routeId;  // nullptr: no landing
        bool toast;
        const char* text;  // the toast's text when fixed
    };
    // An id is read from a number or a text alike. Success without an id neither lands nor
    // complains, a refusal shows a toast just when it has a message, and an id without a code does
    // not land.
    const Row rows[] = {
        {"accepted", 200, R"({"code":0,"route_id":12})", "12", false, nullptr},
        {"accepted, id as text", 200, R"({"code":0,"route_id":"13"})", "13", false, nullptr},
        {"no route id", 200, R"({"code":0})", nullptr, false, nullptr},
        {"refused", 200, R"({"code":218,"message":"您还未完成车主认证，无法公开行程哦"})", nullptr, true,
         "您还未完成车主认证，无法公开行程哦"},
        {"refused silently", 200, R"({"code":1})", nullptr, false, nullptr},
        {"no code", 200, R"({"route_id":14})", nullptr, false, nullptr},
        {"no readable reply", 502, "<html>", nullptr, true, "服务异常，请稍后重试"},
        {"no connection", 0, nullptr, nullptr, true, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The previous row's toast is gone: it would take the tap.
        ui.advance(5);
        ui.settle();
        // Drops the previous row's rule and log, so this row's reply is the one used and the count
        // of 1 below is its own.
        resetNet();
        auto& rule = net().on("POST", "*/Route/addRoute*");
        // The JSON is sent with a text/html content type, so the client has to read the body
        // whatever type is declared.
        if (row.body) rule.reply(row.status, row.body).header("Content-Type", "text/html");
        else rule.fail(-1009);
        // Without the hold the reply would come while tapPublish settles, and the loading state
        // would be over before it could be seen.
        rule.hold();
        auto form = completeForm();
        formButton = form->publishBtn();
        UsageAnalytics::primary()->clearReports();
        const std::size_t shown = toasts().size();
        tapPublish();
        // While the request runs the button says so and takes no second tap.
        EXPECT_TRUE(shows("发布中···"));
        EXPECT_FALSE(formButton->isUserInteractionEnabled());
        // The result of this tap shows further down, where the count of requests must still be 1.
        tryTapPublish();
        rule.release();
        // The button's return is the one sign that all the outcomes share, so it is what the test
        // waits for, not a landing or a toast.
        runUntil([&] { return formButton->isUserInteractionEnabled(); });
        ui.settle();
        EXPECT_EQ(formButton->titleForState(UIControlStateNormal), "公开行程");
        EXPECT_EQ(count("/Route/addRoute"), 1u);
        // Holds for each row, the refused and the unconnected ones included, and the second tap
        // adds no event.
        EXPECT_EQ(events(), std::vector<std::string>{"d_release_route_other"}) << "logged before the server's answer";
        auto landing = searchingList(top());
        EXPECT_EQ(static_cast<bool>(landing), row.routeId != nullptr);
        if (landing) {
            EXPECT_EQ(landing->valueForKey("type").integerValue(), 3);
            EXPECT_EQ(landing->valueForKey("routeId").stringValue(), row.routeId);
            // The three are the stack's first screen, the form and the list. The form must not be
            // replaced, since the driver can go back to it and publish again.
            EXPECT_EQ(navigation->viewControllers().size(), 3u) << "the form stays below";
        }
        EXPECT_EQ(toasts().size(), shown + (row.toast ? 1 : 0));
        // The size is tested first, so that a missing toast is not compared with an older one, or
        // with the back of an empty list.
        if (row.text && toasts().size() > shown) {
            EXPECT_EQ(toasts().back(), row.text);
        }
    }
}

TEST_F(RouteFormsTest, TheRouteAsItIsSent) {
    answer("/Route/addRoute", {{"route_id", 12}});
    auto form = completeForm();
    formButton = form->publishBtn();
    // A fixed time replaces the default, which depends on the clock, so the sent value can be
    // compared exactly.
    form->timeView()->setPlanStartTime(std::string("20160727180000"));
    tapPublish();
    auto fields = sent("/Route/addRoute");
    ASSERT_EQ(fields.size(), 1u);
    const FormFields& route = fields[0];
    EXPECT_EQ(route.at("user_cid"), "cid-1001");
    EXPECT_EQ(route.at("route_type"), "3");
    EXPECT_EQ(route.at("plan_start_time"), "20160727180000");
    // Coordinates travel as text with six decimals: 116.404 becomes 116.404000, and the end's
    // 39.99 becomes 39.990000.
    EXPECT_EQ(route.at("start_longitude"), "116.404000");
    EXPECT_EQ(route.at("start_latitude"), "39.915000");
    EXPECT_EQ(route.at("start_address"), "天安门广场");
    EXPECT_EQ(route.at("end_longitude"), "116.327000");
    EXPECT_EQ(route.at("end_latitude"), "39.990000");
    EXPECT_EQ(route.at("end_address"), "中关村");
    // The end is sent twice: its short name as end_address, and the full address, city included,
    // as end_long_address.
    EXPECT_EQ(route.at("end_long_address"), "北京市中关村");
    EXPECT_TRUE(route.contains("start_baidu_city_id"));
    EXPECT_FALSE(route.contains("initiator_comment")) << "no message: none sent";
    EXPECT_FALSE(route.contains("plan_return_time"));

    // With a message the text goes along; the form publishes again from the same values.
    navigation->popToViewController(form, false);
    ui.settle();
    // The row is called as the editor would call it, with a text and no voice data.
    form->messageLeaveView()->messageDidFinishedVoiceRecordDurationURL("准时出发", std::nullopt, 0, std::nullopt);
    tapPublish();
    fields = sent("/Route/addRoute");
    // The log was not cleared, so both publications are in it and the second one is at index 1.
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[1].at("initiator_comment"), "准时出发");
    EXPECT_EQ(uploads(), 0u) << "no voice note: no upload";
}

// The order under test: the route is published, the note is uploaded, and the address from the
// upload is attached to the route and, when chosen, to the user. A step that fails ends the chain,
// but the publication stands.
TEST_F(RouteFormsTest, TheVoiceNoteFollowsThePublication) {
    struct Row {
        const char* name;
        bool personal;
        const char* upload;  // the upload's reply
        int attachCode;
        std::size_t attaches, personals;
        bool told;  // "Notification_setNeedsUpdate"
        bool toast;
    };
    // An attach needs both code 0 and a non-empty address. The failed upload does carry an
    // address, yet it must not be used. A refused attach was sent, so it counts 1, but it gives a
    // toast and no notification.
    const Row rows[] = {
        {"attached", false, R"({"code":0,"url":"/voice/r1.amr"})", 0, 1, 0, true, false},
        {"attached and personal", true, R"({"code":0,"url":"/voice/r2.amr"})", 0, 1, 1, true, false},
        {"an upload without an address", true, R"({"code":0})", 0, 0, 0, false, false},
        {"an empty address", false, R"({"code":0,"url":""})", 0, 0, 0, false, false},
        {"a failed upload", true, R"({"code":1,"message":"上传失败","url":"/voice/x.amr"})", 0, 0, 0, false, false},
        {"a refused attach", false, R"({"code":0,"url":"/voice/r3.amr"})", 216, 1, 0, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        resetNet();
        answer("/Route/addRoute", {{"route_id", "31"}});
        net().on("POST", "*/System/uploadVoiceMessage*").reply(200, row.upload).header("Content-Type", "text/html");
        answer("/Route/setVoiceMessage", {{"code", row.attachCode}, {"route_id", 31}});
        // Held so that the user's attach gets no answer for now. If the route's attach waited for
        // it, the notification below would not arrive.
        auto& personal = net().on("POST", "*/User/setVoiceMessage*").hold();
        personal.reply(200, R"({"code":0})").header("Content-Type", "text/html");
        auto form = completeForm();
        formButton = form->publishBtn();
        // A note without a text. The 3.7 seconds are there for the last check, which expects them
        // to be sent as 3.
        form->messageLeaveView()->messageDidFinishedVoiceRecordDurationURL("", NSData::fromString("#!AMR\n1234"), 3.7, std::nullopt);
        form->messageLeaveView()->voiceMessageNeedSetToPersonal(row.personal);
        // Made before the tap, because a notification posted earlier than the recorder would be
        // missed, and anew for each row, so the count starts at 0.
        kelotest::NotificationRecorder told(kRouteVoiceAttachedNotification);
        const std::size_t shown = toasts().size();
        tapPublish();
        // Settled a second at a time: the page landed on turns its searching mark for hours,
        // and the held request must not time out meanwhile.
        runUntil([&] { return uploads() == 1 && count("/Route/setVoiceMessage") == row.attaches &&
                              count("/User/setVoiceMessage") == row.personals; });
        // The wait above ends as soon as the expected counts are reached, which for rows without
        // an attach is right after the upload. These turns give an unwanted request the time to
        // show itself.
        for (int i = 0; i < 5; ++i) ui.settle(1);
        EXPECT_EQ(uploads(), 1u);
        // The two attaches go out together: the personal one is still held.
        EXPECT_EQ(count("/Route/setVoiceMessage"), row.attaches);
        EXPECT_EQ(count("/User/setVoiceMessage"), row.personals);
        // Rows without an attach have no first request to look at, so the index is taken inside
        // this test.
        if (row.attaches) {
            const auto attach = sent("/Route/setVoiceMessage")[0];
            EXPECT_EQ(attach.at("route_id"), "31");
            // The expected address is read from the row's own upload reply, so the route must get
            // exactly what the server returned.
            EXPECT_EQ(attach.at("url"), nlohmann::json::parse(row.upload)["url"].get<std::string>());
            EXPECT_EQ(attach.at("user_cid"), "cid-1001");
        }
        EXPECT_EQ(told.count(), row.told ? 1u : 0u);
        if (row.told) {
            EXPECT_EQ(told.last()->object(), std::static_pointer_cast<NSObject>(form));
        }
        EXPECT_EQ(toasts().size(), shown + (row.toast ? 1 : 0));
        if (row.toast && toasts().size() > shown) {
            EXPECT_EQ(toasts().back(), "语音留言设置失败");
        }
        // The personal voice: the user is read again once it is set.
        const std::size_t syncs = count("/User/userInfoGet");
        // Released after the count was taken, so an added user request is a result of this reply.
        // Where nothing was held, the count must stay the same.
        personal.release();
        for (int i = 0; i < 5; ++i) ui.settle(1);
        EXPECT_EQ(count("/User/userInfoGet"), syncs + row.personals);
        EXPECT_TRUE(searchingList(top())) << "published whatever the voice did";
    }
    // The upload carried the note's whole seconds.
    for (const auto& r : net().requestLog()) {
        // Each row resets the net, so the log holds the last row's requests alone, its single
        // upload among them.
        if (r.url.find("/System/uploadVoiceMessage") == std::string::npos) continue;
        EXPECT_NE(r.bodyString().find("#!AMR\n1234"), std::string::npos);
        // The seconds are cut and not rounded: 3.7 gives 3, where rounding would give 4. The blank
        // line between name and value is the multipart format.
        EXPECT_NE(r.bodyString().find("name=\"duration_seconds\"\r\n\r\n3\r\n"), std::string::npos);
    }
}

// The end is stored under a key that ends in the user's cid, after an accepted route and not
// before. The test goes through a refusal, an acceptance, a second user, a logout and an
// incomplete record.
TEST_F(RouteFormsTest, TheIntercityFormOffersTheLastAcceptedEndPerUser) {
    const auto defaults = NSUserDefaults::standardUserDefaults();
    auto form = openForm<KLInterCityRoutePublishController>("KLInterCityRoutePublishController");
    formButton = form->publishBtn();
    EXPECT_EQ(form->type(), 7);
    EXPECT_TRUE(form->addressView()->needShowCity());
    EXPECT_FALSE(form->addressView()->endLocation()) << "a first intercity form";
    // Without an end the form is incomplete, so the row waits although the start and the time are
    // known.
    EXPECT_TRUE(form->messageLeaveView()->isHidden());

    // Both places come from the address search in a city, answering to the pair.
    form->addressView()->endAction();
    ui.settle();
    auto search = std::dynamic_pointer_cast<KLDetailAdressController>(top());
    ASSERT_TRUE(search);
    // The delegate is the address view that holds both places, not the form, so the answer reaches
    // the pair directly.
    EXPECT_EQ(search->delegate(), std::static_pointer_cast<KLDetailAdressControllerDelegate>(form->addressView()));
    navigation->popViewControllerAnimated(false);
    ui.settle();

    // A refusal remembers nothing; an accepted route remembers its end, as numbers.
    const double lat = 31.230416123456, lon = 121.473701654321;
    // The coordinates have twelve decimals, so a detour through a six-decimal text or a float
    // would change them and fail the exact comparisons below.
    form->addressView()->setEndLocation(place("外滩", lat, lon, "上海市"));
    answer("/Route/addRoute", {{"code", 218}, {"message", "您还未完成车主认证，无法公开行程哦"}});
    UsageAnalytics::primary()->clearReports();
    tapPublish();
    EXPECT_EQ(events(), std::vector<std::string>{"d_release_route_nearbytravel"});
    EXPECT_TRUE(defaults->objectForKey("lastIntercityPublishEnd_cid-1001").isNil());
    ui.advance(5);  // the refusal's toast goes
    ui.settle();
    // The same form is used again after the refusal, now with an accepting reply; its end is still
    // the one set above.
    answer("/Route/addRoute", {{"route_id", 40}});
    tapPublish();
    EXPECT_TRUE(searchingList(top()));
    const Value stored = defaults->objectForKey("lastIntercityPublishEnd_cid-1001");
    ASSERT_TRUE(stored.dictionary());
    EXPECT_EQ(stored["lastIntercityPublishEndShortAddress"], Value("外滩"));
    EXPECT_EQ(stored["lastIntercityPublishEndAddress"], Value("上海市外滩"));
    EXPECT_EQ(stored["lastIntercityPublishEndCity"], Value("上海市"));
    EXPECT_EQ(stored["lastIntercityPublishEndLatitude"], Value(lat));
    // The spelling of this key is part of the stored data. Changing it would make the longitude of
    // records already on a device read as 0.
    EXPECT_EQ(stored["lastIntercityPublishEndLongtitude"], Value(lon));
    EXPECT_EQ(sent("/Route/addRoute").back().at("route_type"), "7");

    // The next intercity form opens with that end, full precision, and the row at once.
    form = openForm<KLInterCityRoutePublishController>("KLInterCityRoutePublishController");
    auto end = form->addressView()->endLocation();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->short_address(), "外滩");
    // Compared exactly and not within a tolerance. The sent form of this latitude, 31.230416,
    // would not be enough to restore it.
    EXPECT_EQ(end->coordinate().latitude, lat);
    EXPECT_EQ(end->coordinate().longitude, lon);
    EXPECT_FALSE(end->keloCityName().empty());
    // A restored end must carry its city's id as a picked one does, since a route's parameters
    // include city ids.
    EXPECT_GT(end->baiduCityId(), 0);
    // Default time, device's place and remembered end make the form complete on opening, without a
    // touch by the driver.
    EXPECT_FALSE(form->messageLeaveView()->isHidden());

    // Another user on the device gets no end; the first one's stays after a logout.
    certify(3, "cid-2002");
    form = openForm<KLInterCityRoutePublishController>("KLInterCityRoutePublishController");
    EXPECT_FALSE(form->addressView()->endLocation());
    KLAuth::logoutCompletion(nullptr);
    // The record belongs to the user and not to the session, so a logout must not clear it and the
    // same driver finds it at the next login.
    EXPECT_TRUE(defaults->objectForKey("lastIntercityPublishEnd_cid-1001").dictionary());

    // A partial record: missing texts stay empty, a missing number reads 0, no name: not set.
    defaults->setObject(Value(ValueDictionary{{"lastIntercityPublishEndLatitude", 30.0}}), "lastIntercityPublishEnd_cid-1001");
    // The static reader below takes the user from the session, so the first user has to be logged
    // in again before the partial record can be found.
    logIn("cid-1001");
    auto partial = KLInterCityRoutePublishController::lastIntercityPublishEnd();
    // A partial record still gives a place and not null, so callers have to look at the short
    // address before they treat it as set.
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->coordinate().latitude, 30.0);
    EXPECT_EQ(partial->coordinate().longitude, 0.0);
    EXPECT_EQ(partial->short_address(), "");
}

// One form goes through the whole test, so each part has to leave it on top and complete for the
// next. Its way and times are changed in code between the taps.
TEST_F(RouteFormsTest, TheTourismFormsTimesSceneAndBusyButton) {
    auto scene = alloc<SceneEntity>();
    scene->_id = 5;
    scene->name = "八达岭长城";
    scene->address = "八达岭长城";
    scene->long_address = "北京市延庆区八达岭长城";
    scene->lat = 40.36f;
    scene->lon = 116.02f;
    // The scene list sets the scene by key before the form loads.
    auto form = openForm<KLRouteTourismPublishController>(
        "KLRouteTourismPublishController", [&](KLRouteTourismPublishController& f) { f.setValueForKey(Value(scene), "sceneEntity"); });
    formButton = form->publishBtn();
    EXPECT_EQ(form->type(), 21);
    // The form keeps the very object it was given, not a copy.
    EXPECT_EQ(form->sceneEntity(), scene);
    EXPECT_TRUE(shows("周边游发布路线"));
    EXPECT_EQ(form->endAddressView().location()->short_address(), "八达岭长城");
    EXPECT_EQ(form->startAddressView().location()->short_address(), "天安门广场");
    // The round trip comes first and asks for a return time too; one way the form is complete
    // at once.
    EXPECT_TRUE(form->roundWayTimeView()->isRoundway());
    EXPECT_TRUE(form->messageLeaveView()->isHidden()) << "no return time yet";
    form->roundWayTimeView()->setIsRoundway(false);
    // The check is asked for by hand after the way was changed in code. With one way chosen, the
    // return time is no longer among the fields that must be set.
    form->showMessageLeaveViewIfNeeded();
    EXPECT_FALSE(form->messageLeaveView()->isHidden()) << "complete one way";
    EXPECT_DOUBLE_EQ(form->line()->frame().origin.y,
                     CGRectGetMaxY(form->roundWayTimeView()->convertRectToView(form->roundWayTimeView()->bounds(), form->contentView())));

    struct Row {
        const char* name;
        bool roundway;
        std::optional<std::string> start, back;
        std::optional<std::string> sentReturn;
    };
    // The one-way row has a return time as well. It stays in the tabs but must not be sent, so the
    // chosen way decides and not the presence of a value.
    const Row rows[] = {
        {"one way", false, "20160728090000", "20160728180000", std::nullopt},
        {"round trip", true, "20160728090000", "20160728180000", "20160728180000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        net().clearLog();
        auto& rule = net().on("POST", "*/Route/addRoute*").hold();
        rule.reply(200, R"({"code":0,"route_id":50})").header("Content-Type", "text/html");
        // From the second row on the searching list lies above the form and has to be popped
        // before the button can be tapped.
        navigation->popToViewController(form, false);
        ui.settle();
        auto tabs = form->roundWayTimeView();
        tabs->setIsRoundway(row.roundway);
        if (row.roundway) {
            tabs->setRoundwayStartTime(row.start);
            tabs->setRoundwayReturnTime(row.back);
        } else {
            // The two ways keep separate start times, so the row has to fill the one its way
            // reads. The return time exists for the round trip alone and is set through the same
            // call in both branches.
            tabs->setOnewayStartTime(row.start);
            tabs->setRoundwayReturnTime(row.back);
        }
        UsageAnalytics::primary()->clearReports();
        tapPublish();
        EXPECT_TRUE(shows("发布中···")) << "busy like the other forms";
        // The request is still held here, so a button that accepted this tap would send a second
        // route and fail the count below.
        tryTapPublish();
        rule.release();
        runUntil([&] { return searchingList(top()) != nullptr; });
        const auto fields = sent("/Route/addRoute");
        ASSERT_EQ(fields.size(), 1u) << "one tap, one route";
        EXPECT_EQ(fields[0].at("route_type"), "21");
        EXPECT_EQ(fields[0].at("plan_start_time"), *row.start);
        // The key is absent one way, not present with an empty value.
        EXPECT_EQ(fields[0].contains("plan_return_time"), row.sentReturn.has_value());
        if (row.sentReturn) {
            EXPECT_EQ(fields[0].at("plan_return_time"), *row.sentReturn);
        }
        EXPECT_EQ(fields[0].at("end_address"), "八达岭长城") << "always the scene";
        EXPECT_EQ(fields[0].at("start_address"), "天安门广场");
        // Tourism routes report the same event as intercity ones; the same-city form has another.
        EXPECT_EQ(events(), std::vector<std::string>{"d_release_route_nearbytravel"});
        auto landing = searchingList(top());
        ASSERT_TRUE(landing);
        EXPECT_EQ(landing->valueForKey("type").integerValue(), 21);
        EXPECT_EQ(landing->valueForKey("routeId").stringValue(), "50");
    }

    // A round trip without a return time asks for it and sends nothing.
    navigation->popToViewController(form, false);
    ui.settle();
    net().clearLog();
    form->roundWayTimeView()->setIsRoundway(true);
    form->roundWayTimeView()->setRoundwayStartTime(std::string("20160728090000"));
    // The preceding row left a return time in the tabs, so it has to be removed to make the round
    // trip incomplete.
    form->roundWayTimeView()->setRoundwayReturnTime(std::nullopt);
    tapPublish();
    EXPECT_TRUE(sent("/Route/addRoute").empty());
    EXPECT_EQ(top(), form);
    navigation->popToViewController(form, false);
    // Takes away whatever was presented to ask for the time, so that it does not cover the button
    // for the taps that follow.
    form->dismissViewControllerAnimated(false, nullptr);
    ui.settle();
    // One way still has the start time given in the first row, so the form is complete again and
    // the next tap sends a request.
    form->roundWayTimeView()->setIsRoundway(false);

    // A refusal leaves the form as it was, the button usable again.
    navigation->popToViewController(form, false);
    ui.settle();
    answer("/Route/addRoute", {{"code", 1}});
    // The reply is not held this time, so the request is over once the tap has settled and the
    // button can be checked at once.
    tapPublish();
    EXPECT_EQ(top(), form);
    EXPECT_TRUE(formButton->isUserInteractionEnabled());

    // Without a start the field's picker opens and nothing is sent.
    net().clearLog();
    std::dynamic_pointer_cast<RouteFormStartField>(form->startAddressView().view)->setStartLocation(nullptr);
    // Hidden without a further call: the field's setter ran the changed block for the null place,
    // and the form checked itself again.
    EXPECT_TRUE(form->messageLeaveView()->isHidden());
    tapPublish();
    auto picker = std::dynamic_pointer_cast<KLLocateSearchController>(top());
    ASSERT_TRUE(picker);
    // The form passes on the delegate that came with its start field, so the picked place goes
    // back to the field and not to the form.
    EXPECT_EQ(picker->searchDelegate(), form->startAddressView().searchDelegate);
    EXPECT_TRUE(sent("/Route/addRoute").empty());
}

}  // namespace
