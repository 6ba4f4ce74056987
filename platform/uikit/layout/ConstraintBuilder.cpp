/*
 * Turns chained layout descriptions into active NSLayoutConstraint objects. An entry point runs
 * the caller's block against a Maker, which collects Constraint descriptions, and building starts
 * only once the block has returned, so modifiers may be chained in different orders. Building
 * makes one layout constraint per attribute and keeps them in made_, through which later changes
 * to constants, priority or key reach the live objects. The view's layout state also holds weak
 * references to what was installed, and update, remake and uninstall rely on that record to find
 * or drop earlier constraints.
 */
#include "platform/uikit/layout/ConstraintBuilder.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/base/Diagnostics.h"
#include "platform/uikit/layout/LayoutEngine.h"
#include "platform/uikit/view/UIView.h"

namespace cb {

namespace {

bool isSize(NSLayoutAttribute a) { return a == NSLayoutAttributeWidth || a == NSLayoutAttributeHeight; }

// The builder's record of what it installed for a view.
std::vector<std::weak_ptr<NSLayoutConstraint>>* builderList(const id& item) {
    // Items that are not views, and null items, have no record. Callers must handle the null
    // result.
    auto* view = dynamic_cast<UIView*>(item.get());
    return view ? &view->layoutState().builderConstraints : nullptr;
}

void remember(const id& item, const NSLayoutConstraintRef& c) {
    auto* list = builderList(item);
    if (!list) return;
    // Expired and inactive entries are pruned on each call, so the list does not grow without
    // bound as constraints come and go.
    std::erase_if(*list, [](const auto& weak) {
        auto alive = weak.lock();
        return !alive || !alive->isActive();
    });
    for (const auto& weak : *list) {
        if (weak.lock() == c) return;
    }
    list->push_back(c);
}

bool sameRelation(const NSLayoutConstraint& a, const NSLayoutConstraint& b) {
    // Multiplier, constant and priority are left out of the comparison. The constant has to be,
    // since update looks for a constraint whose constant may differ from the new one.
    return a.firstItem() == b.firstItem() && a.firstAttribute() == b.firstAttribute() && a.relation() == b.relation() &&
           a.secondItem() == b.secondItem() && a.secondAttribute() == b.secondAttribute();
}

}  // namespace

// ---- Constraint ---------------------------------------------------------------------------------

Constraint::Constraint(std::weak_ptr<NSObject> item, NSLayoutAttribute attribute) : item_(std::move(item)) {
    attributes_.push_back(attribute);
}

Constraint& Constraint::with(NSLayoutAttribute attribute) {
    if (built_) {
        platform::logProblem("cb: attributes cannot be added to an installed constraint");
        return *this;
    }
    // Each attribute yields one layout constraint, so a repeated attribute is dropped to avoid a
    // duplicate.
    if (std::find(attributes_.begin(), attributes_.end(), attribute) == attributes_.end()) attributes_.push_back(attribute);
    return *this;
}

// Must come before building, because the items and relation are fixed when the layout constraint
// is created. The constants set here need no applyConstants call, as made_ is still empty at this
// point.
Constraint& Constraint::relate(NSLayoutRelation relation, const Target& target) {
    if (built_) {
        platform::logProblem("cb: the target of an installed constraint cannot change");
        return *this;
    }
    if (hasTarget_) platform::logProblem("cb: a second target replaces the first");
    hasTarget_ = true;
    relation_ = relation;
    // Value targets share the constant fields with the modifiers, so whichever is called last
    // wins: a target of 20 followed by offset(5) gives 5.
    target_ = target;
    // A value target sets the constants as the matching modifier would.
    switch (target.kind_) {
        case Target::Kind::Number:
            constantKind_ = ConstantKind::Offset;
            offset_ = target.number_;
            break;
        case Target::Kind::Size:
            constantKind_ = ConstantKind::SizeOffset;
            sizeOffset_ = target.size_;
            break;
        case Target::Kind::Point:
            constantKind_ = ConstantKind::CenterOffset;
            centerOffset_ = target.point_;
            break;
        case Target::Kind::Insets:
            constantKind_ = ConstantKind::Insets;
            insets_ = target.insets_;
            break;
        default: break;
    }
    return *this;
}

Constraint& Constraint::offset(CGFloat offset) {
    constantKind_ = ConstantKind::Offset;
    offset_ = offset;
    applyConstants();
    return *this;
}

Constraint& Constraint::insets(const UIEdgeInsets& insets) {
    constantKind_ = ConstantKind::Insets;
    insets_ = insets;
    applyConstants();
    return *this;
}

Constraint& Constraint::sizeOffset(CGSize offset) {
    constantKind_ = ConstantKind::SizeOffset;
    sizeOffset_ = offset;
    applyConstants();
    return *this;
}

Constraint& Constraint::centerOffset(CGPoint offset) {
    constantKind_ = ConstantKind::CenterOffset;
    centerOffset_ = offset;
    applyConstants();
    return *this;
}

// The multiplier is passed in when the layout constraint is created, so unlike the constants it is
// locked after building.
Constraint& Constraint::multipliedBy(CGFloat multiplier) {
    if (built_) {
        platform::logProblem("cb: the multiplier of an installed constraint cannot change");
        return *this;
    }
    if (!std::isfinite(multiplier)) {
        platform::logProblem("cb: a multiplier that is not a finite number is ignored");
        return *this;
    }
    multiplier_ = multiplier;
    return *this;
}

Constraint& Constraint::dividedBy(CGFloat divisor) {
    if (divisor == 0 || !std::isfinite(divisor)) {
        platform::logProblem("cb: dividing by zero or a non-finite number is ignored");
        return *this;
    }
    // Dividing by 4 stores 0.25. The call also applies the check for an installed constraint, and
    // rejects a quotient that overflows to infinity.
    return multipliedBy(1.0 / divisor);
}

Constraint& Constraint::priority(UILayoutPriority priority) {
    priority_ = priority;
    // Before building this loop has nothing to visit, and build applies the stored priority
    // instead.
    for (const auto& c : made_) c->setPriority(priority);
    return *this;
}

Constraint& Constraint::key(const std::string& key) {
    key_ = key;
    for (const auto& c : made_) c->setIdentifier(key);
    return *this;
}

// Picks the part of the current constant that belongs to one attribute, so a single description
// can cover several edges. An attribute the kind does not cover gets 0, for example a width under
// Insets.
CGFloat Constraint::constantFor(NSLayoutAttribute a) const {
    switch (constantKind_) {
        case ConstantKind::Offset: return offset_;
        case ConstantKind::Insets:
            switch (a) {
                case NSLayoutAttributeLeft:
                case NSLayoutAttributeLeading: return insets_.left;
                case NSLayoutAttributeTop: return insets_.top;
                case NSLayoutAttributeRight:
                // Insets point inward while coordinates grow to the right and down, so the far
                // edges are negated: a right inset of 10 gives -10, placing the edge 10 before the
                // target's.
                case NSLayoutAttributeTrailing: return -insets_.right;
                case NSLayoutAttributeBottom:
                case NSLayoutAttributeLastBaseline:
                case NSLayoutAttributeFirstBaseline: return -insets_.bottom;
                default: return 0;
            }
        case ConstantKind::SizeOffset:
            return a == NSLayoutAttributeWidth ? sizeOffset_.width : a == NSLayoutAttributeHeight ? sizeOffset_.height : 0;
        case ConstantKind::CenterOffset:
            return a == NSLayoutAttributeCenterX ? centerOffset_.x : a == NSLayoutAttributeCenterY ? centerOffset_.y : 0;
    }
    return 0;
}

void Constraint::applyConstants() {
    // Each layout constraint's own first attribute selects its constant, so after insets the left
    // and right constraints receive different values.
    for (const auto& c : made_) c->setConstant(constantFor(c->firstAttribute()));
}

void Constraint::build(bool update) {
    if (built_) return;
    // Set before the checks below, so a description that fails them is not built again. A later
    // install then finds made_ empty and does nothing.
    built_ = true;
    const id item = item_.lock();
    if (!item) return;
    if (!hasTarget_) {
        platform::logProblem("cb: a constraint without a target is ignored");
        return;
    }
    auto* view = dynamic_cast<UIView*>(item.get());
    for (NSLayoutAttribute a : attributes_) {
        id second;
        NSLayoutAttribute secondAttribute = NSLayoutAttributeNotAnAttribute;
        switch (target_.kind_) {
            case Target::Kind::Item:
                second = target_.item_.lock();
                secondAttribute = a;
                if (!second) {
                    platform::logProblem("cb: the target view is gone; the constraint is ignored");
                    // Skips this attribute only; constraints already made for earlier attributes
                    // stay.
                    continue;
                }
                break;
            case Target::Kind::Attribute:
                second = target_.item_.lock();
                secondAttribute = target_.attribute_;
                if (!second) {
                    platform::logProblem("cb: the target view is gone; the constraint is ignored");
                    continue;
                }
                break;
            default:
                // A size equals the value; a position is counted from the superview's.
                if (!isSize(a) || target_.kind_ == Target::Kind::Superview) {
                    second = view ? std::static_pointer_cast<NSObject>(view->superview()) : nullptr;
                    secondAttribute = a;
                    if (!second) {
                        platform::logProblem("cb: a relation to the superview needs a superview; ignored");
                        continue;
                    }
                }
                break;
        }
        auto made = NSLayoutConstraint::constraintWithItem(item, a, relation_, second, secondAttribute, multiplier_,
                                                           constantFor(a));
        made->setPriority(priority_);
        if (!key_.empty()) made->setIdentifier(key_);
        if (update) {
            if (auto* list = builderList(item)) {
                NSLayoutConstraintRef existing;
                for (const auto& weak : *list) {
                    auto c = weak.lock();
                    // There is no early exit, so the last match in the record is the one reused.
                    if (c && c->isActive() && sameRelation(*c, *made)) existing = c;
                }
                if (existing) {
                    existing->setConstant(made->constant());
                    // The existing constraint takes the place of the new one, which is never
                    // activated. Keeping it in made_ lets later offset or uninstall calls on this
                    // description act on it.
                    made_.push_back(existing);
                    continue;
                }
            }
        }
        made->setActive(true);
        // Only a constraint that reports itself active is recorded, since the record stands for
        // what is in force.
        if (made->isActive()) remember(item, made);
        made_.push_back(made);
    }
}

// The first call builds; later calls reactivate the same objects, with whatever constants were set
// in between.
void Constraint::install() {
    if (!built_) {
        build(false);
        return;
    }
    const id item = item_.lock();
    // Uninstalling removed these from the view's record, so they are entered again. remember skips
    // those still listed.
    for (const auto& c : made_) {
        c->setActive(true);
        if (c->isActive()) remember(item, c);
    }
}

void Constraint::uninstall() {
    // made_ keeps its strong references, which is what allows install to bring the same
    // constraints back.
    for (const auto& c : made_) c->setActive(false);
    if (auto* list = builderList(item_.lock())) {
        std::erase_if(*list, [&](const auto& weak) {
            auto alive = weak.lock();
            return !alive || std::find(made_.begin(), made_.end(), alive) != made_.end();
        });
    }
}

bool Constraint::isInstalled() const {
    // all_of is true for an empty range, so the emptiness check keeps an unbuilt or failed
    // description from counting as installed.
    return !made_.empty() && std::all_of(made_.begin(), made_.end(), [](const auto& c) { return c->isActive(); });
}

// ---- Maker --------------------------------------------------------------------------------------

Maker::Maker(const std::shared_ptr<UIView>& view) : view_(view) {}

Constraint& Maker::add(std::initializer_list<NSLayoutAttribute> attributes) {
    auto it = attributes.begin();
    // The first attribute is read unconditionally, so the list must not be empty.
    auto c = std::make_shared<Constraint>(std::weak_ptr<NSObject>(view_.lock()), *it);
    for (++it; it != attributes.end(); ++it) c->with(*it);
    constraints_.push_back(c);
    // The reference stays valid as constraints_ grows, because the vector holds shared pointers
    // and not the objects themselves.
    return *c;
}

std::vector<ConstraintRef> Maker::install(bool update) {
    for (const auto& c : constraints_) c->build(update);
    return constraints_;
}

// ---- Entry points -------------------------------------------------------------------------------

namespace {

std::vector<ConstraintRef> run(const std::shared_ptr<UIView>& view, const std::function<void(Maker&)>& block,
                               bool update) {
    if (!view || !block) return {};
    // Otherwise the constraints derived from the view's autoresizing mask would compete with the
    // ones built here.
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    Maker maker(view);
    block(maker);
    return maker.install(update);
}

}  // namespace

std::vector<ConstraintRef> make(const std::shared_ptr<UIView>& view, const std::function<void(Maker&)>& block) {
    return run(view, block, false);
}

std::vector<ConstraintRef> update(const std::shared_ptr<UIView>& view, const std::function<void(Maker&)>& block) {
    return run(view, block, true);
}

std::vector<ConstraintRef> remake(const std::shared_ptr<UIView>& view, const std::function<void(Maker&)>& block) {
    if (!view) return {};
    // Works on a returned copy holding strong references, so deactivation cannot disturb the
    // iteration. Only constraints in the builder's record are removed; those made elsewhere stay
    // active. This happens before the block is checked, so an empty block still clears the old
    // constraints.
    for (const auto& c : installedConstraints(view)) c->setActive(false);
    view->layoutState().builderConstraints.clear();
    return run(view, block, false);
}

std::vector<NSLayoutConstraintRef> installedConstraints(const std::shared_ptr<UIView>& view) {
    std::vector<NSLayoutConstraintRef> out;
    // A view without layout state has no record, so the result is empty.
    if (!view || !view->layoutStateIfAny()) return out;
    for (const auto& weak : view->layoutStateIfAny()->builderConstraints) {
        auto c = weak.lock();
        if (c && c->isActive()) out.push_back(c);
    }
    return out;
}

}  // namespace cb
