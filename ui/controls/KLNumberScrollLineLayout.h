#pragma once
// The line layout of the number strips: items 50 x 50 in one horizontal line, 20 apart, no
// section insets. An item whose centre lies within 150 points of the visible centre is drawn
// larger, 1 + 2 x (1 - distance / 150) times (3 at the centre), above the others. When a
// scroll comes to rest, the item nearest the proposed centre lands exactly in the middle. Every
// bounds change lays out again, so the scaling follows the scrolling.

#include "platform/uikit/collection/UICollectionViewFlowLayout.h"

class KLNumberScrollLineLayout : public UICollectionViewFlowLayout {
public:
    static constexpr CGFloat kItemSide = 50;
    static constexpr CGFloat kScaleDistance = 150;

    void init();

    bool shouldInvalidateLayoutForBoundsChange(const CGRect& newBounds) override;
    std::vector<UICollectionViewLayoutAttributesRef> layoutAttributesForElementsInRect(const CGRect& rect) override;
    CGPoint targetContentOffsetForProposedContentOffsetWithScrollingVelocity(CGPoint proposed, CGPoint velocity) override;
};
