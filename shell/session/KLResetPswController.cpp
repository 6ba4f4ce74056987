/*
 * Builds the new-password form, checks the entry locally, sends it encrypted and turns the reply
 * into a toast or a return to the navigation root. The phone must be set before the view loads,
 * since viewDidLoad copies it into its field once; the code is read when the request is made. A
 * tap on the button runs reset, which goes no further when checkPswValid refuses the entry.
 * Otherwise a loading cover stays on the content view until the reply callback takes it off.
 */
#include <nlohmann/json.hpp>

#include "shell/session/KLResetPswController.h"

#include "core/api/KLPhpClient.h"
#include "core/session/KLUser.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/view/CALayer.h"
#include "shell/session/KLCheckCodeController.h"
#include "ui/UIView+Loading.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/text/UITextField+Extention.h"

KELO_CLASS(KLResetPswController) {
    cls.property("phone", &Self::phone, &Self::setPhone);
    cls.property("codeNum", &Self::codeNum, &Self::setCodeNum);
}

void KLResetPswController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto content = contentView();
    const CGFloat width = content->bounds().size.width;
    phoneField_ = KLAccountScene::makeField(CGRectMake(0, 15, width, 44), "手机号", "phone");
    // Display only: the request names the account by the current user's cid, not by this number.
    phoneField_->setEnabled(false);
    pswField_ = KLAccountScene::makeField(CGRectMake(0, 60, width, 44), "请输入新密码（6-16位字母或数字）", "password");
    pswField_->setSecureTextEntry(true);
    sendBtn_ = KLAccountScene::makeMainButton(CGRectMake(15, 130, width - 30, 44), "确定");
    sendBtn_->addTarget(self<NSObject>(), SEL("reset:", &KLResetPswController::reset), UIControlEventTouchUpInside);
    content->addSubview(phoneField_);
    content->addSubview(pswField_);
    content->addSubview(sendBtn_);

    sendBtn_->layer()->setCornerRadius(4);
    UITextField_Extention::setMaxLength(phoneField_, 11);
    phoneField_->setText(phone_);
    // The upper length limit rests on this cap, because checkPswValid tests only the lower one.
    UITextField_Extention::setMaxLength(pswField_, 16);
    UITextField_Extention::showSecureAccessory(pswField_);
    navigationItem()->setTitle("设置密码");
}

// The first broken rule decides the toast: "ab!" is reported as too short, and its "!" is not
// looked at until six characters are there.
bool KLResetPswController::checkPswValid() {
    const std::string password = pswField_->text();
    if (password.empty()) {
        KLNotifyView::showMessage("请输入密码");
        pswField_->becomeFirstResponder();
        return false;
    }
    if (NSString::length(password) < 6) {
        KLNotifyView::showMessage("密码长度需要大于6位");
        pswField_->becomeFirstResponder();
        return false;
    }
    if (!ApplicationUtils::is09az(password)) {
        KLNotifyView::showMessage("密码不能含有非法字符");
        return false;
    }
    return true;
}

void KLResetPswController::reset() {
    if (!checkPswValid()) return;
    UIView_Loading::showLoading(contentView());
    ValueDictionary params;
    params.set("cid", KLUser::currentUser()->valueForProperty("cid"));
    params.set("type", "1");
    params.set("password", KLCheckCodeController::encrypt(pswField_->text()).value_or(""));
    params.set("code", codeNum_);
    // A weak reference lets the controller go away while the request runs; the callback then does
    // nothing, toast included.
    std::weak_ptr<KLResetPswController> weak = weakSelf<KLResetPswController>();
    KLPhpClient::request("/User/passwordModify", params, [weak](const NSErrorPtr& error, const std::optional<Json>& reply) {
        auto self = weak.lock();
        if (!self) return;
        UIView_Loading::hideLoading(self->contentView());
        // A reply with a code is judged by that code even if an error came along; the error's text
        // is for when no such reply arrived.
        if (reply && reply->is_object() && platform::hasKey(*reply, "code")) {
            if (platform::intValue(*reply, "code") == 0) {
                if (self->presentedViewController()) self->dismissViewControllerAnimated(true);
                KLNotifyView::showMessage("修改成功");
                if (auto navigation = self->navigationController()) navigation->popToRootViewControllerAnimated(true);
            } else if (platform::hasKey(*reply, "message")) {
                if (auto message = ServerReply::message(*reply)) KLNotifyView::showMessage(*message);
            }
        } else if (error) {
            KLNotifyView::showMessage(error->localizedDescription());
        }
    });
}
