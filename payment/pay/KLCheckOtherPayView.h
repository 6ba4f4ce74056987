#pragma once
// The fold bar of the payment chooser: "其他支付方式" in orange on white; a tap anywhere runs
// the block.

#include <functional>
#include <memory>

#include "platform/uikit/view/UIView.h"

class UILabel;

class KLCheckOtherPayView : public UIView {
public:
    void initWithFrame(const CGRect& frame) override;
    void setTapBlock(std::function<void()> block) { tapBlock_ = std::move(block); }
    void tapped();

    const std::shared_ptr<UILabel>& label() const { return label_; }

private:
    std::shared_ptr<UILabel> label_;
    std::function<void()> tapBlock_;
};
