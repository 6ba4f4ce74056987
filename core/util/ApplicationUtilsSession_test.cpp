/*
 * Runs ApplicationUtils and the screen-opening helpers against simulated device services and a
 * server peer that records requests. The main fixture puts one screen inside a navigation
 * controller that records pushes, and installs a factory that notes which certification screen was
 * asked for. Tests log a user in through the fixture, change the shared record or the user
 * defaults, call one entry point, and then read the recorded pushes, analytics events, requests or
 * opened URLs. Requests, locations and contacts arrive asynchronously, so those tests wait on a
 * condition or drain the pending work before they check. A second fixture builds on the first to
 * read the address book.
 */
#include "core/api/ApiTestFixture_test.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/api/KLPhpClient.h"
#include "core/location/LocationManager.h"
#include "core/model/DriverEntity.h"
#include "core/model/PersonalityEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "core/session/PushNotificationCenter.h"
#include "core/util/ApplicationUtils.h"
#include "core/util/KLCertificationScreens.h"
#include "core/util/ScreenOpening.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/Selector.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/services/contacts/ABAddressBook.h"
#include "platform/services/device/ASIdentifierManager.h"
#include "platform/services/device/Reachability.h"
#include "platform/services/location/CLLocationManager.h"
#include "platform/services/map/CoordinateConversion.h"
#include "platform/services/system/OpenURLRecorder.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"

// A screen made by class name in the tests of the class registry path.
class ScreenOpeningTestController : public UIViewController {
public:
    void init() override {
        UIViewController::init();
        // Counted so that ScreensByClassName can prove that a screen made by name is initialised
        // exactly once.
        ++inits;
    }
    int inits = 0;
    bool toValidatePhoto = false;
    std::int64_t style = 0;
};

// Registration lets the class be found by its name as text and its fields be set by key. The
// property names must match the keys used by the callers.
KELO_CLASS(ScreenOpeningTestController) {
    cls.property("toValidatePhoto", &Self::toValidatePhoto);
    cls.property("style", &Self::style);
}

// The car information editor: only its "next" matters here.
class CarInfoEditTestController : public UIViewController {
public:
    // Held as a plain NSObject, so a test has to cast it to a view controller before it can read
    // the storyboard name.
    std::shared_ptr<NSObject> next;
};

// The editor type is local to this test, so code outside can reach the field only through this
// key.
KELO_CLASS(CarInfoEditTestController) {
    cls.property("next", &Self::next);
}

