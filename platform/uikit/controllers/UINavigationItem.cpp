/*
 * Each setter stores its value first and calls changed() second, so a handler registered through
 * setChangeHandler that reads the item back finds the new state. Nothing is compared with the old
 * value, so setting an equal one notifies too. The single-item setters for left and right go
 * through the list setters, which keeps null filtering and the one notification per call in a
 * single place.
 */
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
    // A null item arrives as {nullptr}, which present() reduces to an empty list, so passing null
    // clears the left side.
    setLeftBarButtonItems({item}, animated);
}

namespace {
// The items without the nil ones.
std::vector<std::shared_ptr<UIBarButtonItem>> present(const std::vector<std::shared_ptr<UIBarButtonItem>>& items) {
    // Order is kept, so {nullptr, a, b} becomes {a, b} and the single-item getters return a.
    std::vector<std::shared_ptr<UIBarButtonItem>> out;
    for (const auto& item : items) {
        if (item) out.push_back(item);
    }
    return out;
}
}  // namespace

void UINavigationItem::setLeftBarButtonItems(const std::vector<std::shared_ptr<UIBarButtonItem>>& items, bool) {
    leftItems_ = present(items);
    changed();
}

std::shared_ptr<UIBarButtonItem> UINavigationItem::rightBarButtonItem() const {
    return rightItems_.empty() ? nullptr : rightItems_.front();
}

void UINavigationItem::setRightBarButtonItem(const std::shared_ptr<UIBarButtonItem>& item, bool animated) {
    setRightBarButtonItems({item}, animated);
}

void UINavigationItem::setRightBarButtonItems(const std::vector<std::shared_ptr<UIBarButtonItem>>& items, bool) {
    rightItems_ = present(items);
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
