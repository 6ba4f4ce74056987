#pragma once
// What a navigation bar shows for one screen: its title (or title view), the bar button items
// on the left and the right, and how the back button looks. The bar showing the item hears of
// every change.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/uikit/controllers/ChangeObservers.h"

class UIView;
class UIBarButtonItem;

class UINavigationItem : public NSObject {
public:
    UINavigationItem() = default;
    void initWithTitle(const std::string& title) { setTitle(title); }

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    const std::shared_ptr<UIView>& titleView() const { return titleView_; }
    void setTitleView(const std::shared_ptr<UIView>& view);
    const std::string& prompt() const { return prompt_; }
    void setPrompt(const std::string& prompt);

    // The first of the items, or nullptr.
    std::shared_ptr<UIBarButtonItem> leftBarButtonItem() const;
    void setLeftBarButtonItem(const std::shared_ptr<UIBarButtonItem>& item, bool animated = false);
    const std::vector<std::shared_ptr<UIBarButtonItem>>& leftBarButtonItems() const { return leftItems_; }
    void setLeftBarButtonItems(const std::vector<std::shared_ptr<UIBarButtonItem>>& items, bool animated = false);
    std::shared_ptr<UIBarButtonItem> rightBarButtonItem() const;
    void setRightBarButtonItem(const std::shared_ptr<UIBarButtonItem>& item, bool animated = false);
    const std::vector<std::shared_ptr<UIBarButtonItem>>& rightBarButtonItems() const { return rightItems_; }
    void setRightBarButtonItems(const std::vector<std::shared_ptr<UIBarButtonItem>>& items, bool animated = false);

    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool hides, bool animated = false);
    // The item the next screen's back button shows (its title or image), or nullptr.
    const std::shared_ptr<UIBarButtonItem>& backBarButtonItem() const { return backItem_; }
    void setBackBarButtonItem(const std::shared_ptr<UIBarButtonItem>& item);
    bool leftItemsSupplementBackButton() const { return leftItemsSupplementBackButton_; }
    void setLeftItemsSupplementBackButton(bool on);

    // The bars showing the item hear of its changes (one callback per bar; null removes).
    void setChangeHandler(const void* owner, std::function<void()> handler) { changed_.set(owner, std::move(handler)); }

private:
    void changed() const { changed_.notify(); }

    std::string title_;
    std::string prompt_;
    std::shared_ptr<UIView> titleView_;
    std::vector<std::shared_ptr<UIBarButtonItem>> leftItems_;
    std::vector<std::shared_ptr<UIBarButtonItem>> rightItems_;
    std::shared_ptr<UIBarButtonItem> backItem_;
    bool hidesBackButton_ = false;
    bool leftItemsSupplementBackButton_ = false;
    platform::ChangeObservers changed_;
};
using UINavigationItemRef = std::shared_ptr<UINavigationItem>;
