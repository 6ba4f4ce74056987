/*
 * Shows a short text on a label inside its own window, sliding the label in from above the
 * window's top edge and out again. displayMessage builds the views on first use, slides the label
 * in and schedules finish on the main queue; dismiss leads to the same finish, as does a tap
 * without a handler. They share generation_, which rises with every display and every ending, so a
 * scheduled finish or a slide-out completion whose number is old does nothing.
 */
#include "platform/uikit/extras/StatusBarBanner.h"

#include <cmath>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/Selector.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"

namespace {

CGRect statusBarBannerFrame() {
    return CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, platform::settings().statusBarHeight);
}

}  // namespace

std::string StatusBarBanner::message() const { return label_ ? label_->text() : std::string(); }

void StatusBarBanner::setLabelBackgroundColor(const UIColorRef& color) {
    background_ = color;
    applyStyle();
}

void StatusBarBanner::setLabelTextColor(const UIColorRef& color) {
    textColor_ = color;
    applyStyle();
}

void StatusBarBanner::setLabelFont(const UIFontRef& font) {
    font_ = font;
    applyStyle();
}

void StatusBarBanner::applyStyle() {
    // Without a label the choice just stays in its field, and makeViews applies it as its last
    // step. A null colour or font brings back the default.
    if (!label_) return;
    label_->setBackgroundColor(background_ ? background_ : UIColor::blackColor());
    label_->setTextColor(textColor_ ? textColor_ : UIColor::whiteColor());
    label_->setFont(font_ ? font_ : UIFont::systemFontOfSize(12));
}

void StatusBarBanner::makeViews() {
    if (window_) return;
    const CGRect frame = statusBarBannerFrame();
    window_ = alloc<UIWindow>();
    window_->initWithFrame(frame);
    window_->setWindowLevel(kWindowLevel);
    window_->setBackgroundColor(UIColor::clearColor());
    window_->setOpaque(false);
    window_->setClipsToBounds(true);
    window_->setAccessibilityIdentifier("status bar banner");

    label_ = alloc<UILabel>();
    label_->initWithFrame(CGRectMake(0, 0, frame.size.width, frame.size.height));
    label_->setTextAlignment(NSTextAlignmentCenter);
    label_->setNumberOfLines(1);
    // A plain label ignores touches, so the recognizer below would not fire without this.
    label_->setUserInteractionEnabled(true);
    auto tap = alloc<UITapGestureRecognizer>();
    tap->initWithTarget(self<StatusBarBanner>(), SEL("labelTapped", &StatusBarBanner::labelTapped));
    label_->addGestureRecognizer(tap);
    window_->addSubview(label_);
    applyStyle();
}

void StatusBarBanner::displayMessage(const std::string& message, double seconds) {
    makeViews();
    label_->setText(message);
    const CGRect frame = statusBarBannerFrame();
    window_->setFrame(frame);
    const CGRect shown = CGRectMake(0, 0, frame.size.width, frame.size.height);
    // A banner already up (or on its way out) takes the new text where it is.
    if (!showing_ || window_->isHidden()) {
        // Starts one height above its place, where the window clips it: with a height of 20 the
        // label goes from y -20 to 0.
        label_->setFrame(CGRectOffset(shown, 0, -frame.size.height));
        window_->setHidden(false);
    }
    showing_ = true;
    // Only a banner that is not in place slides (a running slide blocks taps).
    if (!CGRectEqualToRect(label_->frame(), shown)) {
        auto label = label_;
        UIView::animateWithDuration(kSlideDuration, [label, shown] { label->setFrame(shown); });
    }

    // Raised even for an endless message, so that the timer of an earlier message cannot end this
    // one.
    const unsigned generation = ++generation_;
    if (std::isinf(seconds) && seconds > 0) return;  // stays until dismissed
    // NaN compares false with 0 and so needs its own test; like a negative value it becomes a
    // delay of 0.
    const std::int64_t delay = platform::secondsToNanos(std::isnan(seconds) || seconds < 0 ? 0.0 : seconds);
    std::weak_ptr<StatusBarBanner> weak = weakSelf<StatusBarBanner>();
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, delay), dispatch_get_main_queue(), [weak, generation] {
        if (auto banner = weak.lock()) banner->finish(generation, true);
    });
}

void StatusBarBanner::dismiss(bool animated) {
    if (!showing_) return;
    finish(generation_, animated);
}

void StatusBarBanner::finish(unsigned generation, bool animated) {
    if (generation != generation_ || !showing_ || !window_) return;
    // Outdates the pending timer, and lets the completion below tell whether a newer display or
    // dismissal has begun since.
    const unsigned ending = ++generation_;
    if (!animated) {
        showing_ = false;
        window_->setHidden(true);
        return;
    }
    auto label = label_;
    const CGRect frame = label->frame();
    std::weak_ptr<StatusBarBanner> weak = weakSelf<StatusBarBanner>();
    // The offset takes the current y into account, so the label ends at minus its height from any
    // start: with a height of 20 it moves by -20 from y 0 and by 0 from y -20.
    UIView::animateWithDuration(
        kSlideDuration, [label, frame] { label->setFrame(CGRectOffset(frame, 0, -frame.size.height - frame.origin.y)); },
        [weak, ending](bool) {
            auto banner = weak.lock();
            // A message shown during the slide out keeps the banner up.
            if (!banner || banner->generation_ != ending) return;
            banner->showing_ = false;
            banner->window_->setHidden(true);
        });
}

void StatusBarBanner::labelTapped() {
    if (!showing_) return;
    if (!tapHandler_) {
        dismiss(true);
        return;
    }
    auto handler = tapHandler_;  // the handler may replace itself
    handler();
}
