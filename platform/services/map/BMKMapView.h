#pragma once
// The map view of the map SDK over the synthetic world: Web Mercator of BD-09 at zoom 3-21.
//
// Drawing, back to front inside one content view: cached tiles (MapTiles.h), the overlays
// (polylines of their views), labels placed for each frame (MapLabels.h), the user's dot with
// its accuracy circle, the annotation views (real subviews of the annotation container, in
// z-order) and the callout of the selected one.
//
// Region changes: a programmatic change reports regionWillChange at once and regionDidChange on
// the next turn (not animated) or when its animation on the clock ends (animated: YES). User
// gestures (pan with fling, pinch, double tap) report NO. An animated change lays the new region
// out at once and animates the content from where the old one showed it, so the renderer shows
// it in flight; the view reports itself busy (platform::busyServices) until it ends.
//
// Taps: on an annotation view it is selected (the previous one deselected); on a place label
// mapViewOnClickedMapPoi; elsewhere the selection is cleared and mapViewOnClickedMapBlank. The
// first layout is followed, on the next turn, by mapViewDidFinishLoading.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/graphics/UIGeometry.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/map/BMKAnnotationView.h"
#include "platform/services/map/BMKOverlay.h"
#include "platform/services/map/BMKTypes.h"
#include "platform/services/map/BMKUserLocation.h"
#include "platform/services/map/MapGeometry.h"
#include "platform/uikit/view/UIView.h"

class BMKMapView;
using BMKMapViewRef = std::shared_ptr<BMKMapView>;

class BMKMapViewDelegate {
public:
    virtual ~BMKMapViewDelegate() = default;
    virtual void mapViewDidFinishLoading(const BMKMapViewRef& mapView) { (void)mapView; }
    virtual void mapViewOnClickedMapPoi(const BMKMapViewRef& mapView, const BMKMapPoi& poi) { (void)mapView, (void)poi; }
    virtual void mapViewOnClickedMapBlank(const BMKMapViewRef& mapView, CLLocationCoordinate2D coordinate) {
        (void)mapView, (void)coordinate;
    }
    virtual void mapViewRegionWillChangeAnimated(const BMKMapViewRef& mapView, bool animated) { (void)mapView, (void)animated; }
    virtual void mapViewRegionDidChangeAnimated(const BMKMapViewRef& mapView, bool animated) { (void)mapView, (void)animated; }
    virtual void mapViewDidSelectAnnotationView(const BMKMapViewRef& mapView, const BMKAnnotationViewRef& view) {
        (void)mapView, (void)view;
    }
    virtual void mapViewDidDeselectAnnotationView(const BMKMapViewRef& mapView, const BMKAnnotationViewRef& view) {
        (void)mapView, (void)view;
    }
    // nullptr: the map's own pin.
    virtual BMKAnnotationViewRef mapViewViewForAnnotation(const BMKMapViewRef& mapView, const BMKAnnotationRef& annotation) {
        (void)mapView, (void)annotation;
        return nullptr;
    }
    virtual void mapViewDidAddAnnotationViews(const BMKMapViewRef& mapView, const std::vector<BMKAnnotationViewRef>& views) {
        (void)mapView, (void)views;
    }
    // nullptr: the overlay is not drawn.
    virtual BMKOverlayViewRef mapViewViewForOverlay(const BMKMapViewRef& mapView, const BMKOverlayRef& overlay) {
        (void)mapView, (void)overlay;
        return nullptr;
    }
};

class BMKMapView : public UIView {
public:
    BMKMapView();
    ~BMKMapView() override;
    void initWithFrame(const CGRect& frame) override;

