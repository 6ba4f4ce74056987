/*
 * Measures and draws a label's text, both from an attributed string that attributedTextWithFont
 * builds from the label's own settings. Measuring runs from sizeThatFits through
 * textRectForBoundsLimitedToNumberOfLines to measureLabelText; drawing runs from drawRect through
 * textLayoutInRect. Shrinking the font to fit happens on the drawing side alone, so the reported
 * sizes are those of the full font. Setters that can change the size call contentChanged, while
 * those that affect just the look ask for a redraw. For constraint-based labels of several lines,
 * layoutSubviews records the given width in layoutWrapWidth_, and the intrinsic size is then
 * measured again at that width.
 */
#include "platform/uikit/controls/UILabel.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/TextLayout.h"
#include "platform/uikit/view/UIScreen.h"

KELO_CLASS(UILabel) {
    cls.property("text", &Self::text, &Self::setText);
    cls.property("numberOfLines", &Self::numberOfLines, &Self::setNumberOfLines);
}

namespace platform {

CGSize ceilToPixels(CGSize size) {
    const double scale = UIScreen::mainScreen()->scale();
    // Float noise below a thousandth of a pixel does not round up.
    auto up = [scale](double v) { return std::ceil(v * scale - 1e-3) / scale; };
    return {up(std::max(0.0, size.width)), up(std::max(0.0, size.height))};
}

ValueDictionary labelTextAttributes(const UIFontRef& font, const UIColorRef& color, NSTextAlignment alignment,
                                    NSLineBreakMode mode) {
    auto style = alloc<NSMutableParagraphStyle>();
    style->setAlignment(alignment);
    style->setLineBreakMode(mode);
    // The style is stored under the immutable base type, the same type that attributedTextWithFont
    // uses when it fills in runs.
    return {{NSFontAttributeName, Value(font)},
            {NSForegroundColorAttributeName, Value(color)},
            {NSParagraphStyleAttributeName, Value(std::static_pointer_cast<NSParagraphStyle>(style))}};
}

// A side that is zero, negative or infinite is left unset and so does not bound the text; callers
// pass 0 to mean "no limit".
TextLayoutOptions labelLayoutOptions(CGSize box, long numberOfLines, NSLineBreakMode mode) {
    TextLayoutOptions o;
    if (box.width > 0 && std::isfinite(box.width)) o.width = box.width;
    if (box.height > 0 && std::isfinite(box.height)) o.height = box.height;
    o.maximumNumberOfLines = numberOfLines > 0 ? static_cast<NSUInteger>(numberOfLines) : 0;
    o.lineBreakMode = mode;
    return o;
}

CGSize measureLabelText(const NSAttributedString& text, CGSize box, long numberOfLines, NSLineBreakMode mode) {
    // Empty text takes no room at all, not even the height of a line.
    if (text.length() == 0) return CGSizeZero;
    auto layout = textLayout(text, labelLayoutOptions(box, numberOfLines, mode));
    CGSize size = layout->size();
    // A used rect may start right of zero (centred text); the width is what the glyphs need.
    size.width = layout->usedRect().size.width;
    return ceilToPixels(size);
}

}  // namespace platform

UILabel::UILabel() : font_(UIFont::systemFontOfSize(17)), textColor_(UIColor::blackColor()) {
    setUserInteractionEnabled(false);
    setOpaque(false);
    // One step above the default low priority, so that a label keeps to its text's size while a
    // neighbour at the default takes up the spare space.
    setContentHuggingPriorityForAxis(UILayoutPriorityDefaultLow + 1, UILayoutConstraintAxisHorizontal);
    setContentHuggingPriorityForAxis(UILayoutPriorityDefaultLow + 1, UILayoutConstraintAxisVertical);
}

// For changes that can alter the measured size. The wrap width is recorded again by the next
// layout pass.
void UILabel::contentChanged() {
    // New content measures afresh: the width the layout gave may no longer be what it needs.
    layoutWrapWidth_ = 0;
    setNeedsDisplay();
    invalidateIntrinsicContentSize();
}

void UILabel::setText(const std::string& text) {
    // The same characters still drop the attributes they were drawn with.
    const bool hadAttributes = attributedText_ != nullptr;
    attributedText_.reset();
    if (text == text_ && !hadAttributes) return;
    text_ = text;
    contentChanged();
}

// Uses the full font, so measuring does not see the size that drawing may shrink to.
NSAttributedStringRef UILabel::attributedText() const { return attributedTextWithFont(font_); }

