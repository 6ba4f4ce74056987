// The looping scroll view: pages that leave one side come back on the other, the axis chosen
// by the content size, transforms kept, the loop delegate hearing each step after the move;
// and real drags and flings far from the content's edges, where the huge insets leave the
// offsets exact.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/LoopScrollView.h"

namespace {

// Each page is as wide as the view, so one page fills it and three make a content 900 points wide.
// That 900 is the distance by which a page wraps and an offset is folded.
constexpr CGFloat kLoopPageWidth = 300;

// Notes the offset at each scroll callback and, in the same call, where the watched view stands. A
// test can then tell whether a page had already wrapped when the delegate was told.
class LoopRecorder : public UIScrollViewDelegate {
public:
    void scrollViewDidScroll(const UIScrollViewRef& scrollView) override {
        offsets.push_back(scrollView->contentOffset().x);
        if (watched) watchedX.push_back(watched->frame().origin.x);
    }
    void scrollViewWillBeginDragging(const UIScrollViewRef&) override { ++beganDragging; }
    void scrollViewDidEndDraggingWillDecelerate(const UIScrollViewRef&, bool) override { ++endedDragging; }
    void scrollViewDidEndDecelerating(const UIScrollViewRef&) override { ++endedDecelerating; }
    std::vector<CGFloat> offsets;
    UIViewRef watched;
    std::vector<CGFloat> watchedX;
    int beganDragging = 0, endedDragging = 0, endedDecelerating = 0;
};

class LoopScrollViewTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        loop = alloc<LoopScrollView>();
        loop->initWithFrame(CGRectMake(0, 100, kLoopPageWidth, 150));
        window->addSubview(loop);
        const UIColorRef colours[] = {UIColor::redColor(), UIColor::greenColor(), UIColor::blueColor()};
        for (int i = 0; i < 3; ++i) {
            auto page = alloc<UIView>();
            page->initWithFrame(CGRectMake(kLoopPageWidth * i, 0, kLoopPageWidth, 150));
            page->setBackgroundColor(colours[i]);
            loop->addSubview(page);
            pages.push_back(page);
        }
        loop->setContentSize(CGSizeMake(3 * kLoopPageWidth, 150));
        recorder = std::make_shared<LoopRecorder>();
        // The recorder is attached last, so nothing the setup does to the view reaches its lists
        // and counters.
        loop->setLoopScrollDelegate(recorder);
    }
    CGFloat x(int page) const { return pages[page]->frame().origin.x; }
    // Whatever the offset, the pages cover the visible part without a gap.
    void expectVisibleCovered() const {
        const CGFloat left = loop->contentOffset().x;
        for (CGFloat at : {left + 1, left + kLoopPageWidth / 2, left + kLoopPageWidth - 1}) {
            int covering = 0;
            // The range is half open: where one page ends at 300 and the next starts there, only
            // the second counts. A count of 0 would mean a gap and 2 an overlap, so the sum has to
            // be exactly 1.
            for (const auto& page : pages) covering += page->frame().origin.x <= at && at < CGRectGetMaxX(page->frame());
            EXPECT_EQ(covering, 1) << "at " << at;
        }
    }

    std::shared_ptr<LoopScrollView> loop;
    std::vector<UIViewRef> pages;
    std::shared_ptr<LoopRecorder> recorder;
};

TEST_F(LoopScrollViewTest, PagesLeavingOneSideComeBackOnTheOther) {
    EXPECT_EQ(loop->loopDirection(), LoopScrollView::kLoopHorizontal);
    EXPECT_EQ(loop->contentInset(), UIEdgeInsetsMake(0, LoopScrollView::kLoopInset, 0, LoopScrollView::kLoopInset));
    // The view now shows -10 to 290. Page 2 stood at 600 and moves by the content width of 900 to
    // -300, where it fills the strip from -10 to 0.
    loop->setContentOffset(CGPointMake(-10, 0));
    EXPECT_EQ(x(2), -kLoopPageWidth) << "the last page shows left of the first";
    EXPECT_EQ(x(0), 0);
    EXPECT_EQ(x(1), kLoopPageWidth);
    loop->setContentOffset(CGPointMake(0, 0));
    // The view shows 610 to 910. Page 2 has to be back at 600 to cover the samples at 611 and 760,
    // and page 0 moves from 0 to 900 to cover the one at 909.
    loop->setContentOffset(CGPointMake(2 * kLoopPageWidth + 10, 0));
    EXPECT_EQ(x(0), 3 * kLoopPageWidth) << "the first page comes after the last";
    expectVisibleCovered();
}