namespace {

using kelotest::ApiTest;

// A navigation controller that remembers how each screen was pushed.
class RecordingNavigation : public UINavigationController {
public:
    struct Push {
        ScreenControllerRef screen;
        bool animated;
    };
    std::vector<Push> pushes;
    // Records the push first and then forwards it, so the real stack still grows and
    // topViewController() and viewControllers() stay meaningful.
    void pushViewController(const UIViewControllerRef& controller, bool animated) override {
        pushes.push_back({controller, animated});
        UINavigationController::pushViewController(controller, animated);
    }
};

// Holds the screens, the recorders and the login helper shared by the tests. The base fixture is
// set up first and torn down last, so its services are there for everything done in between.
class ApplicationUtilsSessionTest : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        // Scenes are given as factories, so each instantiation allocates a new controller. The
        // initial scene is what instantiateInitialViewController gives back.
        platform::registerStoryboard("CarInfo")
            .scene("carInfo", [] { return alloc<UIViewController>(); })
            .scene("carInfoEdit", [] { return alloc<CarInfoEditTestController>(); })
            .initialScene("carInfo");
        platform::registerStoryboard("KLPersonalHomePage").scene("CarInfoCertify", [] {
            return alloc<UIViewController>();
        });
        // Certification's side, over the stand-ins above: the asked screens are recorded.
        KLCertificationScreens::install([this](KLCertificationScreens::Screen screen) -> ScreenControllerRef {
            // Noted before the screen is made, so the request is on record whatever the factory
            // then returns.
            asked.push_back(screen);
            using Screen = KLCertificationScreens::Screen;
            // The default branch serves both the photos and the fast form with the same test
            // class, so only the asked list tells them apart. The screen leaves here with style 0
            // and toValidatePhoto false; other values seen later were set by the caller.
            switch (screen) {
                case Screen::CertifiedCar: return ScreenOpening::instantiateViewControllerWithIdentifier("KLPersonalHomePage", "CarInfoCertify");
                case Screen::CarInfoEditor: return ScreenOpening::instantiateViewControllerWithIdentifier("CarInfo", "carInfoEdit");
                case Screen::CarInfo: return ScreenOpening::instantiateInitialViewController("CarInfo");
                default: return ScreenOpening::controllerOfClass("ScreenOpeningTestController");
            }
        });
        from->init();
        navigation->initWithRootViewController(from);
        // Drops whatever setting the root screen may have recorded, so pushes[0] is the first push
        // made by the test itself.
        navigation->pushes.clear();
    }
    void TearDown() override {
        // The installed factory captures this fixture, so it has to be removed before the fixture
        // is destroyed.
        KLCertificationScreens::install(nullptr);
        // CarInformationScreens has already removed this storyboard by the time it gets here, so a
        // second removal has to be harmless.
        platform::unregisterStoryboard("CarInfo");
        platform::unregisterStoryboard("KLPersonalHomePage");
        ApiTest::TearDown();
    }

    // A logged-in user: session, record, driver and personality.
    std::shared_ptr<UserInfoEntity> logIn(const std::string& cid = "1001", std::int64_t role = 2) {
        // The token follows from the cid: "1001" gives "tok-1001", which DeviceReport expects to
        // find in the request.
        KLAuth::saveSession(cid, "tok-" + cid);
        auto user = alloc<UserInfoEntity>();
        user->cid = cid;
        user->role = role;
        user->driverInfo = alloc<DriverEntity>();
        user->personality = alloc<PersonalityEntity>();
        auto& p = *user->personality;
        // All five texts are non-empty, so the personality counts as complete and NewInfoTips can
        // blank them one at a time. The text "[]" counts as filled in.
        p.ageSection = "80后";
        p.appearArea = "徐汇";
        p.homeTown = "江苏|南京";
        p.profession = "工程师";
        p.stylishes = "[]";
        GlobalObj::setUserInfoEntity(user);
        // The caller gets the same object that GlobalObj holds, so later edits to its driver or
        // personality are seen by ApplicationUtils without setting the record again.
        return user;
    }

    // The screens pushed since the set-up, as "storyboard/identifier" ("?" for others).
    static std::string named(const ScreenControllerRef& screen) {
        // A null screen and a screen made outside a storyboard both give "?", so a failed cast
        // shows up as a mismatch and not as a crash.
        auto board = screen ? screen->storyboard() : nullptr;
        return board ? board->name() + "/" + screen->storyboardIdentifier() : std::string("?");
    }

    ScreenControllerRef from = alloc<UIViewController>();
    std::shared_ptr<RecordingNavigation> navigation = alloc<RecordingNavigation>();
    // Bound to the vector inside navigation. Members are initialised in the order of declaration,
    // so navigation has to stay above this line.
    std::vector<RecordingNavigation::Push>& pushes = navigation->pushes;
    std::vector<KLCertificationScreens::Screen> asked;
};

TEST_F(ApplicationUtilsSessionTest, LoggedInAndOut) {
    EXPECT_FALSE(ApplicationUtils::isLogIn());
    GlobalObj::setUserInfoEntity(alloc<UserInfoEntity>());  // a record without a cid
    EXPECT_FALSE(ApplicationUtils::isLogIn());
    logIn();
    EXPECT_TRUE(ApplicationUtils::isLogIn());
}

TEST_F(ApplicationUtilsSessionTest, DriverRole) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    EXPECT_FALSE(ApplicationUtils::isCurrentRoleDriver());  // missing
    // Role 2 means driver, whether stored as a number or as the text "2". Text that is no number,
    // such as "x", reads as not a driver.
    const std::pair<Value, bool> cases[] = {{0, false}, {1, false}, {3, false}, {2, true}, {"2", true}, {"x", false}};
    for (const auto& [stored, driver] : cases) {
        defaults->setObject(stored, "role_type");
        EXPECT_EQ(ApplicationUtils::isCurrentRoleDriver(), driver) << stored.description();
    }
}