// The font is a parameter so that fontForDrawingInWidth can try sizes without touching the label.
// For plain text the attributes apply to the whole string, shadow included; attributed text keeps
// its own and is filled in run by run.
NSAttributedStringRef UILabel::attributedTextWithFont(const UIFontRef& font) const {
    UIColorRef color = (highlighted_ && highlightedTextColor_) ? highlightedTextColor_ : textColor_;
    if (!attributedText_) {
        ValueDictionary attributes = platform::labelTextAttributes(font, color, alignment_, lineBreakMode_);
        if (shadowColor_) {
            auto shadow = alloc<NSShadow>();
            shadow->setShadowColor(shadowColor_);
            shadow->setShadowOffset(shadowOffset_);
            attributes.set(NSShadowAttributeName, Value(shadow));
        }
        return NSAttributedString::attributedStringWithString(text_, attributes);
    }
    // The label's attributes fill in what the runs lack.
    auto style = alloc<NSMutableParagraphStyle>();
    style->setAlignment(alignment_);
    style->setLineBreakMode(lineBreakMode_);
    // The changes go into a copy while the original is enumerated, so the added attributes do not
    // disturb the runs being walked.
    auto out = attributedText_->mutableCopy();
    const NSRange all{0, out->length()};
    attributedText_->enumerateAttributesInRange(all, NSAttributedStringEnumerationOptions{},
                                                [&](const ValueDictionary& a, NSRange range, bool&) {
        if (!a.contains(NSFontAttributeName)) out->addAttribute(NSFontAttributeName, Value(font), range);
        // The highlighted colour arrives this way too, so a run with a colour of its own does not
        // change when the label is highlighted.
        if (!a.contains(NSForegroundColorAttributeName)) {
            out->addAttribute(NSForegroundColorAttributeName, Value(color), range);
        }
        if (!a.contains(NSParagraphStyleAttributeName)) {
            out->addAttribute(NSParagraphStyleAttributeName, Value(std::static_pointer_cast<NSParagraphStyle>(style)),
                              range);
        }
    });
    return out;
}

void UILabel::setAttributedText(const NSAttributedStringRef& text) {
    // Copied, so that a caller who goes on editing a mutable string does not change the label
    // unnoticed.
    attributedText_ = text ? text->copy() : nullptr;
    // text_ mirrors the characters of the attributed text because the checks for an empty label
    // look at text_ alone.
    text_ = text ? text->string() : std::string();
    contentChanged();
}

void UILabel::setFont(UIFontRef font) {
    font_ = font ? std::move(font) : UIFont::systemFontOfSize(17);
    contentChanged();
}

void UILabel::setTextColor(UIColorRef color) {
    textColor_ = color ? std::move(color) : UIColor::blackColor();
    setNeedsDisplay();
}

void UILabel::setTextAlignment(NSTextAlignment alignment) {
    alignment_ = alignment;
    // No new measurement is needed, since the measured width is that of the glyphs wherever they
    // are placed.
    setNeedsDisplay();
}

void UILabel::setNumberOfLines(long lines) {
    // Negative counts become 0, which means no limit.
    numberOfLines_ = lines < 0 ? 0 : lines;
    contentChanged();
}

void UILabel::setLineBreakMode(NSLineBreakMode mode) {
    lineBreakMode_ = mode;
    contentChanged();
}

void UILabel::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void UILabel::setHighlightedTextColor(UIColorRef color) {
    // Null is allowed and means that highlighting keeps the normal text colour.
    highlightedTextColor_ = std::move(color);
    setNeedsDisplay();
}

void UILabel::setEnabled(bool enabled) {
    enabled_ = enabled;
    setNeedsDisplay();
}

void UILabel::setShadowColor(UIColorRef color) {
    shadowColor_ = std::move(color);
    setNeedsDisplay();
}

void UILabel::setShadowOffset(CGSize offset) {
    shadowOffset_ = offset;
    setNeedsDisplay();
}

void UILabel::setPreferredMaxLayoutWidth(CGFloat width) {
    preferredMaxLayoutWidth_ = width;
    // The width matters for the intrinsic size alone, so nothing is redrawn here.
    invalidateIntrinsicContentSize();
}

void UILabel::setTextEdgeInsets(const UIEdgeInsets& insets) {
    textEdgeInsets_ = insets;
    contentChanged();
}

void UILabel::setAdjustsFontSizeToFitWidth(bool adjusts) {
    adjustsFontSizeToFitWidth_ = adjusts;
    setNeedsDisplay();
}

