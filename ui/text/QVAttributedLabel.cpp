/*
 * Keeps two texts: attributedText_, as stored, and attributedTextWithLinks_, the copy with link
 * styling that is measured and drawn. Setters mark the links as stale or drop the laid-out frame
 * through setNeedsDisplay; the work is put off until a measurement, a touch or a drawing asks for
 * it. layoutTextFrameIfNeeded then restyles the links and builds textFrame_ together with
 * drawingRect_, which hit testing and drawing share. A touch sets activeLink_, which the drawing
 * highlights and the lifted finger follows. Character indices mean the same in both texts, because
 * styling changes attributes and not characters.
 */
#include "ui/text/QVAttributedLabel.h"

#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/storage/NSCache.h"
#include "platform/foundation/text/NSDataDetector.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controls/UIAppearance.h"
#include "platform/uikit/events/UITouch.h"
#include "ui/text/CoreTextLayoutRoutines.h"
#include "ui/text/KLLinkOpener.h"
#include "ui/text/NSAttributedString+TextAttributes.h"
#include "ui/text/NSTextCheckingResult+ExtendedURL.h"

KELO_CLASS(QVAttributedLabel) {}

namespace {

namespace styles = NSMutableAttributedString_TextStyleModifiers;

// A tap that moves less than this on both axes still follows its link.
constexpr CGFloat kQVLabelTapSlop = 10;
// Lines are hit this far above and below their typographic box.
constexpr CGFloat kQVLabelLineSlop = 5;
constexpr CGFloat kQVLabelUnbounded = 10000000;

// The end is exclusive: location 4 with length 3 holds 4, 5 and 6.
bool qvRangeHolds(NSRange range, NSUInteger index) { return index >= range.location && index < range.end(); }

// A side of 0, below 0, infinite or not a number counts as unlimited.
CGFloat qvUnboundedOr(CGFloat side) { return side > 0 && std::isfinite(side) ? side : kQVLabelUnbounded; }

}  // namespace

QVAttributedLabel::~QVAttributedLabel() = default;

void QVAttributedLabel::initWithFrame(const CGRect& frame) {
    UILabel::initWithFrame(frame);
    commonInit();
}

void QVAttributedLabel::initFromNib(const CGRect& frame) {
    UILabel::initFromNib(frame);
    commonInit();
}

// Runs after the base class's init, because resetAttributedText at its end reads the base label's
// text, font, colour and alignment.
void QVAttributedLabel::commonInit() {
    linkColor_ = UIColor::blueColor();
    highlightedLinkColor_ = UIColor::colorWithWhite(0.4, 0.3);
    linkUnderlineStyle_ = 1;
    // Phone numbers are detected just where tel: URLs can be opened; elsewhere web links alone are
    // looked for.
    const bool canDial = UIApplication::sharedApplication()->canOpenURL(NSURL::URLWithString("tel:0"));
    setAutomaticallyAddLinksForType(canDial ? NSTextCheckingTypeLink | NSTextCheckingTypePhoneNumber
                                            : NSTextCheckingTypeLink);
    onlyCatchTouchesOnLinks_ = true;
    setUserInteractionEnabled(true);
    setContentMode(UIViewContentModeRedraw);
    centerVertically_ = false;
    extendBottomToFit_ = false;
    resetAttributedText();
}

std::shared_ptr<NSDataDetector> QVAttributedLabel::sharedDataDetectorForTypes(NSTextCheckingTypes types) {
    if (types == 0) return nullptr;
    static const std::shared_ptr<NSCache> cache = [] {
        auto made = alloc<NSCache>();
        made->setName(kDataDetectorCacheName);
        return made;
    }();
    const Value key(static_cast<std::int64_t>(types));
    if (auto detector = cache->objectForKey(key).object<NSDataDetector>()) return detector;
    auto detector = NSDataDetector::dataDetectorWithTypes(types);
    // A detector that could not be made is not cached, so the next call tries again.
    if (detector) cache->setObject(Value(detector), key);
    return detector;
}

// ---- Text ---------------------------------------------------------------------------------------

