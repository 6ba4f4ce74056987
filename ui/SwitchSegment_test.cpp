// The switch, the segment bar, the segment button's red dot and the paged scroll view's left
// edge: taps and swipes, the locked 0.35 s thumb animation with one event, code changes (an
// event on the switch, none on the bar), fractional indicator positions, one hairline after
// any number of title changes.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/graphics/UIBezierPath.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLSegementControl.h"
#include "ui/KLSegmentBtn.h"
#include "ui/KLSegmentScrollView.h"
#include "ui/KLSwitchControl.h"
#include "ui/UIView+Reddot.h"

namespace {

// Takes colour parts from 0 to 255 and scales them to the 0 to 1 that UIColor expects.
UIColorRef segmentTestColour(int r, int g, int b) { return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, 1); }

// Common ground of the switch, button and scroll view tests, and the base of the segment bar's
// fixture. The one counter serves whichever control was passed to countChanges.
class SwitchSegmentTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        window->setBackgroundColor(UIColor::whiteColor());
    }
    // Call it once for a control: a second call would add a second action and count each event
    // twice. The action captures the fixture, so the control must not send events after the test
    // has ended.
    template <class T>
    void countChanges(const std::shared_ptr<T>& control) {
        control->addAction([this](const std::shared_ptr<UIControl>&, const UIEventRef&) { ++changes; },
                           UIControlEventValueChanged);
    }
    int changes = 0;
};

// Reduces a thumb outline to its bounding rectangle, so positions can be compared without regard
// to the round corners. The value must hold a UIBezierPath.
CGRect switchPathBox(const Value& value) { return CGPathGetBoundingBox(value.object<UIBezierPath>()->CGPath()); }

// Follows one tap through its whole course: the selection and the event at once, the slide, the
// lock while it runs, and the resting state after it.
TEST_F(SwitchSegmentTest, TheSwitchSlidesItsThumbOnceATap) {
    auto control = alloc<KLSwitchControl>();
    control->initWithItems({"我是乘客", "我是车主"});
    control->setFrame(CGRectMake(87, 100, 200, 40));
    window->addSubview(control);
    countChanges(control);
    window->layoutIfNeeded();
    // Half the height of 40, which makes the ends of the switch round.
    EXPECT_EQ(control->layer()->cornerRadius(), 20);
    EXPECT_TRUE(control->layer()->backgroundColor()->isEqual(UIColor::colorWithWhite(0, 0.4)->CGColor().get()));
    EXPECT_EQ(control->titleViews()[1]->frame(), CGRectMake(100, 0, 95, 40));
    // The thumb reaches from 1 to 104. Under the second title, which spans 100 to 195, it goes 4
    // points further on both sides: 96 to 199, again 1 inside the edge.
    EXPECT_EQ(CGPathGetBoundingBox(control->backgroundLayer()->path()), CGRectMake(1, 1, 103, 38)) << "1 inside the edge";
    // The chosen title is dark on the thumb, the other a translucent white. The colours are
    // checked again once the slide is over.
    EXPECT_TRUE(control->titleViews()[0]->textColor()->isEqual(segmentTestColour(51, 51, 51).get()));
    EXPECT_TRUE(control->titleViews()[1]->textColor()->isEqual(UIColor::colorWithWhite(1, 0.8).get()));

    ui.tap(CGPointMake(87 + 150, 120));
    // The new index and the event do not wait for the animation, so a listener may run while the
    // thumb is still moving.
    EXPECT_EQ(control->selectedIndex(), 1);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(control->animating());
    auto slide = std::dynamic_pointer_cast<CAKeyframeAnimation>(
        control->backgroundLayer()->animationForKey(KLSwitchControl::kThumbAnimationKey));
    // The cast gives null both for a missing animation and for one of another class, so this must
    // hold before the values are read.
    ASSERT_TRUE(slide);
    EXPECT_EQ(slide->duration(), 0.35);
    EXPECT_EQ(slide->keyTimes(), (std::vector<double>{0, 0.5, 0.8, 1}));
    EXPECT_EQ(slide->calculationMode(), kCAAnimationCubic);
    ASSERT_EQ(slide->values().size(), 4u);
    EXPECT_EQ(switchPathBox(slide->values()[0]), CGRectMake(1, 1, 103, 38));
    // Halfway the thumb still starts at 1 but is 142.5 wide, one and a half titles of 95, and
    // takes the full height of 40.
    EXPECT_EQ(switchPathBox(slide->values()[1]), CGRectMake(1, 0, 142.5, 40)) << "stretched between the two";
    // The left edge overshoots by 19, a fifth of 95, while the right edge is already at its final
    // 199. The last frame then widens the thumb back to 103.
    EXPECT_EQ(switchPathBox(slide->values()[2]), CGRectMake(96 + 19, 1, 103 - 19, 38)) << "squeezed on arrival";
    EXPECT_EQ(switchPathBox(slide->values()[3]), CGRectMake(96, 1, 103, 38));
    advance(0.15);
    check(ui.screenshot(kelotest::testOutputPath("ui", "switch-control-moving.png")));

    // 0.15 s into the slide, so the lock is still on: neither the index nor the counter may move.
    ui.tap(CGPointMake(87 + 50, 120));  // during the animation: nothing
    EXPECT_EQ(control->selectedIndex(), 1);
    EXPECT_EQ(changes, 1);
    // 0.15 + 0.25 = 0.4 s, past the 0.35 s of the slide.
    advance(0.25);
    EXPECT_FALSE(control->animating());
    EXPECT_FALSE(control->backgroundLayer()->animationForKey(KLSwitchControl::kThumbAnimationKey));
    // The path itself must hold the final place; otherwise the thumb would jump back once the
    // animation is removed.
    EXPECT_EQ(CGPathGetBoundingBox(control->backgroundLayer()->path()), CGRectMake(96, 1, 103, 38));
    EXPECT_TRUE(control->titleViews()[1]->textColor()->isEqual(segmentTestColour(51, 51, 51).get()));

    ui.tap(CGPointMake(87 + 150, 120));  // the same item again: nothing
    EXPECT_EQ(changes, 1);
    // A selection from code moves the thumb at once, yet sends the same event as a tap. A listener
    // that sets the index itself has to expect that.
    control->setSelectedIndex(0);  // in code: the event too, no animation
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(control->animating());
    EXPECT_EQ(CGPathGetBoundingBox(control->backgroundLayer()->path()), CGRectMake(1, 1, 103, 38));
}

