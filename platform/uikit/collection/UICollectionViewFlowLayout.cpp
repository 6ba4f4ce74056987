/*
 * Arranges items in lines across the scrolling axis, section after section, in one pass with a
 * cursor that moves along the axis. prepareLayout does the geometry and stores the attributes
 * twice: in all_ in order of placement for rectangle queries, and in maps by index path for single
 * lookups. The query methods just read these results, so they are as current as the last
 * prepareLayout. Changed settings invalidate the layout, and a changed bounds size is reported as
 * needing a new pass.
 */
#include "platform/uikit/collection/UICollectionViewFlowLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/collection/UICollectionView.h"

KELO_CLASS(UICollectionViewFlowLayout) {}

namespace {

// A rectangle told along the scroll axis (main) and across it (cross).
// Sizes, insets and spacings that are no finite number count as 0.

CGRect rectFrom(bool vertical, CGFloat main, CGFloat cross, CGFloat mainLength, CGFloat crossLength) {
    // In a vertical layout main is y and height, cross is x and width; in a horizontal one they
    // swap. This lets the placing code below be written once for both directions.
    return vertical ? CGRectMake(cross, main, crossLength, mainLength)
                    : CGRectMake(main, cross, mainLength, crossLength);
}

}  // namespace

// Like the setters below, this invalidates even if the value is unchanged. The value is a
// fallback, used where the delegate gives no answer.
void UICollectionViewFlowLayout::setItemSize(CGSize size) {
    itemSize_ = size;
    invalidateLayout();
}
void UICollectionViewFlowLayout::setMinimumLineSpacing(CGFloat spacing) {
    lineSpacing_ = spacing;
    invalidateLayout();
}
void UICollectionViewFlowLayout::setMinimumInteritemSpacing(CGFloat spacing) {
    itemSpacing_ = spacing;
    invalidateLayout();
}
void UICollectionViewFlowLayout::setSectionInset(const UIEdgeInsets& insets) {
    sectionInset_ = insets;
    invalidateLayout();
}
void UICollectionViewFlowLayout::setHeaderReferenceSize(CGSize size) {
    headerSize_ = size;
    invalidateLayout();
}
void UICollectionViewFlowLayout::setFooterReferenceSize(CGSize size) {
    footerSize_ = size;
    invalidateLayout();
}
void UICollectionViewFlowLayout::setScrollDirection(UICollectionViewScrollDirection direction) {
    direction_ = direction;
    invalidateLayout();
}

