// The navigation sheet and the panorama page: the actions by installed apps, the datum
// conversion, what each app is handed, and the app URL of a panorama from a place's name to the
// page, hostile queries included.

#include "map/KLMapController.h"
#include "map/KLMapObject.h"
#include "map/KLMapPaopaoView.h"
#include "map/KLMapPoint.h"
#include "map/KLMapRoute.h"
#include "platform/services/map/BMKMapView.h"
#include "platform/uikit/controls/UIButton.h"
#include "map/KLNavigationSheetController.h"
#include "map/KLPanoController.h"
#include "map/MapPartsTest_test.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/text/NSString.h"
#include "platform/services/map/BaiduPanorama.h"
#include "platform/uikit/app/UIApplication.h"
#include "tests/support/TestOutput.h"
#include "shell/routing/KLURLHandler.h"
#include "ui/overlays/KLNotifyView.h"

namespace {

namespace km = kelotest::map;

// Lets a test give a point's position and its names separately, since the names end up in sheets
// and addresses while the position goes to the map apps.
class NavigationSheetTest : public maptest::MapPartsTest {
protected:
    static KLMapPointRef pointAt(const std::string& place, const std::string& shortAddress, const std::string& address = {}) {
        const auto at = km::placeAt(place);
        auto point = KLMapPoint::initWithCoordinate({at.lat, at.lon});
        point->setShort_address(shortAddress);
        point->setAddress(address);
        return point;
    }
    // The titles in the order in which the sheet lists them, so a comparison checks the order as
    // well.
    static std::vector<std::string> titles(const std::shared_ptr<KLNavigationSheetController>& sheet) {
        std::vector<std::string> out;
        for (const auto& a : sheet->actions()) out.push_back(a->title());
        return out;
    }
};

// The entries for Baidu and AMap depend on whether the system can open their schemes. The system
// map and the street view are there in all four combinations, in the same order after them.
TEST_F(NavigationSheetTest, TheActionsFollowTheInstalledApps) {
    struct Case {
        bool baidu, amap;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {true, true, {"使用百度导航", "使用高德导航", "使用系统导航", "查看附近街景"}},
        {true, false, {"使用百度导航", "使用系统导航", "查看附近街景"}},
        {false, true, {"使用高德导航", "使用系统导航", "查看附近街景"}},
        {false, false, {"使用系统导航", "查看附近街景"}},
    };
    for (const Case& c : cases) {
        // Both schemes are set before the sheet is made, since its actions are chosen from them.
        // Both are set in every round, so nothing carries over from the round before.
        platform::setCanOpenURLScheme("baidumap", c.baidu);
        platform::setCanOpenURLScheme("iosamap", c.amap);
        auto sheet = KLNavigationSheetController::initWithPoint(pointAt("外滩", "外滩"));
        EXPECT_EQ(titles(sheet), c.titles) << c.baidu << c.amap;
        EXPECT_EQ(sheet->title(), "请选择导航");
    }
}

TEST_F(NavigationSheetTest, TheDatumConversionUsesPiItself) {
    struct Case {
        double lat, lon, outLat, outLon;
    };
    // Each row holds a point in Baidu's datum and the same point after conversion. For the first,
    // 39.915, 116.404 becomes about 39.9089, 116.3975, a shift of some 0.006 degrees each way.
    const Case cases[] = {
        {39.915, 116.404, 39.90889131787816, 116.39754322602859},
        {31.2304, 121.4737, 31.22444070974036, 121.46720291676331},
        {22.543, 114.057, 22.536658294430925, 114.05054727319434},
    };
    for (const Case& c : cases) {
        double lat = 0, lon = 0;
        KLNavigationSheetController::bdDecrypt(c.lat, c.lon, &lat, &lon);
        // The tolerance leaves room only for rounding in the last digits of a double, so a
        // shortened constant in the conversion would show.
        EXPECT_NEAR(lat, c.outLat, 1e-12);
        EXPECT_NEAR(lon, c.outLon, 1e-12);
    }
}

TEST_F(NavigationSheetTest, EachAppIsHandedTheDestinationInItsOwnDatum) {
    platform::resetSystemOpenedURLs();
    auto point = pointAt("外滩", "外滩");
    auto sheet = KLNavigationSheetController::initWithPoint(point);
    double lat = 0, lon = 0;
    // The converted point is worked out here once, as the value that AMap and the system map
    // should receive.
    KLNavigationSheetController::bdDecrypt(point->coordinate().latitude, point->coordinate().longitude, &lat, &lon);

    sheet->navigationUsing(point, KLNavigationSheetController::AMap);
    auto opened = platform::systemOpenedURLs();
    ASSERT_EQ(opened.size(), 1u);
    // The address is long and only its beginning is fixed here; the coordinates are looked for on
    // their own below.
    EXPECT_EQ(opened[0].rfind("iosamap://path?sourceApplication=%E5%8F%AF%E6%B4%9B%E6%8B%BC%E8%BD%A6&", 0), 0u);
    // The numbers are written with %f, that is with six decimals, so the expected text is
    // formatted in the same way.
    EXPECT_NE(opened[0].find(NSString::stringWithFormat("&dlat=%f&dlon=%f&", {lat, lon})), std::string::npos) << opened[0];

    sheet->navigationUsing(point, KLNavigationSheetController::BaiduMaps);
    sheet->navigationUsing(point, KLNavigationSheetController::SystemMaps);
    sheet->navigationUsing(point, 7);  // no such app: nothing
    const auto handed = km::handovers();
    // AMap is not among these because it was opened by address; the other two are recorded as
    // handovers, in the order of the calls.
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0].kind, "baidumap.route");
    EXPECT_EQ(handed[1].kind, "maps.directions");
    // Baidu Maps gets the BD-09 point itself; the system map the converted one.
    EXPECT_NE(handed[0].text.find(NSString::stringWithFormat("%f", {point->coordinate().latitude})), std::string::npos)
        << handed[0].text;
    EXPECT_NE(handed[1].text.find(NSString::stringWithFormat("%f", {lat})), std::string::npos) << handed[1].text;
    EXPECT_NE(handed[1].text.find("外滩"), std::string::npos) << handed[1].text;
}

