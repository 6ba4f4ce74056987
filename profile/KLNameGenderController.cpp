/*
 * Registers the scene that creates the form and sets the screen's title on load; the registration
 * runs as a side effect of initialising a constant.
 */
#include "profile/KLNameGenderController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UIStoryboard.h"

KELO_CLASS(KLNameGenderController) {}

namespace {

[[maybe_unused]] const bool kNameGenderStoryboardRegistered = [] {
    platform::registerStoryboard("Account").scene("nameGenderWraper", [] { return alloc<KLNameGenderController>(); });
    return true;
}();

}  // namespace

void KLNameGenderController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("完善资料");
}
