/*
 * Shows a score by laying a clipped row of yellow stars over an identical grey row and narrowing
 * the yellow one. The initialisers set the frame and star count before buildStars(), which sizes
 * both rows from them. Taps become a share of the width and go through setScorePercent(), which
 * stores the score, tells the delegate and requests the layout that resizes the yellow row.
 */
#include "ui/KLStarRateView.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"

void KLStarRateView::initWithFrameNumberOfStars(const CGRect& frame, long numberOfStars) {
    UIView::initWithFrame(frame);
    numberOfStars_ = numberOfStars;
    buildStars();
}

void KLStarRateView::initWithFrame(const CGRect& frame) { initWithFrameNumberOfStars(frame, 5); }

void KLStarRateView::initFromNib(const CGRect& frame) {
    UIView::initFromNib(frame);
    numberOfStars_ = 5;
    buildStars();
}

UIViewRef KLStarRateView::starRow(const std::string& imageName) const {
    auto row = alloc<UIView>();
    row->initWithFrame(bounds());
    row->setBackgroundColor(UIColor::clearColor());
    // Clipping makes the score visible: narrowing the row cuts stars off at its right edge, while
    // their own frames stay put.
    row->setClipsToBounds(true);
    const CGSize box = bounds().size;
    const CGFloat slot = numberOfStars_ > 0 ? box.width / static_cast<CGFloat>(numberOfStars_) : 0;
    for (long i = 0; i < numberOfStars_; ++i) {
        auto star = alloc<UIImageView>();
        star->initWithImage(UIImage::imageNamed(imageName));
        star->setFrame(CGRectMake(static_cast<CGFloat>(i) * slot, 0, slot, box.height));
        star->setContentMode(UIViewContentModeScaleAspectFit);
        row->addSubview(star);
    }
    return row;
}

void KLStarRateView::buildStars() {
    scorePercent_ = 1;
    hasAnimation_ = false;
    allowIncompleteStar_ = false;
    if (backgroundStarView_) backgroundStarView_->removeFromSuperview();
    if (foregroundStarView_) foregroundStarView_->removeFromSuperview();
    backgroundStarView_ = starRow("b27_icon_star_gray");
    foregroundStarView_ = starRow("b27_icon_star_yellow");
    // Grey goes in first so that yellow covers it.
    addSubview(backgroundStarView_);
    addSubview(foregroundStarView_);
    // The view keeps its recognisers when the rows are rebuilt, so this check prevents a second
    // tap handler.
    if (gestureRecognizers().empty()) {
        auto tap = alloc<UITapGestureRecognizer>();
        tap->initWithTarget(self<NSObject>(), SEL("userTapRateView:", &KLStarRateView::userTapRateView));
        addGestureRecognizer(tap);
    }
    setNeedsLayout();
}

void KLStarRateView::setNumberOfStars(long count) {
    numberOfStars_ = count;
    // buildStars() puts the score back to 1, so it is saved and then restored directly, without
    // telling the delegate. The layout requested during the build runs later and uses the restored
    // score.
    const double kept = scorePercent_;
    buildStars();
    scorePercent_ = kept;
}

void KLStarRateView::userTapRateView(std::shared_ptr<UITapGestureRecognizer> recognizer) {
    if (!recognizer || numberOfStars_ <= 0) return;
    const CGFloat slot = bounds().size.width / static_cast<CGFloat>(numberOfStars_);
    if (slot <= 0) return;
    // With 5 stars over 100 points, a tap at x = 47 gives 2.35 stars: rounded up to 3 it scores
    // 0.6, while with incomplete stars allowed it scores 0.47.
    double stars = recognizer->locationInView(self<UIView>()).x / slot;
    if (!allowIncompleteStar_) stars = std::ceil(stars);
    setScorePercent(stars / static_cast<double>(numberOfStars_));
}

void KLStarRateView::setScorePercent(double percent) {
    if (percent == scorePercent_) return;
    scorePercent_ = std::clamp(percent, 0.0, 1.0);
    // The delegate hears of changes from code as well as from taps, and by then scorePercent()
    // already returns the new, clamped value.
    if (auto d = delegate()) d->starRateViewScroePercentDidChange(self<KLStarRateView>(), scorePercent_);
    setNeedsLayout();
}

void KLStarRateView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGSize box = bounds().size;
    auto row = foregroundStarView_;
    // With a width of 100 and a score of 0.5 the yellow row is 50 wide, which shows two and a half
    // of five stars.
    const CGRect frame = CGRectMake(0, 0, box.width * scorePercent_, box.height);
    if (hasAnimation_) {
        UIView::animateWithDuration(kAnimationDuration, [row, frame] { row->setFrame(frame); });
    } else {
        row->setFrame(frame);
    }
}
