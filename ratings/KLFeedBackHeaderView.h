#pragma once
// The strip above the complaint reasons: "有什么不爽请告诉我们", grey 0.4 on clear, 15 in from
// both sides, centred vertically.

#include <memory>

#include "platform/uikit/view/UIView.h"

class UILabel;

class KLFeedBackHeaderView : public UIView {
public:
    void initWithFrame(const CGRect& frame) override;
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }

private:
    std::shared_ptr<UILabel> titleLabel_;
};
