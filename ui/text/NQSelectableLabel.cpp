/*
 * Draws a label's text through its own storage, layout manager and container, so that a touch can
 * be traced to a character and from there to a registered or detected range. New text goes through
 * updateTextStoreWithText, which refills the storage that drawing, measuring and hit testing
 * share. A touch highlights the range under it, and lifting the finger without having moved
 * reports the range there to the selection handler; with copying on, a long enough press brings up
 * the edit menu instead. setupTextSystem must run before text is set or measured, because it makes
 * these objects.
 */
#include "ui/text/NQSelectableLabel.h"

#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/runloop/NSTimer.h"
#include "platform/foundation/text/NSRegularExpression.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/text/NSParagraphStyle.h"
#include "platform/uikit/controls/UIPasteboard.h"
#include "platform/uikit/events/UITouch.h"
#include "ui/KLPalette.h"
#include "ui/UIColor+Equalable.h"

KELO_CLASS(NQSelectableLabel) {}

namespace {

// Web addresses with a scheme, a host, an optional port and a path.
constexpr const char* kSelectableLabelAddressPattern =
    R"(\bhttps?://[a-zA-Z0-9\-.]+(?::(\d+))?(?:(?:/[a-zA-Z0-9\-._?,'+\&%$=~*!():@\\]*)+)?)";

const std::shared_ptr<NSRegularExpression>& selectableLabelAddressExpression() {
    static const auto expression =
        NSRegularExpression::regularExpressionWithPattern(kSelectableLabelAddressPattern, NSRegularExpressionCaseInsensitive);
    return expression;
}

// The end is exclusive: a range at 5 of length 3 holds 5, 6 and 7, and a range of length 0 holds
// nothing.
bool selectableRangeHolds(NSRange range, NSUInteger index) { return index >= range.location && index < range.end(); }

}  // namespace

// The colour may be null: the range can then be tapped, but setSelectedRange paints no highlight
// for it.
std::shared_ptr<NQSelectableLabelRange> NQSelectableLabelRange::selectableRangeWithRange(NSRange range, UIColorRef color) {
    auto made = alloc<NQSelectableLabelRange>();
    made->range_ = range;
    made->color_ = std::move(color);
    return made;
}

NQSelectableLabel::~NQSelectableLabel() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

void NQSelectableLabel::initWithFrame(const CGRect& frame) {
    UILabel::initWithFrame(frame);
    setupTextSystem();
}

void NQSelectableLabel::initFromNib(const CGRect& frame) {
    UILabel::initFromNib(frame);
    setupTextSystem();
}

// The layout manager must exist before updateTextStoreWithText, which attaches the new storage to
// it. Zero line fragment padding starts the text at the label's left edge, matching the x offset
// of 0 in calcTextOffsetForGlyphRange. A line limit of 0 means no limit.
void NQSelectableLabel::setupTextSystem() {
    selectableRanges_.clear();
    textContainer_ = alloc<NSTextContainer>(bounds().size);
    textContainer_->setLineFragmentPadding(0);
    textContainer_->setMaximumNumberOfLines(numberOfLines() > 0 ? static_cast<NSUInteger>(numberOfLines()) : 0);
    textContainer_->setLineBreakMode(lineBreakMode());
    layoutManager_ = alloc<NSLayoutManager>();
    layoutManager_->addTextContainer(textContainer_);
    // A UILabel ignores touches by default; without this the touch methods below would not be
    // called.
    setUserInteractionEnabled(true);
    updateTextStoreWithText();
    NSNotificationCenter::defaultCenter()->addObserver(self<NSObject>(), SEL("menuDidHide:", &NQSelectableLabel::menuDidHide),
                                                       UIMenuControllerDidHideMenuNotification, nullptr);
}

// Gives plain text the label's own look, which the text system can't see by itself. Disabled wins
// over highlighted: a disabled label is light grey even with a highlighted colour set.
ValueDictionary NQSelectableLabel::attributesFromProperties() const {
    ValueDictionary attributes;
    attributes.set(NSFontAttributeName, Value(font()));
    UIColorRef colour = textColor();
    if (!isEnabled()) {
        colour = UIColor::lightGrayColor();
    } else if (isHighlighted() && highlightedTextColor()) {
        colour = highlightedTextColor();
    }
    attributes.set(NSForegroundColorAttributeName, Value(colour));
    // A label without a shadow colour gets no shadow (not the default faint one).
    if (shadowColor()) {
        auto shadow = alloc<NSShadow>();
        shadow->setShadowColor(shadowColor());
        shadow->setShadowOffset(shadowOffset());
        attributes.set(NSShadowAttributeName, Value(shadow));
    }
    auto paragraph = alloc<NSMutableParagraphStyle>();
    paragraph->setAlignment(textAlignment());
    attributes.set(NSParagraphStyleAttributeName, Value(paragraph));
    return attributes;
}