// For a route the user first picks the start or the end, and only then gets the navigation sheet.
// The route can disappear while the first sheet is open.
TEST_F(NavigationSheetTest, ARouteEndIsChosenFirstAndARouteDroppedMeanwhileOpensNothing) {
    auto nav = showNavigation();
    auto page = nav->topViewController();
    auto route = KLMapRoute::initWithStartAndEnd(pointAt("外滩", "外滩"), pointAt("人民广场", "人民广场"));
    // The callback given to the sheet returns this variable, so a test can change the route after
    // the sheet has been shown.
    std::shared_ptr<KLMapRoute> held = route;
    for (const char* end : {"起点", "终点"}) {
        SCOPED_TRACE(end);
        KLNavigationSheetController::chooseRouteEnd(page, [&held] { return held; });
        advance(1);
        ui.settle();
        EXPECT_TRUE(shows("请选择要导航的地点"));
        tap(end);
        advance(1);
        ui.settle();
        EXPECT_TRUE(shows("使用系统导航")) << "no navigation sheet for the " << end;
        // The first sheet must be gone by the time the second is up, or its title would still be
        // found on the screen.
        EXPECT_FALSE(shows("请选择要导航的地点"));
        // The sheet is closed again so that the next round starts from the bare page.
        tap("取消");
        advance(1);
        ui.settle();
        ASSERT_FALSE(shows("使用系统导航"));
    }

    KLNavigationSheetController::chooseRouteEnd(page, [&held] { return held; });
    ui.settle();
    // The route goes away between showing the choice and tapping it. The sheet asks for it through
    // the callback, gets null, and must open nothing.
    held = nullptr;
    tap("终点");
    advance(1);
    ui.settle();
    EXPECT_FALSE(shows("使用系统导航"));
}

