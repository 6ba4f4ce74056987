#pragma once
// A strip of option buttons on a toolbar, each optionally with a drop-down panel (a
// controller's view). Selecting an option slides its panel out of the strip over a dimmed area
// (white 0.1 at alpha 0.4); selecting another swaps the panels; selecting the same option
// again, or tapping the dimmed area outside the panel, closes it. At most one option is
// selected and its panel is the one open. A delegate may veto a selection and hears every
// selection and deselection (a deselection before the selection that caused it).
//
// Placed in a screen, panels rise above the strip into the space between the top of the
// strip's superview and the strip (cut to that space). Placed in a navigation bar
// (setShowInNavigationBar before setItems), the buttons take a bold style with the image after
// the title and the panels drop down under the bar. Panels move over 0.25 s.
//
// Items are laid out centred when there is one, and 10 from the edges with equal spaces
// between when there are several.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/UIImage.h"
#include "platform/uikit/events/UIGestureRecognizer.h"
#include "platform/uikit/view/UIView.h"

class UIBarButtonItem;
class UIButton;
class UINavigationBar;
class UIToolbar;
class UIViewController;
class KLOptionMenu;
class KLOptionMenuItem;
using KLOptionMenuItemRef = std::shared_ptr<KLOptionMenuItem>;

class KLOptionMenuItem : public NSObject {
public:
    // The panel shown while the item is selected, or none.
    void initWithMenuController(const std::shared_ptr<UIViewController>& menuController);

    const std::shared_ptr<UIViewController>& menuController() const { return menuController_; }
    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    const UIImageRef& image() const { return image_; }
    void setImage(const UIImageRef& image);
    const UIImageRef& selectedImage() const { return selectedImage_; }
    void setSelectedImage(const UIImageRef& image);
    const UIImageRef& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(const UIImageRef& image);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    // Built on the first call around the item's button.
    std::shared_ptr<UIBarButtonItem> barButtonItem();
    // The button; nullptr before barButtonItem.
    const std::shared_ptr<UIButton>& content() const { return content_; }
    // Bold 17-point title, no orange when selected, the image behind the title.
    void setNavigationStyle();
    void setTitleUIEdgeInsetsImageUIEdgeInsets(const UIEdgeInsets& titleInsets, const UIEdgeInsets& imageInsets);
    // The image after the whole title, `gap` points apart, whatever title and image the item
    // shows: the insets and the button's size follow every later change of either.
    void setImageAfterTitle(CGFloat gap);
    // The button's action: the bar item's action to its target, with this item.
    void contentClick();

private:
    void placeImageAfterTitle();

    std::shared_ptr<UIViewController> menuController_;
    std::string title_;
    UIImageRef image_;
    UIImageRef selectedImage_;
    UIImageRef highlightedImage_;
    bool selected_ = false;
    std::optional<CGFloat> imageAfterTitleGap_;
    std::shared_ptr<UIBarButtonItem> barButtonItem_;
    std::shared_ptr<UIButton> content_;
};

// Every operation is optional; shouldSelect's nullopt means "does not answer".
class OptionMenuDelegate {
public:
    virtual ~OptionMenuDelegate() = default;
    virtual std::optional<bool> optionMenuShouldSelect(const std::shared_ptr<KLOptionMenu>&, const KLOptionMenuItemRef&) {
        return std::nullopt;
    }
    virtual void optionMenuDidSelected(const std::shared_ptr<KLOptionMenu>&, const KLOptionMenuItemRef&) {}
    virtual void optionMenuDidDeselected(const std::shared_ptr<KLOptionMenu>&, const KLOptionMenuItemRef&) {}
};

class KLOptionMenu : public UIView {
public:
    static constexpr double kPanelDuration = 0.25;

    void initWithFrame(const CGRect& frame) override;

    // Restyles the strip for the bar and remembers it.
    void setShowInNavigationBar(const std::shared_ptr<UINavigationBar>& bar);
    void setItems(const std::vector<KLOptionMenuItemRef>& items);
    const std::vector<KLOptionMenuItemRef>& items() const { return items_; }
    // The index in items, or -1.
    long indexOfItem(const KLOptionMenuItemRef& item) const;
    // The action of every item: the selection rule.
    void selectedItem(std::shared_ptr<KLOptionMenuItem> item);
    // Closes the open option, if any.
    void dismissPopmenu();

    void presentController(const std::shared_ptr<UIViewController>& panel);
    void switchContollerToController(const std::shared_ptr<UIViewController>& from,
                                     const std::shared_ptr<UIViewController>& to);
    void dismiss(const std::shared_ptr<UIViewController>& panel);
    void tapOnMask();
    // The dimmed area's tap begins only outside the open panel, so the panel's controls work.
    bool maskTapShouldBegin(const UIGestureRecognizerRef& recognizer) const;

    std::shared_ptr<OptionMenuDelegate> menuDelegate() const { return menuDelegate_.lock(); }
    void setMenuDelegate(const std::shared_ptr<OptionMenuDelegate>& delegate) { menuDelegate_ = delegate; }
    const std::shared_ptr<UIToolbar>& appreanceBar() const { return appreanceBar_; }
    // The dimmed area; nullptr until a panel first opened.
    const UIViewRef& maskView() const { return maskView_; }
    std::shared_ptr<UINavigationBar> hostBar() const { return hostBar_.lock(); }

private:
    // Where panels appear: the bar's superview when in a bar, else the menu's.
    UIViewRef panelContainer() const;
    // The panel's frame when open and where it starts from (and goes back to).
    CGRect panelEndFrame(const UIViewRef& panel) const;
    CGRect panelStartFrame(const UIViewRef& panel) const;
    bool panelsRise() const;
    KLOptionMenuItemRef firstSelectedItem() const;

    std::shared_ptr<UIToolbar> appreanceBar_;
    std::vector<KLOptionMenuItemRef> items_;
    UIViewRef maskView_;
    std::weak_ptr<UINavigationBar> hostBar_;
    std::weak_ptr<OptionMenuDelegate> menuDelegate_;
    // The panel open now (its view is in the mask).
    std::weak_ptr<UIViewController> openPanel_;
    std::shared_ptr<UIGestureRecognizerDelegate> maskTapDelegate_;
};
