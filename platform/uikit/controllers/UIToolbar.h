#pragma once
// A bar of bar button items in a row (44 points high when sized to fit), most often at the
// bottom of a screen.
//
// Layout: items run from the left edge to the right edge with no margin of their own (spaces
// make the margins): a fixed space takes its width (negative pulls its neighbours closer), a
// flexible space an equal share of the width the rest leaves (none when nothing is left), and
// two items side by side are kItemSpacing apart. Custom views keep their size; other items
// get a button sized to their title or image that sends the item's action. Every item is
// centred vertically. A change of an item shows at the next layout pass.
//
// Look: the background image for the bar's position (bottom) and metrics, else barTintColor,
// else the bar style's translucent grey. Along the top edge, outside the bounds, runs the
// shadow: the shadow image for the position when one is set, else a 0.5-point hairline
// (shadowView(); hidden when the bar clips to its bounds).

#include <memory>
#include <utility>
#include <vector>

#include "platform/graphics/UIColor.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/view/UIView.h"

class UIBarButtonItem;
class UIImage;
class UIImageView;

enum UIBarPosition {
    UIBarPositionAny = 0,
    UIBarPositionBottom = 1,
    UIBarPositionTop = 2,
    UIBarPositionTopAttached = 3,
};
using UIToolbarPosition = UIBarPosition;
inline constexpr UIToolbarPosition UIToolbarPositionAny = UIBarPositionAny;
inline constexpr UIToolbarPosition UIToolbarPositionBottom = UIBarPositionBottom;
inline constexpr UIToolbarPosition UIToolbarPositionTop = UIBarPositionTop;

class UIToolbar : public UIView {
public:
    static constexpr CGFloat kHeight = 44;
    static constexpr CGFloat kItemSpacing = 8;

    UIToolbar();
    ~UIToolbar() override;
    void initWithFrame(const CGRect& frame) override;

    const std::vector<std::shared_ptr<UIBarButtonItem>>& items() const { return items_; }
    void setItems(const std::vector<std::shared_ptr<UIBarButtonItem>>& items, bool animated = false);
    // The view shown for an item (its custom view or the button made for it); nullptr for
    // spaces and items not on the bar. Current after the next layout pass.
    UIViewRef viewForItem(const std::shared_ptr<UIBarButtonItem>& item) const;

    // ---- Look ----
    UIColorRef barTintColor() const { return barTintColor_; }
    void setBarTintColor(UIColorRef color);
    UIBarStyle barStyle() const { return barStyle_; }
    void setBarStyle(UIBarStyle style);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool on);
    // Where the bar sits: at the bottom.
    UIBarPosition barPosition() const { return UIBarPositionBottom; }
    // An image set for Any serves every position; one for Default metrics serves the others.
    // nullptr removes the image.
    void setBackgroundImage(const std::shared_ptr<UIImage>& image, UIToolbarPosition position, UIBarMetrics metrics);
    std::shared_ptr<UIImage> backgroundImageForToolbarPosition(UIToolbarPosition position, UIBarMetrics metrics) const;
    void setShadowImage(const std::shared_ptr<UIImage>& image, UIToolbarPosition position);
    std::shared_ptr<UIImage> shadowImageForToolbarPosition(UIToolbarPosition position) const;
    // The line (or shadow image) above the top edge.
    std::shared_ptr<UIImageView> shadowView() const { return shadow_; }

    CGSize sizeThatFits(CGSize size) const override;
    void layoutSubviews() override;
    void drawRect(const CGRect& rect) override;

private:
    void itemsChanged();
    void rebuildItemViews();
    void forgetItems();
    void layoutShadow();

    std::vector<std::shared_ptr<UIBarButtonItem>> items_;
    // The view of each item (nullptr for spaces), in item order.
    std::vector<std::pair<std::shared_ptr<UIBarButtonItem>, UIViewRef>> views_;
    bool needsRebuild_ = true;
    UIColorRef barTintColor_;
    UIBarStyle barStyle_ = UIBarStyleDefault;
    bool translucent_ = true;
    struct Background {
        UIToolbarPosition position;
        UIBarMetrics metrics;
        std::shared_ptr<UIImage> image;
    };
    std::vector<Background> backgrounds_;
    std::vector<std::pair<UIToolbarPosition, std::shared_ptr<UIImage>>> shadowImages_;
    std::shared_ptr<UIImageView> shadow_;
};
using UIToolbarRef = std::shared_ptr<UIToolbar>;
