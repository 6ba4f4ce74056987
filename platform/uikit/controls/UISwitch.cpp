/*
 * Holds a switch's value and colours and paints them onto its layer and a thumb view. Setters
 * store their value and then call applyLook, which derives the whole look from the stored fields.
 * The thumb is made on the first layout or the first call of thumbView, and until then applyLook
 * paints only the track. A lifted finger goes through setOn before ValueChanged is sent.
 */
#include "platform/uikit/controls/UISwitch.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controls/UIAppearance.h"
#include "platform/uikit/events/UITouch.h"
#include "platform/uikit/view/CALayer.h"

// setOn is overloaded, so the cast picks the form with one argument.
KELO_CLASS(UISwitch) { cls.property("on", &Self::isOn, static_cast<void (Self::*)(bool)>(&Self::setOn)); }

namespace {

constexpr CGFloat kInset = 2;

UIColorRef defaultOnTint() { return UIColor::colorWithRed(76 / 255.0, 217 / 255.0, 100 / 255.0, 1); }
UIColorRef defaultOffTint() { return UIColor::colorWithWhite(0.9, 1); }

}  // namespace

// The two track colours get defaults here because applyLook dereferences them without a check;
// their setters replace null with the same defaults.
UISwitch::UISwitch() : onTintColor_(defaultOnTint()), offTintColor_(defaultOffTint()) {
    UIControl::setFrame({CGPointZero, {kWidth, kHeight}});
}

void UISwitch::initWithFrame(const CGRect& frame) {
    UIControl::initWithFrame({frame.origin, {kWidth, kHeight}});
    applyLook();
}

void UISwitch::setFrame(const CGRect& frame) { UIControl::setFrame({frame.origin, {kWidth, kHeight}}); }

void UISwitch::setOn(bool on) { setOn(on, false); }

void UISwitch::setOn(bool on, bool) {
    if (on_ == on) return;
    on_ = on;
    applyLook();
}

void UISwitch::setOnTintColor(UIColorRef color) {
    platform::noteAppearancePropertySet(*this, "onTintColor");
    onTintColor_ = color ? std::move(color) : defaultOnTint();
    applyLook();
}

void UISwitch::setTintColor(UIColorRef color) {
    // The colour is copied here before the next line moves it away. The other order would leave an
    // empty pointer, and the outline would fall back to the default.
    offTintColor_ = color ? color : defaultOffTint();
    UIControl::setTintColor(std::move(color));
    applyLook();
}

void UISwitch::setThumbTintColor(UIColorRef color) {
    platform::noteAppearancePropertySet(*this, "thumbTintColor");
    thumbTintColor_ = std::move(color);
    applyLook();
}

UIViewRef UISwitch::thumbView() {
    if (!thumb_) {
        thumb_ = alloc<UIView>();
        // The thumb is 31 - 2 * 2 = 27 points on a side, and half of that, 13.5, makes it a
        // circle.
        thumb_->initWithFrame({{kInset, kInset}, {kHeight - 2 * kInset, kHeight - 2 * kInset}});
        thumb_->setUserInteractionEnabled(false);
        thumb_->layer()->setCornerRadius((kHeight - 2 * kInset) / 2);
        // The thumb stands out from the white track by its hairline and shadow.
        thumb_->layer()->setBorderWidth(0.5);
        thumb_->layer()->setBorderColor(UIColor::colorWithWhite(0, 0.12)->CGColor());
        thumb_->layer()->setShadowColor(UIColor::blackColor()->CGColor());
        thumb_->layer()->setShadowOpacity(0.3);
        thumb_->layer()->setShadowOffset({0, 2});
        thumb_->layer()->setShadowRadius(2);
        addSubview(thumb_);
        // thumb_ is set by now, so this call gives the new thumb its colour and position.
        // applyLook does not call thumbView, so the two cannot recurse.
        applyLook();
    }
    return thumb_;
}

void UISwitch::applyLook() {
    auto l = layer();
    l->setCornerRadius(kHeight / 2);
    l->setBorderWidth(on_ ? 0 : 1.5);
    l->setBorderColor(offTintColor_->CGColor());
    l->setBackgroundColor(on_ ? onTintColor_->CGColor() : UIColor::whiteColor()->CGColor());
    if (!thumb_) return;
    thumb_->setBackgroundColor(thumbTintColor_ ? thumbTintColor_ : UIColor::whiteColor());
    const CGFloat side = kHeight - 2 * kInset;
    // When on, the thumb sits at x = 51 - 2 - 27 = 22, which leaves the same 2-point gap at the
    // right as it has at the left when off.
    thumb_->setFrame({{on_ ? kWidth - kInset - side : kInset, kInset}, {side, side}});
}

void UISwitch::layoutSubviews() {
    UIControl::layoutSubviews();
    thumbView();
}

CGSize UISwitch::sizeThatFits(CGSize) const { return {kWidth, kHeight}; }

CGSize UISwitch::intrinsicContentSize() const { return {kWidth, kHeight}; }

void UISwitch::endTrackingWithTouch(const std::shared_ptr<UITouch>& touch, const UIEventRef& event) {
    UIControl::endTrackingWithTouch(touch, event);
    // A lift outside the tracking area leaves the value alone and sends no ValueChanged.
    if (!isInsideTrackingArea(touch->locationInView(self<UIView>()))) return;
    // The value changes before the actions run, so handlers read the new state from isOn.
    setOn(!on_, true);
    sendActionsForControlEvents(UIControlEventValueChanged, event);
}
