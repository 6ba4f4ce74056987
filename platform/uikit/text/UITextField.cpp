/*
 * Implements a single line text field on top of UIControl and the shared text input code, which
 * supplies the storage, selection and keyboard handling. An edit or caret move reaches
 * updateTextScroll, which sets textScroll_ and textOverflows_; drawing and the caret geometry then
 * place the line from those two values, so they must be current before either is used. Becoming
 * and resigning first responder switch editing_, which decides the side views, the clear button,
 * truncation and the caret. Delegate questions come before the change they can refuse, and
 * delegate reports, control events and notifications follow it in that order.
 */
#include "platform/uikit/text/UITextField.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/text/ComposedCharacters.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/text/UTF16.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIBezierPath.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/TextLayout.h"
#include "platform/uikit/events/UITouch.h"

KELO_CLASS(UITextField) {
    cls.property("text", &Self::text, &Self::setText);
    cls.property("placeholder", &Self::placeholder, &Self::setPlaceholder);
}

namespace {

// Room between the border and the text, per border style.
CGFloat horizontalPadding(UITextBorderStyle style) {
    // The padding applies to each side, so a rounded field 100 points wide with no side views
    // leaves 100 - 2 * 7 = 86 points for text.
    switch (style) {
        case UITextBorderStyleNone: return 0;
        case UITextBorderStyleLine:
        case UITextBorderStyleBezel: return 2;
        case UITextBorderStyleRoundedRect: return 7;
    }
    return 0;
}

constexpr CGFloat kClearButtonSize = 19;
constexpr CGFloat kClearButtonMargin = 5;
constexpr CGFloat kCaretWidth = 2;

// The small round button with a cross that empties the field.
class TextFieldClearButton : public UIControl {
public:
    void drawRect(const CGRect& rect) override {
        (void)rect;
        const CGRect b = bounds();
        // The circle takes the shorter side and is centred, so it stays round when the bounds are
        // not square.
        const CGFloat d = std::min(b.size.width, b.size.height);
        const CGRect circle = CGRectMake(b.origin.x + (b.size.width - d) / 2, b.origin.y + (b.size.height - d) / 2, d, d);
        UIColor::colorWithWhite(isHighlighted() ? 0.5 : 0.7, 1)->setFill();
        UIBezierPath::bezierPathWithOvalInRect(circle)->fill();
        auto c = UIGraphicsGetCurrentContext();
        if (!c) return;
        CGContextSetStrokeColorWithColor(c, UIColor::whiteColor()->CGColor());
        CGContextSetLineWidth(c, 1.5);
        // For the normal 19 point button this is 6.08 points from each edge, which leaves the
        // cross a square of 6.84 points.
        const CGFloat inset = d * 0.32;
        const CGRect x = CGRectInset(circle, inset, inset);
        CGContextMoveToPoint(c, CGRectGetMinX(x), CGRectGetMinY(x));
        CGContextAddLineToPoint(c, CGRectGetMaxX(x), CGRectGetMaxY(x));
        CGContextMoveToPoint(c, CGRectGetMaxX(x), CGRectGetMinY(x));
        CGContextAddLineToPoint(c, CGRectGetMinX(x), CGRectGetMaxY(x));
        CGContextStrokePath(c);
    }
    // The grey of the circle depends on the highlighted state, so a state change needs a redraw to
    // show.
    void stateDidChange() override { setNeedsDisplay(); }
};

}  // namespace

// The same defaults come back when the setters for placeholder colour, font and text colour are
// given null.
UITextField::UITextField()
    : placeholderColor_(UIColor::colorWithWhite(0.7, 1)),
      font_(UIFont::systemFontOfSize(17)),
      textColor_(UIColor::blackColor()) {}

UITextField::~UITextField() = default;

void UITextField::initWithFrame(const CGRect& frame) {
    UIControl::initWithFrame(frame);
    // Without a border or background image nothing is painted behind the text, so what lies under
    // the field has to show through.
    setOpaque(false);
    auto button = alloc<TextFieldClearButton>();
    button->initWithFrame(CGRectMake(0, 0, kClearButtonSize, kClearButtonSize));
    // Starts hidden; layoutSubviews shows it once there is text and the mode allows it.
    button->setHidden(true);
    button->setAccessibilityLabel("清除文本");
    // The field owns the button and the button owns this action, so a strong capture would be a
    // cycle that keeps both alive.
    std::weak_ptr<UITextField> weak = weakSelf<UITextField>();
    button->addAction(
        [weak](const std::shared_ptr<UIControl>&, const UIEventRef&) {
            if (auto field = weak.lock()) field->clearButtonTapped();
        },
        UIControlEventTouchUpInside);
    clearButton_ = button;
    addSubview(button);
}

