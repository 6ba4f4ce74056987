/*
 * Holds what a bar needs to show and fire one button: four ways to fill an item, setters for its
 * look, and the sending of its action. The setters here store a value and then call changed(),
 * which runs the callbacks that showing bars have registered, so a bar can rebuild its views from
 * the item. The initialisers write the fields directly and finish with the appearance defaults. A
 * tap comes back through sendAction(), which tries the target and then the responder chain.
 */
#include "platform/uikit/controllers/UIBarButtonItem.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/logging/Log.h"
#include "platform/uikit/controls/UIAppearance.h"
#include "platform/uikit/events/UIResponder.h"
#include "platform/uikit/view/UIView.h"

// Writes by these names go through the setters, so showing bars hear of them as well.
KELO_CLASS(UIBarButtonItem) {
    cls.property("title", &Self::title, &Self::setTitle);
    cls.property("enabled", &Self::isEnabled, &Self::setEnabled);
}

void UIBarButtonItem::initWithTitle(const std::string& title, UIBarButtonItemStyle style,
                                    const std::shared_ptr<NSObject>& target, const SEL& action) {
    title_ = title;
    style_ = style;
    target_ = target;
    action_ = action;
    platform::applyAppearance(*this);
}

void UIBarButtonItem::initWithImage(const std::shared_ptr<UIImage>& image, UIBarButtonItemStyle style,
                                    const std::shared_ptr<NSObject>& target, const SEL& action) {
    image_ = image;
    style_ = style;
    target_ = target;
    action_ = action;
    platform::applyAppearance(*this);
}

void UIBarButtonItem::initWithCustomView(const std::shared_ptr<UIView>& view) {
    customView_ = view;
    platform::applyAppearance(*this);
}

void UIBarButtonItem::initWithBarButtonSystemItem(UIBarButtonSystemItem item, const std::shared_ptr<NSObject>& target,
                                                  const SEL& action) {
    // isSpace() reads this; an item filled any other way has no value here and so is not a space.
    systemItem_ = item;
    target_ = target;
    action_ = action;
    switch (item) {
        case UIBarButtonSystemItemDone: title_ = "完成"; style_ = UIBarButtonItemStyleDone; break;
        case UIBarButtonSystemItemCancel: title_ = "取消"; break;
        case UIBarButtonSystemItemEdit: title_ = "编辑"; break;
        case UIBarButtonSystemItemSave: title_ = "存储"; style_ = UIBarButtonItemStyleDone; break;
        // Other kinds keep an empty title and the plain style: Add, for instance, is known by its
        // systemItem().
        default: break;
    }
    platform::applyAppearance(*this);
}

bool UIBarButtonItem::isSpace() const {
    return systemItem_ &&
           (*systemItem_ == UIBarButtonSystemItemFixedSpace || *systemItem_ == UIBarButtonSystemItemFlexibleSpace);
}

void UIBarButtonItem::setTitle(const std::string& title) {
    title_ = title;
    changed();
}

void UIBarButtonItem::setImage(const std::shared_ptr<UIImage>& image) {
    image_ = image;
    changed();
}

void UIBarButtonItem::setCustomView(const std::shared_ptr<UIView>& view) {
    customView_ = view;
    changed();
}

void UIBarButtonItem::setWidth(CGFloat width) {
    width_ = width;
    changed();
}

void UIBarButtonItem::setEnabled(bool enabled) {
    enabled_ = enabled;
    changed();
}

void UIBarButtonItem::setTintColor(UIColorRef color) {
    tintColor_ = std::move(color);
    changed();
}

void UIBarButtonItem::setTitleTextAttributes(const ValueDictionary& attributes, UIControlState state) {
    // One entry per state: a second set for a state overwrites the first in place.
    for (auto& [s, a] : titleAttributes_) {
        if (s == state) {
            a = attributes;
            changed();
            return;
        }
    }
    titleAttributes_.emplace_back(state, attributes);
    changed();
}

ValueDictionary UIBarButtonItem::titleTextAttributesForState(UIControlState state) const {
    for (const auto& [s, a] : titleAttributes_) {
        if (s == state) return a;
    }
    // An unset state gives an empty dictionary; nothing is borrowed from another state.
    return {};
}

void UIBarButtonItem::sendAction() {
    if (!enabled_ || !action_) return;
    auto me = self<UIBarButtonItem>();
    // A target that has died reads the same as one never set, so both fall through to the
    // responder chain.
    if (auto target = target_.lock()) {
        action_.invoke(*target, Value(me));
        return;
    }
    if (auto responder = UIResponder::targetForAction(UIResponder::currentFirstResponder(), action_, me)) {
        action_.invoke(*responder, Value(me));
        return;
    }
    platform::log::debug("bar button item {}: no target answers {}", title_, action_.name());
}