TEST_F(ApplicationUtilsSessionTest, NewInfoTips) {
    EXPECT_FALSE(ApplicationUtils::checkWhetherNewInfo());  // logged out
    auto user = logIn();
    EXPECT_FALSE(ApplicationUtils::checkWhetherNewInfo());  // everything filled in

    using Field = std::string PersonalityEntity::*;
    for (Field field : {&PersonalityEntity::ageSection, &PersonalityEntity::appearArea, &PersonalityEntity::homeTown,
                        &PersonalityEntity::profession, &PersonalityEntity::stylishes}) {
        // Blanks one field and puts it back after the check, so each round shows that a single
        // empty field is enough to raise the tip.
        std::string kept = std::exchange(user->personality.get()->*field, "");
        EXPECT_TRUE(ApplicationUtils::checkWhetherNewInfo());
        user->personality.get()->*field = kept;
    }
    // A missing personality counts as incomplete, just like an empty field.
    user->personality = nullptr;
    EXPECT_TRUE(ApplicationUtils::checkWhetherNewInfo());

    // The key ends in the cid, here 1001, so the tip is silenced per user. The personality is
    // still missing at this point, which shows that the stored mark wins over incomplete data.
    NSUserDefaults::standardUserDefaults()->setObject(false, "key4InfoTips1001");  // any object counts
    EXPECT_FALSE(ApplicationUtils::checkWhetherNewInfo());
}

TEST_F(ApplicationUtilsSessionTest, EmptyCarInformation) {
    EXPECT_TRUE(ApplicationUtils::carInfoIsEmpty());  // no driver record at all
    // The pointer stays valid in the loop because GlobalObj's record shares the same driver.
    auto driver = logIn()->driverInfo;
    struct Case {
        const char* type;
        const char* colour;
        const char* plate;
        bool empty;
    };
    // The car counts as empty only while the type and plate are blank and the colour is blank or
    // "0". One real value is enough to change that: colour "3" alone, a plate alone or a type
    // alone.
    const Case cases[] = {
        {"", "", "", true},     {"", "0", "", true},      {"", "0", "京A12345", false},
        {"", "3", "", false},   {"大众 朗逸", "0", "", false},
    };
    for (const auto& c : cases) {
        driver->carTypeName = c.type;
        driver->carColor = c.colour;
        driver->carPlate = c.plate;
        EXPECT_EQ(ApplicationUtils::carInfoIsEmpty(), c.empty) << c.type << "/" << c.colour << "/" << c.plate;
    }
}

TEST_F(ApplicationUtilsSessionTest, CarInformationScreens) {
    auto driver = logIn()->driverInfo;

    // The value 3 leads to the certified car screen, even though this driver's car fields are
    // still blank.
    driver->allVerified = 3;
    ApplicationUtils::gotoDriverInfoSettingInCurrentViewController(from);
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_TRUE(pushes[0].animated);
    EXPECT_EQ(named(pushes[0].screen), "KLPersonalHomePage/CarInfoCertify");
    EXPECT_EQ(navigation->topViewController(), pushes[0].screen);

    // Not certified and with no car information yet, so the editor opens instead.
    driver->allVerified = 1;
    ApplicationUtils::gotoDriverInfoSettingInCurrentViewController(from);
    ASSERT_EQ(pushes.size(), 2u);
    auto edit = std::dynamic_pointer_cast<CarInfoEditTestController>(pushes[1].screen);
    ASSERT_TRUE(edit);
    EXPECT_EQ(named(edit), "CarInfo/carInfoEdit");
    // Editing leads on to a fresh copy of the storyboard's first screen.
    EXPECT_EQ(named(std::dynamic_pointer_cast<UIViewController>(edit->next)), "CarInfo/carInfo");

    // The plate alone makes carInfoIsEmpty() false, so the same call now opens the information
    // screen and skips the editor.
    driver->carPlate = "京A12345";
    ApplicationUtils::gotoDriverInfoSettingInCurrentViewController(from);
    ASSERT_EQ(pushes.size(), 3u);
    EXPECT_EQ(named(pushes[2].screen), "CarInfo/carInfo");
    // The root plus three pushes. The calls keep passing the root screen, which is no longer on
    // top but still belongs to this navigation controller.
    EXPECT_EQ(navigation->viewControllers().size(), 4u);

    // Without the storyboard nothing is pushed.
    platform::unregisterStoryboard("CarInfo");
    // The car still has a plate, so the information screen is wanted, but it cannot be made. The
    // call has to end without a push.
    ApplicationUtils::gotoDriverInfoSettingInCurrentViewController(from);
    EXPECT_EQ(pushes.size(), 3u);
}

