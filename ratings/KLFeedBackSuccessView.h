#pragma once
// The received complaint: a title and the complaint text (already quoted by the caller).
// Its intrinsic size: h is the text's height at the view's width less 70 (centred when one line
// of 20 or less, else left-aligned); the height is h + 300 when h + 226 would pass the screen
// height less 20, else the screen height less 84.

#include <memory>
#include <string>

#include "platform/uikit/view/UIView.h"

class UILabel;

class KLFeedBackSuccessView : public UIView {
public:
    static constexpr const char* kNibName = "KLFeedBackSuccessView";

    void initWithFrameWithTitleContent(const CGRect& frame, const std::string& title, const std::string& content);
    CGSize intrinsicContentSize() const override;

    std::shared_ptr<UILabel> titleLabel;
    std::shared_ptr<UILabel> contentLabel;

private:
    CGFloat contentHeight() const;
};
