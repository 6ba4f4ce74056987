/*
 * Runs the shake screen: a shake of the device plays a sound and rocks the phone picture, and the
 * end of the motion asks the server for one driver, whose card is then shown. The motion methods
 * and the reply share shakeEnabled_, which is off while a request is on its way, and shakesLeft_,
 * which starts from the home info and is then taken from each successful reply. viewDidLoad builds
 * the scene before it fills in texts and button actions, since these need the views. layoutScene
 * runs again when a reply or the last used shake changes the card, because the card decides
 * whether the phone picture is visible.
 */
#include "matching/KLShakeDriverViewController.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/api/ErrorEntity.h"
#include "core/api/HttpManager.h"
#include "core/session/KLHomeInfo.h"
#include "core/session/KLUser.h"
#include "matching/KLShakeResultView.h"
#include "matching/ShakeDriverEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CAAnimation.h"
#include "platform/uikit/view/CAMediaTimingFunction.h"
#include "shell/links/KLLinks.h"
#include "ui/KLPalette.h"
#include "ui/UIView+Loading.h"
#include "ui/controls/UIView+Shake.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLShakeDriverViewController) {}

namespace {

constexpr const char* kShakeNoneLeftText = "今天摇太多了，明儿再来吧！";

// The lambda runs during static initialisation, which registers the scene without any call from
// other code. The constant only gives that call a place to run.
[[maybe_unused]] const bool kShakeDriversStoryboardRegistered = [] {
    platform::registerStoryboard(KLShakeDriverViewController::kStoryboardName)
        .scene("KLShakeDriverViewController", [] { return alloc<KLShakeDriverViewController>(); })
        .initialScene("KLShakeDriverViewController");
    return true;
}();

}  // namespace

// A screen destroyed before viewDidLoad has made no sounds, so each id is tested before it is
// disposed of.
KLShakeDriverViewController::~KLShakeDriverViewController() {
    if (shakeSound_) AudioServicesDisposeSystemSoundID(shakeSound_);
    if (beepSound_) AudioServicesDisposeSystemSoundID(beepSound_);
}

// With a cap of 999, a count of 999 would read "999" and 1000 would read "999+". Comparing before
// the cast to 32 bits sends a huge count to the capped branch instead of cutting it short.
std::string KLShakeDriverViewController::driversCountText(std::int64_t count) {
    return count <= kDriversCountCap ? NSString::stringWithFormat("%d", {static_cast<std::int32_t>(count)})
                                     : NSString::stringWithFormat("%d+", {static_cast<std::int32_t>(kDriversCountCap)});
}

// The order of adding is the drawing order: the sketch lies at the back and the result card on
// top. Most views start with an empty frame and get their place from layoutScene at the end.
void KLShakeDriverViewController::buildScene() {
    const UIViewRef content = contentView();
    citySketch_ = alloc<UIImageView>();
    citySketch_->initWithFrame(CGRectZero);
    citySketch_->setImage(UIImage::imageNamed("bg_city_sketch"));
    content->addSubview(citySketch_);
    tipLabel_ = alloc<UILabel>();
    tipLabel_->initWithFrame(CGRectZero);
    tipLabel_->setNumberOfLines(2);
    tipLabel_->setTextAlignment(NSTextAlignmentCenter);
    content->addSubview(tipLabel_);
    leftTimesLabel_ = alloc<UILabel>();
    leftTimesLabel_->initWithFrame(CGRectZero);
    leftTimesLabel_->setFont(UIFont::systemFontOfSize(14));
    leftTimesLabel_->setTextColor(KLPalette::rgb(102, 102, 102));
    leftTimesLabel_->setTextAlignment(NSTextAlignmentCenter);
    content->addSubview(leftTimesLabel_);
    deviceImageView_ = alloc<UIImageView>();
    deviceImageView_->initWithFrame(CGRectZero);
    deviceImageView_->setImage(UIImage::imageNamed("icon_shake_phone"));
    deviceImageView_->setContentMode(UIViewContentModeScaleAspectFit);
    content->addSubview(deviceImageView_);
    auto result = alloc<KLShakeResultView>();
    // These calls do by hand what loading a nib does, so awakeFromNib comes last, when the card's
    // subviews exist.
    result->initFromNib(CGRectMake(0, 0, content->bounds().size.width, KLShakeResultView::kContentHeight));
    result->buildFromScene();
    result->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    result->awakeFromNib();
    // Nothing to show before the first driver.
    result->setHidden(true);
    content->addSubview(result);
    shakeResultView_ = result;
    layoutScene();
}

