#include "trip/detail/KLPassengerOrderController.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "trip/detail/KLOrderInfoFactory.h"
#include "trip/detail/KLOrderRoles.h"
#include "ui/KLBarButtonItem.h"

KELO_CLASS(KLPassengerOrderController) {}

void KLPassengerOrderController::initLayout() {
    const Json* r = ride();
    if (!r) return;
    auto me = self<KLPassengerOrderController>();
    auto menu = alloc<KLBarButtonItem>();
    menu->initWithImage(UIImage::imageNamed("icon_menu_circle"), 0, me, SEL("showPopMenu", &KLPassengerOrderController::showPopMenu));
    setRightItem(menu);
    auto cancelItem = [&] {
        auto item = alloc<KLBarButtonItem>();
        item->initWithTitle("取消", 0, me, SEL("cancelRide", &KLPassengerOrderController::cancelRide));
        setRightItem(item);
    };
    std::shared_ptr<KLOrderInfoFactory> factory;
    if (KLOrderRoles::hasStatus(*r, "new")) {
        factory = alloc<KLPassengerWaitingFactory>();
        cancelItem();
    } else if (KLOrderRoles::hasStatus(*r, "cancelled") || KLOrderRoles::hasStatus(*r, "onride")) {
        factory = alloc<KLPassengerFinishedFactory>();
    } else {
        factory = alloc<KLPassengerRidingFactory>();
        if (KLOrderRoles::hasStatus(*r, "replied")) cancelItem();
    }
    factory->initWithOrderController(self<KLOrderInfoBaseController>());
    setFactory(factory);
}

void KLPassengerOrderController::cancelRide() {}

void KLPassengerOrderController::showPopMenu() {}
