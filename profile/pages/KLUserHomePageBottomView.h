#pragma once
// The content of the bottom bar of another user's page (nib "KLUserHomePageBottomView"): one
// orange button whose title and image the page sets ("加为好友" or "发起会话").

#include <memory>
#include <string>

#include "platform/uikit/view/UIView.h"

class UIButton;

class KLUserHomePageBottomView : public UIView {
public:
    static constexpr const char* kNibName = "KLUserHomePageBottomView";
    static constexpr CGFloat kHeight = 50;

    // The nib's first object, its button given the title insets (0, 0, 0, −20) and the orange
    // title colour; nullptr for a nib that makes no such view.
    static std::shared_ptr<KLUserHomePageBottomView> initWithNibName(const std::string& nibName);

    const std::shared_ptr<UIButton>& sendMsgBtn() const { return sendMsgBtn_; }
    void setSendMsgBtn(std::shared_ptr<UIButton> button) { sendMsgBtn_ = std::move(button); }

private:
    std::shared_ptr<UIButton> sendMsgBtn_;
};
