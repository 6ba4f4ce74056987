#pragma once
// Buttons: a control with a title, an image and a background image per control state.
//
// A state without its own value falls back to the normal state's. The title label and the
// image view are subviews laid out in layoutSubviews: within the bounds less
// contentEdgeInsets, the image left of the title, the pair placed by the content alignments
// (centred by default); titleEdgeInsets and imageEdgeInsets then move each part (centred:
// by half the difference of the opposite insets; left/top: by the left/top inset; right/
// bottom: back by the right/bottom inset). The title gets the width the image leaves, less its
// left and right insets (negative ones give room), and wraps there when it may take several
// lines. The fitting size is the image plus the title side
// by side, plus the content insets. hitTestEdgeInsets widen (negative) or narrow the area that
// takes touches while the button is enabled and shown.

#include <map>
#include <memory>
#include <string>

#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UIControl.h"

enum UIButtonType {
    UIButtonTypeCustom = 0,
    UIButtonTypeSystem = 1,
    UIButtonTypeDetailDisclosure = 2,
    UIButtonTypeInfoLight = 3,
    UIButtonTypeInfoDark = 4,
    UIButtonTypeContactAdd = 5,
    UIButtonTypeRoundedRect = UIButtonTypeSystem,
};

class UIButton : public UIControl {
public:
    UIButton();
    // A custom button draws what it is given; a system button takes the tint colour for its
    // title and dims when highlighted.
    static std::shared_ptr<UIButton> buttonWithType(UIButtonType type);
    void initWithFrame(const CGRect& frame) override;
    UIButtonType buttonType() const { return type_; }

    void setTitle(const std::string& title, UIControlState state);
    void setTitleColor(UIColorRef color, UIControlState state);
    void setTitleShadowColor(UIColorRef color, UIControlState state);
    void setImage(UIImageRef image, UIControlState state);
    void setBackgroundImage(UIImageRef image, UIControlState state);
    void setAttributedTitle(NSAttributedStringRef title, UIControlState state);
    // The value set for the state, else the normal state's.
    std::string titleForState(UIControlState state) const;
    UIColorRef titleColorForState(UIControlState state) const;
    UIColorRef titleShadowColorForState(UIControlState state) const;
    UIImageRef imageForState(UIControlState state) const;
    UIImageRef backgroundImageForState(UIControlState state) const;
    NSAttributedStringRef attributedTitleForState(UIControlState state) const;

    std::string currentTitle() const { return titleForState(state()); }
    UIColorRef currentTitleColor() const { return titleColorForState(state()); }
    UIColorRef currentTitleShadowColor() const { return titleShadowColorForState(state()); }
    UIImageRef currentImage() const { return imageForState(state()); }
    UIImageRef currentBackgroundImage() const { return backgroundImageForState(state()); }
    NSAttributedStringRef currentAttributedTitle() const { return attributedTitleForState(state()); }

    const std::shared_ptr<UILabel>& titleLabel() const;
    const std::shared_ptr<UIImageView>& imageView() const;

    const UIEdgeInsets& contentEdgeInsets() const { return contentEdgeInsets_; }
    void setContentEdgeInsets(const UIEdgeInsets& insets);
    const UIEdgeInsets& titleEdgeInsets() const { return titleEdgeInsets_; }
    void setTitleEdgeInsets(const UIEdgeInsets& insets);
    const UIEdgeInsets& imageEdgeInsets() const { return imageEdgeInsets_; }
    void setImageEdgeInsets(const UIEdgeInsets& insets);
    bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
    // A custom button without an image of its own for the state darkens its image and
    // background image while pressed, and fades them while disabled.
    void setAdjustsImageWhenHighlighted(bool on);
    bool adjustsImageWhenDisabled() const { return adjustsImageWhenDisabled_; }
    void setAdjustsImageWhenDisabled(bool on);
    bool showsTouchWhenHighlighted() const { return showsTouchWhenHighlighted_; }
    void setShowsTouchWhenHighlighted(bool on) { showsTouchWhenHighlighted_ = on; }
    // Negative insets widen the area that takes touches beyond the bounds.
    const UIEdgeInsets& hitTestEdgeInsets() const { return hitTestEdgeInsets_; }
    void setHitTestEdgeInsets(const UIEdgeInsets& insets) { hitTestEdgeInsets_ = insets; }

    virtual CGRect backgroundRectForBounds(const CGRect& bounds) const;
    virtual CGRect contentRectForBounds(const CGRect& bounds) const;
    virtual CGRect titleRectForContentRect(const CGRect& contentRect) const;
    virtual CGRect imageRectForContentRect(const CGRect& contentRect) const;

    CGSize sizeThatFits(CGSize size) const override;
    CGSize intrinsicContentSize() const override;
    void layoutSubviews() override;
    bool pointInside(CGPoint point, const UIEventRef& event) override;
    void tintColorDidChange() override;

protected:
    void stateDidChange() override;

private:
    template <class T>
    using PerState = std::map<UIControlState, T>;
    template <class T>
    static T lookup(const PerState<T>& values, UIControlState state);
    template <class T>
    void setForState(PerState<T>& values, T value, UIControlState state);
    // The title label and image view show the current state's content.
    void updateContent();
    // The current state's image as shown, adjusted when pressed or disabled.
    UIImageRef shownImage(const PerState<UIImageRef>& images) const;
    // The title's size, wrapped at wrapWidth when it may take several lines (0: unwrapped).
    CGSize titleSize(CGFloat wrapWidth) const;
    CGSize imageSize() const;
    // Where the image and the title go before their own insets.
    void placeParts(const CGRect& content, CGRect* imageRect, CGRect* titleRect) const;

    UIButtonType type_ = UIButtonTypeCustom;
    PerState<std::string> titles_;
    PerState<UIColorRef> titleColors_;
    PerState<UIColorRef> titleShadowColors_;
    PerState<UIImageRef> images_;
    PerState<UIImageRef> backgroundImages_;
    PerState<NSAttributedStringRef> attributedTitles_;
    mutable std::shared_ptr<UILabel> titleLabel_;
    mutable std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<UIImageView> backgroundView_;
    UIEdgeInsets contentEdgeInsets_;
    UIEdgeInsets titleEdgeInsets_;
    UIEdgeInsets imageEdgeInsets_;
    UIEdgeInsets hitTestEdgeInsets_;
    bool adjustsImageWhenHighlighted_ = true;
    bool adjustsImageWhenDisabled_ = true;
    bool showsTouchWhenHighlighted_ = false;
};
