#include "chat/KLSystemActivitiesController.h"

#include "platform/foundation/base/ClassRegistry.h"

KELO_CLASS(KLSystemActivitiesController) {
}

void KLSystemActivitiesController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("活动消息");
}