// ---- Text ---------------------------------------------------------------------------------------

void UITextField::setPlaceholder(const std::string& placeholder) {
    placeholder_ = placeholder;
    // attributedPlaceholder() prefers the attributed string, so an old one left here would hide
    // the new plain text.
    attributedPlaceholder_.reset();
    setNeedsDisplay();
}

// A plain placeholder is turned into an attributed one on each call, so it follows later changes
// of font, alignment and colour. The result is null when there is no placeholder, and callers must
// check for that.
NSAttributedStringRef UITextField::attributedPlaceholder() const {
    if (attributedPlaceholder_) return attributedPlaceholder_;
    if (placeholder_.empty()) return nullptr;
    ValueDictionary attributes = defaultTextAttributes();
    // Set after the defaults so that it replaces the text colour they contain.
    attributes.set(NSForegroundColorAttributeName, placeholderColor_);
    return NSAttributedString::attributedStringWithString(placeholder_, attributes);
}

void UITextField::setAttributedPlaceholder(const NSAttributedStringRef& placeholder) {
    attributedPlaceholder_ = placeholder;
    // Keeps the plain string in step, because intrinsicContentSize measures placeholder_; null
    // empties both.
    placeholder_ = placeholder ? placeholder->string() : std::string();
    setNeedsDisplay();
}

void UITextField::setPlaceholderColor(UIColorRef color) {
    placeholderColor_ = color ? std::move(color) : UIColor::colorWithWhite(0.7, 1);
    setNeedsDisplay();
}

// The one source of styling for the stored text, the plain placeholder and the bullets of a secure
// field, so all of them share font and alignment.
ValueDictionary UITextField::defaultTextAttributes() const {
    auto style = alloc<NSMutableParagraphStyle>();
    style->setAlignment(alignment_);
    ValueDictionary attributes;
    attributes.set(NSFontAttributeName, font_);
    attributes.set(NSForegroundColorAttributeName, textColor_);
    attributes.set(NSParagraphStyleAttributeName, std::static_pointer_cast<NSParagraphStyle>(style));
    return attributes;
}

void UITextField::restyleText() {
    // Applies the current style to the whole stored text, overwriting font, colour and paragraph
    // style in any part that had its own. Empty storage has no characters to carry attributes and
    // is skipped.
    if (storage().length() > 0) storage().addAttributes(defaultTextAttributes(), NSMakeRange(0, storage().length()));
    setNeedsDisplay();
    invalidateIntrinsicContentSize();
}

void UITextField::setFont(UIFontRef font) {
    font_ = font ? std::move(font) : UIFont::systemFontOfSize(17);
    restyleText();
}

void UITextField::setTextColor(UIColorRef color) {
    textColor_ = color ? std::move(color) : UIColor::blackColor();
    restyleText();
}

void UITextField::setTextAlignment(NSTextAlignment alignment) {
    alignment_ = alignment;
    restyleText();
}

void UITextField::setBorderStyle(UITextBorderStyle style) {
    borderStyle_ = style;
    // The border style sets the padding, so the text rect and with it the scroll have to be worked
    // out again, not just the drawing.
    setNeedsLayout();
    setNeedsDisplay();
}

void UITextField::setBackground(std::shared_ptr<UIImage> image) {
    background_ = std::move(image);
    setNeedsDisplay();
}

void UITextField::setClearButtonMode(UITextFieldViewMode mode) {
    clearButtonMode_ = mode;
    setNeedsLayout();
}

void UITextField::replaceSideView(UIViewRef& slot, const UIViewRef& view) {
    // The old view may have been moved to another parent in the meantime; removing it then would
    // pull it out of there.
    if (slot && slot->superview().get() == this) slot->removeFromSuperview();
    slot = view;
    // The view is added whatever its mode says; the layout requested below decides whether it is
    // hidden.
    if (view) addSubview(view);
    setNeedsLayout();
}

void UITextField::setLeftView(const UIViewRef& view) { replaceSideView(leftView_, view); }

void UITextField::setLeftViewMode(UITextFieldViewMode mode) {
    leftViewMode_ = mode;
    setNeedsLayout();
}

void UITextField::setRightView(const UIViewRef& view) { replaceSideView(rightView_, view); }

void UITextField::setRightViewMode(UITextFieldViewMode mode) {
    rightViewMode_ = mode;
    setNeedsLayout();
}

