#pragma once
// A scene header of the customer-service chooser: the scene's title at the left and an arrow at
// the right that points right while the scene is closed and down while it is open.

#include <memory>
#include <string>

#include "platform/uikit/controls/UIButton.h"

class UIImageView;

class KLserverChoseBtn : public UIButton {
public:
    void initWithframeAndtitle(const CGRect& frame, const std::string& title);

    bool isCheck() const { return isCheck_; }
    void setIsCheck(bool open);
    const std::shared_ptr<UIImageView>& rightIconImage() const { return rightIconImage_; }

private:
    std::shared_ptr<UIImageView> rightIconImage_;
    bool isCheck_ = false;
};