TEST_F(ApplicationUtilsSessionTest, CertificationEntrances) {
    using Screen = KLCertificationScreens::Screen;
    struct Case {
        Value fastVerified;
        std::int32_t infoState;
        std::int32_t allVerified;
        const char* event;
        Screen screen;
    };
    // The fast form comes up where the stored mark is missing or "0", the info state is 0 and
    // allVerified is 0 or 2. A mark of 1, as text or number, leads to the photos, and so does
    // allVerified 3 with no mark at all.
    const Case cases[] = {
        {"1", 0, 0, "taxi_driver_reg", Screen::Photos},
        {1, 1, 3, "taxi_driver_reg", Screen::Photos},
        {Value(), 0, 0, "taxi_d_certificate_fast", Screen::FastForm},
        {"0", 0, 2, "taxi_d_certificate_fast", Screen::FastForm},
        {Value(), 0, 3, "taxi_driver_reg", Screen::Photos},
        {"2", 1, 0, "taxi_driver_reg", Screen::Photos},
    };
    auto driver = logIn("2002")->driverInfo;
    auto defaults = NSUserDefaults::standardUserDefaults();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fastVerified.description() + " " + std::to_string(c.infoState) + " " + std::to_string(c.allVerified));
        // The key carries the cid of the logged-in user. Rows share the defaults, so the empty
        // value in the third row has to displace the 1 left by the second.
        defaults->setObject(c.fastVerified, "fastVerified_2002");
        driver->driver_info_state = c.infoState;
        driver->allVerified = c.allVerified;
        // The recorders are emptied for each row, so the exact comparisons below see only this
        // row's call. The navigation stack itself keeps growing.
        asked.clear();
        pushes.clear();
        UsageAnalytics::primary()->clearReports();
        ApplicationUtils::gotoDriverValidateInViewController(from);
        EXPECT_EQ(UsageAnalytics::primary()->events(), std::vector<std::string>{c.event});
        EXPECT_EQ(asked, std::vector<Screen>{c.screen});
        ASSERT_EQ(pushes.size(), 1u);
        EXPECT_TRUE(pushes[0].animated);
        // The fast form in the grouped style, leading on to the photos.
        auto made = std::dynamic_pointer_cast<ScreenOpeningTestController>(pushes[0].screen);
        ASSERT_TRUE(made);
        // The factory returns both screens with default values, so style 1 and the photo flag
        // prove that the opening code configured the fast form afterwards.
        EXPECT_EQ(made->style, c.screen == Screen::FastForm ? 1 : 0);
        EXPECT_EQ(made->toValidatePhoto, c.screen == Screen::FastForm);
    }
}

TEST_F(ApplicationUtilsSessionTest, ScreensByClassName) {
    // The dictionary keys are the property names registered for the class, and the values land in
    // its typed fields.
    auto screen = std::dynamic_pointer_cast<ScreenOpeningTestController>(
        ScreenOpening::controllerOfClass("ScreenOpeningTestController", {{"style", 1}, {"toValidatePhoto", true}}));
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->inits, 1);
    EXPECT_TRUE(screen->toValidatePhoto);
    EXPECT_EQ(screen->style, 1);
    // An unknown name gives null and no failure, so callers can hand the result straight to push,
    // which ignores a null screen.
    EXPECT_EQ(ScreenOpening::controllerOfClass("NoSuchControllerAnywhere"), nullptr);
    EXPECT_EQ(ScreenOpening::controllerOfClass("UINavigationItem"), nullptr);  // no controller

    // Three pushes that must do nothing: no screen, no source, and a source outside any navigation
    // controller. They are checked together below.
    ScreenOpening::push(from, nullptr, true);
    ScreenOpening::push(nullptr, screen, true);
    auto loose = alloc<UIViewController>();  // in no navigation controller
    loose->init();
    ScreenOpening::push(loose, screen, true);
    EXPECT_TRUE(pushes.empty());
    // The same screen is accepted once the source has a navigation controller, and the animated
    // flag is passed through unchanged.
    ScreenOpening::push(from, screen, false);
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_FALSE(pushes[0].animated);
    EXPECT_EQ(navigation->topViewController(), screen);
}

