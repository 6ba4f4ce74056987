/*
 * Stacks a tint view and a content view over a backdrop layer and keeps the blur and tint in step
 * with the current effect. The subviews are made on demand by contentView, and applyEffect can run
 * before or after that, so the effect may be set at either time.
 */
#include "platform/uikit/controls/UIVisualEffectView.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/view/CALayer.h"

KELO_CLASS(UIVisualEffectView) {}

std::shared_ptr<UIBlurEffect> UIBlurEffect::effectWithStyle(UIBlurEffectStyle style) {
    auto effect = alloc<UIBlurEffect>();
    effect->style_ = style;
    return effect;
}

UIColorRef UIBlurEffect::tintColor() const {
    switch (style_) {
        case UIBlurEffectStyleExtraLight: return UIColor::colorWithWhite(0.97, 0.8);
        case UIBlurEffectStyleDark: return UIColor::colorWithWhite(0.11, 0.73);
        // Light, and any value not named above, gets the thinner white tint.
        default: return UIColor::colorWithWhite(0.97, 0.6);
    }
}

void UIVisualEffectView::initWithEffect(const std::shared_ptr<UIVisualEffect>& effect) {
    // The effect is stored first because initWithFrame ends by applying it.
    effect_ = effect;
    initWithFrame(CGRectZero);
}

void UIVisualEffectView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    contentView();
    applyEffect();
}

const UIViewRef& UIVisualEffectView::contentView() {
    if (!content_) {
        tint_ = alloc<UIView>();
        tint_->initWithFrame(bounds());
        tint_->setUserInteractionEnabled(false);
        tint_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        // The tint is added before the content view, so it lies under whatever callers put there.
        addSubview(tint_);
        content_ = alloc<UIView>();
        content_->initWithFrame(bounds());
        content_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        addSubview(content_);
        applyEffect();
    }
    return content_;
}

void UIVisualEffectView::setEffect(const std::shared_ptr<UIVisualEffect>& effect) {
    effect_ = effect;
    applyEffect();
}

// applyEffect sets the blur only on a layer of this type; with another backing layer the tint
// alone would show.
std::shared_ptr<CALayer> UIVisualEffectView::makeBackingLayer() const { return CABackdropLayer::layer(); }

// No effect, or one that is not a blur, gives a radius of 0 and a clear tint, which also undoes an
// earlier blur.
void UIVisualEffectView::applyEffect() {
    auto blur = std::dynamic_pointer_cast<UIBlurEffect>(effect_);
    if (auto backdrop = std::dynamic_pointer_cast<CABackdropLayer>(layer())) {
        backdrop->setBlurRadius(blur ? platform::kBlurEffectRadius : 0);
    }
    if (!tint_) return;
    tint_->setBackgroundColor(blur ? blur->tintColor() : UIColor::clearColor());
}

void UIVisualEffectView::layoutSubviews() {
    UIView::layoutSubviews();
    // Makes sure that both subviews exist before their frames are set.
    contentView();
    tint_->setFrame(bounds());
    content_->setFrame(bounds());
}
