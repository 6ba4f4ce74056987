/*
 * Gives a screen a plain white view when the base class loaded none, and a way back that suits how
 * it was shown.
 */
#include "shell/KLBaseController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/view/UIScreen.h"

KELO_CLASS(KLBaseController) {}

std::shared_ptr<UIBarButtonItem> KLBaseController::rightItem() {
    return navigationItem()->rightBarButtonItem();
}

void KLBaseController::setRightItem(const std::shared_ptr<UIBarButtonItem>& item) {
    navigationItem()->setRightBarButtonItem(item);
}

void KLBaseController::goBack() {
    auto nav = navigationController();
    // Popping needs another screen beneath this one. The first screen of a stack has none, so it
    // is dismissed instead, as is a screen outside any stack.
    if (nav && nav->viewControllers().size() > 1 && nav->viewControllers().front().get() != this) {
        nav->popViewControllerAnimated(true);
        return;
    }
    dismissViewControllerAnimated(true, nullptr);
}

void KLBaseController::loadView() {
    UIViewController::loadView();
    if (isViewLoaded()) return;  // the scene's or the nib's own view
    auto plain = alloc<UIView>();
    plain->initWithFrame(UIScreen::mainScreen()->bounds());
    plain->setBackgroundColor(UIColor::whiteColor());
    setView(plain);
}
