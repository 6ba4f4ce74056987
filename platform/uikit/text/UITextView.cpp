#include "platform/uikit/text/UITextView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/text/NSLayoutManager.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/NSTextContainer.h"
#include "platform/graphics/text/NSTextStorage.h"
#include "platform/graphics/text/TextLayout.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/events/UITouch.h"

KELO_CLASS(UITextView) {
    cls.property("text", &Self::text, &Self::setText);
}

UITextView::UITextView()
    : textStorage_(alloc<NSTextStorage>()),
      layoutManager_(alloc<NSLayoutManager>()),
      container_(alloc<NSTextContainer>()),
      font_(UIFont::systemFontOfSize(12)),
      textColor_(UIColor::blackColor()) {
    textStorage_->addLayoutManager(layoutManager_);
    layoutManager_->addTextContainer(container_);
    setStorage(textStorage_);
    resetTypingAttributes();
    linkTextAttributes_.set(NSForegroundColorAttributeName, UIColor::colorWithRed(0, 122.0 / 255, 1, 1));
}

UITextView::~UITextView() = default;

void UITextView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setClipsToBounds(true);
    setBackgroundColor(UIColor::whiteColor());
    updateContainerSize();
}

// ---- Text ---------------------------------------------------------------------------------------

void UITextView::resetTypingAttributes() {
    auto style = alloc<NSMutableParagraphStyle>();
    style->setAlignment(alignment_);
    typingAttributes_ = ValueDictionary();
    typingAttributes_.set(NSFontAttributeName, font_);
    typingAttributes_.set(NSForegroundColorAttributeName, textColor_);
    typingAttributes_.set(NSParagraphStyleAttributeName, std::static_pointer_cast<NSParagraphStyle>(style));
}

void UITextView::restyleText(const std::string& key, const Value& value) {
    resetTypingAttributes();
    if (textStorage_->length() > 0) textStorage_->addAttribute(key, value, NSMakeRange(0, textStorage_->length()));
    storageDidChange();
}

void UITextView::setFont(UIFontRef font) {
    font_ = font ? std::move(font) : UIFont::systemFontOfSize(12);
    restyleText(NSFontAttributeName, font_);
}

void UITextView::setTextColor(UIColorRef color) {
    textColor_ = color ? std::move(color) : UIColor::blackColor();
    restyleText(NSForegroundColorAttributeName, textColor_);
}

void UITextView::setTextAlignment(NSTextAlignment alignment) {
    alignment_ = alignment;
    resetTypingAttributes();
    restyleText(NSParagraphStyleAttributeName, typingAttributes_[NSParagraphStyleAttributeName]);
}

void UITextView::setLinkTextAttributes(const ValueDictionary& attributes) {
    linkTextAttributes_ = attributes;
    setNeedsDisplay();
}

void UITextView::setEditable(bool editable) {
    editable_ = editable;
    if (!editable && isFirstResponder()) resignFirstResponder();
}

// ---- Text system and scrolling ------------------------------------------------------------------

void UITextView::setTextContainerInset(const UIEdgeInsets& inset) {
    textContainerInset_ = inset;
    updateContainerSize();
    storageDidChange();
}

void UITextView::updateContainerSize() const {
    const CGFloat width = bounds().size.width - textContainerInset_.left - textContainerInset_.right;
    const CGSize wanted = CGSizeMake(std::max<CGFloat>(width, 1), 1e7);
    if (container_->size().width != wanted.width) container_->setSize(wanted);
}

CGSize UITextView::contentSize() const {
    updateContainerSize();
    const CGRect used = layoutManager_->usedRectForTextContainer(container_);
    return CGSizeMake(bounds().size.width,
                      std::ceil(used.size.height) + textContainerInset_.top + textContainerInset_.bottom);
}

void UITextView::setContentOffset(CGPoint offset) {
    CGRect b = bounds();
    b.origin = offset;
    setBounds(b);
}

void UITextView::setContentOffset(CGPoint offset, bool animated) {
    if (!animated) {
        setContentOffset(offset);
        return;
    }
    auto me = self<UITextView>();
    UIView::animateWithDuration(0.3, [me, offset] { me->setContentOffset(offset); });
}