// Spreads the first character's paragraph style over the whole string, with word wrapping as its
// line break mode. A truncating mode inside the text would hold a paragraph to one line;
// truncation is left to the container, which carries the label's own mode. Text that is null,
// empty or without a style at its start comes back unchanged.
NSAttributedStringRef NQSelectableLabel::sanitizeAttributedString(const NSAttributedStringRef& string) {
    if (!string || string->length() == 0) return string;
    auto style = string->attributeAtIndex(NSParagraphStyleAttributeName, 0).object<NSParagraphStyle>();
    if (!style) return string;
    auto wrapping = style->mutableCopy();
    wrapping->setLineBreakMode(NSLineBreakByWordWrapping);
    auto copy = string->mutableCopy();
    copy->addAttribute(NSParagraphStyleAttributeName, Value(wrapping), NSMakeRange(0, copy->length()));
    return copy->copy();
}

void NQSelectableLabel::updateTextStoreWithText() {
    // Attributed text keeps its own attributes, while plain text is styled afresh from the label's
    // properties. Either way the storage is refilled, so a highlight painted by setSelectedRange
    // is gone afterwards.
    NSAttributedStringRef text = shownAttributedText_;
    if (!text) text = NSAttributedString::attributedStringWithString(UILabel::text(), attributesFromProperties());
    if (text->length() > 0) text = sanitizeAttributedString(text);
    if (!textStorage_) {
        textStorage_ = alloc<NSTextStorage>(*text);
        textStorage_->addLayoutManager(layoutManager_);
    } else {
        textStorage_->setAttributedString(*text);
    }
    // The label answers the line breaks only where a link could be broken: without links every
    // break is allowed, and the layout need not ask.
    bool links = false;
    textStorage_->enumerateAttribute(NSLinkAttributeName, NSMakeRange(0, textStorage_->length()), {},
                                     [&](const Value& value, NSRange, bool& stop) { links = stop = !value.isNil(); });
    layoutManager_->setDelegate(links ? std::dynamic_pointer_cast<NSLayoutManagerDelegate>(self<UIView>()) : nullptr);
    setNeedsDisplay();
}

void NQSelectableLabel::setText(const std::string& text) {
    // Must come first: while attributed text is kept, updateTextStoreWithText prefers it to the
    // plain text.
    shownAttributedText_.reset();
    UILabel::setText(text);
    updateTextStoreWithText();
}

// Web addresses are found in the plain string, recoloured in a copy and registered as selectable
// ranges without a highlight. Adding an attribute moves no characters, so the ranges found first
// still fit the copy. Null text is treated as empty plain text.
void NQSelectableLabel::setAttributedText(const NSAttributedStringRef& text) {
    if (!text) {
        setText("");
        return;
    }
    std::vector<NSRange> addresses;
    for (const auto& match : selectableLabelAddressExpression()->matchesInString(text->string())) {
        addresses.push_back(match.range());
    }
    auto coloured = text->mutableCopy();
    for (NSRange range : addresses) {
        coloured->addAttribute(NSForegroundColorAttributeName, Value(KLPalette::rgb(107, 136, 170)), range);
    }
    shownAttributedText_ = coloured->copy();
    UILabel::setAttributedText(shownAttributedText_);
    updateTextStoreWithText();
    for (NSRange range : addresses) setSelectableRange(range);
}

void NQSelectableLabel::setFont(UIFontRef font) {
    UILabel::setFont(std::move(font));
    // Attributed text carries its own look, so only plain text is rebuilt; the colour and
    // alignment setters apply the same test.
    if (!shownAttributedText_) updateTextStoreWithText();
}

void NQSelectableLabel::setTextColor(UIColorRef color) {
    UILabel::setTextColor(std::move(color));
    if (!shownAttributedText_) updateTextStoreWithText();
}

void NQSelectableLabel::setTextAlignment(NSTextAlignment alignment) {
    UILabel::setTextAlignment(alignment);
    if (!shownAttributedText_) updateTextStoreWithText();
}

