// The shared map and what is drawn on it: lending the view, the stacking of route and people
// markers, a route that follows the streets and one replaced before its lines came, the
// callout views, and the search history kept per user.

#include <algorithm>
#include <cmath>

#include "core/model/PersonalityEntity.h"
#include "core/model/SimpleDriverEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/KLAuth.h"
#include "core/store/KLLocalCache.h"
#include "map/KLMapObject.h"
#include "map/KLMapPaopaoView.h"
#include "map/KLMapPoint.h"
#include "map/KLMapRoute.h"
#include "map/LocateSearchHistory.h"
#include "map/MapPartsTest_test.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/services/map/BMKAnnotationView.h"
#include "platform/services/map/BMKMapView.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "shell/routing/KLURLHandler.h"
#include "tests/support/TestOutput.h"
#include "ui/KLLabel.h"

namespace {

namespace km = kelotest::map;

// Adds to the map fixture a point at a named place and a plain view that can borrow the map.
class MapPartsObjectTest : public maptest::MapPartsTest {
protected:
    // The place name serves as the short address too, so a callout for the point can be recognised
    // by the same text.
    static KLMapPointRef pointAt(const std::string& place) {
        const auto at = km::placeAt(place);
        auto point = KLMapPoint::initWithCoordinate({at.lat, at.lon});
        point->setShort_address(place);
        return point;
    }
    UIViewRef container() {
        auto view = addView(CGRectMake(0, 0, 375, 600));
        return view;
    }
};

// The result of moveMapViewTo tells whether the map went to a new holder: true for a and then b,
// false for the present holder and for nil.
TEST_F(MapPartsObjectTest, LendingTheViewEmptiesItForANewBorrowerOnly) {
    auto map = KLMapObject::shareInstance();
    auto a = container(), b = container();
    EXPECT_TRUE(map->moveMapViewTo(a));
    // A point and insets that are not zero are set first, so the next calls can show what each
    // kind of move keeps and what it drops.
    map->addPoints({pointAt("外滩")});
    map->setMapInsets({10, 0, 20, 0});
    // The holder again: nothing changes, but the insets go back to zero.
    EXPECT_FALSE(map->moveMapViewTo(a));
    EXPECT_EQ(map->points().size(), 1u);
    EXPECT_EQ(map->mapInsets().top, 0);
    // Another container: emptied.
    EXPECT_TRUE(map->moveMapViewTo(b));
    EXPECT_TRUE(map->points().empty());
    EXPECT_EQ(map->mapView()->superview(), b);
    // Nil destroys the view.
    auto view = map->existingMapView();
    EXPECT_FALSE(map->moveMapViewTo(nullptr));
    EXPECT_EQ(map->existingMapView(), nullptr);
    EXPECT_EQ(view->superview(), nullptr);
}

// Checks which marker ends up in front when several stand in one parent, both where the order of
// adding decides and where it must not.
TEST_F(MapPartsObjectTest, RouteAndPeopleMarkersStackByTheirRule) {
    struct Case {
        std::vector<std::string> added;       // in the order the map adds them
        std::vector<std::string> frontToBack;
    };
    // A start stands before its end whichever came first, and so does an associated start before
    // its associated end. Between the pairs, the associated end stands before the plain start in
    // either order. A car owner added last is in front of both route markers. Against a "MapPoint"
    // marker no such rule holds: the one added later is in front, as the last two rows show.
    const Case cases[] = {
        {{"route_end", "route_start"}, {"route_start", "route_end"}},
        {{"route_start", "route_end"}, {"route_start", "route_end"}},
        {{"route_end_associated", "route_start_associated"}, {"route_start_associated", "route_end_associated"}},
        {{"route_start_associated", "route_end_associated"}, {"route_start_associated", "route_end_associated"}},
        {{"route_start", "route_end_associated"}, {"route_end_associated", "route_start"}},
        {{"route_end_associated", "route_start"}, {"route_end_associated", "route_start"}},
        {{"icon_people", "route_start"}, {"route_start", "icon_people"}},
        {{"route_start", "route_end", "icon_car_owner"}, {"icon_car_owner", "route_start", "route_end"}},
        {{"route_end", "MapPoint"}, {"MapPoint", "route_end"}},
        {{"MapPoint", "route_end"}, {"route_end", "MapPoint"}},
    };
    for (const Case& c : cases) {
        auto parent = container();
        std::string order;
        // The markers are stacked one by one, as each is added, so every call must leave an order
        // that the next can build on. Only the new view is handed over; its neighbours have to be
        // found through its superview.
        for (const auto& id : c.added) {
            order += id + " ";
            auto v = alloc<BMKAnnotationView>();
            v->initWithAnnotationReuseIdentifier(pointAt("外滩"), id);
            parent->addSubview(v);
            KLMapObject::stackAddedViews(nullptr, {v});
        }
        std::vector<std::string> frontToBack;
        // Subviews run from back to front, so reading them in reverse gives the front marker
        // first, as the table lists them.
        for (auto it = parent->subviews().rbegin(); it != parent->subviews().rend(); ++it)
            frontToBack.push_back(std::dynamic_pointer_cast<BMKAnnotationView>(*it)->reuseIdentifier());
        EXPECT_EQ(frontToBack, c.frontToBack) << order;
    }
}

// Two routes are set with no time between them, so the second takes over while the first has no
// lines yet. What is on the map afterwards must belong to the second alone.
TEST_F(MapPartsObjectTest, ARouteFollowsTheStreetsAndAReplacedRoutesLateLinesAreDropped) {
    auto map = KLMapObject::shareInstance();
    auto nav = showNavigation();
    auto page = nav->topViewController()->view();
    auto holder = alloc<UIView>();
    holder->initWithFrame(page->bounds());
    page->addSubview(holder);
    map->moveMapViewTo(holder);
    auto view = map->mapView();
    view->setFrame(holder->bounds());
    auto first = KLMapRoute::initWithStartAndEnd(pointAt("天安门广场"), pointAt("北京西站"));
    map->setMapRoute(first);
    // Replaced before its search answered.
    auto second = KLMapRoute::initWithStartAndEnd(pointAt("国贸大厦"), pointAt("北京协和医院"));
    // The point before the start is given before the route is handed to the map, and adds a second
    // leg, from there to the start, that is drawn dashed.
    second->setBeforeStart(pointAt("中关村广场"));
    map->setMapRoute(second);
    // The searches are answered on the virtual clock. Without this second there would be no lines
    // to count, nor a chance for a late answer to the first route to do harm.
    advance(1);
    ui.settle();
    const auto& lines = view->overlays();
    // A line left from the first route would make this three or more.
    ASSERT_EQ(lines.size(), 2u);  // the main leg and the dashed one before the start
    int dashed = 0;
    for (const auto& o : lines) {
        auto line = std::dynamic_pointer_cast<KLMapPolyline>(o);
        ASSERT_NE(line, nullptr);
        // Each dashed line adds one, so the sum of 1 below means one dashed leg and one solid leg.
        dashed += line->isDash();
        EXPECT_GT(line->pointCount(), 2u);  // turns along streets, not a straight line
    }
    EXPECT_EQ(dashed, 1);
    EXPECT_EQ(second->searchesInFlight(), 0u);
    // The start and end markers with navigation callouts.
    std::vector<std::string> markers;
    // The map may hold other annotations, so only points whose identifier begins with "route_" are
    // collected. They are sorted before comparing because the order in which the map keeps them is
    // not what is checked.
    for (const auto& a : view->annotations())
        if (auto p = std::dynamic_pointer_cast<KLMapPoint>(a); p && p->reuseIndentify().rfind("route_", 0) == 0) {
            markers.push_back(p->reuseIndentify());
            EXPECT_NE(std::dynamic_pointer_cast<KLMapNavigationPaopaoView>(p->paopaoView()), nullptr) << p->reuseIndentify();
        }
    std::sort(markers.begin(), markers.end());
    EXPECT_EQ(markers, (std::vector<std::string>{"route_end", "route_start"}));
    check(ui.screenshot(kelotest::testOutputPath("map", "route_with_markers.png")));

    // Removing the route must take both legs, the dashed one included.
    map->removeRoute();
    EXPECT_TRUE(view->overlays().empty());
}

// Tries three ways for an avatar to fail: no connection, an error status, and a good status whose
// body is no image. In each the marker must go on showing the image it had.
TEST_F(MapPartsObjectTest, ADriverMarkerKeepsItsImageWhenTheAvatarCannotBeHad) {
    auto marker = UIImage::imageNamed("icon_radar_male");
    ASSERT_NE(marker, nullptr);
    auto driver = std::make_shared<KLDriverInfoAnnotation>();
    driver->setCoordinate({31.23, 121.47});
    struct Case {
        const char* name;
        int status;
        const char* body;
        // When set, the transport itself fails the request, and the status and body of the case
        // are not used.
        bool fails;
    };
    for (const Case& c : {Case{"network", 0, "", true}, Case{"404", 404, "missing", false}, Case{"not-an-image", 200, "<html>", false}}) {
        SCOPED_TRACE(c.name);
        // Each case has an address of its own, so a request logged by an earlier case cannot end
        // the wait below too soon.
        const std::string url = std::string("http://img.kelo.test/avatar-") + c.name + ".png";
        auto& rule = net().on("GET", url);
        if (c.fails) rule.fail(-1009);
        else rule.reply(c.status, c.body);
        auto view = alloc<KLDriverAnnotationView>();
        view->initWithAnnotationReuseIdentifier(driver, "Driver");
        // The image is set before the address, so there is something to lose when the download
        // fails.
        view->setImage(marker);
        view->setImageUrl(url);
        // Waiting until the request is in the log proves that the avatar was really asked for.
        // Otherwise an unchanged image could just mean that nothing had been tried.
        ASSERT_TRUE(runUntil([&] {
            for (const auto& r : net().requestLog())
                if (r.url == url) return true;
            return false;
        }));
        advance(1);
        runUntilIdle();
        // Compares the pointers, so it must be the same image object, not an equal one.
        EXPECT_EQ(view->image(), marker);
    }
}

// ---- Callouts ----

TEST_F(MapPartsObjectTest, TheUserCalloutShowsNameCompletenessAndTip) {
    auto user = std::make_shared<UserInfoEntity>();
    auto view = alloc<KLUserPaopaoView>();
    view->initWithFrame(CGRectMake(0, 0, 185, 58));
    // A user without a name is shown as "我" alone; once there is a name it follows in brackets.
    view->updateViewByUser(user);
    EXPECT_EQ(view->nameLabel()->text(), "我");
    user->name = "小王";
    view->updateViewByUser(user);
    EXPECT_EQ(view->nameLabel()->text(), "我(小王)");

    struct Case {
        int level;
        const char* text;
        const char* tip;
    };
    // Only the full 100 gets the praising tip; 80 and 0 both ask the user to complete the profile.
    // The case of 0 also shows that the number is still written out and not left blank.
    for (const Case& c : {Case{80, "资料完善80%", "完善资料，车主更愿抢单"}, Case{100, "资料完善100%", "中国好乘客，车主马上就来！"},
                          Case{0, "资料完善0%", "完善资料，车主更愿抢单"}}) {
        view->setFullLevelLabelWithLevel(c.level);
        auto text = view->fullLevelLabel()->attributedText();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->string(), c.text);
        EXPECT_EQ(view->tipLabel()->text(), c.tip);
        // The number and the percent sign are orange, "资料完善" is not.
        const auto orange = UIColor::colorWithRed(1.0, 139 / 255.0, 15 / 255.0, 1);
        // Gives the text colour at one character, or null where the text has no colour attribute.
        auto colourAt = [&](std::size_t index) {
            return text->attributeAtIndex(NSForegroundColorAttributeName, index).object<UIColor>();
        };
        // The leading words may have no colour of their own or any colour but orange; both pass.
        auto first = colourAt(0);
        EXPECT_TRUE(!first || !first->isEqual(orange.get()));
        // The four characters of "资料完善" are skipped. For "资料完善80%", seven units long, the loop
        // checks indexes 4, 5 and 6, which are 8, 0 and the percent sign.
        for (std::size_t i = 4; i < NSString::length(c.text); ++i) {
            auto colour = colourAt(i);
            ASSERT_NE(colour, nullptr) << i;
            EXPECT_TRUE(colour->isEqual(orange.get())) << i;
        }
    }
}

