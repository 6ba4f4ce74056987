#pragma once
// The constraint builder: constraints written as sentences about one view.
//
//     cb::make(avatar, [&](cb::Maker& m) {
//         m.left().top().equalToSuperview().offset(15);  // left and top, 15 inside the cell
//         m.size().equalTo(CGSizeMake(40, 40));
//     });
//     cb::make(title, [&](cb::Maker& m) {
//         m.left().equalTo(cb::attr(avatar).right()).offset(10);
//         m.centerY().equalTo(avatar);
//         m.right().lessThanOrEqualTo(cell).offset(-15);
//     });
//     cb::ConstraintRef height;
//     cb::make(panel, [&](cb::Maker& m) {
//         m.edges().equalTo(superview).insets(UIEdgeInsetsMake(10, 10, 10, 10)).priorityHigh();
//         height = m.height().equalTo(0);                  // kept to change later
//     });
//     height->setOffset(120);                              // a cheap constant change
//
// Each maker attribute (left, ..., baseline, or the groups edges, size, center; attributes
// chain: m.left().right()) relates to a target:
// - a view or guide: the same attribute of it (equalToSuperview: of the view's superview);
// - an attribute of one: cb::attr(view).bottom();
// - a number, size, point or insets: a size attribute equals it; a position is counted from
//   the same attribute of the view's superview (m.left().equalTo(15) is 15 inside it);
// and is adjusted by offset (added to each constant), insets / inset (left and top add, right
// and bottom subtract), sizeOffset, centerOffset, multipliedBy / dividedBy, and a priority (the
// last constant modifier wins). The constraints are installed on the nearest common ancestor
// of their items when the block returns; the view stops translating its autoresizing mask.
//
// make adds; update gives an installed constraint of the builder with the same first item and
// attribute, relation and second item and attribute the new constant and adds the others;
// remake uninstalls every constraint the builder installed for the view, then adds.

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/graphics/UIGeometry.h"
#include "platform/uikit/layout/NSLayoutConstraint.h"
#include "platform/uikit/layout/UILayoutGuide.h"

namespace cb {

class Constraint;
using ConstraintRef = std::shared_ptr<Constraint>;

// One attribute of a view or guide, as a target.
struct ViewAttribute {
    std::weak_ptr<NSObject> item;
    NSLayoutAttribute attribute = NSLayoutAttributeNotAnAttribute;
};

// The attributes of an item: cb::attr(view).right().
class ItemAttributes {
public:
    explicit ItemAttributes(id item) : item_(std::move(item)) {}
    ViewAttribute left() const { return at(NSLayoutAttributeLeft); }
    ViewAttribute right() const { return at(NSLayoutAttributeRight); }
    ViewAttribute top() const { return at(NSLayoutAttributeTop); }
    ViewAttribute bottom() const { return at(NSLayoutAttributeBottom); }
    ViewAttribute leading() const { return at(NSLayoutAttributeLeading); }
    ViewAttribute trailing() const { return at(NSLayoutAttributeTrailing); }
    ViewAttribute width() const { return at(NSLayoutAttributeWidth); }
    ViewAttribute height() const { return at(NSLayoutAttributeHeight); }
    ViewAttribute centerX() const { return at(NSLayoutAttributeCenterX); }
    ViewAttribute centerY() const { return at(NSLayoutAttributeCenterY); }
    ViewAttribute baseline() const { return at(NSLayoutAttributeBaseline); }

private:
    ViewAttribute at(NSLayoutAttribute attribute) const { return {item_, attribute}; }
    id item_;
};

template <class T>
    requires std::derived_from<T, UIView> || std::derived_from<T, UILayoutGuide>
ItemAttributes attr(const std::shared_ptr<T>& item) {
    return ItemAttributes(item);
}

// What a maker attribute relates to (built implicitly from each kind).
class Target {
public:
    enum class Kind { Item, Attribute, Number, Size, Point, Insets, Superview };