TEST_F(ApplicationUtilsSessionTest, DeviceReport) {
    auto user = logIn("1001", 2);
    PushNotificationCenter::saveDeviceToken("devtok");
    ASSERT_TRUE(platform::advertising::setIdentifier("11111111-2222-3333-4444-555555555555"));
    platform::location::setAuthorizationStatus(kCLAuthorizationStatusAuthorizedWhenInUse);
    // The older component locates: the device's fix, converted to the map's system.
    platform::location::moveTo({31.2, 121.4});
    LocationManager::sharedInstance()->startLocating();
    // The fix arrives asynchronously, and latitude 0 stands for not located yet. Reporting before
    // this point could miss the position.
    ASSERT_TRUE(waitFor([] { return LocationManager::sharedInstance()->coord_here().latitude != 0; }));
    // Expected values go through the same conversion as the reported ones, because the request
    // carries map coordinates and not the raw device fix.
    const auto here = platform::map::wgs84ToBd09({31.2, 121.4});

    ApplicationUtils::updateCurrentInfo(std::string("action_confirm_book"));
    ASSERT_TRUE(waitFor([&] { return peer.requestsTo("/V3/User/updateCurrentInfo").size() == 1; }));
    ValueDictionary sent = form(peer.requestsTo("/V3/User/updateCurrentInfo")[0]);
    EXPECT_EQ(sent["user_cid"], Value("1001"));
    EXPECT_EQ(sent["token"], Value("tok-1001"));
    EXPECT_EQ(sent["role"], Value("2"));
    EXPECT_EQ(sent["trigger_source"], Value("action_confirm_book"));
    EXPECT_EQ(sent["deviceToken"], Value("devtok"));
    EXPECT_EQ(sent["idfa"], Value("11111111-2222-3333-4444-555555555555"));
    EXPECT_EQ(sent["model"], Value("iPhone7,2"));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and the rest of the text is free.
    EXPECT_EQ(sent["os_info"].string()->rfind("iPhone OS_9.1;v", 0), 0u);
    // Coordinates travel as text with six decimals, so the comparison is on the formatted string
    // and not on doubles.
    EXPECT_EQ(sent["longitude"], Value(NSString::stringWithFormat("%lf", {here.longitude})));
    EXPECT_EQ(sent["latitude"], Value(NSString::stringWithFormat("%lf", {here.latitude})));
    EXPECT_FALSE(sent.contains("openUDID"));
    EXPECT_TRUE(sent.contains("sig"));

    // The device moved; an older system adds the shared device identifier; no trigger, no token.
    platform::location::moveTo({31.205, 121.41});
    const auto there = platform::map::wgs84ToBd09({31.205, 121.41});
    // The move shifts the latitude by about 0.005 degrees, far more than the tolerance, so the old
    // fix cannot satisfy this wait.
    ASSERT_TRUE(waitFor([&] { return std::fabs(LocationManager::sharedInstance()->coord_here().latitude - there.latitude) < 1e-9; }));
    PushNotificationCenter::removeDeviceToken();
    platform::settings().systemVersion = "6.1";
    ApplicationUtils::updateCurrentInfo(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return peer.requestsTo("/V3/User/updateCurrentInfo").size() == 2; }));
    sent = form(peer.requestsTo("/V3/User/updateCurrentInfo")[1]);
    EXPECT_EQ(sent["longitude"], Value(NSString::stringWithFormat("%lf", {there.longitude})));
    EXPECT_EQ(sent["latitude"], Value(NSString::stringWithFormat("%lf", {there.latitude})));
    // Absent values are left out of the form altogether and not sent as empty text.
    EXPECT_FALSE(sent.contains("trigger_source"));
    EXPECT_FALSE(sent.contains("deviceToken"));
    EXPECT_TRUE(sent["openUDID"].string() && !sent["openUDID"].string()->empty());

    // Without location permission (or with location services off) there is no position.
    for (auto [enabled, status] : {std::pair{true, kCLAuthorizationStatusDenied},
                                   {true, kCLAuthorizationStatusNotDetermined},
                                   {false, kCLAuthorizationStatusAuthorizedAlways}}) {
        platform::location::setServicesEnabled(enabled);
        platform::location::setAuthorizationStatus(status);
        // Counted before the call, so each round waits for its own request and then reads the last
        // one.
        const std::size_t before = peer.requestsTo("/V3/User/updateCurrentInfo").size();
        ApplicationUtils::updateCurrentInfo(std::string("t"));
        ASSERT_TRUE(waitFor([&] { return peer.requestsTo("/V3/User/updateCurrentInfo").size() == before + 1; }));
        sent = form(peer.requestsTo("/V3/User/updateCurrentInfo").back());
        EXPECT_FALSE(sent.contains("longitude"));
        EXPECT_FALSE(sent.contains("latitude"));
    }
}

