#pragma once
// A pill-shaped switch of two or more titles on a dark translucent track, with a white thumb
// that slides (stretching, then squeezing) to the chosen title in 0.35 s. A tap on a title or a
// swipe picks one; touches and swipes are ignored while the thumb moves. Every change, in code
// too, sends the value-changed event.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/events/UIControl.h"
#include "platform/uikit/view/CAAnimation.h"

class UILabel;
class CAShapeLayer;
class UISwipeGestureRecognizer;
class UIBezierPath;

class KLSwitchControl : public UIControl, public CAAnimationDelegate {
public:
    static constexpr double kAnimationDuration = 0.35;
    static constexpr const char* kThumbAnimationKey = "path";

    void initWithItems(const std::vector<std::string>& items);

    long selectedIndex() const { return selectedIndex_; }
    // Without animation; nothing when the index is the current one.
    void setSelectedIndex(long index);
    void setSelectedIndexAnimation(long index, bool animation);
    void swipLeft(std::shared_ptr<UISwipeGestureRecognizer> recognizer);
    void swipRight(std::shared_ptr<UISwipeGestureRecognizer> recognizer);
    void touchesBegan(const UITouchSet& touches, const UIEventRef& event) override;
    void layoutSubviews() override;
    void transitionToIndex(long index);
    void animationFromToIndex(long from, long to);
    void animationDidStopFinished(const std::shared_ptr<CAAnimation>& animation, bool finished) override;

    const std::vector<std::shared_ptr<UILabel>>& titleViews() const { return titleViews_; }
    const std::shared_ptr<CAShapeLayer>& backgroundLayer() const { return backgroundLayer_; }
    bool animating() const { return animating_; }
    CGFloat padding() const { return padding_; }
    // The thumb's rectangle for an item (before rounding).
    CGRect thumbRectForIndex(long index) const;

private:
    std::shared_ptr<UIBezierPath> thumbPath(const CGRect& rect) const;
    CGFloat slotWidth() const;

    std::vector<std::shared_ptr<UILabel>> titleViews_;
    std::shared_ptr<CAShapeLayer> backgroundLayer_;
    bool animating_ = false;
    CGFloat padding_ = 5;
    long selectedIndex_ = 0;
};
