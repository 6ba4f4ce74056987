/*
 * Draws a row of labels over one shape layer whose path is the thumb. Taps, swipes and code all
 * change the choice through setSelectedIndexAnimation, which moves the thumb at once with
 * transitionToIndex or by keyframes with animationFromToIndex, then sends the event. animating_ is
 * set when a slide starts and cleared in animationDidStopFinished, which also gives the layer its
 * final path. initWithItems has to run before the first layout, because layoutSubviews uses the
 * layer made there and gives the thumb its first position.
 */
#include "ui/KLSwitchControl.h"

#include <cmath>

#include "platform/graphics/UIBezierPath.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UISwipeGestureRecognizer.h"
#include "platform/uikit/events/UITouch.h"

namespace {

// Dark grey for the title on the white thumb; the translucent white below is for titles on the
// dark track.
UIColorRef switchControlChosen() { return UIColor::colorWithRed(51.0 / 255, 51.0 / 255, 51.0 / 255, 1); }
UIColorRef switchControlPlain() { return UIColor::colorWithWhite(1, 0.8); }

}  // namespace

void KLSwitchControl::initWithItems(const std::vector<std::string>& items) {
    initWithFrame(CGRectZero);
    padding_ = 5;
    selectedIndex_ = 0;
    backgroundLayer_ = CAShapeLayer::layer();
    backgroundLayer_->setFillColor(UIColor::whiteColor()->CGColor());
    // Added ahead of the labels so that the titles are drawn over the thumb.
    layer()->addSublayer(backgroundLayer_);
    for (const auto& item : items) {
        auto label = alloc<UILabel>();
        label->init();
        label->setText(item);
        label->setFont(UIFont::systemFontOfSize(15));
        label->setTextAlignment(NSTextAlignmentCenter);
        // The first title starts plain too; layoutSubviews gives it the chosen colour through
        // transitionToIndex.
        label->setTextColor(switchControlPlain());
        addSubview(label);
        titleViews_.push_back(label);
    }
    auto left = alloc<UISwipeGestureRecognizer>();
    left->initWithTarget(self<NSObject>(), SEL("swipLeft:", &KLSwitchControl::swipLeft));
    left->setDirection(UISwipeGestureRecognizerDirectionLeft);
    addGestureRecognizer(left);
    auto right = alloc<UISwipeGestureRecognizer>();
    right->initWithTarget(self<NSObject>(), SEL("swipRight:", &KLSwitchControl::swipRight));
    right->setDirection(UISwipeGestureRecognizerDirectionRight);
    addGestureRecognizer(right);
}

// The padding is taken off both ends before sharing: 310 points with a padding of 5 and three
// titles give slots of 100. No titles gives 0 and avoids a division by zero.
CGFloat KLSwitchControl::slotWidth() const {
    if (titleViews_.empty()) return 0;
    return (bounds().size.width - 2 * padding_) / static_cast<CGFloat>(titleViews_.size());
}

CGRect KLSwitchControl::thumbRectForIndex(long index) const {
    const CGFloat w = slotWidth();
    const CGFloat h = bounds().size.height;
    const CGRect slot = CGRectMake(padding_ + static_cast<CGFloat>(index) * w, 0, w, h);
    // The negative inset widens the slot sideways, leaving a 1-point rim of track at the ends.
    // With 100-point slots and a padding of 5, slot 0 runs from 5 to 105 and its thumb from 1 to
    // 109; a height of 30 becomes 28.
    return CGRectInset(slot, -(padding_ - 1), 1);
}

std::shared_ptr<UIBezierPath> KLSwitchControl::thumbPath(const CGRect& rect) const {
    return UIBezierPath::bezierPathWithRoundedRect(rect, bounds().size.height / 2);
}

void KLSwitchControl::setSelectedIndex(long index) {
    if (index == selectedIndex_) return;
    setSelectedIndexAnimation(index, false);
}

// Does not look at animating_ itself; the touch and swipe handlers check it before calling.
void KLSwitchControl::setSelectedIndexAnimation(long index, bool animation) {
    if (index == selectedIndex_) return;
    const long previous = selectedIndex_;
    if (previous >= 0 && static_cast<std::size_t>(previous) < titleViews_.size()) {
        titleViews_[static_cast<std::size_t>(previous)]->setTextColor(switchControlPlain());
    }
    // Stored before the thumb moves and the event goes out, so that listeners, a layout pass and
    // the end of the animation all read the new index.
    selectedIndex_ = index;
    if (animation) {
        animationFromToIndex(previous, index);
    } else {
        transitionToIndex(index);
    }
    sendActionsForControlEvents(UIControlEventValueChanged);
}

void KLSwitchControl::swipLeft(std::shared_ptr<UISwipeGestureRecognizer>) {
    // A left swipe goes to the lower index, so the thumb follows the finger; at the first title it
    // does nothing.
    if (selectedIndex_ > 0 && !animating_) setSelectedIndexAnimation(selectedIndex_ - 1, true);
}

