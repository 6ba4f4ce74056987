/*
 * Drives a switch, a page control, a spinner and a blur effect view the way an app and its user
 * would, and checks what they show. Setting a value from code must send no event, while a tap
 * sends ValueChanged only when the value really changes; countChanges keeps that tally. Touches go
 * through the fixture's fingers in window coordinates, so tap points depend on the frames set just
 * before. Time moves only through advance(), which makes the spinner's steps exact, and commit()
 * runs the layout where frames are read.
 */
#include <gtest/gtest.h>

#include "platform/uikit/controls/UIActivityIndicatorView.h"
#include "platform/uikit/controls/UIPageControl.h"
#include "platform/uikit/controls/UISwitch.h"
#include "tests/support/UIKitTest.h"

namespace {

using SimpleControlsTest = kelotest::UIKitTest;

// Counts ValueChanged sends of a control.
template <class C>
std::shared_ptr<int> countChanges(const std::shared_ptr<C>& control) {
    // Shared between the action and the test, so the count stays valid whichever of them goes
    // first.
    auto count = std::make_shared<int>(0);
    control->addAction([count](const std::shared_ptr<UIControl>&, const UIEventRef&) { ++*count; },
                       UIControlEventValueChanged);
    return count;
}

TEST_F(SimpleControlsTest, SwitchTogglesOnTapsOnlyAndKeepsItsSize) {
    auto s = addView<UISwitch>(CGRectMake(100, 100, 200, 80));
    // The origin is taken as given, but the size stays 51 by 31 whatever is asked for, larger here
    // and smaller below.
    EXPECT_EQ(s->frame(), CGRectMake(100, 100, 51, 31));
    s->setFrame(CGRectMake(10, 20, 5, 5));
    EXPECT_EQ(s->frame(), CGRectMake(10, 20, 51, 31));
    auto changes = countChanges(s);

    s->setOn(true, true);  // code: no event
    EXPECT_TRUE(s->isOn());
    EXPECT_EQ(*changes, 0);

    // The point lies inside the frame, which spans 10 to 61 across and 20 to 51 down. The switch
    // was turned on by code, so the first tap turns it off.
    fingers.tap({30, 35});
    EXPECT_FALSE(s->isOn());
    EXPECT_EQ(*changes, 1);
    fingers.tap({30, 35});
    EXPECT_TRUE(s->isOn());
    EXPECT_EQ(*changes, 2);

    // A finger dragged far away and lifted does not toggle.
    auto f = fingers.down({30, 35});
    fingers.move(f, {300, 500});
    fingers.up(f);
    EXPECT_TRUE(s->isOn());
    EXPECT_EQ(*changes, 2);

    // Disabled switches take no taps.
    s->setEnabled(false);
    fingers.tap({30, 35});
    EXPECT_TRUE(s->isOn());
    EXPECT_EQ(*changes, 2);
}

TEST_F(SimpleControlsTest, SwitchThumbAndTrackFollowTheValue) {
    auto s = addView<UISwitch>(CGRectMake(0, 0, 51, 31));
    // Lays the thumb out, so that the off position read below is a real one.
    commit();
    auto thumb = s->thumbView();
    const CGFloat offX = thumb->frame().origin.x;
    s->setOnTintColor(UIColor::orangeColor());
    s->setOn(true);
    // Read without another commit: a change without animation moves the thumb at once.
    EXPECT_GT(thumb->frame().origin.x, offX);
    EXPECT_LE(CGRectGetMaxX(thumb->frame()), 51);
    EXPECT_EQ(s->layer()->backgroundColor(), UIColor::orangeColor()->CGColor());
    s->setThumbTintColor(UIColor::redColor());
    EXPECT_EQ(thumb->backgroundColor(), UIColor::redColor());
    // Null brings back a default colour, so the getter still returns one.
    s->setOnTintColor(nullptr);
    EXPECT_NE(s->onTintColor(), nullptr);
}

TEST_F(SimpleControlsTest, PageControlTapsStepOnePageAndReportRealChanges) {
    auto p = addView<UIPageControl>(CGRectMake(0, 100, 200, 37));
    p->setNumberOfPages(3);
    auto changes = countChanges(p);
    // Starts on the middle page of three, so there is room to step both ways.
    p->setCurrentPage(1);  // code: no event
    EXPECT_EQ(*changes, 0);

    struct Case {
        CGFloat x;
        long page;
        int changes;
    };
    // Right of centre: on; left: back; at the ends nothing changes and nothing is sent.
    const std::vector<Case> cases = {{150, 2, 1}, {150, 2, 1}, {40, 1, 2}, {40, 0, 3}, {40, 0, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        fingers.tap({c.x, 118});
        EXPECT_EQ(p->currentPage(), c.page);
        EXPECT_EQ(p->displayedPage(), c.page);
        EXPECT_EQ(*changes, c.changes);
    }
    // Too large a page is cut to the last one, 2 of three. Dropping to two pages then pulls the
    // current page back to 1.
    p->setCurrentPage(99);
    EXPECT_EQ(p->currentPage(), 2);
    p->setNumberOfPages(2);
    EXPECT_EQ(p->currentPage(), 1);
}

TEST_F(SimpleControlsTest, PageControlDefersDisplayAndHidesForOnePage) {
    auto p = addView<UIPageControl>(CGRectMake(0, 100, 200, 37));
    p->setNumberOfPages(4);
    // A tap now changes the value but not the dots, until updateCurrentPageDisplay brings them in
    // line.
    p->setDefersCurrentPageDisplay(true);
    fingers.tap({150, 118});
    EXPECT_EQ(p->currentPage(), 1);
    EXPECT_EQ(p->displayedPage(), 0);
    EXPECT_EQ(p->dotViews()[0]->backgroundColor(), p->currentPageIndicatorTintColor());
    p->updateCurrentPageDisplay();
    EXPECT_EQ(p->displayedPage(), 1);
    EXPECT_EQ(p->dotViews()[1]->backgroundColor(), p->currentPageIndicatorTintColor());
    EXPECT_EQ(p->dotViews()[0]->backgroundColor(), p->pageIndicatorTintColor());

    // Dots sit centred in a row.
    commit();
    const CGSize row = p->sizeForNumberOfPages(4);
    // The space left over is split evenly, so the row starts at (200 - width) / 2 and ends at (200
    // + width) / 2.
    EXPECT_DOUBLE_EQ(p->dotViews().front()->frame().origin.x, (200 - row.width) / 2);
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(p->dotViews().back()->frame()), (200 + row.width) / 2);
    EXPECT_GT(p->sizeForNumberOfPages(5).width, row.width);

    p->setHidesForSinglePage(true);
    // The setting matters only for a single page, so four pages keep their dots.
    EXPECT_EQ(p->dotViews().size(), 4u);
    p->setNumberOfPages(1);
    EXPECT_TRUE(p->dotViews().empty());
    p->setHidesForSinglePage(false);
    EXPECT_EQ(p->dotViews().size(), 1u);
}

TEST_F(SimpleControlsTest, SpinnerSizesAndStepsOnTheClock) {
    struct Case {
        UIActivityIndicatorViewStyle style;
        CGSize size;
    };
    for (const Case& c : std::vector<Case>{{UIActivityIndicatorViewStyleGray, {20, 20}},
                                            {UIActivityIndicatorViewStyleWhite, {20, 20}},
                                            {UIActivityIndicatorViewStyleWhiteLarge, {37, 37}}}) {
        auto s = alloc<UIActivityIndicatorView>();
        s->initWithActivityIndicatorStyle(c.style);
        EXPECT_EQ(s->frame().size, c.size);
        EXPECT_EQ(s->intrinsicContentSize(), c.size);
    }
    auto s = alloc<UIActivityIndicatorView>();
    s->initWithActivityIndicatorStyle(UIActivityIndicatorViewStyleGray);
    window->addSubview(s);
    EXPECT_TRUE(s->isHidden());
    EXPECT_EQ(s->color(), UIColor::grayColor());
    s->startAnimating();
    EXPECT_TRUE(s->isAnimating());
    EXPECT_FALSE(s->isHidden());
    EXPECT_EQ(s->leadingSpoke(), 0);
    // Twelve steps a second: 0.26 s gives 3.12, so step 3. The extra 0.01 keeps the reading off
    // the edge between two steps.
    advance(0.25 + 0.01);
    EXPECT_EQ(s->leadingSpoke(), 3);
    // Now at 1.26 s, or 15 whole steps, which is 3 again after a full round of 12.
    advance(1.0);
    EXPECT_EQ(s->leadingSpoke(), 3);  // once round a second
    commit();                         // draws without trouble
    s->stopAnimating();
    EXPECT_FALSE(s->isAnimating());
    EXPECT_TRUE(s->isHidden());
    const int at = s->leadingSpoke();
    // Long enough for two steps if the spinner were still running.
    advance(1.0 / 6);
    EXPECT_EQ(s->leadingSpoke(), at);

    // Shows the spinner at once although it is stopped, since stopping had hidden it only because
    // of this setting.
    s->setHidesWhenStopped(false);
    EXPECT_FALSE(s->isHidden());
}

}  // namespace

