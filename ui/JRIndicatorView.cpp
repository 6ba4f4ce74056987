/*
 * Makes a ring of dots appear to spin by moving a tag on each dot and turning that tag into an
 * alpha. Initialising sets the bounds first, then makeDots creates the subviews and setObjectSize
 * places them from those bounds, so that order matters. While animating, a repeating timer calls
 * next, which also gives the dots their colour and rounding, so a changed colour shows from the
 * next step.
 */
#include "ui/JRIndicatorView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/NSTimer.h"

std::shared_ptr<JRIndicatorView> JRIndicatorView::sharedInstance() {
    return platform::Singleton<JRIndicatorView>::shared([] {
        auto view = alloc<JRIndicatorView>();
        view->initWithFrame(CGRectMake(0, 0, 35, 35));
        return view;
    });
}

void JRIndicatorView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(CGRectMake(frame.origin.x, frame.origin.y, 35, 35));
    color_ = UIColor::whiteColor();
    makeDots(10);
    setObjectSize(CGSizeMake(5, 5));
    setBackgroundColor(UIColor::clearColor());
}

void JRIndicatorView::makeDots(unsigned long count) {
    for (const auto& dot : sviews_) dot->removeFromSuperview();
    sviews_.clear();
    numOfObjects_ = count;
    for (unsigned long i = 0; i < count; ++i) {
        auto dot = alloc<UIView>();
        dot->init();
        dot->setTag(static_cast<long>(i));
        addSubview(dot);
        sviews_.push_back(dot);
    }
}

void JRIndicatorView::setNumOfObjects(unsigned long count) {
    makeDots(count);
    // The new dots have no size or place yet, so the current size is applied again.
    setObjectSize(objectSize_);
}

CGPoint JRIndicatorView::pointWithDistanceAngel(CGFloat distance, CGFloat angle) const {
    const CGRect b = bounds();
    return CGPointMake(CGRectGetMidX(b) + distance * std::cos(angle), CGRectGetMidY(b) + distance * std::sin(angle));
}

void JRIndicatorView::setObjectSize(CGSize size) {
    objectSize_ = size;
    const CGSize box = bounds().size;
    // With the defaults this is 35 / 2 - 5 / 2 = 15, which keeps whole dots inside the bounds.
    const CGFloat radius = std::min(box.width, box.height) / 2 - std::max(size.width, size.height) / 2;
    const auto n = static_cast<double>(sviews_.size());
    for (std::size_t i = 0; i < sviews_.size(); ++i) {
        const CGFloat angle = static_cast<double>(i) * 2 * M_PI / n + M_PI / 4;
        sviews_[i]->setBounds(CGRectMake(0, 0, size.width, size.height));
        sviews_[i]->setCenter(pointWithDistanceAngel(radius, angle));
    }
}

void JRIndicatorView::startAnimating() {
    if (!animateTimer_) {
        // The timer's block holds the view weakly, so a running timer does not keep it alive. The
        // interval is fixed here: a later change of the dot count leaves it as it is until the
        // next start.
        std::weak_ptr<JRIndicatorView> weak = weakSelf<JRIndicatorView>();
        const double interval = numOfObjects_ ? 1.0 / static_cast<double>(numOfObjects_) : 0.1;
        animateTimer_ = NSTimer::scheduledTimerWithTimeInterval(interval, true, [weak](const std::shared_ptr<NSTimer>&) {
            if (auto me = weak.lock()) me->next();
        });
    }
    setHidden(false);
}

void JRIndicatorView::stopAnimating() {
    if (animateTimer_) animateTimer_->invalidate();
    animateTimer_.reset();
    setHidden(true);
}

void JRIndicatorView::next() {
    const auto n = static_cast<long>(numOfObjects_);
    if (n == 0) return;
    for (const auto& dot : sviews_) {
        long tag = dot->tag() - 1;
        if (tag < 0) tag = n - 1;
        dot->setTag(tag);
        // The division n / 8 is a whole-number one. For n = 10 it gives 1, so tags 0 to 9 become 0
        // to 0.9; for n = 16 tag 0 would give -1/16, which is raised to 0.
        const double alpha = static_cast<double>(tag - n / 8 + 1) / static_cast<double>(n);
        dot->setAlpha(std::max(alpha, 0.0));
        dot->layer()->setCornerRadius(2.5);
        dot->setBackgroundColor(color_);
    }
}
