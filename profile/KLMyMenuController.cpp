#include "profile/KLMyMenuController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controllers/UITabBarItem.h"
#include "ui/UITabBarItem+Artwork.h"

KELO_CLASS(KLMyMenuController) {
}

namespace {

[[maybe_unused]] const bool kKLMyMenuControllerStoryboardRegistered = [] {
    platform::registerStoryboard("MyMenu").scene("KLMyMenuController", [] { return alloc<KLMyMenuController>(); }).initialScene("KLMyMenuController");
    return true;
}();

}  // namespace

void KLMyMenuController::awakeFromNib() {
    KLBaseController::awakeFromNib();
    UITabBarItem_Artwork::setTitleAndImages(tabBarItem(), "我的", "b1_bottom_of_my", "b1_bottom_of_my_orange");
}

void KLMyMenuController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("我的");
}
