// The constraint-based layout members of UIView.

#include <algorithm>
#include <cmath>

#include "platform/uikit/layout/LayoutEngine.h"
#include "platform/uikit/layout/NSLayoutConstraint.h"
#include "platform/uikit/layout/UILayoutGuide.h"
#include "platform/uikit/view/UIView.h"
#include "platform/uikit/view/ViewCommit.h"

namespace {

// Returned by reference when a view has no layout state, so that reading constraints() or
// layoutGuides() never creates one.
const std::vector<NSLayoutConstraintRef> kNoConstraints;
const std::vector<std::shared_ptr<UILayoutGuide>> kNoGuides;

// Index into the two-element hugging and compression arrays: 0 horizontal, 1 vertical.
int axisIndex(UILayoutConstraintAxis axis) { return axis == UILayoutConstraintAxisVertical ? 1 : 0; }

UILayoutPriority clampPriority(UILayoutPriority priority) {
    // std::clamp would pass NaN through, and as NaN never equals itself, the setters' check for an
    // unchanged value would fail on every call.
    if (std::isnan(priority)) return UILayoutPriorityRequired;
    return std::clamp<UILayoutPriority>(priority, 1, UILayoutPriorityRequired);
}

}  // namespace

// Created on the first write. Until then the const getters answer with their own defaults, so
// views that never touch layout carry no state.
platform::layout::ViewLayoutState& UIView::layoutState() {
    if (!layoutState_) layoutState_ = std::make_shared<platform::layout::ViewLayoutState>();
    return *layoutState_;
}

void UIView::layoutSubviews() { platform::layout::layoutSubviewsOf(*this); }

void UIView::addConstraint(const NSLayoutConstraintRef& constraint) {
    if (!constraint) return;
    auto me = self<UIView>();
    // A constraint has at most one holder: adding it to a second view takes it from the first, and
    // adding it again to the same view does nothing, so the list holds no duplicates.
    if (auto holder = constraint->holder_.lock()) {
        if (holder.get() == this) return;
        holder->removeConstraint(constraint);
    }
    layoutState().constraints.push_back(constraint);
    constraint->holder_ = me;
    platform::layout::structureChanged();
}

void UIView::addConstraints(const std::vector<NSLayoutConstraintRef>& constraints) {
    for (const auto& c : constraints) addConstraint(c);
}

// Looks only in this view's own list; a constraint held by another view stays there with its
// holder intact.
void UIView::removeConstraint(const NSLayoutConstraintRef& constraint) {
    if (!constraint || !layoutState_) return;
    auto& list = layoutState_->constraints;
    auto it = std::find(list.begin(), list.end(), constraint);
    if (it == list.end()) return;
    list.erase(it);
    constraint->holder_.reset();
    platform::layout::structureChanged();
}

void UIView::removeConstraints(const std::vector<NSLayoutConstraintRef>& constraints) {
    // A copy: the argument is often constraints() itself.
    const auto doomed = constraints;
    for (const auto& c : doomed) removeConstraint(c);
}

const std::vector<NSLayoutConstraintRef>& UIView::constraints() const {
    return layoutState_ ? layoutState_->constraints : kNoConstraints;
}

bool UIView::translatesAutoresizingMaskIntoConstraints() const {
    return !layoutState_ || layoutState_->translatesAutoresizingMask;
}

void UIView::setTranslatesAutoresizingMaskIntoConstraints(bool on) {
    // Compared through the getter, so that setting the default on a view without state allocates
    // nothing.
    if (on == translatesAutoresizingMaskIntoConstraints()) return;
    layoutState().translatesAutoresizingMask = on;
    platform::layout::structureChanged();
}

UILayoutPriority UIView::contentHuggingPriorityForAxis(UILayoutConstraintAxis axis) const {
    return layoutState_ ? layoutState_->hugging[axisIndex(axis)] : UILayoutPriorityDefaultLow;
}

void UIView::setContentHuggingPriorityForAxis(UILayoutPriority priority, UILayoutConstraintAxis axis) {
    priority = clampPriority(priority);
    if (priority == contentHuggingPriorityForAxis(axis)) return;
    layoutState().hugging[axisIndex(axis)] = priority;
    // The write above has created layoutState_, so it can be dereferenced here. A priority change
    // goes to the engine as an update of this view's record, not as a structure change; a view in
    // no engine only stores it.
    if (auto* engine = layoutState_->memberOf) engine->intrinsicChanged(*layoutState_->record);
    platform::requestViewCommit();
}

UILayoutPriority UIView::contentCompressionResistancePriorityForAxis(UILayoutConstraintAxis axis) const {
    return layoutState_ ? layoutState_->compression[axisIndex(axis)] : UILayoutPriorityDefaultHigh;
}

void UIView::setContentCompressionResistancePriorityForAxis(UILayoutPriority priority, UILayoutConstraintAxis axis) {
    // Clamped before comparing, so that a request for 0 on an axis already at 1 is seen as no
    // change.
    priority = clampPriority(priority);
    if (priority == contentCompressionResistancePriorityForAxis(axis)) return;
    layoutState().compression[axisIndex(axis)] = priority;
    if (auto* engine = layoutState_->memberOf) engine->intrinsicChanged(*layoutState_->record);
    platform::requestViewCommit();
}

CGSize UIView::systemLayoutSizeFittingSize(CGSize target) {
    return systemLayoutSizeFittingSize(target, UILayoutPriorityFittingSizeLevel, UILayoutPriorityFittingSizeLevel);
}

CGSize UIView::systemLayoutSizeFittingSize(CGSize target, UILayoutPriority horizontalFittingPriority,
                                           UILayoutPriority verticalFittingPriority) {
    // Out-of-range priorities are pulled into range first: 0 becomes 1, and 1200 becomes 1000.
    return platform::layout::fittingSize(*this, target, clampPriority(horizontalFittingPriority),
                                         clampPriority(verticalFittingPriority));
}

void UIView::addLayoutGuide(const std::shared_ptr<UILayoutGuide>& guide) {
    if (!guide) return;
    auto owner = guide->owningView();
    if (owner.get() == this) return;
    // A guide has one owner. Moving it goes through removal, which also drops the constraints
    // naming it, so these have to be added again afterwards. Removal comes first because it resets
    // owningView_, which is set to this view below.
    if (owner) owner->removeLayoutGuide(guide);
    layoutState().guides.push_back(guide);
    guide->owningView_ = self<UIView>();
    platform::layout::structureChanged();
}

void UIView::removeLayoutGuide(const std::shared_ptr<UILayoutGuide>& guide) {
    if (!guide || !layoutState_) return;
    auto& list = layoutState_->guides;
    auto it = std::find(list.begin(), list.end(), guide);
    // A guide this view does not own leaves its owner and the constraints naming it untouched.
    if (it == list.end()) return;
    list.erase(it);
    guide->owningView_.reset();
    // Constraints naming the guide go with it.
    platform::layout::removeConstraintsAbove(this, [&](NSObject* item) { return item == guide.get(); });
    platform::layout::structureChanged();
}

const std::vector<std::shared_ptr<UILayoutGuide>>& UIView::layoutGuides() const {
    return layoutState_ ? layoutState_->guides : kNoGuides;
}
