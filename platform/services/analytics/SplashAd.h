#pragma once
// The splash-advertising service's stand-in. The app makes an ad with its app id and placement
// id, sets a delegate and a fetch delay, and asks it to load and show itself in the key window.
// No ad network exists here: what the service answers is an outcome set beforehand, by a test
// (setOutcome), by a script (`hook splash.outcome present 3`) or, by default, by the bundle's
// setting "KeloSplashOutcome" (no setting: no answer at all).
//
// Outcomes, counted from the load:
//   present T        the ad shows at once over every window (a drawn sample picture) for T
//                    seconds, then closes: the delegate hears splashAdWillClosed.
//   fail T           after T seconds, splashAdFailToPresent on the main thread.
//   fail-offmain T   after T seconds, splashAdFailToPresent on a worker thread.
//   click T          the ad shows; after T seconds it is tapped: splashAdClicked, then its
//                    landing page (splashAdDidPresentFullScreenModal), and the ad goes.
//   none             nothing, ever.
// A tap on a shown ad clicks it. While an ad waits to answer or is shown, the busy check
// "splash" holds a driver's settle. Callbacks other than the off-main failure come on the main
// thread; the delegate is held weakly.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/NSObject.h"

class NSTimer;
class UIView;
class UIWindow;
class SplashAd;

class SplashAdDelegate {
public:
    virtual ~SplashAdDelegate() = default;
    virtual void splashAdFailToPresent(SplashAd& ad, const NSErrorPtr& error) { (void)ad, (void)error; }
    virtual void splashAdWillClosed(SplashAd& ad) { (void)ad; }
    virtual void splashAdDidPresentFullScreenModal(SplashAd& ad) { (void)ad; }
    virtual void splashAdClicked(SplashAd& ad) { (void)ad; }
};

class SplashAd : public NSObject {
public:
    struct Outcome {
        enum Kind { Present, Fail, FailOffMain, Click, None };
        Kind kind = None;
        double seconds = 0;
        friend bool operator==(const Outcome&, const Outcome&) = default;
    };
    // "present 3", "fail 2", "fail-offmain 2", "click 1", "none"; nullopt when unreadable.
    static std::optional<Outcome> parseOutcome(const std::string& text);
    // The outcome of every ad loaded from now on; reset() goes back to the bundle's setting.
    static void setOutcome(const Outcome& outcome);
    static Outcome outcome();
    static void resetOutcome();
    // True while an ad of this process waits to answer or is shown.
    static bool isBusy();

    void initWithAppIdPlacementId(const std::string& appId, const std::string& placementId);
    const std::string& appId() const { return appId_; }
    const std::string& placementId() const { return placementId_; }
    void setDelegate(const std::shared_ptr<SplashAdDelegate>& delegate) { delegate_ = delegate; }
    void setFetchDelay(double seconds) { fetchDelay_ = seconds; }
    double fetchDelay() const { return fetchDelay_; }

    void loadAdAndShowInWindow(const std::shared_ptr<UIWindow>& window);
    // The ad's full-screen view while shown, else nullptr.
    const std::shared_ptr<UIView>& adView() const { return adView_; }
    // A tap on the shown ad.
    void click();

    ~SplashAd() override;

private:
    void show();
    void close();
    void answerLater(double seconds, void (SplashAd::*step)());
    void failOnMain();
    void failOffMain();
    void finish();

    std::string appId_;
    std::string placementId_;
    std::weak_ptr<SplashAdDelegate> delegate_;
    double fetchDelay_ = 0;
    std::shared_ptr<UIWindow> adWindow_;
    std::shared_ptr<UIView> adView_;
    std::shared_ptr<NSTimer> timer_;
    bool busy_ = false;
};
