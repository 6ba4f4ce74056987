/*
 * Owns the process's map view, makes it on demand and lends it to one container at a time. points_
 * and route_ record what was drawn, and moving to a new container empties both the map and these
 * records before the borrower draws. Taps, selections and region changes come in through the map
 * view's delegate methods and go on to delegate_, the current borrower, if one is set. The
 * location and memory handlers treat a view with a superview as lent and leave it alone. Methods
 * that merely adjust the map do nothing while there is no view.
 */
#include "map/KLMapObject.h"

#include <algorithm>
#include <mutex>

#include "core/api/KLBundleSettings.h"
#include "core/location/KLLocationService.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/uikit/app/UIApplication.h"

namespace {

// Guards the making of the view in mapView(). It is recursive, so a call back into mapView() on
// the same thread while the view is being set up does not deadlock.
std::recursive_mutex& mapObjectLock() {
    static std::recursive_mutex lock;
    return lock;
}

// Puts view a in front of (or behind) the first view of the reuse id that stands on the wrong
// side of it, by exchanging the two.
void mapObjectExchange(const BMKAnnotationViewRef& a, const std::string& reuseId, bool aFront) {
    auto parent = a->superview();
    if (!parent) return;
    const auto& views = parent->subviews();
    const auto aAt = static_cast<std::size_t>(std::find(views.begin(), views.end(), a) - views.begin());
    for (std::size_t i = 0; i < views.size(); ++i) {
        auto b = std::dynamic_pointer_cast<BMKAnnotationView>(views[i]);
        if (!b || b == a || b->reuseIdentifier() != reuseId) continue;
        // A higher index lies further in front. With a at 2 and b at 5, aFront finds b on the
        // wrong side, and the exchange leaves a at 5 and b at 2.
        const bool wrong = aFront ? i > aAt : i < aAt;
        if (!wrong) continue;
        parent->exchangeSubviewAtIndexWithSubviewAtIndex(i, aAt);
        // aAt no longer holds after the exchange, so the search must end here.
        return;
    }
}

}  // namespace

std::shared_ptr<KLMapObject> KLMapObject::shareInstance() {
    return platform::Singleton<KLMapObject>::shared([] {
        auto map = alloc<KLMapObject>();
        // init is separate from construction because it hands self() to the observers, the
        // location service and the map view.
        map->init();
        return map;
    });
}

std::shared_ptr<KLMapObject> KLMapObject::existingInstance() {
    // Testing exists() first keeps shareInstance from creating the object here.
    return platform::Singleton<KLMapObject>::exists() ? shareInstance() : nullptr;
}

void KLMapObject::init() {
    std::weak_ptr<KLMapObject> weak = self<KLMapObject>();
    auto center = NSNotificationCenter::defaultCenter();
    // Keeps the token of each registration for the destructor to remove. The block holds a weak
    // pointer, so the notification centre does not keep this object alive.
    auto observe = [&](const char* name, void (KLMapObject::*action)()) {
        observers_.push_back(center->addObserverForName(name, nullptr, nullptr, [weak, action](const std::shared_ptr<NSNotification>&) {
            if (auto me = weak.lock()) ((*me).*action)();
        }));
    };
    observe(UIApplicationDidEnterBackgroundNotification, &KLMapObject::enterBackground);
    observe(UIApplicationWillEnterForegroundNotification, &KLMapObject::enterForeground);
    observe(UIApplicationDidReceiveMemoryWarningNotification, &KLMapObject::receiveMemoryWarning);
    KLLocationService::defaultService()->on(kLocationUpdatedEvent, self<KLMapObject>(),
                                            SEL("locationChanged:", &KLMapObject::locationChanged));
    mapManager_ = alloc<BMKMapManager>();
    // The map SDK wants its manager started with the key before a map view is used, so this stands
    // ahead of the first mapView().
    mapManager_->start(KLBundleSettings::mapServiceKey(), nullptr);
    mapView();
}

KLMapObject::~KLMapObject() {
    for (const auto& o : observers_) NSNotificationCenter::defaultCenter()->removeObserver(o.get());
}

