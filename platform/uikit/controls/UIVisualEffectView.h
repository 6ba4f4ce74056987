#pragma once
// Effect views. A blur effect shows what lies behind the view blurred (its backing layer is a
// CABackdropLayer with a Gaussian of kBlurEffectRadius points), under a translucent tint
// (white for Light and ExtraLight, dark grey for Dark), under the content view, which callers
// add their subviews to. Without an effect nothing is blurred or tinted.

#include <memory>

#include "platform/foundation/base/NSObject.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/view/UIView.h"

enum UIBlurEffectStyle {
    UIBlurEffectStyleExtraLight = 0,
    UIBlurEffectStyleLight = 1,
    UIBlurEffectStyleDark = 2,
};

class UIVisualEffect : public NSObject {};

namespace platform {
// The standard deviation (points) of the blur behind a blur effect view.
inline constexpr CGFloat kBlurEffectRadius = 10;
}

class UIBlurEffect : public UIVisualEffect {
public:
    static std::shared_ptr<UIBlurEffect> effectWithStyle(UIBlurEffectStyle style);
    UIBlurEffectStyle style() const { return style_; }
    // The colour the effect is drawn with.
    UIColorRef tintColor() const;

private:
    UIBlurEffectStyle style_ = UIBlurEffectStyleLight;
};

class UIVisualEffectView : public UIView {
public:
    void initWithEffect(const std::shared_ptr<UIVisualEffect>& effect);
    void initWithFrame(const CGRect& frame) override;
    const std::shared_ptr<UIVisualEffect>& effect() const { return effect_; }
    void setEffect(const std::shared_ptr<UIVisualEffect>& effect);
    // Fills the effect view; subviews go here.
    const UIViewRef& contentView();
    void layoutSubviews() override;
    std::shared_ptr<CALayer> makeBackingLayer() const override;

private:
    void applyEffect();

    std::shared_ptr<UIVisualEffect> effect_;
    UIViewRef tint_;
    UIViewRef content_;
};