void UITextField::setSecureTextEntry(bool on) {
    UITextInput::setSecureTextEntry(on);
    setNeedsDisplay();
}

// Two of the modes depend on editing_, which is why starting and ending editing both request a
// layout.
bool UITextField::viewModeShows(UITextFieldViewMode mode) const {
    switch (mode) {
        case UITextFieldViewModeNever: return false;
        case UITextFieldViewModeWhileEditing: return editing_;
        case UITextFieldViewModeUnlessEditing: return !editing_;
        case UITextFieldViewModeAlways: return true;
    }
    // Reached only by a value outside the enumeration, which shows nothing.
    return false;
}

bool UITextField::isClearButtonShown() const { return hasText() && viewModeShows(clearButtonMode_); }
bool UITextField::isLeftViewShown() const { return leftView_ && viewModeShows(leftViewMode_); }
bool UITextField::isRightViewShown() const { return rightView_ && viewModeShows(rightViewMode_); }

// Drawing and measuring go through this string, so a secure field's real characters do not reach
// the text layout.
std::string UITextField::displayedText() const {
    const std::string& whole = storage().string();
    if (!isSecureTextEntry()) return whole;
    // One bullet per composed character, counted in one pass: a huge paste stays linear.
    const NSUInteger count = platform::countOfComposedCharacterSequences(whole, NSMakeRange(0, storage().length()));
    static constexpr std::string_view kBullet = "\u2022";
    std::string bullets;
    bullets.reserve(count * kBullet.size());
    for (NSUInteger i = 0; i < count; ++i) bullets += kBullet;
    return bullets;
}

// ---- Rects --------------------------------------------------------------------------------------

CGRect UITextField::borderRectForBounds(const CGRect& bounds) const { return bounds; }

CGRect UITextField::leftViewRectForBounds(const CGRect& bounds) const {
    if (!leftView_) return CGRectZero;
    // Only the position is computed here and the size is the view's own, so layoutSubviews can
    // write the result back to the frame without resizing the view. A view 20 points high in a 40
    // point field gets y = 10.
    const CGSize s = leftView_->frame().size;
    return CGRectMake(CGRectGetMinX(bounds), CGRectGetMidY(bounds) - s.height / 2, s.width, s.height);
}

CGRect UITextField::rightViewRectForBounds(const CGRect& bounds) const {
    if (!rightView_) return CGRectZero;
    const CGSize s = rightView_->frame().size;
    return CGRectMake(CGRectGetMaxX(bounds) - s.width, CGRectGetMidY(bounds) - s.height / 2, s.width, s.height);
}

CGRect UITextField::clearButtonRectForBounds(const CGRect& bounds) const {
    // In a field 200 points wide the right edge is 195 and the button starts at 176. With a shown
    // right view 30 points wide, that view starts at 170, so the edge becomes 165 and the button
    // starts at 146.
    CGFloat right = CGRectGetMaxX(bounds) - kClearButtonMargin;
    if (isRightViewShown()) right = CGRectGetMinX(rightViewRectForBounds(bounds)) - kClearButtonMargin;
    return CGRectMake(right - kClearButtonSize, CGRectGetMidY(bounds) - kClearButtonSize / 2, kClearButtonSize,
                      kClearButtonSize);
}

// Narrows the bounds by the padding and by whatever views are shown now, so the result changes
// with editing_ and with the text becoming empty or not.
CGRect UITextField::contentRect(const CGRect& bounds) const {
    const CGFloat pad = horizontalPadding(borderStyle_);
    CGFloat left = CGRectGetMinX(bounds) + pad;
    CGFloat right = CGRectGetMaxX(bounds) - pad;
    // The padding and the side view are not added together: with a padding of 7 and a left view 30
    // points wide the text starts at 30, not 37.
    if (isLeftViewShown()) left = std::max(left, CGRectGetMaxX(leftViewRectForBounds(bounds)));
    if (isRightViewShown()) right = std::min(right, CGRectGetMinX(rightViewRectForBounds(bounds)));
    if (isClearButtonShown()) right = std::min(right, CGRectGetMinX(clearButtonRectForBounds(bounds)));
    // In a narrow field the two edges can cross; the width then stops at 0 instead of going
    // negative.
    return CGRectMake(left, CGRectGetMinY(bounds), std::max<CGFloat>(0, right - left), bounds.size.height);
}

// The placeholder and editing rects both come from this one, so a change here moves all three
// together.
CGRect UITextField::textRectForBounds(const CGRect& bounds) const { return contentRect(bounds); }
CGRect UITextField::placeholderRectForBounds(const CGRect& bounds) const { return textRectForBounds(bounds); }
CGRect UITextField::editingRectForBounds(const CGRect& bounds) const { return textRectForBounds(bounds); }

