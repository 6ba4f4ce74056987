/*
 * Builds and stacks the views of one titled group. The init call creates the title, its two side
 * lines and one line view per item, then hands over to the update call, which fills in the texts.
 * Layout runs from top to bottom, asking each line view for its height at the current width before
 * placing the next. An owner that needs the group's height must therefore set its width first.
 */
#include "payment/bills/KLOrderCostBreakdownGroupView.h"

#include <algorithm>

#include "payment/bills/KLOrderCostBreakdownItemView.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/KLPalette.h"

void KLOrderCostBreakdownGroupView::initWithCostBreakdownGroupData(const KLOrderCostBreakdownGroupRef& group) {
    UIView::init();
    groupNameLabel_ = alloc<UILabel>();
    groupNameLabel_->init();
    groupNameLabel_->setFont(UIFont::systemFontOfSize(14));
    groupNameLabel_->setTextColor(KLPalette::rgb(102, 102, 102, 0.3));
    groupNameLabel_->setTextAlignment(NSTextAlignmentCenter);
    addSubview(groupNameLabel_);
    for (UIViewRef* line : {&leftLine_, &rightLine_}) {
        *line = alloc<UIView>();
        (*line)->init();
        (*line)->setBackgroundColor(KLPalette::rgb(236, 236, 236));
        addSubview(*line);
    }
    const std::size_t count = group ? group->items.size() : 0;
    for (std::size_t i = 0; i < count; ++i) {
        auto view = alloc<KLOrderCostBreakdownItemView>();
        view->initWithCostBreakdownData(group->items[i]);
        // The tag is what `itemView` searches by, so it has to follow the item's index.
        view->setTag(kItemTagBase + static_cast<long>(i));
        addSubview(view);
        itemViews_.push_back(view);
    }
    updateViewWithGroupData(group);
}

std::shared_ptr<KLOrderCostBreakdownItemView> KLOrderCostBreakdownGroupView::itemView(std::size_t index) const {
    return std::dynamic_pointer_cast<KLOrderCostBreakdownItemView>(viewWithTag(kItemTagBase + static_cast<long>(index)));
}

// Refills the existing line views without adding or removing one; their number is fixed by the
// init call. A null group gives an empty title.
void KLOrderCostBreakdownGroupView::updateViewWithGroupData(const KLOrderCostBreakdownGroupRef& group) {
    groupData_ = group;
    if (!groupNameLabel_) return;
    groupNameLabel_->setText(group ? group->groupName : std::string());
    const std::size_t count = group ? group->items.size() : 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (auto view = itemView(i)) view->updateViewWithBreakdownData(group->items[i]);
    }
    setNeedsLayout();
}

// Not a pure measurement: it stores the group and lays out the subviews at the present width. With
// no items the result is the title's bottom plus the bottom gap.
CGFloat KLOrderCostBreakdownGroupView::heightByGroupData(const KLOrderCostBreakdownGroupRef& group) {
    updateViewWithGroupData(group);
    layoutSubviews();
    CGFloat bottom = CGRectGetMaxY(groupNameLabel_->frame());
    for (const auto& view : itemViews_) bottom = std::max(bottom, CGRectGetMaxY(view->frame()));
    return bottom + kBottomGap;
}

void KLOrderCostBreakdownGroupView::layoutSubviews() {
    UIView::layoutSubviews();
    if (!groupNameLabel_) return;
    const CGFloat width = bounds().size.width;
    const CGSize name = groupNameLabel_->sizeThatFits(CGSizeMake(width, 0));
    groupNameLabel_->setFrame(CGRectMake((width - name.width) / 2, kNameTop, name.width, name.height));
    const CGRect nameFrame = groupNameLabel_->frame();
    // Half of the 0.5 pt thickness is taken off, so the line's centre falls on the title's middle.
    const CGFloat lineY = CGRectGetMidY(nameFrame) - 0.25;
    // A title wide enough to leave less than the 30 pt gap gets a line of width 0, not a negative
    // one: a left edge at 20 would give -10.
    leftLine_->setFrame(CGRectMake(0, lineY, std::max<CGFloat>(nameFrame.origin.x - kLineGap, 0), 0.5));
    const CGFloat rightX = CGRectGetMaxX(nameFrame) + kLineGap;
    rightLine_->setFrame(CGRectMake(rightX, lineY, std::max<CGFloat>(width - rightX, 0), 0.5));
    CGFloat y = CGRectGetMaxY(nameFrame) + kFirstItemGap;
    for (const auto& view : itemViews_) {
        // The width is set first because the line view measures its texts at its own bounds; the
        // second frame then adds the height found.
        view->setFrame(CGRectMake(0, y, width, 0));
        const CGFloat height = view->heightByItemData(view->itemData());
        view->setFrame(CGRectMake(0, y, width, height));
        y += height + kItemGap;
    }
}