// The person callouts as their annotations make them: every line as tall as its text needs,
// inside the panel, none over another.
TEST_F(MapPartsObjectTest, ThePersonCalloutsHoldTheirThreeLines) {
    auto user = std::make_shared<UserInfoEntity>();
    user->name = "乘客小王";
    auto start = alloc<KLUserStartAnnotation>();
    start->loadUserInfo(user);
    auto driver = std::make_shared<SimpleDriverEntity>();
    driver->name = "车主老李";
    driver->industry = "IT";
    driver->cartypename = "大众 朗逸";
    auto nearby = alloc<KLDriverInfoAnnotation>();
    nearby->loadDriverInfo(driver);
    // The lines are listed from top to bottom, because the loop below compares each one with the
    // line before it.
    struct Callout {
        const char* name;
        UIViewRef view;
        std::vector<std::shared_ptr<UILabel>> lines;
    };
    // The casts check that each annotation makes its own kind of callout, and must succeed before
    // the labels are read from it.
    auto userView = std::dynamic_pointer_cast<KLUserPaopaoView>(start->paopaoView());
    auto driverView = std::dynamic_pointer_cast<KLDriversNearbyPaopaoView>(nearby->paopaoView());
    ASSERT_NE(userView, nullptr);
    ASSERT_NE(driverView, nullptr);
    const Callout callouts[] = {
        {"user", userView, {userView->nameLabel(), userView->fullLevelLabel(), userView->tipLabel()}},
        {"driver", driverView, {driverView->nameLabel(), driverView->jobLabel(), driverView->carInfoLabel()}},
    };
    for (const Callout& callout : callouts) {
        SCOPED_TRACE(callout.name);
        EXPECT_EQ(callout.view->frame().size.width, 185);
        const CGRect panel = callout.view->bounds();
        for (std::size_t i = 0; i < callout.lines.size(); ++i) {
            const auto& line = callout.lines[i];
            SCOPED_TRACE(line->text());
            // An empty label needs no height and would pass the next check without proving
            // anything.
            ASSERT_FALSE(line->text().empty());
            const CGRect f = line->frame();
            // The height is measured at the label's own width, so text that wraps counts with all
            // its lines. It is rounded up because measured heights can be fractions.
            EXPECT_GE(f.size.height, std::ceil(line->sizeThatFits(CGSizeMake(f.size.width, 1000)).height));
            EXPECT_TRUE(CGRectContainsRect(panel, f));
            if (i > 0) {
                // Lines may touch but not overlap.
                EXPECT_LE(CGRectGetMaxY(callout.lines[i - 1]->frame()), f.origin.y);
            }
        }
    }
}

