/*
 * Shows a launch page that closes itself, driven by one replaceable timer and one finished flag.
 * Loading the view arms the timer and sends the request; the reply then leads either to a startup
 * page with a countdown or to the splash service, and each path arms the timer again with its own
 * limit. Timer, skip, link tap and splash callbacks all come together in endDisplay(), which sets
 * the flag and takes the page off the navigation stack. Steps that can arrive late check that flag
 * first, and blocks that outlive a call hold the page weakly.
 */
#include "home/KLLaunchImageController.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "core/api/KLPhpClient.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSThread.h"
#include "platform/foundation/runloop/NSTimer.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/CGPath.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/events/UITouch.h"
#include "platform/uikit/view/CAAnimation.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "shell/routing/KLServerLinks.h"
#include "shell/routing/KLWebViewController.h"

KELO_CLASS(KLLaunchImageController) {}

namespace {

// Side of the square in the top-right corner where a touch skips: on a screen 375 points wide it
// covers x from 275 to 375 and y from 0 to 100. It is larger than the button, so a near miss skips
// instead of opening the link.
constexpr CGFloat kLaunchSkipZone = 100;

[[maybe_unused]] const bool kLaunchImageStoryboardRegistered = [] {
    platform::registerStoryboard("LaunchImage")
        .scene("launch", [] { return alloc<KLLaunchImageController>(); })
        .initialScene("launch");
    return true;
}();

// A key absent from the bundle's info dictionary gives an empty string, which is passed on to the
// splash service as it is.
std::string launchSetting(const char* key) {
    return NSBundle::mainBundle()->objectForInfoDictionaryKey(key).stringValue().value_or(std::string());
}

}  // namespace

void KLLaunchImageController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setHideNavigationBar(true);
    auto content = contentView();
    const CGRect bounds = content->bounds();
    content->setBackgroundColor(UIColor::whiteColor());
    launchImageView_ = alloc<UIImageView>();
    launchImageView_->initWithFrame(bounds);
    launchImageView_->setImage(UIImage::imageNamed("launch_image"));
    launchImageView_->setContentMode(UIViewContentModeScaleAspectFill);
    launchImageView_->setClipsToBounds(true);
    launchImageView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    launchImageView_->setAccessibilityIdentifier("launchImageView");
    content->addSubview(launchImageView_);
    skipButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    // On a width of 375 the button spans x from 323 to 355, leaving 20 points at the right. The
    // corner radius below is half of its 32-point side, which makes it a circle that the ring can
    // follow.
    skipButton_->setFrame(CGRectMake(bounds.size.width - 52, 30, 32, 32));
    skipButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    skipButton_->setTitle("跳过", UIControlStateNormal);
    skipButton_->titleLabel()->setFont(UIFont::systemFontOfSize(11));
    skipButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    skipButton_->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    skipButton_->layer()->setCornerRadius(16);
    skipButton_->addTarget(self<NSObject>(), SEL("skip", &KLLaunchImageController::skip), UIControlEventTouchUpInside);
    // Stays hidden until a startup page is shown; on the splash path it is not revealed.
    skipButton_->setHidden(true);
    content->addSubview(skipButton_);

    ValueDictionary params;
    if (KLAuth::isLoggedIn()) params.set("user_cid", KLAuth::userCid().value_or(std::string()));
    // Armed before the request goes out, so the page has an end whatever happens to the request,
    // and a reply finds a timer it can replace.
    endAfter(kLaunchImageDisplaySeconds);
    std::weak_ptr<KLLaunchImageController> weak = weakSelf<KLLaunchImageController>();
    // No failed block: a failure is the client's toast, and the pending end closes the page.
    KLPhpClient::request("/User/getStartupPageUrl", params, [weak](const NSErrorPtr&, const std::optional<Json>& reply) {
        if (auto self = weak.lock()) self->reply(reply);
    }, nullptr);
}

void KLLaunchImageController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    if (auto app = UIApplication::sharedApplication()) app->setStatusBarHidden(true);
}

void KLLaunchImageController::viewWillDisappear(bool animated) {
    KLBaseController::viewWillDisappear(animated);
    if (auto app = UIApplication::sharedApplication()) app->setStatusBarHidden(false);
}