std::shared_ptr<BMKMapView> KLMapObject::mapView() {
    std::lock_guard lock(mapObjectLock());
    if (!mapView_) {
        mapView_ = alloc<BMKMapView>();
        mapView_->initWithFrame(CGRectZero);
        mapView_->setZoomLevel(kDefaultZoomLevel);
        mapView_->setShowMapScaleBar(false);
        mapView_->setDelegate(self<KLMapObject>());
        mapView_->setShowsUserLocation(true);
        mapView_->setOverlookEnabled(false);
        // Insets set while there was no view are held in insets_ and reach the new view here.
        mapView_->setMapPadding(insets_);
        // centerUserLocation works on mapView_ and returns without it, so it must come after the
        // assignment above.
        centerUserLocation();
    }
    return mapView_;
}

void KLMapObject::setMapInsets(UIEdgeInsets insets) {
    insets_ = insets;
    // Fitting to the points or to a route keeps the insets free.
    if (mapView_) mapView_->setMapPadding(insets);
}

bool KLMapObject::moveMapViewTo(const UIViewRef& container) {
    if (mapView_) {
        // Comes before the test for the same container, so a borrower that already holds the map
        // has to set its insets again as well.
        setMapInsets({0, 0, 0, 0});
        if (!container) {
            mapView_->removeFromSuperview();
            // Others may still share this view; without its delegate it reports nothing more to
            // this object.
            mapView_->setDelegate(nullptr);
            mapView_.reset();
            return false;
        }
        // Same container: points, route and position stay, and false tells the borrower not to
        // draw them again.
        if (mapView_->superview() == container) return false;
        if (mapView_->superview()) mapView_->removeFromSuperview();
        mapView_->mapForceRefresh();
    }
    // Also runs when there was no view, to drop points and a route recorded for an earlier one.
    clearMap();
    // A null container gets this far when there was no view to begin with; one is then made and
    // left unlent.
    if (!container) {
        mapView();
        return false;
    }
    container->addSubview(mapView());
    return true;
}

void KLMapObject::resumeDefaultZoomLevel() {
    // No view is made for this, since a new one starts at the default zoom anyway.
    if (mapView_) mapView_->setZoomLevel(kDefaultZoomLevel);
}

void KLMapObject::centerUserLocation() {
    auto service = KLLocationService::defaultService();
    if (!mapView_) return;
    // The two positions are independent: the first moves the centre, the second places the user's
    // dot. Either may be missing and is then skipped.
    if (auto current = service->currentLocation()) mapView_->setCenterCoordinate(current->coordinate());
    if (auto baidu = service->baiduLocation()) mapView_->updateLocationData(baidu);
}

// Keeps an idle view centred on the latest fix, so that the next borrower receives it already in
// place.
void KLMapObject::locationChanged() {
    // A lent map is never moved by the user's fixes.
    if (mapView_ && !mapView_->superview()) centerUserLocation();
}

void KLMapObject::didUpdateBMKUserLocation(const BMKUserLocationRef& userLocation) {
    // Moves the user's dot, on a lent map too, but not the centre.
    if (mapView_) mapView_->updateLocationData(userLocation);
}

// ---- Points and route ----

void KLMapObject::addPoints(const std::vector<BMKAnnotationRef>& points) {
    // Repeats are not filtered out. This list is what centerAllPoints fits and clearPoints
    // removes.
    points_.insert(points_.end(), points.begin(), points.end());
    mapView()->addAnnotations(points);
}

void KLMapObject::removePoints(const std::vector<BMKAnnotationRef>& points) {
    if (points.empty() || !mapView_) return;
    const std::vector<BMKAnnotationRef> gone = points;  // may be points_ itself
    mapView_->removeAnnotations(gone);
    // Compares pointers and erases every match, so a point that was added twice leaves the list
    // altogether.
    for (const auto& p : gone) std::erase(points_, p);
}

void KLMapObject::clearPoints() {
    if (points_.empty()) return;
    removePoints(points_);
    // removePoints returns early without a map view; this line empties the list in that case.
    points_.clear();
}

void KLMapObject::centerAllPoints() {
    if (points_.empty()) return;
    mapView()->showAnnotations(points_, true);
}

std::vector<BMKAnnotationRef> KLMapObject::routePoints() const {
    std::vector<BMKAnnotationRef> out;
    if (!route_) return out;
    // setMapRoute adds these markers and removeRoute asks for them again to take them off, so the
    // route has to return the same objects both times.
    for (const auto& p : {route_->start(), route_->end(), route_->beforeStart(), route_->afterEnd()})
        if (p) out.push_back(p);
    return out;
}

