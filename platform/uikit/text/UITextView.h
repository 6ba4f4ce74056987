#pragma once
// Multi-line, scrolling text input.
//
// The text lives in a text storage laid out by a layout manager into a text container as
// wide as the view minus textContainerInset (8 points above and below by default), with
// lineFragmentPadding (5) at both ends of every line. contentSize is the view's width by the
// laid-out height plus the insets; contentOffset is the visible part's origin (the bounds
// origin), moved by scrollRangeToVisible. (Until the scroll view class is part of the layer,
// the text view keeps these scroll members itself; scrollEnabled only records the flag.)
//
// Editing works as in UITextField.h with the text view's delegate questions and
// notifications: textViewShouldBeginEditing: / textViewDidBeginEditing: and
// UITextViewTextDidBeginEditingNotification, the end counterparts, and the edit pipeline of
// UITextInput.h with textView:shouldChangeTextInRange:replacementText:, then
// textViewDidChangeSelection: (when the selection moved), textViewDidChange:, then
// UITextViewTextDidChangeNotification. The return key arrives as the text "\n".
//
// A tap on a character carrying a link attribute (selectable view) asks
// textView:shouldInteractWithURL:inRange: (no answer: YES); YES opens the URL through the
// application, NO opens nothing. Otherwise a tap on an editable view starts editing and puts
// the caret at the tap.

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGeometry.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/NSParagraphStyle.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/text/UITextInput.h"
#include "platform/uikit/view/UIView.h"

class NSURL;
class NSTextStorage;
class NSTextContainer;
class NSLayoutManager;
class UITextView;
using UITextViewRef = std::shared_ptr<UITextView>;

inline constexpr const char* UITextViewTextDidBeginEditingNotification = "UITextViewTextDidBeginEditingNotification";
inline constexpr const char* UITextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";
inline constexpr const char* UITextViewTextDidEndEditingNotification = "UITextViewTextDidEndEditingNotification";

class UITextViewDelegate {
public:
    virtual ~UITextViewDelegate() = default;
    virtual std::optional<bool> textViewShouldBeginEditing(const UITextViewRef&) { return std::nullopt; }
    virtual void textViewDidBeginEditing(const UITextViewRef&) {}
    virtual std::optional<bool> textViewShouldEndEditing(const UITextViewRef&) { return std::nullopt; }
    virtual void textViewDidEndEditing(const UITextViewRef&) {}
    virtual std::optional<bool> textViewShouldChangeTextInRangeReplacementText(const UITextViewRef&, NSRange range,
                                                                              const std::string& text) {
        (void)range, (void)text;
        return std::nullopt;
    }
    virtual void textViewDidChange(const UITextViewRef&) {}
    virtual void textViewDidChangeSelection(const UITextViewRef&) {}
    virtual std::optional<bool> textViewShouldInteractWithURLInRange(const UITextViewRef&,
                                                                    const std::shared_ptr<NSURL>& url, NSRange range) {
        (void)url, (void)range;
        return std::nullopt;
    }
};
using UITextViewDelegateRef = std::shared_ptr<UITextViewDelegate>;

class UITextView : public UIView, public UITextInput {
public:
    UITextView();
    ~UITextView() override;
    void initWithFrame(const CGRect& frame) override;

    // ---- Text (text and attributedText: see UITextInput.h) ----
    // System font 12 by default.
    UIFontRef font() const { return font_; }
    void setFont(UIFontRef font);
    UIColorRef textColor() const { return textColor_; }
    void setTextColor(UIColorRef color);
    NSTextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(NSTextAlignment alignment);
    // What typed text gets; reset from font, colour and alignment when those are set.
    const ValueDictionary& typingAttributes() const { return typingAttributes_; }
    void setTypingAttributes(const ValueDictionary& attributes) { typingAttributes_ = attributes; }
    // The look of link runs (recorded for drawing).
    const ValueDictionary& linkTextAttributes() const { return linkTextAttributes_; }
    void setLinkTextAttributes(const ValueDictionary& attributes);

    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool selectable) { selectable_ = selectable; }
    bool isEditing() const { return editing_; }

    // ---- Text system ----
    UIEdgeInsets textContainerInset() const { return textContainerInset_; }
    void setTextContainerInset(const UIEdgeInsets& inset);
    const std::shared_ptr<NSTextContainer>& textContainer() const { return container_; }
    const std::shared_ptr<NSLayoutManager>& layoutManager() const { return layoutManager_; }
    const std::shared_ptr<NSTextStorage>& textStorage() const { return textStorage_; }

    // ---- Scrolling ----
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on) { scrollEnabled_ = on; }
    CGSize contentSize() const;
    CGPoint contentOffset() const { return bounds().origin; }
    void setContentOffset(CGPoint offset);
    void setContentOffset(CGPoint offset, bool animated);
    // Scrolls the least that shows the range's lines.
    void scrollRangeToVisible(NSRange range);
    // The given width by the laid-out height plus the insets (rounded up).
    CGSize sizeThatFits(CGSize size) const override;

    // ---- Editing ----
    UITextViewDelegateRef delegate() const { return delegate_.lock(); }
    void setDelegate(const UITextViewDelegateRef& delegate) { delegate_ = delegate; }
    UIViewRef inputView() const override { return inputView_; }
    void setInputView(const UIViewRef& view) { inputView_ = view; }
    UIViewRef inputAccessoryView() const override { return inputAccessoryView_; }
    void setInputAccessoryView(const UIViewRef& view) { inputAccessoryView_ = view; }
    void reloadInputViews() override;
    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // A tap at a point of the view (the touch handling and the driver come here).
    void tapAtPoint(CGPoint point);

    void layoutSubviews() override;
    void drawRect(const CGRect& rect) override;
    // A caret move redraws the view (the caret and the composition are drawn with the text).
    void setSelectedRange(NSRange range) override;
    void touchesEnded(const UITouchSet& touches, const UIEventRef& event) override;

    // ---- Text input protocol ----
    UIResponder& inputResponder() override { return *this; }
    void returnKeyPressed() override { insertText("\n"); }
    bool acceptsKeyboardEdits() const override { return editable_; }
    // The character index under a point of the view; NSNotFound without text.
    NSUInteger characterIndexAtPoint(CGPoint point) const;

protected:
    std::optional<bool> askShouldChangeText(NSRange range, const std::string& replacement) override;
    void reportTextChange(EditKind kind, bool selectionChanged) override;
    void reportSelectionChange() override;
    ValueDictionary typingAttributesForEdit() const override { return typingAttributes_; }
    void storageDidChange() override;

private:
    // While editing: the composition underlined and the caret where an empty selection is.
    void drawEditingMarks(CGPoint origin);
    void resetTypingAttributes();
    void restyleText(const std::string& key, const Value& value);
    void updateContainerSize() const;
    std::shared_ptr<NSURL> linkAt(NSUInteger index, NSRange* range) const;

    std::shared_ptr<NSTextStorage> textStorage_;
    std::shared_ptr<NSLayoutManager> layoutManager_;
    std::shared_ptr<NSTextContainer> container_;
    UIFontRef font_;
    UIColorRef textColor_;
    NSTextAlignment alignment_ = NSTextAlignmentLeft;
    ValueDictionary typingAttributes_;
    ValueDictionary linkTextAttributes_;
    UIEdgeInsets textContainerInset_{8, 0, 8, 0};
    UIViewRef inputView_;
    UIViewRef inputAccessoryView_;
    std::weak_ptr<UITextViewDelegate> delegate_;
    bool editable_ = true;
    bool selectable_ = true;
    bool editing_ = false;
    bool scrollEnabled_ = true;
};
