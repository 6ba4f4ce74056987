#pragma once
// A multi-line text input that grows with its text between a minimum and a maximum number of
// lines (1 and 3 by default), as chat and comment bars use it.
//
//     auto input = alloc<GrowingTextView>();
//     input->initWithFrame(CGRectMake(50, 8, 260, 36));
//     input->setMinNumberOfLines(1);
//     input->setMaxNumberOfLines(3);
//     input->setDelegate(self<Screen>());
//
// The inner UITextView (internalTextView) is inset in the view by contentInset and never
// scrolls while its text fits below the maximum. The view's height is the inner view's fitted
// height clamped to the heights of the minimum and maximum line counts, plus the top and bottom
// content insets; past the maximum the inner view scrolls. Before the height changes the
// delegate hears the old and the new height (and may move things to make room), after it
// the new one. The placeholder shows while the text is empty.
//
// Every change of the text (typed, pasted, by setText) refits the height and then tells the
// delegate that the text changed. Typed edits first ask the delegate, which can read the
// composition (hasMarkedText) while deciding; the return key arrives as the text "\n", so a
// delegate that answers NO to it keeps line breaks out.

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/UIGeometry.h"
#include "platform/uikit/text/UITextView.h"
#include "platform/uikit/view/UIView.h"

class GrowingTextView;
class UILabel;

class GrowingTextViewDelegate {
public:
    virtual ~GrowingTextViewDelegate() = default;
    virtual std::optional<bool> growingTextViewShouldChangeTextInRangeReplacementText(
        const std::shared_ptr<GrowingTextView>& view, NSRange range, const std::string& text) {
        (void)view, (void)range, (void)text;
        return std::nullopt;
    }
    virtual void growingTextViewDidChange(const std::shared_ptr<GrowingTextView>& view) { (void)view; }
    virtual void growingTextViewWillChangeHeightFromTo(const std::shared_ptr<GrowingTextView>& view, CGFloat oldHeight,
                                                       CGFloat newHeight) {
        (void)view, (void)oldHeight, (void)newHeight;
    }
    virtual void growingTextViewDidChangeHeight(const std::shared_ptr<GrowingTextView>& view, CGFloat height) {
        (void)view, (void)height;
    }
    virtual void growingTextViewDidBeginEditing(const std::shared_ptr<GrowingTextView>& view) { (void)view; }
    virtual void growingTextViewDidEndEditing(const std::shared_ptr<GrowingTextView>& view) { (void)view; }
};

class GrowingTextView : public UIView, public UITextViewDelegate {
public:
    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;

    const std::shared_ptr<UITextView>& internalTextView() const { return textView_; }

    int minNumberOfLines() const { return minLines_; }
    void setMinNumberOfLines(int lines);
    int maxNumberOfLines() const { return maxLines_; }
    void setMaxNumberOfLines(int lines);
    // Heights of the inner view for the two line counts (text insets included).
    CGFloat minHeight() const { return minHeight_; }
    CGFloat maxHeight() const { return maxHeight_; }

    // The inner view's place inside the view.
    UIEdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(const UIEdgeInsets& inset);

    std::string text() const { return textView_->text(); }
    // Refits and tells the delegate, as a typed change does.
    void setText(const std::string& text);
    bool hasText() const { return textView_->hasText(); }
    bool hasMarkedText() const { return textView_->markedTextRange() != nullptr; }

    UIFontRef font() const { return textView_->font(); }
    void setFont(UIFontRef font);
    UIReturnKeyType returnKeyType() const { return textView_->returnKeyType(); }
    void setReturnKeyType(UIReturnKeyType type) { textView_->setReturnKeyType(type); }

    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(const std::string& text);
    const std::shared_ptr<UILabel>& placeholderLabel() const { return placeholderLabel_; }
    bool isPlaceholderShown() const;

    std::shared_ptr<GrowingTextViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<GrowingTextViewDelegate>& delegate) { delegate_ = delegate; }

    // Whether the inner view has the keyboard.
    bool isInputFirstResponder() const { return textView_->isFirstResponder(); }
    bool becomeFirstResponder() override { return textView_->becomeFirstResponder(); }
    bool resignFirstResponder() override { return textView_->resignFirstResponder(); }

    // Fits the height to the text now (a new width, font or line count).
    void refreshHeight();
    void layoutSubviews() override;

    // The inner view's delegate.
    std::optional<bool> textViewShouldChangeTextInRangeReplacementText(const UITextViewRef& textView, NSRange range,
                                                                      const std::string& text) override;
    void textViewDidChange(const UITextViewRef& textView) override;
    void textViewDidBeginEditing(const UITextViewRef& textView) override;
    void textViewDidEndEditing(const UITextViewRef& textView) override;

private:
    void build();
    // The inner view's fitted height for this many lines of text.
    CGFloat heightOfLines(int lines) const;
    void updateLineHeights();
    void placeInnerViews();
    void updatePlaceholder();

    std::shared_ptr<UITextView> textView_;
    std::shared_ptr<UILabel> placeholderLabel_;
    std::string placeholder_;
    UIEdgeInsets contentInset_{0, 0, 0, 0};
    int minLines_ = 1;
    int maxLines_ = 3;
    CGFloat minHeight_ = 0;
    CGFloat maxHeight_ = 0;
    std::weak_ptr<GrowingTextViewDelegate> delegate_;
};