// Calls the swipe handlers directly with no recognizer, so only their index logic and the lock are
// tested. A swipe to the right goes to the next higher index.
TEST_F(SwitchSegmentTest, SwipesStopAtTheEnds) {
    auto control = alloc<KLSwitchControl>();
    control->initWithItems({"上班", "下班", "其他"});
    control->setFrame(CGRectMake(20, 100, 300, 40));
    window->addSubview(control);
    countChanges(control);
    window->layoutIfNeeded();
    control->swipLeft(nullptr);
    EXPECT_EQ(control->selectedIndex(), 0) << "left of the first: nothing";
    control->swipRight(nullptr);
    EXPECT_EQ(control->selectedIndex(), 1);
    // The slide started by the swipe before is still running, so this one is dropped and not
    // queued.
    control->swipRight(nullptr);  // while moving: nothing
    EXPECT_EQ(control->selectedIndex(), 1);
    // Exactly the length of the slide, which is enough to lift the lock for the next swipe.
    advance(0.35);
    control->swipRight(nullptr);
    advance(0.35);
    control->swipRight(nullptr);
    EXPECT_EQ(control->selectedIndex(), 2) << "right of the last: nothing";
    // Five swipes but two events, for 0 to 1 and 1 to 2; the blocked one and those at the ends
    // send none.
    EXPECT_EQ(changes, 2);
}

// A bar of 300 points with three titles, so each title has a slot of 100. It is laid out before a
// test starts, because the tests read label frames straight away.
class SegementTest : public SwitchSegmentTest {
protected:
    void SetUp() override {
        SwitchSegmentTest::SetUp();
        bar = alloc<KLSegementControl>();
        bar->initWithFrame(CGRectMake(0, 64, 300, 44));
        window->addSubview(bar);
        bar->setTitles({"全部", "进行中", "已完成"});
        // Counting starts after the titles are set, so only what the test itself does is counted.
        countChanges(bar);
        window->layoutIfNeeded();
    }
    // Finds hairlines by their height of 0.5 and not by the bar's own pointer, so one left over
    // from an earlier build is counted too. The indicator is 2 high and stays out.
    std::size_t hairLines() const {
        std::size_t n = 0;
        for (const auto& sub : bar->subviews()) n += sub->frame().size.height == 0.5;
        return n;
    }
    // The colour of the highlighted title; grey is that of the others.
    const UIColorRef orange = segmentTestColour(255, 139, 15);
    const UIColorRef grey = segmentTestColour(102, 102, 102);
    std::shared_ptr<KLSegementControl> bar;
};

