// The map page lending and taking back the shared map with its point, the wheel city picker
// given a city before the list is there, and a map jump to another city.

#include <algorithm>

#include "map/KLCityPicker.h"
#include "ui/overlays/KLActivityIndicatorView.h"
#include "map/KLMapController.h"
#include "map/KLMapObject.h"
#include "map/KLMapPoint.h"
#include "map/MapPartsTest_test.h"
#include "platform/services/map/BMKMapView.h"
#include "platform/services/map/MapTiles.h"

namespace {

namespace km = kelotest::map;

class MapPagesTest : public maptest::MapPartsTest {
protected:
    static std::size_t held(const KLMapPointRef& point) {
        const auto& all = KLMapObject::shareInstance()->mapView()->annotations();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), point));
    }
    std::shared_ptr<KLMapController> mapPage(const KLMapPointRef& point) {
        auto page = alloc<KLMapController>();
        page->init();
        page->setMapPoint(point);
        return page;
    }
    static KLMapPointRef pointAt(const std::string& place) {
        const auto at = km::placeAt(place);
        auto point = KLMapPoint::initWithCoordinate({at.lat, at.lon});
        point->setShort_address(place);
        return point;
    }
};

TEST_F(MapPagesTest, APageAddsItsPointOnlyWhenTheMapMovedInOrLacksIt) {
    auto nav = showNavigation();
    auto point = pointAt("外滩");
    auto page = mapPage(point);
    push(nav, page);
    EXPECT_EQ(held(point), 1u);
    // Another screen over it and back: the map stayed, the point is not added twice.
    auto plain = alloc<KLBaseController>();
    plain->init();
    push(nav, plain);
    nav->popViewControllerAnimated(false);
    ui.settle();
    EXPECT_EQ(held(point), 1u);
    // Another map page borrows the map; coming back takes it and draws the point again.
    auto other = mapPage(pointAt("人民广场"));
    push(nav, other);
    EXPECT_EQ(held(point), 0u);
    nav->popViewControllerAnimated(false);
    ui.settle();
    EXPECT_EQ(held(point), 1u);
    EXPECT_TRUE(KLMapObject::shareInstance()->mapView()->isDescendantOfView(page->view()));
}

TEST_F(MapPagesTest, TheTwoButtonsStandTenPointsApartAboveTheBottomView) {
    auto nav = showNavigation();
    auto page = mapPage(pointAt("外滩"));
    page->setShowLocate(true);
    page->setShowNavigation(true);
    auto bottom = alloc<UIView>();
    bottom->initWithFrame(CGRectMake(0, 0, 375, 120));
    page->setBottomView(bottom);
    push(nav, page);
    const CGFloat height = page->contentView()->bounds().size.height;
    const auto standAbove = [&](CGFloat bottomTop) {
        const CGRect locate = page->locateButton()->frame(), navigation = page->navigationButton()->frame();
        EXPECT_EQ(locate.origin.x, 15);
        EXPECT_EQ(navigation.origin.x, 15);
        EXPECT_EQ(CGRectGetMaxY(locate), bottomTop - 10);
        EXPECT_EQ(CGRectGetMaxY(navigation), locate.origin.y - 10);
    };
    EXPECT_EQ(page->bottomContainer()->frame().origin.y, height - 120);
    standAbove(height - 120);
    // Without the bottom view they move down to the bottom edge.
    page->setBottomView(nullptr);
    advance(0.25);
    ui.settle();
    standAbove(height);
}

TEST_F(MapPagesTest, ACityGivenBeforeTheListIsChosenWhenTheListArrives) {
    failCityList();
    auto picker = alloc<KLCityPicker>();
    picker->init();
    picker->view();
    picker->setCity(std::string("广东|深圳"));
    EXPECT_EQ(picker->pendingCity(), std::optional<std::string>("广东|深圳"));
    EXPECT_FALSE(picker->spinner()->isHidden());
    ASSERT_TRUE(runUntil([&] { return KLCityManagner::sharedManager()->failedAt().has_value(); }));
    // The list comes a minute later, when the manager may ask again (the picker's check asks).
    resetCityAnswers(maptest::kSmallCityList);
    advance(61);
    picker->view();
    ASSERT_TRUE(runUntil([&] { return KLCityManagner::sharedManager()->originCityList() != nullptr; }));
    advance(KLCityPicker::kLoadingCheckSeconds + 0.5);
    picker->view();
    advance(KLCityPicker::kLoadingCheckSeconds + 0.5);
    EXPECT_TRUE(!picker->spinner() || picker->spinner()->isHidden());
    EXPECT_EQ(picker->city(), std::optional<std::string>("广东|深圳"));
    EXPECT_FALSE(picker->pendingCity().has_value());
}

TEST_F(MapPagesTest, AJumpToAnotherCityDrawsOnlyTheTilesAroundTheNewPlace) {
    auto nav = showNavigation();
    push(nav, mapPage(pointAt("天安门广场")));
    auto map = KLMapObject::shareInstance()->mapView();
    map->setCenterCoordinate({km::placeAt("天安门广场").lat, km::placeAt("天安门广场").lon}, false);
    ui.settle();
    const auto at = km::placeAt("外滩");
    map->setCenterCoordinate({at.lat, at.lon}, true);
    advance(1);
    ui.settle();
    EXPECT_NEAR(map->centerCoordinate().latitude, at.lat, 1e-6);
    EXPECT_NEAR(map->centerCoordinate().longitude, at.lon, 1e-6);
    EXPECT_LT(map->tileLayerCount(), 60u);
}

}  // namespace