#include "platform/uikit/controls/UIVisualEffectView.h"

namespace {

TEST_F(SimpleControlsTest, EffectViewTintsUnderItsContent) {
    auto effect = alloc<UIVisualEffectView>();
    effect->initWithEffect(UIBlurEffect::effectWithStyle(UIBlurEffectStyleLight));
    effect->setFrame(CGRectMake(0, 0, 320, 100));
    window->addSubview(effect);
    addView<UIView>(CGRectMake(0, 0, 10, 10), effect->contentView());
    commit();
    EXPECT_EQ(effect->contentView()->frame(), CGRectMake(0, 0, 320, 100));
    // The tint lies under the content and is translucent light.
    ASSERT_EQ(effect->subviews().size(), 2u);
    // Later subviews are drawn on top, so the content has to be the last one.
    EXPECT_EQ(effect->subviews().back(), effect->contentView());
    CGFloat white = 0, alpha = 0;
    ASSERT_TRUE(effect->subviews().front()->backgroundColor()->getWhite(&white, &alpha));
    EXPECT_GT(white, 0.9);
    EXPECT_GT(alpha, 0);
    EXPECT_LT(alpha, 1);
    effect->setEffect(nullptr);
    // The tint view stays in place without an effect and only turns clear, so it is still the
    // first subview.
    EXPECT_EQ(effect->subviews().front()->backgroundColor(), UIColor::clearColor());
}

}  // namespace
