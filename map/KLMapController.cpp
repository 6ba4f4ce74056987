/*
 * Puts the shared map view into a container that fills the page, with an optional bottom strip and
 * two buttons stacked above it. viewDidLoad builds these pieces, viewWillAppear pulls the map in
 * and becomes its delegate, and viewWillDisappear leaves a snapshot and steps down. The map may
 * sit in another page's container at the time of a layout, so the layout code compares its
 * superview with this container before resizing it. The button positions derive from the top of
 * the bottom strip, so placeButtons has to follow whatever moves that strip.
 */
#include "map/KLMapController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLMapController) {}

KLMapController::~KLMapController() {
    // Released while holding the map: the map view goes with it (the next page makes a new one).
    auto object = KLMapObject::existingInstance();
    auto map = object ? object->existingMapView() : nullptr;
    // Another page may have taken the map meanwhile; then it is not this page's to release.
    if (map && mapContainer_ && map->superview() == mapContainer_) object->moveMapViewTo(nullptr);
}

void KLMapController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto content = contentView();
    mapContainer_ = alloc<UIView>();
    mapContainer_->initWithFrame(content->bounds());
    content->addSubview(mapContainer_);
    cb::make(mapContainer_, [&](cb::Maker& m) { m.leading().trailing().top().bottom().equalTo(content); });
    // The container takes its size from the constraints after this page's own layout pass (an
    // embedded page is resized by its parent): the map view follows on every layout of it.
    mapContainer_->addPostLayoutHook("KLMapController.mapView", [](UIView& container) {
        auto object = KLMapObject::existingInstance();
        auto map = object ? object->existingMapView() : nullptr;
        // The hook captures nothing and works on the view it is handed, so it holds no reference
        // to the page. Comparing frames first skips a resize that would change nothing.
        if (map && map->superview().get() == &container && map->frame() != container.bounds()) map->setFrame(container.bounds());
    });

    const CGRect b = content->bounds();
    bottomContainer_ = alloc<UIView>();
    // With no bottom view the strip has height 0 at the bottom edge, so its top still gives the
    // buttons a place to stand on.
    bottomContainer_->initWithFrame(CGRectMake(0, b.size.height, b.size.width, 0));
    content->addSubview(bottomContainer_);
    if (bottomView_) {
        bottomContainer_->addSubview(bottomView_);
        const CGFloat h = bottomView_->frame().size.height;
        // A view 80 high in content 600 high puts the strip at y 520.
        bottomContainer_->setFrame(CGRectMake(0, b.size.height - h, b.size.width, h));
    }

    // Makes one left-edge button; its y stays unset until placeButtons. Calling through the member
    // pointer still dispatches virtually, so an override of locateAction in a derived page is the
    // one that runs.
    auto button = [&](const char* normal, const char* pressed, void (KLMapController::*action)(), const char* label) {
        auto b = UIButton::buttonWithType(UIButtonTypeCustom);
        b->setImage(UIImage::imageNamed(normal), UIControlStateNormal);
        b->setImage(UIImage::imageNamed(pressed), UIControlStateHighlighted);
        // The page owns the button and the button owns the action: a strong capture would keep
        // both alive for good.
        std::weak_ptr<KLMapController> weak = self<KLMapController>();
        b->addAction(
            [weak, action](const std::shared_ptr<UIControl>&, const UIEventRef&) {
                if (auto me = weak.lock()) ((*me).*action)();
            },
            UIControlEventTouchUpInside);
        b->setAccessibilityLabel(label);
        content->addSubview(b);
        b->sizeToFit();
        CGRect f = b->frame();
        f.origin.x = 15;
        b->setFrame(f);
        return b;
    };
    locateButton_ = button("e21_icon_gps", "e21_icon_gps_press", &KLMapController::locateAction, "定位");
    locateButton_->setHidden(!showLocate_);
    // navigationAction is empty in this class, so the button has an effect where a derived page
    // overrides it.
    navigationButton_ = button("e21_icon_navigation", "e21_icon_navigation_press",
                               static_cast<void (KLMapController::*)()>(&KLMapController::navigationAction), "导航");
    navigationButton_->setHidden(!showNavigation_);
    ZBNavigationController::setNavigationBarLeftItem(ZBNavigationController::LeftItemBack, self<KLMapController>(),
                                                     SEL("goback", &KLMapController::goback));
    placeButtons();
}

