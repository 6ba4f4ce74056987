#pragma once
// The presenter of the intercity form (ride type 7). Like the same-city presenter, with: no
// time-type choice, no 1+1 switch and no goods switch, city names on the address pair with the
// swap button, the start at the current location, either end chosen through the address
// search in a city (whose city is picked with the intercity city picker); the map city id of
// both ends in every request; the bottom panel shown again with each price; confirm checks
// the persons before the time; no invitation.

#include <memory>

#include "booking/KLBaseBookProxy.h"
#include "booking/KLInterCityController.h"

class RideEntity;

class KLInterCityProxy : public KLBaseBookProxy {
public:
    void connectWithUIController(const std::shared_ptr<UIViewController>& form) override;

    std::shared_ptr<KLInterCityController> ui() const { return ui_.lock(); }
    void setUi(const std::shared_ptr<KLInterCityController>& ui) { ui_ = ui; }

    void p_sendPriceRequest();
    KLBookInfoRef p_generateBookInfo();
    void confirm();

private:
    void p_configureTimeView(const KLTimeViewRef& view);
    void p_configurePersonCountView(const KLPersonCountViewRef& view);
    void p_configureAddressView(const KLAddressViewRef& view);
    void p_configurePriceView(const KLPriceViewRef& view);
    void p_fillFromRebookedRide(RideEntity& ride);

    std::weak_ptr<KLInterCityController> ui_;
};
