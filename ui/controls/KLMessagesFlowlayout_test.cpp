// The chip layout: chips packed from the left on each line, a chip the flow layout breaks onto
// a new line starting at the inset, and relayout on a new width only.

#include <gtest/gtest.h>

#include <vector>

#include "platform/uikit/collection/UICollectionView.h"
#include "platform/uikit/collection/UICollectionViewCell.h"
#include "tests/support/UIKitTest.h"
#include "ui/controls/KLMessagesFlowlayout.h"

namespace {

// Feeds the collection view from one list of widths: the list's length is the item count, and an
// item's size is its width by a fixed height of 30.
class ChipSource : public NSObject, public UICollectionViewDataSource, public UICollectionViewDelegateFlowLayout {
public:
    // Inside the parentheses the name means the parameter, which hides the member of the same
    // name, so the list is moved into the member.
    explicit ChipSource(std::vector<CGFloat> widths) : widths(std::move(widths)) {}
    NSInteger collectionViewNumberOfItemsInSection(const UICollectionViewRef&, NSInteger) override {
        return static_cast<NSInteger>(widths.size());
    }
    UICollectionViewCellRef collectionViewCellForItemAtIndexPath(const UICollectionViewRef& view,
                                                                 const NSIndexPath& indexPath) override {
        return view->dequeueReusableCellWithReuseIdentifier("chip", indexPath);
    }
    std::optional<CGSize> collectionViewLayoutSizeForItemAtIndexPath(const UICollectionViewRef&,
                                                                      const std::shared_ptr<UICollectionViewLayout>&,
                                                                      const NSIndexPath& indexPath) override {
        return CGSizeMake(widths[static_cast<std::size_t>(indexPath.item())], 30);
    }
    std::vector<CGFloat> widths;
};

class KLMessagesFlowlayoutTest : public kelotest::UIKitTest {
protected:
    // Builds a view whose chips have the given widths and lays it out before returning, so tests
    // can read frames at once. The layout and the source stay in the fixture, which keeps them
    // alive for the whole test.
    std::shared_ptr<UICollectionView> chips(std::vector<CGFloat> widths, CGFloat width = 320) {
        layout = alloc<KLMessagesFlowlayout>();
        layout->init();
        auto view = alloc<UICollectionView>();
        view->initWithFrameCollectionViewLayout(CGRectMake(0, 0, width, 300), layout);
        view->registerClassForCellWithReuseIdentifier<UICollectionViewCell>("chip");
        source = alloc<ChipSource>(std::move(widths));
        view->setDataSource(source);
        view->setDelegate(source);
        window->addSubview(view);
        commit();
        return view;
    }
    // The item must exist, because the attributes are dereferenced without a check.
    CGRect chipFrame(const std::shared_ptr<UICollectionView>& view, NSInteger item) const {
        return view->layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItemInSection(item, 0))->frame();
    }

    std::shared_ptr<KLMessagesFlowlayout> layout;
    std::shared_ptr<ChipSource> source;
};

TEST_F(KLMessagesFlowlayoutTest, ChipsPackFromTheLeftOnEachLine) {
    EXPECT_EQ(KLMessagesFlowlayout().minimumLineSpacing(), 10) << "a fresh flow layout's";
    // The insets leave 320 - 30 = 290 points for a line. The first three chips need 60 + 15 + 80 +
    // 15 + 70 = 240; the 200-wide one no longer fits, and 200 + 15 + 100 = 315 sends the last chip
    // to a third line.
    auto view = chips({60, 80, 70, 200, 100});
    EXPECT_EQ(layout->sectionInset(), UIEdgeInsetsMake(10, 15, 10, 15));
    EXPECT_EQ(layout->minimumInteritemSpacing(), 15);
    EXPECT_EQ(chipFrame(view, 0), CGRectMake(15, 10, 60, 30));
    // 90 is the inset 15, plus the first chip's 60, plus the gap of 15; the next chip follows at
    // 90 + 80 + 15 = 185.
    EXPECT_EQ(chipFrame(view, 1), CGRectMake(90, 10, 80, 30));
    EXPECT_EQ(chipFrame(view, 2), CGRectMake(185, 10, 70, 30));
    // The second line starts at 10 + 30 + 10 = 50: top inset, chip height and line spacing.
    EXPECT_EQ(chipFrame(view, 3), CGRectMake(15, 50, 200, 30)) << "a new line starts at the inset";
    EXPECT_EQ(chipFrame(view, 4), CGRectMake(15, 90, 100, 30));
    // The cells on screen take the packed frames.
    for (const auto& cell : view->visibleCells()) {
        EXPECT_EQ(cell->frame(), chipFrame(view, view->indexPathForCell(cell)->item()));
    }
    // The rect ends at 45, between the first line's bottom at 40 and the second line's top at 50,
    // so just the first three chips meet it.
    const auto inRect = layout->layoutAttributesForElementsInRect(CGRectMake(0, 0, 320, 45));
    ASSERT_EQ(inRect.size(), 3u);
    EXPECT_EQ(inRect[1]->frame().origin.x, 90);
}

TEST_F(KLMessagesFlowlayoutTest, APointFindsTheChipThatMovedUnderIt) {
    // A wide line: the flow layout spreads the three chips across it, packing moves the second
    // and the third to the left, where a touch must find them.
    auto view = chips({60, 60, 60}, 375);
    // Packed, the chips start at 15, 90 and 165. Spread evenly over the 345 points between the
    // insets they would start at 15, 157.5 and 300, so the middles of the last two lie where no
    // spread chip would be.
    for (NSInteger item = 0; item < 3; ++item) {
        const CGRect frame = chipFrame(view, item);
        const CGPoint middle = CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame));
        EXPECT_EQ(view->indexPathForItemAtPoint(middle), NSIndexPath::indexPathForItemInSection(item, 0)) << item;
        // A rect of one point is narrow enough to miss a chip if the search went by its place
        // before packing.
        const auto found = layout->layoutAttributesForElementsInRect(CGRectMake(middle.x, middle.y, 1, 1));
        ASSERT_EQ(found.size(), 1u) << item;
        EXPECT_EQ(found[0]->frame(), frame);
    }
    // 330 lies inside the third chip's spread place, 300 to 360, but past its packed end at 225.
    EXPECT_FALSE(view->indexPathForItemAtPoint(CGPointMake(330, 25))) << "the room left over holds no chip";
}

TEST_F(KLMessagesFlowlayoutTest, ANewWidthLaysOutAgainAHeightAlonesDoesNot) {
    auto view = chips({60, 80, 70});
    EXPECT_TRUE(layout->shouldInvalidateLayoutForBoundsChange(CGRectMake(0, 0, 200, 300)));
    EXPECT_FALSE(layout->shouldInvalidateLayoutForBoundsChange(CGRectMake(0, 0, 320, 500)));
    // Scrolling moves the origin of the bounds and leaves their width alone.
    EXPECT_FALSE(layout->shouldInvalidateLayoutForBoundsChange(CGRectMake(0, 40, 320, 300))) << "scrolling";
    // At 200 wide a line holds 170 points: 60 + 15 + 80 = 155 fits, and another 15 + 70 does not.
    view->setFrame(CGRectMake(0, 0, 200, 300));
    commit();
    EXPECT_EQ(chipFrame(view, 2), CGRectMake(15, 50, 70, 30)) << "the third chip moved to a second line";
}

}  // namespace
