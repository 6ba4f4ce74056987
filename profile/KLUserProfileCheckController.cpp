/*
 * Makes three of the controller's settings reachable by property name and chooses the title by
 * role. The title is picked once, at load, so the role must be set before the view loads; 2 gives
 * the driver's title, other values the personal one.
 */
#include "profile/KLUserProfileCheckController.h"

#include "platform/foundation/base/ClassRegistry.h"

KELO_CLASS(KLUserProfileCheckController) {
    cls.property("checkid", &Self::checkid, &Self::setCheckid);
    cls.property("checkrole", &Self::checkrole, &Self::setCheckrole);
    cls.property("ignoreRole", &Self::ignoreRole, &Self::setIgnoreRole);
}

void KLUserProfileCheckController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle(checkrole_ == 2 ? "车主资料" : "个人资料");
}