    template <class T>
        requires std::derived_from<T, UIView> || std::derived_from<T, UILayoutGuide>
    Target(const std::shared_ptr<T>& item) : kind_(Kind::Item), item_(std::shared_ptr<NSObject>(item)) {}  // NOLINT
    Target(const ViewAttribute& attribute)  // NOLINT: implicit
        : kind_(Kind::Attribute), item_(attribute.item), attribute_(attribute.attribute) {}
    template <class N>
        requires std::is_arithmetic_v<N>
    Target(N number) : kind_(Kind::Number), number_(static_cast<CGFloat>(number)) {}  // NOLINT
    Target(CGSize size) : kind_(Kind::Size), size_(size) {}                          // NOLINT
    Target(CGPoint point) : kind_(Kind::Point), point_(point) {}                     // NOLINT
    Target(const UIEdgeInsets& insets) : kind_(Kind::Insets), insets_(insets) {}     // NOLINT
    static Target superview() {
        Target t(0);
        t.kind_ = Kind::Superview;
        return t;
    }

private:
    friend class Constraint;
    Kind kind_;
    std::weak_ptr<NSObject> item_;
    NSLayoutAttribute attribute_ = NSLayoutAttributeNotAnAttribute;
    CGFloat number_ = 0;
    CGSize size_{};
    CGPoint point_{};
    UIEdgeInsets insets_{};
};

// One described relation for one or more attributes of a view; after the block it is the
// handle of the constraints installed for it.
class Constraint : public std::enable_shared_from_this<Constraint> {
public:
    Constraint(std::weak_ptr<NSObject> item, NSLayoutAttribute attribute);

    // More attributes with the same target.
    Constraint& left() { return with(NSLayoutAttributeLeft); }
    Constraint& right() { return with(NSLayoutAttributeRight); }
    Constraint& top() { return with(NSLayoutAttributeTop); }
    Constraint& bottom() { return with(NSLayoutAttributeBottom); }
    Constraint& leading() { return with(NSLayoutAttributeLeading); }
    Constraint& trailing() { return with(NSLayoutAttributeTrailing); }
    Constraint& width() { return with(NSLayoutAttributeWidth); }
    Constraint& height() { return with(NSLayoutAttributeHeight); }
    Constraint& centerX() { return with(NSLayoutAttributeCenterX); }
    Constraint& centerY() { return with(NSLayoutAttributeCenterY); }
    Constraint& baseline() { return with(NSLayoutAttributeBaseline); }

    Constraint& equalTo(const Target& target) { return relate(NSLayoutRelationEqual, target); }
    Constraint& greaterThanOrEqualTo(const Target& target) { return relate(NSLayoutRelationGreaterThanOrEqual, target); }
    Constraint& lessThanOrEqualTo(const Target& target) { return relate(NSLayoutRelationLessThanOrEqual, target); }
    // The same attribute of the view's superview.
    Constraint& equalToSuperview() { return relate(NSLayoutRelationEqual, Target::superview()); }
    Constraint& greaterThanOrEqualToSuperview() { return relate(NSLayoutRelationGreaterThanOrEqual, Target::superview()); }
    Constraint& lessThanOrEqualToSuperview() { return relate(NSLayoutRelationLessThanOrEqual, Target::superview()); }

    // Constant modifiers; on an installed constraint they change its constants in place.
    Constraint& offset(CGFloat offset);
    Constraint& insets(const UIEdgeInsets& insets);
    // The same inset on every side.
    Constraint& inset(CGFloat inset) { return insets(UIEdgeInsets{inset, inset, inset, inset}); }
    Constraint& sizeOffset(CGSize offset);
    Constraint& centerOffset(CGPoint offset);
    // Before installation only (a multiplier is fixed once installed).
    Constraint& multipliedBy(CGFloat multiplier);
    Constraint& dividedBy(CGFloat divisor);
    Constraint& priority(UILayoutPriority priority);
    Constraint& priorityLow() { return priority(UILayoutPriorityDefaultLow); }
    Constraint& priorityMedium() { return priority(500); }
    Constraint& priorityHigh() { return priority(UILayoutPriorityDefaultHigh); }
    // The identifier of the layout constraints made (for diagnostics).
    Constraint& key(const std::string& key);

