#pragma once
// A cell (from its nib "KLTextViewTableViewCell") with a text box of at most 500 UTF-16 units:
// a placeholder over the box while it is empty and not being edited, a counter of the units
// typed beside the fixed limit label, and the return key closing the keyboard instead of
// breaking the line. A longer text (a paste) is cut at the last whole character at or before
// the limit once no input-method composition is open, so an emoji or a flag is never split.

#include <memory>

#include "platform/uikit/table/UITableViewCell.h"
#include "platform/uikit/text/UITextView.h"

class UILabel;

class TextViewCellDelegate {
public:
    virtual ~TextViewCellDelegate() = default;
    virtual void textViewDidChange(const UITextViewRef& textView) = 0;
};

class KLTextViewTableViewCell : public UITableViewCell, public UITextViewDelegate {
public:
    // The nib that lays it out.
    static constexpr const char* kNibName = "KLTextViewTableViewCell";
    static constexpr NSUInteger kMaxLength = 500;

    // The cell becomes its text box's delegate (the base loading is not run).
    void awakeFromNib() override;

    void textViewDidBeginEditing(const UITextViewRef& textView) override;
    void textViewDidEndEditing(const UITextViewRef& textView) override;
    std::optional<bool> textViewShouldChangeTextInRangeReplacementText(const UITextViewRef& textView, NSRange range,
                                                                      const std::string& text) override;
    void textViewDidChange(const UITextViewRef& textView) override;

    // Outlets.
    UIViewRef view() const { return view_.lock(); }
    UITextViewRef textView() const { return textView_.lock(); }
    std::shared_ptr<UILabel> textViewPlaceholder() const { return textViewPlaceholder_.lock(); }
    std::shared_ptr<UILabel> currentNumLabel() const { return currentNumLabel_.lock(); }
    std::shared_ptr<UILabel> maxNumLabel() const { return maxNumLabel_.lock(); }
    void setView(const UIViewRef& view) { view_ = view; }
    void setTextView(const UITextViewRef& textView) { textView_ = textView; }
    void setTextViewPlaceholder(const std::shared_ptr<UILabel>& label) { textViewPlaceholder_ = label; }
    void setCurrentNumLabel(const std::shared_ptr<UILabel>& label) { currentNumLabel_ = label; }
    void setMaxNumLabel(const std::shared_ptr<UILabel>& label) { maxNumLabel_ = label; }

    std::shared_ptr<TextViewCellDelegate> textViewCellDelegate() const { return textViewCellDelegate_.lock(); }
    void setTextViewCellDelegate(const std::shared_ptr<TextViewCellDelegate>& delegate) {
        textViewCellDelegate_ = delegate;
    }

private:
    std::weak_ptr<UIView> view_;
    std::weak_ptr<UITextView> textView_;
    std::weak_ptr<UILabel> textViewPlaceholder_;
    std::weak_ptr<UILabel> currentNumLabel_;
    std::weak_ptr<UILabel> maxNumLabel_;
    std::weak_ptr<TextViewCellDelegate> textViewCellDelegate_;
};