TEST_F(MapPartsObjectTest, TheUserCalloutsProfileLinkLeadsNowhere) {
    // The list of opened addresses outlives a single call, so it is emptied first and must then
    // hold just the one opened here.
    platform::resetSystemOpenedURLs();
    auto nav = showNavigation();
    auto view = alloc<KLUserPaopaoView>();
    view->initWithFrame(CGRectMake(0, 0, 185, 58));
    view->checkUserProfile();
    ASSERT_EQ(platform::systemOpenedURLs(), std::vector<std::string>{"kelorusomi://profile"});
    // The router has no screen under this name, which is why the navigation stack below still
    // holds only its first page.
    EXPECT_EQ(KLURLHandler::sharedHandler()->registedControllers().count("profile"), 0u);
    advance(1);
    ui.settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// One callout is shown a driver with little data, then the same driver with more, then with the
// industry removed, to check that every refresh brings the labels up to date.
TEST_F(MapPartsObjectTest, TheNearbyDriverCallout) {
    auto driver = std::make_shared<SimpleDriverEntity>();
    driver->user_cid = "d-42";
    driver->name = "一个名字特别特别特别特别长的司机师傅";
    driver->industry = "IT";
    driver->certify_status = 2;
    auto view = alloc<KLDriversNearbyPaopaoView>();
    view->initWithFrameDriverEntity(CGRectMake(0, 0, 185, 58), driver);
    // The name is far too long for its line, so the label stops at the maximum width; the short
    // name further down takes less.
    EXPECT_EQ(view->nameLabel()->frame().size.width, KLDriversNearbyPaopaoView::kNameMaxWidth);
    // There is no personality record yet, so there is no age to show and the label is hidden.
    EXPECT_TRUE(view->ageLabel()->isHidden());
    EXPECT_TRUE(view->vipIconImageView()->isHidden());
    EXPECT_EQ(view->jobLabel()->text(), "IT");

    driver->name = "李";
    // Status 2 above leaves the icon hidden and status 3 shows it.
    driver->certify_status = 3;
    driver->personality = std::make_shared<PersonalityEntity>();
    driver->personality->ageSection = "80后";
    driver->personality->profession = "工程师";
    // The entity was changed in place, and the view is handed it again to take in the new values.
    view->setDriverEntity(driver);
    EXPECT_LT(view->nameLabel()->frame().size.width, KLDriversNearbyPaopaoView::kNameMaxWidth);
    EXPECT_FALSE(view->ageLabel()->isHidden());
    // The age label follows the end of the name with a gap of 5, so its place depends on the name
    // having been measured first.
    EXPECT_EQ(view->ageLabel()->frame().origin.x, CGRectGetMaxX(view->nameLabel()->frame()) + 5);
    EXPECT_FALSE(view->vipIconImageView()->isHidden());
    EXPECT_EQ(view->jobLabel()->text(), "IT 工程师");
    // The profession is still set here, yet without an industry the whole line falls back to
    // "行业未设置".
    driver->industry.clear();
    view->setDriverEntity(driver);
    EXPECT_EQ(view->jobLabel()->text(), "行业未设置");

    std::vector<std::string> tapped;
    view->checkUserProfile();  // no block: nothing
    view->setDriverPaopaoTapBlock([&](const std::string& cid) { tapped.push_back(cid); });
    view->checkUserProfile();
    EXPECT_EQ(tapped, std::vector<std::string>{"d-42"});
}

// Without details the two lines stand at 5 and 30. Setting details makes a third label at 40 and
// moves the other two up to 2 and 22 to give it room.
TEST_F(MapPartsObjectTest, TheNavigationCalloutMovesUpForDetails) {
    auto point = pointAt("外滩");
    point->setAddress("中山东一路");
    auto view = KLMapNavigationPaopaoView::initWithMapPoint(point);
    EXPECT_EQ(view->frame().size, CGSizeMake(240, 59));
    EXPECT_EQ(view->titleLabel()->text(), "外滩");
    EXPECT_EQ(view->subtitleLabel()->text(), "中山东一路");
    EXPECT_EQ(view->titleLabel()->frame().origin.y, 5);
    EXPECT_EQ(view->subtitleLabel()->frame().origin.y, 30);
    // The details label does not exist until details are set, so code that reads it has to allow
    // for null.
    EXPECT_EQ(view->detailsLabel(), nullptr);
    view->setDetails("约 3 公里");
    EXPECT_EQ(view->titleLabel()->frame().origin.y, 2);
    EXPECT_EQ(view->subtitleLabel()->frame().origin.y, 22);
    ASSERT_NE(view->detailsLabel(), nullptr);
    EXPECT_EQ(view->detailsLabel()->frame().origin.y, 40);
    EXPECT_EQ(view->detailsLabel()->text(), "约 3 公里");
    EXPECT_EQ(view->navBtn()->frame(), CGRectMake(0, 0, 40, 55));
    EXPECT_EQ(view->navBtn()->titleForState(UIControlStateNormal), "导航");
}

// ---- Search history per user ----

TEST_F(MapPartsObjectTest, EachHistoryBelongsToItsUserAcrossASwitch) {
    // The history is fetched once, after this login, and the same object is used through both
    // later switches. It has to follow the session by itself, without being asked for again.
    KLAuth::saveSession("user-a", "token-a");
    auto history = LocateSearchHistory::sharedData();
    EXPECT_EQ(history->owner(), "user-a");
    auto place = [](const char* name) {
        auto l = KLLocation::initWithCoordinate({31.2, 121.4});
        l->setShort_address(name);
        // The address differs with the name, so the two places count as two entries and only the
        // repeated one is merged.
        l->setAddress(std::string(name) + "路 1 号");
        return l;
    };
    history->addHistory(place("外滩"));
    history->addHistory(place("人民广场"));
    history->addHistory(place("外滩"));  // the same address moves to the front
    ASSERT_EQ(history->histories().size(), 2u);
    EXPECT_EQ(history->histories().front()->short_address(), "外滩");
    // The stored value of the first user is kept as it is now, to be compared after the second
    // user has written and cleared a list.
    const auto aFile = KLLocalCache::userCache(std::string("user-a"))->cacheForKey(kLocationHistoryKey);
    ASSERT_TRUE(aFile.has_value());

    KLAuth::saveSession("user-b", "token-b");
    EXPECT_EQ(history->owner(), "user-b");
    EXPECT_TRUE(history->histories().empty());
    // Adding and then clearing covers both ways in which the second user could damage the first
    // one's stored list.
    history->addHistory(place("徐家汇商城"));
    history->clearHistory();
    // The first user's list is as it was.
    EXPECT_EQ(KLLocalCache::userCache(std::string("user-a"))->cacheForKey(kLocationHistoryKey), aFile);

    KLAuth::saveSession("user-a", "token-a");
    ASSERT_EQ(history->histories().size(), 2u);
    // The repeated place went to the front, which leaves "人民广场" second. That order has to come
    // back with the user.
    EXPECT_EQ(history->histories()[1]->short_address(), "人民广场");
}

TEST_F(MapPartsObjectTest, HistoriesKeepTwentyAndTheCityListKeepsOnlyNamedCities) {
    KLAuth::saveSession("user-c", "token-c");
    auto history = LocateSearchHistory::sharedData();
    // The addresses all differ, so no two entries merge and the list must grow past its limit. New
    // entries go to the front and the oldest drop off, so "地址24" comes first.
    for (int i = 0; i < 25; ++i) {
        auto l = KLLocation::initWithCoordinate({31.2, 121.4});
        l->setAddress("地址" + std::to_string(i));
        history->addHistory(l);
    }
    ASSERT_EQ(history->histories().size(), LocateSearchHistory::kMaxEntries);
    EXPECT_EQ(history->histories().front()->address(), "地址24");
    EXPECT_EQ(history->recentRecordsWithMaxCount(3).size(), 3u);
    // A negative count gives an empty list, not the whole one.
    EXPECT_TRUE(history->recentRecordsWithMaxCount(-1).empty());

    auto cities = LocateSearchHistory::interCitySearchSharedData();
    auto city = [](const char* name) {
        // The cities share one coordinate and have no address, so the name alone has to tell them
        // apart in this list.
        auto l = KLLocation::initWithCoordinate({0, 0});
        l->setCity(name);
        return l;
    };
    // Traced: "北京" is added, the empty name is refused, "天津" goes in front, and the second "北京"
    // moves the old entry forward. Two entries remain, with "北京" first.
    cities->addHistory(city("北京"));
    cities->addHistory(city(""));
    cities->addHistory(city("天津"));
    cities->addHistory(city("北京"));
    ASSERT_EQ(cities->histories().size(), 2u);
    EXPECT_EQ(cities->histories().front()->city(), "北京");
}

}  // namespace
