/*
 * Plays out a splash ad whose result is chosen beforehand instead of coming from an ad service.
 * The choice comes from the splash.outcome driver command, else from the main bundle's info
 * dictionary, else it is None. Loading shows a window if the outcome needs one and starts a timer;
 * the step it fires tells the delegate and ends in finish, which takes the window down. A busy
 * count shared by the instances lets the driver see that an ad is still pending.
 */
#include "platform/services/analytics/SplashAd.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/runloop/NSTimer.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"

namespace {

// The mutex guards chosen only; busy is atomic, so isBusy reads it without locking.
struct SplashState {
    std::mutex mutex;
    std::optional<SplashAd::Outcome> chosen;
    std::atomic<int> busy{0};
};

SplashState& splashState() {
    static SplashState state;
    return state;
}

constexpr UIWindowLevel kSplashWindowLevel = UIWindowLevelAlert + 1000;

platform::DriverCommandResult splashHookOutcome(const std::vector<std::string>& args) {
    std::string text;
    // Joins the words again so that the command and the bundle setting go through the same parser:
    // "click" and "2.5" become "click 2.5".
    for (const auto& a : args) text += (text.empty() ? "" : " ") + a;
    auto outcome = SplashAd::parseOutcome(text);
    if (!outcome) return platform::DriverCommandResult::failed("usage: splash.outcome present|fail|fail-offmain|click SECONDS, or none");
    SplashAd::setOutcome(*outcome);
    return platform::DriverCommandResult::done();
}

// The variable exists for its initializer, which registers the boot hook during static
// initialization.
[[maybe_unused]] const bool splashHooked = platform::registerBootHook("SplashAd", 0, [] {
    platform::registerDriverCommand("splash.outcome", "splash.outcome present|fail|fail-offmain|click SECONDS|none", splashHookOutcome);
    platform::registerBusyCheck("splash", [] { return SplashAd::isBusy(); });
});

}  // namespace

std::optional<SplashAd::Outcome> SplashAd::parseOutcome(const std::string& text) {
    std::istringstream in(text);
    std::string kind, seconds, extra;
    in >> kind >> seconds >> extra;
    // A third word makes the text invalid, and so does a number after "none".
    if (!extra.empty()) return std::nullopt;
    if (kind == "none") return seconds.empty() ? std::optional(Outcome{Outcome::None, 0}) : std::nullopt;
    Outcome outcome;
    if (kind == "present") outcome.kind = Outcome::Present;
    else if (kind == "fail") outcome.kind = Outcome::Fail;
    else if (kind == "fail-offmain") outcome.kind = Outcome::FailOffMain;
    else if (kind == "click") outcome.kind = Outcome::Click;
    else return std::nullopt;
    char* end = nullptr;
    outcome.seconds = std::strtod(seconds.c_str(), &end);
    // The whole word must be a number: "2.5" is read to its end, while "2s" stops at the s and is
    // refused. Writing the range as a negated test also refuses NaN, for which both comparisons
    // are false.
    if (seconds.empty() || *end != '\0' || !(outcome.seconds >= 0 && outcome.seconds <= 3600)) return std::nullopt;
    return outcome;
}

void SplashAd::setOutcome(const Outcome& outcome) {
    std::lock_guard lock(splashState().mutex);
    splashState().chosen = outcome;
}

SplashAd::Outcome SplashAd::outcome() {
    {
        std::lock_guard lock(splashState().mutex);
        if (splashState().chosen) return *splashState().chosen;
    }
    // Reached only when no outcome was set, or after resetOutcome. A missing or malformed setting
    // counts as None.
    auto setting = NSBundle::mainBundle()->objectForInfoDictionaryKey("KeloSplashOutcome").stringValue();
    auto parsed = setting ? parseOutcome(*setting) : std::nullopt;
    return parsed.value_or(Outcome{Outcome::None, 0});
}

void SplashAd::resetOutcome() {
    std::lock_guard lock(splashState().mutex);
    splashState().chosen.reset();
}

bool SplashAd::isBusy() { return splashState().busy.load() > 0; }

SplashAd::~SplashAd() {
    if (timer_) timer_->invalidate();
    // An ad destroyed before finish ran gives back its share of the count here; otherwise isBusy
    // would stay true.
    if (busy_) --splashState().busy;
    if (adWindow_) adWindow_->setHidden(true);
}

