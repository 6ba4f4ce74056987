#pragma once
// The free-text box of the cancellation's "其他" row (view file "KLCancelTrip"): a placeholder
// hidden while editing or while it holds text, the length beside it, at most 40 characters
// (a longer text is cut and the keyboard closes, never in the middle of a composition), and the
// return key closing the keyboard instead of breaking the line.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/text/UITextView.h"
#include "platform/uikit/view/UIView.h"

class UILabel;

class KLCancelInputView : public UIView, public UITextViewDelegate {
public:
    static constexpr const char* kNibName = "KLCancelTrip";
    static constexpr NSUInteger kMaxLength = 40;

    // The view of its view file.
    static std::shared_ptr<KLCancelInputView> inputBox();

    struct Outlets {
        std::weak_ptr<UIView> backView;
        std::weak_ptr<UITextView> inputView;
        std::weak_ptr<UILabel> numLabel;
        std::weak_ptr<UILabel> holdLabel;
    };
    void setOutlets(Outlets outlets) { outlets_ = std::move(outlets); }
    std::shared_ptr<UIView> backView() const { return outlets_.backView.lock(); }
    // The text view (outlet "inputView"; the responder's input view keeps that name).
    std::shared_ptr<UITextView> textView() const { return outlets_.inputView.lock(); }
    std::shared_ptr<UILabel> numLabel() const { return outlets_.numLabel.lock(); }
    std::shared_ptr<UILabel> holdLabel() const { return outlets_.holdLabel.lock(); }
    std::string text() const;

    void awakeFromNib() override;

    void textViewDidBeginEditing(const UITextViewRef& textView) override;
    void textViewDidEndEditing(const UITextViewRef& textView) override;
    void textViewDidChange(const UITextViewRef& textView) override;
    std::optional<bool> textViewShouldChangeTextInRangeReplacementText(const UITextViewRef& textView, NSRange range,
                                                                       const std::string& text) override;

private:
    void showState(const UITextViewRef& textView, bool editing);

    Outlets outlets_;
};
