#pragma once
// Overlays over the current screen without pushing a screen: any controller can show another
// controller's view in the key window, centred on a full-screen veil that darkens (white 0.1 at
// alpha 0.4) while the view slides up from the bottom in 0.25 seconds. The two controllers are
// linked while the overlay is up, so either of them can close it; closing slides the view down
// in 0.25 seconds with the veil still dark, then takes the veil away at once.
//
// While an overlay slides in, a KLBaseNavigationController of the presenting controller
// pushes nothing. The veil takes every touch outside the presented view and does nothing with
// it: the presented controller closes the overlay itself (its cancel button, a choice).
//
// A controller shows one overlay at a time: presenting another from it first closes the one
// up, at once. A controller already shown as an overlay is taken off its old presenter first.

#include <memory>

class UIViewController;
class UIWindow;
using UIViewControllerRef = std::shared_ptr<UIViewController>;

namespace UIViewController_ModalPresent {

// Where overlays go: the application's key window.
std::shared_ptr<UIWindow> superView();

// Nothing happens for a nil controller, a controller presenting itself, or without a key
// window.
void presentModalController(const UIViewControllerRef& presenter, const UIViewControllerRef& controller,
                            bool animated = true);
// Sent to the presenting or to the presented controller; nothing when neither is linked.
void dismissModalController(const UIViewControllerRef& controller, bool animated = true);

// The controller the presenter shows as an overlay, and the other way round; nullptr when none.
UIViewControllerRef modalPresentedController(const UIViewControllerRef& presenter);
UIViewControllerRef modalPresentingController(const UIViewControllerRef& presented);

// The length of the slide in and out.
inline constexpr double kModalSlideDuration = 0.25;

}  // namespace UIViewController_ModalPresent
