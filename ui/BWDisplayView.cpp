/*
 * Draws an attributed text that can be folded to a number of lines, with an optional head at its
 * front and an open text at its cut end. Setting a text keeps one full copy and one copy to show,
 * and drops the old layout. sizeThatFits then lays the text out, folds it when it has too many
 * lines, and keeps the frame that drawing and touches rely on, so it has to run before either can
 * work. A touch on the head goes to the delegate; a touch on the open text restores the full copy
 * and reports the new height.
 */
#include "ui/BWDisplayView.h"

#include <algorithm>
#include <vector>

#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/uikit/events/UITouch.h"
#include "ui/NSMutableAttributedString+Config.h"
#include "ui/text/BWAttributedLabelUtils.h"
#include "ui/text/NSMutableAttributedString+CTFrameRef.h"

namespace {

namespace displayViewFrames = NSMutableAttributedString_CTFrameRef;
namespace displayViewConfig = NSMutableAttributedString_Config;

// At least this tall counts as unbounded: the layout is the one the suggested size made.
constexpr CGFloat kDisplayViewUnboundedHeight = 1e7;

// The lines of a text laid out at a width without a height limit.
std::size_t displayViewLineCount(const NSAttributedStringRef& text, CGFloat width) {
    // The huge height keeps the frame from cutting lines off, so the count covers the whole text.
    // A frame that cannot be made counts as 0 lines.
    auto frame = displayViewFrames::createFrameWithFramesetter(CTFramesetterCreateWithAttributedString(text), width,
                                                     kDisplayViewUnboundedHeight);
    return frame ? CTFrameGetLines(frame).size() : 0;
}

// The start of the composed character that holds the unit before `index`.
NSUInteger displayViewPreviousBoundary(const std::string& text, NSUInteger index) {
    // Looks up the character at index - 1, so the result is smaller than a non-zero index. In "a"
    // followed by an emoji of two units, index 3 gives 1 and index 1 gives 0.
    if (index == 0) return 0;
    return NSString::rangeOfComposedCharacterSequenceAtIndex(text, index - 1).location;
}

// `index` moved back to the start of the composed character it falls in.
NSUInteger displayViewBoundaryAtOrBefore(const std::string& text, NSUInteger index) {
    // The start and the end of the text are boundaries already. Between the two units of an emoji
    // that starts at 1, index 2 goes back to 1.
    if (index == 0 || index >= NSString::length(text)) return index;
    return NSString::rangeOfComposedCharacterSequenceAtIndex(text, index).location;
}

// Returns a copy of its own, so callers can append to it without touching the text.
NSMutableAttributedStringRef displayViewPrefix(const NSAttributedString& text, NSUInteger length) {
    return text.attributedSubstringFromRange(NSMakeRange(0, length))->mutableCopy();
}

// The end is exclusive: a range at 0 of length 3 holds 0 to 2, and an empty range holds nothing.
// The -1 for a missed touch is refused before the cast, which would turn it into a huge number.
bool displayViewContains(NSRange range, long index) {
    return index >= 0 && static_cast<NSUInteger>(index) >= range.location &&
           static_cast<NSUInteger>(index) < range.location + range.length;
}

}  // namespace

// Shared by both ways of creating the view, so that they start from the same values.
void BWDisplayView::setDefaults() {
    numberOfLines_ = kNeverFold;
    currentNumberOfLines_ = kNeverFold;
    font_ = UIFont::systemFontOfSize(15);
    textColor_ = UIColor::blackColor();
    lineSpace_ = 3.0;
    paragraphSpacing_ = 0;
    textAlignment_ = 0;
    lineBreakMode_ = 1;
}

void BWDisplayView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setDefaults();
}

void BWDisplayView::initFromNib(const CGRect& frame) {
    UIView::initFromNib(frame);
    setDefaults();
}

// Sets only the colour; the font is applied when the text is laid out.
NSMutableAttributedStringRef BWDisplayView::coloured(const std::string& text, const UIColorRef& color) const {
    auto string = NSMutableAttributedString::attributedStringWithString(text);
    displayViewConfig::setTextColor(*string, color);
    return string;
}

