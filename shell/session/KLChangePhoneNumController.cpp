/*
 * Turns the check-code screen into a form for changing the account's number. The base class
 * supplies both fields, the code button and its countdown; this class hides the main button and
 * puts cancel and submit in the navigation bar. Text changes decide whether submit is enabled, and
 * a tap on it passes through validateInputs before one request carries the encrypted number and
 * the code together. A successful reply unwinds the screens, logs out and leads to the login flow.
 */
#include <nlohmann/json.hpp>

#include "shell/session/KLChangePhoneNumController.h"

#include "core/api/KLPhpClient.h"
#include "core/session/KLAuth.h"
#include "core/util/KLMobilePhoneDetector.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/view/UIWindow.h"
#include "shell/session/KLAccountFlow.h"
#include "ui/KLBarButtonItem.h"
#include "ui/overlays/KLNotifyView.h"

KELO_CLASS(KLChangePhoneNumController) {}

KLChangePhoneNumController::~KLChangePhoneNumController() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

void KLChangePhoneNumController::viewDidLoad() {
    // The base viewDidLoad compares the type with the booking type to decide whether to fill in
    // and lock the number, so the type has to be set before that call.
    setType(kCheckCodeTypeChangePhone);
    KLCheckCodeController::viewDidLoad();
    setType(kCheckCodeTypeChangePhone);
    // The bar's "提交" submits; the scene has no main button of its own.
    registerButton()->setHidden(true);
    // The fields exist only after the base viewDidLoad has run buildScene, so replacing the base's
    // placeholder has to wait until here.
    phoneField()->setPlaceholder("请输入新手机号");
    setNavigation();
    // A null object means no filter by sender, so edits of the number and of the code both reach
    // textfiledChanged.
    NSNotificationCenter::defaultCenter()->addObserver(
        self<NSObject>(), SEL("textfiledChanged:", &KLChangePhoneNumController::textfiledChanged),
        UITextFieldTextDidChangeNotification, nullptr);
}

void KLChangePhoneNumController::setNavigation() {
    navigationItem()->setTitle("更换手机号");
    auto target = self<NSObject>();
    auto cancel = alloc<KLBarButtonItem>();
    cancel->initWithTitle("取消", 0, target, SEL("goBack", &KLChangePhoneNumController::goBack));
    setLeftItem(cancel);
    auto submit = alloc<KLBarButtonItem>();
    submit->initWithTitle("提交", KLBarButtonItem::kFilledStyle, target,
                          SEL("rightItemClick", &KLChangePhoneNumController::rightItemClick));
    submit->setEnable(false);
    setRightItem(submit);
}

void KLChangePhoneNumController::textfiledChanged(const std::shared_ptr<NSNotification>&) {
    // Only emptiness counts here; the number's format is checked on submit, where a toast can
    // explain the problem.
    if (auto submit = rightItem()) submit->setEnable(!phoneField()->text().empty() && !codeField()->text().empty());
}

void KLChangePhoneNumController::goBack() { dismissViewControllerAnimated(true); }

bool KLChangePhoneNumController::validateInputs() {
    const std::string phone = phoneField()->text();
    // The order picks the toast: an empty number asks for one, while a filled-in number that
    // checkText rejects is called malformed. The code is not looked at, since submit is enabled
    // only with text in both fields.
    const char* toast = phone.empty() ? "请输入手机号"
                        : !KLMobilePhoneDetector::checkText(phone) ? "您输入的手机号格式不对哦！"
                                                                    : nullptr;
    if (!toast) return true;
    KLNotifyView::showMessage(toast);
    phoneField()->becomeFirstResponder();
    return false;
}

void KLChangePhoneNumController::rightItemClick() {
    if (!validateInputs()) return;
    ValueDictionary params;
    params.set("user_cid", KLAuth::userCid().value_or(""));
    params.set("new_phone", encryptedPhone());
    params.set("code", codeField()->text());
    std::weak_ptr<KLChangePhoneNumController> weak = weakSelf<KLChangePhoneNumController>();
    KLPhpClient::request(
        "/User/changePhoneNumber", params,
        [weak](const NSErrorPtr&, const std::optional<Json>&) {
            KLNotifyView::showMessage("更换手机号成功！为保证账号安全，请重新登录。");
            auto window = UIWindow::keyWindow();
            // The navigation stack under the modal screen is popped first, then the modal goes,
            // both without animation. Only the dismissal needs this controller alive; the logout
            // starts either way.
            if (auto root = std::dynamic_pointer_cast<UINavigationController>(window ? window->rootViewController() : nullptr)) {
                root->popViewControllerAnimated(false);
            }
            if (auto self = weak.lock()) self->dismissViewControllerAnimated(false);
            KLAuth::logoutCompletion([](const std::optional<std::string>& message) {
                // An absent message is what counts as a completed logout; with a message the login
                // flow is not presented.
                if (!message) KLAccountFlow::presentLoginFlowOnRoot();
            });
        },
        [](const NSErrorPtr& error, const std::optional<Json>& reply) { showReplyFailure(error, reply); });
}
