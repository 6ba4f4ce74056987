/*
 * Dresses map points with images and callouts, and turns them into annotation views. A point is
 * filled first with its coordinate, addresses, marker image and callout; KLAnnotationViewForPoint
 * then reads it and copies that state onto a recycled or new view, so the point should be complete
 * before its view is requested. Callouts lead back out of the map: a navigation callout's button
 * calls navtoPoint on its point, and a tapped driver callout pushes a profile. Both start from the
 * key window's root screen and do nothing when there is no suitable one.
 */
#include "map/KLMapPoint.h"

#include "core/model/MapPointEntity.h"
#include "core/model/SimpleDriverEntity.h"
#include "core/model/UserInfoEntity.h"
#include "map/KLMapPaopaoView.h"
#include "map/KLNavigationSheetController.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/services/map/BMKMapView.h"
#include "platform/services/webimage/WebImageManager.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/view/UIWindow.h"
#include "shell/links/KLLinks.h"
#include "ui/UIViewController+ModalPresent.h"
#include "ui/media/UIImage+Size.h"

// Makes the class findable by the name that KLAnnotationViewForPoint builds from a reuse id; when
// that lookup finds nothing, the plain KLAnnotationView is used.
KELO_CLASS(KLAnnotationView) {}
KELO_CLASS(KLDriverAnnotationView) {}

namespace {

// A nearby driver's profile page, pushed over the root screen's stack.
void mapPointOpenDriverProfile(const std::string& userCid) {
    auto window = UIWindow::keyWindow();
    // A push needs a navigation controller at the root, so with no key window, or another kind of
    // root screen, the tap has no effect.
    auto root = window ? std::dynamic_pointer_cast<UINavigationController>(window->rootViewController()) : nullptr;
    if (!root) return;
    auto profile = KLLinks::profileScreen({.cid = userCid, .role = 2});
    root->pushViewController(profile, true);
}

}  // namespace

// The order of the two addresses matters: the long one becomes the point's subtitle and the short
// one its title.
std::shared_ptr<KLMapPoint> MapPointEntity::transform2MapPoint() const {
    auto point = KLMapPoint::initWithCoordinate(coordinate());
    point->setAddress(long_address, short_address);
    return point;
}

std::shared_ptr<KLMapPoint> KLMapPoint::initWithCoordinate(CLLocationCoordinate2D coordinate) {
    auto point = alloc<KLMapPoint>();
    point->setCoordinate(coordinate);
    return point;
}

void KLMapPoint::setAddress(std::string address, std::string shortAddress) {
    address_ = std::move(address);
    shortAddress_ = std::move(shortAddress);
}

void KLMapPoint::setPaopaoView(const UIViewRef& view) {
    paopaoView_ = view;
    if (auto navigation = std::dynamic_pointer_cast<KLMapNavigationPaopaoView>(view)) {
        // The point owns the callout, which holds the button and so this action. A strong capture
        // would close a cycle and keep all of them alive.
        std::weak_ptr<KLMapPoint> weak = self<KLMapPoint>();
        navigation->navBtn()->addAction(
            [weak](const std::shared_ptr<UIControl>&, const UIEventRef&) {
                if (auto me = weak.lock()) me->navtoPoint();
            },
            UIControlEventTouchUpInside);
    }
}

void KLMapPoint::navtoPoint() {
    auto window = UIWindow::keyWindow();
    auto root = window ? std::dynamic_pointer_cast<UIViewController>(window->rootViewController()) : nullptr;
    if (!root) return;
    UIViewController_ModalPresent::presentModalController(root, KLNavigationSheetController::initWithPoint(self<KLMapPoint>()));
}

// ---------------------------------------------------------------------------------------------

void KLAnnotationView::initWithAnnotationReuseIdentifier(const BMKAnnotationRef& annotation, const std::string& reuseIdentifier) {
    BMKAnnotationView::initWithAnnotationReuseIdentifier(annotation, reuseIdentifier);
    // Has to exist before the view is recycled or given a custom view, since prepareForReuse and
    // KLAnnotationViewForPoint use it without a check.
    contentView_ = alloc<UIView>();
    contentView_->initWithFrame(bounds());
    contentView_->setBackgroundColor(UIColor::clearColor());
    addSubview(contentView_);
}

void KLAnnotationView::setImageUrl(const std::string& url) {
    // The download may outlast the view, so the callback holds it weakly and drops the image if
    // the view is gone.
    std::weak_ptr<KLAnnotationView> weak = self<KLAnnotationView>();
    WebImageManager::sharedManager()->downloadImageWithURL(
        url, WebImageRetryFailed,
        [weak](const std::shared_ptr<UIImage>& image, const NSErrorPtr&, ImageCacheType, const std::string&) {
            auto view = weak.lock();
            // Nothing arrived: the marker stays what it is (the radar image of a driver).
            if (!view || !image) return;
            view->showDownloadedImage(image);
        });
}

