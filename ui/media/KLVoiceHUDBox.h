#pragma once
// The look the four recording boxes share: 120 x 120 when the manager places them, dark
// translucent (white 0.2 at alpha 0.3), corners of radius 5 clipping their contents, and a
// line of white 10-point text 15 points above the bottom, centred.

#include <memory>
#include <string>

#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIView.h"

class KLVoiceHUDBox : public UIView {
public:
    static constexpr CGFloat kSide = 120;

    void initWithFrame(const CGRect& frame) override;
    void layoutSubviews() override;

    const std::shared_ptr<UILabel>& textLabel() const { return textLabel_; }

protected:
    // The box's own text and content; called once by initWithFrame after the common look.
    virtual std::string bottomText() const = 0;
    virtual void setup() {}
    // Puts a view of the size centred across the box, its top `top` points down.
    void placeCentered(UIView& view, CGSize size, CGFloat top) const;

private:
    std::shared_ptr<UILabel> textLabel_;
};
