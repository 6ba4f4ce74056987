#include "ui/controls/KLMessagesFlowlayout.h"

#include <algorithm>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/collection/UICollectionView.h"

KELO_CLASS(KLMessagesFlowlayout) {}

namespace {

constexpr CGFloat kMessagesChipSpacing = 15;

}  // namespace

void KLMessagesFlowlayout::init() {
    setScrollDirection(UICollectionViewScrollDirectionVertical);
    setSectionInset(UIEdgeInsetsMake(10, 15, 10, 15));
    setMinimumLineSpacing(10);
    setMinimumInteritemSpacing(kMessagesChipSpacing);
}

bool KLMessagesFlowlayout::shouldInvalidateLayoutForBoundsChange(const CGRect& newBounds) {
    auto view = collectionView();
    return view && newBounds.size.width != view->bounds().size.width;
}

std::vector<UICollectionViewLayoutAttributesRef> KLMessagesFlowlayout::layoutAttributesForElementsInRect(
    const CGRect& rect) {
    // Chips only move left along their line: the flow layout is asked for the whole lines the
    // rect meets, and a packed chip counts where it now stands (a narrow rect, such as a touch's
    // point, would otherwise miss a chip that moved into it).
    auto view = collectionView();
    const CGFloat width = std::max(view ? view->bounds().size.width : 0, CGRectGetMaxX(rect));
    const CGRect lines = CGRectMake(0, rect.origin.y, width, rect.size.height);
    std::vector<UICollectionViewLayoutAttributesRef> out;
    for (auto& a : UICollectionViewFlowLayout::layoutAttributesForElementsInRect(lines)) {
        if (a->representedElementCategory() == UICollectionElementCategoryCell) {
            if (auto packed = layoutAttributesForItemAtIndexPath(a->indexPath())) a = packed;
        }
        if (CGRectIntersectsRect(a->frame(), rect)) out.push_back(a);
    }
    return out;
}

UICollectionViewLayoutAttributesRef KLMessagesFlowlayout::layoutAttributesForItemAtIndexPath(
    const NSIndexPath& indexPath) {
    auto base = UICollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(indexPath);
    if (!base) return nullptr;
    auto view = collectionView();
    const CGFloat width = view ? view->bounds().size.width : 0;
    const CGFloat left = sectionInset().left;
    // From the section's first item on, each item after its predecessor on the same line.
    CGRect previous = CGRectNull;
    for (NSInteger item = 0; item <= indexPath.item(); ++item) {
        auto plain = UICollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(
            NSIndexPath::indexPathForItemInSection(item, indexPath.section()));
        if (!plain) return base->copy();
        CGRect frame = plain->frame();
        const CGRect strip = CGRectMake(0, frame.origin.y, width, frame.size.height);
        frame.origin.x = item > 0 && CGRectIntersectsRect(previous, strip) ? CGRectGetMaxX(previous) + kMessagesChipSpacing : left;
        previous = frame;
    }
    auto packed = base->copy();
    packed->setFrame(previous);
    return packed;
}