void KLAnnotationView::prepareForReuse() {
    BMKAnnotationView::prepareForReuse();
    // Walks a copy of the list, because each removal changes the content view's own subviews.
    for (const auto& v : std::vector<UIViewRef>(contentView_->subviews())) v->removeFromSuperview();
    setImage(nullptr);
    setPaopaoView(nullptr);
}

void KLDriverAnnotationView::showDownloadedImage(const UIImageRef& image) {
    const CGFloat width = image->size().width;
    // Scales by width: an image 120 wide gets the factor 0.25 and ends up 30 wide, so the radius
    // of 15 below gives a circle when the image is square. A width of zero skips the division.
    setImage(width > 0 ? UIImage_Size::resizeImage(image, 30.0 / width) : image);
    layer()->setCornerRadius(15);
    setClipsToBounds(true);
}

// ---------------------------------------------------------------------------------------------

void KLDriverInfoAnnotation::loadDriverInfo(const std::shared_ptr<SimpleDriverEntity>& driver) {
    driver_ = driver;
    // A null driver is recorded, but the marker image and callout stay as they were.
    if (!driver) return;
    setBackImage(UIImage::imageNamed(driver->gender == 2 ? "icon_radar_female" : "icon_radar_male"));
    if (!driver->item_img_url.empty()) setBack_url(driver->item_img_url);
    auto callout = alloc<KLDriversNearbyPaopaoView>();
    callout->initWithFrameDriverEntity(
        CGRectMake(0, 0, KLMapPaopaoView::kPersonCalloutWidth, KLMapPaopaoView::personCalloutHeight()), driver);
    callout->setDriverEntity(driver);
    callout->setDriverPaopaoTapBlock([](const std::string& userCid) { mapPointOpenDriverProfile(userCid); });
    setPaopaoView(callout);
}

void KLUserStartAnnotation::loadUserInfo(const std::shared_ptr<UserInfoEntity>& user) {
    // The reuse id keeps its default here, so this marker shares recycled views with other points
    // that have not set their own.
    setBackImage(UIImage::imageNamed("icon_start"));
    auto callout = alloc<KLUserPaopaoView>();
    callout->initWithFrame(CGRectMake(0, 0, KLMapPaopaoView::kPersonCalloutWidth, KLMapPaopaoView::personCalloutHeight()));
    callout->updateViewByUser(user);
    setPaopaoView(callout);
}

// ---------------------------------------------------------------------------------------------

BMKAnnotationViewRef KLAnnotationViewForPoint(const std::shared_ptr<BMKMapView>& mapView, const std::shared_ptr<KLMapPoint>& point) {
    if (!point) return nullptr;
    const std::string& reuseId = point->reuseIndentify();
    BMKAnnotationViewRef view = mapView ? mapView->dequeueReusableAnnotationViewWithIdentifier(reuseId) : nullptr;
    if (!view) {
        std::shared_ptr<KLAnnotationView> made;
        if (Class cls = NSClassFromString("KL" + reuseId + "AnnotationView"))
            made = std::dynamic_pointer_cast<KLAnnotationView>(cls->create());
        // Reached with nothing when the class is not registered, or when it does not derive from
        // KLAnnotationView.
        if (!made) made = alloc<KLAnnotationView>();
        made->initWithAnnotationReuseIdentifier(point, reuseId);
        view = made;
    }
    // New and recycled views both pass through here. The image, offset and callout are set even
    // when the point has none, or a recycled view could show those of an earlier point.
    view->setAnnotation(point);
    view->setImage(point->backImage());
    const CGFloat height = point->backImage() ? point->backImage()->size().height : 0;
    // The map centres a view on its coordinate, so moving it up by half the image height puts the
    // bottom edge there: 40 high gives -20, and no image gives 0.
    view->setCenterOffset(CGPointMake(0, -height / 2));
    auto annotationView = std::dynamic_pointer_cast<KLAnnotationView>(view);
    if (annotationView && !point->back_url().empty()) annotationView->setImageUrl(point->back_url());
    if (annotationView && point->customView()) annotationView->contentView()->addSubview(point->customView());
    if (point->paopaoView()) {
        auto callout = alloc<BMKActionPaopaoView>();
        callout->initWithCustomView(point->paopaoView());
        view->setPaopaoView(callout);
        view->setCanShowCallout(true);
    } else {
        view->setPaopaoView(nullptr);
        view->setCanShowCallout(false);
    }
    return view;
}