// ---- Ranges -------------------------------------------------------------------------------------

void NQSelectableLabel::setSelectableRangeHightlightedBackgroundColor(NSRange range, const UIColorRef& color) {
    selectableRanges_.push_back(NQSelectableLabelRange::selectableRangeWithRange(range, color));
}

void NQSelectableLabel::setSelectableRange(NSRange range) { setSelectableRangeHightlightedBackgroundColor(range, nullptr); }

// Needs the exact location and length, unlike rangeValueAtLocation, which asks whether a character
// lies inside. Registered ranges are searched before detected ones.
NQSelectableLabelRangeRef NQSelectableLabel::rangeValueAtRange(NSRange range) const {
    for (const auto* list : {&selectableRanges_, &detectedSelectableRanges_}) {
        for (const auto& value : *list) {
            if (value->range() == range) return value;
        }
    }
    return nullptr;
}

// An empty range clears the selection. The old highlight is removed before the new one is painted,
// unless the same range is selected again. A range that is unknown or has no colour still becomes
// the selection, without a highlight.
void NQSelectableLabel::setSelectedRange(NSRange range) {
    if (selectedRange_.length > 0 && range != selectedRange_) {
        textStorage_->removeAttribute(NSBackgroundColorAttributeName, selectedRange_);
    }
    if (range.length > 0) {
        auto value = rangeValueAtRange(range);
        if (value && value->color()) textStorage_->addAttribute(NSBackgroundColorAttributeName, Value(value->color()), range);
    }
    selectedRange_ = range;
    setNeedsDisplay();
}

// Makes a selectable range of each foreground colour run in the stored text, except runs in the
// skip colour. It reads the text as it stands at this call. Plain text counts too, since
// attributesFromProperties gives it a foreground colour; set that as the skip colour to leave it
// out.
void NQSelectableLabel::setAutomaticForegroundColorDetectionEnabled(bool enabled) {
    automaticForegroundColorDetectionEnabled_ = enabled;
    if (enabled) {
        std::vector<NQSelectableLabelRangeRef> found;
        const auto& text = textStorage_;
        text->enumerateAttribute(NSForegroundColorAttributeName, NSMakeRange(0, text->length()),
                                 NSAttributedStringEnumerationLongestEffectiveRangeNotRequired,
                                 [&](const Value& value, NSRange range, bool&) {
                                     auto colour = value.object<UIColor>();
                                     if (!colour || range.length == 0) return;
                                     if (UIColor_Equalable::isEqualToColor(colour, skipColorForAutomaticDetection_)) return;
                                     found.push_back(NQSelectableLabelRange::selectableRangeWithRange(
                                         range, automaticDetectionBackgroundHighlightColor_));
                                 });
        detectedSelectableRanges_ = std::move(found);
    } else {
        detectedSelectableRanges_.clear();
    }
    updateTextStoreWithText();
}

void NQSelectableLabel::setSkipColorForAutomaticDetection(const UIColorRef& color) {
    skipColorForAutomaticDetection_ = color;
    setAutomaticForegroundColorDetectionEnabled(automaticForegroundColorDetectionEnabled_);
}

void NQSelectableLabel::setAutomaticDetectionBackgroundHighlightColor(const UIColorRef& color) {
    automaticDetectionBackgroundHighlightColor_ = color;
    // Each detected range stores its highlight colour when it is made, so a new colour needs a new
    // detection.
    setAutomaticForegroundColorDetectionEnabled(automaticForegroundColorDetectionEnabled_);
}

// ---- Geometry -----------------------------------------------------------------------------------

CGPoint NQSelectableLabel::calcTextOffsetForGlyphRange(NSRange glyphRange) {
    const CGRect text = layoutManager_->boundingRectForGlyphRange(glyphRange, textContainer_);
    // Centres the text vertically: text 40 high in a label 60 high starts at 10, and text 80 high
    // starts at 0, so its first line stays in view. Drawing and hit testing must use the same
    // offset, or touches would find the wrong characters.
    const CGFloat room = bounds().size.height - text.size.height;
    return CGPointMake(0, room > 0 ? room / 2 : 0);
}

