#pragma once
// The presenter of the goods-delivery form ("物急送"). Made for ride type 22, and kept under
// the same-city type (1 to 3) when a same-city form turned into the goods form or a goods
// order of that type is booked again; every booking it sends is ride category 2 with the
// goods record's four keys. It has no person count (the request sends 1) and no recorded
// voice; the function bar (no message column) shows once the goods are set. It takes the
// choices a same-city form carried over (the host's transportSetting), or fills the form from
// the order booked again, whose goods are copied by the four keys (the old order's "ride_id"
// never goes out again). Confirm checks, in order: a current location, the time, the goods,
// the addresses, the login.

#include <memory>

#include "booking/KLBaseBookProxy.h"
#include "booking/KLTransportController.h"

class RideEntity;

inline constexpr const char* kTransportTimePlaceholder = "何时取件？";

class KLTransportProxy : public KLBaseBookProxy {
public:
    void connectWithUIController(const std::shared_ptr<UIViewController>& form) override;

    std::shared_ptr<KLTransportController> ui() const { return ui_.lock(); }

    void p_sendPriceRequest();
    KLBookInfoRef p_generateBookInfo();
    void confirm();
    // The goods record of an earlier order: its four keys, nothing else.
    static KLSharedDictionary goodsRecordOfRide(const RideEntity& ride);

private:
    void p_configureTimeView(const KLTimeViewRef& view);
    void p_configureAddressView(const KLAddressViewRef& view);
    void p_configurePriceView(const KLPriceViewRef& view);
    void p_configureItemView(const KLItemViewRef& view);
    void p_takeOverSetting(const KLBookInfo& setting);

    std::weak_ptr<KLTransportController> ui_;
};
