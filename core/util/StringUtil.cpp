#include "core/util/StringUtil.h"

#include "core/util/ApplicationUtils.h"
#include "platform/foundation/text/NSCharacterSet.h"
#include "platform/foundation/text/NSRegularExpression.h"
#include "platform/foundation/text/NSString.h"

bool StringUtil::isOnlyChineseAndEnglish(std::string_view text) {
    return platform::textMatchesPattern(text, "^[A-Za-z一-龥➋-➒]+$");
}

bool StringUtil::isOnlyNumberAndEnglish(std::string_view text) {
    return ApplicationUtils::is09az(text);
}

bool StringUtil::isOnlyNumberAndEnglish(std::string_view text, int minNum, int maxNum) {
    return platform::textMatchesPattern(text, NSString::stringWithFormat("^[A-Za-z0-9]{%d,%d}$", minNum, maxNum));
}

bool StringUtil::isBlank(const Value& text) {
    if (text.isNothing()) return true;
    const std::string* s = text.string();
    if (!s) return false;
    return NSString::stringByTrimmingCharactersInSet(*s, NSCharacterSet::whitespaceAndNewlineCharacterSet()).empty();
}

bool StringUtil::isEmail(std::string_view text) {
    return ApplicationUtils::isValidateEmail(text);
}

bool StringUtil::isMobile(std::string_view text) {
    return ApplicationUtils::isMobileNumber(text);
}

bool StringUtil::isCarNo(std::string_view text) {
    return platform::textMatchesPattern(text, "[一-鿿][a-zA-Z][0-9a-zA-Z]{5}");
}

bool StringUtil::isNumber(std::string_view text) {
    return ApplicationUtils::is09(text);
}

bool StringUtil::isPhoneNumber(std::string_view text) {
    return platform::textMatchesPattern(text, "^[0-9]+[-]?[0-9]+$");
}
