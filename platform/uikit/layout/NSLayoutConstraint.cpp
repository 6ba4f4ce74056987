/*
 * Keeps one linear relation between two layout items, switches it on and off, and prints it for
 * logs. A constraint counts as active exactly while the view that holds it is alive, so activation
 * means finding a view that covers both items and adding the constraint there. Edits to a held
 * constraint take one of two routes: a new constant goes straight to the engine's record and asks
 * for a commit, while a new priority makes the engines re-read their trees.
 */
#include "platform/uikit/layout/NSLayoutConstraint.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Diagnostics.h"
#include "platform/uikit/layout/LayoutEngine.h"
#include "platform/uikit/layout/UILayoutGuide.h"
#include "platform/uikit/layout/solver/Expression.h"
#include "platform/uikit/view/UIView.h"
#include "platform/uikit/view/ViewCommit.h"

// Access by name goes through the same setters as direct calls, so the finite check, the clamping
// and the engine notices apply there too.
KELO_CLASS(NSLayoutConstraint) {
    cls.property("constant", &Self::constant, &Self::setConstant);
    cls.property("priority", &Self::priority, &Self::setPriority);
    cls.property("active", &Self::isActive, &Self::setActive);
    cls.property("identifier", &Self::identifier, &Self::setIdentifier);
}

namespace {

// NSLayoutAttributeBaseline has the same value as LastBaseline, so it needs no case of its own and
// prints as "baseline". The final "?" catches a number cast to the enum that matches no
// enumerator.
const char* attributeName(NSLayoutAttribute a) {
    switch (a) {
        case NSLayoutAttributeLeft: return "left";
        case NSLayoutAttributeRight: return "right";
        case NSLayoutAttributeTop: return "top";
        case NSLayoutAttributeBottom: return "bottom";
        case NSLayoutAttributeLeading: return "leading";
        case NSLayoutAttributeTrailing: return "trailing";
        case NSLayoutAttributeWidth: return "width";
        case NSLayoutAttributeHeight: return "height";
        case NSLayoutAttributeCenterX: return "centerX";
        case NSLayoutAttributeCenterY: return "centerY";
        case NSLayoutAttributeLastBaseline: return "baseline";
        case NSLayoutAttributeFirstBaseline: return "firstBaseline";
        case NSLayoutAttributeNotAnAttribute: return "notAnAttribute";
    }
    return "?";
}

// A guide stands in for its owning view, since only views hold constraints. Gives nullptr for a
// null item, a guide without an owner, or an object of another type.
UIView* anchorView(const id& item) {
    if (auto* view = dynamic_cast<UIView*>(item.get())) return view;
    if (auto* guide = dynamic_cast<UILayoutGuide*>(item.get())) return guide->owningView().get();
    return nullptr;
}

// The nearest view that both are in (either may be the other), or nullptr.
UIViewRef commonAncestor(UIView* a, UIView* b) {
    if (!a || !b) return nullptr;
    // Climbs from a, so the first view that also contains b is the nearest. With a in a card on a
    // page and b directly on the page, the card fails the test and the page is returned. Views in
    // separate trees run off the top and give nullptr.
    for (UIViewRef up = a->self<UIView>(); up; up = up->superview()) {
        if (b->isDescendantOfView(up.get())) return up;
    }
    return nullptr;
}

}  // namespace

NSLayoutConstraint::NSLayoutConstraint() = default;

NSLayoutConstraint::~NSLayoutConstraint() = default;

// The result starts inactive: nothing is held by a view or known to an engine until setActive or
// addConstraint.
NSLayoutConstraintRef NSLayoutConstraint::constraintWithItem(const id& item1, NSLayoutAttribute attribute1,
                                                             NSLayoutRelation relation, const id& item2,
                                                             NSLayoutAttribute attribute2, CGFloat multiplier,
                                                             CGFloat constant) {
    auto c = alloc<NSLayoutConstraint>();
    c->firstItem_ = item1;
    c->firstAttribute_ = attribute1;
    c->relation_ = relation;
    c->secondItem_ = item2;
    c->secondAttribute_ = attribute2;
    c->multiplier_ = multiplier;
    if (std::isfinite(constant)) {
        c->constant_ = constant;
    } else {
        platform::logProblem("NSLayoutConstraint: a constant that is not a finite number counts as 0");
    }
    return c;
}

