#pragma once
// A rounded horizontal bar filled in orange to a fraction; grey when empty.

#include <memory>

#include "platform/uikit/view/UIView.h"

class KLProgressView : public UIView {
public:
    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;
    void layoutSubviews() override;

    double progress() const { return progress_; }
    // Ignored when equal to the current value; 0.01 or less is 0, above 1 is 1.
    void setProgress(double progress);

    const UIViewRef& progressView() const { return progressView_; }
    // The empty state's view (made on first use), or nullptr.
    const UIViewRef& noneProgressView() const { return noneProgressView_; }
    bool showsEmpty() const { return noneProgressView_ && noneProgressView_->superview() != nullptr; }

private:
    void build();

    double progress_ = 0.5;
    UIViewRef progressView_;
    UIViewRef noneProgressView_;
};