void KLMapObject::setMapRoute(const KLMapRouteRef& route) {
    if (route_) removeRoute();
    // Must be set before getRouteLine: the callback compares route_ with the route it was asked
    // for and would otherwise drop the lines, even when called at once.
    route_ = route;
    if (!route) return;
    auto map = mapView();
    // Lines may arrive after the view was given up, and weak pointers keep the pending callback
    // from holding on to the view or this object.
    std::weak_ptr<BMKMapView> weakMap = map;
    std::weak_ptr<KLMapObject> weakSelf = self<KLMapObject>();
    route->getRouteLine([weakMap, weakSelf](const KLMapPolylineRef& line, const std::shared_ptr<KLMapRoute>& from) {
        auto m = weakMap.lock();
        auto me = weakSelf.lock();
        // Lines of a route that was replaced meanwhile are dropped.
        if (!m || !me || me->route_ != from) return;
        m->addOverlay(line);
    });
    // The markers and the fit do not wait for the lines.
    map->addAnnotations(routePoints());
    fitMapToRoute(true);
}

void KLMapObject::fitMapToRoute(bool animated) {
    if (!route_ || !mapView_) return;
    mapView_->setRegion(mapView_->regionThatFits(route_->routeRegion()), animated);
}

void KLMapObject::removeRoute() {
    if (!route_) return;
    if (mapView_) {
        // Takes off every overlay, because the route's lines are not recorded one by one. An
        // overlay added for another purpose goes with them.
        mapView_->removeOverlays(mapView_->overlays());
        // routePoints reads route_, so the reset has to come last.
        mapView_->removeAnnotations(routePoints());
    }
    route_.reset();
}

void KLMapObject::clearMap() {
    removeRoute();
    if (mapView_) {
        for (const auto& a : mapView_->selectedAnnotations()) mapView_->deselectAnnotation(a, false);
        // Goes by what is on the map rather than by points_, so annotations added directly to the
        // view are removed too.
        mapView_->removeAnnotations(mapView_->annotations());
        mapView_->removeOverlays(mapView_->overlays());
    }
    points_.clear();
    setMapInsets({0, 0, 0, 0});
}

// ---- Life ----

void KLMapObject::willAppear() {
    if (mapView_) mapView_->viewWillAppear();
}

// Empties the view and takes it off its container but keeps it. Being unlent, it follows the
// user's fixes again and may be dropped on a memory warning.
void KLMapObject::willDisappear() {
    if (!mapView_) return;
    mapView_->viewWillDisappear();
    clearMap();
    mapView_->removeFromSuperview();
}

// Static calls, so they go out whether or not a view exists.
void KLMapObject::enterBackground() { BMKMapView::willBackGround(); }
void KLMapObject::enterForeground() { BMKMapView::didForeGround(); }

void KLMapObject::receiveMemoryWarning() {
    // A lent map is never given up.
    if (!mapView_ || mapView_->superview()) return;
    mapView_->setDelegate(nullptr);
    mapView_.reset();
    // The points and the route described markers on the view just dropped; mapView() will make an
    // empty one when next asked.
    points_.clear();
    route_.reset();
}

// ---- The map view's delegate ----

void KLMapObject::mapViewDidFinishLoading(const BMKMapViewRef& mapView) { mapView->setShowsUserLocation(true); }

void KLMapObject::mapViewOnClickedMapPoi(const BMKMapViewRef&, const BMKMapPoi& poi) {
    // d is a copy of the strong pointer, so the borrower outlives the call even if it clears the
    // delegate from inside.
    if (auto d = delegate_) d->mapObjectDidTapedOn(self<KLMapObject>(), poi);
}

void KLMapObject::mapViewOnClickedMapBlank(const BMKMapViewRef&, CLLocationCoordinate2D coordinate) {
    if (auto d = delegate_) d->mapObjectDidTapedBlank(self<KLMapObject>(), coordinate);
}

void KLMapObject::mapViewRegionDidChangeAnimated(const BMKMapViewRef&, bool animated) {
    if (auto d = delegate_) d->mapRegionChangedAnimated(self<KLMapObject>(), animated);
}

