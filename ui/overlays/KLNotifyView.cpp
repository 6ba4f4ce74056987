/*
 * Builds the message and spinner boxes and swaps them in and out of one shared layer. The static
 * calls create a box, give it its full size in its initialiser and pass it through show() to the
 * manager, which clears the previous box, refits its window, centres the new box and schedules its
 * removal. Showing and removing both advance generation_, the number by which a scheduled hide
 * tells whether its box is still the one on screen. A box needs its final size before show(),
 * because the manager sets just its centre.
 */
#include "ui/overlays/KLNotifyView.h"

#include <algorithm>

#include "platform/foundation/base/RecentRecord.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLActivityIndicatorView.h"

namespace {

constexpr CGFloat kNotifyViewMargin = 15;
constexpr CGFloat kNotifyViewSpinnerSide = 40;
// A loading box goes through the same timed hide as a toast, so one that is never hidden still
// leaves after 999 s.
constexpr double kNotifyLoadingShowTime = 999;

// The window the boxes measure against: the key window, else the screen.
CGRect notifyViewWindowBounds() {
    if (auto window = UIApplication::sharedApplication()->keyWindow()) return window->bounds();
    return UIScreen::mainScreen()->bounds();
}

}  // namespace

// ---- KLNotifyView -------------------------------------------------------------------------

std::shared_ptr<UILabel> KLNotifyView::makeMessageLabel(const std::string& message) {
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectZero);
    label->setBackgroundColor(UIColor::clearColor());
    label->setNumberOfLines(0);
    label->setTextAlignment(NSTextAlignmentCenter);
    label->setFont(UIFont::systemFontOfSize(16));
    label->setTextColor(UIColor::whiteColor());
    label->setText(message);
    const CGRect window = notifyViewWindowBounds();
    // In a window 375 wide the text gets 315. With the 15-point margins the widest box is 345,
    // which leaves 15 free on either side of the screen.
    const CGRect box = CGRectMake(0, 0, window.size.width - 60, window.size.height);
    // Callers use just the size of this rectangle and place the label again inside their own box.
    label->setFrame(label->textRectForBoundsLimitedToNumberOfLines(box, 0));
    return label;
}

void KLNotifyView::initWithMessage(const std::string& message) {
    initWithFrame(CGRectZero);
    messageLabel_ = makeMessageLabel(message);
    const CGSize text = messageLabel_->frame().size;
    // A text of 100 x 20 gives a box of 130 x 50 with the label at (15, 15).
    setFrame(CGRectMake(0, 0, text.width + 2 * kNotifyViewMargin, text.height + 2 * kNotifyViewMargin));
    messageLabel_->setFrame(CGRectMake(kNotifyViewMargin, kNotifyViewMargin, text.width, text.height));
    addSubview(messageLabel_);
    setBackgroundColor(KLPalette::overlayBox());
    layer()->setCornerRadius(4);
    // Sets the time anew, so a different show time has to be set after this call and before
    // show().
    showTime_ = 2;
}

std::string KLNotifyView::message() const { return messageLabel_ ? messageLabel_->text() : std::string(); }

// The manager holds the box in displayAlert_ while it is up, so a caller may drop its own pointer
// as soon as this returns.
void KLNotifyView::show() { KLNotifyViewManager::defaultManager()->showNotify(self<KLNotifyView>()); }

void KLNotifyView::showMessage(const std::string& message) {
    // A reply without a message would put up an empty dark box.
    if (message.find_first_not_of(" \t\r\n") == std::string::npos) return;
    auto toast = alloc<KLNotifyView>();
    toast->initWithMessage(message);
    toast->show();
}

void KLNotifyView::showLoading(const std::optional<std::string>& message) {
    auto box = alloc<KLNotifyLoadingView>();
    box->initWithMessage(message);
    box->show();
}

void KLNotifyView::showClearLoading() {
    auto box = alloc<KLNotifyLoadingView>();
    box->initClearLoading();
    box->show();
}

void KLNotifyView::hideLoading() { KLNotifyViewManager::defaultManager()->hideLoading(); }

void KLNotifyView::hide() { KLNotifyViewManager::defaultManager()->hideNotify(); }

// ---- KLNotifyLoadingView ------------------------------------------------------------------

void KLNotifyLoadingView::makeBox(const UIColorRef& background, const UIColorRef& spinnerColor) {
    initWithFrame(CGRectZero);
    layer()->setCornerRadius(4);
    setBackgroundColor(background);
    indicator_ = alloc<KLActivityIndicatorView>();
    indicator_->initWithIndicatorColorAndSize(spinnerColor, CGSizeMake(kNotifyViewSpinnerSide, kNotifyViewSpinnerSide));
    addSubview(indicator_);
    // The spinner starts here and not in show(), so a box is already turning when it reaches the
    // screen.
    indicator_->startAnimation();
    showTime_ = kNotifyLoadingShowTime;
}

