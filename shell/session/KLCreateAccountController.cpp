/*
 * Sets up the inherited nickname form with its own title, save button and typing hook. Saving
 * passes validation first and then hands nickname and gender to the base class; leaving by a way
 * back logs the account out instead.
 */
#include "shell/session/KLCreateAccountController.h"

#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controls/UIButton.h"
#include "shell/session/KLFriendManger.h"
#include "ui/overlays/KLNotifyView.h"

KELO_CLASS(KLCreateAccountController) { cls.property("checkCode", &Self::checkCode, &Self::setCheckCode); }

void KLCreateAccountController::viewDidLoad() {
    KLNicknameFormController::viewDidLoad();
    navigationItem()->setTitle("完善资料");
    saveBtn_ = buildForm("保存", SEL("save:", &KLCreateAccountController::save),
                         SEL("textFieldChanged:", &KLCreateAccountController::textFieldChanged));
}

void KLCreateAccountController::textFieldChanged(const std::shared_ptr<NSNotification>&) { applyTypingRule(); }

bool KLCreateAccountController::validateInputs() { return validateNickname(false); }

void KLCreateAccountController::save() {
    // A failed check has already shown its effect, so nothing is sent and the form stays open.
    if (!validateInputs()) return;
    ValueDictionary value;
    value.set("user_id", KLUser::currentUser()->valueForProperty("cid"));
    value.set("nick_name", nameField()->text());
    value.set("gender", std::to_string(genderCode()));
    // The callback given along fetches the server's friend list into the local store of this
    // account.
    saveThroughCurrentUser(value, "userInfo", [] { KLFriendManger::getServerMyFriendsListToLocal(); });
}

void KLCreateAccountController::willGoBack() {
    // Leaving without saving, by whatever way back, ends the half-made session.
    KLAuth::logoutCompletion([](const std::optional<std::string>& message) {
        // Logging out shows text only when it yields a message.
        if (message) KLNotifyView::showMessage(*message);
    });
}
