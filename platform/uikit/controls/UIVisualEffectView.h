#pragma once
// Effect views. There is no real blur here: a blur effect shows as a translucent tinted layer
// (white for Light and ExtraLight, dark grey for Dark) under the content view, which callers
// add their subviews to.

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

private:
    void applyEffect();

    std::shared_ptr<UIVisualEffect> effect_;
    UIViewRef tint_;
    UIViewRef content_;
};
