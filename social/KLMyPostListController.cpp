/*
 * Minimal screen that registers its class and sets its title on load.
 */
#include "social/KLMyPostListController.h"

#include "platform/foundation/base/ClassRegistry.h"

KELO_CLASS(KLMyPostListController) {}

void KLMyPostListController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("我的动态");
}
