/*
 * Lays out, draws and edits multi-line text inside a scroll view whose content size is computed
 * from the text. A text storage feeds a layout manager, which fills one container kept as wide as
 * the view minus its insets. Measuring, drawing and hit testing first bring that container to the
 * current width, then convert between container and content coordinates by adding or subtracting
 * the insets. Changes to text, style or inset meet in storageDidChange, which updates the content
 * size and asks for a redraw and a layout pass. Focus changes set the editing state, on which the
 * caret, the composition underline and automatic scrolling depend.
 */
#include "platform/uikit/text/UITextView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/text/UTF16.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/text/NSLayoutManager.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/NSTextContainer.h"
#include "platform/graphics/text/NSTextStorage.h"
#include "platform/graphics/text/TextLayout.h"
#include "platform/uikit/events/UITouch.h"
#include "platform/uikit/view/URLOpening.h"

KELO_CLASS(UITextView) {
    cls.property("text", &Self::text, &Self::setText);
}

UITextView::UITextView()
    : textStorage_(alloc<NSTextStorage>()),
      layoutManager_(alloc<NSLayoutManager>()),
      container_(alloc<NSTextContainer>()),
      font_(UIFont::systemFontOfSize(12)),
      textColor_(UIColor::blackColor()) {
    // The storage, layout manager and container are linked before anything is measured, since
    // contentHeight asks the layout manager about this container.
    textStorage_->addLayoutManager(layoutManager_);
    layoutManager_->addTextContainer(container_);
    setStorage(textStorage_);
    resetTypingAttributes();
    linkTextAttributes_.set(NSForegroundColorAttributeName, UIColor::colorWithRed(0, 122.0 / 255, 1, 1));
}

UITextView::~UITextView() = default;

void UITextView::initWithFrame(const CGRect& frame) {
    UIScrollView::initWithFrame(frame);
    setBackgroundColor(UIColor::whiteColor());
    updateContentSize();
}

// Sets no background colour, unlike initWithFrame, which makes it white.
void UITextView::initFromNib(const CGRect& frame) {
    UIScrollView::initFromNib(frame);
    updateContentSize();
}

// ---- Text ---------------------------------------------------------------------------------------

void UITextView::resetTypingAttributes() {
    // A new style object is made on each call, so text already holding the previous one is not
    // altered by a later alignment.
    auto style = alloc<NSMutableParagraphStyle>();
    style->setAlignment(alignment_);
    // Starting from an empty dictionary drops whatever setTypingAttributes had added.
    typingAttributes_ = ValueDictionary();
    typingAttributes_.set(NSFontAttributeName, font_);
    typingAttributes_.set(NSForegroundColorAttributeName, textColor_);
    typingAttributes_.set(NSParagraphStyleAttributeName, std::static_pointer_cast<NSParagraphStyle>(style));
}

// Callers store the new value in its field first, because the typing attributes are rebuilt from
// the fields. Only the given key is laid over the whole text, so other attributes of each run
// stay; with empty text just the typing attributes change.
void UITextView::restyleText(const std::string& key, const Value& value) {
    resetTypingAttributes();
    if (textStorage_->length() > 0) textStorage_->addAttribute(key, value, NSMakeRange(0, textStorage_->length()));
    storageDidChange();
}

void UITextView::setFont(UIFontRef font) {
    // A null font falls back to the default, so font_ can be dereferenced without a check when
    // measuring empty text and the caret. The parameter may have been moved from here, hence font_
    // is what gets passed on.
    font_ = font ? std::move(font) : UIFont::systemFontOfSize(12);
    restyleText(NSFontAttributeName, font_);
}

void UITextView::setTextColor(UIColorRef color) {
    // Null means black; drawEditingMarks relies on textColor_ being set.
    textColor_ = color ? std::move(color) : UIColor::blackColor();
    restyleText(NSForegroundColorAttributeName, textColor_);
}

void UITextView::setTextAlignment(NSTextAlignment alignment) {
    alignment_ = alignment;
    // Builds the paragraph style for the new alignment first, because that style is the value to
    // lay over the text.
    resetTypingAttributes();
    restyleText(NSParagraphStyleAttributeName, typingAttributes_[NSParagraphStyleAttributeName]);
}

