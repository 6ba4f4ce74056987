#include "ratings/KLSendJudgeWrapController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "ratings/KLSendJudgeController.h"

KELO_CLASS(KLSendJudgeWrapController) {}

void KLSendJudgeWrapController::init() {
    KLSegementController::init();
    auto toDrivers = alloc<KLSendJudgeController>();
    toDrivers->init();
    toDrivers->setRole(2);
    toDrivers->setTitle("给车主");
    auto toPassengers = alloc<KLSendJudgeController>();
    toPassengers->init();
    toPassengers->setRole(1);
    toPassengers->setTitle("给乘客");
    setControllers({toDrivers, toPassengers});
}

void KLSendJudgeWrapController::viewDidLoad() {
    KLSegementController::viewDidLoad();
    setTitle("我的评价");
}
