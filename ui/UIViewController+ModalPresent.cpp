#include "ui/UIViewController+ModalPresent.h"

#include <cstdint>

#include "platform/foundation/base/AssociatedObjects.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UIViewController.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace UIViewController_ModalPresent {

namespace {

constexpr const char* kPresentedKey = "Modal_Present_Controller";
constexpr const char* kPresenterKey = "Modal_Present_Parent_Controller";
// On a navigation controller: the number of the last slide-in that turned its pushing off.
constexpr const char* kSlideKey = "Modal_Present_Slide";

// The part of the screen the view starts below the veil's bottom edge.
constexpr CGFloat kStartBelowOffset = 20;

KLBaseNavigationControllerRef baseNavigationOf(const UIViewControllerRef& controller) {
    return std::dynamic_pointer_cast<KLBaseNavigationController>(controller->navigationController());
}

void unlink(const UIViewControllerRef& presenter, const UIViewControllerRef& presented) {
    platform::associated(presenter).remove(kPresentedKey);
    platform::associated(presented).remove(kPresenterKey);
}

// The presented view leaves with its veil, and the controller leaves any parent, unless it
// was shown again meanwhile (then only the old veil goes).
void takeAway(const UIViewControllerRef& presented, const UIViewRef& veil) {
    if (veil) veil->removeFromSuperview();
    if (modalPresentingController(presented)) return;
    if (presented->parentViewController()) {
        presented->willMoveToParentViewController(nullptr);
        presented->removeFromParentViewController();
    }
}

void closeOverlayOf(const UIViewControllerRef& presenter, const UIViewControllerRef& presented, bool animated) {
    unlink(presenter, presented);
    auto view = presented->viewIfLoaded();
    UIViewRef veil = view ? view->superview() : nullptr;
    if (!animated || !view) {
        takeAway(presented, veil);
        return;
    }
    auto window = superView();
    const CGFloat drop = window ? window->bounds().size.height : UIScreen::mainScreen()->bounds().size.height;
    // The completion holds the controller: nothing else may keep it once the links are gone.
    UIView::animateWithDuration(
        kModalSlideDuration, [view, drop] { view->setTransform(CGAffineTransformMakeTranslation(0, drop)); },
        [presented, veil](bool) { takeAway(presented, veil); });
}

}  // namespace

std::shared_ptr<UIWindow> superView() {
    return UIApplication::sharedApplication()->keyWindow();
}

UIViewControllerRef modalPresentedController(const UIViewControllerRef& presenter) {
    return platform::associated(presenter).get(kPresentedKey).object<UIViewController>();
}

UIViewControllerRef modalPresentingController(const UIViewControllerRef& presented) {
    return platform::associated(presented).get(kPresenterKey).object<UIViewController>();
}

void presentModalController(const UIViewControllerRef& presenter, const UIViewControllerRef& controller,
                            bool animated) {
    if (!presenter || !controller || presenter == controller) return;
    auto window = superView();
    if (!window) return;
    if (auto current = modalPresentedController(presenter)) closeOverlayOf(presenter, current, false);
    if (auto previous = modalPresentingController(controller)) closeOverlayOf(previous, controller, false);

    auto navigation = baseNavigationOf(presenter);
    static std::int64_t slides = 0;
    const std::int64_t slide = ++slides;
    if (navigation) {
        navigation->setPushDisabled(true);
        platform::associated(navigation).set(kSlideKey, Value(slide));
    }

    platform::associated(presenter).set(kPresentedKey, Value(std::static_pointer_cast<NSObject>(controller)));
    // Back to the presenter weakly: the presenter owns what it shows, and a strong link both
    // ways would keep the two alive for good should the overlay never be closed.
    platform::associated(controller).set(kPresenterKey, Value(std::static_pointer_cast<NSObject>(presenter)),
                                         platform::AssociationPolicy::Weak);

    const CGRect screen = UIScreen::mainScreen()->bounds();
    auto veil = alloc<UIView>();
    veil->initWithFrame(screen);
    veil->setBackgroundColor(UIColor::clearColor());
    window->addSubview(veil);
    auto view = controller->view();
    view->setTransform(CGAffineTransformIdentity);
    veil->addSubview(view);

    auto layer = view->layer();
    layer->setShadowColor(UIColor::darkGrayColor()->CGColor());
    layer->setShadowOffset(CGSizeMake(0, 0));
    layer->setShadowRadius(1);
    layer->setShadowOpacity(0.6f);
    view->setCenter(CGPointMake(CGRectGetMidX(veil->bounds()), CGRectGetMidY(veil->bounds())));
    view->setTransform(CGAffineTransformMakeTranslation(0, screen.size.height - kStartBelowOffset));

    auto settle = [view, veil] {
        view->setTransform(CGAffineTransformIdentity);
        veil->setBackgroundColor(UIColor::colorWithWhite(0.1, 0.4));
    };
    std::weak_ptr<KLBaseNavigationController> weakNavigation = navigation;
    // Only the last slide-in turns pushing back on: an earlier one may end while it goes on.
    auto enablePush = [weakNavigation, slide](bool) {
        auto nav = weakNavigation.lock();
        if (!nav || platform::associated(nav).get(kSlideKey) != Value(slide)) return;
        platform::associated(nav).remove(kSlideKey);
        nav->setPushDisabled(false);
    };
    if (animated) {
        UIView::animateWithDuration(kModalSlideDuration, settle, enablePush);
    } else {
        settle();
        enablePush(true);
    }
}

void dismissModalController(const UIViewControllerRef& controller, bool animated) {
    if (!controller) return;
    if (auto presented = modalPresentedController(controller)) {
        closeOverlayOf(controller, presented, animated);
    } else if (auto presenter = modalPresentingController(controller)) {
        dismissModalController(presenter, animated);
    }
}

}  // namespace UIViewController_ModalPresent
