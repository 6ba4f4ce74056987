/*
 * Reuses the check-code screen for the logged-in user's own number, which it fills in and locks.
 * goNext() sends number and code to the server, and checked() either opens the password screen
 * with the same pair or shows the failure.
 */
#include <nlohmann/json.hpp>

#include "shell/session/KLForgotPswController.h"

#include "core/api/KLPhpClient.h"
#include "core/session/KLUser.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "shell/session/KLResetPswController.h"
#include "ui/controls/UIButton+Loading.h"

KELO_CLASS(KLForgotPswController) { cls.property("phone", &Self::phone, &Self::setPhone); }

void KLForgotPswController::viewDidLoad() {
    // Set before the base class loads, so that its setup already finds the password type.
    setType(kCheckCodeTypePassword);
    KLCheckCodeController::viewDidLoad();
    navigationItem()->setTitle("验证手机");
    setType(kCheckCodeTypePassword);
    // A user without a stored number gets an empty field, and goNext() then returns before any
    // request.
    phoneField()->setText(KLUser::currentUser()->valueForProperty("phone").stringValue().value_or(""));
    phoneField()->setEnabled(false);
}

void KLForgotPswController::goNext() {
    uploadBtn()->setEnabled(true);
    if (phoneField()->text().empty()) {
        phoneField()->becomeFirstResponder();
        return;
    }
    if (codeField()->text().empty()) {
        codeField()->becomeFirstResponder();
        return;
    }
    UIButton_Loading::showLoading(registerButton(), std::string("验证中..."));
    // Both values are copied now and travel with the request, so the next screen receives the pair
    // the server accepted even if the code field is edited meanwhile.
    const std::string phone = phoneField()->text();
    const std::string code = codeField()->text();
    ValueDictionary params;
    params.set("mpno", encryptedPhone());
    params.set("type", type());
    params.set("checkcode", code);
    // A weak reference lets the screen go away while the request runs; its reply is then dropped.
    std::weak_ptr<KLForgotPswController> weak = weakSelf<KLForgotPswController>();
    KLPhpClient::request("/User/checkCode", params, [weak, phone, code](const NSErrorPtr& error, const std::optional<Json>& reply) {
        if (auto self = weak.lock()) self->checked(error, reply, phone, code);
    });
}

void KLForgotPswController::checked(const NSErrorPtr& error, const std::optional<Json>& reply, const std::string& phone,
                                    const std::string& code) {
    // Comes before the outcome is looked at, so the button recovers after a refusal as well as
    // after success.
    UIButton_Loading::stopLoading(registerButton());
    if (!error && reply && KLPhpClient::replyHasCode(*reply, 0)) {
        auto board = storyboard();
        // Used when this screen has no storyboard of its own to ask.
        if (!board) board = UIStoryboard::storyboardWithName(kStoryboardName, nullptr);
        auto next = std::dynamic_pointer_cast<KLResetPswController>(
            board ? board->instantiateViewControllerWithIdentifier("ResetPsw") : nullptr);
        auto navigation = navigationController();
        if (next && navigation) {
            next->setPhone(phone);
            next->setCodeNum(code);
            navigation->pushViewController(next, true);
        }
        return;
    }
    showReplyFailure(error, reply);
}