void KLSwitchControl::swipRight(std::shared_ptr<UISwipeGestureRecognizer>) {
    if (selectedIndex_ < static_cast<long>(titleViews_.size()) - 1 && !animating_) {
        setSelectedIndexAnimation(selectedIndex_ + 1, true);
    }
}

void KLSwitchControl::touchesBegan(const UITouchSet& touches, const UIEventRef& event) {
    UIControl::touchesBegan(touches, event);
    if (animating_ || touches.empty() || titleViews_.empty()) return;
    const CGPoint point = (*touches.begin())->locationInView(self<UIView>());
    // The right edge does not count as inside, so the division below stays between 0 and the last
    // index.
    if (!CGRectContainsPoint(bounds(), point)) return;
    // Shares out the full width without the padding, so the end strips belong to the first and
    // last titles. With 310 points and three titles, x = 210 gives 2.03 and so index 2.
    const CGFloat slot = bounds().size.width / static_cast<CGFloat>(titleViews_.size());
    setSelectedIndexAnimation(static_cast<long>(std::floor(point.x / slot)), true);
}

void KLSwitchControl::layoutSubviews() {
    UIControl::layoutSubviews();
    const CGFloat w = slotWidth();
    const CGFloat h = bounds().size.height;
    for (std::size_t i = 0; i < titleViews_.size(); ++i) {
        titleViews_[i]->setFrame(CGRectMake(padding_ + static_cast<CGFloat>(i) * w, 0, w, h));
    }
    layer()->setBackgroundColor(UIColor::colorWithWhite(0, 0.4)->CGColor());
    layer()->setCornerRadius(h / 2);
    backgroundLayer_->setFrame(bounds());
    // While a slide runs, its end callback places the thumb instead, using the bounds of that
    // moment.
    if (!animating_) transitionToIndex(selectedIndex_);
}

// Colours only the new title; setting the previous one back to plain is the job of
// setSelectedIndexAnimation.
void KLSwitchControl::transitionToIndex(long index) {
    backgroundLayer_->setPath(thumbPath(thumbRectForIndex(index))->CGPath());
    if (index >= 0 && static_cast<std::size_t>(index) < titleViews_.size()) {
        titleViews_[static_cast<std::size_t>(index)]->setTextColor(switchControlChosen());
    }
}

void KLSwitchControl::animationFromToIndex(long from, long to) {
    animating_ = true;
    const CGFloat w = slotWidth();
    const CGFloat h = bounds().size.height;
    const CGRect f = thumbRectForIndex(from);
    const CGRect t = thumbRectForIndex(to);
    // The stretched shape, 1.5 slots wide and of full height. Going from slot 0 to 1 with
    // 100-point slots, the thumbs start at 1 and 101, so this one runs from 1 to 151.
    const CGRect middle = CGRectMake((f.origin.x + t.origin.x) / 2 - w / 2, 0, 1.5 * w, h);
    // Shortens the thumb by a fifth of a slot on its trailing side while the leading edge is
    // already in place. In the same example it runs from 121 to 209; going left, the right end is
    // cut instead.
    const CGRect squeezed = CGRectMake(to > from ? t.origin.x + 0.2 * w : t.origin.x, t.origin.y,
                                       t.size.width - 0.2 * w, t.size.height);
    auto slide = CAKeyframeAnimation::animationWithKeyPath(kThumbAnimationKey);
    slide->setValues({Value(thumbPath(f)), Value(thumbPath(middle)), Value(thumbPath(squeezed)), Value(thumbPath(t))});
    // Over 0.35 s the stretch comes at 0.175 s and the squeeze at 0.28 s.
    slide->setKeyTimes({0, 0.5, 0.8, 1});
    slide->setCalculationMode(kCAAnimationCubic);
    slide->setDuration(kAnimationDuration);
    // The layer's own path still holds the old position during the slide. Keeping the last frame
    // on show stops the thumb from jumping back before animationDidStopFinished runs.
    slide->setFillMode(kCAFillModeBoth);
    slide->setRemovedOnCompletion(false);
    slide->setDelegate(self<KLSwitchControl>());
    backgroundLayer_->addAnimation(slide, kThumbAnimationKey);
    if (to >= 0 && static_cast<std::size_t>(to) < titleViews_.size()) {
        auto label = titleViews_[static_cast<std::size_t>(to)];
        UIView::animateWithDuration(kAnimationDuration, [label] { label->setTextColor(switchControlChosen()); });
    }
}

void KLSwitchControl::animationDidStopFinished(const std::shared_ptr<CAAnimation>&, bool) {
    // The real path has to be set before the animation is removed, or the old position would show
    // through. The finished flag is ignored, so an interrupted slide settles in the same way and
    // touches work again.
    transitionToIndex(selectedIndex_);
    backgroundLayer_->removeAnimationForKey(kThumbAnimationKey);
    animating_ = false;
}
