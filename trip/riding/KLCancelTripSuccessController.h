#pragma once
// The page after a paid order was cancelled with a reason ("取消订单"): the confirmation and two
// ways on, the wallet (storyboard "KLPurse", scene "KLPurseVC") and the cancelled order; each
// leaves the first screen and the new one. The back arrow returns to the first screen.

#include <memory>
#include <string>

#include "platform/uikit/view/UIView.h"
#include "shell/links/KLScreenNames.h"
#include "ui/screens/KLBaseController.h"

class UIButton;

// View file "CancelSuccess".
class CancelSuccessView : public UIView {
public:
    static constexpr const char* kNibName = "CancelSuccess";

    struct Outlets {
        std::weak_ptr<UIView> checkPauseView;
        std::weak_ptr<UIButton> checkPause;
        std::weak_ptr<UIView> checkTripView;
        std::weak_ptr<UIButton> checkTrip;
    };
    const Outlets& outlets() const { return outlets_; }
    void setOutlets(Outlets outlets) { outlets_ = std::move(outlets); }
    std::shared_ptr<UIButton> checkPause() const { return outlets_.checkPause.lock(); }
    std::shared_ptr<UIButton> checkTrip() const { return outlets_.checkTrip.lock(); }

    void layoutSubviews() override;

private:
    Outlets outlets_;
};

class KLCancelTripSuccessController : public KLBaseController {
public:
    static constexpr const char* kPurseStoryboard = KLScreenNames::kWallet.storyboard;
    static constexpr const char* kPurseScene = KLScreenNames::kWallet.identifier;

    const std::string& rideID() const { return rideID_; }
    void setRideID(std::string rideID) { rideID_ = std::move(rideID); }
    const std::shared_ptr<CancelSuccessView>& successView() const { return successView_; }

    void viewDidLoad() override;
    void backToHome();
    void checkTheMoney();
    void checkTheTripDetail();

private:
    void showAfterFirstScreen(const UIViewControllerRef& screen);

    std::string rideID_;
    std::shared_ptr<CancelSuccessView> successView_;
};
