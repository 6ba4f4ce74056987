#include "certification/KLAuthenticationPhotoViewController.h"

#include "platform/foundation/base/ClassRegistry.h"

KELO_CLASS(KLAuthenticationPhotoViewController) {
}

void KLAuthenticationPhotoViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("车主认证");
}
