/*
 * Minimal screen that registers its class and sets its title on load.
 */
#include "social/KLUsePostListController.h"

#include "platform/foundation/base/ClassRegistry.h"

KELO_CLASS(KLUsePostListController) {}

void KLUsePostListController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("动态");
}
