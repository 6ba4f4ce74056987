#pragma once
// Pop-ups and sheets over the whole app, through class operations and one process-wide state.
//
// Pop-up: a view centred horizontally in the key window (its vertical place and size as the
// caller set them) over a black shadow at alpha 0.3; it fades in over 0.3 seconds while growing
// from 0.8 to its natural size, and fades out to 0.9 when dismissed. A second pop-up replaces
// the first under the same shadow; one shown while the last fades out gets the shadow back.
//
// Shadow: while it is up, the root controller's view takes no touches (the shadow lies on top
// of it, so a tap on it does nothing); 0.3 seconds after it goes, touches come back unless a
// shadow is up again by then.
//
// Action sheet: a view that slides up from just below the visible area to the screen's bottom
// in 0.3 seconds, and back down when dismissed.
//
// Modal views: controllers' views that slide up inside a laminated container holding the root
// controller's view. The container exists only after setRootControllerToLaminatedLayer; without
// it nothing is shown (closing still animates the view out and removes it).

#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/CGGeometry.h"

class UIView;
class UIViewController;
class UIControl;
using UIViewRef = std::shared_ptr<UIView>;
using UIViewControllerRef = std::shared_ptr<UIViewController>;

class ViewZoom {
public:
    // The length of the pop-up's and the sheet's animations.
    static constexpr double kAnimationDuration = 0.3;
    static constexpr double kModalViewDuration = 0.2;

    static void showPopupView(const UIViewRef& view);
    static void dismissPopView();
    // The block runs once the pop-up has faded out (at once when none is up).
    static void dismissPopViewWithCompletion(std::function<void()> completion);

    static void showActionSheet(const UIViewRef& view);
    static void dismissActionSheet();

    static void setRootControllerToLaminatedLayer(const UIViewControllerRef& controller);
    static void showModalView(const UIViewControllerRef& controller);
    static void dismissModalView(const UIViewControllerRef& controller);
    static bool contractionLaminated() { return false; }
    static void restoreContractionLaminated() {}

    // The main screen's height, less the status bar's 20 on a system older than 7; computed
    // once.
    static CGFloat availableScreenHeight();
    static void addShadow();
    static void removeShadow();

    // What is up (tests look): nullptr when none.
    static std::shared_ptr<UIControl> shadow();
    static UIViewRef currentPopupView();
    static UIViewRef currentActionSheet();
    static std::vector<UIViewControllerRef> modalControllers();
    static UIViewRef laminatedLayer();
    static UIViewRef laminatedContainer();
};
