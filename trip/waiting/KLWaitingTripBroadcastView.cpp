/*
 * Two sources feed one line of text: the shared ramp reports the car count and the view's own
 * countdown label reports the seconds left. Each report rewrites the whole line, using the last
 * value known from the other side: carNumAnimating_ for the count, the label's text for the time.
 * The count and the time are started by separate update methods. Since the ramp is a singleton
 * with a single delegate, the view checks whose ramp it is before stopping it on its own behalf.
 */
#include "trip/waiting/KLWaitingTripBroadcastView.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLWaitingTripBroadcastView) {}

namespace {

// The ramp reports to this view, or to nobody any more.
bool rampIsFree(const KLCarNumberAnimatorManagerDelegate* view) {
    if (!platform::Singleton<KLCarNumberAnimatorManager>::exists()) return false;
    auto current = KLCarNumberAnimatorManager::sharedInstance()->timerDelegate();
    // While the view is being destroyed no shared_ptr to it can be had any more, so the empty case
    // is what lets the destructor stop a ramp that was its own. A ramp reporting to another client
    // is left running.
    return !current || current.get() == view;
}

}  // namespace

KLWaitingTripBroadcastView::~KLWaitingTripBroadcastView() {
    if (timeLeftLabel_) {
        timeLeftLabel_->pause();
        // timeLeftLabel() hands the label out, so it may outlive the view; without this it could
        // still hold a delegate that is gone.
        timeLeftLabel_->setDelegate(nullptr);
    }
    if (rampIsFree(this)) KLCarNumberAnimatorManager::sharedInstance()->stop();
}

void KLWaitingTripBroadcastView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::whiteColor());
    auto me = self<UIView>();
    // Both getters create their label and add it as a subview on the first call, so they run
    // before the constraints that tie the labels to this view.
    auto car = carNumInfoLabel();
    auto hint = extraInfoLabel();
    cb::make(car, [&](cb::Maker& m) {
        m.top().equalTo(me).offset(20);
        m.left().right().equalTo(me);
        m.height().equalTo(15);
    });
    cb::make(hint, [&](cb::Maker& m) {
        m.top().equalTo(cb::attr(car).bottom()).offset(7);
        m.left().right().equalTo(me);
    });
    updateCarNumInfoLabelTimeLeft(0, zeroCountDownFormat());
}

std::shared_ptr<UILabel> KLWaitingTripBroadcastView::carNumInfoLabel() {
    if (!carNumInfoLabel_) {
        carNumInfoLabel_ = alloc<UILabel>();
        carNumInfoLabel_->init();
        carNumInfoLabel_->setTextAlignment(NSTextAlignmentCenter);
        carNumInfoLabel_->setBackgroundColor(UIColor::clearColor());
        carNumInfoLabel_->setFont(UIFont::systemFontOfSize(15));
        addSubview(carNumInfoLabel_);
    }
    return carNumInfoLabel_;
}

std::shared_ptr<UILabel> KLWaitingTripBroadcastView::extraInfoLabel() {
    if (!extraInfoLabel_) {
        extraInfoLabel_ = alloc<UILabel>();
        extraInfoLabel_->init();
        extraInfoLabel_->setTextAlignment(NSTextAlignmentCenter);
        extraInfoLabel_->setBackgroundColor(UIColor::clearColor());
        extraInfoLabel_->setFont(UIFont::systemFontOfSize(12));
        extraInfoLabel_->setTextColor(KLPalette::textSecondary());
        // Zero means no line limit, and no height is constrained for this label, so the hint can
        // wrap on narrow widths.
        extraInfoLabel_->setNumberOfLines(0);
        extraInfoLabel_->setText("车主们都是热心的上班族，请给他们5-30分钟");
        addSubview(extraInfoLabel_);
    }
    return extraInfoLabel_;
}

