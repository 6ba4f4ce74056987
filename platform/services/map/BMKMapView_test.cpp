/*
 * Runs a live map view in a test window, feeds it touches and clock time, and compares the
 * delegate's calls, the view tree and tile pixels with what is expected. The recording delegate
 * turns the callbacks it overrides into short strings, so one comparison checks both which calls
 * came and their order. The fixture lets the map settle and empties that list before a test body
 * starts. Tests then make a change and let time pass or drain the loop before reading the list,
 * because many reports come on a later turn or when an animation ends. The tile cache is shared
 * between map views, so tests that judge it first bring it to a known state.
 */
#include "platform/services/map/BMKMapView.h"

#include <gtest/gtest.h>

#include "platform/services/map/MapLabels.h"
#include "platform/services/map/MapStandIn.h"
#include "platform/services/map/MapTiles.h"
#include "platform/uikit/app/UIApplication.h"
#include "tests/support/MapTest.h"
#include "tests/support/UIKitTest.h"

namespace {

// What the map told its delegate, in order.
class RecordingMapDelegate : public BMKMapViewDelegate {
public:
    void mapViewDidFinishLoading(const BMKMapViewRef&) override { events.push_back("loaded"); }
    void mapViewOnClickedMapPoi(const BMKMapViewRef&, const BMKMapPoi& poi) override { events.push_back("poi " + poi.text); }
    void mapViewOnClickedMapBlank(const BMKMapViewRef&, CLLocationCoordinate2D) override { events.push_back("blank"); }
    // The flag becomes part of the text, so a report with the wrong flag fails the comparison just
    // as a missing one does.
    void mapViewRegionWillChangeAnimated(const BMKMapViewRef&, bool animated) override {
        events.push_back(animated ? "will YES" : "will NO");
    }
    void mapViewRegionDidChangeAnimated(const BMKMapViewRef&, bool animated) override {
        events.push_back(animated ? "did YES" : "did NO");
    }
    void mapViewDidSelectAnnotationView(const BMKMapViewRef&, const BMKAnnotationViewRef& v) override {
        events.push_back("select " + v->annotation()->title());
    }
    void mapViewDidDeselectAnnotationView(const BMKMapViewRef&, const BMKAnnotationViewRef& v) override {
        // The title is read through the view, so the view must still hold its annotation when the
        // deselection is reported.
        events.push_back("deselect " + v->annotation()->title());
    }
    BMKAnnotationViewRef mapViewViewForAnnotation(const BMKMapViewRef& map, const BMKAnnotationRef& a) override {
        // A reused view is not given its new annotation here; the reuse test expects the map to
        // bind it after this call returns.
        auto view = map->dequeueReusableAnnotationViewWithIdentifier("pin");
        if (view) {
            ++reused;
        } else {
            view = alloc<BMKAnnotationView>();
            // The identifier must equal the one asked for above, or a removed view would never be
            // found again and reused would stay 0.
            view->initWithAnnotationReuseIdentifier(a, "pin");
        }
        // Image and frame are set on both paths, as a reused view may carry another look. The
        // frame comes last, so the view measures 24 by 24 whatever the image's size.
        view->setImage(UIImage::imageNamed("icon_start"));
        view->setFrame(CGRectMake(0, 0, 24, 24));
        return view;
    }
    std::vector<std::string> events;
    int reused = 0;
};

// Owns the delegate as well as the map: the map keeps only a weak reference, so without the member
// here the reports would stop.
class MapViewTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        map = alloc<BMKMapView>();
        // The map starts 64 points down the window, so touches and map points differ: a finger at
        // (180, 300) is at (180, 236) in the map.
        map->initWithFrame(CGRectMake(0, 64, 375, 500));
        delegate = std::make_shared<RecordingMapDelegate>();
        map->setDelegate(delegate);
        window->addSubview(map);
        centre = kelotest::map::placeAt("天安门广场");
        map->setCenterCoordinate({centre.lat, centre.lon});
        commit();
        // Drains the first loading report and the end of the centre change above; clearing the
        // list before this would let both leak into the test's events.
        runUntilIdle();
        delegate->events.clear();
    }
    // Offsets are in degrees from the centre, positive to the north and east. The pin is not added
    // to the map.
    std::shared_ptr<BMKPointAnnotation> pin(const std::string& title, double dLat, double dLon) {
        auto a = alloc<BMKPointAnnotation>();
        a->setTitle(title);
        a->setCoordinate({centre.lat + dLat, centre.lon + dLon});
        return a;
    }
    std::shared_ptr<BMKMapView> map;
    std::shared_ptr<RecordingMapDelegate> delegate;
    kelotest::map::GeoPoint centre;
};