void UITextView::setLinkTextAttributes(const ValueDictionary& attributes) {
    linkTextAttributes_ = attributes;
    // A redraw is enough: drawRect applies these attributes to a copy, and the content size is
    // measured from the storage without them.
    setNeedsDisplay();
}

void UITextView::setEditable(bool editable) {
    editable_ = editable;
    if (!editable && isFirstResponder()) resignFirstResponder();
}

// ---- Text system and scrolling ------------------------------------------------------------------

void UITextView::setTextContainerInset(const UIEdgeInsets& inset) {
    textContainerInset_ = inset;
    // The left and right insets change the wrapping width and the top and bottom ones the height,
    // so this needs the same refresh as a text change.
    storageDidChange();
}

// Must run before any question to the layout manager that depends on line wrapping. A view 320
// wide with 10 at the left and right gives a container 300 wide; the width never goes below 1,
// even when the insets exceed the view. The height is large enough not to limit ordinary text, and
// the size is set only when the width differs.
void UITextView::updateContainerSize() const {
    const CGFloat width = bounds().size.width - textContainerInset_.left - textContainerInset_.right;
    const CGSize wanted = CGSizeMake(std::max<CGFloat>(width, 1), 1e7);
    if (container_->size().width != wanted.width) container_->setSize(wanted);
}

// For example, 14.3 of text with insets of 8 and 8 makes 30.3, rounded up to 31, so the last line
// is not cut by a fraction. Empty text has no used height to ask for and takes one line of the
// font.
CGFloat UITextView::contentHeight() const {
    updateContainerSize();
    CGFloat height = font_->lineHeight();
    if (textStorage_->length() > 0) height = layoutManager_->usedRectForTextContainer(container_).size.height;
    return std::ceil(height + textContainerInset_.top + textContainerInset_.bottom);
}

void UITextView::updateContentSize() {
    const CGSize size = CGSizeMake(bounds().size.width, contentHeight());
    // Stops here when nothing changed, which lets layoutSubviews and the setters call this freely.
    if (size == contentSize()) return;
    UIScrollView::setContentSize(size);
    // The intrinsic height follows the text only while scrolling is off, so constraints need not
    // be told otherwise.
    if (!isScrollEnabled()) invalidateIntrinsicContentSize();
}

void UITextView::contentSizeFromLayout(std::optional<CGFloat>, std::optional<CGFloat>) { updateContentSize(); }

void UITextView::setFrame(const CGRect& frame) {
    // Read before the base class applies the frame. Only a new width rewraps the text; a new
    // height leaves the content size as it is.
    const CGFloat width = bounds().size.width;
    UIScrollView::setFrame(frame);
    if (bounds().size.width != width) updateContentSize();
}

void UITextView::setBounds(const CGRect& newBounds) {
    // A copy taken before the base call, so that offset and width can be compared with what the
    // scroll view really accepted.
    const CGRect old = bounds();
    UIScrollView::setBounds(newBounds);
    const CGRect now = bounds();
    // The text is drawn in content coordinates: a new offset shows another part of it.
    if (now.origin != old.origin) setNeedsDisplay();
    if (now.size.width != old.size.width) updateContentSize();
}

void UITextView::setScrollEnabled(bool on) {
    UIScrollView::setScrollEnabled(on);
    // The switch changes the answer of intrinsicContentSize between no height and the fitted
    // height.
    invalidateIntrinsicContentSize();
}

CGSize UITextView::intrinsicContentSize() const {
    if (isScrollEnabled()) return CGSizeMake(UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric);
    return CGSizeMake(UIViewNoIntrinsicMetric, contentHeight());
}

