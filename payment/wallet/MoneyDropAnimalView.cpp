/*
 * Plays the coin shower with a repeating timer that starts one coin per tick, a repeating timer
 * per coin that turns its sprite, and view animations for the falling and fading. A coin's index
 * ties its parts together: kCoinTagBase plus the index is its view tag, and the index selects its
 * entry in coinStates_. endDrop stops the drop timer, fades the subviews, tells the delegate and
 * sets stop_. Since stop_ stays true after a run, setStop(false) has to come before the next one,
 * or its first tick goes straight to endDrop.
 */
#include "payment/wallet/MoneyDropAnimalView.h"

#include <algorithm>
#include <cstdlib>

#include "platform/foundation/runloop/NSTimer.h"
#include "platform/foundation/values/Random.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSParagraphStyle.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"

// The run loop holds scheduled timers too, so releasing these pointers would not stop them.
MoneyDropAnimalView::~MoneyDropAnimalView() {
    if (dropTimer_) dropTimer_->invalidate();
    for (const auto& timer : coinTimers_) timer->invalidate();
}

void MoneyDropAnimalView::showViewWithTimeAndshowTitle(long seconds, const std::string& title) {
    // Single precision, as the interval has always been: 0.1 s for 3 s.
    const float interval = static_cast<float>(seconds - 1) / 20.0f;
    // A strong capture would make a cycle of view, timer and block, and the destructor that stops
    // the timers would not run while they repeat.
    std::weak_ptr<MoneyDropAnimalView> weak = weakSelf<MoneyDropAnimalView>();
    if (dropTimer_) dropTimer_->invalidate();
    dropTimer_ = NSTimer::scheduledTimerWithTimeInterval(interval, true, [weak](const std::shared_ptr<NSTimer>&) {
        if (auto me = weak.lock()) me->dropCoin();
    });
    if (title.empty()) return;
    if (!titleLabel_) {
        titleLabel_ = alloc<UILabel>();
        titleLabel_->initWithFrame(CGRectZero);
        titleLabel_->setTextAlignment(NSTextAlignmentCenter);
        titleLabel_->setFont(UIFont::systemFontOfSize(22));
        titleLabel_->setTextColor(UIColor::whiteColor());
        addSubview(titleLabel_);
    }
    titleLabel_->setAlpha(0);
    titleLabel_->setText(title);
    // The label is fitted before its frame is read, because the centring and the bottom position
    // use the fitted size.
    titleLabel_->sizeToFit();
    CGRect frame = titleLabel_->frame();
    frame.origin.x = (bounds().size.width - frame.size.width) / 2;
    frame.origin.y = bounds().size.height - frame.size.height;
    titleLabel_->setFrame(frame);
    auto label = titleLabel_;
    UIView::animateWithDuration(static_cast<double>(seconds - 1), [label, frame] {
        label->setAlpha(1);
        CGRect risen = frame;
        risen.origin.y -= 50;
        label->setFrame(risen);
    });
}

void MoneyDropAnimalView::dropCoin() {
    if (stop_) {
        endDrop();
        return;
    }
    // The coin's index: the first coin gets tag 100, the twentieth 119.
    const int before = coinCount_;
    const long tag = kCoinTagBase + before;
    // Keeps the coin inside the view: a width of 320 gives a span of 290, so x runs from 0 to 289.
    // The lower bound of 1 prevents a modulo by zero, or a negative difference turning into a huge
    // unsigned number, when the view is no wider than a coin.
    const auto span = static_cast<std::uint32_t>(std::max<long>(static_cast<long>(bounds().size.width) - static_cast<long>(kCoinSize), 1));
    const CGFloat x = static_cast<CGFloat>(platform::arc4random() % span);
    ++coinCount_;
    // Coins of an earlier run are still subviews and are reused by tag. coinStates_ grows only
    // together with a new view, which keeps its indexes in step with the tags.
    auto coin = std::dynamic_pointer_cast<UIImageView>(viewWithTag(tag));
    if (!coin) {
        coin = alloc<UIImageView>();
        coin->initWithFrame(CGRectZero);
        coin->setImage(UIImage::imageNamed("coin"));
        coin->setTag(tag);
        addSubview(coin);
        coinStates_.push_back(std::to_string(platform::arc4random() % kFrames));
    }
    coin->setFrame(CGRectMake(x, 0, kCoinSize, kCoinSize));
    coin->setAlpha(0);
    showCoinFrame(coin, tag);
    const CGFloat bottom = bounds().size.height - kCoinSize;
    UIView::animateWithDuration(1.0, [coin] { coin->setAlpha(1); });
    UIView::animateWithDuration(2.0, [coin, x, bottom] { coin->setFrame(CGRectMake(x, bottom, kCoinSize, kCoinSize)); });
    std::weak_ptr<MoneyDropAnimalView> weak = weakSelf<MoneyDropAnimalView>();
    coinTimers_.push_back(NSTimer::scheduledTimerWithTimeInterval(0.1, true, [weak, tag](const std::shared_ptr<NSTimer>& timer) {
        auto me = weak.lock();
        if (!me || me->stop_) {
            timer->invalidate();
            return;
        }
        me->turnCoin(tag);
    }));
    // The twentieth coin has before = 19, the first value above 18, so the run ends with it.
    if (before > kCoins - 2) endDrop();
}

void MoneyDropAnimalView::showCoinFrame(const std::shared_ptr<UIImageView>& coin, long tag) {
    const auto index = static_cast<std::size_t>(tag - kCoinTagBase);
    if (index >= coinStates_.size()) return;
    const int frame = std::atoi(coinStates_[index].c_str());
    // contentsRect uses unit coordinates and the frames are stacked vertically: frame 3 shows the
    // strip from 3/7 to 4/7 of the sheet's height.
    coin->layer()->setContentsRect(CGRectMake(0, static_cast<CGFloat>(frame) / kFrames, 1, 1.0 / kFrames));
}

// Shows the stored frame and then advances it, wrapping from 6 to 0. A missing view or state entry
// makes the tick do nothing.
void MoneyDropAnimalView::turnCoin(long tag) {
    auto coin = std::dynamic_pointer_cast<UIImageView>(viewWithTag(tag));
    const auto index = static_cast<std::size_t>(tag - kCoinTagBase);
    if (!coin || index >= coinStates_.size()) return;
    showCoinFrame(coin, tag);
    coinStates_[index] = std::to_string((std::atoi(coinStates_[index].c_str()) + 1) % kFrames);
}

void MoneyDropAnimalView::endDrop() {
    if (dropTimer_) dropTimer_->invalidate();
    dropTimer_.reset();
    std::weak_ptr<MoneyDropAnimalView> weak = weakSelf<MoneyDropAnimalView>();
    auto views = subviews();
    UIView::animateWithDuration(
        1.0,
        [views] {
            for (const auto& view : views) view->setAlpha(0);
        },
        [weak](bool) {
            auto me = weak.lock();
            if (!me) return;
            if (auto delegate = me->delegate_.lock()) delegate->coinViewShowBack(me);
            // Each coin timer sees stop_ at its next tick and invalidates itself; the zeroed count
            // makes the next run start at tag 100 again.
            me->stop_ = true;
            me->coinCount_ = 0;
        });
}
