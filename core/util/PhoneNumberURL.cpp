#include "core/util/PhoneNumberURL.h"

#include <string>

#include "platform/foundation/net/NSURL.h"
#include "platform/uikit/app/UIApplication.h"

std::shared_ptr<NSURL> PhoneNumberURL::urlForNumber(std::string_view prefix, std::string_view phone) {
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

bool PhoneNumberURL::open(std::string_view prefix, std::string_view phone) {
    auto url = urlForNumber(prefix, phone);
    return url && UIApplication::sharedApplication()->openURL(url);
}
