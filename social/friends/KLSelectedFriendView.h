#pragma once
// The bar under the friend picker while a choice exists (nib "KLSelectedFriendView", its
// last view): "您已选择了<name>" over the message, and a cancel button that drops the choice.

#include <memory>

#include "platform/uikit/view/UIView.h"

class UIButton;
class UILabel;

class KLSelectedFriendView : public UIView {
public:
    static constexpr const char* kNibName = "KLSelectedFriendView";
    static constexpr CGFloat kHeight = 60;

    void buildFromNib();
    void layoutSubviews() override;

    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UILabel>& descLabel() const { return descLabel_; }
    const std::shared_ptr<UIButton>& cancelBtn() const { return cancelBtn_; }

private:
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> descLabel_;
    std::shared_ptr<UIButton> cancelBtn_;
    UIViewRef topLine_;
};