void KLNotifyLoadingView::initWithMessage(const std::optional<std::string>& message) {
    makeBox(KLPalette::overlayBox(), UIColor::whiteColor());
    // 40 for the spinner and 15 on both sides make 70, with the centre at 35.
    const CGFloat side = kNotifyViewSpinnerSide + 2 * kNotifyViewMargin;
    if (!message) {
        setFrame(CGRectMake(0, 0, side, side));
        indicator_->setCenter(CGPointMake(side / 2, side / 2));
        return;
    }
    messageLabel_ = makeMessageLabel(*message);
    const CGSize text = messageLabel_->frame().size;
    const CGFloat width = text.width + 2 * kNotifyViewMargin;
    // The 35 is 15 above the spinner, 5 between it and the text and 15 below. A text 20 high gives
    // a box of 95, with the label from 60 to 80.
    setFrame(CGRectMake(0, 0, width, text.height + kNotifyViewSpinnerSide + 35));
    indicator_->setCenter(CGPointMake(width / 2, kNotifyViewMargin + kNotifyViewSpinnerSide / 2));
    messageLabel_->setFrame(
        CGRectMake(width / 2 - text.width / 2, kNotifyViewMargin + kNotifyViewSpinnerSide + 5, text.width, text.height));
    addSubview(messageLabel_);
}

void KLNotifyLoadingView::initClearLoading() {
    makeBox(UIColor::clearColor(), KLPalette::accent());
    const CGFloat side = kNotifyViewSpinnerSide + 2 * kNotifyViewMargin;
    setFrame(CGRectMake(0, 0, side, side));
    indicator_->setCenter(CGPointMake(side / 2, side / 2));
}

// ---- KLNotifyViewManager ------------------------------------------------------------------

std::shared_ptr<KLNotifyViewManager> KLNotifyViewManager::defaultManager() {
    return platform::Singleton<KLNotifyViewManager>::shared([] {
        auto manager = alloc<KLNotifyViewManager>();
        manager->init();
        return manager;
    });
}

void KLNotifyViewManager::init() {
    backgroundView_ = alloc<UIView>();
    backgroundView_->initWithFrame(CGRectZero);
    backgroundView_->setBackgroundColor(UIColor::clearColor());
    backgroundView_->setHidden(true);
    // Needs backgroundView_ to exist already, since it puts that view into the new window and sets
    // its frame.
    attachLayer();
}

void KLNotifyViewManager::attachLayer() {
    // A window of the layer's own, so that a screen presented after the show does not cover it.
    if (!window_) {
        window_ = alloc<UIWindow>();
        window_->initWithFrame(UIScreen::mainScreen()->bounds());
        window_->setWindowLevel(UIWindowLevelAlert);
        window_->setBackgroundColor(UIColor::clearColor());
        window_->addSubview(backgroundView_);
    }
    auto key = UIApplication::sharedApplication()->keyWindow();
    // The layer's window must not be measured against itself, or it would keep its old size; the
    // screen's bounds serve instead.
    if (key == window_) key.reset();
    window_->setFrame(key ? key->frame() : UIScreen::mainScreen()->bounds());
    // Bounds, not frame: the layer starts at (0, 0) inside its window wherever the window itself
    // stands.
    backgroundView_->setFrame(window_->bounds());
}

void KLNotifyViewManager::removeDisplayed() {
    ++generation_;  // the pending timed hide finds itself outdated
    if (displayAlert_) displayAlert_->removeFromSuperview();
    displayAlert_.reset();
    backgroundView_->setHidden(true);
    // With the window hidden, touches reach the screen beneath again.
    if (window_) window_->setHidden(true);
}

void KLNotifyViewManager::showNotify(const KLNotifyViewRef& view) {
    if (!view) return;
    removeDisplayed();
    // Sized as the key window of the moment (a manager may be older than the window).
    attachLayer();
    backgroundView_->setHidden(false);
    backgroundView_->addSubview(view);
    window_->setHidden(false);
    displayAlert_ = view;
    // Loading boxes stay out of both the record and the count.
    if (!view->isKindOfClass<KLNotifyLoadingView>()) {
        if (view->messageLabel()) {
            platform::appendToRecentRecord(shownMessages_, view->messageLabel()->text());
            ++shownCount_;
        }
    }
    const CGRect layer = backgroundView_->bounds();
    // On a 375 x 667 layer the centre is (187.5, 266.8).
    view->setCenter(CGPointMake(layer.size.width * 0.5, layer.size.height * 0.4));

    // From 0, removeDisplayed made this 1 and it becomes 2 here. The next show makes it 3 and then
    // 4, so the block that captured 2 finds a mismatch and leaves the newer box alone.
    const unsigned generation = ++generation_;
    // Weak, so that a hide pending for up to 999 s does not keep the manager alive.
    std::weak_ptr<KLNotifyViewManager> weak = self<KLNotifyViewManager>();
    // A negative or NaN time ends at once; one too long to count stays.
    const std::int64_t delay = platform::secondsToNanos(std::max(0.0, view->showTime()));
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, delay), dispatch_get_main_queue(), [weak, generation] {
        auto manager = weak.lock();
        if (manager && manager->generation_ == generation) manager->hideNotify();
    });
}

void KLNotifyViewManager::hideNotify() { removeDisplayed(); }

void KLNotifyViewManager::hideLoading() {
    // A request's completion may put up a toast with the result and then call this; the toast has
    // to stay.
    if (displayAlert_ && displayAlert_->isKindOfClass<KLNotifyLoadingView>()) removeDisplayed();
}