    std::shared_ptr<BMKMapViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<BMKMapViewDelegate>& delegate) { delegate_ = delegate; }

    // ---- Region ----
    float zoomLevel() const { return static_cast<float>(zoom_); }
    void setZoomLevel(float zoom);
    CLLocationCoordinate2D centerCoordinate() const { return {center_.lat, center_.lon}; }
    void setCenterCoordinate(CLLocationCoordinate2D coordinate) { setCenterCoordinate(coordinate, false); }
    void setCenterCoordinate(CLLocationCoordinate2D coordinate, bool animated);
    BMKCoordinateRegion region() const;
    void setRegion(const BMKCoordinateRegion& region, bool animated);
    // The region that, set on the view, shows the given one whole inside the padding.
    BMKCoordinateRegion regionThatFits(const BMKCoordinateRegion& region) const;
    // Space at the edges that fitting keeps free.
    UIEdgeInsets mapPadding() const { return padding_; }
    void setMapPadding(UIEdgeInsets padding) { padding_ = padding; }

    // ---- Settings ----
    bool showMapScaleBar() const { return showScaleBar_; }
    void setShowMapScaleBar(bool on) { showScaleBar_ = on; }
    bool overlookEnabled() const { return overlook_; }
    void setOverlookEnabled(bool on) { overlook_ = on; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on) { scrollEnabled_ = on; }
    bool isZoomEnabled() const { return zoomEnabled_; }
    void setZoomEnabled(bool on) { zoomEnabled_ = on; }
    bool showsUserLocation() const { return showsUserLocation_; }
    void setShowsUserLocation(bool on);
    void updateLocationData(const BMKUserLocationRef& userLocation);
    BMKUserLocationRef userLocation() const { return userLocation_; }

    // ---- Life ----
    void viewWillAppear() { appeared_ = true; }
    void viewWillDisappear() { appeared_ = false; }
    bool hasAppeared() const { return appeared_; }
    static void willBackGround();
    static void didForeGround();
    static bool inBackground();
    // Draws everything again.
    void mapForceRefresh();
    // The map as it shows now.
    UIImageRef takeSnapshot();

    // ---- Annotations ----
    void addAnnotation(const BMKAnnotationRef& annotation);
    void addAnnotations(const std::vector<BMKAnnotationRef>& annotations);
    void removeAnnotation(const BMKAnnotationRef& annotation);
    void removeAnnotations(const std::vector<BMKAnnotationRef>& annotations);
    const std::vector<BMKAnnotationRef>& annotations() const { return annotations_; }
    void selectAnnotation(const BMKAnnotationRef& annotation, bool animated);
    void deselectAnnotation(const BMKAnnotationRef& annotation, bool animated);
    std::vector<BMKAnnotationRef> selectedAnnotations() const;
    void showAnnotations(const std::vector<BMKAnnotationRef>& annotations, bool animated);
    BMKAnnotationViewRef dequeueReusableAnnotationViewWithIdentifier(const std::string& identifier);
    BMKAnnotationViewRef viewForAnnotation(const BMKAnnotationRef& annotation) const;
    // The container of the annotation views (their z-order is its subviews' order).
    const UIViewRef& annotationContainer() const { return annotationContainer_; }

    // ---- Overlays ----
    void addOverlay(const BMKOverlayRef& overlay);
    void addOverlays(const std::vector<BMKOverlayRef>& overlays);
    void removeOverlay(const BMKOverlayRef& overlay);
    void removeOverlays(const std::vector<BMKOverlayRef>& overlays);
    const std::vector<BMKOverlayRef>& overlays() const { return overlays_; }
    // How many tiles are on screen now (for tests).
    std::size_t tileLayerCount() const { return tileLayers_.size(); }
    BMKOverlayViewRef viewForOverlay(const BMKOverlayRef& overlay) const;

    // ---- Conversion ----
    CGPoint convertCoordinateToPointToView(CLLocationCoordinate2D coordinate, const UIViewRef& view) const;
    CLLocationCoordinate2D convertPointToCoordinateFromView(CGPoint point, const UIViewRef& view) const;

    // ---- For the stand-in's controls and tests ----
    struct PlacedPoi {
        BMKMapPoi poi;
        CGRect box;
    };
    // The labels shown now: "text @x,y" per line, and the place labels a tap may hit.
    std::vector<std::string> labelDescriptions() const;
    std::vector<PlacedPoi> placeLabels() const;
    // Centre, zoom, annotations, overlays, selection, user dot, whether it moves.
    std::string stateDescription() const;
    // An animation or a region report is pending.
    bool isMoving() const;
    // Taps a place label by its text; false when none shows it.
    bool tapPoi(const std::string& text);

    void layoutSubviews() override;
    void didMoveToWindow() override;

private:
    class Gestures;
    struct AnnotationEntry {
        BMKAnnotationRef annotation;
        BMKAnnotationViewRef view;
    };
    struct OverlayEntry {
        BMKOverlayRef overlay;
        BMKOverlayViewRef view;
    };

    // Screen points of the map view <-> world units at the current model region.
    CGPoint screenPoint(double worldX, double worldY) const;
    CGPoint screenPointOf(CLLocationCoordinate2D c) const;
    CLLocationCoordinate2D coordinateAt(CGPoint p) const;
    // byUser: a gesture's change (reported as not animated); announce: report regionWillChange.
    void changeRegion(double lat, double lon, double zoom, bool animated, bool byUser, bool announce = true);
    void reportRegionChange(bool animated);
    void finishAnimation();
    void updateContent();
    void updateTiles();
    void updateLabels();
    void updateUserDot();
    void positionAnnotation(const AnnotationEntry& entry);
    void positionCallout();
    void drawOverlays(const CGContextRef& context);
    BMKAnnotationViewRef makeView(const BMKAnnotationRef& annotation);
    void handleTap(CGPoint point);
    void select(const BMKAnnotationRef& annotation, bool animated, bool tellDelegate);
    void deselectCurrent(bool tellDelegate);

    std::weak_ptr<BMKMapViewDelegate> delegate_;
    platform::map::GeoPoint center_{39.915, 116.404};
    double zoom_ = 16;
    UIEdgeInsets padding_{0, 0, 0, 0};
    bool showScaleBar_ = true, overlook_ = true, scrollEnabled_ = true, zoomEnabled_ = true;
    bool showsUserLocation_ = false, appeared_ = false, loadedReported_ = false;
    BMKUserLocationRef userLocation_;
    std::vector<AnnotationEntry> annotations_entries_;
    std::vector<BMKAnnotationRef> annotations_;
    std::vector<OverlayEntry> overlayEntries_;
    std::vector<BMKOverlayRef> overlays_;
    std::map<std::string, std::vector<BMKAnnotationViewRef>> reuseQueue_;
    std::weak_ptr<BMKAnnotation> selected_;
    UIViewRef content_, tileView_, overlayView_, labelView_, userView_, accuracyView_, dotView_;
    UIViewRef annotationContainer_, calloutContainer_;
    std::map<std::tuple<int, int, int>, std::shared_ptr<CALayer>> tileLayers_;
    std::vector<std::shared_ptr<CALayer>> labelLayers_;
    std::vector<PlacedPoi> poiLabels_;
    std::vector<std::string> labelTexts_;
    // Regions the running animation started from (covered by tiles while it runs).
    std::optional<CGRect> animationCoverage_;
    std::uint64_t animationGeneration_ = 0;
    bool animating_ = false;
    bool reportPending_ = false;
    bool reportAnimated_ = false;
    std::shared_ptr<Gestures> gestures_;
};
