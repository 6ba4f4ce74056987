/*
 * Keeps a main list and a sliding side panel together as parent and child controllers.
 * setSubPicker parks a panel beyond the right edge and attaches the pan; after that, showing,
 * hiding and the end of a drag all go through slide(), while a drag in progress sets the frame
 * directly. The showing flag is written when a slide completes, or reset when a panel is
 * installed, and the show and hide calls consult it first. The list must exist before a deriving
 * screen uses it, so this viewDidLoad runs first.
 */
#include "ui/controls/KLSidePanableMainPicker.h"

#include <algorithm>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UIPanGestureRecognizer.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLSidePanableMainPicker) {}
KELO_CLASS(KLSidePanablePickerCell) {}

void KLSidePanableMainPicker::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto content = contentView();
    tableView_ = alloc<UITableView>();
    tableView_->initWithFrameStyle(content->bounds(), UITableViewStylePlain);
    content->addSubview(tableView_);
}

// For a content width of 320 this gives x 320 and width 137.1. Multiplying before dividing keeps
// the arithmetic in CGFloat; 3 / 7 on its own would be integer division and give 0.
CGRect KLSidePanableMainPicker::hiddenFrame() {
    const CGRect area = contentView()->bounds();
    return CGRectMake(area.size.width, 0, area.size.width * 3 / 7, area.size.height);
}

// At width 320 this is 182.9, and adding the panel's 137.1 ends exactly at the right edge. The 4/7
// here and the 3/7 in hiddenFrame must keep adding up to one.
CGFloat KLSidePanableMainPicker::shownX() { return contentView()->bounds().size.width * 4 / 7; }

// A null panel is ignored and leaves the present one installed. The old panel loses its pan, its
// parent and its link to this screen before the new one is stored.
void KLSidePanableMainPicker::setSubPicker(const std::shared_ptr<KLSidePanableSubPicker>& subPicker) {
    if (!subPicker) return;
    if (subPicker_) {
        if (pan_) {
            pan_->removeTarget(this, SEL());
            if (auto view = pan_->view()) view->removeGestureRecognizer(pan_);
        }
        subPicker_->willMoveToParentViewController(nullptr);
        subPicker_->removeFromParentViewController();
        subPicker_->view()->removeFromSuperview();
        subPicker_->setMainPicker(nullptr);
        subPicker_.reset();
    }
    subPicker_ = subPicker;
    subPicker_->setMainPicker(std::dynamic_pointer_cast<UITableViewDelegate>(self<UIViewController>()));
    // The panel's first view use: it builds its list now and takes this screen as its delegate.
    subPicker_->view()->setFrame(hiddenFrame());
    addChildViewController(subPicker_);
    contentView()->addSubview(subPicker_->view());
    subPicker_->didMoveToParentViewController(self<UIViewController>());
    // The new panel was placed hidden without a slide, so no completion will set the flag for it.
    isSidePickerShowing_ = false;
    pan_ = alloc<UIPanGestureRecognizer>();
    pan_->initWithTarget(self<NSObject>(), SEL("panSidePickerHandler:", &KLSidePanableMainPicker::panSidePickerHandler));
    // Holds touches back from the panel's views while the pan may still be recognized, so a drag
    // does not also begin as a touch on a row.
    pan_->setDelaysTouchesBegan(true);
    subPicker_->view()->addGestureRecognizer(pan_);
}

// The panel is captured strongly and lives through its slide; the screen is captured weakly, so a
// slide neither keeps it alive nor touches it once it is gone.
void KLSidePanableMainPicker::slide(const CGRect& frame, double duration, bool showing) {
    if (!subPicker_) return;
    auto panel = subPicker_->view();
    std::weak_ptr<KLSidePanableMainPicker> weak = weakSelf<KLSidePanableMainPicker>();
    UIView::animateWithDuration(
        duration, [panel, frame] { panel->setFrame(frame); },
        [weak, showing](bool) {
            if (auto me = weak.lock()) me->isSidePickerShowing_ = showing;
        });
}

// The flag is still false while the panel slides in, so a second show then just heads for the same
// frame, and a hide has no effect until the slide ends.
void KLSidePanableMainPicker::showSubPickerAnimated(bool animated) {
    if (isSidePickerShowing_ || !subPicker_) return;
    CGRect frame = subPicker_->view()->frame();
    frame.origin = CGPointMake(shownX(), 0);
    slide(frame, animated ? kSlideDuration : 0, true);
}

void KLSidePanableMainPicker::hideSubPickerAnimated(bool animated) {
    if (!isSidePickerShowing_) return;
    slide(hiddenFrame(), animated ? kSlideDuration : 0, false);
}

void KLSidePanableMainPicker::reloadSubPicker() {
    if (subPicker_ && subPicker_->tableView()) subPicker_->tableView()->reloadData();
}

void KLSidePanableMainPicker::panSidePickerHandler(std::shared_ptr<UIPanGestureRecognizer> recognizer) {
    if (!recognizer || !subPicker_) return;
    auto panel = subPicker_->view();
    const CGFloat shown = shownX();
    switch (recognizer->state()) {
        case UIGestureRecognizerStateChanged: {
            CGRect frame = panel->frame();
            if (frame.origin.x >= shown) {
                frame.origin.x = std::max(shown, frame.origin.x + recognizer->translationInView(panel).x);
                panel->setFrame(frame);
                // Zeroing makes each translation a step since the last event. Without it, a finger
                // at 10 and then 20 points would move the panel 30.
                recognizer->setTranslationInView(CGPointZero, panel);
            }
            break;
        }
        case UIGestureRecognizerStateEnded: {
            CGRect frame = panel->frame();
            // Only a strictly rightward velocity hides the panel; a finger at rest gives 0 and
            // brings it back.
            const bool away = recognizer->velocityInView(panel).x > 0;
            frame.origin.x = away ? contentView()->bounds().size.width : shown;
            slide(frame, kSlideDuration, !away);
            break;
        }
        default:
            break;
    }
}

void KLSidePanablePickerCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    UITableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    setBackgroundColor(UIColor::clearColor());
}

// Both branches set both colours, so a cell that is deselected loses all trace of the choice. They
// go on after the base call and change at once, whatever `animated` says.
void KLSidePanablePickerCell::setSelected(bool selected, bool animated) {
    UITableViewCell::setSelected(selected, animated);
    contentView()->setBackgroundColor(selected ? KLPalette::accent() : UIColor::whiteColor());
    textLabel()->setTextColor(selected ? UIColor::whiteColor() : KLPalette::textSecondary());
}