void QVAttributedLabel::setText(const std::string& text) {
    // Ranges for custom links count in this cleaned text: " a\r\nb " becomes "a\nb", where b
    // stands at 2, not 4.
    const std::string unified = NSString::stringByReplacingOccurrencesOfString(text, "\r\n", "\n");
    UILabel::setText(NSString::stringByTrimmingCharactersInSet(unified, NSCharacterSet::whitespaceAndNewlineCharacterSet()));
    resetAttributedText();
}

// Starts again from the plain properties, so attributes given with an earlier attributed text are
// lost, and setAttributedText clears the custom links as well.
void QVAttributedLabel::resetAttributedText() {
    auto built = NSMutableAttributedString::attributedStringWithString(UILabel::text());
    if (font()) styles::setFont(*built, font());
    if (textColor()) styles::setTextColor(*built, textColor());
    styles::setTextAlignmentLineBreakMode(*built, textAlignmentForCoreText(textAlignment()),
                                          lineBreakModeForCoreText(lineBreakMode()));
    setAttributedText(built->copy());
}

NSAttributedStringRef QVAttributedLabel::attributedText() {
    // setAttributedText(nullptr) empties the plain text too, so what is built after it is an empty
    // text, not the old words.
    if (!attributedText_) resetAttributedText();
    return attributedText_;
}

void QVAttributedLabel::setAttributedText(const NSAttributedStringRef& text) {
    attributedText_ = text ? text->copy() : nullptr;
    const std::string plain = attributedText_ ? attributedText_->string() : std::string();
    setAccessibilityLabel(plain);
    // The plain label keeps the same words, for whoever reads the label's text.
    if (UILabel::text() != plain) UILabel::setText(plain);
    // Custom links hold ranges of the replaced text, so callers must add theirs after setting the
    // text.
    removeAllCustomLinks();
    setNeedsRecomputeLinksInText();
}

void QVAttributedLabel::restyleStoredText(const std::function<void(NSMutableAttributedString&)>& change) {
    if (!attributedText_) return;
    // Works on a copy and stores it without setAttributedText: the words stay the same, so the
    // custom links keep their ranges.
    auto copy = attributedText_->mutableCopy();
    change(*copy);
    attributedText_ = copy->copy();
}

void QVAttributedLabel::setFont(UIFontRef font) {
    // Restyles before the base call, which moves font away while the lambda still refers to it;
    // setTextColor keeps the same order.
    restyleStoredText([&](NSMutableAttributedString& s) { styles::setFont(s, font); });
    UILabel::setFont(std::move(font));
}

void QVAttributedLabel::setTextColor(UIColorRef color) {
    restyleStoredText([&](NSMutableAttributedString& s) { styles::setTextColor(s, color); });
    UILabel::setTextColor(std::move(color));
}

void QVAttributedLabel::setTextAlignment(NSTextAlignment alignment) {
    restyleStoredText([&](NSMutableAttributedString& s) {
        styles::setTextAlignmentLineBreakMode(s, textAlignmentForCoreText(alignment), lineBreakModeForCoreText(lineBreakMode()));
    });
    UILabel::setTextAlignment(alignment);
}

void QVAttributedLabel::setLineBreakMode(NSLineBreakMode mode) {
    restyleStoredText([&](NSMutableAttributedString& s) {
        styles::setTextAlignmentLineBreakMode(s, textAlignmentForCoreText(textAlignment()), lineBreakModeForCoreText(mode));
    });
    UILabel::setLineBreakMode(mode);
}

// ---- Links --------------------------------------------------------------------------------------

void QVAttributedLabel::addCustomLinkInRange(const std::shared_ptr<NSURL>& url, NSRange range) {
    // A null url still makes a link, with an empty address, so its range is styled and hit like
    // the others.
    customLinks_.push_back(NSTextCheckingResult::linkCheckingResult(range, url ? url->absoluteString() : std::string()));
    setNeedsRecomputeLinksInText();
}

void QVAttributedLabel::removeAllCustomLinks() {
    customLinks_.clear();
    setNeedsDisplay();
}

void QVAttributedLabel::setNeedsRecomputeLinksInText() {
    // Just a flag: several setters in a row cost one recomputation, at the next drawing,
    // measurement or touch that needs a layout.
    needsRecomputeLinksInText_ = true;
    setNeedsDisplay();
}

void QVAttributedLabel::setAutomaticallyAddLinksForType(NSTextCheckingTypes types) {
    automaticallyAddLinksForType_ = types;
    linksDetector_ = sharedDataDetectorForTypes(types);
    setNeedsRecomputeLinksInText();
}

