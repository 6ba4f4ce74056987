#pragma once
// The call-or-message chooser of the order screens: a bottom action sheet titled "选择操作" over
// the key window's root controller with "打电话" (opens "tel://<number>") and "发短信" (opens
// "sms:<number>"), or "打电话" alone; either action then closes the sheet through the root
// controller, and the sheet's own "取消" closes it without action. A nil number, or a key
// window without a root controller, shows nothing.
//
// Numbers come from server data, so only digits, "+", "-" and spaces are kept before a URL is
// made (a space travels as "%20").

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class NSURL;

class KLPhoneCall {
public:
    static void call(const std::optional<std::string>& phone);
    static void onlyCall(const std::optional<std::string>& phone);

    // The URL of a number after a prefix ("tel://", "sms:"); nullptr when no digit is left.
    static std::shared_ptr<NSURL> urlForNumber(std::string_view prefix, std::string_view phone);
    // Hands the URL of the number to the application's openURL (the dialer, messages); false
    // when there is none or the application cannot open it.
    static bool openNumber(std::string_view prefix, std::string_view phone);
};
