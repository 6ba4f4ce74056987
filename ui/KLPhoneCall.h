#pragma once
// The call-or-message chooser of the order screens: a bottom action sheet titled "选择操作" over
// the key window's root controller with "打电话" (opens "tel://<number>") and "发短信" (opens
// "sms:<number>"), or "打电话" alone; either action then closes the sheet through the root
// controller, and the sheet's own "取消" closes it without action. A nil number, or a key
// window without a root controller, shows nothing. The number's URL is PhoneNumberURL's.

#include <optional>
#include <string>

class KLPhoneCall {
public:
    static void call(const std::optional<std::string>& phone);
    static void onlyCall(const std::optional<std::string>& phone);
};
