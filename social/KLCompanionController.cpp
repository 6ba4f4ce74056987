#include "social/KLCompanionController.h"

#include "platform/foundation/base/ClassRegistry.h"

KELO_CLASS(KLCompanionController) {
}

void KLCompanionController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("结伴");
}
