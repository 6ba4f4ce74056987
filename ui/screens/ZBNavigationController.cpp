/*
 * Lets the user drag the top screen aside to go back, and builds the bar buttons of other screens.
 * A push renders the controller's view to an image before the stack changes, and the stack
 * overrides shorten the image list to at most one per screen under the top one. A drag takes the
 * last image, moves the view, mask and image together through moveViewWithX, and ends in
 * finishDrag, whose completion pops or hides the background and clears isMoving_. The bar-item
 * functions are static and touch none of that state: they edit the navigation item of the screen
 * they are given.
 */
#include "ui/screens/ZBNavigationController.h"

#include <algorithm>

#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UIBarButtonItem.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controllers/UITabBar.h"
#include "platform/uikit/controllers/UITabBarController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UIPanGestureRecognizer.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"

KELO_CLASS(ZBNavigationController) {}

namespace {

// Channels are 0 to 255. The divisor is a double because integer division would turn each value
// below 255 into 0; 139 becomes about 0.545.
UIColorRef zbRGB(int r, int g, int b) { return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, 1); }

// The width may be negative, which pulls the next item towards the screen's edge: with the bar's
// margin of 16, a space of -5 leaves 11. The space has no target and an empty action.
std::shared_ptr<UIBarButtonItem> zbFixedSpace(CGFloat width) {
    auto space = alloc<UIBarButtonItem>();
    space->initWithBarButtonSystemItem(UIBarButtonSystemItemFixedSpace, nullptr, SEL());
    space->setWidth(width);
    return space;
}

std::shared_ptr<UIBarButtonItem> zbItemWithView(const UIViewRef& view) {
    auto item = alloc<UIBarButtonItem>();
    item->initWithCustomView(view);
    return item;
}

// A title button of a bar: system font 16, sized to fit.
std::shared_ptr<UIButton> zbTitleButton(const std::string& title, const UIViewControllerRef& screen,
                                        const std::shared_ptr<NSObject>& target, const SEL& action,
                                        const UIColorRef& normal, const UIColorRef& disabled, bool left) {
    // screen is used without a check here, so the callers return early when it is null.
    auto navigationItem = screen->navigationItem();
    const auto& items = left ? navigationItem->leftBarButtonItems() : navigationItem->rightBarButtonItems();
    // The last item is the one examined because the button is placed after its spacing item. If
    // that item's view is no UIButton, such as the plain holder around the back arrow, the cast
    // gives null, nothing changes and the caller gets null.
    if (!items.empty()) {
        // Only the title of a button already there changes; its action stays.
        auto button = std::dynamic_pointer_cast<UIButton>(items.back()->customView());
        if (button) button->setTitle(title, UIControlStateNormal);
        return button;
    }
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setTitle(title, UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(16));
    button->setTitleColor(normal, UIControlStateNormal);
    button->setTitleColor(disabled, UIControlStateDisabled);
    // Sizing comes after the title and font are set, since the fitted size depends on both.
    button->sizeToFit();
    button->addTarget(target, action, UIControlEventTouchUpInside);
    // The space comes first on either side, because the first item of each list is the one nearest
    // its edge.
    std::vector<std::shared_ptr<UIBarButtonItem>> next{zbFixedSpace(-5), zbItemWithView(button)};
    if (left) {
        navigationItem->setLeftBarButtonItems(next);
    } else {
        navigationItem->setRightBarButtonItems(next);
    }
    return button;
}