TEST_F(MapViewTest, RegionChangesReportTheirAnimatedFlag) {
    struct Case {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> events;
    };
    // The cases share one map and run in order, each starting from the region the last one left.
    // The two centre cases go to opposite sides of the start, so the second is a real move too.
    const Case cases[] = {
        {"centre, animated", [&] { map->setCenterCoordinate({centre.lat + 0.001, centre.lon}, true); },
         {"will YES", "did YES"}},
        {"centre, at once", [&] { map->setCenterCoordinate({centre.lat - 0.001, centre.lon}, false); },
         {"will NO", "did NO"}},
        {"zoom level", [&] { map->setZoomLevel(14); }, {"will NO", "did NO"}},
        {"region, animated", [&] { map->setRegion({{centre.lat, centre.lon}, {0.02, 0.02}}, true); }, {"will YES", "did YES"}},
        {"a drag", [&] {
             // Two moves, of 40 and then about 5 points, still make a single will and did pair.
             // The half second of rest before lifting leaves next to no speed for a fling.
             auto f = fingers.down({180, 300});
             advance(0.05);
             fingers.move(f, {180, 340});
             advance(0.5);
             fingers.move(f, {181, 345});
             advance(0.5);
             fingers.up(f);
         },
         {"will NO", "did NO"}},
        {"a double tap", [&] {
             // The taps are 0.1 s apart and count as one gesture: the expected list has no
             // "blank", so the first tap must not be reported by itself.
             fingers.tap({100, 300});
             advance(0.1);
             fingers.tap({100, 300});
         },
         {"will NO", "did NO"}},
    };
    for (const auto& c : cases) {
        delegate->events.clear();
        c.change();
        // One second outlasts the animations; draining the loop afterwards brings the reports that
        // wait for the next turn.
        advance(1.0);
        runUntilIdle();
        EXPECT_EQ(delegate->events, c.events) << c.name;
        EXPECT_FALSE(map->isMoving()) << c.name;
    }
}

TEST_F(MapViewTest, AnAnimatedChangeIsShownInFlightOnTheClock) {
    const float zoom = map->zoomLevel();
    map->setCenterCoordinate({centre.lat + 0.003, centre.lon}, true);
    // The model is there at once; the content still shows the old place for a while.
    EXPECT_NEAR(map->centerCoordinate().latitude, centre.lat + 0.003, 1e-9);
    EXPECT_TRUE(map->isMoving());
    EXPECT_EQ(delegate->events, std::vector<std::string>{"will YES"});
    // At 0.1 s the move is still running and at 0.4 s it is over, which bounds its length. The
    // loop is not drained, so the closing report has to come from the clock alone.
    advance(0.1);
    EXPECT_TRUE(map->isMoving());
    advance(0.3);
    EXPECT_FALSE(map->isMoving());
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"will YES", "did YES"}));
    EXPECT_FLOAT_EQ(map->zoomLevel(), zoom);
    // Zoom stays within 3...21.
    map->setZoomLevel(40);
    // Values out of range are clamped, not refused: 40 becomes 21 and 0.5 becomes 3.
    EXPECT_FLOAT_EQ(map->zoomLevel(), 21);
    map->setZoomLevel(0.5);
    EXPECT_FLOAT_EQ(map->zoomLevel(), 3);
}

