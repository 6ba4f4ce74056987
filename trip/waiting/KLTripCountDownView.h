#pragma once
// The countdown ring: a grey circle (RGB 236, 236, 236) under an orange one (255, 139, 15),
// both 2 points wide on the bounds inset by 1, the orange one turned to begin at the top, and
// a small icon in the middle. setLeftTime:andTotalTime: animates the orange stroke's start
// from 1 - left / total (kept within 0...1) to 1 over the seconds left, so the arc shrinks to
// nothing at the deadline; each call replaces the running animation (key "countdown"). A total
// of 0 or less, or nothing left, adds no animation. When the animation is over the model's
// full ring shows again: callers hide or replace the ring at the deadline as they need.

#include <cstdint>
#include <memory>

#include "platform/uikit/view/UIView.h"

class CAShapeLayer;
class UIImage;
class UIImageView;

class KLTripCountDownView : public UIView {
public:
    static constexpr const char* kAnimationKey = "countdown";

    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;
    void setFrame(const CGRect& frame) override;

    void setLeftTimeAndTotalTime(std::int64_t left, std::int64_t total);
    void setBackground(const std::shared_ptr<UIImage>& image);

    std::shared_ptr<CAShapeLayer> backgroundLayer();
    std::shared_ptr<CAShapeLayer> countdownLayer();
    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }

private:
    void setUp();
    void remakePaths();

    std::shared_ptr<CAShapeLayer> backgroundLayer_;
    std::shared_ptr<CAShapeLayer> countdownLayer_;
    std::shared_ptr<UIImageView> imageView_;
};
