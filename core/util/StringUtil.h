#pragma once
// Text validators of the forms (certification, invite codes, messages). A pattern match is a
// whole-text match.

#include <string_view>

#include "platform/foundation/values/Value.h"

class StringUtil {
public:
    // ASCII letters, CJK characters U+4E00 to U+9FA5 and the negative circled digits two to nine.
    static bool isOnlyChineseAndEnglish(std::string_view text);
    static bool isOnlyNumberAndEnglish(std::string_view text);
    // Between minNum and maxNum letters and digits.
    static bool isOnlyNumberAndEnglish(std::string_view text, int minNum, int maxNum);
    // Nil, the null object, or nothing but white space and line breaks.
    static bool isBlank(const Value& text);
    static bool isEmail(std::string_view text);
    // Exactly 11 characters.
    static bool isMobile(std::string_view text);
    // One CJK character, one letter, five letters or digits.
    static bool isCarNo(std::string_view text);
    static bool isNumber(std::string_view text);
    // Digits, optionally split once by "-".
    static bool isPhoneNumber(std::string_view text);
};
