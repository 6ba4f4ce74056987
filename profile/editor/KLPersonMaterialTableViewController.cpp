#include "profile/editor/KLPersonMaterialTableViewController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UIStoryboard.h"

KELO_CLASS(KLPersonMaterialTableViewController) {
}

namespace {

[[maybe_unused]] const bool kKLPersonMaterialTableViewControllerStoryboardRegistered = [] {
    platform::registerStoryboard("KLMyMaterial").scene("KLPersonMaterialTableViewController", [] { return alloc<KLPersonMaterialTableViewController>(); }).initialScene("KLPersonMaterialTableViewController");
    return true;
}();

}  // namespace

void KLPersonMaterialTableViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("个人资料");
}
