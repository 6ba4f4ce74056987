#pragma once
// Spinners: twelve spokes, the bright one stepping round once a second on the run loop's
// clock while animating. Gray and White are 20 x 20, WhiteLarge 37 x 37. Hidden while
// stopped unless hidesWhenStopped is turned off.

#include <memory>

#include "platform/graphics/UIColor.h"
#include "platform/uikit/view/UIView.h"

class NSTimer;

enum UIActivityIndicatorViewStyle {
    UIActivityIndicatorViewStyleWhiteLarge = 0,
    UIActivityIndicatorViewStyleWhite = 1,
    UIActivityIndicatorViewStyleGray = 2,
};

class UIActivityIndicatorView : public UIView {
public:
    static constexpr int kSpokes = 12;

    UIActivityIndicatorView();
    ~UIActivityIndicatorView() override;
    // Sized to the style, at the origin.
    void initWithActivityIndicatorStyle(UIActivityIndicatorViewStyle style);
    void initWithFrame(const CGRect& frame) override;

    UIActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }
    void setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style);
    // The style's colour (white, or grey for Gray) unless set.
    UIColorRef color() const;
    void setColor(UIColorRef color);
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    // The spoke drawn brightest (0 at the top, clockwise).
    int leadingSpoke() const { return spoke_; }

    // The style's size.
    static CGSize sizeForStyle(UIActivityIndicatorViewStyle style);
    CGSize sizeThatFits(CGSize size) const override;
    CGSize intrinsicContentSize() const override;
    void drawRect(const CGRect& rect) override;

private:
    UIActivityIndicatorViewStyle style_ = UIActivityIndicatorViewStyleWhite;
    UIColorRef color_;
    bool hidesWhenStopped_ = true;
    bool animating_ = false;
    int spoke_ = 0;
    std::shared_ptr<NSTimer> timer_;
};