void BWDisplayView::setText(const std::optional<std::string>& text) {
    setAttributedText(text ? coloured(*text, textColor_) : nullptr);
}

// Replaces the whole text, as setText does, and leaves headString_ alone.
void BWDisplayView::setHeaderString(const std::optional<std::string>& text) { setText(text); }

// Puts the fold limit back as well, which unfold() replaces with the real line count. Until
// sizeThatFits makes a new frame there is nothing to draw.
void BWDisplayView::resetLayout() {
    frameRef_.reset();
    closeAttString_.reset();
    currentNumberOfLines_ = numberOfLines_;
    moreRange_ = NSMakeRange(0, 0);
    headStringRange_ = NSMakeRange(0, headString_ ? headString_->length() : 0);
    setNeedsDisplay();
}

// The head goes into the text only here, so it has to be set before the text. The caller's string
// stays unchanged, because the head is inserted into a copy.
void BWDisplayView::setAttributedText(const NSAttributedStringRef& text) {
    if (!text) {
        attributedString_.reset();
        currentAttString_.reset();
        resetLayout();
        return;
    }
    attributedString_ = text->mutableCopy();
    if (headString_) attributedString_->insertAttributedString(*headString_, 0);
    // The second copy is the one shown and may be swapped for a folded one; attributedString_
    // stays whole so that unfold() can go back to it.
    currentAttString_ = attributedString_->mutableCopy();
    resetLayout();
}

void BWDisplayView::setHeadStringHeadTextColor(const std::string& head, const UIColorRef& color) {
    headString_ = coloured(head, color);
    headStringRange_ = NSMakeRange(0, headString_->length());
    setNeedsDisplay();
}

void BWDisplayView::setOpenStringTextColor(const std::string& open, const UIColorRef& color) {
    attributedOpenString_ = coloured(open, color);
    setNeedsDisplay();
}

void BWDisplayView::setFont(const UIFontRef& font) {
    if (font == font_) return;
    font_ = font;
    if (attributedString_) displayViewConfig::setFont(*attributedString_, font_);
}

void BWDisplayView::setTextColor(const UIColorRef& color) {
    if (color == textColor_) return;
    textColor_ = color;
    if (attributedString_) displayViewConfig::setTextColor(*attributedString_, textColor_);
}

// Both values move together, because touchesEnded takes them being equal as the sign that the text
// has not been unfolded.
void BWDisplayView::setNumberOfLines(unsigned long lines) {
    numberOfLines_ = lines;
    currentNumberOfLines_ = lines;
}

void BWDisplayView::setFrame(const CGRect& frame) {
    width_ = frame.size.width;
    setNeedsDisplay();
    UIView::setFrame(frame);
}

// Changes the given string in place and returns the same pointer; null passes through.
NSMutableAttributedStringRef BWDisplayView::parseAttributedWithAttributedString(
    const NSMutableAttributedStringRef& text) const {
    if (text) displayViewConfig::setAttributedsWithLineSpacing(*text, lineSpace_, paragraphSpacing_, textAlignment_, lineBreakMode_);
    return text;
}

// Starts from the bare characters, so colours set on parts of the text, such as the head's, are
// not carried over.
NSMutableAttributedStringRef BWDisplayView::createdrawAttributedString() const {
    auto text = coloured((attributedString_ ? attributedString_->string() : std::string()) + "\n", textColor_);
    return parseAttributedWithAttributedString(text);
}

