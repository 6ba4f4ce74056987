#pragma once
// Overlays: shapes drawn over the map below the annotations (polylines here), and their views,
// which hold how they look. The map draws every overlay that has a view, in the order added.
// A polyline view with a stroke texture draws in the texture's colour; lineDash draws dashes.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/map/BMKTypes.h"
#include "platform/uikit/view/UIView.h"

class BMKOverlay {
public:
    virtual ~BMKOverlay() = default;
    virtual BMKMapRect boundingMapRect() const = 0;
};
using BMKOverlayRef = std::shared_ptr<BMKOverlay>;

class BMKPolyline : public NSObject, public BMKOverlay {
public:
    static std::shared_ptr<BMKPolyline> polylineWithPoints(const std::vector<BMKMapPoint>& points, std::size_t count);
    static std::shared_ptr<BMKPolyline> polylineWithCoordinates(const std::vector<CLLocationCoordinate2D>& coordinates,
                                                                std::size_t count);
    static std::shared_ptr<BMKPolyline> polylineWithPoints(const std::vector<BMKMapPoint>& points, std::size_t count,
                                                           const std::vector<int>& textureIndex);
    // Replaces the points (the first count of them).
    bool setPolylineWithPoints(const std::vector<BMKMapPoint>& points, std::size_t count);
    bool setPolylineWithCoordinates(const std::vector<CLLocationCoordinate2D>& coordinates, std::size_t count);

    const std::vector<BMKMapPoint>& points() const { return points_; }
    std::size_t pointCount() const { return points_.size(); }
    const std::vector<int>& textureIndex() const { return textureIndex_; }
    void setTextureIndex(std::vector<int> index) { textureIndex_ = std::move(index); }
    BMKMapRect boundingMapRect() const override;

private:
    std::vector<BMKMapPoint> points_;
    std::vector<int> textureIndex_;
};
using BMKPolylineRef = std::shared_ptr<BMKPolyline>;

class BMKOverlayView : public UIView {
public:
    BMKOverlayRef overlay() const { return overlay_.lock(); }
    void setOverlay(const BMKOverlayRef& overlay) { overlay_ = overlay; }

private:
    std::weak_ptr<BMKOverlay> overlay_;
};
using BMKOverlayViewRef = std::shared_ptr<BMKOverlayView>;

class BMKPolylineView : public BMKOverlayView {
public:
    void initWithOverlay(const BMKOverlayRef& overlay);
    BMKPolylineRef polyline() const { return std::dynamic_pointer_cast<BMKPolyline>(overlay()); }

    UIColorRef strokeColor() const { return strokeColor_; }
    void setStrokeColor(UIColorRef color) { strokeColor_ = std::move(color); }
    UIColorRef fillColor() const { return fillColor_; }
    void setFillColor(UIColorRef color) { fillColor_ = std::move(color); }
    CGFloat lineWidth() const { return lineWidth_; }
    void setLineWidth(CGFloat width) { lineWidth_ = width; }
    bool lineDash() const { return lineDash_; }
    void setLineDash(bool on) { lineDash_ = on; }
    // The line takes the texture's colour; false for a missing image.
    bool loadStrokeTextureImage(const UIImageRef& image);
    const UIImageRef& strokeTextureImage() const { return texture_; }
    // What the map strokes with: the texture's colour when one is loaded, else strokeColor.
    UIColorRef drawingColor() const;

private:
    UIColorRef strokeColor_;
    UIColorRef fillColor_;
    UIColorRef textureColor_;
    UIImageRef texture_;
    CGFloat lineWidth_ = 1;
    bool lineDash_ = false;
};
using BMKPolylineViewRef = std::shared_ptr<BMKPolylineView>;
