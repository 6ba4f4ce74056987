#pragma once
// On/off switches: a fixed 51 x 31 control. A tap toggles the switch and sends ValueChanged;
// setting the value in code sends nothing. The track shows onTintColor when on and a
// tintColor outline when off; the thumb slides between the ends.

#include <memory>

#include "platform/graphics/UIColor.h"
#include "platform/uikit/events/UIControl.h"

class UISwitch : public UIControl {
public:
    static constexpr CGFloat kWidth = 51;
    static constexpr CGFloat kHeight = 31;

    UISwitch();
    // The origin is kept; the size is always the switch's own.
    void initWithFrame(const CGRect& frame) override;
    void setFrame(const CGRect& frame) override;

    bool isOn() const { return on_; }
    void setOn(bool on);
    void setOn(bool on, bool animated);

    // Green unless set (nullptr restores it).
    UIColorRef onTintColor() const { return onTintColor_; }
    void setOnTintColor(UIColorRef color);
    // The outline when off: light grey unless set.
    UIColorRef offTintColor() const { return offTintColor_; }
    void setTintColor(UIColorRef color) override;
    // White unless set.
    UIColorRef thumbTintColor() const { return thumbTintColor_; }
    void setThumbTintColor(UIColorRef color);
    // The sliding knob (for the renderer and tests).
    UIViewRef thumbView();

    CGSize sizeThatFits(CGSize size) const override;
    CGSize intrinsicContentSize() const override;
    void layoutSubviews() override;

protected:
    void endTrackingWithTouch(const std::shared_ptr<UITouch>& touch, const UIEventRef& event) override;

private:
    void applyLook();

    bool on_ = false;
    UIColorRef onTintColor_;
    UIColorRef offTintColor_;
    UIColorRef thumbTintColor_;
    UIViewRef thumb_;
};
