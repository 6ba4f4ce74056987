#pragma once
// A section title centred between two hairlines, one on each side, 15 points from the title
// and from the view's edges.

#include <memory>
#include <string>

#include "platform/uikit/view/UIView.h"

class UILabel;

class KLLineTitleView : public UIView {
public:
    void initWithFrame(const CGRect& frame) override;
    void intiSubViews();
    void setTitle(const std::string& title);

    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }

private:
    std::shared_ptr<UILabel> titleLabel_;
};
