/*
 * Builds polylines and works out the colour their views are stroked with. Degrees are projected
 * once, when the points are set, so a polyline holds map points whichever factory made it. The
 * factories go through the same setters that later replace a line's points, and the view takes its
 * colour from a texture or a stroke colour.
 */
#include "platform/services/map/BMKOverlay.h"

#include <algorithm>

#include "platform/graphics/CGImage.h"

std::shared_ptr<BMKPolyline> BMKPolyline::polylineWithPoints(const std::vector<BMKMapPoint>& points, std::size_t count) {
    auto line = alloc<BMKPolyline>();
    line->setPolylineWithPoints(points, count);
    return line;
}

std::shared_ptr<BMKPolyline> BMKPolyline::polylineWithCoordinates(const std::vector<CLLocationCoordinate2D>& coordinates,
                                                                  std::size_t count) {
    auto line = alloc<BMKPolyline>();
    line->setPolylineWithCoordinates(coordinates, count);
    return line;
}

std::shared_ptr<BMKPolyline> BMKPolyline::polylineWithPoints(const std::vector<BMKMapPoint>& points, std::size_t count,
                                                             const std::vector<int>& textureIndex) {
    auto line = polylineWithPoints(points, count);
    line->setTextureIndex(textureIndex);
    return line;
}

bool BMKPolyline::setPolylineWithPoints(const std::vector<BMKMapPoint>& points, std::size_t count) {
    // Clamped to what the vector holds: a count of 5 with 3 points keeps 3, and an empty result
    // returns false.
    points_.assign(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(std::min(count, points.size())));
    return !points_.empty();
}

bool BMKPolyline::setPolylineWithCoordinates(const std::vector<CLLocationCoordinate2D>& coordinates, std::size_t count) {
    points_.clear();
    for (std::size_t i = 0; i < std::min(count, coordinates.size()); ++i)
        points_.push_back(BMKMapPointForCoordinate(coordinates[i]));
    return !points_.empty();
}

// Points (2,5) and (6,1) give origin (2,1) and size (4,4); no points give a zero rect.
BMKMapRect BMKPolyline::boundingMapRect() const {
    if (points_.empty()) return {};
    double minX = points_[0].x, maxX = minX, minY = points_[0].y, maxY = minY;
    for (const auto& p : points_) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {{minX, minY}, {maxX - minX, maxY - minY}};
}

// The view holds its overlay weakly, so something else must keep the overlay alive or polyline()
// turns null.
void BMKPolylineView::initWithOverlay(const BMKOverlayRef& overlay) {
    initWithFrame(CGRectZero);
    setOverlay(overlay);
}

bool BMKPolylineView::loadStrokeTextureImage(const UIImageRef& image) {
    texture_ = image;
    // Dropped before the image is checked, so a failed load falls back to strokeColor and not to
    // the previous texture's colour.
    textureColor_.reset();
    if (!image || !image->CGImage()) return false;
    // The colour at the middle of the texture, straight alpha.
    const auto& cg = image->CGImage();
    // A 64 by 64 texture is sampled at (32,32); dividing by 255.0 maps each byte to the range 0 to
    // 1.
    const auto px = platform::pixelAt(cg, cg->width() / 2, cg->height() / 2);
    textureColor_ = UIColor::colorWithRed(px.r / 255.0, px.g / 255.0, px.b / 255.0, px.a / 255.0);
    return true;
}

UIColorRef BMKPolylineView::drawingColor() const {
    if (textureColor_) return textureColor_;
    return strokeColor_ ? strokeColor_ : UIColor::colorWithRed(0.2, 0.5, 1.0, 1.0);
}
