#pragma once
// Appearance defaults: setters recorded for a class (optionally only inside containers of
// given classes) and replayed on each view of that class when it enters a window.
//
//     UIAppearance<UINavigationBar>::appearance().set("barTintColor", &UINavigationBar::setBarTintColor, c);
//     UIAppearance<UIButton>::appearanceWhenContainedIn<UINavigationBar>()
//         .set("titleColorNormal", &UIButton::setTitleColor, orange, UIControlStateNormal);
//
// Per property, a rule with more containers wins over one with fewer; among equals, the later
// recorded. A property the instance set itself (setters that call
// platform::noteAppearancePropertySet) is left alone. Recording again replaces the rule.
// Property names are the getter's name; a per-state property adds ".<state>"
// ("titleTextAttributes.4").
//
// Objects that are not views (bar items) take the rules without containers when they are
// made: their classes call platform::applyAppearance from their init members, so whatever
// the instance sets afterwards wins. A bar may apply them again when it shows an item made
// without an init member; the item's noting setters keep what it set.

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/uikit/view/UIView.h"

namespace platform {

struct AppearanceRule {
    std::string property;
    std::string key;  // class and containers, for replacement
    std::function<bool(const NSObject&)> matches;
    std::vector<std::function<bool(const UIView&)>> containers;  // outermost first
    std::function<void(NSObject&)> apply;
};

// Records (or replaces) a rule.
void recordAppearanceRule(AppearanceRule rule);
// Applies the rules that match the object now (what entering a window does for a view; an
// object that is not a view matches only rules without containers).
void applyAppearance(NSObject& object);
// Marks a property as set by the instance, unless the appearance itself is setting it.
void noteAppearancePropertySet(NSObject& object, const std::string& property);
// Forgets every rule (tests).
void resetAppearance();

}  // namespace platform

template <class T>
class UIAppearance {
    static_assert(std::is_base_of_v<NSObject, T>, "appearance rules are for objects");

public:
    static UIAppearance appearance() { return UIAppearance({}, typeid(T).name()); }
    // Inside a view of each container class, outermost first.
    template <class... Containers>
    static UIAppearance appearanceWhenContainedIn() {
        std::string key = typeid(T).name();
        ((key += std::string("<") + typeid(Containers).name()), ...);
        return UIAppearance({[](const UIView& v) { return dynamic_cast<const Containers*>(&v) != nullptr; }...}, key);
    }

    // Records `setter(values...)` for the property; the setter may be one the class inherits
    // (UIView::setTintColor for a text field).
    template <class Owner, class... Params, class... Values>
        requires std::is_base_of_v<Owner, T>
    const UIAppearance& set(const std::string& property, void (Owner::*setter)(Params...), Values... values) const {
        platform::AppearanceRule rule;
        rule.property = property;
        rule.key = key_ + "#" + property;
        rule.matches = [](const NSObject& o) { return dynamic_cast<const T*>(&o) != nullptr; };
        rule.containers = containers_;
        auto args = std::make_tuple(values...);
        rule.apply = [setter, args](NSObject& o) {
            std::apply([&](const auto&... a) { (static_cast<Owner&>(dynamic_cast<T&>(o)).*setter)(a...); }, args);
        };
        platform::recordAppearanceRule(std::move(rule));
        return *this;
    }

private:
    UIAppearance(std::vector<std::function<bool(const UIView&)>> containers, std::string key)
        : containers_(std::move(containers)), key_(std::move(key)) {}

    std::vector<std::function<bool(const UIView&)>> containers_;
    std::string key_;
};
