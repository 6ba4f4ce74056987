#pragma once
// The withdrawal success page's card (nib "DrawSuccess", built in code): a white band with the
// sentence "提现申请已提交", and under it the server's text. Made with a text, the view keeps
// the nib's width, is centred on the screen at the frame's y, and ends at the text's bottom.
// Made with a frame alone it also draws three separator lines (no screen makes it so).

#include <memory>
#include <string>

#include "platform/uikit/view/UIView.h"

class UIButton;
class UILabel;

class DrawSuccessView : public UIView {
public:
    static constexpr CGFloat kNibWidth = 375;
    static constexpr CGFloat kNibHeight = 305;

    std::weak_ptr<UILabel> attentionLabel;
    std::weak_ptr<UIView> attentionView;
    std::weak_ptr<UIButton> makePhone;

    static std::shared_ptr<DrawSuccessView> loadFromNib();
    // The view for a frame alone: the nib's view with its three separator lines.
    static std::shared_ptr<DrawSuccessView> viewWithFrame(const CGRect& frame);
    static std::shared_ptr<DrawSuccessView> initWithFrameAndAttention(const CGRect& frame, const std::string& attention);
};