// ---- Views --------------------------------------------------------------------------------------

void UITextField::layoutSubviews() {
    UIControl::layoutSubviews();
    const CGRect b = bounds();
    if (leftView_) {
        // Hiding follows the mode, but the frame is set either way, so a view is already in place
        // when it is next shown.
        leftView_->setHidden(!isLeftViewShown());
        leftView_->setFrame(leftViewRectForBounds(b));
    }
    if (rightView_) {
        rightView_->setHidden(!isRightViewShown());
        rightView_->setFrame(rightViewRectForBounds(b));
    }
    if (clearButton_) {
        clearButton_->setHidden(!isClearButtonShown());
        clearButton_->setFrame(clearButtonRectForBounds(b));
        // Side views set later are added above the clear button and could cover it.
        bringSubviewToFront(clearButton_);
    }
    // The width available to the text depends on the bounds and the shown views, so the scroll is
    // checked again on each layout.
    updateTextScroll();
}

// Lays out one line and returns it with the point to draw it from. The layout is null for empty
// text, and callers must test for that before using it.
std::pair<platform::TextLayoutRef, CGPoint> UITextField::placedLayout(const NSAttributedString& text,
                                                                     const CGRect& rect, bool scrolled) const {
    if (text.length() == 0) return {nullptr, rect.origin};
    platform::TextLayoutOptions options;
    // A scrolled line is laid out at its full width and shifted left; limiting it to the rect
    // would cut off the part being scrolled to. Otherwise the width is needed for alignment and
    // truncation.
    if (!scrolled) options.width = rect.size.width;
    options.maximumNumberOfLines = 1;
    // A line that does not fit ends in an ellipsis at rest, but is plainly clipped while the user
    // edits it.
    options.lineBreakMode = editing_ ? NSLineBreakByClipping : NSLineBreakByTruncatingTail;
    auto layout = platform::textLayout(text, options);
    const CGFloat height = layout->size().height;
    const CGPoint origin = CGPointMake(rect.origin.x - (scrolled ? textScroll_ : 0),
                                       rect.origin.y + (rect.size.height - height) / 2);
    return {layout, origin};
}

// Chooses the same text, rect and scrolling as drawRect, so the rects reported from this layout
// match what is on screen.
std::pair<platform::TextLayoutRef, CGPoint> UITextField::shownTextLayout() const {
    const CGRect b = bounds();
    const CGRect rect = editing_ ? editingRectForBounds(b) : textRectForBounds(b);
    if (isSecureTextEntry()) {
        return placedLayout(NSAttributedString(displayedText(), defaultTextAttributes()), rect, editing_ && textOverflows_);
    }
    return placedLayout(storage(), rect, editing_ && textOverflows_);
}

// Translates an index in the stored text into one in the displayed text. For a letter with a
// combining accent followed by a plain letter, a secure field shows two bullets, and index 2 of
// the stored text becomes 1. Indexes past the end are clamped to the length.
NSUInteger UITextField::shownIndex(NSUInteger index) const {
    index = std::min<NSUInteger>(index, storage().length());
    if (!isSecureTextEntry()) return index;
    // One bullet (one unit) per composed character before the index.
    return platform::countOfComposedCharacterSequences(storage().string(), NSMakeRange(0, index));
}

CGRect UITextField::caretRectForPosition(const UITextPositionRef& position) const {
    // A null position counts as the start of the text.
    const NSUInteger index = position ? position->offset() : 0;
    const auto [layout, origin] = shownTextLayout();
    if (!layout) {
        // Empty: where the placeholder's caret is drawn.
        const CGRect rect = placeholderRectForBounds(bounds());
        const CGFloat height = font_->lineHeight();
        // The 1 is half the caret's width, so a centred caret straddles the middle; a right
        // aligned one is moved in by its full width to stay inside the rect.
        const CGFloat x = alignment_ == NSTextAlignmentCenter ? CGRectGetMidX(rect) - 1
                          : alignment_ == NSTextAlignmentRight ? CGRectGetMaxX(rect) - kCaretWidth
                                                               : rect.origin.x;
        return CGRectMake(x, rect.origin.y + (rect.size.height - height) / 2, kCaretWidth, height);
    }
    const CGRect caret = layout->caretRect(shownIndex(index));
    return CGRectMake(origin.x + caret.origin.x, origin.y + caret.origin.y, kCaretWidth, caret.size.height);
}

