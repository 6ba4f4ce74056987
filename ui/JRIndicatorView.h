#pragma once
// A ring of dots whose brightness runs round the ring: every 1/n seconds each dot's tag moves
// one down (wrapping) and its alpha becomes (tag - n/8 + 1) / n. 35 x 35 with ten white dots
// of 5 x 5 by default. Shown while animating, hidden when stopped.

#include <memory>
#include <vector>

#include "platform/graphics/UIColor.h"
#include "platform/uikit/view/UIView.h"

class NSTimer;

class JRIndicatorView : public UIView {
public:
    static std::shared_ptr<JRIndicatorView> sharedInstance();

    // The frame keeps its origin and becomes 35 x 35.
    void initWithFrame(const CGRect& frame) override;
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animateTimer_ != nullptr; }
    // Replaces the dots by n new ones, placed on the ring.
    void setNumOfObjects(unsigned long count);
    unsigned long numOfObjects() const { return numOfObjects_; }
    // Sizes and places the dots: on a ring of half the smaller side less half a dot, dot i at
    // the angle i * 2 pi / n + pi / 4.
    void setObjectSize(CGSize size);
    CGSize objectSize() const { return objectSize_; }
    void setColor(const UIColorRef& color) { color_ = color; }
    const UIColorRef& color() const { return color_; }
    // One step of the brightness round the ring.
    void next();
    // The point at that distance and angle from the view's centre.
    CGPoint pointWithDistanceAngel(CGFloat distance, CGFloat angle) const;

    const std::vector<UIViewRef>& sviews() const { return sviews_; }

private:
    void makeDots(unsigned long count);

    unsigned long numOfObjects_ = 10;
    CGSize objectSize_{5, 5};
    UIColorRef color_;
    std::shared_ptr<NSTimer> animateTimer_;
    std::vector<UIViewRef> sviews_;
};