void NSLayoutConstraint::setConstant(CGFloat constant) {
    if (!std::isfinite(constant)) {
        platform::logProblem("NSLayoutConstraint: a constant that is not a finite number is ignored");
        return;
    }
    if (constant == constant_) return;
    constant_ = constant;
    // The engine has a record only once it has taken the constraint in. Before that the stored
    // value is enough.
    if (engine_ && record_) engine_->constantChanged(*record_);
    if (!holder_.expired()) platform::requestViewCommit();
}

void NSLayoutConstraint::setPriority(UILayoutPriority priority) {
    // NaN has to go first, because clamp's comparisons are all false for it and would let it
    // through. After that 0 becomes 1 and 1200 becomes 1000.
    if (std::isnan(priority)) priority = UILayoutPriorityRequired;
    priority = std::clamp<UILayoutPriority>(priority, 1, UILayoutPriorityRequired);
    if (priority == priority_) return;
    priority_ = priority;
    if (!holder_.expired()) platform::layout::structureChanged();
}

bool NSLayoutConstraint::isActive() const { return !holder_.expired(); }

void NSLayoutConstraint::setActive(bool active) {
    if (active == isActive()) return;
    // Keeps this object alive through the call below, as the holder's reference may be the last
    // one.
    auto me = self<NSLayoutConstraint>();
    if (!active) {
        if (auto holder = holder_.lock()) holder->removeConstraint(me);
        return;
    }
    const id first = firstItem();
    const id second = secondItem();
    UIView* a = anchorView(first);
    UIViewRef target;
    // With one item, as in width == 100, the item's own view is the holder.
    if (a && !second) {
        target = a->self<UIView>();
    } else {
        target = commonAncestor(a, anchorView(second));
    }
    if (!target) {
        platform::logProblem("NSLayoutConstraint: cannot activate a constraint whose items share no view: " +
                             description());
        return;
    }
    target->addConstraint(me);
}

// Works one by one: a constraint that cannot be activated is logged and the rest still go on. Null
// entries are skipped.
void NSLayoutConstraint::activateConstraints(const std::vector<NSLayoutConstraintRef>& constraints) {
    for (const auto& c : constraints) {
        if (c) c->setActive(true);
    }
}

void NSLayoutConstraint::deactivateConstraints(const std::vector<NSLayoutConstraintRef>& constraints) {
    for (const auto& c : constraints) {
        if (c) c->setActive(false);
    }
}

std::string NSLayoutConstraint::nameOfItem(const NSObject* item) {
    if (!item) return "nil";
    std::string name = item->className();
    std::string tag;
    if (const auto* view = dynamic_cast<const UIView*>(item)) tag = view->accessibilityIdentifier();
    if (const auto* guide = dynamic_cast<const UILayoutGuide*>(item)) tag = guide->identifier();
    if (!tag.empty()) name += "(" + tag + ")";
    return name;
}

std::string NSLayoutConstraint::description() const {
    using platform::solver::formatNumber;
    const id first = firstItem();
    const id second = secondItem();
    std::string out = nameOfItem(first.get()) + "." + attributeName(firstAttribute_);
    switch (relation_) {
        case NSLayoutRelationLessThanOrEqual: out += " <= "; break;
        case NSLayoutRelationEqual: out += " == "; break;
        case NSLayoutRelationGreaterThanOrEqual: out += " >= "; break;
        default: out += " ?? "; break;
    }
    // A bare constant prints as "UIView.width == 100". With a second item, multiplier 2 and
    // constant -8 the tail reads "UIView.width * 2 - 8"; the sign comes from the separator, hence
    // fabs.
    if (secondAttribute_ == NSLayoutAttributeNotAnAttribute && !second) {
        out += formatNumber(constant_);
    } else {
        out += nameOfItem(second.get()) + "." + attributeName(secondAttribute_);
        if (multiplier_ != 1) out += " * " + formatNumber(multiplier_);
        if (constant_ != 0) out += (constant_ < 0 ? " - " : " + ") + formatNumber(std::fabs(constant_));
    }
    if (priority_ < UILayoutPriorityRequired) out += " @" + formatNumber(priority_);
    if (!identifier_.empty()) out += " [" + identifier_ + "]";
    return out;
}