CGRect UITextView::caretRectForPosition(const UITextPositionRef& position) const {
    updateContainerSize();
    // A null position counts as the start, and an offset past the end is brought back to the end,
    // which is a valid caret place.
    const NSUInteger index = std::min<NSUInteger>(position ? position->offset() : 0, textStorage_->length());
    const CGFloat padding = container_->lineFragmentPadding();
    // Fallback for empty text, or when no layout is available: one font line at the left padding.
    // With a container 320 wide and padding 5, empty text puts the caret at x 5, 160 or 315 for
    // left, centre or right alignment.
    CGRect caret = CGRectMake(padding, 0, 0, font_->lineHeight());
    if (textStorage_->length() > 0) {
        if (auto layout = layoutManager_->layout()) caret = layout->caretRect(index);
    } else if (alignment_ == NSTextAlignmentCenter) {
        caret.origin.x = container_->size().width / 2;
    } else if (alignment_ == NSTextAlignmentRight) {
        caret.origin.x = container_->size().width - padding;
    }
    // The caret is 2 wide whatever width the layout reported.
    caret.size.width = 2;
    return CGRectOffset(caret, textContainerInset_.left, textContainerInset_.top);
}

// A range over several lines answers with its first rectangle only. An empty range, or one without
// rectangles, answers with the caret at its start, so only a null range yields CGRectNull.
CGRect UITextView::firstRectForRange(const UITextRangeRef& range) const {
    if (!range) return CGRectNull;
    const NSRange r = platform::clampedRange(range->range(), textStorage_->length());
    if (r.length > 0) {
        updateContainerSize();
        if (auto layout = layoutManager_->layout()) {
            const auto rects = layout->rectsForRange(r);
            if (!rects.empty()) return CGRectOffset(rects.front(), textContainerInset_.left, textContainerInset_.top);
        }
    }
    return caretRectForPosition(alloc<UITextPosition>(r.location));
}

void UITextView::scrollRangeToVisible(NSRange range) {
    // The content size must be current before the offset limits are read below, or a line just
    // added at the end could lie beyond the old maximum.
    updateContentSize();
    range = platform::clampedRange(range, textStorage_->length());
    CGRect r = caretRectForPosition(alloc<UITextPosition>(range.location));
    if (range.length > 0) {
        if (auto layout = layoutManager_->layout()) {
            const CGRect lines = layout->boundingRectForRange(range);
            if (!CGRectIsEmpty(lines)) r = CGRectOffset(lines, textContainerInset_.left, textContainerInset_.top);
        }
    }
    // The lines with the insets around them: the first line shows with the top inset, the last
    // with the bottom one.
    const CGFloat top = r.origin.y - textContainerInset_.top;
    CGFloat bottom = CGRectGetMaxY(r) + textContainerInset_.bottom;
    // The last line: all of the content, whose height is rounded up.
    if (bottom > contentSize().height - 1) bottom = contentSize().height;
    CGPoint offset = contentOffset();
    const CGFloat visible = bounds().size.height;
    // A line from y 308 to 322 with insets of 8 gives top 300 and bottom 330. A view 200 high at
    // offset 0 moves to 130, one at offset 400 moves to 300, and one at offset 200 stays.
    if (top < offset.y) offset.y = top;
    else if (bottom > offset.y + visible) offset.y = bottom - visible;
    offset.y = std::clamp<CGFloat>(offset.y, minimumContentOffset().y, maximumContentOffset().y);
    if (offset != contentOffset()) setContentOffset(offset);
}

void UITextView::scrollCaretToVisible() {
    // Leaves the offset alone while a finger or a deceleration is moving it, so the two do not
    // compete.
    if (!editing_ || !isScrollEnabled() || isTracking() || isDecelerating()) return;
    // The end of the selection stands for the caret: location 3 and length 5 scroll to index 8.
    scrollRangeToVisible(NSMakeRange(selectedRange().end(), 0));
}

// Makes a separate layout for the asked width, so measuring does not disturb the container used
// for drawing and hit testing. The width comes back as given, even if the text is narrower.
CGSize UITextView::sizeThatFits(CGSize size) const {
    platform::TextLayoutOptions options;
    options.width = size.width - textContainerInset_.left - textContainerInset_.right;
    if (options.width <= 0) options.width = 1;
    options.lineFragmentPadding = container_->lineFragmentPadding();
    auto layout = platform::textLayout(*textStorage_, options);
    CGFloat height = layout->size().height;
    if (textStorage_->length() == 0) height = font_->lineHeight();
    return CGSizeMake(size.width, std::ceil(height + textContainerInset_.top + textContainerInset_.bottom));
}

