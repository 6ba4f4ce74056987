#include "core/util/KLPhoneCall.h"

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/services/system/OpenURLRecorder.h"

namespace {

struct Sheet : NSObject {
    KLPhoneCall::SheetPresenter present;
    KLPhoneCall::SheetDismisser dismiss;
};

std::shared_ptr<Sheet> sheet() {
    return platform::Singleton<Sheet>::shared();
}

void show(const std::optional<std::string>& phone, bool withMessage) {
    if (!phone) return;
    auto hooks = sheet();
    if (!hooks->present) return;
    auto dismiss = [] {
        if (auto d = sheet()->dismiss) d();
    };
    std::vector<KLPhoneCall::SheetAction> actions;
    const std::string number = *phone;
    actions.push_back({"打电话", [number, dismiss] {
                           KLPhoneCall::openNumber("tel://", number);
                           dismiss();
                       }});
    if (withMessage) {
        actions.push_back({"发短信", [number, dismiss] {
                               KLPhoneCall::openNumber("sms:", number);
                               dismiss();
                           }});
    }
    hooks->present("选择操作", actions);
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
    return platform::OpenURLRecorder::openURL(urlForNumber(prefix, phone));
}

void KLPhoneCall::setSheetPresenter(SheetPresenter presenter, SheetDismisser dismisser) {
    auto hooks = sheet();
    hooks->present = std::move(presenter);
    hooks->dismiss = std::move(dismisser);
}