void UILabel::setMinimumScaleFactor(CGFloat factor) {
    // Kept between 0 and 1, with NaN and infinity taken as 0; the search for a size then goes down
    // to one point at the least.
    minimumScaleFactor_ = std::isfinite(factor) ? std::clamp<CGFloat>(factor, 0, 1) : 0;
    setNeedsDisplay();
}

// Finds the largest half-point size whose single line fits the width. The full font is kept when
// shrinking is off, the label may take more than one line, or there is no text or no width; the
// negated test also catches NaN. If even the smallest size is too wide, that size is returned.
// Runs with a font of their own do not shrink, as the candidate font fills in just the runs
// without one.
UIFontRef UILabel::fontForDrawingInWidth(CGFloat width) const {
    if (!adjustsFontSizeToFitWidth_ || numberOfLines_ != 1 || text_.empty() || !(width > 0)) return font_;
    auto widthAt = [&](const UIFontRef& f) {
        return platform::measureLabelText(*attributedTextWithFont(f), CGSizeZero, 1, lineBreakMode_).width;
    };
    if (widthAt(font_) <= width) return font_;
    // Half-point steps down to the smallest size allowed (at least one point).
    const CGFloat full = font_->pointSize();
    const CGFloat smallest = std::max<CGFloat>(1, full * minimumScaleFactor_);
    UIFontRef best = font_->fontWithSize(smallest);
    // A binary search in which lo is the size to beat and hi is known to be too wide. From 8.5 to
    // 17, with room for 13.7 points, it tries 12.5 (fits), 14.5 (too wide), 13.5 (fits) and 14
    // (too wide), and settles on 13.5.
    for (CGFloat lo = smallest, hi = full; hi - lo > 0.25;) {
        const CGFloat mid = std::floor((lo + hi)) / 2;
        // With 13.5 and 14 left, the middle rounds down to 13.5 again; without this exit the loop
        // would not end.
        if (mid <= lo) break;
        auto candidate = font_->fontWithSize(mid);
        if (widthAt(candidate) <= width) {
            lo = mid;
            best = candidate;
        } else {
            hi = mid;
        }
    }
    return best;
}

CGSize UILabel::measure(CGSize box, long lines) const {
    return platform::measureLabelText(*attributedText(), box, lines, lineBreakMode_);
}

CGRect UILabel::textRectForBoundsLimitedToNumberOfLines(const CGRect& bounds, long numberOfLines) const {
    // Insets count when there is text to pad, so an empty label still measures zero.
    const bool padded = textEdgeInsets_ != UIEdgeInsetsZero && !text_.empty();
    const CGRect box = padded ? UIEdgeInsetsInsetRect(bounds, textEdgeInsets_) : bounds;
    CGSize size = measure(box.size, numberOfLines);
    // Rounding up to pixels can exceed the box: at scale 2, text of 33.2 points in a box of 33.3
    // becomes 33.5 and is cut back to 33.3.
    if (box.size.width > 0) size.width = std::min(size.width, box.size.width);
    if (padded) {
        size.width += textEdgeInsets_.left + textEdgeInsets_.right;
        size.height += textEdgeInsets_.top + textEdgeInsets_.bottom;
    }
    return {bounds.origin, size};
}

// Shared by drawTextInRect and layerDrawingRect, so the area asked for matches where the text is
// drawn. Empty text gives no layout.
std::optional<UILabel::DrawnText> UILabel::textLayoutInRect(const CGRect& rect) const {
    if (text_.empty()) return std::nullopt;
    const CGRect box = textEdgeInsets_ != UIEdgeInsetsZero ? UIEdgeInsetsInsetRect(rect, textEdgeInsets_) : rect;
    platform::TextLayoutOptions o;
    if (box.size.width > 0) o.width = box.size.width;
    if (box.size.height > 0) o.height = box.size.height;
    o.maximumNumberOfLines = numberOfLines_ > 0 ? static_cast<NSUInteger>(numberOfLines_) : 0;
    o.lineBreakMode = lineBreakMode_;
    // The font is fitted to the width inside the insets, not to that of the whole rect.
    auto layout = platform::textLayout(*attributedTextWithFont(fontForDrawingInWidth(box.size.width)), o);
    const CGFloat height = layout->size().height;
    // Centred in a box of a height, whether it fits or stands over both edges (a line taller
    // than the frame); from the top where no height bounds it.
    const CGFloat y = box.size.height > 0 ? box.origin.y + (box.size.height - height) / 2 : box.origin.y;
    return DrawnText{std::move(layout), CGPoint{box.origin.x, y}};
}

