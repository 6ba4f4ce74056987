#include "social/KLPostListChooseController.h"

#include "platform/foundation/base/ClassRegistry.h"

KELO_CLASS(KLPostListChooseController) {
}

void KLPostListChooseController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("动态");
}