// Gives the screen one image button on the right, reusing a button that is already the right
// item's view. A reused button keeps its frame, so the frame argument matters for a new button
// only.
std::shared_ptr<UIButton> zbRightImageButton(const std::string& normal, const std::string& highlighted, const CGRect& frame,
                                             const UIViewControllerRef& screen, const std::shared_ptr<NSObject>& target,
                                             const SEL& action) {
    // The public functions pass their screen on unchecked, so null is handled here.
    if (!screen) return nullptr;
    auto navigationItem = screen->navigationItem();
    auto right = navigationItem->rightBarButtonItem();
    // With no right item, or one whose view is no button, button is null and the code goes on to
    // build a new one.
    if (auto button = right ? std::dynamic_pointer_cast<UIButton>(right->customView()) : nullptr) {
        button->setBackgroundImage(UIImage::imageNamed(normal), UIControlStateNormal);
        button->setBackgroundImage(UIImage::imageNamed(highlighted), UIControlStateHighlighted);
        right->setAction(SEL());
        // addTarget adds to the actions the button already has: a button set up with one action
        // and then passed here with another sends both on a tap.
        button->addTarget(target, action, UIControlEventTouchUpInside);
        return button;
    }
    // With no button to reuse, the present right items are dropped and a single item takes their
    // place.
    navigationItem->setRightBarButtonItems({});
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setBackgroundImage(UIImage::imageNamed(normal), UIControlStateNormal);
    button->setBackgroundImage(UIImage::imageNamed(highlighted), UIControlStateHighlighted);
    button->setFrame(frame);
    button->addTarget(target, action, UIControlEventTouchUpInside);
    navigationItem->setRightBarButtonItem(zbItemWithView(button));
    return button;
}

}  // namespace

// The background view sits in the superview of this controller's view, not inside that view, so it
// has to be taken out explicitly. The mask and the image view are its subviews and leave the
// screen with it.
ZBNavigationController::~ZBNavigationController() {
    screenShotsList_.clear();
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_.reset();
}

void ZBNavigationController::initWithNibName(const std::string& nibName, const std::shared_ptr<NSBundle>& bundle) {
    UINavigationController::initWithNibName(nibName, bundle);
    // The line's y is the bar's height of 44, so it lies just below the bar's own area although it
    // is a subview of the bar. Its width is the screen's width at this moment.
    topLine_ = ApplicationUtils::getDividingLineWithRect(
        CGRectMake(0, platform::kNavigationBarHeight, UIScreen::mainScreen()->bounds().size.width, 0.7), zbRGB(216, 216, 216));
    navigationBar()->addSubview(topLine_);
}

void ZBNavigationController::viewDidLoad() {
    UINavigationController::viewDidLoad();
    navigationBar()->setBarTintColor(zbRGB(250, 250, 250));
    navigationBar()->setTranslucent(false);
    if (auto edgePop = interactivePopGestureRecognizer()) edgePop->setEnabled(false);
    screenShotsList_.clear();
    // Loading the view leaves drag-back off, so switching it on belongs after the load.
    setCanDragBack(false);
}

// Keeps the recognizer in existence only while drag-back is on. The tests on recognizer_ make
// repeated calls harmless: a second "on" adds no second recognizer, and a second "off" has nothing
// to remove.
void ZBNavigationController::setCanDragBack(bool on) {
    canDragBack_ = on;
    if (on && !recognizer_) {
        recognizer_ = alloc<UIPanGestureRecognizer>();
        recognizer_->initWithTarget(self<NSObject>(), SEL("paningGestureReceive:", &ZBNavigationController::paningGestureReceive));
        view()->addGestureRecognizer(recognizer_);
    } else if (!on && recognizer_) {
        view()->removeGestureRecognizer(recognizer_);
        recognizer_.reset();
    }
}

void ZBNavigationController::pushViewController(const UIViewControllerRef& controller, bool animated) {
    const std::size_t before = viewControllers().size();
    // The image has to be taken before the push, while the view still shows the screen about to be
    // covered. The first screen covers nothing, so it gets no image; pushing a third screen takes
    // the list from one image to two.
    auto shot = before > 0 ? capture() : nullptr;
    UINavigationController::pushViewController(controller, animated);
    // A refused push keeps the list as it was.
    if (viewControllers().size() > before && shot) screenShotsList_.push_back(shot);
    trimScreenShots();
}

UIViewControllerRef ZBNavigationController::popViewControllerAnimated(bool animated) {
    // The last image shows the screen that is about to be on top again, so it is no longer needed.
    // With only the root left the list is already empty.
    if (!screenShotsList_.empty()) screenShotsList_.pop_back();
    auto popped = UINavigationController::popViewControllerAnimated(animated);
    // popped is null when nothing was popped; the cast then gives null too and nobody is called.
    // Among this class's overrides, this is the one that tells the listener.
    if (auto listener = std::dynamic_pointer_cast<ZBNavigationPopListener>(popped)) listener->willPopViewControllerAnimated();
    return popped;
}

