/*
 * Gives the companion tab its title and its tab bar item.
 */
#include "social/KLCompanionController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UITabBarItem.h"
#include "ui/UITabBarItem+Artwork.h"

KELO_CLASS(KLCompanionController) {
    cls.factory([] {
        auto screen = alloc<KLCompanionController>();
        screen->init();
        return screen;
    });
}

void KLCompanionController::init() {
    KLBaseController::init();
    // Done in init because the tab bar shows the item before this screen's view is loaded, which
    // happens only on first display.
    UITabBarItem_Artwork::setTitleAndImages(tabBarItem(), "结伴", "b1_bottom_companion", "b1_bottom_companion_orange");
}

void KLCompanionController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("结伴");
}