void UITextView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    // Comes before the offset limits are read, since they depend on the content size.
    updateContentSize();
    // laidOutSize_ starts at zero, so the first pass with a real size counts as a resize. It is
    // recorded before the early return below.
    const bool resized = bounds().size != laidOutSize_;
    laidOutSize_ = bounds().size;
    // A taller view or a shorter text leaves no offset beyond the content.
    if (isTracking() || isDecelerating() || isScrollAnimating()) return;
    const CGPoint offset = contentOffset();
    const CGPoint lo = minimumContentOffset();
    const CGPoint hi = maximumContentOffset();
    const CGPoint clamped{std::clamp(offset.x, lo.x, hi.x), std::clamp(offset.y, lo.y, hi.y)};
    // If the text shrank so that the largest offset is now 200, an offset of 500 comes back to
    // 200; one already within the limits is not set again.
    if (clamped != offset) setContentOffset(clamped);
    // A view that shrank (under the keyboard) keeps the caret in sight.
    if (resized) scrollCaretToVisible();
}

void UITextView::drawRect(const CGRect& rect) {
    (void)rect;
    updateContainerSize();
    const NSUInteger length = textStorage_->length();
    const CGPoint origin = CGPointMake(textContainerInset_.left, textContainerInset_.top);
    // Drawn before the text, so the marks lie beneath the glyphs, and before the return for empty
    // text, so an empty view still shows its caret.
    drawEditingMarks(origin);
    if (length == 0) return;
    std::vector<NSRange> links;
    textStorage_->enumerateAttribute(NSLinkAttributeName, NSMakeRange(0, length),
                                     static_cast<NSAttributedStringEnumerationOptions>(0),
                                     [&](const Value& value, NSRange range, bool&) {
                                         // Runs without a link are enumerated too, with a nil
                                         // value, and are skipped.
                                         if (!value.isNil()) links.push_back(range);
                                     });
    // Without links, or without a look for them, the layout manager's own layout is drawn and no
    // copy is made.
    if (links.empty() || linkTextAttributes_.empty()) {
        const NSRange glyphs = layoutManager_->glyphRangeForTextContainer(container_);
        layoutManager_->drawBackgroundForGlyphRange(glyphs, origin);
        layoutManager_->drawGlyphsForGlyphRange(glyphs, origin);
        return;
    }
    // Links show in the link look over their own attributes.
    auto context = UIGraphicsGetCurrentContext();
    if (!context) return;
    // The link look goes on a copy, so it never enters the stored text or what is read back from
    // it.
    auto styled = textStorage_->mutableCopy();
    for (const NSRange& range : links) styled->addAttributes(linkTextAttributes_, range);
    platform::TextLayoutOptions options;
    // The container's own measures are reused so that lines break as in the layout manager's
    // layout, which places the caret and finds taps.
    options.width = container_->size().width;
    options.height = container_->size().height;
    options.lineBreakMode = container_->lineBreakMode();
    options.lineFragmentPadding = container_->lineFragmentPadding();
    platform::drawTextLayout(context, platform::textLayout(*styled, options), origin);
}