// Returns a rect when the text stands out above or below the bounds, and CGRectNull otherwise.
// With bounds 20 high and a layout of 24.5, the text starts at -2.25 and ends at 22.25, so the
// rect runs from -3 to 23. The width stays that of the bounds.
CGRect UILabel::layerDrawingRect() const {
    const CGRect b = bounds();
    if (CGRectIsEmpty(b)) return CGRectNull;
    auto drawn = textLayoutInRect(b);
    if (!drawn) return CGRectNull;
    const CGFloat top = std::floor(std::min(CGRectGetMinY(b), drawn->origin.y));
    const CGFloat bottom = std::ceil(std::max(CGRectGetMaxY(b), drawn->origin.y + drawn->layout->size().height));
    if (top >= CGRectGetMinY(b) && bottom <= CGRectGetMaxY(b)) return CGRectNull;
    return CGRectMake(b.origin.x, top, b.size.width, bottom - top);
}

void UILabel::drawTextInRect(const CGRect& rect) {
    auto drawn = textLayoutInRect(rect);
    if (!drawn) return;
    auto context = UIGraphicsGetCurrentContext();
    if (!context) return;
    if (!enabled_) {
        // The lowered alpha is wrapped in a saved state so that it does not carry over to whatever
        // is drawn next in this context.
        CGContextSaveGState(context);
        CGContextSetAlpha(context, 0.44);
    }
    platform::drawTextLayout(context, drawn->layout, drawn->origin);
    if (!enabled_) CGContextRestoreGState(context);
}

// The text is placed by the label's bounds and not by the rect passed in, which may cover a
// different area and would shift the centring.
void UILabel::drawRect(const CGRect&) { drawTextInRect(bounds()); }

CGSize UILabel::sizeThatFits(CGSize size) const {
    // The proposed height is dropped, so the result is the full height the text needs at that
    // width.
    const CGSize box{size.width > 0 ? size.width : 0, 0};
    return textRectForBoundsLimitedToNumberOfLines({{0, 0}, box}, numberOfLines_).size;
}

void UILabel::sizeToFit() {
    const CGRect f = frame();
    // A single line is measured without a limit, so it can grow past the present width; several
    // lines wrap at the present width.
    const CGFloat width = numberOfLines_ == 1 ? 0 : bounds().size.width;
    setFrame({f.origin, sizeThatFits({width, 0})});
}

// The width at which the intrinsic size wraps, or 0 for no wrapping. An explicit preferred width
// wins over the one recorded from layout, and the recorded one counts only when constraints place
// the label.
CGFloat UILabel::intrinsicWrapWidth() const {
    if (numberOfLines_ == 1) return 0;
    if (preferredMaxLayoutWidth_ > 0) return preferredMaxLayoutWidth_;
    return translatesAutoresizingMaskIntoConstraints() ? 0 : layoutWrapWidth_;
}

void UILabel::layoutSubviews() {
    // Placed by constraints without a wrap width of its own, a label of several lines wraps at
    // the width the layout gave it; its height then follows in the same pass.
    if (numberOfLines_ != 1 && preferredMaxLayoutWidth_ <= 0 && !translatesAutoresizingMaskIntoConstraints()) {
        const CGFloat width = bounds().size.width;
        // The comparison ends the cycle: invalidating leads to another layout, which finds the
        // same width and does not invalidate again.
        if (width > 0 && std::isfinite(width) && width != layoutWrapWidth_) {
            layoutWrapWidth_ = width;
            invalidateIntrinsicContentSize();
        }
    }
    UIView::layoutSubviews();
}

CGSize UILabel::intrinsicContentSize() const { return sizeThatFits({intrinsicWrapWidth(), 0}); }

std::optional<CGFloat> UILabel::firstBaselineOffsetFromTop() const {
    if (text_.empty()) return std::nullopt;
    // Laid out as the intrinsic size is measured; at that height the text is not moved down.
    const bool padded = textEdgeInsets_ != UIEdgeInsetsZero;
    const CGFloat wrap = intrinsicWrapWidth();
    // At least 1, because 0 would mean unbounded: a wrap of 100 with insets of 10 and 10 gives 80,
    // while a wrap of 15 would give -5 and becomes 1.
    const CGFloat width = padded && wrap > 0 ? std::max<CGFloat>(wrap - textEdgeInsets_.left - textEdgeInsets_.right, 1) : wrap;
    auto layout = platform::textLayout(*attributedText(), platform::labelLayoutOptions({width, 0}, numberOfLines_, lineBreakMode_));
    if (layout->lines().empty()) return std::nullopt;
    // The baseline is counted from the top of the layout, so the top inset is added to count it
    // from the top of the label.
    return (padded ? textEdgeInsets_.top : 0) + layout->lines().front().baseline;
}