CGRect UITextField::firstRectForRange(const UITextRangeRef& range) const {
    // A null range has no place at all, whereas an empty or fully clamped one falls through to the
    // caret's rect.
    if (!range) return CGRectNull;
    const NSRange r = platform::clampedRange(range->range(), storage().length());
    const auto [layout, origin] = shownTextLayout();
    if (!layout || r.length == 0) return caretRectForPosition(alloc<UITextPosition>(r.location));
    const NSUInteger from = shownIndex(r.location);
    // Both ends are translated separately, since in a secure field the length in bullets can
    // differ from the length in the stored text.
    const auto rects = layout->rectsForRange(NSMakeRange(from, shownIndex(r.end()) - from));
    if (rects.empty()) return caretRectForPosition(alloc<UITextPosition>(r.location));
    return CGRectOffset(rects.front(), origin.x, origin.y);
}

// Returns the layout and origin it drew with, so that drawTextInRect can put the underline and
// caret exactly on the drawn text.
std::pair<platform::TextLayoutRef, CGPoint> UITextField::drawTextOrPlaceholder(const NSAttributedString& text,
                                                                              const CGRect& rect, bool scrolled) {
    auto c = UIGraphicsGetCurrentContext();
    if (!c || text.length() == 0) return {nullptr, rect.origin};
    const auto [layout, origin] = placedLayout(text, rect, scrolled);
    CGContextSaveGState(c);
    // Only a scrolled line is laid out wider than the rect, so only it needs clipping. The clip
    // ends with the restored state and does not affect the caret drawn afterwards.
    if (scrolled) CGContextClipToRect(c, rect);
    platform::drawTextLayout(c, layout, origin);
    CGContextRestoreGState(c);
    return {layout, origin};
}

// Has no width limit, so it gives the line's natural width. The scroll is computed from it and
// taps are looked up in it.
platform::TextLayoutRef UITextField::singleLineLayout() const {
    platform::TextLayoutOptions options;
    options.maximumNumberOfLines = 1;
    options.lineBreakMode = NSLineBreakByClipping;
    if (isSecureTextEntry()) return platform::textLayout(NSAttributedString(displayedText(), defaultTextAttributes()), options);
    return platform::textLayout(storage(), options);
}

void UITextField::updateTextScroll() {
    const CGRect rect = editingRectForBounds(bounds());
    // Cleared first, so both early returns leave the field marked as fitting, with a scroll of 0.
    textOverflows_ = false;
    if (!editing_ || !hasText()) {
        textScroll_ = 0;
        return;
    }
    auto layout = singleLineLayout();
    // Leaves room for the caret after the last character; text that fills the rect exactly already
    // counts as overflowing.
    const CGFloat width = layout->size().width + kCaretWidth;
    if (width <= rect.size.width) {
        textScroll_ = 0;
        return;
    }
    textOverflows_ = true;
    // The least movement that shows the caret (a secure field's caret is at its end).
    const CGFloat caret = layout->caretRect(isSecureTextEntry() ? layout->length() : selectedRange().location).origin.x;
    // With a rect 100 wide and text 150 wide, a caret at 150 gives 150 + 2 - 100 = 52. Moving the
    // caret back to 30 then makes the next line lower the scroll to 30, while a caret at 80 would
    // leave it at 52.
    if (caret + kCaretWidth - textScroll_ > rect.size.width) textScroll_ = caret + kCaretWidth - rect.size.width;
    if (caret < textScroll_) textScroll_ = caret;
    // After a deletion the old scroll can be too large: if the text shrinks to 120, the limit is
    // 122 - 100 = 22, which keeps the line's end at the right edge.
    textScroll_ = std::clamp<CGFloat>(textScroll_, 0, width - rect.size.width);
}

void UITextField::drawTextInRect(const CGRect& rect) {
    const bool secure = isSecureTextEntry();
    const auto [layout, origin] =
        drawTextOrPlaceholder(secure ? NSAttributedString(displayedText(), defaultTextAttributes()) : storage(), rect,
                              editing_ && textOverflows_);
    auto c = UIGraphicsGetCurrentContext();
    // At rest only the text is drawn; the underline and caret belong to editing.
    if (!editing_ || !layout || !c) return;
    // The composition is underlined in the text colour.
    if (auto marked = markedTextRange(); marked && !secure) {
        CGContextSetFillColorWithColor(c, textColor_->CGColor());
        for (const CGRect& r : layout->rectsForRange(marked->range())) {
            CGContextFillRect(c, CGRectMake(origin.x + r.origin.x, origin.y + CGRectGetMaxY(r) - 1, r.size.width, 1));
        }
    }
    // The caret, two points wide in the tint colour, where an empty selection is.
    const NSRange selection = selectedRange();
    if (selection.length > 0) return;
    // A secure field's caret is drawn at the end whatever the selection, matching the position
    // updateTextScroll scrolls to.
    const CGRect caret = layout->caretRect(secure ? layout->length() : selection.location);
    CGContextSetFillColorWithColor(c, tintColor()->CGColor());
    CGContextFillRect(c, CGRectMake(origin.x + caret.origin.x, origin.y + caret.origin.y, kCaretWidth, caret.size.height));
}

