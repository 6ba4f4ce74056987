#pragma once
// The view lists show in their content area when they have no rows: a blank picture, a tip
// under it and a link button that stays hidden until a screen shows it (the driver's order
// list links to the certification). Loaded from the nib "KLBookOrderWatermarkView" (its last
// top-level object); the screen puts its own text into tipLabel, gives the view the frame of
// its content area (the parts keep to the middle) and gives linkBtn its own action. The link
// button is drawn with corners of 3 and a 0.5-point orange border.

#include <memory>

#include "platform/uikit/view/UIView.h"

class UIButton;
class UIImageView;
class UILabel;

class KLBookOrderWatermarkView : public UIView {
public:
    // The nib's view.
    static std::shared_ptr<KLBookOrderWatermarkView> loadFromNib();

    std::shared_ptr<UILabel> tipLabel() const { return tipLabel_.lock(); }
    std::shared_ptr<UIButton> linkBtn() const { return linkBtn_.lock(); }
    std::shared_ptr<UIImageView> blankImageView() const { return blankImageView_.lock(); }
    void setTipLabel(const std::shared_ptr<UILabel>& label) { tipLabel_ = label; }
    void setLinkBtn(const std::shared_ptr<UIButton>& button) { linkBtn_ = button; }
    void setBlankImageView(const std::shared_ptr<UIImageView>& view) { blankImageView_ = view; }

    void drawRect(const CGRect& rect) override;

private:
    std::weak_ptr<UILabel> tipLabel_;
    std::weak_ptr<UIButton> linkBtn_;
    std::weak_ptr<UIImageView> blankImageView_;
};