// From the top: the tip, the shakes left, the phone; the result stands 16 points above the
// content's bottom, its button and count on the city sketch, so that the count shows whole on
// every screen. On a short screen its card would cover all of the phone but its top, which
// would stick out above the card like a tab: the phone is left out while the result shows.
void KLShakeDriverViewController::layoutScene() {
    const CGRect bounds = contentView()->bounds();
    const CGFloat width = bounds.size.width, height = bounds.size.height;
    citySketch_->setFrame(CGRectMake(0, height - 160, width, 160));
    tipLabel_->setFrame(CGRectMake(20, 16, width - 40, 64));
    leftTimesLabel_->setFrame(CGRectMake(20, 84, width - 40, 20));
    // Centred and 100 wide: on a width of 320 it runs from 110 to 210 across, and always from 110
    // to 230 down.
    deviceImageView_->setFrame(CGRectMake(width / 2 - 50, 110, 100, 120));
    const auto result = shakeResultView();
    if (result) {
        // The label ends at 84 + 20 = 104, so the card never starts above 112. When the content is
        // too short for both, the card gives up its bottom margin and the label stays readable.
        const CGFloat top = std::max(CGRectGetMaxY(leftTimesLabel_->frame()) + 8, height - KLShakeResultView::kContentHeight - 16);
        result->setFrame(CGRectMake(0, top, width, KLShakeResultView::kContentHeight));
    }
    // A card starting above 230 overlaps the phone and hides it. A hidden or removed card still
    // has a frame, so those states are tested before the frames are compared.
    const bool covered = result && result->superview() && !result->isHidden() &&
                         CGRectIntersectsRect(result->frame(), deviceImageView_->frame());
    deviceImageView_->setHidden(covered);
}

// The bounds seen in viewDidLoad may not be final, and the frames are computed from them, so they
// are set again after each layout pass.
void KLShakeDriverViewController::viewDidLayoutSubviews() {
    KLBaseController::viewDidLayoutSubviews();
    layoutScene();
}

void KLShakeDriverViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    buildScene();
    contentView()->setBackgroundColor(KLPalette::rgb(253, 249, 236));
    initShakeConfig();
    auto home = KLHomeInfo::sharedInfo();
    const std::string count = driversCountText(home->valueForKey("drivers_count").integerValue());
    const std::string text = "有" + count + "位车主与您顺路,\n马上摇一摇,看看有什么意外惊喜吧";
    auto tip = alloc<NSMutableAttributedString>(text);
    // Attribute ranges count in NSString's UTF-16 units. text.size() would count UTF-8 bytes,
    // three for each Chinese character, and run past the end.
    const NSUInteger length = NSString::length(text);
    tip->addAttribute(NSFontAttributeName, Value(UIFont::systemFontOfSize(15)), NSMakeRange(0, length));
    tip->addAttribute(NSForegroundColorAttributeName, Value(KLPalette::rgb(22, 22, 22)), NSMakeRange(0, length));
    // The sentence has no other digits, so the first match is the count itself. For "12" the range
    // starts at 1 with length 2. Its font and colour are added after those for the whole text and
    // so replace them there.
    const NSRange countRange = NSString::rangeOfString(text, count);
    if (countRange.found()) {
        tip->addAttribute(NSFontAttributeName, Value(UIFont::systemFontOfSize(25)), countRange);
        tip->addAttribute(NSForegroundColorAttributeName, Value(KLPalette::accent()), countRange);
    }
    tipLabel_->setAttributedText(tip);
    if (auto result = shakeResultView())
        result->checkButton()->addTarget(self<NSObject>(), SEL("checkDriverShakedOut", &KLShakeDriverViewController::checkDriverShakedOut),
                                         UIControlEventTouchUpInside);
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(), SEL("back", &KLShakeDriverViewController::back));
    setTitle("摇一摇");
    // Kept as a number besides the label, because sendShakeDriverRequest checks it before it
    // contacts the server.
    shakesLeft_ = home->valueForKey("today_shake_times").integerValue();
    updateLeftTimesLabel(shakesLeft_);
}