    // The same, by name, for handles kept after the block.
    void setOffset(CGFloat value) { offset(value); }
    void setInsets(const UIEdgeInsets& value) { insets(value); }
    void setSizeOffset(CGSize value) { sizeOffset(value); }
    void setCenterOffset(CGPoint value) { centerOffset(value); }

    // Installs (again) or uninstalls the layout constraints made for it.
    void install();
    void uninstall();
    bool isInstalled() const;
    const std::vector<NSLayoutConstraintRef>& layoutConstraints() const { return made_; }

    operator ConstraintRef() { return shared_from_this(); }  // NOLINT: keeps a handle

private:
    friend class Maker;
    enum class ConstantKind { Offset, Insets, SizeOffset, CenterOffset };

    Constraint& with(NSLayoutAttribute attribute);
    Constraint& relate(NSLayoutRelation relation, const Target& target);
    CGFloat constantFor(NSLayoutAttribute attribute) const;
    void applyConstants();
    // Makes (or with `update`, finds and changes) the layout constraints.
    void build(bool update);

    std::weak_ptr<NSObject> item_;
    std::vector<NSLayoutAttribute> attributes_;
    bool hasTarget_ = false;
    NSLayoutRelation relation_ = NSLayoutRelationEqual;
    Target target_{0};
    CGFloat multiplier_ = 1;
    UILayoutPriority priority_ = UILayoutPriorityRequired;
    std::string key_;
    ConstantKind constantKind_ = ConstantKind::Offset;
    CGFloat offset_ = 0;
    UIEdgeInsets insets_{};
    CGSize sizeOffset_{};
    CGPoint centerOffset_{};
    std::vector<NSLayoutConstraintRef> made_;
    bool built_ = false;
};

// Hands out the constraints of one view in a make/update/remake block.
class Maker {
public:
    explicit Maker(const std::shared_ptr<UIView>& view);

    Constraint& left() { return add({NSLayoutAttributeLeft}); }
    Constraint& right() { return add({NSLayoutAttributeRight}); }
    Constraint& top() { return add({NSLayoutAttributeTop}); }
    Constraint& bottom() { return add({NSLayoutAttributeBottom}); }
    Constraint& leading() { return add({NSLayoutAttributeLeading}); }
    Constraint& trailing() { return add({NSLayoutAttributeTrailing}); }
    Constraint& width() { return add({NSLayoutAttributeWidth}); }
    Constraint& height() { return add({NSLayoutAttributeHeight}); }
    Constraint& centerX() { return add({NSLayoutAttributeCenterX}); }
    Constraint& centerY() { return add({NSLayoutAttributeCenterY}); }
    Constraint& baseline() { return add({NSLayoutAttributeBaseline}); }
    // Top, left, bottom, right.
    Constraint& edges() {
        return add({NSLayoutAttributeTop, NSLayoutAttributeLeft, NSLayoutAttributeBottom, NSLayoutAttributeRight});
    }
    Constraint& size() { return add({NSLayoutAttributeWidth, NSLayoutAttributeHeight}); }
    Constraint& center() { return add({NSLayoutAttributeCenterX, NSLayoutAttributeCenterY}); }

    // Installs what the block described (made with `update`: matching ones change instead).
    std::vector<ConstraintRef> install(bool update);

private:
    Constraint& add(std::initializer_list<NSLayoutAttribute> attributes);

    std::weak_ptr<UIView> view_;
    std::vector<ConstraintRef> constraints_;
};

std::vector<ConstraintRef> make(const std::shared_ptr<UIView>& view, const std::function<void(Maker&)>& block);
std::vector<ConstraintRef> update(const std::shared_ptr<UIView>& view, const std::function<void(Maker&)>& block);
std::vector<ConstraintRef> remake(const std::shared_ptr<UIView>& view, const std::function<void(Maker&)>& block);

// Every layout constraint the builder installed with the view as first item, still active.
std::vector<NSLayoutConstraintRef> installedConstraints(const std::shared_ptr<UIView>& view);

}  // namespace cb
