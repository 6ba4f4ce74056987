/*
 * Shows a post's destination as one point on a map. destinationOf turns the post's textual
 * coordinates into a point and hands it to a new controller, and the view callbacks and
 * navigationAction read it back through mapPoint(). The point has to be set before the view loads,
 * because viewDidLoad is where its callout is attached.
 */
#include "social/feed/KLCompanionMapController.h"

#include "map/KLMapObject.h"
#include "map/KLMapPaopaoView.h"
#include "map/KLMapPoint.h"
#include "map/KLNavigationSheetController.h"
#include "core/model/MapPointEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/map/BMKMapView.h"
#include "social/feed/PostEntity.h"
#include "ui/UIViewController+ModalPresent.h"

KELO_CLASS(KLCompanionMapController) {}

std::shared_ptr<KLCompanionMapController> KLCompanionMapController::destinationOf(const PostEntity& post) {
    // The location is tested first because it is dereferenced below; a location without a short
    // address is refused too.
    if (!post.dest_location || post.destinationShortAddress().empty()) return nullptr;
    const auto& dest = post.dest_location;
    auto point = KLMapPoint::initWithCoordinate({NSString::doubleValue(dest->latitude), NSString::doubleValue(dest->longitude)});
    point->setBackImage(UIImage::imageNamed("icon_map_end_small"));
    point->setShort_address(dest->short_address);
    auto map = alloc<KLCompanionMapController>();
    map->init();
    map->setMapPoint(point);
    return map;
}

void KLCompanionMapController::viewDidLoad() {
    KLMapController::viewDidLoad();
    setTitle("想去的地方");
    setShowLocate(true);
    setShowNavigation(true);
    if (auto point = mapPoint()) {
        auto callout = KLMapNavigationPaopaoView::initWithMapPoint(point);
        point->setPaopaoView(callout);
    }
}

void KLCompanionMapController::viewWillAppear(bool animated) {
    KLMapController::viewWillAppear(animated);
    auto point = mapPoint();
    auto map = KLMapObject::shareInstance()->mapView();
    // The map view belongs to a shared object and not to this controller, so the selection is
    // repeated at each appearance.
    if (point && map) map->selectAnnotation(point, false);
}

void KLCompanionMapController::navigationAction() {
    auto point = mapPoint();
    // Without a point there is nothing to navigate to, and no sheet is presented.
    if (!point) return;
    UIViewController_ModalPresent::presentModalController(self<UIViewController>(), KLNavigationSheetController::initWithPoint(point));
}
