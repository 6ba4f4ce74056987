#pragma once
// The dialer's and messages' URLs of a phone number. Numbers come from server data, so only
// digits, "+", "-" and spaces are kept before a URL is made (a space travels as "%20").

#include <memory>
#include <string_view>

class NSURL;

namespace PhoneNumberURL {

// The URL of a number after a prefix ("tel://", "sms:"); nullptr when no digit is left.
std::shared_ptr<NSURL> urlForNumber(std::string_view prefix, std::string_view phone);
// Hands the URL of the number to the application's openURL (the dialer, messages); false when
// there is none or the application cannot open it.
bool open(std::string_view prefix, std::string_view phone);

}  // namespace PhoneNumberURL