void QVAttributedLabel::setLinkColor(UIColorRef color) {
    linkColor_ = std::move(color);
    platform::noteAppearancePropertySet(*this, "linkColor");
    setNeedsRecomputeLinksInText();
}

void QVAttributedLabel::setLinkUnderlineStyle(std::uint32_t style) {
    linkUnderlineStyle_ = style;
    setNeedsRecomputeLinksInText();
}

void QVAttributedLabel::setUnderlineLinks(bool underline) {
    // The bold bits survive: 0x30001 with false becomes 0x30000.
    setLinkUnderlineStyle((linkUnderlineStyle_ & ~0xFFu) | (underline ? 1u : 0u));
}

void QVAttributedLabel::setCenterVertically(bool on) {
    centerVertically_ = on;
    setNeedsDisplay();
}

void QVAttributedLabel::setExtendBottomToFit(bool on) {
    extendBottomToFit_ = on;
    setNeedsDisplay();
}

std::vector<NSTextCheckingResult> QVAttributedLabel::allLinks() const {
    std::vector<NSTextCheckingResult> links;
    if (!attributedText_) return links;
    const NSRange all = NSMakeRange(0, attributedText_->length());
    attributedText_->enumerateAttribute(kQVLinkAttributeName, all, {}, [&](const Value&, NSRange range, bool&) {
        if (auto url = NSAttributedString_TextAttributes::linkAtIndex(*attributedText_, range.location)) {
            links.push_back(NSTextCheckingResult::linkCheckingResult(range, url->absoluteString()));
        }
    });
    if (automaticallyAddLinksForType_ != 0 && linksDetector_) {
        for (const auto& match : linksDetector_->matchesInString(attributedText_->string())) links.push_back(match);
    }
    // Overlaps are not merged: a range found twice is listed twice, and when the links are styled
    // a later colour overwrites an earlier one.
    links.insert(links.end(), customLinks_.begin(), customLinks_.end());
    return links;
}

void QVAttributedLabel::recomputeLinksInTextIfNeeded() {
    if (!needsRecomputeLinksInText_) return;
    // Cleared before the delegate is asked, so a recomputation requested from inside the delegate
    // is not lost.
    needsRecomputeLinksInText_ = false;
    if (!attributedText_ || (automaticallyAddLinksForType_ == 0 && customLinks_.empty())) {
        attributedTextWithLinks_ = attributedText_;
        return;
    }
    auto styled = attributedText_->mutableCopy();
    auto me = self<QVAttributedLabel>();
    auto delegate = delegate_.lock();
    for (const auto& link : allLinks()) {
        // Fresh copies for each link, so a delegate's change to one does not carry over to the
        // next.
        std::uint32_t style = linkUnderlineStyle_;
        UIColorRef colour = linkColor_;
        if (delegate) {
            if (auto answered = delegate->attributedLabelColorForLinkUnderlineStyle(me, link, style)) colour = *answered;
        }
        const NSRange range = link.range();
        if (colour) styles::setTextColorRange(*styled, colour, range);
        if ((style & 0xFFFFu) != 0) styles::setTextUnderlineStyleRange(*styled, static_cast<std::int32_t>(style), range);
        const std::uint32_t bold = (style >> 16) & 0x3u;
        // Bold bits of 3 pass true, 1 or 2 pass false: 0x30001 underlines and makes bold, 0x10000
        // leaves the underline alone and takes bold off.
        if (bold != 0) styles::setTextBoldRange(*styled, bold == 0x3u, range);
    }
    attributedTextWithLinks_ = styled->copy();
    setNeedsDisplay();
}

std::optional<NSTextCheckingResult> QVAttributedLabel::linkAtCharacterIndex(NSUInteger index) {
    if (!attributedText_) return std::nullopt;
    NSRange run;
    if (index < attributedText_->length()) {
        if (auto url = NSAttributedString_TextAttributes::linkAtIndex(*attributedText_, index, &run)) {
            return NSTextCheckingResult::linkCheckingResult(run, url->absoluteString());
        }
    }
    if (automaticallyAddLinksForType_ != 0 && linksDetector_) {
        for (const auto& match : linksDetector_->matchesInString(attributedText_->string())) {
            if (qvRangeHolds(match.range(), index)) return match;
        }
    }
    for (const auto& link : customLinks_) {
        if (qvRangeHolds(link.range(), index)) return link;
    }
    return std::nullopt;
}

