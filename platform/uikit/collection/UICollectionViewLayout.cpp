/*
 * Builds, copies and compares the attribute objects a layout hands out, and gives the base layout
 * its lookups by index path. The lookups search what the virtual rect query returns for the whole
 * content, so a subclass that overrides only the size and the rect query gets them too. One flag,
 * cleared on invalidation and set on the next preparation, limits preparing to once in between.
 */
#include "platform/uikit/collection/UICollectionViewLayout.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/collection/UICollectionView.h"

KELO_CLASS(UICollectionViewLayout) {}
KELO_CLASS(UICollectionViewLayoutAttributes) {}

UICollectionViewLayoutAttributesRef UICollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(
    const NSIndexPath& indexPath) {
    auto a = alloc<UICollectionViewLayoutAttributes>();
    a->indexPath_ = indexPath;
    return a;
}

UICollectionViewLayoutAttributesRef
UICollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKindWithIndexPath(
    const std::string& kind, const NSIndexPath& indexPath) {
    auto a = alloc<UICollectionViewLayoutAttributes>();
    a->indexPath_ = indexPath;
    a->category_ = UICollectionElementCategorySupplementaryView;
    a->kind_ = kind;
    return a;
}

void UICollectionViewLayoutAttributes::setCenter(CGPoint c) {
    frame_.origin = {c.x - frame_.size.width / 2, c.y - frame_.size.height / 2};
}

// The centre is read before the size changes, since it is derived from the frame: {0, 0, 10, 10}
// set to 20 x 20 becomes {-5, -5, 20, 20}.
void UICollectionViewLayoutAttributes::setSize(CGSize size) {
    const CGPoint c = center();
    frame_.size = size;
    setCenter(c);
}

// A field added to the class must be added here and in isEqual too.
UICollectionViewLayoutAttributesRef UICollectionViewLayoutAttributes::copy() const {
    auto a = alloc<UICollectionViewLayoutAttributes>();
    a->frame_ = frame_;
    a->transform_ = transform_;
    a->transform3D_ = transform3D_;
    a->alpha_ = alpha_;
    a->zIndex_ = zIndex_;
    a->hidden_ = hidden_;
    a->indexPath_ = indexPath_;
    a->category_ = category_;
    a->kind_ = kind_;
    return a;
}

bool UICollectionViewLayoutAttributes::isEqual(const NSObject* other) const {
    auto* o = dynamic_cast<const UICollectionViewLayoutAttributes*>(other);
    if (!o) return false;
    return frame_ == o->frame_ && transform_ == o->transform_ && transform3D_ == o->transform3D_ &&
           alpha_ == o->alpha_ && zIndex_ == o->zIndex_ && hidden_ == o->hidden_ && indexPath_ == o->indexPath_ &&
           category_ == o->category_ && kind_ == o->kind_;
}

UICollectionViewLayoutAttributesRef UICollectionViewLayout::layoutAttributesForItemAtIndexPath(
    const NSIndexPath& indexPath) {
    const CGSize size = collectionViewContentSize();
    for (const auto& a : layoutAttributesForElementsInRect(CGRectMake(0, 0, size.width, size.height))) {
        if (a->representedElementCategory() == UICollectionElementCategoryCell && a->indexPath() == indexPath) return a;
    }
    return nullptr;
}

UICollectionViewLayoutAttributesRef UICollectionViewLayout::layoutAttributesForSupplementaryViewOfKindAtIndexPath(
    const std::string& kind, const NSIndexPath& indexPath) {
    const CGSize size = collectionViewContentSize();
    for (const auto& a : layoutAttributesForElementsInRect(CGRectMake(0, 0, size.width, size.height))) {
        // Cells have an empty kind, so a header or footer kind cannot match one.
        if (a->representedElementKind() == kind && a->indexPath() == indexPath) return a;
    }
    return nullptr;
}

void UICollectionViewLayout::invalidateLayout() {
    prepared_ = false;
    if (auto cv = collectionView()) cv->setNeedsLayout();
}

void UICollectionViewLayout::prepareIfNeeded() {
    if (prepared_) return;
    // Set before the call, so a nested prepareIfNeeded returns at once and an invalidation made
    // during prepareLayout stays in force.
    prepared_ = true;
    prepareLayout();
}
