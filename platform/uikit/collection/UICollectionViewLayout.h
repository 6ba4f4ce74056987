#pragma once
// Collection layouts: where every item and supplementary view of a collection view goes.
//
// The collection view calls prepareLayout once after each invalidation (a reload, an update,
// invalidateLayout, or a bounds change the layout asks for through
// shouldInvalidateLayoutForBoundsChange), then asks the content size and the attributes of the
// elements in the visible rect. Subclasses override those; the base lays out nothing.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/base/NSIndexPath.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/graphics/CATransform3D.h"
#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/CGGeometry.h"

class UICollectionView;
class UICollectionViewLayoutAttributes;
using UICollectionViewLayoutAttributesRef = std::shared_ptr<UICollectionViewLayoutAttributes>;

enum UICollectionElementCategory {
    UICollectionElementCategoryCell,
    UICollectionElementCategorySupplementaryView,
    UICollectionElementCategoryDecorationView,
};

inline constexpr const char UICollectionElementKindSectionHeader[] = "UICollectionElementKindSectionHeader";
inline constexpr const char UICollectionElementKindSectionFooter[] = "UICollectionElementKindSectionFooter";

class UICollectionViewLayoutAttributes : public NSObject {
public:
    static UICollectionViewLayoutAttributesRef layoutAttributesForCellWithIndexPath(const NSIndexPath& indexPath);
    static UICollectionViewLayoutAttributesRef layoutAttributesForSupplementaryViewOfKindWithIndexPath(
        const std::string& kind, const NSIndexPath& indexPath);

    CGRect frame() const { return frame_; }
    void setFrame(const CGRect& frame) { frame_ = frame; }
    CGPoint center() const { return {CGRectGetMidX(frame_), CGRectGetMidY(frame_)}; }
    // Moves the frame.
    void setCenter(CGPoint center);
    CGSize size() const { return frame_.size; }
    // Keeps the centre.
    void setSize(CGSize size);
    CGAffineTransform transform() const { return transform_; }
    void setTransform(const CGAffineTransform& t) { transform_ = t; }
    CATransform3D transform3D() const { return transform3D_; }
    void setTransform3D(const CATransform3D& t) { transform3D_ = t; }
    CGFloat alpha() const { return alpha_; }
    void setAlpha(CGFloat alpha) { alpha_ = alpha; }
    NSInteger zIndex() const { return zIndex_; }
    void setZIndex(NSInteger z) { zIndex_ = z; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    const NSIndexPath& indexPath() const { return indexPath_; }
    void setIndexPath(const NSIndexPath& indexPath) { indexPath_ = indexPath; }
    UICollectionElementCategory representedElementCategory() const { return category_; }
    // Empty for cells.
    const std::string& representedElementKind() const { return kind_; }

    UICollectionViewLayoutAttributesRef copy() const;
    bool isEqual(const NSObject* other) const override;

private:
    CGRect frame_{};
    CGAffineTransform transform_ = CGAffineTransformIdentity;
    CATransform3D transform3D_ = CATransform3DIdentity;
    CGFloat alpha_ = 1;
    NSInteger zIndex_ = 0;
    bool hidden_ = false;
    NSIndexPath indexPath_;
    UICollectionElementCategory category_ = UICollectionElementCategoryCell;
    std::string kind_;
};

class UICollectionViewLayout : public NSObject {
public:
    // The collection view it lays out (set by the collection view).
    std::shared_ptr<UICollectionView> collectionView() const { return collectionView_.lock(); }

    virtual void prepareLayout() {}
    virtual CGSize collectionViewContentSize() { return CGSizeZero; }
    virtual std::vector<UICollectionViewLayoutAttributesRef> layoutAttributesForElementsInRect(const CGRect& rect) {
        (void)rect;
        return {};
    }
    virtual UICollectionViewLayoutAttributesRef layoutAttributesForItemAtIndexPath(const NSIndexPath& indexPath);
    virtual UICollectionViewLayoutAttributesRef layoutAttributesForSupplementaryViewOfKindAtIndexPath(
        const std::string& kind, const NSIndexPath& indexPath);
    virtual bool shouldInvalidateLayoutForBoundsChange(const CGRect& newBounds) {
        (void)newBounds;
        return false;
    }
    // The next layout pass prepares again.
    virtual void invalidateLayout();
    // Where a drag should end (velocity in points per millisecond).
    virtual CGPoint targetContentOffsetForProposedContentOffsetWithScrollingVelocity(CGPoint proposed,
                                                                                     CGPoint velocity) {
        (void)velocity;
        return proposed;
    }
    virtual CGPoint targetContentOffsetForProposedContentOffset(CGPoint proposed) { return proposed; }

    // ---- For the collection view ----
    void setCollectionView(const std::shared_ptr<UICollectionView>& view) { collectionView_ = view; }
    bool isPrepared() const { return prepared_; }
    void prepareIfNeeded();

private:
    std::weak_ptr<UICollectionView> collectionView_;
    bool prepared_ = false;
};
