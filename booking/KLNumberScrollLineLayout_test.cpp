// The number strip's line layout: its metrics, the scaling near the visible centre and the
// snapping of a scroll's resting place.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/uikit/collection/UICollectionView.h"
#include "platform/uikit/collection/UICollectionViewCell.h"
#include "tests/support/UIKitTest.h"
#include "ui/controls/KLNumberScrollLineLayout.h"

namespace {

class LineLayoutItems : public NSObject, public UICollectionViewDataSource {
public:
    NSInteger collectionViewNumberOfItemsInSection(const UICollectionViewRef&, NSInteger) override { return count; }
    UICollectionViewCellRef collectionViewCellForItemAtIndexPath(const UICollectionViewRef& view,
                                                                 const NSIndexPath& indexPath) override {
        return view->dequeueReusableCellWithReuseIdentifier("n", indexPath);
    }
    NSInteger count = 20;
};

class KLNumberScrollLineLayoutTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        layout = alloc<KLNumberScrollLineLayout>();
        layout->init();
        strip = alloc<UICollectionView>();
        strip->initWithFrameCollectionViewLayout(CGRectMake(0, 100, 350, 60), layout);
        strip->registerClassForCellWithReuseIdentifier<UICollectionViewCell>("n");
        items = alloc<LineLayoutItems>();
        strip->setDataSource(items);
        window->addSubview(strip);
        commit();
    }
    // The scale each item gets in the visible rectangle, by item.
    std::map<NSInteger, CGFloat> scales() {
        std::map<NSInteger, CGFloat> out;
        for (const auto& a : layout->layoutAttributesForElementsInRect(strip->bounds())) {
            out[a->indexPath().item()] = a->transform3D().m11;
        }
        return out;
    }
    std::shared_ptr<KLNumberScrollLineLayout> layout;
    std::shared_ptr<UICollectionView> strip;
    std::shared_ptr<LineLayoutItems> items;
};

TEST_F(KLNumberScrollLineLayoutTest, MetricsAndTheScalingNearTheCentre) {
    EXPECT_EQ(layout->itemSize(), CGSizeMake(50, 50));
    EXPECT_EQ(layout->scrollDirection(), UICollectionViewScrollDirectionHorizontal);
    EXPECT_EQ(layout->sectionInset(), UIEdgeInsetsZero);
    EXPECT_EQ(layout->minimumLineSpacing(), 20);
    EXPECT_TRUE(layout->shouldInvalidateLayoutForBoundsChange(CGRectMake(10, 0, 350, 60)));

    // Items every 70 points from x 0: item 2 is centred at 165, the visible centre at 175.
    auto s = scales();
    EXPECT_NEAR(s.at(2), 1 + 2 * (1 - 10.0 / 150), 1e-9);
    EXPECT_NEAR(s.at(3), 1 + 2 * (1 - 60.0 / 150), 1e-9);
    EXPECT_NEAR(s.at(0), 1 + 2 * (1 - 150.0 / 150) + 0, 1e-9) << "at 150 points: plain";
    strip->setContentOffset(CGPointMake(-10, 0));  // item 2 right in the middle
    s = scales();
    EXPECT_NEAR(s.at(2), 3, 1e-9);
    for (const auto& a : layout->layoutAttributesForElementsInRect(strip->bounds())) {
        const bool near = std::fabs(175 - 10 - a->center().x) < 150;
        EXPECT_EQ(a->zIndex(), near ? 1 : 0) << a->indexPath().item();
    }
}

TEST_F(KLNumberScrollLineLayoutTest, AScrollComesToRestWithTheNearestItemInTheMiddle) {
    struct Case {
        CGFloat proposed;
        CGFloat target;
    };
    // Item i is centred at 70 i + 25; the middle of the view is offset + 175.
    const Case cases[] = {
        {0, -10},    // nearest to 175: item 2 at 165
        {100, 130},  // 275: item 4 at 305 is 30 away, item 3 at 235 is 40
        {104, 130},
        {96, 130},   // 271: item 4 at 305 is 34 away, item 3 at 235 is 36
        {92, 60},    // 267: item 3 at 235 is 32 away, item 4 at 305 is 38
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proposed);
        const CGPoint target =
            layout->targetContentOffsetForProposedContentOffsetWithScrollingVelocity(CGPointMake(c.proposed, 7), CGPointZero);
        EXPECT_NEAR(target.x, c.target, 1e-9);
        EXPECT_EQ(target.y, 7) << "the vertical offset stays";
    }
    items->count = 0;
    strip->reloadData();
    commit();
    EXPECT_EQ(layout->targetContentOffsetForProposedContentOffsetWithScrollingVelocity(CGPointMake(40, 0), CGPointZero),
              CGPointMake(40, 0))
        << "no item: as proposed";
}

}  // namespace
