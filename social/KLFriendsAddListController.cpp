#include "social/KLFriendsAddListController.h"

#include "platform/foundation/base/ClassRegistry.h"

KELO_CLASS(KLFriendsAddListController) {
}

void KLFriendsAddListController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("新的好友");
}
