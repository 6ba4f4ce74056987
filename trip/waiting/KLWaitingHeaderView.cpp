/*
 * Draws a line that counts down to the end of a waiting window, over a fixed hint.
 * setCountdownAndTotalCount() stores the end and starts or stops the display link, whose ticks
 * call ticket() to rebuild the text. wantsTicking_ records that a countdown should run even while
 * there is no window and so no link; didMoveToWindow() turns that wish into a running link.
 */
#include "trip/waiting/KLWaitingHeaderView.h"

#include <cstdio>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/CADisplayLink.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/view/UIWindow.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLWaitingHeaderView) {}

void KLWaitingHeaderView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::whiteColor());
    animationLabel_ = alloc<UILabel>();
    animationLabel_->init();
    animationLabel_->setFont(UIFont::systemFontOfSize(15));
    animationLabel_->setTextColor(KLPalette::accent());
    staticLabel_ = alloc<UILabel>();
    staticLabel_->init();
    staticLabel_->setFont(UIFont::systemFontOfSize(12));
    staticLabel_->setTextColor(KLPalette::textSecondary());
    staticLabel_->setText(kHint);
    addSubview(animationLabel_);
    addSubview(staticLabel_);
    auto me = self<UIView>();
    cb::make(animationLabel_, [&](cb::Maker& m) {
        m.centerX().equalTo(me);
        m.top().equalTo(me).offset(15);
    });
    cb::make(staticLabel_, [&](cb::Maker& m) {
        m.centerX().equalTo(me);
        m.top().equalTo(cb::attr(animationLabel_).bottom()).offset(7);
    });
}

void KLWaitingHeaderView::setCountdownAndTotalCount(std::int64_t left, std::int64_t) {
    expriedTime_ = platform::Clock::wallTime() + static_cast<double>(left);
    if (left <= 0) {
        stopTicket();
    } else {
        startTicket();
    }
}

void KLWaitingHeaderView::startTicket() {
    // The wish is recorded before the early return, so a countdown set before the view has a
    // window starts once it enters one. The test on ticketTimer_ keeps a repeated call from adding
    // a second link.
    wantsTicking_ = true;
    if (ticketTimer_ || !window()) return;
    ticketTimer_ = CADisplayLink::displayLinkWithTarget(self<NSObject>(), SEL("ticket", &KLWaitingHeaderView::ticket));
    ticketTimer_->setFrameInterval(60);
    ticketTimer_->addToRunLoop(NSRunLoop::mainRunLoop(), NSDefaultRunLoopMode);
}

void KLWaitingHeaderView::stopTicket() {
    wantsTicking_ = false;
    if (ticketTimer_) ticketTimer_->invalidate();
    ticketTimer_.reset();
}

void KLWaitingHeaderView::didMoveToWindow() {
    UIView::didMoveToWindow();
    if (!window()) {
        // Off screen: the link lets go of the view; it starts again on return.
        const bool wanted = wantsTicking_;
        stopTicket();
        // stopTicket() clears the wish as well; unless it is put back, the countdown would not
        // resume on return.
        wantsTicking_ = wanted;
    } else if (wantsTicking_) {
        startTicket();
    }
}

// Splits the seconds from the largest unit down, dropping fractions. 90061.5 leaves 3661.5 after
// one day, 61.5 after one hour and 1.5 after one minute, giving "1天01小时01分01秒". 0.4 gives "00秒"
// and 0 gives an empty string.
std::string KLWaitingHeaderView::timeText(double r) {
    std::string text;
    char part[32];
    const int days = static_cast<int>(r / 86400);
    if (days >= 1) {
        std::snprintf(part, sizeof part, "%d天", days);
        text += part;
    }
    r -= days * 86400.0;
    const int hours = static_cast<int>(r / 3600);
    if (days > 0 || hours >= 1) {
        std::snprintf(part, sizeof part, "%.2d小时", hours);
        text += part;
    }
    r -= hours * 3600.0;
    const int minutes = static_cast<int>(r / 60);
    // Once a larger unit is written, the smaller ones follow even at zero: 3600 gives
    // "01小时00分00秒", while 59 gives just "59秒".
    if (minutes > 0 || !text.empty()) {
        std::snprintf(part, sizeof part, "%.2d分", minutes);
        text += part;
    }
    r -= minutes * 60.0;
    if (r > 0 || !text.empty()) {
        std::snprintf(part, sizeof part, "%.2d秒", static_cast<int>(r));
        text += part;
    }
    return text;
}

void KLWaitingHeaderView::ticket() {
    const double now = platform::Clock::wallTime();
    if (now > expriedTime_) {
        // This clears the wish too, so a finished countdown does not start again when the view
        // re-enters a window.
        stopTicket();
        return;
    }
    // The longest line takes 79 bytes in UTF-8: 9 and 19 for the fixed text, up to 20 for the
    // count and 31 for a time with a ten-digit day number. Longer wording must be checked against
    // this size, as snprintf could cut a character in half.
    char line[128];
    std::snprintf(line, sizeof line, "已通知%lld辆车,剩余时间%s", static_cast<long long>(notifyDriver_),
                  timeText(expriedTime_ - now).c_str());
    animationLabel_->setText(line);
}
