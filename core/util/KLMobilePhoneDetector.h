#pragma once
// The mobile-number test of the login, check-code, change-phone and delivery settings screens.

#include <string_view>

#include "platform/foundation/text/NSRegularExpression.h"

class KLMobilePhoneDetector : public NSRegularExpression {
public:
    // "1", a digit 3 to 9, then nine digits (the leading pair may repeat).
    static bool checkText(std::string_view text);
};
