#pragma once
// The "length/maximum" counter of the kit's text boxes: the length in its own colour, then
// "/" and the maximum in the counter label's colour.

#include <cstdint>

#include "platform/graphics/UIColor.h"
#include "platform/graphics/text/NSAttributedString.h"

namespace KLTextCounter {

NSAttributedStringRef counterText(std::int64_t length, const UIColorRef& lengthColor, std::int64_t maximum,
                                  const UIColorRef& restColor);

}  // namespace KLTextCounter