void UITextView::drawEditingMarks(CGPoint origin) {
    auto c = UIGraphicsGetCurrentContext();
    if (!editing_ || !c) return;
    const NSUInteger glyphCount = layoutManager_->numberOfGlyphs();
    if (auto marked = markedTextRange(); marked && glyphCount > 0) {
        // Line fragments are given in glyph indexes, so the marked characters are converted first.
        const NSRange glyphs = layoutManager_->glyphRangeForCharacterRange(marked->range(), nullptr);
        CGContextSetFillColorWithColor(c, textColor_->CGColor());
        layoutManager_->enumerateLineFragmentsForGlyphRange(
            glyphs, [&](CGRect line, CGRect used, const NSTextContainerRef&, NSRange lineGlyphs, bool&) {
                // Intersects the composition with this line: marked glyphs 8 to 15 on a line
                // holding 10 to 20 give 10 to 15. Lines without a common glyph are skipped.
                const NSUInteger from = std::max(glyphs.location, lineGlyphs.location);
                const NSUInteger to = std::min(glyphs.end(), lineGlyphs.end());
                if (to <= from) return;
                const CGFloat x0 = layoutManager_->locationForGlyphAtIndex(from).x;
                // When the composition reaches the end of the line, the glyph at its end belongs
                // to the next line or does not exist, so the right edge of the used area is taken.
                const CGFloat x1 = to < lineGlyphs.end() ? layoutManager_->locationForGlyphAtIndex(to).x : CGRectGetMaxX(used);
                CGContextFillRect(c, CGRectMake(origin.x + x0, origin.y + CGRectGetMaxY(line) - 1, x1 - x0, 1));
            });
    }
    const NSRange selection = selectedRange();
    // A caret stands for an empty selection only; a selected range gets no mark here.
    if (selection.length > 0) return;
    const CGRect caret = caretRectForPosition(alloc<UITextPosition>(selection.location));
    CGContextSetFillColorWithColor(c, tintColor()->CGColor());
    CGContextFillRect(c, caret);  // content coordinates, like the text
}

void UITextView::setSelectedRange(NSRange range) {
    UITextInput::setSelectedRange(range);
    setNeedsDisplay();
}

void UITextView::storageDidChange() {
    updateContentSize();
    setNeedsDisplay();
    // The layout pass is what brings the offset back within the content after the text shrank.
    setNeedsLayout();
}

// ---- Taps ---------------------------------------------------------------------------------------

NSUInteger UITextView::characterIndexAtPoint(CGPoint point) const {
    if (textStorage_->length() == 0) return NSNotFound;
    updateContainerSize();
    // With a top inset of 8, a point at y 30 in the view is y 22 in the container.
    const CGPoint inContainer = CGPointMake(point.x - textContainerInset_.left, point.y - textContainerInset_.top);
    return layoutManager_->characterIndexForPoint(inContainer, container_);
}

// Accepts a link stored either as a URL object or as a string. An index outside the text,
// including NSNotFound, has no link; range is passed on to the attribute lookup to receive the
// extent of the run.
std::shared_ptr<NSURL> UITextView::linkAt(NSUInteger index, NSRange* range) const {
    if (index == NSNotFound || index >= textStorage_->length()) return nullptr;
    const Value link = textStorage_->attributeAtIndex(NSLinkAttributeName, index, range);
    if (auto url = link.object<NSURL>()) return url;
    if (const std::string* text = link.string()) return NSURL::URLWithString(*text);
    return nullptr;
}

void UITextView::tapAtPoint(CGPoint point) {
    auto me = self<UITextView>();
    // Links are tried before editing. A tap on one ends here even if the delegate declines to open
    // it, so it does not start editing or move the caret.
    if (selectable_) {
        NSRange range{NSNotFound, 0};
        if (auto url = linkAt(characterIndexAtPoint(point), &range)) {
            auto d = delegate();
            if (!d || d->textViewShouldInteractWithURLInRange(me, url, range).value_or(true)) {
                platform::openURLFromView(url);
            }
            return;
        }
    }
    if (!editable_) return;
    if (!isFirstResponder()) {
        // The caret goes where the finger is: no scrolling to the old one on the way.
        tapping_ = true;
        const bool began = becomeFirstResponder();
        tapping_ = false;
        // Focus can be refused, for instance by textViewShouldBeginEditing, and then the selection
        // stays where it was.
        if (!began) return;
    }
    // Taking focus runs delegate code that may have changed the width or the insets, so the
    // container is checked and the point converted only now.
    updateContainerSize();
    const CGPoint inContainer = CGPointMake(point.x - textContainerInset_.left, point.y - textContainerInset_.top);
    if (auto layout = layoutManager_->layout()) {
        // Asks for a caret position between characters, whereas the link test above needs the
        // character under the point.
        const NSUInteger index = layout->caretIndexAtPoint(inContainer);
        if (index != NSNotFound) setSelectedRange(NSMakeRange(index, 0));
    }
}

