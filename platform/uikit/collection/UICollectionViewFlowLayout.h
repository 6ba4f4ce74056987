#pragma once
// The flow layout: items in lines, lines in sections, each section between its header and
// footer. Vertically scrolling, lines run across the width and stack down; horizontally, they
// run down the height and stack to the right.
//
// A line takes items while they fit between the section insets with at least the item
// spacing between them; the room left over is shared out evenly between the items of the line
// (a line of one item is centred), and items shorter than the line are centred across it.
// Lines are minimumLineSpacing apart. Headers and footers span the width (vertical) or the
// height (horizontal) and take their reference size's height (or width). The delegate, when it
// is a flow-layout delegate, may answer each size, inset and spacing per section or item; one
// that is no finite number counts as 0.

#include <map>
#include <vector>

#include "platform/graphics/UIGeometry.h"
#include "platform/uikit/collection/UICollectionViewLayout.h"

enum UICollectionViewScrollDirection {
    UICollectionViewScrollDirectionVertical,
    UICollectionViewScrollDirectionHorizontal,
};

class UICollectionViewFlowLayout : public UICollectionViewLayout {
public:
    CGSize itemSize() const { return itemSize_; }
    void setItemSize(CGSize size);
    CGFloat minimumLineSpacing() const { return lineSpacing_; }
    void setMinimumLineSpacing(CGFloat spacing);
    CGFloat minimumInteritemSpacing() const { return itemSpacing_; }
    void setMinimumInteritemSpacing(CGFloat spacing);
    UIEdgeInsets sectionInset() const { return sectionInset_; }
    void setSectionInset(const UIEdgeInsets& insets);
    CGSize headerReferenceSize() const { return headerSize_; }
    void setHeaderReferenceSize(CGSize size);
    CGSize footerReferenceSize() const { return footerSize_; }
    void setFooterReferenceSize(CGSize size);
    UICollectionViewScrollDirection scrollDirection() const { return direction_; }
    void setScrollDirection(UICollectionViewScrollDirection direction);

    void prepareLayout() override;
    CGSize collectionViewContentSize() override;
    std::vector<UICollectionViewLayoutAttributesRef> layoutAttributesForElementsInRect(const CGRect& rect) override;
    UICollectionViewLayoutAttributesRef layoutAttributesForItemAtIndexPath(const NSIndexPath& indexPath) override;
    UICollectionViewLayoutAttributesRef layoutAttributesForSupplementaryViewOfKindAtIndexPath(
        const std::string& kind, const NSIndexPath& indexPath) override;
    // A change of the bounds size (not of the offset).
    bool shouldInvalidateLayoutForBoundsChange(const CGRect& newBounds) override;

private:
    std::vector<UICollectionViewLayoutAttributesRef> all_;
    std::map<NSIndexPath, UICollectionViewLayoutAttributesRef> items_;
    std::map<NSIndexPath, UICollectionViewLayoutAttributesRef> headers_;
    std::map<NSIndexPath, UICollectionViewLayoutAttributesRef> footers_;
    CGSize contentSize_{};
    CGSize preparedSize_{};
    CGSize itemSize_{50, 50};
    CGFloat lineSpacing_ = 10;
    CGFloat itemSpacing_ = 10;
    UIEdgeInsets sectionInset_{};
    CGSize headerSize_{};
    CGSize footerSize_{};
    UICollectionViewScrollDirection direction_ = UICollectionViewScrollDirectionVertical;
};