void KLMapObject::mapViewDidSelectAnnotationView(const BMKMapViewRef& mapView, const BMKAnnotationViewRef& view) {
    auto annotation = view->annotation();
    // Held weakly: selectedAnnotation() gives nullptr once the annotation is released elsewhere.
    selected_ = annotation;
    if (const auto& callout = view->paopaoView()) {
        // The callout pops up from half size: it is shrunk without animation, so that an animation
        // already running does not pick that up, then springs to full size in 0.6 seconds with
        // damping 0.3 and initial velocity 9.
        const CGAffineTransform start = CGAffineTransformScale(callout->transform(), 0.5, 0.5);
        UIView::performWithoutAnimation([&] { callout->setTransform(start); });
        UIView::animateWithDuration(0.6, 0, 0.3, 9, 0, [callout] { callout->setTransform(CGAffineTransformIdentity); },
                                    [](bool) {});
    }
    if (annotation) mapView->setCenterCoordinate(annotation->coordinate(), false);
    auto point = std::dynamic_pointer_cast<KLMapPoint>(annotation);
    // The map is centred on whatever was selected, but the borrower hears of a KLMapPoint alone.
    // Deselection below is passed on for other annotations as well.
    if (point)
        if (auto d = delegate_) d->mapObjectDidSelected(self<KLMapObject>(), point);
}

void KLMapObject::mapViewDidDeselectAnnotationView(const BMKMapViewRef&, const BMKAnnotationViewRef& view) {
    selected_.reset();
    if (auto d = delegate_) d->mapObjectDidDeselected(self<KLMapObject>(), view->annotation());
}

BMKAnnotationViewRef KLMapObject::mapViewViewForAnnotation(const BMKMapViewRef& mapView, const BMKAnnotationRef& annotation) {
    auto point = std::dynamic_pointer_cast<KLMapPoint>(annotation);
    // For an annotation of another type, nullptr leaves the choice of view to the map SDK.
    return point ? KLAnnotationViewForPoint(mapView, point) : nullptr;
}

void KLMapObject::mapViewDidAddAnnotationViews(const BMKMapViewRef& mapView, const std::vector<BMKAnnotationViewRef>& views) {
    stackAddedViews(mapView, views);
}

void KLMapObject::stackAddedViews(const BMKMapViewRef&, const std::vector<BMKAnnotationViewRef>& views) {
    // Applies pairwise rules as markers arrive: start over end, the end's associated marker over
    // start, the start's associated marker over the end's. A marker goes to the front first and is
    // then exchanged with a partner on the wrong side. If subviews are [route_start, route_end]
    // and route_end was just raised, the exchange gives [route_end, route_start].
    for (const auto& v : views) {
        auto parent = v->superview();
        if (!parent) continue;
        const std::string& id = v->reuseIdentifier();
        if (id == "route_start") {
            parent->bringSubviewToFront(v);
            mapObjectExchange(v, "route_end", true);
            mapObjectExchange(v, "route_end_associated", false);
        } else if (id == "route_end") {
            parent->bringSubviewToFront(v);
            mapObjectExchange(v, "route_start", false);
        } else if (id == "route_start_associated") {
            parent->bringSubviewToFront(v);
            mapObjectExchange(v, "route_end_associated", true);
        } else if (id == "route_end_associated") {
            parent->bringSubviewToFront(v);
            mapObjectExchange(v, "route_start_associated", false);
            mapObjectExchange(v, "route_start", true);
        } else if (id == "icon_car_owner" || id == "icon_people") {
            // These have no partner rule: the one handled last ends up on top. Markers with other
            // identifiers keep the place the map gave them.
            parent->bringSubviewToFront(v);
        }
    }
}

BMKOverlayViewRef KLMapObject::mapViewViewForOverlay(const BMKMapViewRef&, const BMKOverlayRef& overlay) {
    auto line = std::dynamic_pointer_cast<KLMapPolyline>(overlay);
    // Overlays other than the route's own lines get no view from here.
    if (!line) return nullptr;
    auto view = alloc<BMKPolylineView>();
    view->initWithOverlay(overlay);
    view->loadStrokeTextureImage(UIImage::imageNamed(line->isDash() ? "map_line_light_blue" : "map_line_blue"));
    // The legs before the start and after the end are dashed as well as lighter.
    view->setLineDash(line->isDash());
    view->setLineWidth(5);
    return view;
}