void SplashAd::initWithAppIdPlacementId(const std::string& appId, const std::string& placementId) {
    appId_ = appId;
    placementId_ = placementId;
}

void SplashAd::loadAdAndShowInWindow(const std::shared_ptr<UIWindow>&) {
    // The flag makes repeated loads of one ad count once, matching the single decrement in finish
    // or the destructor.
    if (!busy_) {
        busy_ = true;
        ++splashState().busy;
    }
    const Outcome chosen = outcome();
    switch (chosen.kind) {
        case Outcome::Present:
            show();
            answerLater(chosen.seconds, &SplashAd::close);
            break;
        case Outcome::Click:
            show();
            answerLater(chosen.seconds, &SplashAd::click);
            break;
        case Outcome::Fail: answerLater(chosen.seconds, &SplashAd::failOnMain); break;
        case Outcome::FailOffMain: answerLater(chosen.seconds, &SplashAd::failOffMain); break;
        case Outcome::None: finish(); break;
    }
}

void SplashAd::answerLater(double seconds, void (SplashAd::*step)()) {
    // The timer block holds the ad weakly, so a waiting answer doesn't keep it alive; if the ad is
    // gone, the step is skipped.
    std::weak_ptr<SplashAd> weak = weakSelf<SplashAd>();
    timer_ = NSTimer::scheduledTimerWithTimeInterval(seconds, false, [weak, step](const std::shared_ptr<NSTimer>&) {
        if (auto self = weak.lock()) ((*self).*step)();
    });
}

void SplashAd::show() {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    adWindow_ = alloc<UIWindow>();
    adWindow_->initWithFrame(screen);
    adWindow_->setWindowLevel(kSplashWindowLevel);
    auto picture = alloc<UIImageView>();
    picture->initWithFrame(screen);
    picture->setImage(UIImage::imageNamed("splash_sample"));
    picture->setContentMode(UIViewContentModeScaleAspectFill);
    picture->setAccessibilityIdentifier("splashAd");
    picture->setUserInteractionEnabled(true);
    auto tap = alloc<UITapGestureRecognizer>();
    tap->initWithTarget(self<NSObject>(), SEL("click", &SplashAd::click));
    picture->addGestureRecognizer(tap);
    adWindow_->addSubview(picture);
    adWindow_->setHidden(false);
    adView_ = picture;
}

void SplashAd::close() {
    auto delegate = delegate_.lock();
    if (delegate) delegate->splashAdWillClosed(*this);
    finish();
}

void SplashAd::click() {
    // Both a tap and the timer lead here. The view is set by show and cleared by finish, so a
    // click after the ad has ended does nothing.
    if (!adView_) return;
    if (timer_) timer_->invalidate();
    if (auto delegate = delegate_.lock()) delegate->splashAdClicked(*this);
    // Locked afresh because the first callback may have released the delegate.
    if (auto delegate = delegate_.lock()) delegate->splashAdDidPresentFullScreenModal(*this);
    finish();
}

void SplashAd::failOnMain() {
    if (auto delegate = delegate_.lock()) delegate->splashAdFailToPresent(*this, NSError::errorWithDomain("SplashAd", 1, ValueDictionary{}));
    finish();
}

void SplashAd::failOffMain() {
    auto delegate = delegate_.lock();
    // The strong reference keeps the ad alive through the callback. Because of the join, finish
    // runs on the calling thread, after the delegate has answered.
    auto self = std::static_pointer_cast<SplashAd>(this->self<NSObject>());
    // The service's own thread answers; the process waits for that answer before going on.
    std::thread([delegate, self] {
        if (delegate) delegate->splashAdFailToPresent(*self, NSError::errorWithDomain("SplashAd", 2, ValueDictionary{}));
    }).join();
    finish();
}

// Each ending passes through here. A second call changes nothing, since the pointers are already
// null and busy_ guards the decrement.
void SplashAd::finish() {
    if (timer_) timer_->invalidate();
    timer_ = nullptr;
    if (adWindow_) adWindow_->setHidden(true);
    adWindow_ = nullptr;
    adView_ = nullptr;
    if (busy_) {
        busy_ = false;
        --splashState().busy;
    }
}