void KLWaitingTripBroadcastView::updateViewByCarNumWholeTimeLeftTimeCarNumAnimated(std::uint64_t carNum,
                                                                                  std::int32_t wholeTime,
                                                                                  std::int32_t leftTime, bool animated) {
    carNum_ = carNum;
    // With no time left the final number is written at once, without a ramp.
    if (leftTime <= 0) {
        updateCarNumInfoLabelTimeLeft(carNum, zeroCountDownFormat());
        stopCarNumAnimating();
        stopTimeTicking();
        return;
    }
    if (animated) {
        auto ramp = KLCarNumberAnimatorManager::sharedInstance();
        // This also ends a ramp started by another client. stop() forgets the delegate, so the
        // delegate has to be set after it, and before the start, which already reports its first
        // counts during the call. For example, 100 cars with 870 of 900 seconds left begin with
        // 53, not 0.
        ramp->stop();
        ramp->setTimerDelegate(std::dynamic_pointer_cast<KLCarNumberAnimatorManagerDelegate>(self<UIView>()));
        ramp->startWithTargetCarNumber(static_cast<std::int64_t>(carNum), wholeTime, leftTime);
    } else {
        // Only the number is stored; the line shows it when the countdown next asks for its text.
        carNumAnimating_ = carNum;
    }
}

void KLWaitingTripBroadcastView::updateViewByTimeLeft(std::int32_t leftTime) {
    if (!timeLeftLabel_) {
        timeLeftLabel_ = alloc<CountdownLabel>();
        timeLeftLabel_->init();
    }
    // The label is reused between calls, so the previous run is cleared before the new time is
    // set. A time of zero or less is set but not started.
    timeLeftLabel_->reset();
    timeLeftLabel_->setCountDownTime(leftTime);
    timeLeftLabel_->setDelegate(std::dynamic_pointer_cast<CountdownLabelDelegate>(self<UIView>()));
    if (leftTime > 0) timeLeftLabel_->start();
}

void KLWaitingTripBroadcastView::carNumberAnimating(std::int64_t count) {
    // Clamped before the cast, because -1 as an unsigned 64-bit number would read
    // 18446744073709551615 cars.
    carNumAnimating_ = count > 0 ? static_cast<std::uint64_t>(count) : 0;
    updateCarNumInfoLabelTimeLeft(carNumAnimating_, timeLeft());
}

double KLWaitingTripBroadcastView::getTimeRemaining() {
    return timeLeftLabel_ ? timeLeftLabel_->getTimeRemaining() : 0;
}

std::string KLWaitingTripBroadcastView::timeLeft() const {
    if (!timeLeftLabel_) return zeroCountDownFormat();
    auto text = timeLeftLabel_->attributedText();
    // The countdown text is supplied as an attributed string by
    // countdownLabelTextForTimeRemaining, so that is looked at first and the plain text is the
    // fallback.
    return text ? text->string() : timeLeftLabel_->text();
}

void KLWaitingTripBroadcastView::updateCarNumInfoLabelTimeLeft(std::uint64_t carNum, const std::string& timeLeft) {
    auto label = carNumInfoLabel();
    label->setText("已通知" + std::to_string(carNum) + "辆车，剩余时间" + timeLeft);
    label->setTextColor(KLPalette::accent());
}

void KLWaitingTripBroadcastView::stopCarNumAnimating() {
    if (rampIsFree(this)) KLCarNumberAnimatorManager::sharedInstance()->stop();
}

void KLWaitingTripBroadcastView::stopTimeTicking() {
    if (timeLeftLabel_) timeLeftLabel_->pause();
}

NSAttributedStringRef KLWaitingTripBroadcastView::countdownLabelTextForTimeRemaining(const std::shared_ptr<CountdownLabel>&,
                                                                                     double secondsLeft) {
    const std::string time = KLTripWaitingTime::text(secondsLeft);
    // The new time is passed directly, since timeLeft() would still read the label's previous
    // text: the label gets this string only when the method returns.
    updateCarNumInfoLabelTimeLeft(carNumAnimating_, time);
    return std::make_shared<NSAttributedString>(time);
}

void KLWaitingTripBroadcastView::countdownLabelDidFinish(const std::shared_ptr<CountdownLabel>&) {
    // The delegate is held weakly; if it is gone, the end of the countdown passes silently.
    if (auto d = delegate()) d->timeUp();
}