std::optional<NSTextCheckingResult> QVAttributedLabel::linkAtPoint(CGPoint point) {
    // Lays out here as well, so a touch can be resolved before the first drawing.
    layoutTextFrameIfNeeded();
    if (!textFrame_) return std::nullopt;
    const auto lines = CTFrameGetLines(textFrame_);
    if (lines.empty()) return std::nullopt;
    // The drawing rectangle lives in the flipped space the text is drawn in.
    const CGRect drawn = flipRectInBounds(drawingRect_, bounds());
    if (!CGRectContainsPoint(CGRectInset(drawn, 0, -kQVLabelLineSlop), point)) return std::nullopt;
    std::vector<CGPoint> origins(lines.size());
    CTFrameGetLineOrigins(textFrame_, CFRangeMake(0, 0), origins.data());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Line origins count from the frame rectangle's corner with y upwards, so each line box is
        // flipped within drawn. The 5-point margins of close lines can overlap, so a point may lie
        // in two boxes; a line without a link there lets the search go on.
        const CGRect line = CGRectInset(flipRectInBounds(lineBoundsRect(lines[i], origins[i]), drawn), 0, -kQVLabelLineSlop);
        if (!CGRectContainsPoint(line, point)) continue;
        const CGPoint relative = CGPointMake(point.x - line.origin.x, point.y - line.origin.y);
        CFIndex index = CTLineGetStringIndexForPosition(lines[i], relative);
        if (index == kCFNotFound) continue;
        // The caret index lies after the tapped character when the tap is on its right half.
        if (index > 0 && relative.x < CTLineGetOffsetForStringIndex(lines[i], index, nullptr)) --index;
        if (auto link = linkAtCharacterIndex(static_cast<NSUInteger>(index))) return link;
    }
    return std::nullopt;
}

// ---- Views --------------------------------------------------------------------------------------

void QVAttributedLabel::setNeedsDisplay() {
    resetTextFrame();
    UILabel::setNeedsDisplay();
}

CGSize QVAttributedLabel::sizeThatFits(CGSize size) const {
    // Measuring is const, yet it must see the current link styling, since bold links can widen the
    // text; hence the cast.
    auto* me = const_cast<QVAttributedLabel*>(this);
    me->recomputeLinksInTextIfNeeded();
    if (!attributedTextWithLinks_) return CGSizeZero;
    return NSAttributedString_TextAttributes::sizeConstrainedToSize(
        attributedTextWithLinks_, CGSizeMake(qvUnboundedOr(size.width), qvUnboundedOr(size.height)));
}

UIViewRef QVAttributedLabel::hitTest(CGPoint point, const UIEventRef& event) {
    auto hit = UILabel::hitTest(point, event);
    // Compares with this so that subviews keep their touches; null hands the touch to the views
    // behind.
    if (hit.get() == this && onlyCatchTouchesOnLinks_ && !linkAtPoint(point)) return nullptr;
    return hit;
}

void QVAttributedLabel::touchesBegan(const UITouchSet& touches, const UIEventRef&) {
    if (touches.empty()) return;
    touchStartPoint_ = touches.front()->locationInView(self<UIView>());
    // Empty when the touch starts away from links; touchesEnded then opens nothing, wherever the
    // finger lifts.
    activeLink_ = linkAtPoint(touchStartPoint_);
    setNeedsDisplay();
}

void QVAttributedLabel::touchesEnded(const UITouchSet& touches, const UIEventRef&) {
    if (activeLink_ && !touches.empty()) {
        const CGPoint end = touches.front()->locationInView(self<UIView>());
        // A move of 9 points on both axes still counts as a tap; 10 on either axis needs the
        // finger to be on the same link.
        bool follow = std::fabs(end.x - touchStartPoint_.x) < kQVLabelTapSlop &&
                      std::fabs(end.y - touchStartPoint_.y) < kQVLabelTapSlop;
        if (!follow) {
            auto under = linkAtPoint(end);
            follow = under && under->range() == activeLink_->range();
        }
        if (follow) {
            // A copy, because the delegate may replace or clear activeLink_ through setActiveLink
            // before the link is opened.
            const NSTextCheckingResult link = *activeLink_;
            auto delegate = delegate_.lock();
            if (!delegate || delegate->attributedLabelShouldFollowLink(self<QVAttributedLabel>(), link).value_or(true)) {
                KLLinkOpener::openLink(NSTextCheckingResult_ExtendedURL::extendedURL(link));
            }
        }
    }
    activeLink_.reset();
    setNeedsDisplay();
}