TEST_F(NavigationSheetTest, HostilePanoramaQueriesOpenNoPageOrAHarmlessOne) {
    struct Case {
        const char* query;
        // Whether a page is made at all; the name is compared only when there is one.
        bool opens;
        const char* name;
    };
    const std::string longName(150 * 3, 'x');
    // The limits themselves, -90 and 180, are accepted. Coordinates that are missing, empty, out
    // of range, not finite or followed by other text give no page. A name that is absent, empty or
    // made only of control characters becomes "附近街景", while a control character inside a name is
    // just dropped. A plus sign stays a plus and does not turn into a space.
    const Case cases[] = {
        {"latitude=39.9&longitude=116.4&short_address=%E5%A4%96%E6%BB%A9", true, "外滩"},
        {"short_address=%E5%A4%96%E6%BB%A9&longitude=116.4&latitude=39.9&extra=1", true, "外滩"},
        {"latitude=-90&longitude=180&short_address=", true, "附近街景"},
        {"latitude=39.9&longitude=116.4", true, "附近街景"},
        {"latitude=39.9&longitude=116.4&short_address=%0A%01%7F", true, "附近街景"},
        {"latitude=39.9&longitude=116.4&short_address=a%0Db", true, "ab"},
        {"latitude=39.9&longitude=116.4&short_address=%2541", true, "%41"},  // decoded once
        {"latitude=39.9&longitude=116.4&short_address=A+B", true, "A+B"},
        {"latitude=91&longitude=116.4&short_address=x", false, ""},
        {"latitude=39.9&longitude=-180.5&short_address=x", false, ""},
        {"latitude=nan&longitude=116.4", false, ""},
        {"latitude=inf&longitude=116.4", false, ""},
        {"latitude=39.9abc&longitude=116.4", false, ""},
        {"latitude=&longitude=116.4", false, ""},
        {"latitude=39.9", false, ""},
        {"", false, ""},
        {"latitude=1e400&longitude=116.4", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        auto page = KLPanoController::controllerWithQuery(c.query);
        ASSERT_EQ(page != nullptr, c.opens);
        if (page) {
            EXPECT_EQ(page->short_address(), c.name);
        }
    }
    auto page = KLPanoController::controllerWithQuery("latitude=39.9&longitude=116.4&short_address=" + std::string(150, 'x'));
    ASSERT_NE(page, nullptr);
    // A name of 150 characters is cut to the first 100.
    EXPECT_EQ(page->short_address(), std::string(100, 'x'));
    // A character of two UTF-16 units across the limit is left out whole.
    page = KLPanoController::controllerWithQuery("latitude=39.9&longitude=116.4&short_address=" + std::string(99, 'x') +
                                                 "%F0%9F%98%80yz");
    ASSERT_NE(page, nullptr);
    // The 99 letters leave room for one unit, but the next character needs two. It is dropped
    // together with everything after it, so "yz" does not move up into the free place.
    EXPECT_EQ(page->short_address(), std::string(99, 'x'));
    (void)longName;
}

// Builds the address from a point, parses it and reads it back through the page, with names that
// hold the characters an address gives a meaning to. The name "&short_address=evil" would add a
// parameter of its own if it were not escaped.
TEST_F(NavigationSheetTest, NamesSurviveTheTripThroughTheAppURL) {
    const char* names[] = {"人民广场", "A&B=C", "x#y?z", "100% 真", "路口 / 东", "&short_address=evil", "a+b"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        auto point = pointAt("人民广场", name);
        const std::string url = KLNavigationSheetController::panoramaURL(point);
        auto parsed = NSURL::URLWithString(url);
        ASSERT_NE(parsed, nullptr);
        EXPECT_EQ(parsed->host(), "pano");
        const std::string query = parsed->query().value_or("");
        // Three parameters, whatever the name holds.
        EXPECT_EQ(std::count(query.begin(), query.end(), '&'), 2);
        // A bare hash would end the query and cut off the rest of the name.
        EXPECT_EQ(query.find('#'), std::string::npos);
        auto page = KLPanoController::controllerWithQuery(query);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->short_address(), name);
        // The coordinate travels as text, so it is compared with a tolerance, while the name must
        // come back exactly.
        EXPECT_NEAR(page->latitude(), point->coordinate().latitude, 1e-6);
    }
    // The name falls back to the address, then to "附近街景".
    EXPECT_NE(KLNavigationSheetController::panoramaURL(pointAt("外滩", "", "中山东一路")).find("short_address=%E4%B8%AD"),
              std::string::npos);
    EXPECT_NE(KLNavigationSheetController::panoramaURL(pointAt("外滩", "", "")).find(
                  "short_address=%E9%99%84%E8%BF%91%E8%A1%97%E6%99%AF"),
              std::string::npos);
}

