/*
 * Converts insets and offsets to brace-enclosed text, and reads insets back by borrowing the
 * rectangle parser.
 */
#include "platform/graphics/UIGeometry.h"

std::string NSStringFromUIEdgeInsets(const UIEdgeInsets& i) {
    using platform::formatCGFloat;
    return "{" + formatCGFloat(i.top) + ", " + formatCGFloat(i.left) + ", " + formatCGFloat(i.bottom) + ", " +
           formatCGFloat(i.right) + "}";
}

std::string NSStringFromUIOffset(UIOffset o) {
    using platform::formatCGFloat;
    return "{" + formatCGFloat(o.horizontal) + ", " + formatCGFloat(o.vertical) + "}";
}

UIEdgeInsets UIEdgeInsetsFromString(const std::string& text) {
    // Same grammar as a rectangle's four numbers.
    CGRect r = CGRectFromString(text);
    // The rectangle is only a carrier for four numbers in text order: x is top, y left, width
    // bottom and height right.
    return {r.origin.x, r.origin.y, r.size.width, r.size.height};
}
