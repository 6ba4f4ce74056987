#pragma once
// The chips' layout: a vertical flow layout (insets top 10, left 0, bottom 10, right 10; 10
// between lines and between items) whose lines are left-aligned: the first chip of a line
// starts at the left inset, each further one 10 points after the one before, whatever gap the
// base layout chose. Lines, y and sizes stay the base layout's. The frames are computed in one
// walk when the layout prepares. A new width recomputes the lines; a new height alone does not.

#include <vector>

#include "platform/uikit/collection/UICollectionViewFlowLayout.h"

class KLImpressionTagsFlowlayout : public UICollectionViewFlowLayout {
public:
    static constexpr CGFloat kGap = 10;

    void init();

    void prepareLayout() override;
    bool shouldInvalidateLayoutForBoundsChange(const CGRect& newBounds) override;
    std::vector<UICollectionViewLayoutAttributesRef> layoutAttributesForElementsInRect(const CGRect& rect) override;
    UICollectionViewLayoutAttributesRef layoutAttributesForItemAtIndexPath(const NSIndexPath& indexPath) override;

private:
    // Per section, the left-aligned frame of each item.
    std::vector<std::vector<CGRect>> frames_;
};
