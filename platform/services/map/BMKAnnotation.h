/*
 * Gives the map one read-only interface to whatever has a coordinate; title and subtitle are
 * optional, since they default to empty strings. The point annotation stores all three as plain
 * values. Its setters notify nobody, so a view already on the map keeps its place until the map
 * next positions it.
 */
#pragma once
// Annotations: what the map pins at a coordinate (a protocol), and the plain point annotation.

#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/services/location/CLLocation.h"

class BMKAnnotation {
public:
    virtual ~BMKAnnotation() = default;
    virtual CLLocationCoordinate2D coordinate() const = 0;
    virtual std::string title() const { return {}; }
    virtual std::string subtitle() const { return {}; }
};
using BMKAnnotationRef = std::shared_ptr<BMKAnnotation>;

class BMKPointAnnotation : public NSObject, public BMKAnnotation {
public:
    CLLocationCoordinate2D coordinate() const override { return coordinate_; }
    void setCoordinate(CLLocationCoordinate2D coordinate) { coordinate_ = coordinate; }
    std::string title() const override { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    std::string subtitle() const override { return subtitle_; }
    void setSubtitle(std::string subtitle) { subtitle_ = std::move(subtitle); }

private:
    CLLocationCoordinate2D coordinate_;
    std::string title_, subtitle_;
};
