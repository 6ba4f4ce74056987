#include "ratings/KLAllJudgementsViewController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UIStoryboard.h"

KELO_CLASS(KLAllJudgementsViewController) {
    cls.property("userCid", &Self::userCid, &Self::setUserCid);
    cls.property("currentRole", &Self::currentRole, &Self::setCurrentRole);
    cls.property("isJudgingMe", &Self::isJudgingMe, &Self::setIsJudgingMe);
}

namespace {

[[maybe_unused]] const bool kKLAllJudgementsViewControllerStoryboardRegistered = [] {
    platform::registerStoryboard("AllJudge").scene("allJudgementsViewController",
                                                   [] { return alloc<KLAllJudgementsViewController>(); });
    return true;
}();

}  // namespace

void KLAllJudgementsViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle(isJudgingMe_ ? "我收到的评价" : "全部评价");
}
