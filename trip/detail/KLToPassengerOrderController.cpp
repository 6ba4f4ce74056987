/*
 * Builds the to-passenger layout once order information is there, and keeps the viewer's ride as a
 * copy of its own.
 */
#include "trip/detail/KLToPassengerOrderController.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/base/ClassRegistry.h"
#include "trip/detail/KLOrderInfoFactory.h"

KELO_CLASS(KLToPassengerOrderController) {}

// Starts with a null Json rather than a null pointer, so fromRide() can dereference it before
// setFromRide() has run.
KLToPassengerOrderController::KLToPassengerOrderController() : fromRide_(std::make_shared<Json>()) {}

Json KLToPassengerOrderController::fromRide() const { return *fromRide_; }

void KLToPassengerOrderController::setFromRide(const Json& ride) { fromRide_ = std::make_shared<Json>(ride); }

void KLToPassengerOrderController::initLayout() {
    if (orderInfos().is_null()) return;
    auto factory = alloc<KLToPassengerFactory>();
    factory->initWithOrderController(self<KLOrderInfoBaseController>());
    setFactory(factory);
}
