/*
 * Formats and colours the length first, then appends "/" and the maximum, so lengthColor covers
 * only the length: 12 of 200 reads "12/200". With a null restColor the second part carries no
 * colour attribute.
 */
#include "ui/text/KLTextCounter.h"

#include "platform/foundation/text/NSString.h"

namespace KLTextCounter {

NSAttributedStringRef counterText(std::int64_t length, const UIColorRef& lengthColor, std::int64_t maximum,
                                  const UIColorRef& restColor) {
    auto counter = NSMutableAttributedString::attributedStringWithString(NSString::stringWithFormat("%d", length));
    counter->addAttribute(NSForegroundColorAttributeName, Value(lengthColor), NSMakeRange(0, counter->length()));
    ValueDictionary rest;
    if (restColor) rest.set(NSForegroundColorAttributeName, Value(restColor));
    counter->appendAttributedString(NSAttributedString(NSString::stringWithFormat("/%d", maximum), rest));
    return counter->copy();
}

}  // namespace KLTextCounter
