/*
 * Puts the shared nickname form on screen as a modal of its own. The static registration makes a
 * navigation wrapper with the form as its root available from storyboard "Account". viewDidLoad()
 * ties the confirm button to submit() and the field's change notification to modifyResponse(); the
 * form's fields, typing rule and saving are inherited from KLNicknameFormController.
 */
#include "profile/editor/KLNameGenderController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "ui/screens/KLBaseNavigationController.h"

KELO_CLASS(KLNameGenderController) {}

namespace {

// Only the initialiser's side effect matters: it registers both scenes before anyone asks the
// storyboard for them by name.
[[maybe_unused]] const bool kNameGenderStoryboardRegistered = [] {
    platform::registerStoryboard("Account")
        .scene(KLNameGenderController::kWrapperScene, [] { return alloc<KLBaseNavigationController>(); })
        .scene(KLNameGenderController::kScene, [] { return alloc<KLNameGenderController>(); })
        .relationship(KLNameGenderController::kWrapperScene, {KLNameGenderController::kScene});
    return true;
}();

}  // namespace

void KLNameGenderController::viewDidLoad() {
    KLNicknameFormController::viewDidLoad();
    navigationItem()->setTitle("设置昵称");
    buildForm("确定", SEL("submit:", &KLNameGenderController::submit),
              SEL("modifyResponse:", &KLNameGenderController::modifyResponse));
}

void KLNameGenderController::modifyResponse(const std::shared_ptr<NSNotification>&) { applyTypingRule(); }

bool KLNameGenderController::validateInputs() { return validateNickname(true); }

void KLNameGenderController::submit() {
    // Validation must come first: it also trims and cuts the field's text, so the name read below
    // is the cleaned one.
    if (!validateInputs()) return;
    ValueDictionary value;
    value.set("gender", Value(std::int64_t{genderCode()}));
    value.set("nick_name", nameField()->text());
    saveThroughCurrentUser(value, "userinfo");
}
