/*
 * Builds the pay and boarding bar in code as a registered view file, then switches it between its
 * two sections. A caller loads the bar, sets a delegate, picks a section and, for paying, hands
 * over the seconds left. Each tick lowers the shared count, redraws the clock and reports to the
 * delegate. The boarding section compares the ride's time with the current time and repeats the
 * check on a second timer while boarding is still too early. Both timers hold the view weakly and
 * are cancelled when it is removed or destroyed.
 */
#include "trip/riding/PayView.h"

#include <cstdio>

#include "core/model/KLReplyMoney.h"
#include "core/model/MultiRideEntity.h"
#include "core/model/RideEntity.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSTimer.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/UIScreen.h"
#include "trip/detail/KLTripText.h"
#include "trip/waiting/KLTripCountDownView.h"
#include "ui/KLPalette.h"
#include "ui/NSDate+Stringfied.h"

KELO_CLASS(PayView) {}

namespace {

std::shared_ptr<UILabel> payViewLabel(const CGRect& frame, CGFloat size, const UIColorRef& colour) {
    auto label = alloc<UILabel>();
    label->initFromNib(frame);
    label->setFont(UIFont::systemFontOfSize(size));
    label->setTextColor(colour);
    return label;
}

std::shared_ptr<UIButton> payViewButton(const CGRect& frame, const std::string& title) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->initFromNib(frame);
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    // Only the left margin stretches, so the button keeps its 15 points (375 - 245 - 115) to the
    // right edge when the bar grows wider than 375.
    button->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    return button;
}

// The bar, 375 x 80: the pay section (the ring, "等待支付" over the clock, "立即支付" at the right)
// and, over it, the boarding section ("预订成功，等待搭乘" beside "确认搭乘"), each as wide as the
// bar.
[[maybe_unused]] const bool kPayViewNibRegistered = [] {
    // The outlets are weak, so every subview must be in the view tree before this block returns;
    // one left out would expire with its local pointer and its accessor would give null. Neither
    // section is hidden here, and the boarding one is added last and covers the other, so a show
    // method has to pick the section.
    platform::registerNib(PayView::kNibName, [](const id&, const ValueDictionary&) {
        auto view = alloc<PayView>();
        view->initFromNib(CGRectMake(0, 0, 375, 80));
        view->setBackgroundColor(UIColor::whiteColor());
        view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        PayView::Outlets o;
        auto payBack = alloc<UIView>();
        payBack->initFromNib(CGRectMake(0, 0, 375, 80));
        payBack->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        auto ring = alloc<KLTripCountDownView>();
        ring->initFromNib(CGRectMake(15, 20, 40, 40));
        auto title = payViewLabel(CGRectMake(65, 18, 160, 20), 15, KLPalette::textMain());
        title->setText("等待支付");
        auto clock = payViewLabel(CGRectMake(65, 42, 160, 20), 15, KLPalette::accent());
        auto desc = payViewLabel(CGRectMake(65, 62, 160, 14), 11, KLPalette::textSecondary());
        auto pay = payViewButton(CGRectMake(245, 20, 115, 40), "立即支付");
        for (const UIViewRef& v : std::vector<UIViewRef>{ring, title, clock, desc, pay}) payBack->addSubview(v);
        auto carBack = alloc<UIView>();
        carBack->initFromNib(CGRectMake(0, 0, 375, 80));
        carBack->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        auto info = payViewLabel(CGRectMake(15, 10, 215, 60), 15, KLPalette::textMain());
        info->setNumberOfLines(0);
        info->setText("预订成功，等待搭乘");
        auto board = payViewButton(CGRectMake(245, 20, 115, 40), "确认搭乘");
        carBack->addSubview(info);
        carBack->addSubview(board);
        view->addSubview(payBack);
        view->addSubview(carBack);
        o.payBack = payBack;
        o.countdownView = ring;
        o.payBtn = pay;
        o.timeLabel = clock;
        o.stateTitleLabel = title;
        o.stateDescLabel = desc;
        o.getCarBack = carBack;
        o.getCarBtn = board;
        o.bookSuccessInfoLabel = info;
        view->setOutlets(o);
        return std::vector<id>{view};
    });
    return true;
}();

}  // namespace

// The run loop keeps a scheduled repeating timer alive by itself, so dropping the pointers alone
// would leave it firing with no view to reach.
PayView::~PayView() {
    if (boardingTimer_) boardingTimer_->invalidate();
    if (payTimer_) payTimer_->invalidate();
}

std::shared_ptr<PayView> PayView::payView() {
    auto view = loadLastNibObject<PayView>(kNibName);
    if (view) view->loadMainView();
    return view;
}