TEST_F(SegementTest, TitlesIndicatorAndTaps) {
    ASSERT_TRUE(bar->titleViews());
    ASSERT_EQ(bar->titleViews()->size(), 3u);
    // Centres at 50, 150 and 250, halfway down the 44 points of the bar.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bar->labelAtIndex(i)->center(), CGPointMake(50 + 100 * i, 22));
    // An index outside the titles gives null on either side, so callers can ask without a range
    // check.
    EXPECT_FALSE(bar->labelAtIndex(3));
    EXPECT_FALSE(bar->labelAtIndex(-1));
    const CGRect first = bar->labelAtIndex(0)->frame();
    // The indicator follows the text and not the slot: 2 points wider than the label on both
    // sides, on the bottom 2 points of the bar.
    EXPECT_EQ(bar->indicatorView()->frame(), CGRectMake(first.origin.x - 2, 42, first.size.width + 4, 2));
    EXPECT_TRUE(bar->labelAtIndex(0)->textColor()->isEqual(orange.get()));
    EXPECT_EQ(hairLines(), 1u);
    EXPECT_EQ(bar->hairLine()->frame(), CGRectMake(0, 43.5, 300, 0.5));

    bar->setSelectedIndex(1);
    // Unlike the switch, the bar stays silent when code sets the index, so only taps reach the
    // listener.
    EXPECT_EQ(changes, 0) << "no event from code";
    const CGRect second = bar->labelAtIndex(1)->frame();
    EXPECT_EQ(bar->indicatorView()->frame(), CGRectMake(second.origin.x - 2, 42, second.size.width + 4, 2));

    // Window coordinates: the bar starts at 64, so 86 is its middle, and 250 is the centre of the
    // third title.
    ui.tap(CGPointMake(250, 86));
    EXPECT_EQ(bar->selectedIndex(), 2);
    EXPECT_EQ(changes, 1);
    advance(0.25);
    // Read from the presentation layer, which shows where the indicator is drawn during the slide.
    // A quarter of a second in, it has left the second title's centre.
    EXPECT_GT(bar->indicatorView()->layer()->presentationLayer()->position().x, CGRectGetMidX(second)) << "sliding";
    advance(0.25);
    check(ui.screenshot(kelotest::testOutputPath("ui", "segment-control.png")));
    ui.tap(CGPointMake(250, 86));
    EXPECT_EQ(changes, 1) << "the chosen title again: nothing";
}

// A position between two titles blends their frames, as while pages are dragged; the highlight
// goes to the nearer title.
TEST_F(SegementTest, FractionalPositionsMoveTheIndicatorAndTheHighlight) {
    const CGRect one = bar->labelAtIndex(1)->frame();
    const CGRect two = bar->labelAtIndex(2)->frame();
    bar->setProgressIndex(1.5);
    // Left edge and width are blended separately, since the labels may differ in width. The 2
    // points on both sides are added after the blend.
    const CGFloat x = one.origin.x + 0.5 * (two.origin.x - one.origin.x);
    const CGFloat w = one.size.width + 0.5 * (two.size.width - one.size.width);
    EXPECT_EQ(bar->indicatorView()->frame(), CGRectMake(x - 2, 42, w + 4, 2));
    EXPECT_TRUE(bar->labelAtIndex(2)->textColor()->isEqual(orange.get())) << "1.5 rounds to 2";
    EXPECT_TRUE(bar->labelAtIndex(1)->textColor()->isEqual(grey.get()));
    bar->setProgressIndex(0.5);
    // 1.5 goes up and 0.5 goes down: both agree with rounding a half to the even index.
    EXPECT_TRUE(bar->labelAtIndex(0)->textColor()->isEqual(orange.get())) << "0.5 rounds to 0";
    EXPECT_EQ(bar->selectedIndex(), 0) << "the selection stays";
    const CGRect before = bar->indicatorView()->frame();
    // The last title is 2, so 3 is out of range. -0.1 is refused as well, although it would round
    // to 0.
    bar->setProgressIndex(3);
    bar->setProgressIndex(-0.1);
    EXPECT_EQ(bar->indicatorView()->frame(), before) << "outside the titles: nothing";

    // The full indicator takes the whole slot instead of the text: title 1 spans 100 to 200. The
    // position is set again afterwards so that the new width is applied.
    bar->setFullIndicator(true);
    bar->setProgressIndex(1);
    EXPECT_EQ(bar->indicatorView()->frame(), CGRectMake(100, 42, 100, 2));
}

