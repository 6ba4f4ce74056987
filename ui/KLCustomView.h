#pragma once
// The custom view of a bar button: a grey 15-point title (the width less 20, 40 high), a small
// icon 5 points to its right, and one button over both that takes the touches.

#include <memory>

#include "platform/uikit/view/UIView.h"

class UIButton;
class UIImageView;
class UILabel;

class KLCustomView : public UIView {
public:
    void initWithFrame(const CGRect& frame) override;
    void mainViewWithFrame(const CGRect& frame);

    const std::shared_ptr<UILabel>& titleContentLab() const { return titleContentLab_; }
    const std::shared_ptr<UIImageView>& iconImg() const { return iconImg_; }
    const std::shared_ptr<UIButton>& custimBtn() const { return custimBtn_; }

private:
    std::shared_ptr<UILabel> titleContentLab_;
    std::shared_ptr<UIImageView> iconImg_;
    std::shared_ptr<UIButton> custimBtn_;
};
