#pragma once
// The launch page: the initial controller of the storyboard "LaunchImage", pushed without
// animation over the root tabs at a normal start. It shows the launch image, asks the server
// for the operator's startup pages ("/User/getStartupPageUrl") and shows the one whose shape
// fits the screen, with a skip button ringed by a countdown of "show_time" (3500 ms when not
// given); a tap on the page opens its link, a tap in the top-right 100-point square skips.
// Without a startup page it hands over to the splash-ad service (ids from the bundle's
// settings), whose callbacks end it.
//
// Bounds: 3.5 s without a reply; after the hand-over at most 5.5 s (2 s fetch delay plus
// 3.5 s), also when the service never answers (an ad still showing stays over the app). The
// page ends at most once: ending cancels every pending end, and a reply or callback that comes
// later does nothing. Ending removes the page itself from its navigation stack (popping it
// when it is on top, never popping a screen above it). Service callbacks are handled on the
// main thread whatever thread they come on; a failure to present ends the page 2 s later.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/values/Value.h"
#include "platform/services/analytics/SplashAd.h"
#include "ui/screens/KLBaseController.h"

class NSTimer;
class UIButton;
class UIImageView;
class CAShapeLayer;

inline constexpr double kLaunchImageDisplaySeconds = 3.5;
inline constexpr double kLaunchSplashFetchDelay = 2;
inline constexpr double kLaunchSplashFailureDelay = 2;
inline constexpr double kLaunchStartupShowMilliseconds = 3500;

class KLLaunchImageController : public KLBaseController, public SplashAdDelegate {
public:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    const std::optional<std::string>& adURL() const { return adURL_; }
    const std::shared_ptr<SplashAd>& splash() const { return splash_; }
    const std::shared_ptr<UIImageView>& launchImageView() const { return launchImageView_; }
    const std::shared_ptr<UIButton>& skipButton() const { return skipButton_; }
    // The countdown ring over the skip button, once drawn.
    const std::shared_ptr<CAShapeLayer>& ring() const { return ring_; }

    // The page of the list whose width / height equals the screen's (the first one otherwise).
    static std::size_t chooseStartupPage(const ValueArray& pages, CGSize screen);
    void showKeloAdWithStartupPages(const ValueArray& pages);
    void setupCircleWithTime(double milliseconds);
    void handOverToSplash();
    void skip();
    void endDisplay();
    bool isFinished() const { return finished_; }

    void touchesEnded(const UITouchSet& touches, const UIEventRef& event) override;

    void splashAdFailToPresent(SplashAd& ad, const NSErrorPtr& error) override;
    void splashAdWillClosed(SplashAd& ad) override;
    void splashAdDidPresentFullScreenModal(SplashAd& ad) override;
    void splashAdClicked(SplashAd& ad) override;

private:
    void reply(const std::optional<Json>& reply);
    void endAfter(double seconds);
    // Runs the step on the main thread (at once when already there), unless the page ended.
    void onMain(void (KLLaunchImageController::*step)());
    void splashFailed();
    void splashClicked();

    std::optional<std::string> adURL_;
    std::shared_ptr<SplashAd> splash_;
    std::shared_ptr<UIImageView> launchImageView_;
    std::shared_ptr<UIButton> skipButton_;
    std::shared_ptr<CAShapeLayer> ring_;
    std::shared_ptr<NSTimer> endTimer_;
    bool finished_ = false;
};
