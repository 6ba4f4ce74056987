#pragma once
// An icon over a title, loaded from the interface file "KLButton", reporting taps to a
// delegate. The icon is the app's image of a name, or the picture at that name taken as a URL.

#include <memory>
#include <string>

#include "platform/graphics/UIColor.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIView.h"

class KLButton;

class KLButtonDelegate {
public:
    virtual ~KLButtonDelegate() = default;
    virtual void didTapKLButton(const std::shared_ptr<KLButton>& button) { (void)button; }
};

class KLButton : public UIView {
public:
    // The first view of the interface file "KLButton".
    static std::shared_ptr<KLButton> loadFromNib();

    void awakeFromNib() override;

    // Only when both the name and the title are given.
    void setImageNameAndTitleAndTitleColor(const std::string& name, const std::string& title, const UIColorRef& color);
    CGFloat imgCornerRadius() const { return imgCornerRadius_; }
    void setImgCornerRadius(CGFloat radius);
    const UIFontRef& font() const { return font_; }
    void setFont(const UIFontRef& font);
    bool enable() const { return enable_; }
    // Off drops the delegate, so taps are no longer reported; on does nothing more.
    void setEnable(bool enable);
    void tapButton();

    std::shared_ptr<KLButtonDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLButtonDelegate>& delegate) { delegate_ = delegate; }

    // Outlets.
    std::shared_ptr<UIImageView> iconImage;
    std::shared_ptr<UILabel> titleLabel;

private:
    std::weak_ptr<KLButtonDelegate> delegate_;
    CGFloat imgCornerRadius_ = 0;
    UIFontRef font_;
    bool enable_ = true;
};
using KLButtonRef = std::shared_ptr<KLButton>;