// Must run once per screen: a second run would overwrite both sound ids, and the destructor could
// then dispose of the last pair only.
void KLShakeDriverViewController::initShakeConfig() {
    shakeEnabled_ = true;
    auto bundle = NSBundle::mainBundle();
    AudioServicesCreateSystemSoundID(bundle->URLForResource("KELO_Shake", "mp3"), &shakeSound_);
    AudioServicesCreateSystemSoundID(bundle->URLForResource("KELO_Beep", "mp3"), &beepSound_);
}

void KLShakeDriverViewController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    // UIKit sends motion events to the first responder; without this the shake methods below would
    // not be called reliably. viewWillDisappear gives the role back.
    becomeFirstResponder();
    // Brings a card that is still showing up to date on return, for instance from the profile its
    // button opens.
    if (auto result = shakeResultView(); result && !result->isHidden()) result->updateView();
    UsageAnalytics::primary()->beginLogPageView("ShakeDriver");
}

void KLShakeDriverViewController::viewWillDisappear(bool animated) {
    KLBaseController::viewWillDisappear(animated);
    resignFirstResponder();
    UsageAnalytics::primary()->endLogPageView("ShakeDriver");
}

void KLShakeDriverViewController::back() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

// Zero selects the text that no shakes are left; another value is printed, so 3 gives "今天还能摇3次".
void KLShakeDriverViewController::updateLeftTimesLabel(std::int64_t times) {
    leftTimesLabel_->setText(times != 0 ? NSString::stringWithFormat("今天还能摇%d次", {static_cast<std::int32_t>(times)})
                                        : std::string(kShakeNoneLeftText));
}

// Only gives feedback. The request waits for motionEnded, so a motion the system cancels does not
// use up a shake. The sound and the rocking also come when no shakes are left, as the count is not
// checked here.
void KLShakeDriverViewController::motionBegan(UIEventSubtype, const UIEventRef&) {
    if (!shakeEnabled_) return;
    playShakeStartSound();
    animatePhone();
}

void KLShakeDriverViewController::motionEnded(UIEventSubtype, const UIEventRef&) {
    if (!shakeEnabled_) return;
    // The earlier driver's card goes before the new request starts, so it is not taken for the new
    // result. A card without a driver has nothing to dismiss.
    if (auto result = shakeResultView(); result && result->driverEntityInfo()) result->dismissCardView();
    UsageAnalytics::primary()->event("p_shake");
    sendShakeDriverRequest();
}

// Swings from -30 to 30 degrees in 0.1 s and back in another 0.1 s; five rounds take one second.
// The old animation is removed first, so a new shake starts from the beginning. The layer's own
// rotation is never changed, so the phone stands as before once the animation ends.
void KLShakeDriverViewController::animatePhone() {
    auto layer = deviceImageView_->layer();
    layer->removeAnimationForKey("shake");
    auto rock = CABasicAnimation::animationWithKeyPath("transform.rotation");
    rock->setFromValue(Value(-M_PI / 6));
    rock->setToValue(Value(M_PI / 6));
    rock->setDuration(0.1);
    rock->setRepeatCount(5);
    rock->setAutoreverses(true);
    rock->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut));
    rock->setRemovedOnCompletion(true);
    layer->addAnimation(rock, "shake");
}

void KLShakeDriverViewController::shakeLeftTimesLabel() { UIView_Shake::shakeWithDefaultTimes(leftTimesLabel_); }