void UITextField::setSelectedRange(NSRange range) {
    UITextInput::setSelectedRange(range);
    // The caret may have moved out of the visible part, so the scroll is brought up to date before
    // the redraw that uses it.
    updateTextScroll();
    setNeedsDisplay();
}

void UITextField::drawPlaceholderInRect(const CGRect& rect) {
    if (auto placeholder = attributedPlaceholder()) drawTextOrPlaceholder(*placeholder, rect);
    // An empty field being edited shows its caret at the start.
    auto c = UIGraphicsGetCurrentContext();
    if (!editing_ || !c) return;
    const CGFloat height = font_->lineHeight();
    (void)height;
    CGContextSetFillColorWithColor(c, tintColor()->CGColor());
    // With no text there is no layout, so caretRectForPosition takes its empty branch and places
    // the caret by alignment.
    CGContextFillRect(c, caretRectForPosition(beginningOfDocument()));
}

void UITextField::drawRect(const CGRect& rect) {
    (void)rect;
    const CGRect b = bounds();
    auto c = UIGraphicsGetCurrentContext();
    // A background image takes the place of the border drawing altogether.
    if (background_) {
        background_->drawInRect(borderRectForBounds(b));
    } else if (c) {
        switch (borderStyle_) {
            case UITextBorderStyleNone: break;
            case UITextBorderStyleLine:
            case UITextBorderStyleBezel:
                CGContextSetStrokeColorWithColor(c, UIColor::colorWithWhite(borderStyle_ == UITextBorderStyleLine ? 0 : 0.5, 1)->CGColor());
                // A stroke is centred on its path, so the half point inset keeps the full 1 point
                // line inside the bounds.
                CGContextStrokeRectWithWidth(c, CGRectInset(b, 0.5, 0.5), 1);
                break;
            case UITextBorderStyleRoundedRect: {
                auto path = UIBezierPath::bezierPathWithRoundedRect(CGRectInset(b, 0.5, 0.5), 5);
                UIColor::whiteColor()->setFill();
                path->fill();
                UIColor::colorWithWhite(0.8, 1)->setStroke();
                path->stroke();
                break;
            }
        }
    }
    if (hasText()) {
        drawTextInRect(editing_ ? editingRectForBounds(b) : textRectForBounds(b));
    } else {
        drawPlaceholderInRect(placeholderRectForBounds(b));
    }
}

CGSize UITextField::intrinsicContentSize() const {
    // The placeholder sets the size only while there is no text, so the natural width can change
    // with the first character typed.
    const NSAttributedString shown(hasText() ? displayedText() : placeholder_, defaultTextAttributes());
    const CGSize textSize = shown.size();
    // Rounded up so the text is not truncated by a fraction of a point: a rounded field with text
    // 80.4 wide needs 81 + 14 = 95 points.
    CGFloat width = std::ceil(textSize.width) + 2 * horizontalPadding(borderStyle_);
    // Any mode but never counts, even if the view is hidden now, so the size stays the same when
    // editing starts or ends.
    if (leftView_ && leftViewMode_ != UITextFieldViewModeNever) width += leftView_->frame().size.width;
    if (rightView_ && rightViewMode_ != UITextFieldViewModeNever) width += rightView_->frame().size.width;
    CGFloat height = std::ceil(font_->lineHeight());
    // A line height of 18 gives 28 and is raised to 30; a line height of 24 gives 34.
    if (borderStyle_ == UITextBorderStyleRoundedRect) height = std::max<CGFloat>(30, height + 10);
    else if (borderStyle_ != UITextBorderStyleNone) height += 4;
    return CGSizeMake(width, height);
}

CGSize UITextField::sizeThatFits(CGSize size) const {
    (void)size;
    return intrinsicContentSize();
}

void UITextField::setEnabled(bool enabled) {
    UIControl::setEnabled(enabled);
    // This is an ordinary resignation, so the delegate is asked and may keep the disabled field
    // first responder.
    if (!enabled && isFirstResponder()) resignFirstResponder();
    setNeedsDisplay();
}

