#pragma once
// One titled group of the cost breakdown: the name centred 4 pt below the top (14 pt, grey 102
// at 30 %), a 0.5-point line of grey 236 on each side of it (30 pt away from the name), then one
// line view per item (tag 100 + its index), the first 20 pt below the name, each further one
// 13 pt below the one before, and 20 pt under the last one.

#include <memory>
#include <vector>

#include "payment/bills/KLOrderCostBreakdownItem.h"
#include "platform/uikit/view/UIView.h"

class KLOrderCostBreakdownItemView;
class UILabel;

class KLOrderCostBreakdownGroupView : public UIView {
public:
    static constexpr long kItemTagBase = 100;
    static constexpr CGFloat kNameTop = 4;
    static constexpr CGFloat kFirstItemGap = 20;
    static constexpr CGFloat kItemGap = 13;
    static constexpr CGFloat kBottomGap = 20;
    static constexpr CGFloat kLineGap = 30;

    void initWithCostBreakdownGroupData(const KLOrderCostBreakdownGroupRef& group);
    void updateViewWithGroupData(const KLOrderCostBreakdownGroupRef& group);
    // The height the group needs at the view's width.
    CGFloat heightByGroupData(const KLOrderCostBreakdownGroupRef& group);

    void layoutSubviews() override;

    const std::shared_ptr<UILabel>& groupNameLabel() const { return groupNameLabel_; }
    const KLOrderCostBreakdownGroupRef& groupData() const { return groupData_; }
    std::shared_ptr<KLOrderCostBreakdownItemView> itemView(std::size_t index) const;

private:
    std::shared_ptr<UILabel> groupNameLabel_;
    UIViewRef leftLine_;
    UIViewRef rightLine_;
    std::vector<std::shared_ptr<KLOrderCostBreakdownItemView>> itemViews_;
    KLOrderCostBreakdownGroupRef groupData_;
};