// Stacks the buttons upwards from the strip with gaps of 10. With the strip at y 520 and both
// buttons 40 high, locate lands at 470 and navigation at 420. A hidden locate button still keeps
// its slot.
void KLMapController::placeButtons() {
    if (!bottomContainer_) return;
    const CGFloat bottomY = bottomContainer_->frame().origin.y;
    CGRect l = locateButton_->frame();
    l.origin.y = bottomY - l.size.height - 10;
    locateButton_->setFrame(l);
    CGRect n = navigationButton_->frame();
    n.origin.y = l.origin.y - n.size.height - 10;
    navigationButton_->setFrame(n);
}

void KLMapController::viewDidLayoutSubviews() {
    KLBaseController::viewDidLayoutSubviews();
    auto map = KLMapObject::shareInstance()->existingMapView();
    if (map && map->superview() == mapContainer_) map->setFrame(mapContainer_->bounds());
    const CGFloat height = contentView()->bounds().size.height;
    CGRect f = bottomContainer_->frame();
    // The strip keeps the height its view gave it and is pinned to the bottom again, since the
    // content height may have changed.
    f.origin.y = height - f.size.height;
    f.size.width = contentView()->bounds().size.width;
    bottomContainer_->setFrame(f);
    placeButtons();
}

void KLMapController::setShowLocate(bool show) {
    showLocate_ = show;
    // Before the page loads there is no button; viewDidLoad then reads the stored flag.
    if (locateButton_) locateButton_->setHidden(!show);
}

void KLMapController::setShowNavigation(bool show) {
    showNavigation_ = show;
    if (navigationButton_) navigationButton_->setHidden(!show);
}

void KLMapController::setBottomView(const UIViewRef& view) {
    if (!bottomContainer_) {
        bottomView_ = view;  // placed when the page loads
        return;
    }
    const CGRect b = contentView()->bounds();
    // Passing the same view again leaves it in place and rereads its height, which lets a caller
    // resize the strip.
    if (bottomView_ && bottomView_ != view) bottomView_->removeFromSuperview();
    bottomView_ = view;
    if (view) {
        const CGFloat h = view->frame().size.height;
        bottomContainer_->setFrame(CGRectMake(0, b.size.height - h, b.size.width, h));
        bottomContainer_->addSubview(view);
        CGPoint c = view->center();
        // Centred across the page; the view keeps its own y inside the strip.
        c.x = b.size.width / 2;
        view->setCenter(c);
    } else {
        bottomContainer_->setFrame(CGRectMake(0, b.size.height, b.size.width, 0));
    }
    std::weak_ptr<KLMapController> weak = self<KLMapController>();
    // The strip has already taken its new frame; this block moves just the buttons to it.
    UIView::animateWithDuration(0.25, [weak] {
        if (auto me = weak.lock()) me->placeButtons();
    });
}

void KLMapController::reloadMapview() {
    mapContainer_->setFrame(contentView()->bounds());
    // The map's parent is not checked here, so this is to be called while the page holds the map.
    if (auto map = KLMapObject::shareInstance()->existingMapView()) map->setFrame(mapContainer_->bounds());
}

void KLMapController::locateAction() { KLMapObject::shareInstance()->centerUserLocation(); }

void KLMapController::goback() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void KLMapController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    auto map = KLMapObject::shareInstance();
    // True means the map has just moved in, emptied. If it was still here from the last
    // appearance, its contents and frame are kept and nothing is redrawn.
    if (map->moveMapViewTo(mapContainer_)) {
        mapContainer_->setFrame(contentView()->bounds());
        map->mapView()->setFrame(mapContainer_->bounds());
        reloadMapview();
        map->mapView()->mapForceRefresh();
    }
    if (placeholder_) placeholder_->removeFromSuperview();
    // The map object holds its delegate by a strong pointer, so from here until viewWillDisappear
    // clears it, it also keeps this page alive.
    map->setMapobjectDelegate(self<KLMapController>());
    if (mapPoint_) {
        map->addPoints({mapPoint_});
        map->resumeDefaultZoomLevel();
        map->mapView()->setCenterCoordinate(mapPoint_->coordinate());
    }
}

void KLMapController::viewWillDisappear(bool animated) {
    KLBaseController::viewWillDisappear(animated);
    auto map = KLMapObject::shareInstance();
    if (!placeholder_) {
        placeholder_ = alloc<UIImageView>();
        placeholder_->initWithFrame(CGRectZero);
    }
    // The map itself stays in the container; the snapshot goes on top, so a picture remains once
    // another page takes the map away.
    if (auto view = map->existingMapView()) {
        placeholder_->setImage(view->takeSnapshot());
        placeholder_->setFrame(view->frame());
    }
    mapContainer_->addSubview(placeholder_);
    // Clears the delegate without looking whose it is, so this has to run before the next map page
    // sets its own in viewWillAppear.
    map->setMapobjectDelegate(nullptr);
}