NQSelectableLabelRangeRef NQSelectableLabel::rangeValueAtLocation(CGPoint point) {
    if (!textStorage_ || textStorage_->length() == 0) return nullptr;
    const NSRange glyphs = layoutManager_->glyphRangeForTextContainer(textContainer_);
    const CGPoint offset = calcTextOffsetForGlyphRange(glyphs);
    const CGPoint local = CGPointMake(point.x - offset.x, point.y - offset.y);
    const NSUInteger glyph = layoutManager_->glyphIndexForPoint(local, textContainer_);
    const CGRect used = layoutManager_->lineFragmentUsedRectForGlyphAtIndex(glyph, nullptr);
    // glyphIndexForPoint gives the nearest glyph even for a point beside the text. Without this
    // test, a tap in the blank space after a short line would count as a tap on that line's last
    // character.
    if (!CGRectContainsPoint(used, local)) return nullptr;
    const NSUInteger index = layoutManager_->characterIndexForGlyphAtIndex(glyph);
    for (const auto* list : {&selectableRanges_, &detectedSelectableRanges_}) {
        for (const auto& value : *list) {
            if (selectableRangeHolds(value->range(), index)) return value;
        }
    }
    return nullptr;
}

// Measures by lending the shared container the offered size and line limit. Both layout questions
// must be asked before the saved values go back, and those must go back because drawing and hit
// testing use the same container. Sizes round up, so a width of 40.2 becomes 41 and no glyph loses
// its edge.
CGRect NQSelectableLabel::textRectForBoundsLimitedToNumberOfLines(const CGRect& bounds, long numberOfLines) const {
    const CGSize savedSize = textContainer_->size();
    const NSUInteger savedLines = textContainer_->maximumNumberOfLines();
    textContainer_->setSize(bounds.size);
    textContainer_->setMaximumNumberOfLines(numberOfLines > 0 ? static_cast<NSUInteger>(numberOfLines) : 0);
    const NSRange glyphs = layoutManager_->glyphRangeForTextContainer(textContainer_);
    const CGRect text = layoutManager_->boundingRectForGlyphRange(glyphs, textContainer_);
    textContainer_->setSize(savedSize);
    textContainer_->setMaximumNumberOfLines(savedLines);
    if (glyphs.length == 0) return CGRectMake(bounds.origin.x, bounds.origin.y, 0, 0);
    return CGRectMake(bounds.origin.x, bounds.origin.y, std::ceil(text.size.width), std::ceil(text.size.height));
}

// Replaces UILabel's drawing altogether and ignores the given rectangle: the text is laid out in
// the label's full bounds.
void NQSelectableLabel::drawTextInRect(const CGRect&) {
    syncContainerSize();
    const NSRange glyphs = layoutManager_->glyphRangeForTextContainer(textContainer_);
    const CGPoint offset = calcTextOffsetForGlyphRange(glyphs);
    // Backgrounds (the highlights) are drawn only when the text has any.
    bool backgrounds = false;
    textStorage_->enumerateAttribute(NSBackgroundColorAttributeName, NSMakeRange(0, textStorage_->length()), {},
                                     [&](const Value& value, NSRange, bool& stop) {
                                         backgrounds = stop = !value.isNil();
                                     });
    // Backgrounds go first, so that a highlight lies behind the glyphs.
    if (backgrounds) layoutManager_->drawBackgroundForGlyphRange(glyphs, offset);
    layoutManager_->drawGlyphsForGlyphRange(glyphs, offset);
}

void NQSelectableLabel::syncContainerSize() {
    // The frame can be set before setupTextSystem has made the container, which then takes its
    // size from the bounds.
    if (!textContainer_) return;
    textContainer_->setSize(bounds().size);
    // The line limit may have changed since the text system was made (setNumberOfLines).
    textContainer_->setMaximumNumberOfLines(numberOfLines() > 0 ? static_cast<NSUInteger>(numberOfLines()) : 0);
}

// Frame, bounds and layout changes all resize the container, because rangeValueAtLocation relies
// on its size without setting it.
void NQSelectableLabel::setFrame(const CGRect& frame) {
    UILabel::setFrame(frame);
    syncContainerSize();
}

void NQSelectableLabel::setBounds(const CGRect& bounds) {
    UILabel::setBounds(bounds);
    syncContainerSize();
}

void NQSelectableLabel::layoutSubviews() {
    UILabel::layoutSubviews();
    syncContainerSize();
}

