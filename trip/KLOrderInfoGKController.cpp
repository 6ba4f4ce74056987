#include "trip/KLOrderInfoGKController.h"

#include "core/model/MultiRideEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"

KELO_CLASS(KLOrderInfoGKController) {
    cls.property("rid", &Self::rid, &Self::setRid);
    cls.property("role", &Self::role, &Self::setRole);
    cls.property("fromType", &Self::fromType, &Self::setFromType);
    cls.property("insert", &Self::insert, &Self::setInsert);
    cls.readonly("reloadCount", &Self::reloadCount);
}

void KLOrderInfoGKController::viewDidLoad() {
    KLOrderInfoBaseController::viewDidLoad();
    setTitle("订单详情");
}

void KLOrderInfoGKController::init() {
    KLOrderInfoBaseController::init();
    std::weak_ptr<KLOrderInfoGKController> weak = self<KLOrderInfoGKController>();
    updateObserver_ = NSNotificationCenter::defaultCenter()->addObserverForName(
        kNotificationSetNeedsUpdate, nullptr, nullptr, [weak](const std::shared_ptr<NSNotification>&) {
            if (auto me = weak.lock()) me->setNeedsUpdate();
        });
}

KLOrderInfoGKController::~KLOrderInfoGKController() {
    if (updateObserver_) NSNotificationCenter::defaultCenter()->removeObserver(updateObserver_.get());
}
