#pragma once
// Reading numbers out of text by NSString's rules: leading white space is skipped, then the
// longest leading number is taken and the rest ignored ("12abc" -> 12, "abc" -> 0).

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// intValue / integerValue / longLongValue: the leading integer, saturated at the type's
// limits. "9.99" -> 9.
std::int64_t leadingInteger(std::string_view text);
std::int32_t leadingInt32(std::string_view text);
// doubleValue: the leading decimal number ("1.5e3x" -> 1500), 0 when there is none.
// Independent of the C locale.
double leadingDouble(std::string_view text);
// boolValue: YES on a leading "Y", "y", "T", "t" or a digit 1-9 after optional white
// space, sign and zeros.
bool leadingBool(std::string_view text);

// How NSNumber prints itself for %@ and description: integers without a fraction, doubles in
// the shortest form that reads back to the same value ("0.1", "3", "1e+20").
std::string numberDescription(std::int64_t value);
std::string numberDescription(double value);

}  // namespace platform