void UITextView::scrollRangeToVisible(NSRange range) {
    updateContainerSize();
    const NSRange glyphs = layoutManager_->glyphRangeForCharacterRange(range, nullptr);
    CGRect r;
    if (glyphs.length == 0) {
        const CGPoint caret = layoutManager_->locationForGlyphAtIndex(glyphs.location);
        r = CGRectMake(caret.x, caret.y, 1, font_->lineHeight());
    } else {
        r = layoutManager_->boundingRectForGlyphRange(glyphs, container_);
    }
    // The lines with the insets around them: the first line shows with the top inset, the last
    // with the bottom one.
    const CGFloat top = r.origin.y;
    const CGFloat bottom = CGRectGetMaxY(r) + textContainerInset_.top + textContainerInset_.bottom;
    CGPoint offset = contentOffset();
    const CGFloat visible = bounds().size.height;
    if (top < offset.y) offset.y = top;
    else if (bottom > offset.y + visible) offset.y = bottom - visible;
    const CGFloat maxOffset = std::max<CGFloat>(0, contentSize().height - visible);
    offset.y = std::clamp<CGFloat>(offset.y, 0, maxOffset);
    setContentOffset(offset);
}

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
    UIView::layoutSubviews();
    updateContainerSize();
}

void UITextView::drawRect(const CGRect& rect) {
    (void)rect;
    updateContainerSize();
    const NSUInteger length = textStorage_->length();
    const CGPoint origin = CGPointMake(textContainerInset_.left, textContainerInset_.top);
    drawEditingMarks(origin);
    if (length == 0) return;
    std::vector<NSRange> links;
    textStorage_->enumerateAttribute(NSLinkAttributeName, NSMakeRange(0, length),
                                     static_cast<NSAttributedStringEnumerationOptions>(0),
                                     [&](const Value& value, NSRange range, bool&) {
                                         if (!value.isNil()) links.push_back(range);
                                     });
    if (links.empty() || linkTextAttributes_.empty()) {
        const NSRange glyphs = layoutManager_->glyphRangeForTextContainer(container_);
        layoutManager_->drawBackgroundForGlyphRange(glyphs, origin);
        layoutManager_->drawGlyphsForGlyphRange(glyphs, origin);
        return;
    }
    // Links show in the link look over their own attributes.
    auto context = UIGraphicsGetCurrentContext();
    if (!context) return;
    auto styled = textStorage_->mutableCopy();
    for (const NSRange& range : links) styled->addAttributes(linkTextAttributes_, range);
    platform::TextLayoutOptions options;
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
        const NSRange glyphs = layoutManager_->glyphRangeForCharacterRange(marked->range(), nullptr);
        CGContextSetFillColorWithColor(c, textColor_->CGColor());
        layoutManager_->enumerateLineFragmentsForGlyphRange(
            glyphs, [&](CGRect line, CGRect used, const NSTextContainerRef&, NSRange lineGlyphs, bool&) {
                const NSUInteger from = std::max(glyphs.location, lineGlyphs.location);
                const NSUInteger to = std::min(glyphs.end(), lineGlyphs.end());
                if (to <= from) return;
                const CGFloat x0 = layoutManager_->locationForGlyphAtIndex(from).x;
                const CGFloat x1 = to < lineGlyphs.end() ? layoutManager_->locationForGlyphAtIndex(to).x : CGRectGetMaxX(used);
                CGContextFillRect(c, CGRectMake(origin.x + x0, origin.y + CGRectGetMaxY(line) - 1, x1 - x0, 1));
            });
    }
    const NSRange selection = selectedRange();
    if (selection.length > 0) return;
    CGPoint at = CGPointZero;
    CGFloat height = font_->lineHeight();
    if (glyphCount > 0) {
        const NSUInteger glyph = layoutManager_->glyphIndexForCharacterAtIndex(selection.location);
        at = layoutManager_->locationForGlyphAtIndex(glyph);
        height = layoutManager_->lineFragmentRectForGlyphAtIndex(std::min(glyph, glyphCount - 1), nullptr).size.height;
    }
    CGContextSetFillColorWithColor(c, tintColor()->CGColor());
    CGContextFillRect(c, CGRectMake(origin.x + at.x, origin.y + at.y, 2, height));
}

void UITextView::setSelectedRange(NSRange range) {
    UITextInput::setSelectedRange(range);
    setNeedsDisplay();
}

void UITextView::storageDidChange() {
    setNeedsDisplay();
    setNeedsLayout();
}

