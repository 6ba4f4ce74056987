/*
 * Measures a text in one font and returns only the height of its bounding rectangle, so a caller
 * that needs whole points has to round up.
 */
#include "ui/NSString+Extension.h"

#include "platform/graphics/text/NSString+Drawing.h"

namespace NSString_Extension {

double heightWithWidthFont(std::string_view text, double width, double fontSize) {
    const ValueDictionary attributes{{NSFontAttributeName, UIFont::systemFontOfSize(fontSize)}};
    return NSStringDrawing::boundingRectWithSize(text, CGSizeMake(width, 100000), NSStringDrawingUsesLineFragmentOrigin,
                                                 attributes)
        .size.height;
}

}  // namespace NSString_Extension
