#pragma once
// A row of stars ("b27_icon_star_yellow" over "b27_icon_star_gray") showing a score as a share
// of its width; a tap sets it (whole stars, or any fraction with allowIncompleteStar) and
// tells the delegate. Changes show at once, or in 0.2 s with hasAnimation.

#include <memory>
#include <string>

#include "platform/uikit/view/UIView.h"

class UITapGestureRecognizer;

class KLStarRateView;

class KLStarRateViewDelegate {
public:
    virtual ~KLStarRateViewDelegate() = default;
    virtual void starRateViewScroePercentDidChange(const std::shared_ptr<KLStarRateView>& view, double percent) {
        (void)view, (void)percent;
    }
};

class KLStarRateView : public UIView {
public:
    static constexpr double kAnimationDuration = 0.2;

    void initWithFrameNumberOfStars(const CGRect& frame, long numberOfStars);
    // Five stars.
    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;

    long numberOfStars() const { return numberOfStars_; }
    void setNumberOfStars(long count);
    double scorePercent() const { return scorePercent_; }
    // Nothing for the current value; else clamped to 0...1, told to the delegate, laid out.
    void setScorePercent(double percent);
    bool hasAnimation() const { return hasAnimation_; }
    void setHasAnimation(bool on) { hasAnimation_ = on; }
    bool allowIncompleteStar() const { return allowIncompleteStar_; }
    void setAllowIncompleteStar(bool on) { allowIncompleteStar_ = on; }
    std::shared_ptr<KLStarRateViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLStarRateViewDelegate>& delegate) { delegate_ = delegate; }

    const UIViewRef& foregroundStarView() const { return foregroundStarView_; }
    const UIViewRef& backgroundStarView() const { return backgroundStarView_; }

    void layoutSubviews() override;
    void userTapRateView(std::shared_ptr<UITapGestureRecognizer> recognizer);

private:
    void buildStars();
    UIViewRef starRow(const std::string& imageName) const;

    long numberOfStars_ = 5;
    double scorePercent_ = 1;
    bool hasAnimation_ = false;
    bool allowIncompleteStar_ = false;
    std::weak_ptr<KLStarRateViewDelegate> delegate_;
    UIViewRef foregroundStarView_;
    UIViewRef backgroundStarView_;
};