// Uses only the width of the given size and returns it unchanged with the height of the text.
// Although const, it creates the frame and chooses the string to show.
CGSize BWDisplayView::sizeThatFits(CGSize size) const {
    const CGFloat w = size.width;
    width_ = w;
    if (!attributedString_ || !currentAttString_) return CGSizeZero;
    parseAttributedWithAttributedString(currentAttString_);
    // With a frame in place the choice between the folded and the full text is already made, so
    // only the height is measured. unfold() relies on this.
    if (frameRef_) return CGSizeMake(w, displayViewFrames::prepareDisplayViewHeightWithWidth(currentAttString_, w));
    displayViewConfig::setFont(*currentAttString_, font_);
    const std::size_t lines = displayViewLineCount(currentAttString_, w);
    // A text with exactly the allowed number of lines is not folded: with a limit of 3, three
    // lines stay and four are folded.
    if (lines <= currentNumberOfLines_) {
        frameRef_ = displayViewFrames::prepareFrameRefWithWidth(currentAttString_, w);
        return CGSizeMake(w, displayViewFrames::prepareDisplayViewHeightWithWidth(currentAttString_, w));
    }
    if (!closeAttString_) {
        auto laidOut = displayViewFrames::createFrameWithFramesetter(CTFramesetterCreateWithAttributedString(currentAttString_), w,
                                                           kDisplayViewUnboundedHeight);
        closeAttString_ = foldedText(laidOut);
    }
    const std::string folded = closeAttString_->string();
    // Touches are matched against the folded text, so both ranges are looked up there. In
    // "abc…more" with the open text "more", moreRange_ becomes location 4, length 4. A text that
    // is not found leaves its range as it was.
    if (headString_) {
        const NSRange found = NSString::rangeOfString(folded, headString_->string());
        if (found.found()) headStringRange_ = found;
    }
    if (attributedOpenString_) {
        const NSRange found = NSString::rangeOfString(folded, attributedOpenString_->string());
        if (found.found()) moreRange_ = found;
    }
    frameRef_ = displayViewFrames::prepareFrameRefWithWidth(closeAttString_, w);
    // The string and the frame have to change together, since a touched index comes from the frame
    // and is checked against this string.
    currentAttString_ = closeAttString_;
    return CGSizeMake(w, displayViewFrames::prepareDisplayViewHeightWithWidth(closeAttString_, w));
}

NSMutableAttributedStringRef BWDisplayView::foldedText(const CTFrameRef& laidOut) const {
    const auto lines = laidOut ? CTFrameGetLines(laidOut) : std::vector<CTLineRef>();
    // With a single line, a limit of 0 or no lines at all, the whole text is returned.
    if (lines.size() == 1 || currentNumberOfLines_ == 0 || lines.empty()) return currentAttString_->mutableCopy();
    const NSAttributedString& text = *currentAttString_;
    const std::string plain = text.string();
    // Index of the last line that may stay: 2 for a limit of 3 and a text of five lines.
    const std::size_t last = std::min<std::size_t>(currentNumberOfLines_, lines.size()) - 1;
    const CFRange range = CTLineGetStringRange(lines[last]);
    const auto start = static_cast<NSUInteger>(range.location);
    const auto end = static_cast<NSUInteger>(range.location + range.length);
    // Past this point `end` is a valid index, which reading the attributes of the first hidden
    // character needs.
    if (end >= text.length()) return NSMutableAttributedString::attributedStringWithString("");

    // The line ends at a line feed: the text up to it, then the open text alone.
    const std::u16string& units = text.utf16String();
    // Line ranges count UTF-16 units, so the search runs over those and not over the bytes of
    // `plain`.
    for (NSUInteger i = start; i < end; ++i) {
        if (units[i] != u'\n') continue;
        auto folded = displayViewPrefix(text, i);
        if (attributedOpenString_) folded->appendAttributedString(*attributedOpenString_);
        displayViewConfig::setFont(*folded, font_);
        return parseAttributedWithAttributedString(folded);
    }

    // "…" in the look of the first hidden character, then the open text, all in the font.
    auto token = NSMutableAttributedString::attributedStringWithString("…", text.attributesAtIndex(end));
    if (attributedOpenString_) token->appendAttributedString(*attributedOpenString_);
    displayViewConfig::setFont(*token, font_);
    // The first guess gives up as many units as the token adds: with end at 60 and a token of 3 it
    // cuts at 57, or earlier if that falls inside a character. A token at least as long as the
    // text before `end` starts at 0.
    NSUInteger cut = end > token->length() ? displayViewBoundaryAtOrBefore(plain, end - token->length()) : 0;
    // Shortened one character at a time until the lines hold it; each trial is only as long
    // as the folded text, not the whole text.
    for (;;) {
        auto candidate = displayViewPrefix(text, cut);
        candidate->appendAttributedString(*token);
        // Spacing and line breaking change how the text wraps, so they are set before the lines
        // are counted.
        parseAttributedWithAttributedString(candidate);
        // The loop is sure to end: each pass makes the cut smaller, and at 0 the token alone is
        // returned whether it fits or not.
        if (cut == 0 || displayViewLineCount(candidate, width_) <= currentNumberOfLines_) return candidate;
        cut = displayViewPreviousBoundary(plain, cut);
    }
}

