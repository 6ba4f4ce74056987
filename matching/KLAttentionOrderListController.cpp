#include "matching/KLAttentionOrderListController.h"

#include "platform/foundation/base/ClassRegistry.h"

KELO_CLASS(KLAttentionOrderListController) {
}

void KLAttentionOrderListController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("关注的订单");
}