void KLShakeDriverViewController::playShakeStartSound() { AudioServicesPlaySystemSound(shakeSound_); }
void KLShakeDriverViewController::playShakeResultSound() { AudioServicesPlaySystemSound(beepSound_); }

void KLShakeDriverViewController::sendShakeDriverRequest() {
    // No request goes out once the day's shakes are used up. The card is taken out of the view and
    // layoutScene brings the phone back. shakeEnabled_ stays on, so each further shake comes here
    // again and wobbles the label.
    if (shakesLeft_ == 0) {
        if (auto result = shakeResultView()) result->removeFromSuperview();
        layoutScene();
        leftTimesLabel_->setText(kShakeNoneLeftText);
        std::weak_ptr<KLShakeDriverViewController> weak = self<KLShakeDriverViewController>();
        // dispatch_time counts in nanoseconds, hence the factor 1e9: a delay of 0.5 s would become
        // 500000000.
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>(kLabelShakeDelay * 1e9)), dispatch_get_main_queue(),
                       [weak] {
                           if (auto me = weak.lock()) me->shakeLeftTimesLabel();
                       });
        return;
    }
    // Blocks further shakes until an answer comes, so two requests never overlap. Both callbacks
    // switch it on again at their end; a new early return there must do so too, or the screen
    // would ignore shakes from then on.
    shakeEnabled_ = false;
    UIView_Loading::showLoading(contentView());
    ValueDictionary params;
    params.set("user_cid", KLUser::currentUser()->valueForProperty("cid"));
    std::weak_ptr<KLShakeDriverViewController> weak = self<KLShakeDriverViewController>();
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        "V3/BookingPassenger/shakeADriver", params,
        [weak](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>& model, const ErrorEntityPtr& status) {
            auto me = weak.lock();
            if (!me) return;
            auto info = std::dynamic_pointer_cast<ShakeDriverEntityInfo>(model);
            // A missing status, a non-zero code and a model of another type all count as failure.
            // shakesLeft_ and lastResult_ then keep their earlier values.
            if (!status || status->code() != 0 || !info) {
                KLNotifyView::showMessage(status ? status->message().value_or("") : std::string());
            } else {
                me->lastResult_ = info;
                // The server's number is taken over as it is, also when no driver was found,
                // instead of counting down here.
                me->shakesLeft_ = info->today_shake_times;
                auto result = me->shakeResultView();
                if (info->foundDriver()) {
                    // The card is hidden at first and again after a miss, so it has to be shown
                    // before it presents a driver.
                    if (result && result->isHidden()) result->setHidden(false);
                    me->playShakeResultSound();
                    if (result) result->shakeADriverWithShakeDriverEntity(info);
                    me->updateLeftTimesLabel(info->today_shake_times);
                    KLHomeInfo::sharedInfo()->sync();
                } else {
                    KLNotifyView::showMessage("此次没有摇到车主,再接再厉");
                    if (result) result->setHidden(true);
                }
                // Both branches may have changed whether the card shows, so the phone picture's
                // visibility is worked out again.
                me->layoutScene();
            }
            UIView_Loading::hideLoading(me->contentView());
            me->shakeEnabled_ = true;
        },
        [weak](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
            auto me = weak.lock();
            if (!me) return;
            KLNotifyView::showMessage(error ? error->localizedDescription() : std::string());
            UIView_Loading::hideLoading(me->contentView());
            me->shakeEnabled_ = true;
        },
        HttpModelClass::of<ShakeDriverEntityInfo>());
}

void KLShakeDriverViewController::checkDriverShakedOut() {
    UsageAnalytics::primary()->event("p_shake_checkpersonalhome");
    // Stays null when there is no result or the result has no driver; the profile is then opened
    // with an empty cid. The const reference keeps the temporary made by the conditional alive
    // until the method ends.
    const auto& driver = lastResult_ ? lastResult_->driver_info : nullptr;
    auto profile = KLLinks::profileScreen({.cid = driver ? driver->driver_cid : std::string(), .role = 2});
    if (auto nav = navigationController()) nav->pushViewController(profile, true);
}