TEST_F(ApplicationUtilsSessionTest, NoDeviceReportWithoutAUser) {
    ApplicationUtils::updateCurrentInfo(std::string("action_confirm_book"));  // logged out: nothing
    logIn("3003");
    KLAuth::logoutCompletion(nullptr);  // a record but no session: nothing either
    ApplicationUtils::updateCurrentInfo(std::string("action_confirm_book"));
    // Logging in again restores the session, so the next call is the one expected to go out.
    logIn("3003");
    ApplicationUtils::updateCurrentInfo(std::string("sent"));
    ASSERT_TRUE(waitFor([&] { return !peer.requestsTo("/V3/User/updateCurrentInfo").empty(); }));
    // Gives a wrongly sent earlier report time to arrive; without this the count of one could pass
    // too soon.
    runUntilIdle();
    auto sent = peer.requestsTo("/V3/User/updateCurrentInfo");
    ASSERT_EQ(sent.size(), 1u);
    // The distinct trigger identifies the surviving request as the third call and not one of the
    // two made without a full login.
    EXPECT_EQ(form(sent[0])["trigger_source"], Value("sent"));
}

// Counts the current user's "User_Update" events.
class UpdateListener : public NSObject {
public:
    // Called through the selector registered below, once per event.
    void updated() { ++count; }
    int count = 0;
};

TEST_F(ApplicationUtilsSessionTest, UserReloadedFromTheServer) {
    peer.answer("/V3/User/userInfoGet", 200,
                R"({"code":0,"message":"ok","userinfo":{"cid":"1001","name":"张三","token":"fresh","currentrole":2}})");
    ApplicationUtils::updateUserInfo();  // logged out: nothing is asked
    // Starts with role 1 and the token "tok-1001", so role 2 and the token "fresh" checked later
    // can only come from the reply.
    logIn("1001", 1);
    auto listener = alloc<UpdateListener>();
    KLUser::currentUser()->on(kUserUpdateEvent, listener, SEL("updated", &UpdateListener::updated));

    ApplicationUtils::updateUserInfo();
    ApplicationUtils::updateUserInfo();  // a reload is under way: asked once more after it
    // Both conditions are needed: two events show that both reloads finished, and the flag shows
    // that no further one is running.
    ASSERT_TRUE(waitFor([&] {
        return listener->count == 2 && !KLUser::currentUser()->isSyncing();
    }));
    auto sent = peer.requestsTo("/V3/User/userInfoGet");
    // The second call neither starts a parallel request nor gets lost, so the server sees exactly
    // two.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(form(sent[0])["cid"], Value("1001"));
    EXPECT_EQ(form(sent[0])["usercid"], Value("1001"));
    EXPECT_EQ(GlobalObj::userInfoEntity()->name, "张三");
    EXPECT_EQ(GlobalObj::userInfoEntity()->role, 2);
    // The token in the reply also replaces the one sent with later requests, not just the user
    // record.
    EXPECT_EQ(KLPhpClient::commonParams()["token"], Value("fresh"));
    EXPECT_FALSE(KLUser::currentUser()->isSyncing());

    // A failed reply changes nothing.
    peer.answer("/V3/User/userInfoGet", 200, R"({"code":3,"message":"busy"})");
    ApplicationUtils::updateUserInfo();
    // A failed reload raises no event, so the wait relies on the third request and the sync flag.
    // The request count alone could be reached before the reply is handled.
    ASSERT_TRUE(waitFor([&] { return peer.requestsTo("/V3/User/userInfoGet").size() == 3 && !KLUser::currentUser()->isSyncing(); }));
    EXPECT_EQ(listener->count, 2);
    EXPECT_EQ(GlobalObj::userInfoEntity()->name, "张三");
}

