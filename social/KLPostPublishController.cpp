/*
 * Minimal screen that registers its class and sets its title on load.
 */
#include "social/KLPostPublishController.h"

#include "platform/foundation/base/ClassRegistry.h"

KELO_CLASS(KLPostPublishController) {
}

void KLPostPublishController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("发布动态");
}
