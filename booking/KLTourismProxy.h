#pragma once
// The presenter of the tourism form (ride type 21): a start of the passenger's choice to a
// tourist spot, one way or there and back. The form opens on the round-trip tab; the host's
// spot is the destination and cannot be changed here; the start is the current location until
// one is picked in the location picker. Every change of time, tab, persons or an end asks the
// tourism price (with the spot's id and, on the round-trip tab with a return, its return
// time); the price panel draws the round trip (R) while the round-trip tab holds both times.
// No 1+1, no banner, ride category 0. It fills the form from a ride booked again (a stale
// departure replaced by the default, and the return recomputed when the ride had one: a one-way
// ride stays one way) and from a driver's tourism ride of an invitation. Confirm checks, in
// order: a current location, the time, the start, the destination, the persons, the login.

#include <memory>

#include "booking/KLBaseBookProxy.h"
#include "booking/KLTourismController.h"

class RideEntity;

class KLTourismProxy : public KLBaseBookProxy {
public:
    void connectWithUIController(const std::shared_ptr<UIViewController>& form) override;

    std::shared_ptr<KLTourismController> ui() const { return ui_.lock(); }
    void setUi(const std::shared_ptr<KLTourismController>& ui) { ui_ = ui; }

    void configOrderWithBeforeOrderRideEntity(const std::shared_ptr<RideEntity>& ride);
    void p_sendPriceRequest();
    KLBookInfoRef p_generateBookInfo();
    void confirm();
    // The round-trip flag of the price panel: the round-trip tab with both times set.
    bool isRoundTripShown() const;

private:
    void p_configurePersonCountView(const KLPersonCountViewRef& view);
    void p_configureTimeView(const KLRoundTimeTabViewRef& view);
    void p_configureEndAddressView(const KLEndAddressViewRef& view);
    void p_configureStartAddressView(const KLStartAddressViewRef& view);
    void p_configurePriceView(const KLPriceViewRef& view);
    void p_fillFromRebookedRide(RideEntity& ride);
    // A stale departure replaced by the default; a return there was recomputed from it.
    static void p_refreshRideTimes(RideEntity& ride);
    void p_placeRideEnds(const RideEntity& ride);

    std::weak_ptr<KLTourismController> ui_;
};
