#pragma once
// A table cell with a text at the left and a switch at the right, from the nib
// "KLNormalSwitchCell": it highlights while touched, has its top line, never shows a
// selection, and draws its switch's on-colour in the accent orange.

#include <memory>

#include "ui/KLTableViewCell.h"

class UILabel;
class UISwitch;

inline constexpr const char* kKLNormalSwitchCellNib = "KLNormalSwitchCell";

class KLNormalSwitchCell : public KLTableViewCell {
public:
    void awakeFromNib() override;
    void drawRect(const CGRect& rect) override;

    std::shared_ptr<UILabel> leftLabel() const { return leftLabel_.lock(); }
    void setLeftLabel(const std::shared_ptr<UILabel>& label) { leftLabel_ = label; }
    std::shared_ptr<UISwitch> switchBtn() const { return switchBtn_.lock(); }
    void setSwitchBtn(const std::shared_ptr<UISwitch>& control) { switchBtn_ = control; }

private:
    std::weak_ptr<UILabel> leftLabel_;
    std::weak_ptr<UISwitch> switchBtn_;
};
