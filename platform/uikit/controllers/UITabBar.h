#pragma once
// The bar of tabs at the bottom of a tab bar controller, 49 points high: one button per item,
// equally wide, the selected one in the tint colour, badges at the top right of their image.
// A tap on an enabled item tells the delegate (the tab bar controller decides and selects);
// a bar without a delegate selects the item itself.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/UIColor.h"
#include "platform/uikit/view/UIView.h"

class UIImage;
class UITabBar;
class UITabBarItem;

class UITabBarDelegate {
public:
    virtual ~UITabBarDelegate() = default;
    virtual void tabBarDidSelectItem(const std::shared_ptr<UITabBar>&, const std::shared_ptr<UITabBarItem>&) {}
};

namespace platform {
inline constexpr double kTabBarHeight = 49;
// The least room between a badge and its button's right edge.
inline constexpr double kTabBarBadgeMargin = 2;
}

class UITabBar : public UIView {
public:
    UITabBar();
    ~UITabBar() override;
    void initWithFrame(const CGRect& frame) override;

    const std::vector<std::shared_ptr<UITabBarItem>>& items() const { return items_; }
    void setItems(const std::vector<std::shared_ptr<UITabBarItem>>& items, bool animated = false);
    std::shared_ptr<UITabBarItem> selectedItem() const { return selected_.lock(); }
    // In code: no delegate call.
    void setSelectedItem(const std::shared_ptr<UITabBarItem>& item);

    std::shared_ptr<UITabBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UITabBarDelegate>& delegate) { delegate_ = delegate; }

    UIColorRef barTintColor() const { return barTintColor_; }
    void setBarTintColor(UIColorRef color);
    const std::shared_ptr<UIImage>& backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(const std::shared_ptr<UIImage>& image);
    const std::shared_ptr<UIImage>& shadowImage() const { return shadowImage_; }
    void setShadowImage(const std::shared_ptr<UIImage>& image);
    const std::shared_ptr<UIImage>& selectionIndicatorImage() const { return selectionIndicatorImage_; }
    void setSelectionIndicatorImage(const std::shared_ptr<UIImage>& image);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool on);

    // The button shown for an item (tests tap it), or nullptr.
    UIViewRef viewForItem(const std::shared_ptr<UITabBarItem>& item) const;
    // Where a badge of that text is drawn in an item's button of the given bounds whose image
    // lies at imageRect: 18 points high, at the image's top right (6 points over its right
    // edge), moved left as far as needed to stay kTabBarBadgeMargin inside the button, whose
    // drawing it cannot leave (the last button ends at the screen's edge).
    static CGRect badgeFrame(const CGRect& buttonBounds, const CGRect& imageRect, const std::string& value);
    // The badge the item's button draws, in the button's coordinates; nullopt without one.
    std::optional<CGRect> badgeFrameForItem(const std::shared_ptr<UITabBarItem>& item) const;
    // What a tap on the item's button does.
    void itemTapped(const std::shared_ptr<UITabBarItem>& item);

    CGSize sizeThatFits(CGSize size) const override;
    void layoutSubviews() override;
    void drawRect(const CGRect& rect) override;

private:
    void rebuildButtons();

    std::vector<std::shared_ptr<UITabBarItem>> items_;
    std::vector<UIViewRef> buttons_;
    std::weak_ptr<UITabBarItem> selected_;
    std::weak_ptr<UITabBarDelegate> delegate_;
    UIColorRef barTintColor_;
    std::shared_ptr<UIImage> backgroundImage_;
    std::shared_ptr<UIImage> shadowImage_;
    std::shared_ptr<UIImage> selectionIndicatorImage_;
    bool translucent_ = true;
};
using UITabBarRef = std::shared_ptr<UITabBar>;
