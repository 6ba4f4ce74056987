#pragma once
// One line of the cost breakdown: the label on the left (14 pt, grey 102, 4 pt below the top),
// the amount right-aligned on the same line, a 12-point explain button 4 pt right of the label
// (only for a line with a page; a tap opens the page through the application's URL opening),
// and, for a line with one, a small text under the label (12 pt, 4 pt below it). The view
// ends 4 pt below its last text. Frames are laid out by hand from measured texts.

#include <memory>

#include "payment/bills/KLOrderCostBreakdownItem.h"
#include "platform/uikit/view/UIView.h"

class UIButton;
class UILabel;

class KLOrderCostBreakdownItemView : public UIView {
public:
    static constexpr CGFloat kMargin = 4;
    static constexpr CGFloat kLinkSize = 12;

    void initWithCostBreakdownData(const KLOrderCostBreakdownItemRef& item);
    void updateViewWithBreakdownData(const KLOrderCostBreakdownItemRef& item);
    // Fills the views with the line and returns the height they need at the view's width.
    CGFloat heightByItemData(const KLOrderCostBreakdownItemRef& item);
    void checkCostLink();

    void layoutSubviews() override;

    const std::shared_ptr<UILabel>& costNameLabel() const { return costNameLabel_; }
    const std::shared_ptr<UILabel>& costLabel() const { return costLabel_; }
    const std::shared_ptr<UIButton>& costDescriptionLinkBtn() const { return costDescriptionLinkBtn_; }
    const std::shared_ptr<UILabel>& costExtraDescriptionLabel() const { return costExtraDescriptionLabel_; }
    const KLOrderCostBreakdownItemRef& itemData() const { return itemData_; }

private:
    void buildViews();

    std::shared_ptr<UILabel> costNameLabel_;
    std::shared_ptr<UILabel> costLabel_;
    std::shared_ptr<UIButton> costDescriptionLinkBtn_;
    std::shared_ptr<UILabel> costExtraDescriptionLabel_;
    KLOrderCostBreakdownItemRef itemData_;
};
