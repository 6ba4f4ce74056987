/*
 * Turns the ride dictionary into a booking screen and puts it directly above the root, so going
 * back leads to the first screen and not to the cancelled order.
 */
#include "trip/finished/KLPassengerCancelledMainController.h"

#include "booking/KLProxyChooseController.h"
#include "core/model/RideEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UINavigationController.h"

KELO_CLASS(KLPassengerCancelledMainController) {}

void KLPassengerCancelledMainController::reorder() {
    auto navigation = navigationController();
    if (!navigation || navigation->viewControllers().empty()) return;
    auto entity = RideEntity::fromDictionary(rideInfo());
    auto host = alloc<KLProxyChooseController>();
    host->setRebookRideEntity(entity);
    // Ride info that yields no entity still opens the host, with type 0.
    host->setType(entity ? static_cast<long>(entity->type) : 0);
    host->init();
    navigation->setViewControllers({navigation->viewControllers().front(), host}, true);
}
