/*
 * Keeps a set of child controllers and swaps their views under a segment control. setControllers
 * and a change of segment both end in showCurrentViewController; the former goes through
 * configSegments, which also writes the titles and brings selectedIndex_ into range. controllers_
 * keeps owning the children, so taking one off the screen does not destroy it. viewDidLoad has to
 * run before a child can show, since it creates the control the children are pinned to.
 */
#include "trip/lists/KLMyOrderSegmentController.h"

#include <algorithm>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "ui/KLSegementControl.h"

KELO_CLASS(KLMyOrderSegmentController) {}

void KLMyOrderSegmentController::initWithControlles(const std::vector<UIViewControllerRef>& controllers) {
    KLBaseController::init();
    // Only stored here; configSegments is what puts children on the screen.
    controllers_ = controllers;
}

void KLMyOrderSegmentController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto content = contentView();
    segmentControl_ = alloc<KLSegementControl>();
    segmentControl_->initWithFrame(CGRectMake(0, 0, content->bounds().size.width, kSegmentHeight));
    segmentControl_->setBackgroundColor(UIColor::whiteColor());
    segmentControl_->setFont(UIFont::systemFontOfSize(15));
    content->addSubview(segmentControl_);
    segmentControl_->addTarget(self<NSObject>(), SEL("segementChanged:", &KLMyOrderSegmentController::segementChanged),
                               UIControlEventValueChanged);
}

void KLMyOrderSegmentController::setControllers(const std::vector<UIViewControllerRef>& controllers) {
    controllers_ = controllers;
    configSegments();
}

void KLMyOrderSegmentController::configSegments() {
    std::vector<std::string> titles;
    for (const auto& child : controllers_) titles.push_back(!child->title().empty() ? child->title() : child->className());
    // An index past the children shows the last one; none shows only the control.
    selectedIndex_ = controllers_.empty() ? 0 : std::clamp<long>(selectedIndex_, 0, static_cast<long>(controllers_.size()) - 1);
    // Before the view has loaded there is no control: the index is still clamped and kept, for
    // example 5 with two children becomes 1, but nothing is drawn.
    if (segmentControl_) {
        segmentControl_->setTitles(titles);
        segmentControl_->setSelectedIndex(selectedIndex_);
    }
    if (!controllers_.empty()) showCurrentViewController(controllers_[static_cast<std::size_t>(selectedIndex_)]);
}

void KLMyOrderSegmentController::segementChanged(const std::shared_ptr<KLSegementControl>& control) {
    if (!control || controllers_.empty()) return;
    // Clamped again, because the control's index is used to address the vector: -1 would become 0.
    selectedIndex_ = std::clamp<long>(control->selectedIndex(), 0, static_cast<long>(controllers_.size()) - 1);
    showCurrentViewController(controllers_[static_cast<std::size_t>(selectedIndex_)]);
}

void KLMyOrderSegmentController::showCurrentViewController(const UIViewControllerRef& controller) {
    if (!segmentControl_) return;  // shown once the view has loaded
    auto content = contentView();
    for (const auto& child : controllers_) {
        auto childView = child->view();  // loads every child: each list asks for its first page now
        if (child == controller) {
            childView->setAlpha(1);
            // The parent and superview tests make a repeated call for the shown child harmless: it
            // is neither added nor pinned twice.
            if (child->parentViewController().get() != this) addChildViewController(child);
            if (childView->superview() != view()) {
                view()->addSubview(childView);
                // Leaving the tree drops the constraints to the control, so they are made anew
                // each time the child comes back.
                cb::remake(childView, [&](cb::Maker& m) {
                    m.top().equalTo(cb::attr(segmentControl_).bottom());
                    m.leading().trailing().bottom().equalTo(content);
                });
            }
        } else {
            childView->setAlpha(0);
            if (child->parentViewController()) child->removeFromParentViewController();
            childView->removeFromSuperview();
        }
    }
}