// The view file is laid out 375 wide; the bar takes the screen's width here, and the sections
// follow through their flexible widths.
void PayView::awakeFromNib() {
    UIView::awakeFromNib();
    CGRect frame = this->frame();
    frame.size.width = UIScreen::mainScreen()->bounds().size.width;
    setFrame(frame);
    if (auto ring = countdownView()) ring->setBackground(UIImage::imageNamed("icon_countdown_small"));
}

void PayView::loadMainView() {
    for (const auto& button : {payBtn(), getCarBtn()}) {
        if (!button) continue;
        button->layer()->setCornerRadius(4);
        button->setClipsToBounds(true);
        button->setBackgroundColor(KLPalette::accent());
    }
    // The title must be allowed more than one line, because the disabled state puts its
    // explanation under "确认搭乘".
    if (auto board = getCarBtn()) {
        board->titleLabel()->setNumberOfLines(0);
        board->titleLabel()->setTextAlignment(NSTextAlignmentCenter);
    }
    ApplicationUtils::addLineWithFram(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, 0.5), self<UIView>());
}

// Changes visibility only; the clock starts with showTimeleaveAndTotalTimeIsWaitingDriverReply.
void PayView::showWaitingForPaying() {
    if (auto back = payBack()) back->setHidden(false);
    if (auto back = getCarBack()) back->setHidden(true);
}

bool PayView::payTimerRunning() const {
    return payTimer_ && payTimer_->isValid();
}

bool PayView::boardingTimerRunning() const {
    return boardingTimer_ && boardingTimer_->isValid();
}

// The first tick runs at once. With left = 90 the ring gets 90, while the clock shows "01分29秒" and
// the delegate hears 89. With left = 1 that tick reaches zero and sets stop_, so no timer is made.
// A call while the timer runs just replaces the count, since a second timer would take off two
// every second. The last argument is ignored.
void PayView::showTimeleaveAndTotalTimeIsWaitingDriverReply(std::int64_t left, std::int64_t total, bool) {
    time_ = left;
    updateWaitingTime();
    timeCountdown();
    if (auto ring = countdownView()) ring->setLeftTimeAndTotalTime(left, total);
    // A clock already at its end (one second given) needs no timer.
    if (left >= 1 && !stop_ && !payTimerRunning()) {
        // The view owns the timer, so a strong capture in its block would form a cycle and keep
        // the view from being destroyed.
        std::weak_ptr<PayView> weak = weakSelf<PayView>();
        payTimer_ = NSTimer::scheduledTimerWithTimeInterval(1.0, true, [weak](const std::shared_ptr<NSTimer>&) {
            if (auto me = weak.lock()) me->timeCountdown();
        });
    }
}

// The timer is stopped before the label and delegate are updated, so on the final tick the
// delegate already finds payTimerRunning() false. It gets the raw count, which can be below zero:
// left = 0 reports -1 while the label reads "00秒".
void PayView::timeCountdown() {
    time_ -= 1;
    if (time_ <= 0 || stop_) stopTime();
    updateWaitingTime();
    if (auto d = delegate()) d->backTheCurrentTime(time_);
}

// Leaves the count and the label alone; timeCountdown redraws after calling it.
void PayView::stopTime() {
    if (payTimer_) payTimer_->invalidate();
    payTimer_.reset();
    stop_ = true;
}

// Shows the two largest units and drops the rest without rounding: 90061 gives "01天01时", 3725
// gives "01时02分", 90 gives "01分30秒" and 45 gives "45秒".
std::string PayView::clockText(std::int64_t t) {
    if (t <= 0) return "00秒";
    const long long d = t / 86400, h = t % 86400 / 3600, m = t / 60 % 60, s = t % 60;
    char text[48];
    if (t >= 86400) {
        std::snprintf(text, sizeof text, "%02lld天%02lld时", d, h);
    } else if (t >= 3600) {
        std::snprintf(text, sizeof text, "%02lld时%02lld分", h, m);
    } else if (m >= 1) {
        std::snprintf(text, sizeof text, "%02lld分%02lld秒", m, s);
    } else {
        std::snprintf(text, sizeof text, "%02lld秒", s);
    }
    return text;
}

void PayView::updateWaitingTime() {
    if (auto label = timeLabel()) label->setText(clockText(time_));
}

void PayView::showWaitingForRiding(const std::shared_ptr<RideEntity>& ride) {
    // Stored first, because the price note and the later rechecks read ride_ and not the argument.
    ride_ = ride;
    if (auto back = payBack()) back->setHidden(true);
    if (auto back = getCarBack()) back->setHidden(false);
    if (auto board = getCarBtn()) board->setHidden(false);
    const bool allowed = canGetRide(ride_);
    setConfirmRideState(allowed);
    if (ride_ && ride_->mride_price_info) showMultiOrderDesc();
    // The old timer goes before a new one may start, so repeated calls never leave two running. A
    // ride that can already be boarded needs none.
    deallocTimerForCanGetRideOrNot();
    if (!allowed) {
        std::weak_ptr<PayView> weak = weakSelf<PayView>();
        boardingTimer_ = NSTimer::scheduledTimerWithTimeInterval(kBoardingRecheckSeconds, true, [weak](const std::shared_ptr<NSTimer>&) {
            if (auto me = weak.lock()) me->checkCanGetRideOrNot();
        });
    }
}