// ---- Taps ---------------------------------------------------------------------------------------

NSUInteger UITextView::characterIndexAtPoint(CGPoint point) const {
    if (textStorage_->length() == 0) return NSNotFound;
    updateContainerSize();
    const CGPoint inContainer = CGPointMake(point.x - textContainerInset_.left, point.y - textContainerInset_.top);
    return layoutManager_->characterIndexForPoint(inContainer, container_);
}

std::shared_ptr<NSURL> UITextView::linkAt(NSUInteger index, NSRange* range) const {
    if (index == NSNotFound || index >= textStorage_->length()) return nullptr;
    const Value link = textStorage_->attributeAtIndex(NSLinkAttributeName, index, range);
    if (auto url = link.object<NSURL>()) return url;
    if (const std::string* text = link.string()) return NSURL::URLWithString(*text);
    return nullptr;
}

void UITextView::tapAtPoint(CGPoint point) {
    auto me = self<UITextView>();
    if (selectable_) {
        NSRange range{NSNotFound, 0};
        if (auto url = linkAt(characterIndexAtPoint(point), &range)) {
            auto d = delegate();
            if (!d || d->textViewShouldInteractWithURLInRange(me, url, range).value_or(true)) {
                UIApplication::sharedApplication()->openURL(url);
            }
            return;
        }
    }
    if (!editable_) return;
    if (!isFirstResponder() && !becomeFirstResponder()) return;
    updateContainerSize();
    const CGPoint inContainer = CGPointMake(point.x - textContainerInset_.left, point.y - textContainerInset_.top);
    if (auto layout = layoutManager_->layout()) {
        const NSUInteger index = layout->caretIndexAtPoint(inContainer);
        if (index != NSNotFound) setSelectedRange(NSMakeRange(index, 0));
    }
}

void UITextView::touchesEnded(const UITouchSet& touches, const UIEventRef& event) {
    if (touches.empty()) return UIView::touchesEnded(touches, event);
    const CGPoint p = touches.front()->locationInView(self<UIView>());
    if (CGRectContainsPoint(bounds(), p)) tapAtPoint(p);
}

// ---- Editing ------------------------------------------------------------------------------------

std::optional<bool> UITextView::askShouldChangeText(NSRange range, const std::string& replacement) {
    auto d = delegate();
    if (!d) return std::nullopt;
    return d->textViewShouldChangeTextInRangeReplacementText(self<UITextView>(), range, replacement);
}

void UITextView::reportTextChange(EditKind, bool selectionChanged) {
    auto me = self<UITextView>();
    if (selectionChanged) {
        if (auto d = delegate()) d->textViewDidChangeSelection(me);
    }
    if (auto d = delegate()) d->textViewDidChange(me);
    NSNotificationCenter::defaultCenter()->postNotificationName(UITextViewTextDidChangeNotification, me);
}

void UITextView::reportSelectionChange() {
    if (auto d = delegate()) d->textViewDidChangeSelection(self<UITextView>());
}

void UITextView::reloadInputViews() { reloadKeyboardViews(); }

bool UITextView::canBecomeFirstResponder() const { return editable_ && window() != nullptr; }

bool UITextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    auto me = self<UITextView>();
    auto d = delegate();
    if (d && !d->textViewShouldBeginEditing(me).value_or(true)) return false;
    return takeFocusWithKeyboard([this] { return UIView::becomeFirstResponder(); }, [this, &me] {
        editing_ = true;
        setNeedsDisplay();
        if (auto delegateNow = delegate()) delegateNow->textViewDidBeginEditing(me);
        NSNotificationCenter::defaultCenter()->postNotificationName(UITextViewTextDidBeginEditingNotification, me);
    });
}

bool UITextView::resignFirstResponder() {
    if (!isFirstResponder()) return UIView::resignFirstResponder();
    auto me = self<UITextView>();
    auto d = delegate();
    if (!platform::isResignationForced() && d && !d->textViewShouldEndEditing(me).value_or(true)) return false;
    UIView::resignFirstResponder();
    editing_ = false;
    setNeedsDisplay();
    if (auto delegateNow = delegate()) delegateNow->textViewDidEndEditing(me);
    NSNotificationCenter::defaultCenter()->postNotificationName(UITextViewTextDidEndEditingNotification, me);
    gaveUpFocus();
    return true;
}