std::optional<bool> NQSelectableLabel::layoutManagerShouldBreakLineByWordBeforeCharacterAtIndex(NSLayoutManager&,
                                                                                               NSUInteger charIndex) {
    // Index 0 has no character before it to look up, so it is answered here. Further down, with a
    // link at 4 of length 10, a break before character 4 is allowed, as character 3 lies outside
    // the link, and breaks before 5 to 14 are refused.
    if (!textStorage_ || charIndex == 0 || charIndex > textStorage_->length()) return true;
    NSRange run;
    const Value link = textStorage_->attributeAtIndex(NSLinkAttributeName, charIndex - 1, &run);
    // charIndex - 1 in a link run: charIndex lies after the link's first character and at most
    // one past its last.
    return link.isNil() || charIndex == run.location;
}

// ---- Touches and the edit menu ------------------------------------------------------------------

void NQSelectableLabel::touchesBegan(const UITouchSet& touches, const UIEventRef& event) {
    isTouchMoved_ = false;
    if (touches.empty()) return;
    auto value = rangeValueAtLocation(touches.front()->locationInView(self<UIView>()));
    if (copyable_) {
        // Only one press timer may run: a left-over one would open the menu on behalf of an
        // earlier touch.
        if (tapTimer_) tapTimer_->invalidate();
        std::weak_ptr<NQSelectableLabel> weak = weakSelf<NQSelectableLabel>();
        tapTimer_ = NSTimer::scheduledTimerWithTimeInterval(kCopyPressDuration, false, [weak](const std::shared_ptr<NSTimer>&) {
            if (auto label = weak.lock()) label->handleTap();
        });
    }
    if (value) {
        setSelectedRange(value->range());
    } else {
        UILabel::touchesBegan(touches, event);
    }
}

void NQSelectableLabel::touchesMoved(const UITouchSet& touches, const UIEventRef& event) {
    UILabel::touchesMoved(touches, event);
    if (touches.empty()) return;
    const auto view = self<UIView>();
    // The flag stays set until the next touch begins, even if the finger returns to where it
    // started. It holds back the selection handler but leaves the press timer running.
    if (touches.front()->locationInView(view) != touches.front()->previousLocationInView(view)) isTouchMoved_ = true;
}

void NQSelectableLabel::touchesEnded(const UITouchSet& touches, const UIEventRef& event) {
    UILabel::touchesEnded(touches, event);
    if (copyable_ && tapTimer_) {
        // A one-shot timer turns invalid once it has fired, so a press long enough for the menu
        // does not reach the selection handler as well.
        if (!tapTimer_->isValid()) return;  // the menu is up: the selection stays
        tapTimer_->invalidate();
    }
    if (!isTouchMoved_ && !touches.empty()) {
        // The range is looked up again where the finger lifts, and the handler runs before the
        // selection is cleared.
        auto value = rangeValueAtLocation(touches.front()->locationInView(self<UIView>()));
        if (value && selectionHandler_) {
            const std::string& plain = shownAttributedText_ ? shownAttributedText_->string() : textStorage_->string();
            selectionHandler_(value->range(), NSString::substringWithRange(plain, value->range()));
        }
    }
    setSelectedRange(NSMakeRange(0, 0));
}

void NQSelectableLabel::touchesCancelled(const UITouchSet& touches, const UIEventRef& event) {
    UILabel::touchesCancelled(touches, event);
    setSelectedRange(NSMakeRange(0, 0));
}

// The label's frame is in its superview's coordinates, so the menu is anchored there, and without
// a superview nothing happens. The label becomes first responder before the menu shows, because
// the menu finds its actions through the responder chain.
void NQSelectableLabel::handleTap() {
    auto superview = this->superview();
    if (!superview) return;
    becomeFirstResponder();
    setBackgroundColor(KLPalette::pageBackground());
    auto menu = UIMenuController::sharedMenuController();
    menu->setTargetRect(frame(), superview);
    menu->setMenuVisible(true, true);
}

bool NQSelectableLabel::canPerformAction(const SEL& action, const std::shared_ptr<NSObject>&) const {
    return action.name() == "copy:";
}

// Copies the whole plain text, whatever range is selected.
void NQSelectableLabel::copy(const std::shared_ptr<NSObject>&) {
    UIPasteboard::generalPasteboard()->setString(UILabel::text());
    resignFirstResponder();
}

// Ends the background colour set by handleTap and returns true whatever the base class answers.
// Both copy and menuDidHide lead here; a second call just sets white again.
bool NQSelectableLabel::resignFirstResponder() {
    UILabel::resignFirstResponder();
    setBackgroundColor(UIColor::whiteColor());
    return true;
}

void NQSelectableLabel::menuDidHide(std::shared_ptr<NSNotification>) { resignFirstResponder(); }
