/*
 * Minimal screen that registers its class and sets its title on load.
 */
#include "social/KLPostDetailController.h"

#include "platform/foundation/base/ClassRegistry.h"

KELO_CLASS(KLPostDetailController) {
}

void KLPostDetailController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("动态详情");
}
