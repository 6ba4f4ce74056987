#pragma once
// The app's navigation controller: a light grey opaque bar, drag-back (off unless switched on:
// the user drags the top screen to the right and sees a still image of the previous screen
// slide in from the left behind a fading black mask) and the class operations that put text,
// image, back-arrow and close buttons on any screen's navigation item (on a KLBaseController
// they show in the screen's own bar).
//
// Drag-back works from a screenshot of the stack taken at every push: the list holds one image
// for each screen under the top one, whatever changed the stack (push, pop, pop to a screen
// or to the root, a new set of screens). The platform's edge-swipe pop is off: drag-back is
// this controller's own.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/controllers/UINavigationController.h"

class UIButton;
class UIImage;
class UIImageView;
class UIPanGestureRecognizer;

// A screen that wants to hear it was popped (after the pop).
class ZBNavigationPopListener {
public:
    virtual ~ZBNavigationPopListener() = default;
    virtual void willPopViewControllerAnimated() = 0;
};

class ZBNavigationController : public UINavigationController {
public:
    static constexpr double kDragBackStartX = -200;
    static constexpr double kDragBackDistance = 50;  // past it a released drag pops
    static constexpr double kDragBackDuration = 0.3;

    enum LeftItemKind { LeftItemBack = 0, LeftItemClose = 1, LeftItemNone = 2 };

    ~ZBNavigationController() override;

    void initWithNibName(const std::string& nibName, const std::shared_ptr<NSBundle>& bundle) override;
    void viewDidLoad() override;

    bool canDragBack() const { return canDragBack_; }
    void setCanDragBack(bool on);
    bool isMoving() const { return isMoving_; }
    const UIViewRef& topLine() const { return topLine_; }
    const UIViewRef& backgroundView() const { return backgroundView_; }
    const std::vector<std::shared_ptr<UIImage>>& screenShotsList() const { return screenShotsList_; }

    void pushViewController(const UIViewControllerRef& controller, bool animated) override;
    UIViewControllerRef popViewControllerAnimated(bool animated) override;
    std::vector<UIViewControllerRef> popToViewController(const UIViewControllerRef& controller, bool animated) override;
    std::vector<UIViewControllerRef> popToRootViewControllerAnimated(bool animated) override;
    void setViewControllers(const std::vector<UIViewControllerRef>& controllers, bool animated = false) override;

    // The controller's view as an image (its size, the screen's scale).
    std::shared_ptr<UIImage> capture();
    // Moves the top screen to x (0 ... width) with the mask and the previous screen's image.
    void moveViewWithX(double x);
    void paningGestureReceive(const std::shared_ptr<UIPanGestureRecognizer>& recognizer);

    // ---- Bar items of any screen (the target is the screen whose item changes) ----
    // Kind 0 the back arrow, 1 the close cross (a 44 x 44 button after a −16 space), 2 none
    // (left items emptied, back button hidden; returns none). No target: nothing.
    static std::shared_ptr<UIButton> setNavigationBarLeftItem(int kind, const UIViewControllerRef& target, const SEL& action);
    static constexpr const char* kBackImage = "f5_icon_arrow_left";
    static constexpr const char* kBackPressedImage = "f5_icon_arrow_left_press";
    // A grey title button after a −5 space; when the screen has left items already, only the
    // last one's button (if it is one) takes the title.
    static std::shared_ptr<UIButton> setNavigationBarLeftItemWithTitle(const std::string& title,
                                                                       const UIViewControllerRef& target, const SEL& action);
    // The same on the right, orange (grey while disabled).
    static std::shared_ptr<UIButton> setNavigationBarRightItemWithTitle(const std::string& title,
                                                                        const UIViewControllerRef& target, const SEL& action);
    static std::shared_ptr<UIButton> setNavigationBarRightItemWithTitle(const std::string& title,
                                                                        const UIViewControllerRef& controller,
                                                                        const std::shared_ptr<NSObject>& target,
                                                                        const SEL& action);
    // An image button as the one right item (its background images); an existing right button
    // takes the images and the action instead.
    static std::shared_ptr<UIButton> setNavigationBarRightItemWithNormalImage(const std::string& normal,
                                                                              const std::string& highlighted,
                                                                              const CGRect& frame,
                                                                              const UIViewControllerRef& controller,
                                                                              const std::shared_ptr<NSObject>& target,
                                                                              const SEL& action);
    // The same with the target as the screen; a new button is 40 x 22 whatever the frame.
    static std::shared_ptr<UIButton> setNavigationBarRightItemWithNormalImage(const std::string& normal,
                                                                              const std::string& highlighted,
                                                                              const CGRect& frame,
                                                                              const UIViewControllerRef& target,
                                                                              const SEL& action);
    // The screen extends under no edge; its tab bar and navigation bar become opaque.
    static void setNavigationBarTranslucent(const UIViewControllerRef& screen);
    // "bg_start" behind all of the view's subviews (64 points higher with showNavBar).
    static void setControllerBg(const UIViewRef& view, int type, bool showNavBar = true);
    static void setZBNavigationBgColor(const UIViewRef& view);

private:
    // The screenshot list keeps one image per screen under the top one.
    void trimScreenShots();
    void finishDrag(bool pop);

    double startBackViewX_ = kDragBackStartX;
    CGPoint startTouch_ = CGPointZero;
    std::shared_ptr<UIImageView> lastScreenShotView_;
    UIViewRef blackMask_;
    std::shared_ptr<UIPanGestureRecognizer> recognizer_;
    bool canDragBack_ = false;
    bool isMoving_ = false;
    UIViewRef topLine_;
    UIViewRef backgroundView_;
    std::vector<std::shared_ptr<UIImage>> screenShotsList_;
};
using ZBNavigationControllerRef = std::shared_ptr<ZBNavigationController>;