TEST_F(LoopScrollViewTest, TheLoopDelegateHearsEachStepAfterThePagesMoved) {
    recorder->watched = pages[2];
    loop->setContentOffset(CGPointMake(-10, 0));
    // One offset change gives one callback; the index below relies on that entry being there,
    // hence the assertion that stops the test.
    ASSERT_EQ(recorder->watchedX.size(), 1u);
    EXPECT_EQ(recorder->watchedX[0], -kLoopPageWidth);
}

TEST_F(LoopScrollViewTest, TheContentSizeChoosesTheAxis) {
    struct Case {
        CGSize size;
        long direction;
        UIEdgeInsets insets;
    };
    const CGFloat big = LoopScrollView::kLoopInset;
    // The rows run in order on the same view of 300 by 150, so each also shows that the insets of
    // the row before are gone. A side equal to the frame's does not loop: 300 wide leaves only the
    // height of 600 to choose. The last row has to be one without looping, because the check after
    // the loop depends on it.
    const Case cases[] = {
        {{kLoopPageWidth, 600}, LoopScrollView::kLoopVertical, {big, 0, big, 0}},
        {{900, 600}, LoopScrollView::kLoopHorizontal, {0, big, 0, big}},  // width wins, vertical insets cleared
        {{kLoopPageWidth, 150}, LoopScrollView::kLoopNone, {0, 0, 0, 0}},
        {{100, 100}, LoopScrollView::kLoopNone, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        loop->setContentSize(c.size);
        EXPECT_EQ(loop->loopDirection(), c.direction);
        EXPECT_EQ(loop->contentInset(), c.insets);
    }
    // Without looping the pages stay where they are.
    loop->setContentOffset(CGPointMake(-10, 0));
    EXPECT_EQ(x(2), 2 * kLoopPageWidth);

    auto fresh = alloc<LoopScrollView>();
    fresh->initWithFrame(CGRectMake(0, 0, 200, 80));
    EXPECT_EQ(fresh->loopDirection(), LoopScrollView::kLoopNone);
    // A view never given a content size does not loop but already has the huge left and right
    // insets. One given a size too small to loop has all four at zero, as the rows above show.
    EXPECT_EQ(fresh->contentInset(), UIEdgeInsetsMake(40, big, 40, big));
    EXPECT_FALSE(fresh->bounces());
    EXPECT_FALSE(fresh->showsHorizontalScrollIndicator());
}

TEST_F(LoopScrollViewTest, VerticalLoopingMovesByTheContentHeight) {
    auto column = alloc<LoopScrollView>();
    column->initWithFrame(CGRectMake(0, 0, 100, 100));
    std::vector<UIViewRef> rows;
    for (int i = 0; i < 3; ++i) {
        auto row = alloc<UIView>();
        row->initWithFrame(CGRectMake(0, 100 * i, 100, 100));
        column->addSubview(row);
        rows.push_back(row);
    }
    column->setContentSize(CGSizeMake(100, 300));
    column->setContentOffset(CGPointMake(0, -10));
    EXPECT_EQ(rows[2]->frame().origin.y, -100);
    // -60 + 300 gives 240 and 310 - 300 gives 10. Here -60 is folded although it is less than one
    // view height of 100 above the top, while the horizontal table leaves -299 alone in a view 300
    // wide.
    EXPECT_EQ(column->loopContentOffset(CGPointMake(0, -60)), CGPointMake(0, 240));
    EXPECT_EQ(column->loopContentOffset(CGPointMake(0, 310)), CGPointMake(0, 10));
}

TEST_F(LoopScrollViewTest, AScaledPageKeepsItsTransform) {
    pages[2]->setTransform(CGAffineTransformMakeScale(0.8, 0.8));
    loop->setContentOffset(CGPointMake(-10, 0));
    EXPECT_TRUE(CGAffineTransformEqualToTransform(pages[2]->transform(), CGAffineTransformMakeScale(0.8, 0.8)));
    // The centre is compared because the frame of a scaled view is its shrunken bounding box, here
    // 240 points wide. The centre starts at 750, and 750 - 900 is -150.
    EXPECT_EQ(pages[2]->center(), CGPointMake(-kLoopPageWidth / 2, 75)) << "moved by one content width";
}

TEST_F(LoopScrollViewTest, OffsetsMapIntoTheContentsRange) {
    struct Case {
        CGFloat in, out;
    };
    // Both limits belong to the folded side: -300 becomes 600 and 900 becomes 0, while -299 stays
    // as it is. Several content widths go at once: 2710 - 3 * 900 is 10.
    const Case cases[] = {{-300, 600}, {-301, 599}, {-299, -299}, {900, 0}, {2710, 10}, {450, 450}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // The 33 goes in to show that the offset across the looping axis comes out as 0.
        EXPECT_EQ(loop->loopContentOffset(CGPointMake(c.in, 33)), CGPointMake(c.out, 0));
    }
    loop->setContentOffset(CGPointMake(2710, 0));
    // This folds the view's own offset by the same rule, and the pages have to follow back to the
    // range from 10 to 310.
    loop->updateLooping();
    EXPECT_EQ(loop->contentOffset(), CGPointMake(10, 0));
    expectVisibleCovered();
}

// Dragging and flinging with insets of 2^31 - 1: no edge is near, nothing bounces, the offset
// follows the finger exactly and the pages keep wrapping however far it runs.
TEST_F(LoopScrollViewTest, DragsAndFlingsRunFreelyFarFromTheEdges) {
    check(ui.drag(UIViewRef(loop), CGPointMake(120, 0), 0.3, 0.2));
    // A finger moving right lowers the offset. At -120 it is still above -300, so it would not be
    // folded either.
    EXPECT_EQ(loop->contentOffset(), CGPointMake(-120, 0)) << "followed the finger exactly";
    EXPECT_EQ(x(2), -kLoopPageWidth);
    EXPECT_EQ(recorder->beganDragging, 1);
    EXPECT_EQ(recorder->endedDragging, 1);
    expectVisibleCovered();

    // Far out: the ring of pages moved along with a jump of whole content widths.
    const CGFloat far = 3 * kLoopPageWidth * 11111;
    // The start is 900 * 11111 = 9999900, a whole number of content widths, so the pages keep
    // their order. They are placed before the offset jumps, so the view finds them already under
    // its new visible part.
    for (int i = 0; i < 3; ++i) pages[i]->setFrame(CGRectMake(far + kLoopPageWidth * i, 0, kLoopPageWidth, 150));
    loop->setContentOffset(CGPointMake(far, 0));
    check(ui.drag(UIViewRef(loop), CGPointMake(-45, 0), 0.3, 0.2));
    EXPECT_EQ(loop->contentOffset(), CGPointMake(far + 45, 0)) << "exact even far out";
    expectVisibleCovered();

    check(ui.fling(UIViewRef(loop), CGPointMake(-3000, 0)));
    EXPECT_TRUE(ui.settle());
    // The count covers the whole test, so 1 also means that neither of the two drags before ended
    // in a deceleration.
    EXPECT_EQ(recorder->endedDecelerating, 1);
    // The fling starts at far + 45, so passing far + 500 takes more than 455 points of travel. The
    // exact distance is left open.
    EXPECT_GT(loop->contentOffset().x, far + 500) << "decelerated on, no edge stopped it";
    EXPECT_EQ(loop->contentOffset().y, 0);
    expectVisibleCovered();
    check(ui.screenshot(kelotest::testOutputPath("ui", "loop-scroll-view.png")));

    // The fling back makes the pages wrap in the other direction; only the covering is checked,
    // not where it stops.
    check(ui.fling(UIViewRef(loop), CGPointMake(3000, 0)));
    EXPECT_TRUE(ui.settle());
    expectVisibleCovered();
}

}  // namespace
