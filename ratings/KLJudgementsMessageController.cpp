#include "ratings/KLJudgementsMessageController.h"

#include "platform/foundation/base/ClassRegistry.h"

KELO_CLASS(KLJudgementsMessageController) {
}

void KLJudgementsMessageController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("评价");
}