std::vector<UIViewControllerRef> ZBNavigationController::popToViewController(const UIViewControllerRef& controller,
                                                                             bool animated) {
    auto popped = UINavigationController::popToViewController(controller, animated);
    // Trimming follows the stack change because it counts the screens that remain: from three
    // screens back to the second, one image is kept.
    trimScreenShots();
    return popped;
}

std::vector<UIViewControllerRef> ZBNavigationController::popToRootViewControllerAnimated(bool animated) {
    auto popped = UINavigationController::popToRootViewControllerAnimated(animated);
    trimScreenShots();
    return popped;
}

void ZBNavigationController::setViewControllers(const std::vector<UIViewControllerRef>& controllers, bool animated) {
    UINavigationController::setViewControllers(controllers, animated);
    trimScreenShots();
}

void ZBNavigationController::trimScreenShots() {
    // The empty stack is a case of its own, since size() - 1 on an unsigned 0 would wrap to a huge
    // number.
    const std::size_t keep = viewControllers().empty() ? 0 : viewControllers().size() - 1;
    // resize drops images from the end, which belong to the screens highest in the stack. The size
    // test matters: without it resize could also lengthen the list with null images.
    if (screenShotsList_.size() > keep) screenShotsList_.resize(keep);
}

// Draws the view's layer into an image context. Begin and End must stay paired, and the image has
// to be fetched before End closes the context. A 375 x 667 view at scale 2 gives an image of 750 x
// 1334 pixels.
std::shared_ptr<UIImage> ZBNavigationController::capture() {
    auto v = view();
    UIGraphicsBeginImageContextWithOptions(v->bounds().size, v->isOpaque(), UIScreen::mainScreen()->scale());
    v->layer()->renderInContext(UIGraphicsGetCurrentContext());
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

void ZBNavigationController::moveViewWithX(double x) {
    auto v = view();
    const CGRect bounds = UIScreen::mainScreen()->bounds();
    const double width = bounds.size.width;
    // A drag to the left of its start gives a negative x, which becomes 0, so the screen never
    // leaves its place to the left.
    x = std::clamp(x, 0.0, width);
    CGRect frame = v->frame();
    frame.origin.x = x;
    v->setFrame(frame);
    // The mask lightens as the screen moves away: 0.4 at x 0, 0.4 - 50/800 = 0.3375 at x 50, and 0
    // at x 320.
    if (blackMask_) blackMask_->setAlpha(0.4 - x / 800);
    if (lastScreenShotView_) {
        // The image covers its 200 points while the screen covers the full width, so it moves more
        // slowly. On a width of 375, x 0 puts it at -200, x 100 at 53.3 - 200 = -146.7, and x 375
        // at 0.
        lastScreenShotView_->setFrame(
            CGRectMake(x * std::abs(startBackViewX_) / width + startBackViewX_, 0, width, bounds.size.height));
    }
}

void ZBNavigationController::paningGestureReceive(const std::shared_ptr<UIPanGestureRecognizer>& recognizer) {
    if (viewControllers().size() <= 1 || !canDragBack_ || !recognizer) return;
    auto window = UIWindow::keyWindow();
    // The touch is measured in the window because this controller's view moves with the finger; a
    // position within that view would hardly change during the drag.
    const CGPoint touch = recognizer->locationInView(window);
    switch (recognizer->state()) {
        case UIGestureRecognizerStateBegan: {
            isMoving_ = true;
            // Distances count from where the pan was recognised, not from where the finger came
            // down.
            startTouch_ = touch;
            auto v = view();
            if (!backgroundView_) {
                const CGRect frame = CGRectMake(0, 0, v->frame().size.width, v->frame().size.height);
                backgroundView_ = alloc<UIView>();
                backgroundView_->initWithFrame(frame);
                // The background goes directly below this view in the same parent, so moving the
                // view uncovers it. It is built at the first drag and afterwards hidden and shown
                // again.
                if (auto parent = v->superview()) parent->insertSubviewBelowSubview(backgroundView_, v);
                blackMask_ = alloc<UIView>();
                blackMask_->initWithFrame(frame);
                blackMask_->setBackgroundColor(UIColor::blackColor());
                backgroundView_->addSubview(blackMask_);
            }
            backgroundView_->setHidden(false);
            // Each drag gets a new image view, as the top of the image list may have changed since
            // the last one; the old view has to go first or they would pile up.
            if (lastScreenShotView_) lastScreenShotView_->removeFromSuperview();
            lastScreenShotView_ = alloc<UIImageView>();
            lastScreenShotView_->initWithImage(screenShotsList_.empty() ? nullptr : screenShotsList_.back());
            startBackViewX_ = kDragBackStartX;
            // Below the mask, so that the mask darkens the image. From back to front the order is
            // image, mask, top screen.
            backgroundView_->insertSubviewBelowSubview(lastScreenShotView_, blackMask_);
            moveViewWithX(0);
            break;
        }
        case UIGestureRecognizerStateEnded:
            // The comparison is strict: 50 points put the screen back, 50.5 pop it. Only the
            // position at the lift counts, not the farthest point reached.
            finishDrag(touch.x - startTouch_.x > kDragBackDistance);
            break;
        case UIGestureRecognizerStateCancelled:
            // A cancelled drag goes back however far it had come.
            finishDrag(false);
            break;
        default:
            // Without a preceding Began there is no start point to measure from, so such a call
            // moves nothing.
            if (isMoving_) moveViewWithX(touch.x - startTouch_.x);
            break;
    }
}

// Slides the screen out or back, then settles the stack. Both blocks hold the controller weakly,
// so the animation does not keep it alive, and they do nothing once it is gone.
void ZBNavigationController::finishDrag(bool pop) {
    std::weak_ptr<ZBNavigationController> weak = weakSelf<ZBNavigationController>();
    const double width = UIScreen::mainScreen()->bounds().size.width;
    UIView::animateWithDuration(
        kDragBackDuration, [weak, pop, width] {
            if (auto self = weak.lock()) self->moveViewWithX(pop ? width : 0);
        },
        [weak, pop](bool) {
            auto self = weak.lock();
            if (!self) return;
            if (pop) {
                // The pop is not animated because the slide has already shown it. The slide left
                // the view at x = width, so the frame is then set back to 0 for the screen that is
                // now on top.
                self->goBackAnimated(false);
                CGRect frame = self->view()->frame();
                frame.origin.x = 0;
                self->view()->setFrame(frame);
            } else if (self->backgroundView_) {
                self->backgroundView_->setHidden(true);
            }
            // isMoving_ stays true through the closing slide, not just while the finger is down.
            self->isMoving_ = false;
        });
}

// ---- Bar items ------------------------------------------------------------------------------------

std::shared_ptr<UIButton> ZBNavigationController::setNavigationBarLeftItem(int kind, const UIViewControllerRef& target,
                                                                           const SEL& action) {
    if (!target) return nullptr;
    auto navigationItem = target->navigationItem();
    if (kind == LeftItemNone) {
        navigationItem->setLeftBarButtonItems({}, true);
        navigationItem->setHidesBackButton(true, true);
        return nullptr;
    }
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setBackgroundColor(UIColor::clearColor());
    // While this button tracks a touch, other views in the window get none, so two bar buttons
    // cannot be pressed together.
    button->setExclusiveTouch(true);
    button->addTarget(target, action, UIControlEventTouchUpInside);
    button->setFrame(CGRectMake(0, 0, 44, 44));
    // A kind other than the three listed ones falls through both branches and gives a 44 x 44
    // button with no image that still sends the action.
    if (kind == LeftItemBack) {
        button->setImage(UIImage::imageNamed(kBackImage), UIControlStateNormal);
        button->setImage(UIImage::imageNamed(kBackPressedImage), UIControlStateHighlighted);
        button->setImageEdgeInsets(UIEdgeInsetsMake(0, -1, 0, 0));
        // The button shows only an image, so VoiceOver needs a label to read.
        button->setAccessibilityLabel("返回");
    } else if (kind == LeftItemClose) {
        button->setImage(UIImage::imageNamed("webview_icon_close"), UIControlStateNormal);
        button->setImage(UIImage::imageNamed("webview_icon_close"), UIControlStateHighlighted);
        button->setImageEdgeInsets(UIEdgeInsetsMake(0, -5, 0, 0));
        button->setAccessibilityLabel("关闭");
    }
    // The button sits in a plain view, so the item's custom view is no UIButton; this is why a
    // later call of setNavigationBarLeftItemWithTitle leaves the arrow or cross alone.
    auto holder = alloc<UIView>();
    holder->initWithFrame(CGRectMake(0, 0, 44, 44));
    holder->addSubview(button);
    // The -16 cancels the bar's margin of 16, so the holder starts at the screen's left edge.
    navigationItem->setLeftBarButtonItems({zbFixedSpace(-16), zbItemWithView(holder)}, true);
    return button;
}

std::shared_ptr<UIButton> ZBNavigationController::setNavigationBarLeftItemWithTitle(const std::string& title,
                                                                                    const UIViewControllerRef& target,
                                                                                    const SEL& action) {
    if (!target) return nullptr;
    // Normal and disabled use the same grey, so disabling this button does not change its title
    // colour.
    return zbTitleButton(title, target, target, action, zbRGB(132, 132, 132), zbRGB(132, 132, 132), true);
}

std::shared_ptr<UIButton> ZBNavigationController::setNavigationBarRightItemWithTitle(const std::string& title,
                                                                                     const UIViewControllerRef& target,
                                                                                     const SEL& action) {
    if (!target) return nullptr;
    return zbTitleButton(title, target, target, action, zbRGB(255, 139, 15), zbRGB(179, 179, 179), false);
}

std::shared_ptr<UIButton> ZBNavigationController::setNavigationBarRightItemWithTitle(
    const std::string& title, const UIViewControllerRef& controller, const std::shared_ptr<NSObject>& target,
    const SEL& action) {
    // The screen and the receiver of the action are separate here, and without either one no
    // button is made.
    if (!controller || !target) return nullptr;
    return zbTitleButton(title, controller, target, action, zbRGB(255, 139, 15), zbRGB(179, 179, 179), false);
}

std::shared_ptr<UIButton> ZBNavigationController::setNavigationBarRightItemWithNormalImage(
    const std::string& normal, const std::string& highlighted, const CGRect& frame, const UIViewControllerRef& controller,
    const std::shared_ptr<NSObject>& target, const SEL& action) {
    return zbRightImageButton(normal, highlighted, frame, controller, target, action);
}

std::shared_ptr<UIButton> ZBNavigationController::setNavigationBarRightItemWithNormalImage(
    const std::string& normal, const std::string& highlighted, const CGRect& frame, const UIViewControllerRef& target,
    const SEL& action) {
    (void)frame;  // this form always makes its button 40 x 22
    return zbRightImageButton(normal, highlighted, CGRectMake(0, 0, 40, 22), target, target, action);
}

void ZBNavigationController::setNavigationBarTranslucent(const UIViewControllerRef& screen) {
    if (!screen) return;
    screen->setEdgesForExtendedLayout(UIRectEdgeNone);
    // A screen outside a tab bar or navigation controller skips that part.
    if (auto tabs = screen->tabBarController()) tabs->tabBar()->setTranslucent(false);
    if (auto navigation = screen->navigationController()) navigation->navigationBar()->setTranslucent(false);
}

void ZBNavigationController::setControllerBg(const UIViewRef& view, int type, bool showNavBar) {
    (void)type;
    if (!view) return;
    auto background = alloc<UIImageView>();
    background->initWithImage(UIImage::imageNamed("bg_start"));
    // The size is fixed at 320 x 568, whatever the view's size. For a view that begins 64 points
    // down the screen, y -64 lines the image up with the screen's top.
    background->setFrame(CGRectMake(0, showNavBar ? -64 : 0, 320, 568));
    // Index 0 puts the image behind the subviews already there, including an image from an earlier
    // call.
    view->insertSubviewAtIndex(background, 0);
}

void ZBNavigationController::setZBNavigationBgColor(const UIViewRef& view) {
    if (view) view->setBackgroundColor(zbRGB(245, 245, 245));
}