TEST_F(MapViewTest, ViewsAreReusedByIdentifierAndStackInOrder) {
    auto a = pin("甲", 0.001, 0), b = pin("乙", -0.001, 0);
    map->addAnnotations({a, b});
    ASSERT_EQ(map->annotationContainer()->subviews().size(), 2u);
    // Subview 0 is the rearmost, so the annotation added first lies at the back.
    EXPECT_EQ(map->annotationContainer()->subviews()[0], map->viewForAnnotation(a));
    // Holding the view keeps it alive after removal, so it can be compared with the one handed out
    // later.
    auto viewOfA = map->viewForAnnotation(a);
    // The view stands on its coordinate.
    const CGPoint p = map->convertCoordinateToPointToView(a->coordinate(), map);
    // The centre is in the container's coordinates and p in the map's, so this also needs the two
    // to share an origin.
    EXPECT_NEAR(viewOfA->center().x, p.x, 1e-6);
    EXPECT_NEAR(viewOfA->center().y, p.y, 1e-6);
    map->removeAnnotation(a);
    EXPECT_EQ(map->viewForAnnotation(a), nullptr);
    EXPECT_EQ(viewOfA->superview(), nullptr);
    auto c = pin("丙", 0, 0.001);
    map->addAnnotation(c);
    // Exactly one: the queue was empty when the first two pins asked, and removing the first put
    // its view there for this one.
    EXPECT_EQ(delegate->reused, 1);
    EXPECT_EQ(map->viewForAnnotation(c), viewOfA);
    EXPECT_EQ(viewOfA->annotation(), c);
    EXPECT_EQ(map->annotations().size(), 2u);
    // Adding one already there does nothing.
    map->addAnnotation(c);
    EXPECT_EQ(map->annotations().size(), 2u);
}

TEST_F(MapViewTest, TapsSelectPinsReportPlacesAndBlankSpots) {
    auto a = pin("甲", 0.0008, 0.0008);
    map->addAnnotation(a);
    commit();
    // A null view stands for the window, whose coordinates the fingers use.
    const CGPoint onPin = map->convertPointToView(map->viewForAnnotation(a)->center(), nullptr);
    fingers.tap(onPin);
    advance(0.5);
    EXPECT_EQ(delegate->events, std::vector<std::string>{"select 甲"});
    EXPECT_EQ(map->selectedAnnotations().size(), 1u);
    // A place label: the landmark at the centre shows at zoom 16.
    map->setZoomLevel(16);
    // Labels are placed for each frame, so the layout must run before they are read.
    commit();
    runUntilIdle();
    const auto labels = map->placeLabels();
    // Stops the test here, since front() on an empty list is undefined.
    ASSERT_FALSE(labels.empty());
    delegate->events.clear();
    EXPECT_TRUE(map->tapPoi(labels.front().poi.text));
    // Nothing but the place is reported: tapping a label leaves the pin selected, which the blank
    // tap below relies on.
    EXPECT_EQ(delegate->events, std::vector<std::string>{"poi " + labels.front().poi.text});
    EXPECT_FALSE(labels.front().poi.uid.empty());
    // Blank: the selection goes.
    delegate->events.clear();
    // In map coordinates this is (370, 496), just inside the bottom right corner of the 375 by 500
    // view. The loop below makes sure no place label covers it.
    CGPoint blank{370, 560};
    for (const auto& l : labels) ASSERT_FALSE(CGRectContainsPoint(l.box, map->convertPointFromView(blank, nullptr)));
    fingers.tap(blank);
    advance(0.5);
    // The deselection comes before the blank report.
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"deselect 甲", "blank"}));
    EXPECT_TRUE(map->selectedAnnotations().empty());
    // A disabled view cannot be chosen.
    map->viewForAnnotation(a)->setEnabled(false);
    delegate->events.clear();
    // The point found earlier is still right, because neither centre nor zoom has changed since.
    fingers.tap(onPin);
    advance(0.5);
    EXPECT_TRUE(map->selectedAnnotations().empty());
}