void QVAttributedLabel::touchesCancelled(const UITouchSet&, const UIEventRef&) {
    activeLink_.reset();
    setNeedsDisplay();
}

void QVAttributedLabel::collectImages() {
    images_.clear();
    if (!attributedText_) return;
    attributedText_->enumerateAttribute(
        kQVEmoitAttributeName, NSMakeRange(0, attributedText_->length()), {}, [&](const Value& value, NSRange range, bool&) {
            const std::string* imageText = value.string();
            if (!imageText) return;
            const auto fields = NSString::componentsSeparatedByString(*imageText, "|");
            // The value must have exactly three parts, as in "a.png|20|20"; others are ignored.
            if (fields.size() != 3) return;
            // Neighbouring characters with an equal value share one range: location 5 with length
            // 2 gives records at 5 and 6.
            for (NSUInteger at = range.location; at < range.end(); ++at) {
                images_.push_back({fields[0], fields[1], fields[2], static_cast<std::int32_t>(at)});
            }
        });
}

void QVAttributedLabel::attachImagesWithFrame(const CTFrameRef& frame, const CGContextRef& context) {
    const CFRange visible = CTFrameGetVisibleStringRange(frame);
    const auto lines = CTFrameGetLines(frame);
    std::vector<CGPoint> origins(lines.size());
    CTFrameGetLineOrigins(frame, CFRangeMake(0, 0), origins.data());
    // Line origins are relative to this box, so its origin is added back below.
    const CGRect box = CGPathGetBoundingBox(CTFrameGetPath(frame));
    std::vector<std::pair<UIImageRef, CGRect>> placed;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (const auto& run : CTLineGetGlyphRuns(lines[i])) {
            const CFRange runRange = CTRunGetStringRange(run);
            CGFloat ascent = 0, descent = 0, leading = 0;
            CTRunGetTypographicBounds(run, CFRangeMake(0, 0), &ascent, &descent, &leading);
            // Every image character of the run, each in its own glyph box.
            for (const auto& record : images_) {
                const CFIndex at = record.location;
                if (at < visible.location || at < runRange.location || at >= runRange.location + runRange.length) continue;
                auto image = UIImage::imageNamed(record.fileName);
                if (!image) continue;  // a name without an image is left out, the rest still drawn
                // Uses the character's offset in the run as its glyph index, so image runs need
                // one glyph per character, in text order.
                const double advance =
                    CTRunGetTypographicBounds(run, CFRangeMake(at - runRange.location, 1), nullptr, nullptr, nullptr);
                const CGFloat x = origins[i].x + CTLineGetOffsetForStringIndex(lines[i], at, nullptr);
                // The box starts below the baseline: a baseline of 40, ascent 16 and descent 4
                // give y 36 and height 20, before the frame's own offset.
                placed.emplace_back(image, CGRectMake(x + box.origin.x, origins[i].y - descent + box.origin.y,
                                                      static_cast<CGFloat>(advance), ascent + descent));
            }
        }
    }
    for (const auto& [image, rect] : placed) CGContextDrawImage(context, rect, image->CGImage());
}

