/*
 * Measures and draws plain and attributed strings by turning each call into a text layout, then
 * reading its size or drawing it. Plain strings are first wrapped in an attributed string with the
 * given attributes. The functions that take a font and a line break mode use legacyLayout and
 * round sizes up to whole points; the attribute-based ones use drawingLayout and return sizes
 * unrounded. Overloads without a context pass on the current one.
 */
#include "platform/graphics/text/NSString+Drawing.h"

#include <cmath>

#include "platform/graphics/UIGraphics.h"

namespace platform {

// With the line fragment option the text is laid out within the given size. Without it the size is
// ignored altogether and the text is held to one line.
TextLayoutRef drawingLayout(const NSAttributedString& text, CGSize size, NSStringDrawingOptions options) {
    TextLayoutOptions o;
    if (options & NSStringDrawingUsesLineFragmentOrigin) {
        o.width = size.width;
        o.height = size.height;
    } else {
        o.maximumNumberOfLines = 1;
    }
    o.singleLineTruncatingParagraphs = true;
    o.truncatesLastVisibleLine = (options & NSStringDrawingTruncatesLastVisibleLine) != 0;
    return textLayout(text, o);
}

// Must get the same options the layout was made with, since they decide where the origin lies.
// Without the line fragment option y 0 is the first baseline: a baseline 14 below the top of an 18
// pt line gives a rect from -14 to 4. A layout without lines has no front line to read, so it
// takes the first branch.
CGRect drawingBoundingRect(const TextLayout& layout, NSStringDrawingOptions options) {
    const CGSize size = layout.size();
    if (options & NSStringDrawingUsesLineFragmentOrigin || layout.lines().empty()) {
        return CGRectMake(0, 0, size.width, size.height);
    }
    return CGRectMake(0, -layout.lines().front().baseline, size.width, size.height);
}

// Does nothing without a context, a layout or lines, so callers pass on what they have unchecked.
// The origin is the top left of the layout, not a baseline.
void drawTextLayout(const CGContextRef& c, const TextLayoutRef& layout, CGPoint origin) {
    if (!c || !layout || layout->lines().empty()) return;
    drawWithCairo(c, PaintSource::Own, [&](cairo_t* cr) { layout->draw(cr, origin); });
}

}  // namespace platform

namespace {

// Rounds up, never to nearest, so that a box of the returned size is not smaller than the text:
// 30.2 becomes 31.
CGSize ceilSize(CGSize s) { return CGSizeMake(std::ceil(s.width), std::ceil(s.height)); }

ValueDictionary fontAttributes(const UIFontRef& font) {
    ValueDictionary a;
    // A null font leaves the attribute out instead of storing an empty reference under its key.
    if (font) a.set(NSFontAttributeName, font);
    return a;
}

// Legacy measuring: wraps with the mode and truncates the last line that fits.
platform::TextLayoutRef legacyLayout(std::string_view text, const ValueDictionary& attributes, CGSize size,
                                     NSLineBreakMode mode, NSUInteger maxLines) {
    // The break mode travels in the options, not in a paragraph style. Callers that give a full
    // size pass 0 for maxLines, and the one that gives just a width passes 1.
    platform::TextLayoutOptions o;
    o.width = size.width;
    o.height = size.height;
    o.lineBreakMode = mode;
    o.maximumNumberOfLines = maxLines;
    return platform::textLayout(NSAttributedString(text, attributes), o);
}

}  // namespace

CGSize NSStringDrawing::sizeWithAttributes(std::string_view text, const ValueDictionary& attributes) {
    // A zero size means no limit, so the text is measured without wrapping. The line fragment
    // option is still needed, as without it the text would be held to one line and later lines
    // would not count.
    return platform::drawingLayout(NSAttributedString(text, attributes), CGSizeZero,
                                   NSStringDrawingUsesLineFragmentOrigin)
        ->size();
}

CGRect NSStringDrawing::boundingRectWithSize(std::string_view text, CGSize size, NSStringDrawingOptions options,
                                             const ValueDictionary& attributes,
                                             const NSStringDrawingContextRef& context) {
    auto layout = platform::drawingLayout(NSAttributedString(text, attributes), size, options);
    const CGRect rect = platform::drawingBoundingRect(*layout, options);
    // The context is optional and receives the same rect that is returned.
    if (context) context->setResult(1, rect);
    return rect;
}

CGSize NSStringDrawing::sizeWithFont(std::string_view text, const UIFontRef& font) {
    return ceilSize(sizeWithAttributes(text, fontAttributes(font)));
}

CGSize NSStringDrawing::sizeWithFont(std::string_view text, const UIFontRef& font, CGSize constrainedToSize,
                                     NSLineBreakMode lineBreakMode) {
    return ceilSize(legacyLayout(text, fontAttributes(font), constrainedToSize, lineBreakMode, 0)->size());
}

CGSize NSStringDrawing::sizeWithFontForWidth(std::string_view text, const UIFontRef& font, CGFloat width,
                                             NSLineBreakMode lineBreakMode) {
    // The height of 0 sets no limit; the single permitted line is what bounds the result.
    return ceilSize(legacyLayout(text, fontAttributes(font), CGSizeMake(width, 0), lineBreakMode, 1)->size());
}

