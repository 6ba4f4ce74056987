#include "platform/uikit/controllers/UINavigationItem.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UIBarButtonItem.h"
#include "platform/uikit/view/UIView.h"

KELO_CLASS(UINavigationItem) {
    cls.property("title", &Self::title, &Self::setTitle);
}

void UINavigationItem::setTitle(const std::string& title) {
    title_ = title;
    changed();
}

void UINavigationItem::setTitleView(const std::shared_ptr<UIView>& view) {
    titleView_ = view;
    changed();
}

void UINavigationItem::setPrompt(const std::string& prompt) {
    prompt_ = prompt;
    changed();
}

std::shared_ptr<UIBarButtonItem> UINavigationItem::leftBarButtonItem() const {
    return leftItems_.empty() ? nullptr : leftItems_.front();
}

void UINavigationItem::setLeftBarButtonItem(const std::shared_ptr<UIBarButtonItem>& item, bool animated) {
    setLeftBarButtonItems(item ? std::vector<std::shared_ptr<UIBarButtonItem>>{item}
                               : std::vector<std::shared_ptr<UIBarButtonItem>>{},
                          animated);
}

void UINavigationItem::setLeftBarButtonItems(const std::vector<std::shared_ptr<UIBarButtonItem>>& items, bool) {
    leftItems_.clear();
    for (const auto& item : items) {
        if (item) leftItems_.push_back(item);
    }
    changed();
}

std::shared_ptr<UIBarButtonItem> UINavigationItem::rightBarButtonItem() const {
    return rightItems_.empty() ? nullptr : rightItems_.front();
}

void UINavigationItem::setRightBarButtonItem(const std::shared_ptr<UIBarButtonItem>& item, bool animated) {
    setRightBarButtonItems(item ? std::vector<std::shared_ptr<UIBarButtonItem>>{item}
                                : std::vector<std::shared_ptr<UIBarButtonItem>>{},
                           animated);
}

void UINavigationItem::setRightBarButtonItems(const std::vector<std::shared_ptr<UIBarButtonItem>>& items, bool) {
    rightItems_.clear();
    for (const auto& item : items) {
        if (item) rightItems_.push_back(item);
    }
    changed();
}

void UINavigationItem::setHidesBackButton(bool hides, bool) {
    hidesBackButton_ = hides;
    changed();
}

void UINavigationItem::setBackBarButtonItem(const std::shared_ptr<UIBarButtonItem>& item) {
    backItem_ = item;
    changed();
}

void UINavigationItem::setLeftItemsSupplementBackButton(bool on) {
    leftItemsSupplementBackButton_ = on;
    changed();
}
