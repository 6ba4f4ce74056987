#include "ratings/KLFeedBackViewController.h"

#include "platform/foundation/base/ClassRegistry.h"

KELO_CLASS(KLFeedBackViewController) {
    cls.readonly("userRole", &Self::userRole);
    cls.readonly("isFeedBack", &Self::isFeedBack);
}

void KLFeedBackViewController::initWithUserRole(long role) {
    init();
    role_ = role == 2 ? 2 : 1;
}

void KLFeedBackViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("匿名投诉");
}
