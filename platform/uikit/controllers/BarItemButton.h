#pragma once
// The view a navigation bar makes for a bar button item without a custom view, and for its back
// button: the item's title (or image) in the tint colour, greyed while disabled. A tap sends the
// item's action.

#include <memory>
#include <string>

#include "platform/uikit/events/UIControl.h"

class UIBarButtonItem;
class UIImage;

namespace platform {

class BarItemButton : public UIControl {
public:
    static std::shared_ptr<BarItemButton> forItem(const std::shared_ptr<UIBarButtonItem>& item);
    static std::shared_ptr<BarItemButton> backButton(const std::string& title);
    // What a bar shows for an item: its custom view, else a button made for it; nullptr for a
    // space.
    static UIViewRef viewForItem(const std::shared_ptr<UIBarButtonItem>& item);

    const std::string& title() const { return title_; }
    std::shared_ptr<UIBarButtonItem> item() const { return item_.lock(); }
    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(const CGRect& rect) override;

protected:
    void stateDidChange() override { setNeedsDisplay(); }

private:
    std::weak_ptr<UIBarButtonItem> item_;
    std::string title_;
    std::shared_ptr<UIImage> image_;
    bool back_ = false;
};

}  // namespace platform