TEST_F(MapViewTest, ACalloutShowsAboveTheSelectedView) {
    auto a = pin("甲", 0, 0);
    map->addAnnotation(a);
    auto view = map->viewForAnnotation(a);
    auto content = alloc<UIView>();
    content->initWithFrame(CGRectMake(0, 0, 120, 40));
    auto callout = alloc<BMKActionPaopaoView>();
    callout->initWithCustomView(content);
    view->setPaopaoView(callout);
    view->setCanShowCallout(true);
    map->selectAnnotation(a, false);
    ASSERT_NE(callout->superview(), nullptr);
    // The callout's bottom edge meets the view's top edge. With the pin in the middle of the map,
    // at y 250, the 24 point view begins at 238 and the callout ends there.
    EXPECT_NEAR(CGRectGetMaxY(callout->frame()), CGRectGetMinY(view->frame()), 1e-6);
    EXPECT_NEAR(CGRectGetMidX(callout->frame()), CGRectGetMidX(view->frame()), 1e-6);
    map->deselectAnnotation(a, false);
    EXPECT_EQ(callout->superview(), nullptr);
    // Without canShowCallout nothing shows.
    view->setCanShowCallout(false);
    // The callout is still attached to the view, so the switch alone decides whether it shows.
    map->selectAnnotation(a, false);
    EXPECT_EQ(callout->superview(), nullptr);
}

TEST_F(MapViewTest, FittingShowsEveryPointInsideThePadding) {
    std::vector<BMKAnnotationRef> pins = {pin("a", 0.02, -0.03), pin("b", -0.01, 0.02), pin("c", 0.0, 0.0)};
    map->addAnnotations(pins);
    // The order is top, left, bottom, right. Of 375 by 500 this leaves 335 by 300, from (20, 50)
    // to (355, 350), well off the middle, so fitting that merely centred the pins in the whole
    // view could fail.
    map->setMapPadding({50, 20, 150, 20});
    map->showAnnotations(pins, false);
    const CGRect inner = UIEdgeInsetsInsetRect(map->bounds(), map->mapPadding());
    for (const auto& p : pins) {
        const CGPoint at = map->convertCoordinateToPointToView(p->coordinate(), map);
        EXPECT_TRUE(CGRectContainsPoint(inner, at)) << p->title() << " at " << at.x << "," << at.y;
    }
    // A region of no size: the closest zoom.
    const auto fitted = map->regionThatFits({{centre.lat, centre.lon}, {0, 0}});
    map->setRegion(fitted, false);
    EXPECT_FLOAT_EQ(map->zoomLevel(), 21);
    // Conversion round trip.
    const auto c = map->convertPointToCoordinateFromView(CGPointMake(120, 80), map);
    const CGPoint back = map->convertCoordinateToPointToView(c, map);
    EXPECT_NEAR(back.x, 120, 1e-6);
    EXPECT_NEAR(back.y, 80, 1e-6);
}

TEST_F(MapViewTest, LoadingIsReportedAfterTheFirstLayoutAndAMemoryWarningDropsTilesAndLabels) {
    auto fresh = alloc<BMKMapView>();
    fresh->initWithFrame(CGRectMake(0, 0, 300, 300));
    auto d = std::make_shared<RecordingMapDelegate>();
    fresh->setDelegate(d);
    window->addSubview(fresh);
    commit();
    // The layout has run by now, but the report must wait for the next turn.
    EXPECT_TRUE(d->events.empty());
    runUntilIdle();
    EXPECT_EQ(d->events, std::vector<std::string>{"loaded"});
    auto tiles = platform::map::MapTileCache::shared();
    EXPECT_GT(tiles->count(), 0u);
    using platform::map::LabelKind;
    const auto label = platform::map::labelImage("中山路", LabelKind::Road);
    EXPECT_EQ(platform::map::labelImage("中山路", LabelKind::Road), label);
    platform::launchApplication("", "")->receiveMemoryWarning();
    EXPECT_EQ(tiles->count(), 0u);
    // The label held here keeps its address: an image made again cannot take it.
    EXPECT_NE(platform::map::labelImage("中山路", LabelKind::Road), label);
    // A frame that moves a little reuses what is drawn; one at a new zoom draws afresh.
    fresh->mapForceRefresh();
    // The first refresh refills the emptied cache; the second, at the same region, must then find
    // every tile there and draw none.
    const auto draws = tiles->drawCount();
    fresh->mapForceRefresh();
    EXPECT_EQ(tiles->drawCount(), draws);
}

