#pragma once
// Multi-line, scrolling text input: a scroll view whose content is its text.
//
// The text lives in a text storage laid out by a layout manager into a text container as
// wide as the view minus textContainerInset (8 points above and below by default), with
// lineFragmentPadding (5) at both ends of every line. contentSize follows the text at once
// (an edit, a new font, inset or width): the view's width by the laid-out height plus the
// insets, an empty text counting one line, as sizeThatFits answers for the view's width.
// A change made to the text container itself (its lineFragmentPadding) shows in contentSize
// at the next layout pass.
// The text is drawn in content coordinates, so the content offset (the bounds origin) moves
// it; taps are found in content coordinates too.
//
// Scrolling: the user drags the text as in any scroll view while it is taller than the view.
// With scrolling enabled, beginning to edit (other than by a tap, which puts the caret under
// the finger), and while editing every user edit and caret move, scroll the least that shows
// the caret's line (after a change, before textViewDidChange: hears of it). When the
// view is resized or the text shrinks, the offset is brought back within the content at the
// next layout (unless a finger or a deceleration is moving it), and a view resized while
// editing shows the caret again. With scrolling disabled the view's intrinsic height is its
// fitted height, so constraints can grow the view with its text.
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
#include "platform/uikit/scroll/UIScrollView.h"

class NSURL;
class NSTextStorage;
class NSTextContainer;
class NSLayoutManager;
class UITextView;
using UITextViewRef = std::shared_ptr<UITextView>;

inline constexpr const char* UITextViewTextDidBeginEditingNotification = "UITextViewTextDidBeginEditingNotification";
inline constexpr const char* UITextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";
inline constexpr const char* UITextViewTextDidEndEditingNotification = "UITextViewTextDidEndEditingNotification";

// Also a scroll view delegate: it hears the text view's scrolling.
class UITextViewDelegate : public UIScrollViewDelegate {
public:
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

class UITextView : public UIScrollView, public UITextInput {
public:
    UITextView();
    ~UITextView() override;
    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;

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

    // ---- Scrolling (contentSize, contentOffset and scrollEnabled: see UIScrollView.h) ----
    // Scrolls the least that shows the range's lines with the insets around them (no
    // animation); also with scrolling disabled.
    void scrollRangeToVisible(NSRange range);
    // The given width by the laid-out height plus the insets (rounded up); an empty text
    // counts one line.
    CGSize sizeThatFits(CGSize size) const override;
    // With scrolling disabled: no intrinsic width, the fitted height for the current width.
    CGSize intrinsicContentSize() const override;
    void setScrollEnabled(bool on) override;
    // Geometry of UITextInput.h, in content coordinates.
    CGRect caretRectForPosition(const UITextPositionRef& position) const override;
    CGRect firstRectForRange(const UITextRangeRef& range) const override;

    // ---- Editing ----
    // The scroll view's delegate when it is a text view delegate.
    UITextViewDelegateRef delegate() const;
    // Also the scroll view's delegate.
    void setDelegate(const UITextViewDelegateRef& delegate);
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

    void setFrame(const CGRect& frame) override;
    void setBounds(const CGRect& bounds) override;
    void layoutSubviews() override;
    // The text decides the content size, not constraints on subviews.
    void contentSizeFromLayout(std::optional<CGFloat> width, std::optional<CGFloat> height) override;
    void drawRect(const CGRect& rect) override;
    // A caret move redraws the view (the caret and the composition are drawn with the text).
    void setSelectedRange(NSRange range) override;
    void touchesEnded(const UITouchSet& touches, const UIEventRef& event) override;

    // ---- Text input protocol ----
    UIResponder& inputResponder() override { return *this; }
    // The standard edit commands answer by UITextInput.h's rules.
    bool canPerformAction(const SEL& action, const std::shared_ptr<NSObject>& sender) const override;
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
    // Height of the laid-out text plus the insets for the container's current width.
    CGFloat contentHeight() const;
    void updateContentSize();
    // While editing and scrollable: the caret's line into view.
    void scrollCaretToVisible();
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
    bool editable_ = true;
    bool selectable_ = true;
    CGSize laidOutSize_{};
    bool editing_ = false;
    bool tapping_ = false;
};
