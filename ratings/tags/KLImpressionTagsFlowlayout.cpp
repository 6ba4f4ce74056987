/*
 * Replaces the x of the cell frames that the base flow layout computes and keeps everything else.
 * prepareLayout walks the items once and stores the results in frames_; the two attribute queries
 * then look the frames up and put them on copies. The base prepareLayout has to run first, since
 * the walk reads its frames. An index that frames_ does not cover keeps the base attributes.
 */
#include "ratings/tags/KLImpressionTagsFlowlayout.h"

#include <algorithm>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/collection/UICollectionView.h"

KELO_CLASS(KLImpressionTagsFlowlayout) {}

void KLImpressionTagsFlowlayout::init() {
    setScrollDirection(UICollectionViewScrollDirectionVertical);
    setSectionInset(UIEdgeInsetsMake(kGap, 0, kGap, kGap));
    setMinimumLineSpacing(kGap);
    setMinimumInteritemSpacing(kGap);
}

void KLImpressionTagsFlowlayout::prepareLayout() {
    UICollectionViewFlowLayout::prepareLayout();
    frames_.clear();
    auto view = collectionView();
    if (!view) return;
    const CGFloat width = view->bounds().size.width;
    const NSInteger sections = view->numberOfSections();
    frames_.resize(static_cast<std::size_t>(std::max<NSInteger>(sections, 0)));
    for (NSInteger section = 0; section < sections; ++section) {
        const NSInteger count = view->numberOfItemsInSection(section);
        auto& frames = frames_[static_cast<std::size_t>(section)];
        frames.reserve(static_cast<std::size_t>(std::max<NSInteger>(count, 0)));
        for (NSInteger item = 0; item < count; ++item) {
            // A missing base frame still yields an entry, a zero rectangle, so that an item's
            // number stays its position in frames_.
            auto base = UICollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItemInSection(item, section));
            CGRect frame = base ? base->frame() : CGRectZero;
            if (item == 0) {
                frame.origin.x = sectionInset().left;
            } else {
                // The strip covers the full width, so vertical overlap alone decides whether the
                // chip shares the previous one's line. Chips 60, 80 and 50 wide on one line get x
                // 0, 70 and 160; the first chip of the next line lies below the previous one and
                // goes back to 0.
                const CGRect& previous = frames.back();
                const CGRect strip = CGRectMake(0, frame.origin.y, width, frame.size.height);
                frame.origin.x = CGRectIntersectsRect(strip, previous) ? CGRectGetMaxX(previous) + kGap : sectionInset().left;
            }
            frames.push_back(frame);
        }
    }
}

bool KLImpressionTagsFlowlayout::shouldInvalidateLayoutForBoundsChange(const CGRect& newBounds) {
    auto view = collectionView();
    // Scrolling moves only the bounds' origin, so it does not cause a new walk.
    return !view || newBounds.size.width != view->bounds().size.width;
}

std::vector<UICollectionViewLayoutAttributesRef> KLImpressionTagsFlowlayout::layoutAttributesForElementsInRect(const CGRect& rect) {
    auto all = UICollectionViewFlowLayout::layoutAttributesForElementsInRect(rect);
    for (auto& attributes : all) {
        if (attributes->representedElementCategory() != UICollectionElementCategoryCell) continue;
        const NSIndexPath& path = attributes->indexPath();
        const auto section = static_cast<std::size_t>(path.section());
        const auto item = static_cast<std::size_t>(path.item());
        if (section >= frames_.size() || item >= frames_[section].size()) continue;
        // The base layout may keep its attribute objects, so the new frame goes on a copy.
        attributes = attributes->copy();
        attributes->setFrame(frames_[section][item]);
    }
    return all;
}

UICollectionViewLayoutAttributesRef KLImpressionTagsFlowlayout::layoutAttributesForItemAtIndexPath(const NSIndexPath& indexPath) {
    auto base = UICollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(indexPath);
    const auto section = static_cast<std::size_t>(indexPath.section());
    const auto item = static_cast<std::size_t>(indexPath.item());
    if (!base || section >= frames_.size() || item >= frames_[section].size()) return base;
    auto attributes = base->copy();
    attributes->setFrame(frames_[section][item]);
    return attributes;
}
