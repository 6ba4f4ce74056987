#include "core/util/KLPhoneCall.h"

#include <vector>

#include "platform/foundation/net/NSURL.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/view/UIWindow.h"
#include "ui/overlays/KLActionSheetController.h"
#include "ui/UIViewController+ModalPresent.h"

namespace {

UIViewControllerRef rootController() {
    auto window = UIApplication::sharedApplication()->keyWindow();
    return window ? std::dynamic_pointer_cast<UIViewController>(window->rootViewController()) : nullptr;
}

// A row that opens the number's URL, then closes the sheet through the root controller of
// that moment.
KLActionSheetActionRef openThenDismiss(std::string title, std::string prefix, std::string number) {
    auto action = alloc<KLActionSheetAction>();
    action->initWithTitleAndAction(std::move(title), [prefix = std::move(prefix), number = std::move(number)](
                                                         const KLActionSheetActionRef&) {
        KLPhoneCall::openNumber(prefix, number);
        if (auto root = rootController()) UIViewController_ModalPresent::dismissModalController(root);
    });
    return action;
}

void show(const std::optional<std::string>& phone, bool withMessage) {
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

std::shared_ptr<NSURL> KLPhoneCall::urlForNumber(std::string_view prefix, std::string_view phone) {
    std::string number;
    bool hasDigit = false;
    for (char c : phone) {
        if (c >= '0' && c <= '9') {
            number += c;
            hasDigit = true;
        } else if (c == '+' || c == '-') {
            number += c;
        } else if (c == ' ') {
            number += "%20";
        }
    }
    if (!hasDigit) return nullptr;
    return NSURL::URLWithString(std::string(prefix) + number);
}

bool KLPhoneCall::openNumber(std::string_view prefix, std::string_view phone) {
    auto url = urlForNumber(prefix, phone);
    return url && UIApplication::sharedApplication()->openURL(url);
}