void BWDisplayView::drawRect(const CGRect&) {
    auto c = UIGraphicsGetCurrentContext();
    if (!c || !frameRef_) return;
    // Core Text measures y upwards from the bottom, so the context is moved down by the height and
    // flipped: in a view 40 high, y 10 lands at 30. Restoring the state keeps the flip out of
    // later drawing.
    CGContextSaveGState(c);
    CGContextTranslateCTM(c, 0, bounds().size.height);
    CGContextScaleCTM(c, 1, -1);
    CTFrameDraw(frameRef_, c);
    CGContextRestoreGState(c);
}

// Gives the index, in the laid out text, of the character under one touch of the set, or -1
// without a touch or a frame.
long BWDisplayView::touchedIndex(const UITouchSet& touches) const {
    if (touches.empty() || !frameRef_) return -1;
    const CGPoint point = (*touches.begin())->locationInView(std::const_pointer_cast<UIView>(self<UIView>()));
    return BWAttributedLabelUtils::touchContentOffsetInView(*this, point, frameRef_);
}

void BWDisplayView::touchesBegan(const UITouchSet& touches, const UIEventRef& event) {
    UIView::touchesBegan(touches, event);
    const long index = touchedIndex(touches);
    // Only a press that starts on a character counts; touchesEnded ignores the rest.
    if (currentAttString_ && index >= 0 && static_cast<NSUInteger>(index) < currentAttString_->length()) {
        isSelected_ = true;
    }
}

void BWDisplayView::touchesEnded(const UITouchSet& touches, const UIEventRef& event) {
    UIView::touchesEnded(touches, event);
    if (!isSelected_) return;
    isSelected_ = false;
    const long index = touchedIndex(touches);
    auto me = self<BWDisplayView>();
    // The head is tried first and ends the handling, so one touch never both reports the head and
    // unfolds the text.
    if (displayViewContains(headStringRange_, index)) {
        if (auto d = delegate()) {
            d->displayViewHeadString(
                me, NSString::substringToIndex(currentAttString_->string(), headStringRange_.length));
        }
        return;
    }
    // Unfolds only a text that has a limit and is still folded. After unfold() the current count
    // is the real one, say 8 against a limit of 3, so the same place no longer reacts.
    if (displayViewContains(moreRange_, index) && numberOfLines_ != 0 && currentNumberOfLines_ == numberOfLines_ &&
        isFolded()) {
        unfold();
    }
}

void BWDisplayView::touchesCancelled(const UITouchSet& touches, const UIEventRef& event) {
    UIView::touchesCancelled(touches, event);
    isSelected_ = false;
}

// Needs a text to be set. The order matters: the full text and its frame are stored before the
// delegate is told, so that sizeThatFits takes its short path and measures the full text instead
// of folding it again.
void BWDisplayView::unfold() {
    auto full = attributedString_->mutableCopy();
    parseAttributedWithAttributedString(full);
    displayViewConfig::setFont(*full, font_);
    frameRef_ = displayViewFrames::prepareFrameRefWithWidth(full, width_);
    currentAttString_ = full;
    currentNumberOfLines_ = frameRef_ ? CTFrameGetLines(frameRef_).size() : 0;
    setNeedsDisplay();
    if (auto d = delegate()) d->displayViewOpenHeight(self<BWDisplayView>(), sizeThatFits(CGSizeMake(width_, 0)).height);
}
