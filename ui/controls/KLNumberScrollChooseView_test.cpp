// The scrolling number chooser: the numbers it shows for a range, empty and huge ranges, the
// cells' look and taps.

#include <gtest/gtest.h>

#include <limits>

#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLPalette.h"
#include "ui/controls/KLNumberScrollChooseView.h"

namespace {

// Puts a chooser into the test window and lets the interface settle before a test looks at it.
class KLNumberScrollChooseViewTest : public kelotest::UIDriverTest {
protected:
    std::shared_ptr<KLNumberScrollChooseView> chooser(std::uint64_t min, std::uint64_t max) {
        auto view = alloc<KLNumberScrollChooseView>();
        view->initWithFrameMinNumberMaxNumber(CGRectMake(10, 200, 355, 60), min, max);
        window->addSubview(view);
        ui.settle();
        return view;
    }
    // Asks the data source method directly, so a changed range can be counted without a reload.
    static NSInteger count(const std::shared_ptr<KLNumberScrollChooseView>& view) {
        return view->collectionViewNumberOfItemsInSection(view->collectionView(), 0);
    }
};

TEST_F(KLNumberScrollChooseViewTest, TheNumbersOfTheRange) {
    window->setBackgroundColor(UIColor::whiteColor());
    auto view = chooser(1, 7);
    EXPECT_EQ(count(view), 7);
    EXPECT_EQ(view->numberOfSectionsInCollectionView(view->collectionView()), 1);
    for (NSInteger i = 0; i < 7; ++i) {
        // Each cell is requested from the chooser itself, which also covers numbers that lie off
        // screen.
        auto cell = std::dynamic_pointer_cast<KLNumberScrollCellCollectionViewCell>(
            view->collectionViewCellForItemAtIndexPath(view->collectionView(), NSIndexPath::indexPathForItemInSection(i, 0)));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->number(), static_cast<std::uint64_t>(i + 1));
        EXPECT_EQ(cell->numberLabel()->text(), std::to_string(i + 1));
    }
    EXPECT_TRUE(shows("1"));
    EXPECT_TRUE(view->collectionView()->alwaysBounceHorizontal());
    EXPECT_FALSE(view->collectionView()->showsHorizontalScrollIndicator());
    check(ui.screenshot(kelotest::testOutputPath("ui", "number-chooser.png")));

    struct Case {
        std::uint64_t min, max;
        NSInteger count;
    };
    // One number, a reversed range, the full 64-bit range that must be capped, and the longest
    // range still counted exactly: from 1 to the largest NSInteger the span is one less than that,
    // and adding 1 lands on it.
    const Case ranges[] = {
        {5, 5, 1},
        {7, 1, 0},
        {0, std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<NSInteger>::max()},
        {1, static_cast<std::uint64_t>(std::numeric_limits<NSInteger>::max()), std::numeric_limits<NSInteger>::max()},
    };
    for (const Case& c : ranges) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
        // No reload follows these setters, so the collection view is not made to lay out the huge
        // ranges.
        view->setMinNumber(c.min);
        view->setMaxNumber(c.max);
        EXPECT_EQ(count(view), c.count);
    }
    // The loop ends on a huge range, so a reversed one is set before reloadData() makes the view
    // read the limits again.
    view->setMinNumber(7);
    view->setMaxNumber(1);
    view->collectionView()->reloadData();
    ui.settle();
    EXPECT_TRUE(view->collectionView()->visibleCells().empty()) << "a maximum below the minimum shows nothing";
}

TEST_F(KLNumberScrollChooseViewTest, CellsLookAndTaps) {
    // This cell is made by hand rather than dequeued, so it carries no tap block from a chooser.
    auto cell = alloc<KLNumberScrollCellCollectionViewCell>();
    cell->initWithFrame(CGRectMake(0, 0, 50, 50));
    EXPECT_EQ(cell->fontSize(), 20);
    EXPECT_TRUE(cell->numberLabel()->textColor()->isEqual(KLPalette::accent().get()));
    EXPECT_EQ(cell->numberLabel()->textAlignment(), NSTextAlignmentCenter);
    cell->configCell(12);
    // Set after the number, to show that a new font size leaves the text as it was.
    cell->setFontSize(30);
    EXPECT_EQ(cell->numberLabel()->text(), "12");
    EXPECT_EQ(cell->numberLabel()->font()->pointSize(), 30);
    int tapped = 0;
    // The block must receive the very cell that was tapped, and the counter shows that it ran
    // once.
    cell->setTapBlock([&](const std::shared_ptr<KLNumberScrollCellCollectionViewCell>& c) {
        EXPECT_EQ(c, cell);
        ++tapped;
    });
    cell->tapHandler();
    EXPECT_EQ(tapped, 1);
    cell->setTapBlock(nullptr);
    cell->tapHandler();  // nothing to call

    auto view = chooser(1, 7);
    // The cell is found by its text, so the tap goes through the driver and the real gesture
    // recogniser rather than a direct call of tapHandler().
    auto three = ui.find(platform::ViewQuery::text("3"));
    ASSERT_TRUE(three);
    // Read after chooser() has settled, so any later difference would come from the tap.
    const CGPoint before = view->collectionView()->contentOffset();
    check(ui.tap(three));
    ui.settle();
    EXPECT_EQ(view->collectionView()->contentOffset(), before) << "a tap changes nothing";
}

}  // namespace
