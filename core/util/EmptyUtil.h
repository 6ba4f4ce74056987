#pragma once
// The emptiness test of loose values.

#include "platform/foundation/values/Value.h"

class EmptyUtil {
public:
    // Nil, the null object and the empty text; any other value (a number, an empty array) is not.
    static bool isNull(const Value& object);
};
