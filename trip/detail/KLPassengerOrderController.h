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

#include <memory>

#include "trip/KLOrderInfoBaseController.h"

class KLPassengerOrderController : public KLOrderInfoBaseController {
public:
    void initLayout() override;

    // The bar items' actions.
    virtual void cancelRide();
    virtual void showPopMenu();
};
