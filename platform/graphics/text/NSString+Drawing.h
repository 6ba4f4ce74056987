#pragma once
// Measuring and drawing plain text with attributes (NSString's drawing methods), on the
// shared text layout (TextLayout.h).
//
// - Sizes are fractional (see UIFont.h); callers round up to size views. The legacy
//   sizeWithFont forms return sizes rounded up to whole points, as they always did.
// - boundingRectWithSize with NSStringDrawingUsesLineFragmentOrigin lays the text out in lines
//   of the given width and keeps the lines that end within the given height (at least one);
//   a paragraph whose line-break mode clips or truncates is one line, cut to the width. The
//   rect's origin is (0, 0), its size the width of the widest line and the height of the lines.
//   Without the option the text is one line on a baseline at y 0: the rect starts at
//   y = -ascent. NSStringDrawingUsesFontLeading changes nothing (the pinned face has no line
//   gap); NSStringDrawingTruncatesLastVisibleLine puts "…" at the end of the last line shown
//   when text is left out.
// - sizeWithAttributes and drawAtPoint lay the text out without a width.
// - The legacy constrained forms wrap with the given line-break mode and truncate the last
//   line that fits the height with it.
// - Drawing goes into the current context (UIGraphicsGetCurrentContext) unless one is given,
//   with the context's alpha, blend mode, shadow and clip; nothing is drawn without a context.
//   Text is drawn from the rect's top-left corner (y down), not clipped.
// - Missing attributes: the 12-point system font, black.

#include <string_view>

#include "platform/foundation/values/Value.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/NSParagraphStyle.h"
#include "platform/graphics/text/TextLayout.h"
#include "platform/graphics/text/UIFont.h"

struct NSStringDrawing {
    static CGSize sizeWithAttributes(std::string_view text, const ValueDictionary& attributes);
    static CGRect boundingRectWithSize(std::string_view text, CGSize size, NSStringDrawingOptions options,
                                       const ValueDictionary& attributes,
                                       const NSStringDrawingContextRef& context = nullptr);

    // Legacy forms (results rounded up to whole points).
    static CGSize sizeWithFont(std::string_view text, const UIFontRef& font);
    static CGSize sizeWithFont(std::string_view text, const UIFontRef& font, CGSize constrainedToSize,
                               NSLineBreakMode lineBreakMode = NSLineBreakByWordWrapping);
    // One line of at most the width, cut with the mode.
    static CGSize sizeWithFontForWidth(std::string_view text, const UIFontRef& font, CGFloat width,
                                       NSLineBreakMode lineBreakMode);

    static void drawAtPoint(std::string_view text, CGPoint point, const ValueDictionary& attributes);
    static void drawInRect(std::string_view text, const CGRect& rect, const ValueDictionary& attributes);
    static void drawWithRect(std::string_view text, const CGRect& rect, NSStringDrawingOptions options,
                             const ValueDictionary& attributes, const NSStringDrawingContextRef& context = nullptr);
    static void drawAtPoint(const CGContextRef& c, std::string_view text, CGPoint point,
                            const ValueDictionary& attributes);
    static void drawInRect(const CGContextRef& c, std::string_view text, const CGRect& rect,
                           const ValueDictionary& attributes);
    // Legacy: the size drawn (rounded up).
    static CGSize drawInRect(std::string_view text, const CGRect& rect, const UIFontRef& font,
                             NSLineBreakMode lineBreakMode = NSLineBreakByWordWrapping,
                             NSTextAlignment alignment = NSTextAlignmentLeft);
};

namespace platform {

// The layout NSString/NSAttributedString measuring and drawing use for a box and options.
TextLayoutRef drawingLayout(const NSAttributedString& text, CGSize size, NSStringDrawingOptions options);
// The bounding rect of such a layout under the options (see above).
CGRect drawingBoundingRect(const TextLayout& layout, NSStringDrawingOptions options);
// Draws a layout into a context with its top-left at origin (y down user space), as one
// drawing call of the context.
void drawTextLayout(const CGContextRef& c, const TextLayoutRef& layout, CGPoint origin);

}  // namespace platform