// The point is the top left corner of the text, and nothing wraps because the size is zero.
void NSStringDrawing::drawAtPoint(const CGContextRef& c, std::string_view text, CGPoint point,
                                  const ValueDictionary& attributes) {
    platform::drawTextLayout(c, platform::drawingLayout(NSAttributedString(text, attributes), CGSizeZero,
                                                        NSStringDrawingUsesLineFragmentOrigin),
                             point);
}

// The rect's size sets the wrapping and its origin places the text. A rect of zero size gives the
// same unlimited layout as drawAtPoint.
void NSStringDrawing::drawInRect(const CGContextRef& c, std::string_view text, const CGRect& rect,
                                 const ValueDictionary& attributes) {
    platform::drawTextLayout(c, platform::drawingLayout(NSAttributedString(text, attributes), rect.size,
                                                        NSStringDrawingUsesLineFragmentOrigin),
                             rect.origin);
}

void NSStringDrawing::drawAtPoint(std::string_view text, CGPoint point, const ValueDictionary& attributes) {
    drawAtPoint(UIGraphicsGetCurrentContext(), text, point, attributes);
}

void NSStringDrawing::drawInRect(std::string_view text, const CGRect& rect, const ValueDictionary& attributes) {
    drawInRect(UIGraphicsGetCurrentContext(), text, rect, attributes);
}

void NSStringDrawing::drawWithRect(std::string_view text, const CGRect& rect, NSStringDrawingOptions options,
                                   const ValueDictionary& attributes, const NSStringDrawingContextRef& context) {
    NSAttributedString(text, attributes).drawWithRect(rect, options, context);
}

// Alignment can reach the layout only through a paragraph style, while the break mode goes in by
// way of legacyLayout; the style itself keeps its word wrapping default. An alignment out of range
// is stored as natural.
CGSize NSStringDrawing::drawInRect(std::string_view text, const CGRect& rect, const UIFontRef& font,
                                   NSLineBreakMode lineBreakMode, NSTextAlignment alignment) {
    ValueDictionary attributes = fontAttributes(font);
    auto style = alloc<NSMutableParagraphStyle>();
    style->setAlignment(alignment);
    attributes.set(NSParagraphStyleAttributeName, style);
    auto layout = legacyLayout(text, attributes, rect.size, lineBreakMode, 0);
    platform::drawTextLayout(UIGraphicsGetCurrentContext(), layout, rect.origin);
    // The size comes from the layout, not from the drawing, so it is returned even when there was
    // no context to draw into.
    return ceilSize(layout->size());
}

// NSAttributedString's measuring and drawing.

CGRect NSAttributedString::boundingRectWithSize(CGSize size, NSStringDrawingOptions options,
                                                const NSStringDrawingContextRef& context) const {
    auto layout = platform::drawingLayout(*this, size, options);
    const CGRect rect = platform::drawingBoundingRect(*layout, options);
    if (context) context->setResult(1, rect);
    return rect;
}

// Unlike sizeWithFont this does not round up, so a width taken from here may be fractional.
CGSize NSAttributedString::size() const {
    return platform::drawingLayout(*this, CGSizeZero, NSStringDrawingUsesLineFragmentOrigin)->size();
}

void NSAttributedString::drawAtPoint(CGPoint point) const {
    platform::drawTextLayout(UIGraphicsGetCurrentContext(),
                             platform::drawingLayout(*this, CGSizeZero, NSStringDrawingUsesLineFragmentOrigin), point);
}

void NSAttributedString::drawInRect(const CGRect& rect) const { drawInRect(UIGraphicsGetCurrentContext(), rect); }

void NSAttributedString::drawInRect(const CGContextRef& c, const CGRect& rect) const {
    platform::drawTextLayout(c, platform::drawingLayout(*this, rect.size, NSStringDrawingUsesLineFragmentOrigin),
                             rect.origin);
}

void NSAttributedString::drawWithRect(const CGRect& rect, NSStringDrawingOptions options,
                                      const NSStringDrawingContextRef& context) const {
    drawWithRect(UIGraphicsGetCurrentContext(), rect, options, context);
}

void NSAttributedString::drawWithRect(const CGContextRef& c, const CGRect& rect, NSStringDrawingOptions options,
                                      const NSStringDrawingContextRef& context) const {
    // One layout serves both the bounds and the drawing, so the reported rect matches what is
    // drawn.
    auto layout = platform::drawingLayout(*this, rect.size, options);
    const CGRect bounds = platform::drawingBoundingRect(*layout, options);
    // Filled in before drawing, and so also when the context c is null. The bounds are relative to
    // the rect's origin and do not include it.
    if (context) context->setResult(1, bounds);
    // Without the line-fragment option the rect's origin is the first baseline.
    const CGPoint origin = (options & NSStringDrawingUsesLineFragmentOrigin)
                               ? rect.origin
                               : CGPointMake(rect.origin.x, rect.origin.y + bounds.origin.y);
    // Without the line fragment option bounds.origin.y is minus the baseline: for a rect at y 100
    // and a baseline of 14 the layout starts at 86, which puts the baseline on 100.
    platform::drawTextLayout(c, layout, origin);
}