// Replaces the titles four times on top of the three from the set-up. Labels must be exchanged and
// not added, and the one hairline must survive.
TEST_F(SegementTest, OneHairLineWhateverTheNumberOfRebuilds) {
    for (int i = 0; i < 4; ++i) {
        bar->setTitles({"评价我的", "我评价的"});
        window->layoutIfNeeded();
    }
    EXPECT_EQ(hairLines(), 1u);
    EXPECT_EQ(bar->titleViews()->size(), 2u);
    std::size_t labels = 0;
    for (const auto& sub : bar->subviews()) labels += std::dynamic_pointer_cast<UILabel>(sub) != nullptr;
    EXPECT_EQ(labels, 2u) << "old labels are gone";
    // Two titles make slots of 150, so the second is centred at 150 + 75 = 225.
    EXPECT_EQ(bar->labelAtIndex(1)->center(), CGPointMake(225, 22));
    EXPECT_EQ(UIView_Reddot::position(bar->labelAtIndex(1)), 2) << "their red dots sit right of the text";
}

// The dot is placed from the title's frame, 3 points to its right and level with its middle, so
// the button needs its title before the dot is turned on.
TEST_F(SwitchSegmentTest, TheSegmentButtonsRedDot) {
    auto button = alloc<KLSegmentBtn>();
    button->initWithFrame(CGRectMake(0, 100, 120, 44));
    button->setTitle("消息", UIControlStateNormal);
    window->addSubview(button);
    EXPECT_FALSE(button->haveRedPot());
    button->setRedPot(true);
    EXPECT_TRUE(button->haveRedPot());
    auto dot = button->redPtoImg();
    ASSERT_TRUE(dot);
    const CGRect title = button->titleLabel()->frame();
    EXPECT_EQ(dot->frame().origin.x, CGRectGetMaxX(title) + 3);
    EXPECT_EQ(dot->center().y, CGRectGetMidY(title));
    EXPECT_FALSE(dot->isHidden());
    button->setRedPot(false);
    EXPECT_TRUE(dot->isHidden());
    // Turning the dot off only hides it; the same view is there for the next time.
    EXPECT_EQ(button->redPtoImg(), dot) << "made once";
}

// Tells a pan starting near the content's left edge from one further in. The distance is measured
// in the content and not on the screen, which the last case shows.
TEST_F(SwitchSegmentTest, APanFromTheFirstPagesLeftEdgeIsLeftToOthers) {
    auto pages = alloc<KLSegmentScrollView>();
    pages->initWithFrame(window->bounds());
    pages->setContentSize(CGSizeMake(375 * 3, 667));
    pages->setPagingEnabled(true);
    window->addSubview(pages);
    // The offset while a finger that went down at x moves 200 points to the right.
    auto pulled = [&](CGFloat x) {
        auto finger = ui.fingers().down(CGPointMake(x, 300));
        // Ten moves of 20 points, 0.02 s apart, so the pan is recognised and followed step by step
        // as with a real finger.
        for (int i = 1; i <= 10; ++i) {
            advance(0.02);
            ui.fingers().move(finger, CGPointMake(x + 20 * i, 300));
            ui.runUntilIdle();
        }
        // Read while the finger is still down: after it lifts, paging brings the view back to a
        // whole page and the pull could not be seen.
        const CGFloat offset = pages->contentOffset().x;
        ui.fingers().up(finger);
        // Lets the view come to rest, so the next pull starts from a page's own offset.
        ui.settle();
        return offset;
    };
    EXPECT_EQ(pulled(5), 0) << "5 points from the content's edge: not taken";
    // There is no page to the left of the first, so following the finger makes the offset
    // negative.
    EXPECT_LT(pulled(15), 0) << "15 points in: the view follows the finger";
    pages->setContentOffset(CGPointMake(375, 0));
    // At offset 375 the screen point 5 is content point 380, so the pan is taken and the offset
    // falls below 375 towards the first page.
    EXPECT_LT(pulled(5), 375) << "on the second page the screen's edge is far from the content's";
}

}  // namespace