// A reply without JSON leaves the pending timer running, so the page still closes at its first
// limit. Otherwise that timer is dropped here, and both branches below arm a new one through
// endAfter().
void KLLaunchImageController::reply(const std::optional<Json>& reply) {
    if (finished_ || !reply) return;
    if (endTimer_) endTimer_->invalidate();
    endTimer_ = nullptr;
    const Value answer = Value::fromJson(*reply);
    const ValueArray* pages = answer["startupPages"].array();
    if (pages && !pages->empty()) {
        showKeloAdWithStartupPages(*pages);
        // The key's presence is tested, not its value, so an explicit show_time of 0 is honoured
        // and ends the page on the next timer turn instead of falling back to 3500.
        setupCircleWithTime(platform::hasKey(*reply, "show_time") ? answer["show_time"].doubleValue() : kLaunchStartupShowMilliseconds);
    } else {
        handOverToSplash();
    }
}

// The ratios are compared exactly, without tolerance. A 375 x 667 screen matches a 750 x 1334 page
// because both divide to the same double, while 640 x 1136 (about 0.5634 against 0.5622) does not.
// The first match wins and a height of 0 is passed over. An empty list also gives 0, so the caller
// must rule that out before indexing.
std::size_t KLLaunchImageController::chooseStartupPage(const ValueArray& pages, CGSize screen) {
    const double screenRatio = static_cast<double>(screen.width) / static_cast<double>(screen.height);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const double width = pages[i]["width"].doubleValue(), height = pages[i]["height"].doubleValue();
        if (height != 0 && width / height == screenRatio) return i;
    }
    return 0;
}

void KLLaunchImageController::showKeloAdWithStartupPages(const ValueArray& pages) {
    if (pages.empty()) return;
    const Value& page = pages[chooseStartupPage(pages, UIScreen::mainScreen()->bounds().size)];
    // Without a link this stays empty, and touchesEnded() then ignores taps outside the corner.
    adURL_ = page["link_url"].stringValue();
    if (auto image = page["page_url"].stringValue()) {
        // The image already on screen is handed over as the placeholder, so the view doesn't go
        // blank while the page's picture loads.
        UIImageView_WebCache::setImageWithURL(launchImageView_, *image, launchImageView_->image());
    }
    skipButton_->setHidden(false);
}

// Timer and ring get the same number of seconds, so the ring is empty just as the page closes:
// 3500 gives 3.5, and a negative time is raised to 0. It needs the skip button from viewDidLoad().
void KLLaunchImageController::setupCircleWithTime(double milliseconds) {
    const double seconds = std::max(0.0, milliseconds / 1000);
    endAfter(seconds);
    ring_ = CAShapeLayer::layer();
    const CGRect bounds = skipButton_->bounds();
    ring_->setFrame(bounds);
    ring_->setPath(CGPathCreateWithEllipseInRect(bounds, nullptr));
    ring_->setFillColor(UIColor::clearColor()->CGColor());
    ring_->setLineWidth(1);
    ring_->setStrokeColor(UIColor::colorWithRed(1.0, 139.0 / 255, 15.0 / 255, 1)->CGColor());
    skipButton_->layer()->addSublayer(ring_);
    // The ring empties as the time runs out.
    auto countdown = CABasicAnimation::animationWithKeyPath("strokeStart");
    countdown->setFromValue(Value(0.0));
    countdown->setToValue(Value(1.0));
    countdown->setDuration(seconds);
    // Together with the forwards fill mode this holds the last frame. Without it the layer would
    // return to its own strokeStart and show a full ring again at the end.
    countdown->setRemovedOnCompletion(false);
    countdown->setFillMode(kCAFillModeForwards);
    ring_->addAnimation(countdown, "countdoown");
}

void KLLaunchImageController::handOverToSplash() {
    splash_ = alloc<SplashAd>();
    splash_->initWithAppIdPlacementId(launchSetting("KeloSplashAppId"), launchSetting("KeloSplashPlacementId"));
    splash_->setDelegate(std::dynamic_pointer_cast<SplashAdDelegate>(self<NSObject>()));
    splash_->setFetchDelay(kLaunchSplashFetchDelay);
    // The page is never held longer than the fetch delay and the display limit together.
    endAfter(kLaunchSplashFetchDelay + kLaunchImageDisplaySeconds);
    auto app = UIApplication::sharedApplication();
    splash_->loadAdAndShowInWindow(app ? app->keyWindow() : nullptr);
}

