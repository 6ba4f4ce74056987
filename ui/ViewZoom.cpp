/*
 * Shows pop-ups and action sheets in the key window above a shared shadow, and slides modal views
 * up in a container built beforehand. The operations are static and work on one shared ZoomState.
 * Showing a pop-up or a sheet records it there first; the end of its closing animation clears the
 * record, after checking that it still names the same view. Taking the shadow away gives touches
 * back to the root view only after a delay. setRootControllerToLaminatedLayer has to run before
 * showModalView for a modal view to appear.
 */
#include "ui/ViewZoom.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/foundation/base/Singleton.h"
#include "platform/services/device/DeviceInfo.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UIViewController.h"
#include "platform/uikit/events/UIControl.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "ui/screens/SSwitchEntranceController.h"

namespace {

// The references are owning ones, so a recorded view or controller stays alive until its entry is
// cleared or replaced.
struct ZoomState : NSObject {
    // Made by the first addShadow and then reused. It stays set while off the screen, so its
    // superview, not the pointer, tells whether it is up.
    std::shared_ptr<UIControl> shadow;
    UIViewRef actionSheet;
    // Still set while the pop-up fades out; the end of the fade clears it.
    UIViewRef popup;
    // Counts the pop-ups shown, so a fade-out can tell its pop-up was shown again meanwhile.
    std::uint64_t popupShows = 0;
    // In the order first shown, each controller at most once: showModalView searches the list
    // before it adds.
    std::vector<UIViewControllerRef> modalControllers;
    // The layer holds the root controller's view and lies inside the container. Modal views become
    // the layer's siblings in the container and so cover it.
    UIViewRef laminatedLayer;
    UIViewRef laminatedContainer;
    // Made with the laminated views and never shown.
    UIViewRef spareControls[2];
    // Empty until the height is first asked for. It lives in the state, so a fresh state works it
    // out again.
    std::optional<CGFloat> availableHeight;
};

std::shared_ptr<ZoomState> state() {
    return platform::Singleton<ZoomState>::shared();
}

CGFloat screenWidth() { return UIScreen::mainScreen()->bounds().size.width; }
CGFloat zoomScreenHeight() { return UIScreen::mainScreen()->bounds().size.height; }

std::shared_ptr<UIWindow> keyWindow() { return UIApplication::sharedApplication()->keyWindow(); }

// The key window's root controller's view, or nullptr.
UIViewRef rootView() {
    auto window = keyWindow();
    if (!window) return nullptr;
    auto root = std::dynamic_pointer_cast<UIViewController>(window->rootViewController());
    return root ? root->view() : nullptr;
}

bool shadowIsUp() {
    auto shadow = state()->shadow;
    return shadow && shadow->superview();
}

// The forced form makes a text field give up the keyboard even if it would refuse, anywhere below
// the entrance controller's view.
void endEditing() { SSwitchEntranceController::sharedInstance()->view()->endEditing(true); }

// The whole frame is read, changed and set back, so the horizontal place and the size stay as they
// were.
void setOriginY(const UIViewRef& view, CGFloat y) {
    CGRect frame = view->frame();
    frame.origin.y = y;
    view->setFrame(frame);
}

// A control covering a rectangle, black at the alpha.
std::shared_ptr<UIControl> blackControl(const CGRect& frame, CGFloat alpha) {
    auto control = alloc<UIControl>();
    control->initWithFrame(frame);
    control->setBackgroundColor(UIColor::blackColor());
    control->setAlpha(alpha);
    return control;
}

// The common end of both dismiss operations. The shadow goes first, even when no pop-up is up, so
// a shadow put up by addShadow alone is cleared as well.
void fadeOutPopup(std::function<void()> completion) {
    ViewZoom::removeShadow();
    auto popup = state()->popup;
    if (!popup) {
        if (completion) completion();
        return;
    }
    UIView::animateWithDuration(
        ViewZoom::kAnimationDuration,
        [popup] {
            popup->setAlpha(0);
            popup->setTransform(CGAffineTransformMakeScale(0.9, 0.9));
        },
        [popup, shows = state()->popupShows, completion = std::move(completion)](bool) {
            // The state is read again, since 0.3 seconds have passed and another pop-up may have
            // been recorded.
            auto s = state();
            // A pop-up shown meanwhile stays the current one, and stays up when it is this one.
            const bool shownAgain = s->popup == popup && s->popupShows != shows;
            // Shown once, a pop-up is dismissed with the count 1 captured; shown again during the
            // fade, the count is 2 and the view stays. When a different pop-up has taken its
            // place, this test lets the old view be removed, and the check on the record below
            // keeps the new one current.
            if (!shownAgain) {
                // The scale of 0.9 is undone, so the caller gets the view back at its natural
                // size.
                popup->setTransform(CGAffineTransformIdentity);
                popup->removeFromSuperview();
                if (s->popup == popup) s->popup.reset();
            }
            // Runs even when the pop-up was shown again, so a caller waiting for it is never left
            // hanging by that.
            if (completion) completion();
        });
}

}  // namespace

