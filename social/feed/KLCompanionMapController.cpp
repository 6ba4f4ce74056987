#include "social/feed/KLCompanionMapController.h"

#include "map/KLMapObject.h"
#include "map/KLMapPaopaoView.h"
#include "map/KLMapPoint.h"
#include "map/KLNavigationSheetController.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/services/map/BMKMapView.h"
#include "ui/UIViewController+ModalPresent.h"

KELO_CLASS(KLCompanionMapController) {}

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
    if (point && map) map->selectAnnotation(point, false);
}

void KLCompanionMapController::navigationAction() {
    auto point = mapPoint();
    if (!point) return;
    UIViewController_ModalPresent::presentModalController(self<UIViewController>(), KLNavigationSheetController::initWithPoint(point));
}