void UITextField::touchesEnded(const UITouchSet& touches, const UIEventRef& event) {
    // Actions sent by the base class may release the last outside reference, and the field is
    // still used afterwards.
    auto keep = self<UITextField>();
    // Read before the base class handles the end of the touch, while the tracking state still
    // describes it. Whether the field is enabled is checked afterwards, because an action may have
    // changed that.
    const bool inside = isTouchInside();
    UIControl::touchesEnded(touches, event);
    if (!inside || !isEnabled()) return;
    // The first tap only starts editing; it takes a further tap to move the caret.
    if (!isFirstResponder()) {
        becomeFirstResponder();
        return;
    }
    // A tap while editing puts the caret where the finger was.
    if (touches.empty() || isSecureTextEntry()) return;
    const CGRect textRect = editingRectForBounds(bounds());
    const CGPoint p = touches.front()->locationInView(self<UIView>());
    auto layout = singleLineLayout();
    const CGFloat top = textRect.origin.y + (textRect.size.height - layout->size().height) / 2;
    // Converts the touch to the layout's coordinates. With the text rect at x = 7 and a scroll of
    // 52, a touch at 27 is at 27 - 7 + 52 = 72 along the line.
    const NSUInteger index = layout->caretIndexAtPoint(CGPointMake(p.x - textRect.origin.x + textScroll_, p.y - top));
    if (index != NSNotFound) setSelectedRange(NSMakeRange(index, 0));
}

bool UITextField::canPerformAction(const SEL& action, const std::shared_ptr<NSObject>& sender) const {
    // The text input code answers for the edit actions it knows; an empty answer passes the
    // question on to UIControl.
    if (auto answer = canPerformEditAction(action.name())) return *answer;
    return UIControl::canPerformAction(action, sender);
}

// ---- Delegate -----------------------------------------------------------------------------------

void UITextField::setDelegate(const UITextFieldDelegateRef& delegate) {
    // With an interposer installed, delegate_ has to keep pointing at it, so the new delegate is
    // placed behind it instead.
    if (interposer_) {
        interposer_->setPassthroughDelegate(delegate);
    } else {
        delegate_ = delegate;
    }
}

void UITextField::setDelegateInterposer(const std::shared_ptr<UITextFieldDelegateInterposer>& interposer) {
    if (interposer == interposer_) return;
    if (interposer) {
        // The user's delegate is carried over, either from the previous interposer or from the
        // field itself, so installing one does not lose it.
        interposer->setPassthroughDelegate(interposer_ ? interposer_->passthroughDelegate() : delegate_.lock());
        // The field holds the interposer strongly, because delegate_ is a weak reference and would
        // not keep it alive.
        interposer_ = interposer;
        delegate_ = interposer;
    } else if (interposer_) {
        // Read before the reset, as the interposer may be destroyed by it.
        delegate_ = interposer_->passthroughDelegate();
        interposer_.reset();
    }
}

std::optional<bool> UITextField::askShouldChangeText(NSRange range, const std::string& replacement) {
    auto d = delegate();
    // No value means that nobody gave an answer, which the caller can tell apart from a refusal.
    if (!d) return std::nullopt;
    return d->textFieldShouldChangeCharactersInRangeReplacementString(self<UITextField>(), range, replacement);
}

void UITextField::reportTextChange(EditKind, bool) {
    // An action may drop the last reference to the field, which is still needed for the
    // notification.
    auto keep = self<UITextField>();
    sendActionsForControlEvents(UIControlEventEditingChanged);
    NSNotificationCenter::defaultCenter()->postNotificationName(UITextFieldTextDidChangeNotification, keep);
}

void UITextField::storageDidChange() {
    // Done at once and not left to the next layout, since the caret's rect may be asked for before
    // then.
    updateTextScroll();
    setNeedsDisplay();
    // The clear button depends on whether there is text, so typing the first character or deleting
    // the last one changes the layout.
    setNeedsLayout();
}

// ---- First responder ----------------------------------------------------------------------------

platform::HookList<UITextField&>& UITextField::willBecomeFirstResponderHooks() {
    // One list serves all fields. It is allocated on first use and not destroyed, so it stays
    // valid during program exit; the three lists below work the same way.
    static auto* hooks = new platform::HookList<UITextField&>();
    return *hooks;
}

platform::HookList<UITextField&, bool>& UITextField::didBecomeFirstResponderHooks() {
    static auto* hooks = new platform::HookList<UITextField&, bool>();
    return *hooks;
}

