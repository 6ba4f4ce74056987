/*
 * Builds the message row in code under a nib name and runs its one-second countdown. setLineInfo
 * loads countdown_ and starts timer_, whose ticks go through updateTime until the count runs out.
 * invalidateTimer clears both together, so the next setLineInfo can start afresh. The end and the
 * button's taps go to the weakly held delegate.
 */
#include "booking/KLInterCityMessageView.h"

#include <cstdio>

#include "core/model/DriverInnerCityLineEntity.h"
#include "platform/foundation/runloop/NSTimer.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"

namespace {

constexpr const char* kInterCityMessageNib = "KLInterCityMessageView";

// Runs during static initialisation for its side effect, so the nib name is registered before
// initWithXibName asks for it; the value itself is not read.
[[maybe_unused]] const bool kInterCityMessageNibRegistered = [] {
    platform::registerNib(kInterCityMessageNib, [](const std::shared_ptr<NSObject>&, const ValueDictionary&) {
        auto view = alloc<KLInterCityMessageView>();
        view->initFromNib(CGRectMake(0, 0, 375, 44));
        view->setBackgroundColor(UIColor::whiteColor());
        view->messageLabel = alloc<UILabel>();
        view->messageLabel->initWithFrame(CGRectMake(15, 0, 245, 44));
        view->messageLabel->setFont(UIFont::systemFontOfSize(14));
        view->messageLabel->setTextColor(UIColor::colorWithRed(61 / 255.0, 61 / 255.0, 61 / 255.0, 1));
        view->addSubview(view->messageLabel);
        view->messageBtn = UIButton::buttonWithType(UIButtonTypeCustom);
        view->messageBtn->setFrame(CGRectMake(275, 7, 85, 30));
        view->messageBtn->setTitle("留言", UIControlStateNormal);
        view->messageBtn->setTitleColor(UIColor::colorWithRed(255 / 255.0, 139 / 255.0, 15 / 255.0, 1),
                                                UIControlStateNormal);
        view->messageBtn->addTarget(view, SEL("clickMessageBtn:", &KLInterCityMessageView::clickMessageBtn),
                                    UIControlEventTouchUpInside);
        view->addSubview(view->messageBtn);
        return std::vector<std::shared_ptr<NSObject>>{view};
    });
    return true;
}();

std::string twoDigitPart(const char* format, std::int64_t value) {
    char text[32];
    // The cast matches %d; a 64-bit argument there would be undefined behaviour.
    std::snprintf(text, sizeof text, format, static_cast<int>(value));
    return text;
}

}  // namespace

// The run loop keeps a scheduled timer alive, so a repeating one would go on ticking after the
// view is gone unless stopped here.
KLInterCityMessageView::~KLInterCityMessageView() {
    if (timer_) timer_->invalidate();
}

std::shared_ptr<KLInterCityMessageView> KLInterCityMessageView::initWithXibName(const std::string& name) {
    auto objects = loadNibNamed(nullptr, name, nullptr);
    return objects.empty() ? nullptr : std::dynamic_pointer_cast<KLInterCityMessageView>(objects.front());
}

// Days and hours appear only when not zero, so 86400 gives 1天00分钟00秒 with no hour part. 90061
// leaves 3661 after the day and 61 after the hour: 1天01小时01分钟01秒.
std::string KLInterCityMessageView::getCountdownStr(std::int64_t seconds) {
    std::string text = "剩余时间:";
    if (seconds >= 86400) text += twoDigitPart("%d天", seconds / 86400);
    std::int64_t rest = seconds % 86400;
    if (rest >= 3600) text += twoDigitPart("%.2d小时", rest / 3600);
    rest %= 3600;
    text += twoDigitPart("%.2d分钟", rest / 60);
    text += twoDigitPart("%.2d秒", rest % 60);
    return text;
}

void KLInterCityMessageView::setLineInfo(const std::shared_ptr<DriverInnerCityLineEntity>& line) {
    if (countdown_ == 0 && line) countdown_ = static_cast<std::int32_t>(line->timeout);
    if (messageLabel) messageLabel->setText(getCountdownStr(countdown_));
    if (messageBtn) messageBtn->setEnabled(false);
    if (!timer_) {
        std::weak_ptr<KLInterCityMessageView> weak = self<KLInterCityMessageView>();
        timer_ = NSTimer::scheduledTimerWithTimeInterval(1, true, [weak](const std::shared_ptr<NSTimer>&) {
            if (auto view = weak.lock()) view->updateTime();
        });
    }
}

void KLInterCityMessageView::updateTime() {
    --countdown_;
    // A timeout of 0 reaches -1 on the first tick, so the text is clamped to 0 and the countdown
    // still ends.
    if (messageLabel) messageLabel->setText(getCountdownStr(countdown_ > 0 ? countdown_ : 0));
    if (countdown_ > 0) return;
    // Stopped before the delegate is told, so a setLineInfo made from interCityOrderTimeOut starts
    // a new countdown that this call does not clear.
    invalidateTimer();
    if (auto delegate = delegate_.lock()) delegate->interCityOrderTimeOut();
}

void KLInterCityMessageView::invalidateTimer() {
    if (!timer_) return;
    timer_->invalidate();
    timer_ = nullptr;
    countdown_ = 0;
}

void KLInterCityMessageView::clickMessageBtn() {
    if (auto delegate = delegate_.lock()) delegate->clickMessageBtn();
}
