/*
 * Attaches a sliding side menu to a screen as a child controller, with a dimming shadow view
 * beneath it; both are stored as associated objects of the screen. setMenuController comes first:
 * it places the views in the container around the screen, and showing, hiding and panning do
 * nothing while no menu is set. Hidden and shown differ only in the menu's transform and the
 * shadow's alpha. A tap on the shadow and the end of a pan lead back to hideMenu or showMenu.
 */
#include "ui/screens/UIViewController+Menuable.h"

#include "platform/foundation/base/AssociatedObjects.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/events/UIPanGestureRecognizer.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "ui/screens/KLMenuController.h"

KELO_CLASS(KLMenuController) {}

namespace UIViewController_Menuable {

namespace {

// Without a container the width is 0, which panOnMenu checks before dividing by it.
CGFloat menuableWidth(const UIViewRef& container) {
    return container ? static_cast<CGFloat>(kMenuWidthRatio) * container->bounds().size.width : 0;
}

// A selector that reaches the screen whatever object the recognizer calls.
SEL menuableAction(const char* name, const UIViewControllerRef& screen,
                   void (*call)(const UIViewControllerRef&, const Value&)) {
    // The screen's associated objects lead to the views whose recognizers hold this action, so a
    // strong capture could form a cycle that keeps the screen alive.
    std::weak_ptr<UIViewController> weak = screen;
    return SEL(name, [weak, call](NSObject&, const Value& argument) {
        if (auto host = weak.lock()) call(host, argument);
        return true;
    });
}

}  // namespace

std::shared_ptr<KLMenuController> menuController(const UIViewControllerRef& screen) {
    return platform::associated(screen).get(kMenuControllerKey).object<KLMenuController>();
}

UIViewRef menuShadowView(const UIViewControllerRef& screen) {
    return platform::associated(screen).get(kMenuShadowViewKey).object<UIView>();
}

// Inside a navigation controller the container is the one around the navigation's own view, so the
// menu and shadow cover the navigation bar too. The result is null while that view has no
// superview.
UIViewRef getSuperView(const UIViewControllerRef& screen) {
    if (!screen) return nullptr;
    if (auto navigation = screen->navigationController()) return navigation->view()->superview();
    return screen->view()->superview();
}

void setMenuController(const UIViewControllerRef& screen, const std::shared_ptr<KLMenuController>& menu) {
    if (!screen) return;
    // The old menu is fully detached before the new one takes its key; afterwards menuController
    // could no longer find it. Passing a null menu stops after this removal.
    if (auto old = menuController(screen)) {
        old->willMoveToParentViewController(nullptr);
        old->removeFromParentViewController();
        old->view()->removeFromSuperview();
        old->setHostController(nullptr);
    }
    platform::associated(screen).set(kMenuControllerKey, menu);
    if (!menu) return;
    menu->setHostController(screen);

    auto pan = alloc<UIPanGestureRecognizer>();
    pan->initWithTarget(menu, menuableAction("panOnMenu:", screen, [](const UIViewControllerRef& host, const Value& arg) {
        panOnMenu(host, arg.object<UIPanGestureRecognizer>());
    }));
    menu->view()->addGestureRecognizer(pan);

    auto container = getSuperView(screen);
    const CGFloat width = menuableWidth(container);
    if (container) {
        const CGRect b = container->bounds();
        menu->view()->setFrame(CGRectMake(b.origin.x, b.origin.y, width, b.size.height));
        // The menu starts one full width to the left, out of sight. The frame is set before the
        // transform because UIKit leaves a view's frame undefined under a non-identity transform.
        menu->view()->setTransform(CGAffineTransformMakeTranslation(-width, 0));
        container->addSubview(menu->view());
    }
    screen->addChildViewController(menu);
    menu->didMoveToParentViewController(screen);

    // The shadow is made once and reused by later menus: its tap looks up the current menu through
    // the screen. A new menu is added last and so lies above it.
    if (menuShadowView(screen) || !container) return;
    auto shadow = alloc<UIView>();
    shadow->initWithFrame(container->bounds());
    shadow->setBackgroundColor(UIColor::colorWithWhite(0.1, 0.4));
    // Alpha 0 marks the menu as hidden, since menuShowing looks at nothing else.
    shadow->setAlpha(0);
    auto tap = alloc<UITapGestureRecognizer>();
    tap->initWithTarget(shadow, menuableAction("hideMenu", screen, [](const UIViewControllerRef& host, const Value&) {
        hideMenu(host);
    }));
    shadow->addGestureRecognizer(tap);
    container->insertSubviewBelowSubview(shadow, menu->view());
    platform::associated(screen).set(kMenuShadowViewKey, shadow);
}

void showMenu(const UIViewControllerRef& screen) {
    auto menu = menuController(screen);
    if (!menu) return;
    auto shadow = menuShadowView(screen);
    // The animation keeps the menu and shadow alive, but the completion holds the screen weakly
    // and skips menuDidShow if it has gone.
    std::weak_ptr<UIViewController> weak = screen;
    UIView::animateWithDuration(
        kMenuSlideDuration, [menu, shadow] {
            if (shadow) shadow->setAlpha(1);
            menu->view()->setTransform(CGAffineTransformIdentity);
        },
        [weak](bool) {
            if (auto host = weak.lock()) menuDidShow(host);
        });
}

void hideMenu(const UIViewControllerRef& screen) {
    auto menu = menuController(screen);
    if (!menu) return;
    auto shadow = menuShadowView(screen);
    const CGFloat width = menuableWidth(getSuperView(screen));
    UIView::animateWithDuration(kMenuSlideDuration, [menu, shadow, width] {
        if (shadow) shadow->setAlpha(0);
        menu->view()->setTransform(CGAffineTransformMakeTranslation(-width, 0));
    });
}

bool menuShowing(const UIViewControllerRef& screen) {
    auto shadow = menuShadowView(screen);
    return shadow && shadow->alpha() > 0;
}

void menuDidShow(const UIViewControllerRef& screen) {
    // Implementing KLMenuHost is optional; other screens simply hear nothing.
    if (auto host = std::dynamic_pointer_cast<KLMenuHost>(screen)) host->menuDidShow();
}

void panOnMenu(const UIViewControllerRef& screen, const std::shared_ptr<UIPanGestureRecognizer>& recognizer) {
    auto menu = menuController(screen);
    if (!menu || !recognizer) return;
    switch (recognizer->state()) {
        case UIGestureRecognizerStateBegan:
            break;
        case UIGestureRecognizerStateChanged: {
            const CGFloat t = recognizer->translationInView(menu->view()).x;
            // Only a leftward drag moves the menu. With a width of 300 and t = -75, it shifts 75
            // points left and the shadow fades to (300 - 75) / 300 = 0.75.
            if (t < 0) {
                const CGFloat width = menuableWidth(getSuperView(screen));
                menu->view()->setTransform(CGAffineTransformMakeTranslation(t, 0));
                if (auto shadow = menuShadowView(screen); shadow && width > 0) shadow->setAlpha((width + t) / width);
            }
            break;
        }
        case UIGestureRecognizerStateEnded:
        case UIGestureRecognizerStateCancelled:
        case UIGestureRecognizerStateFailed:
            // The direction of movement at release decides, not the distance dragged: leftward
            // hides, while standing still or moving right slides the menu fully back. Cancelled
            // and failed pans take the same path, so the menu is not left halfway.
            if (recognizer->velocityInView(menu->view()).x < 0) {
                hideMenu(screen);
            } else {
                showMenu(screen);
            }
            break;
        default:
            break;
    }
}

}  // namespace UIViewController_Menuable