platform::HookList<UITextField&>& UITextField::willResignFirstResponderHooks() {
    static auto* hooks = new platform::HookList<UITextField&>();
    return *hooks;
}

platform::HookList<UITextField&, bool>& UITextField::didResignFirstResponderHooks() {
    static auto* hooks = new platform::HookList<UITextField&, bool>();
    return *hooks;
}

// Requires a window, so a field that has not been added to one cannot take the focus.
bool UITextField::canBecomeFirstResponder() const { return isEnabled() && window() != nullptr; }

bool UITextField::becomeFirstResponder() {
    // Asking again while focused succeeds without running the hooks or the delegate a second time.
    if (isFirstResponder()) return true;
    auto me = self<UITextField>();
    // Runs before it is known whether the field may take the focus. The matching hooks at the end
    // run on refusal too and receive the result, so the two come in pairs.
    willBecomeFirstResponderHooks().run(*this);
    bool result = false;
    if (canBecomeFirstResponder()) {
        auto d = delegate();
        // A delegate that gives no answer counts as agreeing.
        if (!d || d->textFieldShouldBeginEditing(me).value_or(true)) {
            result = takeFocusWithKeyboard([this] { return UIControl::becomeFirstResponder(); }, [this, &me] {
                // Set before anything is reported, so callbacks see a field that is already
                // editing.
                editing_ = true;
                updateTextScroll();
                if (clearsOnBeginEditing_ && hasText()) {
                    auto asked = delegate();
                    // Clearing comes before the begin reports, so their receivers see the emptied
                    // text. The delegate may refuse and keep it.
                    if (!asked || asked->textFieldShouldClear(me).value_or(true)) replaceAllText(NSAttributedString());
                }
                setNeedsLayout();
                setNeedsDisplay();
                // Looked up again, because the calls made since the first lookup may have replaced
                // the delegate.
                if (auto delegateNow = delegate()) delegateNow->textFieldDidBeginEditing(me);
                sendActionsForControlEvents(UIControlEventEditingDidBegin);
                NSNotificationCenter::defaultCenter()->postNotificationName(UITextFieldTextDidBeginEditingNotification,
                                                                            me);
            });
        }
    }
    didBecomeFirstResponderHooks().run(*this, result);
    return result;
}

bool UITextField::resignFirstResponder() {
    if (!isFirstResponder()) return UIControl::resignFirstResponder();
    auto me = self<UITextField>();
    willResignFirstResponderHooks().run(*this);
    bool result = true;
    auto d = delegate();
    // A forced resignation does not ask the delegate, so it cannot be refused.
    if (!platform::isResignationForced() && d && !d->textFieldShouldEndEditing(me).value_or(true)) {
        result = false;
    } else {
        UIControl::resignFirstResponder();
        editing_ = false;
        // With editing_ false this returns the scroll to 0, so the line is shown from its start
        // again.
        updateTextScroll();
        setNeedsLayout();
        setNeedsDisplay();
        if (auto delegateNow = delegate()) delegateNow->textFieldDidEndEditing(me);
        sendActionsForControlEvents(UIControlEventEditingDidEnd);
        NSNotificationCenter::defaultCenter()->postNotificationName(UITextFieldTextDidEndEditingNotification, me);
        // Comes after the end of editing has been reported to the delegate, the control targets
        // and the notification centre.
        gaveUpFocus();
    }
    didResignFirstResponderHooks().run(*this, result);
    return result;
}

void UITextField::reloadInputViews() { reloadKeyboardViews(); }

void UITextField::returnKeyPressed() {
    auto me = self<UITextField>();
    auto d = delegate();
    if (d && !d->textFieldShouldReturn(me).value_or(true)) return;
    // Read before the event is sent, since a handler may remove itself. Return ends editing only
    // if someone listens for this event; otherwise the keyboard stays.
    const bool listens = (allControlEvents() & UIControlEventEditingDidEndOnExit) != 0;
    sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
    // A handler may already have moved the focus elsewhere, so this is checked again.
    if (listens && isFirstResponder()) resignFirstResponder();
}

void UITextField::clearButtonTapped() {
    if (!isEnabled()) return;
    auto me = self<UITextField>();
    auto d = delegate();
    if (d && !d->textFieldShouldClear(me).value_or(true)) return;
    // Clearing a field at rest also starts editing it. If the focus is refused, the text stays as
    // it was.
    if (!isFirstResponder() && !becomeFirstResponder()) return;
    // Goes through the common edit path as a deletion of the whole text, with the caret left at 0.
    performEdit(EditKind::Clear, NSMakeRange(0, storage().length()), {}, std::nullopt, NSMakeRange(0, 0));
}
