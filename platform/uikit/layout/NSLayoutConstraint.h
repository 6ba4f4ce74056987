#pragma once
// One linear relation between two layout attributes:
//
//     firstItem.firstAttribute  relation  secondItem.secondAttribute * multiplier + constant
//
// Items are views or layout guides, held weakly (a constraint never keeps a view alive). A
// constraint takes effect while it is active, that is held by a view (UIView::addConstraint,
// or setActive / activateConstraints, which pick the nearest common ancestor of the items).
// The layout engine of the tree solves the active constraints before each layout pass.
//
// Positions compare in the coordinates of the items' nearest common ancestor, in which that
// ancestor's own left and top are 0 (so `centerX == superview.centerX * 0.5` puts a view at a
// quarter of its superview's width). Sizes may relate across axes (width == height * 2);
// positions may not, and a position cannot equal a plain number (no second item): such
// constraints are reported and take no part. The constant and the priority can change at any
// time; a constant change is a cheap update of the engine.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/uikit/layout/LayoutTypes.h"

class NSLayoutConstraint;
using NSLayoutConstraintRef = std::shared_ptr<NSLayoutConstraint>;
class UIView;

namespace platform::layout {
class Engine;
struct ConstraintRecord;
}  // namespace platform::layout

class NSLayoutConstraint : public NSObject {
public:
    NSLayoutConstraint();
    ~NSLayoutConstraint() override;

    // item1 may not be nil; item2 is nil (with NotAnAttribute) for a plain number.
    static NSLayoutConstraintRef constraintWithItem(const id& item1, NSLayoutAttribute attribute1,
                                                    NSLayoutRelation relation, const id& item2,
                                                    NSLayoutAttribute attribute2, CGFloat multiplier,
                                                    CGFloat constant);

    // nullptr once the item is gone.
    id firstItem() const { return firstItem_.lock(); }
    NSLayoutAttribute firstAttribute() const { return firstAttribute_; }
    id secondItem() const { return secondItem_.lock(); }
    NSLayoutAttribute secondAttribute() const { return secondAttribute_; }
    NSLayoutRelation relation() const { return relation_; }
    CGFloat multiplier() const { return multiplier_; }

    CGFloat constant() const { return constant_; }
    // Non-finite values are refused (reported).
    void setConstant(CGFloat constant);

    // Clamped to 1...1000; UILayoutPriorityRequired by default.
    UILayoutPriority priority() const { return priority_; }
    void setPriority(UILayoutPriority priority);

    // Held by a view. Activating installs it on the items' nearest common ancestor (the item
    // itself for a plain number); items without one (not in one tree) are reported and the
    // constraint stays inactive. Deactivating removes it from the view holding it.
    bool isActive() const;
    void setActive(bool active);
    static void activateConstraints(const std::vector<NSLayoutConstraintRef>& constraints);
    static void deactivateConstraints(const std::vector<NSLayoutConstraintRef>& constraints);

    // The view holding the constraint, or nullptr.
    std::shared_ptr<UIView> holder() const { return holder_.lock(); }

    const std::string& identifier() const { return identifier_; }
    void setIdentifier(const std::string& identifier) { identifier_ = identifier; }

    // "UILabel(title).left == UIView.left + 15 @750 [identifier]".
    std::string description() const override;

    // The view or guide's name in descriptions: its class, with the accessibility identifier
    // or the guide's identifier in parentheses when it has one.
    static std::string nameOfItem(const NSObject* item);

private:
    friend class UIView;
    friend class platform::layout::Engine;

    std::weak_ptr<NSObject> firstItem_;
    std::weak_ptr<NSObject> secondItem_;
    NSLayoutAttribute firstAttribute_ = NSLayoutAttributeNotAnAttribute;
    NSLayoutAttribute secondAttribute_ = NSLayoutAttributeNotAnAttribute;
    NSLayoutRelation relation_ = NSLayoutRelationEqual;
    CGFloat multiplier_ = 1;
    CGFloat constant_ = 0;
    UILayoutPriority priority_ = UILayoutPriorityRequired;
    std::string identifier_;
    std::weak_ptr<UIView> holder_;
    // The engine solving it (not a fitting pass) and its entry there.
    platform::layout::Engine* engine_ = nullptr;
    platform::layout::ConstraintRecord* record_ = nullptr;
    bool invalidReported_ = false;
};

namespace platform {

// What the layout engines report: constraints that could not hold together. The one that
// was broken (left out of the solution) comes with all of the set, in the order they were
// added. Counted, so tests can assert that a screen lays out without conflicts.
struct LayoutConflict {
    std::string broken;
    std::vector<std::string> conflicting;
    // The broken one when it is a constraint object (not one the engine made itself, such as
    // a view's frame or content size).
    NSLayoutConstraintRef brokenConstraint;
};
std::size_t layoutConflictCount();
// Runs for every conflict, after the diagnostic is logged; an empty function removes it.
void setLayoutConflictHandler(std::function<void(const LayoutConflict&)> handler);

// Constraints that cannot take part (a position equal to a number, attributes of different
// axes, items not in one tree, ...): reported once per constraint and counted.
std::size_t invalidLayoutConstraintCount();

}  // namespace platform
