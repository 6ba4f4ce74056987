/*
 * Shows a segue's destination through ViewZoom and registers the storyboard of the list-choosing
 * screen. Both classes are registered so that they can be made by name, and the boot hook
 * describes the scene whose builder creates the view and table. At run time the segue filters on
 * its identifier, may pass its source on, and then shows the destination.
 */
#include "ui/controls/UserDefinedSegue.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/KeyValueCoding.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/ViewZoom.h"

KELO_CLASS(UserDefinedSegue) {}
KELO_CLASS(KLListSelectionController) {}

namespace {

// The list-choosing scene: a white screen filled by one plain table.
[[maybe_unused]] const bool kListSelectionStoryboardHooked =
    platform::registerBootHook("KLListSelectionController.storyboard", 0, [] {
        platform::registerStoryboard(KLListSelectionController::kStoryboardName)
            .scene("KLListSelectionController", "KLListSelectionController")
            .sceneView("KLListSelectionController",
                       [](UIViewController& owner) {
                           auto root = alloc<UIView>();
                           root->initFromNib(UIScreen::mainScreen()->bounds());
                           root->setBackgroundColor(UIColor::whiteColor());
                           auto table = alloc<UITableView>();
                           table->initFromNib(root->bounds());
                           table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
                           root->addSubview(table);
                           // The controller keeps only a weak reference; the root view, as the
                           // table's superview, is what keeps it alive.
                           if (auto list = dynamic_cast<KLListSelectionController*>(&owner)) list->setTableView(table);
                           return root;
                       })
            .initialScene("KLListSelectionController");
    });

}  // namespace

void UserDefinedSegue::perform() {
    const std::string& name = identifier();
    auto destination = destinationViewController();
    if (name == kSearchPoiSegue) {
        if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(destination)) {
            // The source goes to the top screen, not to the navigation controller. An empty stack
            // or a screen without the key skips this step, and the destination is still shown.
            auto top = navigation->topViewController();
            if (top && platform::hasProperty(*top, "sourceViewController")) {
                top->setValueForKey(Value(std::static_pointer_cast<NSObject>(sourceViewController())),
                                    "sourceViewController");
            }
        }
    } else if (name != kCarInfoSegue) {
        // Leaves before either ViewZoom call, so an unknown identifier changes nothing on screen.
        return;
    }
    ViewZoom::contractionLaminated();
    ViewZoom::showModalView(destination);
}
