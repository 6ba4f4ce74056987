#pragma once
// A flow layout for chips of different widths (the message chips of the leave-a-message
// screen) that packs them from the left on each line, 15 apart, instead of spreading them
// across the line: the room left over collects at the line's right end. Line breaks, line
// spacing and the vertical places stay the flow layout's. Vertical scrolling; section insets
// 10, 15, 10, 15; lines 10 apart. Item sizes come from the collection view's delegate. A new
// width lays out again; a change of height alone does not.

#include "platform/uikit/collection/UICollectionViewFlowLayout.h"

class KLMessagesFlowlayout : public UICollectionViewFlowLayout {
public:
    void init();

    bool shouldInvalidateLayoutForBoundsChange(const CGRect& newBounds) override;
    std::vector<UICollectionViewLayoutAttributesRef> layoutAttributesForElementsInRect(const CGRect& rect) override;
    UICollectionViewLayoutAttributesRef layoutAttributesForItemAtIndexPath(const NSIndexPath& indexPath) override;
};