void UICollectionViewFlowLayout::prepareLayout() {
    all_.clear();
    items_.clear();
    headers_.clear();
    footers_.clear();
    // Everything is emptied before the collection view is looked up, so a layout without one
    // reports a zero size and no elements instead of old results.
    contentSize_ = {};
    auto cv = collectionView();
    if (!cv) return;
    // Null for a delegate that does not implement the flow layout's questions; the layout's own
    // properties then apply throughout.
    auto flow = std::dynamic_pointer_cast<UICollectionViewDelegateFlowLayout>(cv->delegate());
    auto layout = std::static_pointer_cast<UICollectionViewLayout>(self<UICollectionViewFlowLayout>());
    const bool vertical = direction_ == UICollectionViewScrollDirectionVertical;
    const CGRect b = cv->bounds();
    const UIEdgeInsets ci = cv->contentInset();
    // Remembered for shouldInvalidateLayoutForBoundsChange, which compares later sizes with it.
    preparedSize_ = b.size;
    // The length available to a line before section insets. A width of 375 with content insets of
    // 16 on both sides gives 343; insets wider than the bounds give 0, not a negative length.
    const CGFloat crossTotal =
        std::max<CGFloat>(0, vertical ? b.size.width - ci.left - ci.right : b.size.height - ci.top - ci.bottom);
    CGFloat cursor = 0;
    const NSInteger sections = cv->numberOfSections();
    for (NSInteger s = 0; s < sections; ++s) {
        const auto sectionPath = NSIndexPath::indexPathForItemInSection(0, s);
        // A header or footer takes its length along the scrolling axis and the whole width across.
        auto addSupplementary = [&](const char* kind, CGSize size, auto& into) {
            const CGFloat main = CGFloatFiniteOrZero(vertical ? size.height : size.width);
            // A zero, negative or non-finite length creates no attributes at all, so lookups for
            // this element return nullptr.
            if (main <= 0) return;
            auto a = UICollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKindWithIndexPath(
                kind, sectionPath);
            a->setFrame(rectFrom(vertical, cursor, 0, main, crossTotal));
            into[sectionPath] = a;
            all_.push_back(a);
            cursor += main;
        };
        addSupplementary(UICollectionElementKindSectionHeader,
                         (flow ? flow->collectionViewLayoutReferenceSizeForHeaderInSection(cv, layout, s) : std::nullopt)
                             .value_or(headerSize_),
                         headers_);
        const NSInteger count = cv->numberOfItemsInSection(s);
        // An empty section adds neither insets nor lines, just its header and footer.
        if (count > 0) {
            UIEdgeInsets in =
                (flow ? flow->collectionViewLayoutInsetForSectionAtIndex(cv, layout, s) : std::nullopt)
                    .value_or(sectionInset_);
            in = {CGFloatFiniteOrZero(in.top), CGFloatFiniteOrZero(in.left), CGFloatFiniteOrZero(in.bottom), CGFloatFiniteOrZero(in.right)};
            const CGFloat lineGap = CGFloatFiniteOrZero(
                (flow ? flow->collectionViewLayoutMinimumLineSpacingForSectionAtIndex(cv, layout, s) : std::nullopt)
                    .value_or(lineSpacing_));
            const CGFloat itemGap = CGFloatFiniteOrZero(
                (flow ? flow->collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(cv, layout, s)
                      : std::nullopt)
                    .value_or(itemSpacing_));
            const CGFloat crossStart = vertical ? in.left : in.top;
            const CGFloat crossEnd = vertical ? in.right : in.bottom;
            const CGFloat available = crossTotal - crossStart - crossEnd;
            cursor += vertical ? in.top : in.left;
            struct Placed {
                NSIndexPath path;
                CGFloat main, cross;  // the item's lengths
            };
            std::vector<Placed> line;
            CGFloat lineCross = 0;
            bool firstLine = true;
            auto flush = [&] {
                if (line.empty()) return;
                // The gap goes in front of a line and is skipped for the first. Two lines of 60
                // with a gap of 10 and insets of 5 take 5 + 60 + 10 + 60 + 5 = 140.
                if (!firstLine) cursor += lineGap;
                firstLine = false;
                CGFloat lineMain = 0, sum = 0;
                for (const auto& p : line) {
                    lineMain = std::max(lineMain, p.main);
                    sum += p.cross;
                }
                CGFloat at = crossStart;
                CGFloat gap = 0;
                if (line.size() == 1) {
                    // A lone item is centred. With an inset of 10, 300 available and a width of 90
                    // it starts at 10 + 210 / 2 = 115.
                    at = crossStart + (available - line.front().cross) / 2;
                } else {
                    // Spreads the free space so that the first and last items touch the insets.
                    // Three items of 90 in 300 get gaps of (300 - 270) / 2 = 15 and start at 10,
                    // 115 and 220 for an inset of 10. The last line of a section is spread in the
                    // same way.
                    gap = (available - sum) / CGFloat(line.size() - 1);
                }
                for (const auto& p : line) {
                    auto a = UICollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(p.path);
                    // Shorter items are centred on the tallest of the line: 40 beside 60 is moved
                    // by 10.
                    a->setFrame(rectFrom(vertical, cursor + (lineMain - p.main) / 2, at, p.main, p.cross));
                    items_[p.path] = a;
                    all_.push_back(a);
                    at += p.cross + gap;
                }
                cursor += lineMain;
                line.clear();
                lineCross = 0;
            };
            for (NSInteger i = 0; i < count; ++i) {
                const auto path = NSIndexPath::indexPathForItemInSection(i, s);
                const CGSize size =
                    (flow ? flow->collectionViewLayoutSizeForItemAtIndexPath(cv, layout, path) : std::nullopt)
                        .value_or(itemSize_);
                // Negative lengths become 0, so they cannot pull the line or the cursor backwards.
                const CGFloat cross = std::max<CGFloat>(0, CGFloatFiniteOrZero(vertical ? size.width : size.height));
                const CGFloat main = std::max<CGFloat>(0, CGFloatFiniteOrZero(vertical ? size.height : size.width));
                // A tiny tolerance keeps items whose sizes were computed as fractions of the width
                // on one line.
                if (!line.empty() && lineCross + itemGap + cross > available + 1e-6) flush();
                // The first item of a line adds no gap and is accepted even if it is too long.
                // With 300 available and a minimum gap of 10, items of 90 bring the sum to 90, 190
                // and 290; a fourth would need 390 and starts a new line.
                lineCross += (line.empty() ? 0 : itemGap) + cross;
                line.push_back({path, main, cross});
            }
            // Places the last line, which no following item has pushed out.
            flush();
            cursor += vertical ? in.bottom : in.right;
        }
        addSupplementary(UICollectionElementKindSectionFooter,
                         (flow ? flow->collectionViewLayoutReferenceSizeForFooterInSection(cv, layout, s) : std::nullopt)
                             .value_or(footerSize_),
                         footers_);
    }
    // Across the axis the content is exactly as long as the space between the content insets.
    contentSize_ = vertical ? CGSizeMake(crossTotal, cursor) : CGSizeMake(cursor, crossTotal);
}

CGSize UICollectionViewFlowLayout::collectionViewContentSize() { return contentSize_; }

std::vector<UICollectionViewLayoutAttributesRef> UICollectionViewFlowLayout::layoutAttributesForElementsInRect(
    const CGRect& rect) {
    std::vector<UICollectionViewLayoutAttributesRef> out;
    // A linear scan over the whole layout. The result keeps the order of placement: header, items,
    // footer, section by section.
    for (const auto& a : all_) {
        if (CGRectIntersectsRect(a->frame(), rect)) out.push_back(a);
    }
    return out;
}

UICollectionViewLayoutAttributesRef UICollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(
    const NSIndexPath& indexPath) {
    auto it = items_.find(indexPath);
    return it == items_.end() ? nullptr : it->second;
}

UICollectionViewLayoutAttributesRef UICollectionViewFlowLayout::layoutAttributesForSupplementaryViewOfKindAtIndexPath(
    const std::string& kind, const NSIndexPath& indexPath) {
    const auto& map = kind == UICollectionElementKindSectionHeader ? headers_ : footers_;
    // Other kinds leave here, before the map chosen above is used for them.
    if (kind != UICollectionElementKindSectionHeader && kind != UICollectionElementKindSectionFooter) return nullptr;
    // The item number of the request is ignored, since headers and footers are stored under item
    // 0.
    auto it = map.find(NSIndexPath::indexPathForItemInSection(0, indexPath.section()));
    return it == map.end() ? nullptr : it->second;
}

bool UICollectionViewFlowLayout::shouldInvalidateLayoutForBoundsChange(const CGRect& newBounds) {
    // Scrolling changes just the origin of the bounds, so it keeps the prepared layout; a rotation
    // that changes the size does not.
    return newBounds.size != preparedSize_;
}
