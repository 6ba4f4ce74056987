#include "core/util/KLPhoneCall.h"

#include <vector>

#include "platform/foundation/net/NSURL.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/view/UIWindow.h"
#include "ui/KLActionSheetController.h"
#include "ui/UIViewController+ModalPresent.h"

namespace {

UIViewControllerRef rootController() {
    auto window = UIApplication::sharedApplication()->keyWindow();
    return window ? std::dynamic_pointer_cast<UIViewController>(window->rootViewController()) : nullptr;
}

// Opens the number's URL, then closes the sheet through the root controller of that moment.
std::function<void()> openThenDismiss(std::string prefix, std::string number) {
    return [prefix = std::move(prefix), number = std::move(number)] {
        KLPhoneCall::openNumber(prefix, number);
        if (auto root = rootController()) UIViewController_ModalPresent::dismissModalController(root);
    };
}

void show(const std::optional<std::string>& phone, bool withMessage) {
    if (!phone) return;
    auto root = rootController();
    if (!root) return;
    std::vector<KLActionSheetActionRef> actions{KLActionSheetAction::initWithTitle("打电话", openThenDismiss("tel://", *phone))};
    if (withMessage) actions.push_back(KLActionSheetAction::initWithTitle("发短信", openThenDismiss("sms:", *phone)));
    UIViewController_ModalPresent::presentModalController(root, KLActionSheetController::initWithTitle("选择操作", actions));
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
