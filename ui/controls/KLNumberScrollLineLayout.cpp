/*
 * Enlarges the items near the middle of a horizontal flow layout and makes a scroll stop on an
 * item. The scaling depends on the content offset, so the attributes have to be worked out again
 * whenever the bounds move. The resting point is chosen from the flow layout's own, unscaled
 * attributes.
 */
#include "ui/controls/KLNumberScrollLineLayout.h"

#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/collection/UICollectionView.h"

KELO_CLASS(KLNumberScrollLineLayout) {}

void KLNumberScrollLineLayout::init() {
    setItemSize(CGSizeMake(kItemSide, kItemSide));
    setScrollDirection(UICollectionViewScrollDirectionHorizontal);
    setSectionInset(UIEdgeInsetsZero);
    setMinimumLineSpacing(20);
}

bool KLNumberScrollLineLayout::shouldInvalidateLayoutForBoundsChange(const CGRect&) { return true; }

std::vector<UICollectionViewLayoutAttributesRef> KLNumberScrollLineLayout::layoutAttributesForElementsInRect(
    const CGRect& rect) {
    auto attributes = UICollectionViewFlowLayout::layoutAttributesForElementsInRect(rect);
    auto view = collectionView();
    if (!view) return attributes;
    const CGFloat centre = view->contentOffset().x + view->bounds().size.width / 2;
    for (auto& a : attributes) {
        if (!CGRectIntersectsRect(a->frame(), rect)) continue;
        const CGFloat distance = std::fabs(centre - a->center().x);
        // At 150 points the formula below gives 1, and farther out it would shrink the item,
        // reaching 0 at 225.
        if (distance >= kScaleDistance) continue;
        // Neighbouring centres are 70 apart, so beside a centred item of zoom 3 the next one gets
        // 1 + 2 x 80 / 150, about 2.07.
        const CGFloat zoom = 1 + 2 * (1 - distance / kScaleDistance);
        // The change is made on a copy, so the flow layout's attributes stay unscaled.
        a = a->copy();
        a->setTransform3D(CATransform3DMakeScale(zoom, zoom, 1));
        a->setZIndex(1);
    }
    return attributes;
}

CGPoint KLNumberScrollLineLayout::targetContentOffsetForProposedContentOffsetWithScrollingVelocity(CGPoint proposed,
                                                                                                  CGPoint) {
    auto view = collectionView();
    if (!view) return proposed;
    const CGSize size = view->bounds().size;
    const CGFloat centre = proposed.x + size.width / 2;
    bool found = false;
    CGFloat shift = 0;
    for (const auto& a : UICollectionViewFlowLayout::layoutAttributesForElementsInRect(
             CGRectMake(proposed.x, proposed.y, size.width, size.height))) {
        if (a->representedElementCategory() != UICollectionElementCategoryCell) continue;
        const CGFloat d = a->center().x - centre;
        // The shift keeps its sign. In a view 375 wide with a proposed x of 100 the centre is
        // 287.5; the items centred at 235 and 305 give -52.5 and 17.5, so the scroll ends at
        // 117.5. On a tie the earlier item stays.
        if (!found || std::fabs(d) < std::fabs(shift)) shift = d;
        found = true;
    }
    if (!found) return proposed;
    return CGPointMake(proposed.x + shift, proposed.y);
}
