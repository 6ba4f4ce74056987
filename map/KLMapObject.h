#pragma once
// The one map view of the process, lent to whichever screen shows a map. The owner makes it
// with fixed settings (zoom 16, no scale bar, the user's dot, no tilting), adds and removes
// points and one route, tells the borrower of the map's events, follows the location service
// while the map is not lent, and gives an unlent view up under memory pressure.
//
// Lending (moveMapViewTo): a container gets the view, emptied (YES: the borrower draws its
// points again); the container that holds it already gets NO with everything kept; nil
// destroys the view (NO). The insets a borrower sets go back to zero with every move; fitting
// to the points or to a route keeps them free.

#include <memory>
#include <vector>

#include "map/KLMapPoint.h"
#include "map/KLMapRoute.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/graphics/UIGeometry.h"
#include "platform/services/map/BMKMapManager.h"
#include "platform/services/map/BMKMapView.h"

class KLMapObject;

// Every call is optional.
class KLMapObjectDelegate {
public:
    virtual ~KLMapObjectDelegate() = default;
    virtual void mapRegionChangedAnimated(const std::shared_ptr<KLMapObject>& map, bool animated) { (void)map, (void)animated; }
    virtual void mapObjectDidSelected(const std::shared_ptr<KLMapObject>& map, const KLMapPointRef& point) {
        (void)map, (void)point;
    }
    virtual void mapObjectDidDeselected(const std::shared_ptr<KLMapObject>& map, const BMKAnnotationRef& annotation) {
        (void)map, (void)annotation;
    }
    virtual void mapObjectDidTapedOn(const std::shared_ptr<KLMapObject>& map, const BMKMapPoi& poi) { (void)map, (void)poi; }
    virtual void mapObjectDidTapedBlank(const std::shared_ptr<KLMapObject>& map, CLLocationCoordinate2D coordinate) {
        (void)map, (void)coordinate;
    }
};

class KLMapObject : public NSObject, public BMKMapViewDelegate {
public:
    static constexpr float kDefaultZoomLevel = 16;

    static std::shared_ptr<KLMapObject> shareInstance();
    // The shared instance without making it (nullptr when none).
    static std::shared_ptr<KLMapObject> existingInstance();

    // The map view, made when there is none.
    std::shared_ptr<BMKMapView> mapView();
    // The view without making it (nullptr when absent).
    const std::shared_ptr<BMKMapView>& existingMapView() const { return mapView_; }
    bool moveMapViewTo(const UIViewRef& container);
    void resumeDefaultZoomLevel();
    void centerUserLocation();

    void addPoints(const std::vector<BMKAnnotationRef>& points);
    void removePoints(const std::vector<BMKAnnotationRef>& points);
    void clearPoints();
    void centerAllPoints();
    const std::vector<BMKAnnotationRef>& points() const { return points_; }

    void setMapRoute(const KLMapRouteRef& route);
    // Fits the map to the route drawn (its region, in what the insets leave free); nothing
    // without a route or a map view.
    void fitMapToRoute(bool animated);
    void removeRoute();
    const KLMapRouteRef& mapRoute() const { return route_; }
    void clearMap();

    std::shared_ptr<KLMapObjectDelegate> mapobjectDelegate() const { return delegate_; }
    void setMapobjectDelegate(const std::shared_ptr<KLMapObjectDelegate>& delegate) { delegate_ = delegate; }
    UIEdgeInsets mapInsets() const { return insets_; }
    void setMapInsets(UIEdgeInsets insets);
    BMKAnnotationRef selectedAnnotation() const { return selected_.lock(); }

    void willAppear();
    void willDisappear();
    void enterBackground();
    void enterForeground();
    void receiveMemoryWarning();
    void locationChanged();
    void didUpdateBMKUserLocation(const BMKUserLocationRef& userLocation);

    // ---- The map view's delegate ----
    void mapViewDidFinishLoading(const BMKMapViewRef& mapView) override;
    void mapViewOnClickedMapPoi(const BMKMapViewRef& mapView, const BMKMapPoi& poi) override;
    void mapViewOnClickedMapBlank(const BMKMapViewRef& mapView, CLLocationCoordinate2D coordinate) override;
    void mapViewRegionDidChangeAnimated(const BMKMapViewRef& mapView, bool animated) override;
    void mapViewDidSelectAnnotationView(const BMKMapViewRef& mapView, const BMKAnnotationViewRef& view) override;
    void mapViewDidDeselectAnnotationView(const BMKMapViewRef& mapView, const BMKAnnotationViewRef& view) override;
    BMKAnnotationViewRef mapViewViewForAnnotation(const BMKMapViewRef& mapView, const BMKAnnotationRef& annotation) override;
    void mapViewDidAddAnnotationViews(const BMKMapViewRef& mapView, const std::vector<BMKAnnotationViewRef>& views) override;
    BMKOverlayViewRef mapViewViewForOverlay(const BMKMapViewRef& mapView, const BMKOverlayRef& overlay) override;

    // The stacking of route and people markers (see the .cpp).
    static void stackAddedViews(const BMKMapViewRef& mapView, const std::vector<BMKAnnotationViewRef>& views);

    void init();
    ~KLMapObject() override;

private:
    std::vector<BMKAnnotationRef> routePoints() const;

    std::shared_ptr<BMKMapView> mapView_;
    KLMapRouteRef route_;
    std::vector<BMKAnnotationRef> points_;
    std::shared_ptr<BMKMapManager> mapManager_;
    std::shared_ptr<KLMapObjectDelegate> delegate_;
    std::weak_ptr<BMKAnnotation> selected_;
    UIEdgeInsets insets_{0, 0, 0, 0};
    std::vector<std::shared_ptr<NSObject>> observers_;
};