TEST_F(MapViewTest, TilesDrawnTogetherMatchTilesDrawnAloneAndAReusedBufferKeepsNothingOld) {
    using platform::map::TileRequest;
    auto cache = platform::map::MapTileCache::shared();
    const auto at = platform::map::project({centre.lat, centre.lon});
    // Projected positions run from 0 to 1 across the world, and zoom 16 has 65536 tiles a side. A
    // position of 0.5 falls in tile 32768, so the block begins at 32767 and its middle tile is
    // request 4.
    const int n = 1 << 16, x0 = static_cast<int>(at.x * n) - 1, y0 = static_cast<int>(at.y * n) - 1;
    const CGRect whole = CGRectMake(0, 0, platform::map::kMapTileSize, platform::map::kMapTileSize);
    std::vector<TileRequest> requests;
    for (int y = y0; y < y0 + 3; ++y)
        for (int x = x0; x < x0 + 3; ++x) requests.push_back({{16, x, y}, whole});
    cache->clear();
    // Side by side on worker threads, then each on its own: the same pixels.
    auto together = cache->tiles(requests);
    ASSERT_EQ(together.size(), requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        // Without this the cache could hand back the tile drawn in the batch, and the comparison
        // would prove nothing. The batch's images live on in the vector.
        cache->clear();
        auto alone = cache->tile(requests[i].key, whole);
        ASSERT_TRUE(together[i] && alone);
        EXPECT_TRUE(together[i]->pixels() == alone->pixels());
    }
    // Dropped tiles lend their buffers to the next ones: a tile drawn in part shows nothing of
    // the tile that used the buffer before.
    together.clear();
    cache->clear();
    // Holding these images keeps the whole tile 4 available for the last comparison after the
    // cache is cleared.
    const auto first = cache->tiles(requests);
    cache->clear();
    // Only the left 100 points are drawn, so column 10 has to hold colour and the last column has
    // to be clear.
    auto part = cache->tile(requests[4].key, CGRectMake(0, 0, 100, platform::map::kMapTileSize));
    ASSERT_TRUE(part);
    EXPECT_NE(part->pixel(10, part->height() / 2), 0u) << "the drawn part";
    EXPECT_EQ(part->pixel(part->width() - 1, part->height() / 2), 0u) << "the part not drawn is clear";
    EXPECT_TRUE(first[4]->pixels() != part->pixels());
}

TEST_F(MapViewTest, OverlaysAndTheUserDot) {
    auto line = BMKPolyline::polylineWithCoordinates({{centre.lat, centre.lon}, {centre.lat + 0.001, centre.lon}}, 2);
    map->addOverlay(line);
    EXPECT_EQ(map->overlays().size(), 1u);
    // The argument is the map's own list by reference, so removal has to cope with the list
    // shrinking while it is read.
    map->removeOverlays(map->overlays());
    EXPECT_TRUE(map->overlays().empty());
    auto user = alloc<BMKUserLocation>();
    // The 30 is the horizontal accuracy in metres and the 10 the vertical one.
    user->setLocation(CLLocation::initWithCoordinate({centre.lat, centre.lon}, 0, 30, 10, NSDate::date()));
    map->updateLocationData(user);
    EXPECT_NE(map->stateDescription().find("hidden"), std::string::npos) << "not shown until asked";
    // No second update follows, so the map must have kept the location it was given while the dot
    // was hidden.
    map->setShowsUserLocation(true);
    EXPECT_NE(map->stateDescription().find("shown"), std::string::npos);
}

}  // namespace