TEST_F(ApplicationUtilsSessionTest, DeviceFacts) {
    platform::reachability::setNetwork(platform::reachability::Network::None);
    EXPECT_FALSE(ApplicationUtils::connectedToNetwork());
    platform::reachability::setNetwork(platform::reachability::Network::WWAN);
    EXPECT_TRUE(ApplicationUtils::connectedToNetwork());
    // An address that is reachable only after a connection is set up counts as not connected.
    platform::reachability::setAddressFlags(kSCNetworkReachabilityFlagsReachable |
                                            kSCNetworkReachabilityFlagsConnectionRequired);
    EXPECT_FALSE(ApplicationUtils::connectedToNetwork());
    // With no flags to read, the answer is also not connected.
    platform::reachability::setAddressFlags(std::nullopt);
    EXPECT_FALSE(ApplicationUtils::connectedToNetwork());
    platform::reachability::reset();

    EXPECT_EQ(ApplicationUtils::getCurrentVersion(), "4.4.0");
    EXPECT_EQ(ApplicationUtils::getPreferredLanguage(), "zh-Hans-CN");

    platform::settings().deviceModel = "iPhone Simulator";
    EXPECT_TRUE(ApplicationUtils::isSimulatorPlatform());
    platform::settings().deviceModel = "iPhone";
    EXPECT_TRUE(ApplicationUtils::isSimulatorPlatform());  // read once
    // The simulator answer is kept after the first read; resetting the singletons drops it, so the
    // changed model is read again.
    platform::resetAllSingletons();
    EXPECT_FALSE(ApplicationUtils::isSimulatorPlatform());
    platform::settings().deviceModel = "iPad Simulator";
    platform::resetAllSingletons();
    EXPECT_TRUE(ApplicationUtils::isSimulatorPlatform());

    auto defaults = NSUserDefaults::standardUserDefaults();
    EXPECT_FALSE(ApplicationUtils::getSaveFlowStatus());
    defaults->setBool(true, "saveFlowMode");
    EXPECT_TRUE(ApplicationUtils::getSaveFlowStatus());  // read from the defaults until written
    // Writes through to the defaults and also keeps the value in memory, which the next lines tell
    // apart by changing the defaults directly.
    ApplicationUtils::setSaveFlowStatus(false);
    EXPECT_FALSE(defaults->boolForKey("saveFlowMode"));
    defaults->setBool(true, "saveFlowMode");
    EXPECT_FALSE(ApplicationUtils::getSaveFlowStatus());  // the written value is kept
}

TEST_F(ApplicationUtilsSessionTest, DialingKeepsOnlyPhoneCharacters) {
    // ASCII digits, plus, hyphen and space are kept, and the space is encoded as %20. Everything
    // else is dropped, but digits after it stay: "10086?body=x#1" becomes 10086 followed by 1, so
    // 100861. Full-width digits are dropped too, and when nothing is left no URL is opened.
    const std::pair<const char*, const char*> cases[] = {
        {"13800138000", "tel://13800138000"},
        {"+86 138-0013-8000", "tel://+86%20138-0013-8000"},
        {"(010) 8888", "tel://010%208888"},
        {"10086?body=x#1", "tel://100861"},
        {"400/800//evil.example", "tel://400800"},
        {"１３８", nullptr},
        {"", nullptr},
    };
    for (const auto& [number, url] : cases) {
        // Emptied for each row, because the comparison is against the whole list of opened URLs.
        platform::OpenURLRecorder::reset();
        ApplicationUtils::callPhone(number);
        auto opened = platform::OpenURLRecorder::openedURLs();
        if (url) {
            EXPECT_EQ(opened, std::vector<std::string>{url}) << number;
        } else {
            EXPECT_TRUE(opened.empty()) << number;
        }
    }
}

class ContactsTest : public ApplicationUtilsSessionTest {
protected:
    // Reads the contacts and waits for the answer. The optional flag tells whether the callback
    // had already run when getContactsList returned, so it is sampled before the pending work is
    // drained.
    ValueDictionary read(bool* deliveredInsideCall = nullptr) {
        std::optional<ValueDictionary> result;
        // The callback writes to a local variable by reference, so it has to run before this
        // method returns; runUntilIdle() below sees to that.
        ApplicationUtils::getContactsList([&result](const ValueDictionary& contacts) { result = contacts; });
        if (deliveredInsideCall) *deliveredInsideCall = result.has_value();
        runUntilIdle();
        // A fatal assertion cannot be used in a function that returns a value, so a missing answer
        // is reported here and an empty dictionary is returned.
        EXPECT_TRUE(result);
        return result.value_or(ValueDictionary{});
    }
    static NSData photo() {
        return *UIImagePNGRepresentation(UIImage::imageWithCGImage(platform::makeSolidImage(2, 2, {255, 0, 0, 255})));
    }
};

