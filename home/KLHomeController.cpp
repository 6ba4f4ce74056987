#include "home/KLHomeController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controllers/UITabBarItem.h"
#include "platform/uikit/controls/UILabel.h"

KELO_CLASS(KLHomeController) {}

namespace {

[[maybe_unused]] const bool kHomeStoryboardRegistered = [] {
    platform::registerStoryboard("KLHome").scene("home", [] { return alloc<KLHomeController>(); }).initialScene("home");
    return true;
}();

}  // namespace

void KLHomeController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("可洛拼车");
    tabBarItem()->setTitle("首页");
    tabBarItem()->setImage(UIImage::imageNamed("b1_bottom_home"));
    tabBarItem()->setSelectedImage(UIImage::imageNamed("b1_bottom_home_orange"));
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectMake(15, 20, contentView()->bounds().size.width - 30, 30));
    label->setText("上下班顺路拼车");
    contentView()->addSubview(label);
}