// Without a panorama nearby a tip is shown and no address is opened. With one, the app's own
// address goes to the system, and the test plays the system's part by handing it to the router.
TEST_F(NavigationSheetTest, ThePanoramaOpensThroughTheRouterOrATipSaysThereIsNone) {
    auto nav = showNavigation();
    platform::resetSystemOpenedURLs();
    platform::map::setPanoramaMode(platform::map::PanoramaMode::No);
    KLNavigationSheetController::checkPanoramaWithMapPoint(pointAt("外滩", "外滩"));
    ui.settle();
    EXPECT_TRUE(platform::systemOpenedURLs().empty());
    ASSERT_FALSE(KLNotifyViewManager::defaultManager()->shownMessages().empty());
    EXPECT_EQ(KLNotifyViewManager::defaultManager()->shownMessages().back(), "当前位置暂无街景");
    advance(5);

    platform::map::setPanoramaMode(platform::map::PanoramaMode::Yes);
    // Both the short address and the address are empty, so the page's title has to come from the
    // fallback.
    KLNavigationSheetController::checkPanoramaWithMapPoint(pointAt("外滩", "", ""));
    ASSERT_EQ(platform::systemOpenedURLs().size(), 1u);
    // The system hands the app's own URL back to the app, whose router opens the page.
    EXPECT_TRUE(KLURLHandler::sharedHandler()->handlerUrl(NSURL::URLWithString(platform::systemOpenedURLs()[0])));
    advance(0.1);
    ui.settle();
    auto page = std::dynamic_pointer_cast<KLPanoController>(nav->topViewController());
    ASSERT_NE(page, nullptr) << "the router opened no panorama page";
    EXPECT_EQ(page->short_address(), "附近街景");
    EXPECT_TRUE(shows("附近街景")) << screenTexts();
    advance(3);
    ui.settle();
    check(ui.screenshot(kelotest::testOutputPath("map", "panorama_page.png")));
}

TEST_F(NavigationSheetTest, APanoramaThatFailsToLoadSaysWhyAndThePageStays) {
    auto nav = showNavigation();
    platform::map::setPanoramaMode(platform::map::PanoramaMode::No);
    // The address is given straight to the router, without the check for a nearby panorama that
    // would have stopped it. The page therefore opens and meets the missing panorama itself.
    EXPECT_TRUE(KLURLHandler::sharedHandler()->handlerUrl(
        NSURL::URLWithString("kelorusomi://pano?latitude=31.2304&longitude=121.4737&short_address=%E5%A4%96%E6%BB%A9")));
    advance(0.1);
    ui.settle();
    auto page = std::dynamic_pointer_cast<KLPanoController>(nav->topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), "外滩");
    advance(3);
    ui.settle();
    // The failed load must not close the page, so the same one is still on top, with its panorama
    // not loaded.
    EXPECT_EQ(nav->topViewController(), page);
    EXPECT_FALSE(page->panoramaView()->isLoaded());
}

// Follows the whole path of a user: a route on the map page, the callout of its end, the button in
// it, the sheet, and the handover to the system map.
TEST_F(NavigationSheetTest, ARoutesCalloutOpensTheSheetWhichHandsTheEndOver) {
    auto nav = showNavigation();
    auto page = alloc<KLMapController>();
    page->init();
    push(nav, page);
    auto map = KLMapObject::shareInstance();
    auto route = KLMapRoute::initWithStartAndEnd(pointAt("天安门广场", "天安门广场", "东长安街"),
                                                 pointAt("北京西站", "北京西站", "莲花池东路"));
    // The route is set once the map page is on screen and holds the shared map, so that the
    // markers can be selected and tapped there.
    map->setMapRoute(route);
    advance(1);
    ui.settle();
    // Selecting the end marker brings up its callout, which is then taken from the annotation to
    // reach its button.
    map->mapView()->selectAnnotation(route->end(), false);
    ui.settle();
    EXPECT_TRUE(shows("北京西站")) << screenTexts();
    check(ui.screenshot(kelotest::testOutputPath("map", "route_callout.png")));
    auto callout = std::dynamic_pointer_cast<KLMapNavigationPaopaoView>(route->end()->paopaoView());
    ASSERT_NE(callout, nullptr);
    check(ui.tap(UIViewRef(callout->navBtn())));
    advance(1);
    ui.settle();
    EXPECT_TRUE(shows("使用系统导航")) << screenTexts();
    check(ui.screenshot(kelotest::testOutputPath("map", "navigation_sheet.png")));
    tap("使用系统导航");
    advance(1);
    ui.settle();
    const auto handed = km::handovers();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].kind, "maps.directions");
    // The name of the end shows that the tapped callout's own point was handed over, not the start
    // of the route.
    EXPECT_NE(handed[0].text.find("北京西站"), std::string::npos) << handed[0].text;
    EXPECT_FALSE(shows("使用系统导航"));
}

}  // namespace
