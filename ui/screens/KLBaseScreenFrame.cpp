/*
 * Wraps a loaded view in a root view with its own bar on top, and holds the back and bar-hiding
 * steps that base screens share. A screen calls install once its view is loaded, with
 * reanchorGuideConstraints before it where constraints name the layout guides. From then on the
 * frame holds the bar, the root and the content. firstLayout corrects the content's frame once,
 * when the root has its laid-out size, and setBarHidden places it again at each call.
 */
#include "ui/screens/KLBaseScreenFrame.h"

#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/layout/NSLayoutConstraint.h"
#include "platform/uikit/layout/UILayoutGuide.h"
#include "ui/media/UIImage+Size.h"

namespace KLBaseScreens {

// Matches the bottom guide only as first item and the top guide only as second. A constraint that
// names neither is left alone, and one that names both yields two replacements.
void reanchorGuideConstraints(UIViewController& screen, const UIViewRef& content, bool replaceAtOnce) {
    auto top = screen.topLayoutGuide();
    auto bottom = screen.bottomLayoutGuide();
    std::vector<NSLayoutConstraintRef> old;
    std::vector<NSLayoutConstraintRef> fresh;
    // A copy, because with replaceAtOnce the loop takes constraints off the content view and adds
    // others while it runs.
    const std::vector<NSLayoutConstraintRef> held = content->constraints();
    for (const auto& c : held) {
        std::vector<NSLayoutConstraintRef> made;
        // bottomGuide.top == view.bottom becomes content.bottom == view.bottom.
        if (c->firstItem() == bottom) {
            // The guide's own attribute is dropped: its top edge stands for the content's bottom,
            // so the other side's attribute serves for both sides.
            made.push_back(NSLayoutConstraint::constraintWithItem(content, c->secondAttribute(), c->relation(),
                                                                  c->secondItem(), c->secondAttribute(),
                                                                  c->multiplier(), c->constant()));
        }
        // view.top == topGuide.bottom + 10 becomes view.top == content.top + 10.
        if (c->secondItem() == top) {
            made.push_back(NSLayoutConstraint::constraintWithItem(c->firstItem(), c->firstAttribute(), c->relation(),
                                                                  content, c->firstAttribute(), c->multiplier(),
                                                                  c->constant()));
        }
        if (made.empty()) continue;
        if (replaceAtOnce) {
            c->setActive(false);
            content->addConstraints(made);
        } else {
            old.push_back(c);
            fresh.insert(fresh.end(), made.begin(), made.end());
        }
    }
    if (replaceAtOnce) return;
    content->removeConstraints(old);
    content->addConstraints(fresh);
}

void hideStackBar(UIViewController& screen, bool animated) {
    if (auto navigation = screen.navigationController(); navigation && !navigation->isNavigationBarHidden())
        navigation->setNavigationBarHidden(true, animated);
}

// When another screen is on top, for instance a container that holds this one, the plain pop
// removes that top screen.
void goBack(UIViewController& screen) {
    if (auto navigation = screen.navigationController()) {
        // The top screen leaves the user's way (it hears willGoBack), as by any other back.
        if (navigation->topViewController().get() == &screen) {
            navigation->goBackAnimated(true);
        } else {
            navigation->popViewControllerAnimated(true);
        }
    } else {
        screen.dismissViewControllerAnimated(true, nullptr);
    }
}

void Frame::install(UIViewController& screen, const UIViewRef& content) {
    content_ = content;
    // Read before the content is shrunk below: a view 667 high gives a root of 667 and a content
    // view of 602 starting at y = 65.
    const CGSize size = content->bounds().size;
    root_ = alloc<UIView>();
    root_->initWithFrame(CGRectMake(0, 0, size.width, size.height));
    root_->setClipsToBounds(true);

    bar_ = alloc<UINavigationBar>();
    const CGRect barFrame = CGRectMake(0, 0, size.width, kOwnBarHeight);
    bar_->initWithFrame(barFrame);
    bar_->setBackgroundImage(UIImage_Size::imageWithColorSize(UIColor::whiteColor(), barFrame.size), UIBarMetricsDefault);
    root_->addSubview(bar_);
    // The platform's hairline gives way to a lighter line of the app's.
    if (const UIViewRef& hairline = bar_->hairlineView()) {
        bar_->setShadowImage(UIImage_Size::imageWithColorSize(UIColor::clearColor(), CGSizeMake(1, 1)));
        auto line = alloc<UIView>();
        // The line takes over the hairline's frame and goes into the same parent, so both share
        // coordinates; the flexible top margin keeps it at the lower edge when the bar grows.
        line->initWithFrame(hairline->frame());
        line->setBackgroundColor(UIColor::colorWithRed(236 / 255.0, 236 / 255.0, 236 / 255.0, 1));
        line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
        if (auto parent = hairline->superview()) parent->addSubview(line);
    }
    bar_->pushNavigationItem(screen.navigationItem(), false);

    content_->setFrame(CGRectMake(0, kOwnBarHeight, size.width, size.height - kOwnBarHeight));
    // A screen resized after its first layout (a page of a container) keeps its content filling it.
    content_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    content_->setClipsToBounds(false);
    root_->addSubview(content_);
    screen.setView(root_);
    // The content was added after the bar and does not clip, so anything it draws above its own
    // frame would otherwise cover the bar.
    root_->bringSubviewToFront(bar_);
    // Only a direct parent counts: a page of a container starts with its bar hidden even if that
    // container sits in a navigation controller.
    if (!std::dynamic_pointer_cast<UINavigationController>(screen.parentViewController())) setBarHidden(screen, true);
    firstLayoutPending_ = true;
}

// Overwrites any frame setBarHidden gave before this pass. The flag is cleared so that later
// passes leave the content where setBarHidden put it.
void Frame::firstLayout() {
    if (!firstLayoutPending_ || !root_) return;
    firstLayoutPending_ = false;
    const bool barAway = bar_->isHidden() || bar_->alpha() == 0;
    const CGRect b = root_->bounds();
    const CGFloat top = barAway ? 0 : kOwnBarHeight;
    content_->setFrame(CGRectMake(0, top, b.size.width, b.size.height - top));
}

// With a root 667 high, a shown bar puts the content at 65 with height 602; a hidden one with a
// top guide of 20 puts it at 20 with height 647. Does nothing before install.
void Frame::setBarHidden(UIViewController& screen, bool hide) {
    if (!root_) return;
    bar_->setHidden(hide);
    const CGRect b = root_->bounds();
    const CGFloat top = hide ? screen.topLayoutGuide()->length() : kOwnBarHeight;
    content_->setFrame(CGRectMake(0, top, b.size.width, b.size.height - top));
}

}  // namespace KLBaseScreens
