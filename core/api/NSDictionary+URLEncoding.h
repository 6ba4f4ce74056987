#pragma once
// Form and multipart bodies of parameter dictionaries, and reading a query back.

#include <string>
#include <string_view>

#include "platform/foundation/values/NSData.h"
#include "platform/foundation/values/Value.h"

namespace NSDictionary_URLEncoding {

// "key=value" pairs joined by "&", keys sorted, a list giving one pair per element, values
// escaped as form values; keys are written as they are.
std::string encodeString(const ValueDictionary& dictionary);
// The multipart body with the binary value as a JPEG image ("a.jpg") or an AMR voice note
// ("a.amr"); the text parts come first, in the dictionary's order.
NSData formJPEGData(const ValueDictionary& dictionary);
NSData formAMRData(const ValueDictionary& dictionary);
// "a=1&a=2&b=x%20y" back into a dictionary; a key met again collects its values in a list.
// A pair splits at its first "=" ("c=d=e" is c: "d=e"); a pair without "=" is skipped.
ValueDictionary decodeString(std::string_view query);

// The text a value is written as in a body ("%@").
std::string formText(const Value& value);

}  // namespace NSDictionary_URLEncoding
