#pragma once
// The presenter of the same-city form (ride types 1 to 3), the base of the to-work, from-work
// and other-trips presenters. It wires the form's seven views: every change of time, persons
// or an address asks a price; the departure picker offers the time type; the person sheet's
// "物急送" leads to the goods form, which then takes this form's place in the host for good;
// the function bar shows once a price with thanks-fee rules arrives for a complete form. It
// fills the form from a ride booked again or from a driver's ride of an invitation (one
// person, at most three, 1+1 on and locked, no fee, the invitation to the driver as the friend
// notice). Confirm checks, in order: a current location, the time, the persons, the addresses,
// the login; then books.

#include <memory>

#include "booking/KLBaseBookProxy.h"
#include "booking/KLItemView.h"
#include "booking/KLSameCityController.h"
#include "shell/links/KLLinks.h"

class RideEntity;

class KLSameCityProxy : public KLBaseBookProxy, public KLTransportSettingControllerDelegate, public KLAddressControllerDelegate {
public:
    void connectWithUIController(const std::shared_ptr<UIViewController>& form) override;

    std::shared_ptr<KLSameCityController> ui() const { return ui_.lock(); }
    bool isFromNearbyOrder() const { return isFromNearbyOrder_; }

    void configOrderWithBeforeOrderRideEntity(const std::shared_ptr<RideEntity>& ride);
    void p_sendPriceRequest();
    KLBookInfoRef p_generateBookInfo();
    void confirm();

    // The person sheet's goods switch: the goods form takes this form's place (nothing for nil).
    void transportSetInfo(const KLSharedDictionary& info) override;
    // The home and company editor saved.
    void addressAndTimeSetSuccess() override;
    // Refills home and company after the editor: only the commute presenters can.
    virtual void reloadLocations(const std::shared_ptr<UIViewController>& form);

protected:
    void p_configureTimeView(const KLTimeViewRef& view);
    void p_configurePersonCountView(const KLPersonCountViewRef& view);
    void p_configureAddressView(const KLAddressViewRef& view);
    void p_configureConfirmBookView(const KLConfirmBookViewRef& view);
    void p_configurePriceView(const KLPriceViewRef& view);
    void p_fillFromRebookedRide(RideEntity& ride);

private:
    std::weak_ptr<KLSameCityController> ui_;
    bool isFromNearbyOrder_ = false;
};

// Other same-city trips (3): free start and end, picked in the location picker; the start is
// the current location until one is chosen.
class KLSameCityOtherProxy : public KLSameCityProxy {
public:
    void connectWithUIController(const std::shared_ptr<UIViewController>& form) override;
};