// Keeps at most one end pending: a new call cancels the earlier timer, so the latest limit counts
// even if it is longer. After the end nothing can be armed again.
void KLLaunchImageController::endAfter(double seconds) {
    if (finished_) return;
    if (endTimer_) endTimer_->invalidate();
    std::weak_ptr<KLLaunchImageController> weak = weakSelf<KLLaunchImageController>();
    endTimer_ = NSTimer::scheduledTimerWithTimeInterval(seconds, false, [weak](const std::shared_ptr<NSTimer>&) {
        if (auto self = weak.lock()) self->endDisplay();
    });
}

void KLLaunchImageController::skip() {
    UsageAnalytics::primary()->event("all_launchimage_skip");
    endDisplay();
}

void KLLaunchImageController::endDisplay() {
    if (finished_) return;
    // Set before the stack is touched, so a call that comes back here during the removal returns
    // at once. It also holds for a page that has no navigation controller.
    finished_ = true;
    if (endTimer_) endTimer_->invalidate();
    endTimer_ = nullptr;
    auto navigation = navigationController();
    if (!navigation) return;
    auto me = std::static_pointer_cast<UIViewController>(self<NSObject>());
    if (navigation->topViewController() == me) {
        navigation->popViewControllerAnimated(false);
        return;
    }
    // A screen went over the page: the page leaves the stack, the screen stays.
    auto stack = navigation->viewControllers();
    const auto found = std::find(stack.begin(), stack.end(), me);
    if (found == stack.end()) return;
    // From root, page, above the stack becomes root, above; the top screen is unchanged.
    stack.erase(found);
    navigation->setViewControllers(stack, false);
}

void KLLaunchImageController::touchesEnded(const UITouchSet& touches, const UIEventRef& event) {
    KLBaseController::touchesEnded(touches, event);
    if (touches.empty() || finished_) return;
    const CGPoint at = touches.front()->locationInView(view());
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    // The corner is tested before the link, so a touch there skips even when the page has a link.
    if (CGRectContainsPoint(CGRectMake(width - kLaunchSkipZone, 0, kLaunchSkipZone, kLaunchSkipZone), at)) {
        skip();
        return;
    }
    if (!adURL_ || adURL_->empty()) return;
    // Fetched before endDisplay(), because a page taken off the stack can no longer be relied on
    // to know its navigation controller.
    auto navigation = navigationController();
    endDisplay();
    if (auto page = KLServerLinks::webPageFor(*adURL_); page && navigation) navigation->pushViewController(page, true);
    UsageAnalytics::primary()->event("all_launchimage_click");
}

// The finished flag is read when the step runs, not when it is queued, so a page that ends in
// between drops the step.
void KLLaunchImageController::onMain(void (KLLaunchImageController::*step)()) {
    std::weak_ptr<KLLaunchImageController> weak = weakSelf<KLLaunchImageController>();
    auto run = [weak, step] {
        if (auto self = weak.lock(); self && !self->finished_) ((*self).*step)();
    };
    if (NSThread::isMainThread()) run();
    else dispatch_async(dispatch_get_main_queue(), run);
}

void KLLaunchImageController::splashAdFailToPresent(SplashAd&, const NSErrorPtr&) { onMain(&KLLaunchImageController::splashFailed); }
void KLLaunchImageController::splashAdWillClosed(SplashAd&) { onMain(&KLLaunchImageController::endDisplay); }
void KLLaunchImageController::splashAdDidPresentFullScreenModal(SplashAd&) { onMain(&KLLaunchImageController::endDisplay); }
// A click is counted but doesn't end the page; closing is left to the other callbacks or the
// timer. A click that arrives after the end is not counted.
void KLLaunchImageController::splashAdClicked(SplashAd&) { onMain(&KLLaunchImageController::splashClicked); }

// Replaces the 5.5-second limit: a failure 1 second after the hand-over ends the page at 3
// seconds.
void KLLaunchImageController::splashFailed() { endAfter(kLaunchSplashFailureDelay); }
void KLLaunchImageController::splashClicked() { UsageAnalytics::primary()->event("all_splash_click"); }
