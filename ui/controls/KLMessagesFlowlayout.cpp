#include "ui/controls/KLMessagesFlowlayout.h"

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
    auto attributes = UICollectionViewFlowLayout::layoutAttributesForElementsInRect(rect);
    for (auto& a : attributes) {
        if (a->representedElementCategory() != UICollectionElementCategoryCell) continue;
        if (auto packed = layoutAttributesForItemAtIndexPath(a->indexPath())) a = packed;
    }
    return attributes;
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
