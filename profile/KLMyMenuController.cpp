/*
 * Registers the screen with its storyboard, gives it a tab item and builds a single full-width
 * button that leads to the purse. The registration hands the storyboard a factory, so the
 * controller is created when the scene is asked for. awakeFromNib fills in the tab item,
 * viewDidLoad builds the button, and a touch up inside the button runs openWallet, which pushes
 * the purse onto the surrounding navigation controller.
 */
#include "profile/KLMyMenuController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controllers/UITabBarItem.h"
#include "ui/KLPalette.h"
#include "ui/UITabBarItem+Artwork.h"

KELO_CLASS(KLMyMenuController) {
}

namespace {

// The constant exists for the side effect of its initialiser, which registers the scene; nothing
// reads the value, hence maybe_unused.
[[maybe_unused]] const bool kKLMyMenuControllerStoryboardRegistered = [] {
    platform::registerStoryboard("MyMenu").scene("KLMyMenuController", [] { return alloc<KLMyMenuController>(); }).initialScene("KLMyMenuController");
    return true;
}();

}  // namespace

void KLMyMenuController::awakeFromNib() {
    KLBaseController::awakeFromNib();
    // Set here and not in viewDidLoad, because a tab's view is loaded only when it is first
    // needed, while the bar has to show title and images before that.
    UITabBarItem_Artwork::setTitleAndImages(tabBarItem(), "我的", "b1_bottom_of_my", "b1_bottom_of_my_orange");
}

void KLMyMenuController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("我的");
    // The wallet row; the rest of the tab comes with the profile screens.
    auto content = contentView();
    auto wallet = UIButton::buttonWithType(UIButtonTypeCustom);
    wallet->setFrame(CGRectMake(0, 15, content->bounds().size.width, 50));
    wallet->setBackgroundColor(UIColor::whiteColor());
    wallet->setTitle("我的钱包", UIControlStateNormal);
    wallet->setTitleColor(KLPalette::textMain(), UIControlStateNormal);
    wallet->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    // A button centres its title by default; left alignment with a 15-point left inset makes it
    // read like a table row.
    wallet->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentLeft);
    wallet->setTitleEdgeInsets(UIEdgeInsetsMake(0, 15, 0, 0));
    wallet->addTarget(self(), SEL("openWallet", &KLMyMenuController::openWallet), UIControlEventTouchUpInside);
    content->addSubview(wallet);
}

void KLMyMenuController::openWallet() {
    auto board = UIStoryboard::storyboardWithName("KLPurse", nullptr);
    auto purse = board ? board->instantiateViewControllerWithIdentifier("KLPurseVC") : nullptr;
    // Both the purse and a navigation controller must be there; if either is null, the tap does
    // nothing.
    if (auto navigation = navigationController(); purse && navigation) navigation->pushViewController(purse, true);
}
