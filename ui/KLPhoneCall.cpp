/*
 * Both entry points share one helper, which builds the rows and presents them as an action sheet
 * on the key window's root controller. The rows own what they need for a later tap and look the
 * root controller up again then, as it may have changed since the sheet was shown.
 */
#include "ui/KLPhoneCall.h"

#include <vector>

#include "core/util/PhoneNumberURL.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/view/UIWindow.h"
#include "ui/UIViewController+ModalPresent.h"
#include "ui/overlays/KLActionSheetController.h"

namespace {

UIViewControllerRef rootController() {
    auto window = UIApplication::sharedApplication()->keyWindow();
    // A root that is not a view controller casts to null, so callers handle it like a missing
    // window.
    return window ? std::dynamic_pointer_cast<UIViewController>(window->rootViewController()) : nullptr;
}

// A row that opens the number's URL, then closes the sheet through the root controller of
// that moment.
KLActionSheetActionRef openThenDismiss(std::string title, std::string prefix, std::string number) {
    auto action = alloc<KLActionSheetAction>();
    action->initWithTitleAndAction(std::move(title), [prefix = std::move(prefix), number = std::move(number)](
                                                         const KLActionSheetActionRef&) {
        // The URL is opened first, and the sheet closes whatever the result, even when the number
        // has no digit to dial.
        PhoneNumberURL::open(prefix, number);
        if (auto root = rootController()) UIViewController_ModalPresent::dismissModalController(root);
    });
    return action;
}

void show(const std::optional<std::string>& phone, bool withMessage) {
    // Only an absent number stops here; an empty string still brings up the sheet.
    if (!phone) return;
    auto root = rootController();
    if (!root) return;
    std::vector<KLActionSheetActionRef> actions{openThenDismiss("打电话", "tel://", *phone)};
    if (withMessage) actions.push_back(openThenDismiss("发短信", "sms:", *phone));
    auto sheet = alloc<KLActionSheetController>();
    sheet->initWithTitleActions("选择操作", std::move(actions));
    UIViewController_ModalPresent::presentModalController(root, sheet);
}

}  // namespace

void KLPhoneCall::call(const std::optional<std::string>& phone) {
    show(phone, true);
}

void KLPhoneCall::onlyCall(const std::optional<std::string>& phone) {
    show(phone, false);
}
