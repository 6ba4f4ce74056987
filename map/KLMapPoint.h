#pragma once
// What the system pins on the shared map: a coordinate with its place name and full address,
// a marker image (or an image address to download into it), an optional view inside the
// marker and an optional callout. The reuse id names the view class: "KL<id>AnnotationView"
// when one is registered ("Driver" gives KLDriverAnnotationView), else KLAnnotationView.
//
// KLDriverInfoAnnotation is a nearby driver (the radar marker, the avatar, a callout that
// opens the driver's profile); KLUserStartAnnotation the passenger's own start.

#include <memory>
#include <string>

#include "core/location/KLLocation.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/map/BMKAnnotation.h"
#include "platform/services/map/BMKAnnotationView.h"
#include "platform/uikit/view/UIView.h"

class SimpleDriverEntity;
class UserInfoEntity;

class KLMapPoint : public NSObject, public BMKAnnotation {
public:
    KLMapPoint() = default;
    static std::shared_ptr<KLMapPoint> initWithCoordinate(CLLocationCoordinate2D coordinate);

    CLLocationCoordinate2D coordinate() const override { return coordinate_; }
    CLLocationCoordinate2D location() const { return coordinate_; }
    void setCoordinate(CLLocationCoordinate2D coordinate) { coordinate_ = coordinate; }
    std::string title() const override { return shortAddress_; }
    std::string subtitle() const override { return address_; }

    const std::string& short_address() const { return shortAddress_; }
    void setShort_address(std::string shortAddress) { shortAddress_ = std::move(shortAddress); }
    const std::string& address() const { return address_; }
    void setAddress(std::string address) { address_ = std::move(address); }
    // The full address first, then the place name.
    void setAddress(std::string address, std::string shortAddress);
    const std::string& reuseIndentify() const { return reuseIndentify_; }
    void setReuseIndentify(std::string reuseId) { reuseIndentify_ = std::move(reuseId); }
    const UIImageRef& backImage() const { return backImage_; }
    void setBackImage(UIImageRef image) { backImage_ = std::move(image); }
    const std::string& back_url() const { return backUrl_; }
    void setBack_url(std::string url) { backUrl_ = std::move(url); }
    const UIViewRef& customView() const { return customView_; }
    void setCustomView(UIViewRef view) { customView_ = std::move(view); }
    const UIViewRef& paopaoView() const { return paopaoView_; }
    // A navigation callout's button is wired to navtoPoint.
    void setPaopaoView(const UIViewRef& view);

    // Presents the navigation sheet for this point over the key window's root screen.
    void navtoPoint();

protected:
    CLLocationCoordinate2D coordinate_;
    std::string shortAddress_;
    std::string address_;
    std::string reuseIndentify_ = "MapPoint";
    UIImageRef backImage_;
    std::string backUrl_;
    UIViewRef customView_;
    UIViewRef paopaoView_;
};
using KLMapPointRef = std::shared_ptr<KLMapPoint>;

// The annotation view of the points: a content view as its first subview for a point's own
// view, and a marker image that can be downloaded.
class KLAnnotationView : public BMKAnnotationView {
public:
    void initWithAnnotationReuseIdentifier(const BMKAnnotationRef& annotation, const std::string& reuseIdentifier) override;
    const UIViewRef& contentView() const { return contentView_; }
    // Downloads the image (an address that failed before is asked again); when it arrives it
    // becomes the marker. A failed download keeps the marker as it is.
    virtual void setImageUrl(const std::string& url);
    void prepareForReuse() override;

protected:
    // The image as it arrives, before it becomes the marker.
    virtual void showDownloadedImage(const UIImageRef& image) { setImage(image); }

private:
    UIViewRef contentView_;
};

// A circular 30-point avatar.
class KLDriverAnnotationView : public KLAnnotationView {
protected:
    void showDownloadedImage(const UIImageRef& image) override;
};

class KLDriverInfoAnnotation : public KLMapPoint {
public:
    KLDriverInfoAnnotation() { reuseIndentify_ = "Driver"; }
    void loadDriverInfo(const std::shared_ptr<SimpleDriverEntity>& driver);
    const std::shared_ptr<SimpleDriverEntity>& driver() const { return driver_; }

private:
    std::shared_ptr<SimpleDriverEntity> driver_;
};

class KLUserStartAnnotation : public KLMapPoint {
public:
    void loadUserInfo(const std::shared_ptr<UserInfoEntity>& user);
};

// The view of a point by the rule above: reused by the point's reuse id, the marker image set
// with its bottom centre on the coordinate, the image address loaded, the custom view inside,
// the callout wrapped (or none).
BMKAnnotationViewRef KLAnnotationViewForPoint(const std::shared_ptr<class BMKMapView>& mapView,
                                              const std::shared_ptr<KLMapPoint>& point);