// For a reference time of 08:30:00 this is false at 08:29:59 and true from 08:30:00 on. A null
// ride also counts as ready, so missing data never locks the button.
bool PayView::canGetRide(const std::shared_ptr<RideEntity>& ride) {
    if (!ride) return true;
    const std::string reference = ride->tourism_info && !ride->tourism_info->plan_return_time.empty()
                                      ? ride->tourism_info->plan_return_time
                                      : ride->plan_start_time;
    auto at = NSDate_Stringfied::dateFromStringWithFormatter(reference, "yyyyMMddHHmmss");
    if (reference.empty() || !at) return true;
    return NSDate::date().timeIntervalSinceDate(*at) >= 0;
}

// Runs every 10 seconds, so the button may turn active up to about 10 seconds after the reference
// time. The timer goes on after that, so setting the same state again must do no harm.
void PayView::checkCanGetRideOrNot() {
    setConfirmRideState(canGetRide(ride_));
}

void PayView::setConfirmRideState(bool allowed) {
    auto board = getCarBtn();
    if (!board) return;
    board->setEnabled(allowed);
    if (allowed) {
        // A button prefers its attributed title to the plain one, so the two-line text has to be
        // cleared for "确认搭乘" to show.
        board->setAttributedTitle(nullptr, UIControlStateNormal);
        board->setTitle("确认搭乘", UIControlStateNormal);
        board->setBackgroundColor(KLPalette::accent());
        return;
    }
    board->setTitle("", UIControlStateNormal);
    auto title = std::make_shared<NSMutableAttributedString>(
        "确认搭乘\n（未到出发时间）", ValueDictionary{{NSForegroundColorAttributeName, Value(UIColor::whiteColor())},
                                                    {NSFontAttributeName, Value(UIFont::systemFontOfSize(15))}});
    // Shrinks only the second line to 10 points, leaving the first at 15.
    KLTripText::colourFirst(*title, "（未到出发时间）", nullptr, UIFont::systemFontOfSize(10));
    board->setAttributedTitle(title, UIControlStateNormal);
    board->setBackgroundColor(KLPalette::separator());
}

void PayView::deallocTimerForCanGetRideOrNot() {
    if (boardingTimer_) boardingTimer_->invalidate();
    boardingTimer_.reset();
}

// Needs ride_ to be set already, and does nothing without a label, a ride or price info. A refund
// of 5 becomes "5.0", giving "若“拼车1+1”成功，再返5.0元" under the success line. The label's own font and
// colour are the base, so that first line keeps its look.
void PayView::showMultiOrderDesc() {
    auto label = bookSuccessInfoLabel();
    if (!label || !ride_ || !ride_->mride_price_info) return;
    // A saturated or infinite refund is no amount: the plain text stays.
    const auto refund = KLReplyMoney::amount(ride_->mride_price_info->mride_save_price);
    if (!refund) return;
    char amount[32];
    std::snprintf(amount, sizeof amount, "%.1f", *refund);
    const std::string note = std::string("若“拼车1+1”成功，再返") + amount + "元";
    auto text = std::make_shared<NSMutableAttributedString>("预订成功，等待搭乘\n" + note,
                                                            ValueDictionary{{NSFontAttributeName, Value(label->font())},
                                                                            {NSForegroundColorAttributeName, Value(label->textColor())}});
    // The whole note is styled before the amount inside it; the other way round, the grey would
    // cover the accent colour. The amount always has a decimal point and nothing before it does,
    // so even "1.0" cannot match inside "1+1".
    KLTripText::colourFirst(*text, note, KLPalette::textPlaceholder(), UIFont::boldSystemFontOfSize(12));
    KLTripText::colourFirst(*text, amount, KLPalette::accent());
    label->setAttributedText(text);
}

// A null superview means removal; a move to another parent keeps everything running. Unlike
// stopTime, this does not set stop_, so a view put back can start its clock again, but it needs
// its delegate set anew.
void PayView::willMoveToSuperview(const UIViewRef& newSuperview) {
    UIView::willMoveToSuperview(newSuperview);
    if (newSuperview) return;
    if (payTimer_) payTimer_->invalidate();
    payTimer_.reset();
    delegate_.reset();
    deallocTimerForCanGetRideOrNot();
}
