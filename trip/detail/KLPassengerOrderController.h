#pragma once
// The order screen of the order's own passenger. Its layout chooses the passenger factory for
// the status and the right-hand bar item:
//
//   "new"                   KLPassengerWaitingFactory   "取消"
//   "replied"               KLPassengerRidingFactory    "取消"
//   "cancelled", "onride"   KLPassengerFinishedFactory  the menu icon
//   any other word          KLPassengerRidingFactory    the menu icon
//
// Both are set again on every reload, so an order that moves on changes its bar with it.
//
// "取消" on a waiting order opens a sheet whose title tries to keep the passenger waiting, by
// the order's age (under 60 s, under 300 s, then whether a thanks fee was added); from 300 s it
// offers "加感谢费". "取消订单" reads the status as the screen holds it then: still "new" cancels
// at once and closes the screen; taken meanwhile, the cancellation with a reason opens. A taken
// order first asks (alert tag 400), then offers a call to the driver or the reasoned
// cancellation. "重新下单" cancels at once and opens the booking host for the same trip.
//
// The quick cancellation's loading overlay goes away on every outcome, so a refusal leaves
// the screen usable. Blocking the driver marks "black_state" only when the server says 0;
// otherwise its message (or the error) is shown and nothing changes. The call to the driver
// dials through KLPhoneCall's URL, like every other call of the app.

#include <functional>
#include <memory>

#include "booking/KLSettingChooseView.h"
#include "trip/KLOrderInfoBaseController.h"
#include "ui/KLAlertView.h"
#include "ui/KLPopDownMenuView.h"

class UITextField;

inline constexpr long kPassengerCancelAlertTag = 400;

class KLPassengerOrderController : public KLOrderInfoBaseController,
                                   public KLAlertDelegate,
                                   public KLPopDownMenuDelegate,
                                   public KLSettingChooseDelegate {
public:
    void initLayout() override;

    // The bar items' and the menu's actions.
    virtual void cancelRide();
    virtual void cancelRiding();
    virtual void showPopMenu();
    void rebook();
    void addThanksFee();
    void _shareRide();
    void _complaiRide();
    void _blackDirver();
    void _cancelRide(std::function<void()> completion);
    void _rideRoute();

    // The page the trip is shared at: the API host and "H5/Share/trip?rcid=" with the ride id
    // enciphered and escaped; empty when it cannot be made.
    static std::string shareAddress(const Json& ride);
    // The cancel sheet's title for an order of that age (seconds) and fee already added.
    static std::string cancelSheetTitle(double ageSeconds, double feeAdded);

    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;
    void popMenuClickedButtonAtIndex(const std::shared_ptr<KLPopDownMenuView>& menu, long index) override;
    void chooseViewDidSelectWithStyle(const std::shared_ptr<KLSettingChooseView>& view, long style) override;
    void chooseViewDidCancel(const std::shared_ptr<KLSettingChooseView>& view) override;

    // The thanks-fee field and chooser, once made.
    const std::shared_ptr<UITextField>& thanksFeeField() const { return thanksFeeField_; }
    const std::shared_ptr<KLSettingChooseView>& thanksFeeChooser() const { return thanksFeeChooser_; }

private:
    void openReasonedCancellation();
    void pushOnRoot(const UIViewControllerRef& screen);
    void blockDriver();

    std::shared_ptr<UITextField> thanksFeeField_;
    std::shared_ptr<KLSettingChooseView> thanksFeeChooser_;
};