void QVAttributedLabel::drawActiveLinkHighlightForRect(const CGRect& rect, const CGContextRef& context) {
    if (!highlightedLinkColor_ || !activeLink_ || !textFrame_) return;
    CGContextSaveGState(context);
    // Line origins count from the frame rectangle, so the drawing origin moves there first.
    CGContextTranslateCTM(context, rect.origin.x, rect.origin.y);
    CGContextSetFillColorWithColor(context, highlightedLinkColor_->CGColor());
    const NSRange range = activeLink_->range();
    const auto lines = CTFrameGetLines(textFrame_);
    std::vector<CGPoint> origins(lines.size());
    CTFrameGetLineOrigins(textFrame_, CFRangeMake(0, 0), origins.data());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lineOverlapsRange(lines[i], range)) continue;
        // Neighbouring runs of the link are joined and filled once; their boxes overlap by the
        // 1-point margin, and a translucent colour filled twice would show darker there.
        CGRect joined = CGRectNull;
        for (const auto& run : CTLineGetGlyphRuns(lines[i])) {
            if (runOverlapsRange(run, range)) {
                const CGRect box = CGRectInset(CGRectIntegral(runBoundsRect(lines[i], run, origins[i])), -1, -1);
                joined = CGRectUnion(joined, box);
            } else if (!CGRectIsNull(joined)) {
                // A run outside the link closes the box, so that the text between is not covered.
                CGContextFillRect(context, joined);
                joined = CGRectNull;
            }
        }
        if (!CGRectIsNull(joined)) CGContextFillRect(context, joined);
    }
    CGContextRestoreGState(context);
}

NSAttributedStringRef QVAttributedLabel::textToDraw() {
    recomputeLinksInTextIfNeeded();
    NSAttributedStringRef text = attributedTextWithLinks_ ? attributedTextWithLinks_ : attributedText_;
    if (text && isHighlighted() && highlightedTextColor()) {
        // Recolours a copy, links included; attributedTextWithLinks_ keeps the normal colours for
        // when the highlight ends.
        auto copy = text->mutableCopy();
        styles::setTextColor(*copy, highlightedTextColor());
        text = copy->copy();
    }
    return text;
}

void QVAttributedLabel::layoutTextFrameIfNeeded() {
    if (textFrame_) return;
    // Must come before textFrame_ is assigned: recomputing the links can call setNeedsDisplay,
    // which resets the frame.
    auto text = textToDraw();
    if (!text) return;
    auto framesetter = CTFramesetterCreateWithAttributedString(text);
    CGRect box = bounds();
    if (centerVertically_ || extendBottomToFit_) {
        const CGFloat suggested =
            CTFramesetterSuggestFrameSizeWithConstraints(framesetter, CFRangeMake(0, 0), nullptr,
                                                         CGSizeMake(box.size.width, kQVLabelUnbounded), nullptr)
                .height;
        if (extendBottomToFit_) {
            // With y upwards, growing downwards lowers the origin and leaves the top edge: bounds
            // height 100 and text height 130.4 give a delta of 31 + 10 = 41, so y is -41, height
            // 141 and the top still 100.
            const CGFloat delta = std::max<CGFloat>(0, std::ceil(suggested - box.size.height)) + 10;
            box.origin.y -= delta;
            box.size.height += delta;
        }
        // Text fills the box from its top, so moving the box down centres it: a 40-point text in a
        // 100-point box moves by 30 and covers 30 to 70.
        if (centerVertically_ && suggested < box.size.height) box.origin.y -= (box.size.height - suggested) / 2;
    }
    // Kept in step with the frame: linkAtPoint and the highlight place its lines by this
    // rectangle.
    drawingRect_ = box;
    textFrame_ = CTFramesetterCreateFrame(framesetter, CFRangeMake(0, 0), CGPathCreateWithRect(box, nullptr), nullptr);
}

void QVAttributedLabel::drawTextInRect(const CGRect& rect) {
    if (!attributedText_) {
        UILabel::drawTextInRect(rect);
        return;
    }
    auto context = UIGraphicsGetCurrentContext();
    if (!context) return;
    CGContextSaveGState(context);
    // Core Text draws with y upwards; moving to the bottom edge and mirroring turns the view's
    // space over.
    CGContextTranslateCTM(context, 0, bounds().size.height);
    CGContextScaleCTM(context, 1, -1);
    // Set after the save, so the shadow applies to images, highlight and text alike and ends with
    // the restore.
    if (shadowColor()) CGContextSetShadowWithColor(context, shadowOffset(), 0, shadowColor()->CGColor());
    collectImages();
    layoutTextFrameIfNeeded();
    if (textFrame_) {
        // Images go under the text, at every drawing (a frame laid out for a touch is drawn too).
        if (!images_.empty()) attachImagesWithFrame(textFrame_, context);
        // Drawn between images and text: the highlight covers the images but stays behind the
        // glyphs.
        if (activeLink_) drawActiveLinkHighlightForRect(drawingRect_, context);
        CTFrameDraw(textFrame_, context);
    }
    CGContextRestoreGState(context);
}
