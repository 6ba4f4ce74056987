/*
 * Lays its subviews out in equal slots by running relayout from the add and remove hooks.
 */
#include "ui/KLHorizoneLayoutView.h"

#include <vector>

void KLHorizoneLayoutView::didAddSubview(const UIViewRef& subview) {
    UIView::didAddSubview(subview);
    relayout();
}

void KLHorizoneLayoutView::willRemoveSubview(const UIViewRef& subview) {
    UIView::willRemoveSubview(subview);
    // The row is laid out without the leaving subview: the others close the gap.
    leaving_ = subview.get();
    // The leaving view is still among subviews() at this point, hence the marker, which is reset
    // right after so that later layouts count every subview.
    relayout();
    leaving_ = nullptr;
}

void KLHorizoneLayoutView::relayout() {
    std::vector<UIViewRef> items;
    for (const auto& view : subviews()) {
        if (view.get() != leaving_) items.push_back(view);
    }
    if (items.empty()) return;
    const CGSize box = bounds().size;
    const CGFloat slot = box.width / static_cast<CGFloat>(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const CGFloat h = items[i]->frame().size.height;
        // In a row 320 wide, four items get slots of 80: x is 3, 83, 163 and 243, each 74 wide,
        // with 6 points between neighbours.
        items[i]->setFrame(CGRectMake(slot * static_cast<CGFloat>(i) + 3, (box.height - h) / 2, slot - 6, h));
    }
}