TEST_F(ContactsTest, DigitsOnlyNumbersOfEveryone) {
    // Each entry gives the first name before the family name. Hyphens are removed before the
    // digits check, so "138-0013-8000" passes, while the space in "010 8888", the plus in
    // "+8613900139000" and the letters in "call me" do not. A lone "-" leaves nothing.
    platform::addressbook::setContacts({
        {"三", "张", {{kABPersonPhoneMobileLabel, "138-0013-8000"}, {kABHomeLabel, "010 8888"}, {kABWorkLabel, "6666"}},
         photo()},
        {"Tom", "Lee", {{kABPersonPhoneMobileLabel, "+8613900139000"}, {kABHomeLabel, "-"}, {kABWorkLabel, "call me"}},
         std::nullopt},
        {"", "", {{kABPersonPhoneMobileLabel, "12345"}}, std::nullopt},
        {"四", "李", {{kABPersonPhoneMobileLabel, "１３８００"}}, std::nullopt},
    });
    // Starts as true, so the false checked below must have been written by read().
    bool inside = true;
    ValueDictionary contacts = read(&inside);
    EXPECT_FALSE(inside);  // never answered while the caller waits
    EXPECT_EQ(ABAddressBookGetAuthorizationStatus(), kABAuthorizationStatusAuthorized);

    const ValueArray* list = contacts["list"].array();
    ASSERT_TRUE(list);
    // One entry per accepted number and not per person: two for the first contact, none for Tom
    // Lee and one for each of the others.
    ASSERT_EQ(list->size(), 4u);
    EXPECT_EQ((*list)[0]["contactName"], Value("张三"));
    EXPECT_EQ((*list)[0]["phone"], Value("13800138000"));
    ASSERT_TRUE((*list)[0]["image"].object<UIImage>());
    // The photo arrives as a decoded image, with the 2 by 2 size it was encoded from.
    EXPECT_EQ((*list)[0]["image"].object<UIImage>()->size(), CGSizeMake(2, 2));
    EXPECT_EQ((*list)[1]["contactName"], Value("张三"));
    EXPECT_EQ((*list)[1]["phone"], Value("6666"));
    // Tom Lee has no number of digits only; a person without a name keeps the number.
    EXPECT_TRUE((*list)[2]["contactName"].isNil());
    EXPECT_EQ((*list)[2]["phone"], Value("12345"));
    EXPECT_TRUE((*list)[2]["image"].isNil());
    EXPECT_EQ((*list)[3]["contactName"], Value("李四"));
    EXPECT_EQ((*list)[3]["phone"], Value("１３８００"));  // digits of any script count
    // The numbers of the list joined by commas, in the same order.
    EXPECT_EQ(contacts["phones"], Value("13800138000,6666,12345,１３８００"));
}

TEST_F(ContactsTest, RefusedOrMissingBook) {
    platform::addressbook::setContacts({{"三", "张", {{kABPersonPhoneMobileLabel, "13800138000"}}, std::nullopt}});
    // A failed read still answers, with both keys present, so callers need not handle a missing
    // list.
    const ValueDictionary empty{{"list", ValueArray{}}, {"phones", ""}};

    platform::addressbook::setUserAnswer(false);
    EXPECT_EQ(read(), empty);
    EXPECT_EQ(platform::addressbook::accessRequestCount(), 1);

    // Access is granted but the book cannot be opened, which is a different path to the same empty
    // answer.
    platform::addressbook::setAuthorizationStatus(kABAuthorizationStatusAuthorized);
    platform::addressbook::setAvailable(false);
    bool inside = true;
    EXPECT_EQ(read(&inside), empty);
    EXPECT_FALSE(inside);

    // Older systems open the book without asking.
    platform::addressbook::setAvailable(true);
    platform::settings().systemVersion = "5.1";
    ValueDictionary contacts = read(&inside);
    EXPECT_FALSE(inside);
    EXPECT_EQ(contacts["phones"], Value("13800138000"));
    // Still the single request from the refused read: neither the authorised state nor the older
    // system asked again.
    EXPECT_EQ(platform::addressbook::accessRequestCount(), 1);
}

}  // namespace
