#pragma once
// The call-or-message chooser of the order screens: a bottom sheet titled "选择操作" over the
// key window's root controller with "打电话" (opens "tel://<number>") and "发短信" (opens
// "sms:<number>"), or "打电话" alone; either action then closes the sheet. A nil number does
// nothing.
//
// Numbers come from server data, so only digits, "+", "-" and spaces are kept before a URL is
// made (a space travels as "%20").
//
// The sheet is shown through a presenter hook (the UI layer's action sheet, presented and
// dismissed by the root controller), installed by whoever builds it; without one nothing is
// shown.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class NSURL;

class KLPhoneCall {
public:
    static void call(const std::optional<std::string>& phone);
    static void onlyCall(const std::optional<std::string>& phone);

    // The URL of a number after a prefix ("tel://", "sms:"); nullptr when no digit is left.
    static std::shared_ptr<NSURL> urlForNumber(std::string_view prefix, std::string_view phone);
    // Hands the URL of the number to the system (the dialer, messages); false when there is
    // none.
    static bool openNumber(std::string_view prefix, std::string_view phone);

    struct SheetAction {
        std::string title;
        std::function<void()> handler;
    };
    // Shows a sheet with a title, the actions and its own cancel button; dismiss closes it.
    using SheetPresenter = std::function<void(const std::string& title, const std::vector<SheetAction>& actions)>;
    using SheetDismisser = std::function<void()>;
    static void setSheetPresenter(SheetPresenter presenter, SheetDismisser dismisser);
};
