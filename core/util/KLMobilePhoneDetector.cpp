#include "core/util/KLMobilePhoneDetector.h"

bool KLMobilePhoneDetector::checkText(std::string_view text) {
    return platform::textMatchesPattern(text, "^(1[3-9]{1})+[0-9]{1}+\\d{8}$");
}
