#pragma once
// The bar at the top of a navigation stack (or standing alone): a stack of navigation items
// whose top item it shows: the back button (the previous item's back item title, else its
// title, else "返回"), the left items, the title (or title view) centred, the right items.
// 44 points high; a taller bar (one reaching up under the status bar) shows them in its lowest
// 44 points. The items stand 16 points in from the bar's edges, moved by the fixed spaces
// (negative ones included) among them. Tapping the back button pops the top item (a navigation controller, as the
// bar's delegate, pops its top screen instead).
//
// Look: barTintColor (or a background image) fills the bar, titleTextAttributes style the
// title, and a 0.5-point hairline runs along the bottom edge (hairlineView(); hidden by a
// shadow image or when the bar clips to its bounds). A hidden bar makes no item views, so an
// item's custom view stays in whichever shown bar (a screen's own) has it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/values/Value.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/view/UIView.h"

class UIFont;
class UIImage;
class UINavigationItem;
class UINavigationBar;
class UIBarButtonItem;

enum UIBarMetrics {
    UIBarMetricsDefault,
    UIBarMetricsCompact,
    UIBarMetricsDefaultPrompt = 101,
    UIBarMetricsCompactPrompt,
};

enum UIBarStyle {
    UIBarStyleDefault = 0,
    UIBarStyleBlack = 1,
};

class UINavigationBarDelegate {
public:
    virtual ~UINavigationBarDelegate() = default;
    virtual std::optional<bool> navigationBarShouldPushItem(const std::shared_ptr<UINavigationBar>&,
                                                           const std::shared_ptr<UINavigationItem>&) {
        return std::nullopt;
    }
    virtual void navigationBarDidPushItem(const std::shared_ptr<UINavigationBar>&,
                                          const std::shared_ptr<UINavigationItem>&) {}
    virtual std::optional<bool> navigationBarShouldPopItem(const std::shared_ptr<UINavigationBar>&,
                                                          const std::shared_ptr<UINavigationItem>&) {
        return std::nullopt;
    }
    virtual void navigationBarDidPopItem(const std::shared_ptr<UINavigationBar>&,
                                         const std::shared_ptr<UINavigationItem>&) {}
};

namespace platform {
inline constexpr double kNavigationBarHeight = 44;
}

class UINavigationBar : public UIView {
public:
    UINavigationBar();
    ~UINavigationBar() override;
    void initWithFrame(const CGRect& frame) override;

    const std::vector<std::shared_ptr<UINavigationItem>>& items() const { return items_; }
    void setItems(const std::vector<std::shared_ptr<UINavigationItem>>& items, bool animated = false);
    std::shared_ptr<UINavigationItem> topItem() const;
    // The item under the top one, or nullptr.
    std::shared_ptr<UINavigationItem> backItem() const;
    void pushNavigationItem(const std::shared_ptr<UINavigationItem>& item, bool animated);
    // The popped item, or nullptr (one item or none, or the delegate refused).
    std::shared_ptr<UINavigationItem> popNavigationItemAnimated(bool animated);

    std::shared_ptr<UINavigationBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UINavigationBarDelegate>& delegate) { delegate_ = delegate; }

    // ---- Look ----
    // The look setters count as the bar's own choice: appearance defaults do not override them.
    void setTintColor(UIColorRef color) override;
    UIColorRef barTintColor() const { return barTintColor_; }
    void setBarTintColor(UIColorRef color);
    UIBarStyle barStyle() const { return barStyle_; }
    void setBarStyle(UIBarStyle style);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool on);
    const ValueDictionary& titleTextAttributes() const { return titleTextAttributes_; }
    // Titles' font unless the attributes name another (bold 17).
    static std::shared_ptr<UIFont> defaultTitleFont();
    void setTitleTextAttributes(const ValueDictionary& attributes);
    std::shared_ptr<UIImage> backgroundImageForBarMetrics(UIBarMetrics metrics) const;
    void setBackgroundImage(const std::shared_ptr<UIImage>& image, UIBarMetrics metrics);
    const std::shared_ptr<UIImage>& shadowImage() const { return shadowImage_; }
    void setShadowImage(const std::shared_ptr<UIImage>& image);
    // The line along the bottom edge.
    const UIViewRef& hairlineView() const { return hairline_; }

    // ---- Views made for the top item (tests and the driver look at these) ----
    // The back button's view (nullptr when none shows) and its title.
    UIViewRef backButtonView() const { return backButton_; }
    std::string backButtonTitle() const;
    // The view shown for a bar button item of the top item, or nullptr.
    UIViewRef viewForItem(const std::shared_ptr<UIBarButtonItem>& item) const;
    // The title shown (the top item's title unless it has a title view).
    std::string displayedTitle() const;
    void backButtonTapped();

    CGSize sizeThatFits(CGSize size) const override;
    void setHidden(bool hidden) override;
    void layoutSubviews() override;
    void drawRect(const CGRect& rect) override;

private:
    void itemsChanged();
    void rebuildItemViews();
    void watch(const std::shared_ptr<UINavigationItem>& item);

    std::vector<std::shared_ptr<UINavigationItem>> items_;
    std::weak_ptr<UINavigationBarDelegate> delegate_;
    UIColorRef barTintColor_;
    UIBarStyle barStyle_ = UIBarStyleDefault;
    bool translucent_ = true;
    ValueDictionary titleTextAttributes_;
    std::vector<std::pair<UIBarMetrics, std::shared_ptr<UIImage>>> backgrounds_;
    std::shared_ptr<UIImage> shadowImage_;
    UIViewRef hairline_;
    UIViewRef backButton_;
    UIViewRef titleViewShown_;
    std::vector<std::pair<std::shared_ptr<UIBarButtonItem>, UIViewRef>> leftViews_;
    std::vector<std::pair<std::shared_ptr<UIBarButtonItem>, UIViewRef>> rightViews_;
    bool needsRebuild_ = true;
};
using UINavigationBarRef = std::shared_ptr<UINavigationBar>;
