#include "profile/KLUserProfileCheckController.h"

#include "platform/foundation/base/ClassRegistry.h"

KELO_CLASS(KLUserProfileCheckController) {}

void KLUserProfileCheckController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle(checkrole_ == 2 ? "车主资料" : "个人资料");
}