CGFloat ViewZoom::availableScreenHeight() {
    auto s = state();
    if (!s->availableHeight) {
        // A 667-point screen gives 647 on system 6.1 and 667 on 9.1.
        s->availableHeight = zoomScreenHeight() - (platform::device::systemVersionNumber() < 7 ? 20 : 0);
    }
    return *s->availableHeight;
}

void ViewZoom::addShadow() {
    auto s = state();
    if (!s->shadow) s->shadow = blackControl(CGRectMake(0, 0, screenWidth(), zoomScreenHeight()), 0.3);
    if (auto root = rootView()) {
        // The shadow goes into the root view, whose touches are switched off with all it contains.
        // Pop-ups and sheets are added to the window instead, so they can still be used.
        root->setUserInteractionEnabled(false);
        root->addSubview(s->shadow);
    } else if (auto window = keyWindow()) {
        // Without a root view the shadow lies directly in the window, and no view has its touches
        // switched off.
        window->addSubview(s->shadow);
    }
}

void ViewZoom::removeShadow() {
    if (auto shadow = state()->shadow) shadow->removeFromSuperview();
    // The wait is as long as the closing animations, so the screen below stays out of reach until
    // the pop-up or sheet has gone.
    SSwitchEntranceController::setDelayPerformBlock(
        [] {
            // A shadow put up again meanwhile keeps the touches off.
            if (shadowIsUp()) return;
            // The root view is looked up when the block runs, so it is the one in place at that
            // moment.
            if (auto root = rootView()) root->setUserInteractionEnabled(true);
        },
        kAnimationDuration);
}

void ViewZoom::showPopupView(const UIViewRef& view) {
    if (!view) return;
    endEditing();
    auto s = state();
    // Counted before anything else is recorded: a fade-out still under way then finds a number
    // other than the one it captured.
    ++s->popupShows;
    // A pop-up still up (or fading out) makes room; the shadow is put up unless it is there.
    if (s->popup) s->popup->removeFromSuperview();
    if (!shadowIsUp()) addShadow();
    s->popup = view;
    auto window = keyWindow();
    if (window) {
        window->addSubview(view);
        CGPoint center = view->center();
        // Only the horizontal centre changes. A 200 x 150 view at (10, 100) has its centre at
        // (110, 175); in a 375-wide window it moves to (187.5, 175).
        center.x = CGRectGetMidX(window->bounds());
        view->setCenter(center);
    }
    // Set outside an animation block, so the fade starts from 0 even for a view that was fully
    // visible before.
    view->setAlpha(0);
    UIView::animateWithDuration(kAnimationDuration, [view] {
        view->setTransform(CGAffineTransformMakeScale(0.9, 0.9));
        view->setAlpha(1);
    });
    // Also set outside a block: the growth starts at 0.8, and the animation after it takes the
    // view to its natural size in the same 0.3 seconds as the fade.
    view->setTransform(CGAffineTransformMakeScale(0.8, 0.8));
    UIView::animateWithDuration(kAnimationDuration, [view] { view->setTransform(CGAffineTransformIdentity); });
}

void ViewZoom::dismissPopView() { fadeOutPopup(nullptr); }

void ViewZoom::dismissPopViewWithCompletion(std::function<void()> completion) { fadeOutPopup(std::move(completion)); }

void ViewZoom::showActionSheet(const UIViewRef& view) {
    if (!view) return;
    auto s = state();
    // An earlier sheet goes at once, without sliding down, and the new one keeps the shadow that
    // is already up.
    if (s->actionSheet) s->actionSheet->removeFromSuperview();
    s->actionSheet = view;
    if (!shadowIsUp()) addShadow();
    if (auto window = keyWindow()) window->addSubview(view);
    // The starting place, set without animation. On a 667-point screen with a system from 7 on, a
    // sheet 200 high starts at 667 and slides to 667 - 200 = 467.
    setOriginY(view, availableScreenHeight());
    UIView::animateWithDuration(kAnimationDuration,
                                [view] { setOriginY(view, zoomScreenHeight() - view->frame().size.height); });
}