void UITextView::touchesEnded(const UITouchSet& touches, const UIEventRef& event) {
    if (touches.empty()) return UIScrollView::touchesEnded(touches, event);
    const CGPoint p = touches.front()->locationInView(self<UIView>());
    // Both are in content coordinates: at offset 300 a view 200 high accepts y from 300 to 500. A
    // finger lifted outside the view is not a tap.
    if (CGRectContainsPoint(bounds(), p)) tapAtPoint(p);
}

bool UITextView::canPerformAction(const SEL& action, const std::shared_ptr<NSObject>& sender) const {
    // An empty answer means the edit rules have no say on this action, and the scroll view
    // decides.
    if (auto answer = canPerformEditAction(action.name())) return *answer;
    return UIScrollView::canPerformAction(action, sender);
}

// ---- Editing ------------------------------------------------------------------------------------

UITextViewDelegateRef UITextView::delegate() const {
    // Null also when the delegate set is a plain scroll view delegate, so callers check the result
    // before each use.
    return std::dynamic_pointer_cast<UITextViewDelegate>(UIScrollView::delegate());
}

void UITextView::setDelegate(const UITextViewDelegateRef& delegate) { UIScrollView::setDelegate(delegate); }

std::optional<bool> UITextView::askShouldChangeText(NSRange range, const std::string& replacement) {
    auto d = delegate();
    // No delegate gives no answer, which is distinct from a refusal; the caller settles what that
    // means.
    if (!d) return std::nullopt;
    return d->textViewShouldChangeTextInRangeReplacementText(self<UITextView>(), range, replacement);
}

void UITextView::reportTextChange(EditKind, bool selectionChanged) {
    // This reference keeps the view alive until the notification is posted, even if a delegate
    // lets go of it.
    auto me = self<UITextView>();
    scrollCaretToVisible();
    if (selectionChanged) {
        if (auto d = delegate()) d->textViewDidChangeSelection(me);
    }
    // The delegate is fetched again because the selection callback may have replaced or removed
    // it.
    if (auto d = delegate()) d->textViewDidChange(me);
    NSNotificationCenter::defaultCenter()->postNotificationName(UITextViewTextDidChangeNotification, me);
}

void UITextView::reportSelectionChange() {
    scrollCaretToVisible();
    if (auto d = delegate()) d->textViewDidChangeSelection(self<UITextView>());
}

void UITextView::reloadInputViews() { reloadKeyboardViews(); }

bool UITextView::canBecomeFirstResponder() const { return editable_ && window() != nullptr; }

bool UITextView::becomeFirstResponder() {
    // Already focused is a success, and the delegate is not asked a second time.
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    auto me = self<UITextView>();
    auto d = delegate();
    if (d && !d->textViewShouldBeginEditing(me).value_or(true)) return false;
    // The first closure claims focus through the scroll view, and the second starts editing. The
    // second holds me by reference, so it must run before this method returns. It sets editing_
    // first, as scrollCaretToVisible does nothing without it.
    return takeFocusWithKeyboard([this] { return UIScrollView::becomeFirstResponder(); }, [this, &me] {
        editing_ = true;
        setNeedsDisplay();
        if (!tapping_) scrollCaretToVisible();
        if (auto delegateNow = delegate()) delegateNow->textViewDidBeginEditing(me);
        NSNotificationCenter::defaultCenter()->postNotificationName(UITextViewTextDidBeginEditingNotification, me);
    });
}

bool UITextView::resignFirstResponder() {
    if (!isFirstResponder()) return UIScrollView::resignFirstResponder();
    auto me = self<UITextView>();
    auto d = delegate();
    // A forced resignation skips the question, so the delegate cannot hold on to focus then.
    // Otherwise no answer counts as consent.
    if (!platform::isResignationForced() && d && !d->textViewShouldEndEditing(me).value_or(true)) return false;
    UIScrollView::resignFirstResponder();
    // Cleared before the delegate and observers hear of the end, so isEditing already answers
    // false to them.
    editing_ = false;
    setNeedsDisplay();
    if (auto delegateNow = delegate()) delegateNow->textViewDidEndEditing(me);
    NSNotificationCenter::defaultCenter()->postNotificationName(UITextViewTextDidEndEditingNotification, me);
    gaveUpFocus();
    return true;
}
