#include "ui/text/CoreTextLayoutRoutines.h"

CGRect lineBoundsRect(const CTLineRef& line, CGPoint lineOrigin) {
    CGFloat ascent = 0;
    CGFloat descent = 0;
    CGFloat leading = 0;
    const double width = CTLineGetTypographicBounds(line, &ascent, &descent, &leading);
    return CGRectMake(lineOrigin.x, lineOrigin.y - descent, width, ascent + descent);
}