void ViewZoom::dismissActionSheet() {
    // Comes before the check for a sheet, so a shadow without one is taken away too.
    removeShadow();
    auto sheet = state()->actionSheet;
    if (!sheet) return;
    UIView::animateWithDuration(
        kAnimationDuration, [sheet] { setOriginY(sheet, availableScreenHeight()); },
        [sheet](bool finished) {
            // A slide that was cut short leaves the sheet and its record as they are.
            if (!finished) return;
            sheet->removeFromSuperview();
            // Another sheet may have been shown during the slide; its record must not be cleared
            // by the end of this one.
            if (auto s = state(); s->actionSheet == sheet) s->actionSheet.reset();
        });
}

void ViewZoom::setRootControllerToLaminatedLayer(const UIViewControllerRef& controller) {
    auto s = state();
    s->actionSheet.reset();
    s->popup.reset();
    s->modalControllers.clear();
    // A second call replaces the first set of views. Modal views still in the old container leave
    // the screen with it. On the first call the pointers are null, hence the check.
    for (auto& view : {s->laminatedLayer, s->laminatedContainer, s->spareControls[0], s->spareControls[1]}) {
        if (view) view->removeFromSuperview();
    }
    const CGFloat width = screenWidth();
    const CGFloat height = availableScreenHeight();
    const CGRect full = CGRectMake(0, 0, width, height);
    auto layer = alloc<UIView>();
    layer->initWithFrame(full);
    if (controller) {
        auto view = controller->view();
        // A frame has no reliable meaning under a transform other than the identity, so the
        // transform is reset before the frame is set.
        view->setTransform(CGAffineTransformIdentity);
        view->setFrame(full);
        view->setTransform(CGAffineTransformMakeScale(1, 1));
        layer->addSubview(view);
    }
    // On a system older than 7 the container starts 20 down and is 20 shorter: 20 + 647 still ends
    // at 667, the bottom of the screen.
    const CGFloat top = platform::device::systemVersionNumber() < 7 ? 20 : 0;
    auto container = alloc<UIView>();
    container->initWithFrame(CGRectMake(0, top, width, height));
    container->addSubview(layer);
    s->laminatedLayer = layer;
    s->laminatedContainer = container;
    s->spareControls[0] = blackControl(full, 0);
    s->spareControls[1] = blackControl(full, 0);
    auto entrance = SSwitchEntranceController::sharedInstance()->view();
    entrance->setBackgroundColor(UIColor::blackColor());
    entrance->addSubview(container);
}

void ViewZoom::showModalView(const UIViewControllerRef& controller) {
    if (!controller) return;
    auto s = state();
    auto view = controller->view();
    // A controller already listed is not added again. Its view is taken off and put back below, so
    // it comes to the front and slides in anew.
    if (std::find(s->modalControllers.begin(), s->modalControllers.end(), controller) != s->modalControllers.end()) {
        view->removeFromSuperview();
    } else {
        s->modalControllers.push_back(controller);
    }
    endEditing();
    const CGFloat width = screenWidth();
    const CGFloat height = availableScreenHeight();
    // Starts one full height down, just under the container's lower edge.
    view->setFrame(CGRectMake(0, height, width, height));
    if (s->laminatedContainer) s->laminatedContainer->addSubview(view);
    UIView::animateWithDuration(kModalViewDuration, 0, 0, [view, width, height] {
        view->setFrame(CGRectMake(0, 0, width, height));
    }, nullptr);
}

void ViewZoom::dismissModalView(const UIViewControllerRef& controller) {
    if (!controller) return;
    auto s = state();
    auto view = controller->view();
    auto it = std::find(s->modalControllers.begin(), s->modalControllers.end(), controller);
    // Only a listed controller loses its entry and the keyboard. The slide and the removal below
    // run for an unlisted one too.
    if (it != s->modalControllers.end()) {
        view->endEditing(true);
        s->modalControllers.erase(it);
    }
    const CGFloat width = screenWidth();
    const CGFloat height = availableScreenHeight();
    UIView::animateWithDuration(
        kAnimationDuration, [view, width, height] { view->setFrame(CGRectMake(0, height, width, height)); },
        [view](bool) { view->removeFromSuperview(); });
}

std::shared_ptr<UIControl> ViewZoom::shadow() { return state()->shadow; }
UIViewRef ViewZoom::currentPopupView() { return state()->popup; }
UIViewRef ViewZoom::currentActionSheet() { return state()->actionSheet; }
// Returns a copy, so a caller can go through it while controllers are shown or closed.
std::vector<UIViewControllerRef> ViewZoom::modalControllers() { return state()->modalControllers; }
UIViewRef ViewZoom::laminatedLayer() { return state()->laminatedLayer; }
UIViewRef ViewZoom::laminatedContainer() { return state()->laminatedContainer; }
