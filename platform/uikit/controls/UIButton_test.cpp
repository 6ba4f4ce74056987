/*
 * Checks how UIButton resolves its titles, colours and images for a control state, and how it lays
 * out, sizes and hit-tests itself. Several tests walk a table of cases, with SCOPED_TRACE naming
 * the row that fails. Expected positions are worked out from the title's measured width, so they
 * hold whatever the font's metrics are. The layout tests put a button in the window with addView
 * and call layoutIfNeeded before they read frames, since the subviews' frames come from the layout
 * pass. Both test suites alias the same fixture, which supplies the window and the simulated
 * fingers.
 */
#include "platform/uikit/controls/UIButton.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/text/UIFont.h"
#include "tests/support/TestImages.h"
#include "tests/support/UIKitTest.h"

namespace {

using ButtonTest = kelotest::UIKitTest;

// A solid blue picture: the darkening test reads its blue channel, while the layout tests care
// about its size alone.
UIImageRef buttonImageOfSize(CGSize size) { return kelotest::filledImage(size, UIColor::blueColor()); }

TEST_F(ButtonTest, StatesFallBackToNormal) {
    auto b = UIButton::buttonWithType(UIButtonTypeCustom);
    b->setTitle("登录", UIControlStateNormal);
    b->setTitle("按下", UIControlStateHighlighted);
    b->setTitleColor(UIColor::redColor(), UIControlStateNormal);
    b->setTitleColor(UIColor::grayColor(), UIControlStateDisabled);
    struct Case {
        UIControlState state;
        std::string title;
        UIColorRef color;
    };
    // A state without a value of its own takes the normal one, separately for title and colour:
    // highlighted has its own title but the normal red, disabled its own grey but the normal
    // title. Selected and highlighted together is a state of its own, so it goes back to the
    // normal title and not to the highlighted one.
    const std::vector<Case> cases = {
        {UIControlStateNormal, "登录", UIColor::redColor()},
        {UIControlStateHighlighted, "按下", UIColor::redColor()},
        {UIControlStateDisabled, "登录", UIColor::grayColor()},
        {UIControlStateSelected, "登录", UIColor::redColor()},
        {UIControlStateSelected | UIControlStateHighlighted, "登录", UIColor::redColor()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(b->titleForState(c.state), c.title);
        EXPECT_EQ(b->titleColorForState(c.state), c.color);
    }
    // The current values follow the control's state, and the title label shows them.
    b->setEnabled(false);
    // Disabled has a colour but no title, so this shows the control's flags choosing the value
    // without a state being passed in.
    EXPECT_EQ(b->currentTitleColor(), UIColor::grayColor());
    EXPECT_EQ(b->titleLabel()->textColor(), UIColor::grayColor());
    b->setEnabled(true);
    b->setHighlighted(true);
    EXPECT_EQ(b->currentTitle(), "按下");
    EXPECT_EQ(b->titleLabel()->text(), "按下");
    // An empty title is a title of its own.
    b->setTitle("", UIControlStateSelected);
    // The normal title is set, so a lookup that took an empty string for a missing one would
    // return that instead.
    EXPECT_EQ(b->titleForState(UIControlStateSelected), "");
    // Without colours: white for custom buttons, the tint for system ones.
    EXPECT_EQ(UIButton::buttonWithType(UIButtonTypeCustom)->currentTitleColor(), UIColor::whiteColor());
    auto system = UIButton::buttonWithType(UIButtonTypeSystem);
    // Compared by value, since the title colour need not be the same object as the tint.
    EXPECT_TRUE(system->currentTitleColor()->isEqual(system->tintColor().get()));
}

TEST_F(ButtonTest, ImageAndTitleAreLaidOutSideBySide) {
    struct Case {
        const char* name;
        UIControlContentHorizontalAlignment alignment;
        UIEdgeInsets content, image, title;
        CGFloat imageX, titleX;  // with the image 20 wide and the title T wide in 200
    };
    auto probe = UIButton::buttonWithType(UIButtonTypeCustom);
    probe->setTitle("Go", UIControlStateNormal);
    // The width comes from a real title label, so the expected positions below follow the font in
    // use instead of fixed numbers.
    const CGFloat T = probe->titleLabel()->sizeThatFits(CGSizeZero).width;
    // Where a centred pair starts: the 200-point button less the image and the title, halved.
    const CGFloat mid = (200 - 20 - T) / 2;
    // Under centring, an inset moves its part by half of left minus right: an image inset of left
    // 60, right -10 gives (60 + 10) / 2 = 35, and a title right inset of -20 gives 10. Under left
    // alignment the left inset counts in full, so a title inset of 10 lands at 20 + 10 = 30. A
    // left content inset of 20 leaves 180 points to centre in, which moves the pair by 20 - 10 =
    // 10.
    const std::vector<Case> cases = {
        {"centred", UIControlContentHorizontalAlignmentCenter, {}, {}, {}, mid, mid + 20},
        {"left", UIControlContentHorizontalAlignmentLeft, {}, {}, {}, 0, 20},
        {"right", UIControlContentHorizontalAlignmentRight, {}, {}, {}, 180 - T, 200 - T},
        {"left with content inset", UIControlContentHorizontalAlignmentLeft, {0, 15, 0, 0}, {}, {}, 15, 35},
        {"centred with content insets", UIControlContentHorizontalAlignmentCenter, {0, 20, 0, 0}, {}, {}, mid + 10,
         mid + 30},
        {"title left of image", UIControlContentHorizontalAlignmentCenter, {}, {0, T, 0, -T}, {0, -20, 0, 20},
         mid + T, mid},
        {"left with image inset", UIControlContentHorizontalAlignmentLeft, {}, {0, 8, 0, 0}, {0, 10, 0, 0}, 8, 30},
        // A sort option: the image moved behind the title, the title back towards the left.
        {"image after the title", UIControlContentHorizontalAlignmentCenter, {}, {0, 60, 0, -10}, {0, -10, 0, 10},
         mid + 35, mid + 20 - 10},
        {"title pushed right by a negative right inset", UIControlContentHorizontalAlignmentCenter, {}, {},
         {0, 0, 0, -20}, mid, mid + 20 + 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = addView<UIButton>(CGRectMake(0, 0, 200, 44));
        b->setTitle("Go", UIControlStateNormal);
        b->setImage(buttonImageOfSize({20, 20}), UIControlStateNormal);
        b->setContentHorizontalAlignment(c.alignment);
        b->setContentEdgeInsets(c.content);
        b->setImageEdgeInsets(c.image);
        b->setTitleEdgeInsets(c.title);
        b->layoutIfNeeded();
        // A tolerance, because the expected values come from halving a measured width in floating
        // point.
        EXPECT_NEAR(b->imageView()->frame().origin.x, c.imageX, 1e-9);
        EXPECT_NEAR(b->titleLabel()->frame().origin.x, c.titleX, 1e-9);
        // (44 - 20) / 2 = 12 for every row, since none of them sets a top or bottom inset.
        EXPECT_EQ(b->imageView()->frame().origin.y, 12);  // centred vertically
        EXPECT_EQ(b->imageView()->frame().size, CGSizeMake(20, 20));
        b->removeFromSuperview();
    }
}

// An image larger than the button is shown in the button's content, not past its sides (the
// route strip's 240-point picture in a 230-point button); the fitting size still wants it all.
TEST_F(ButtonTest, AnImageLargerThanTheButtonStaysInsideIt) {
    // The picture is 10 points too wide and 6 too high, so both directions have to be limited.
    auto b = addView<UIButton>(CGRectMake(0, 0, 230, 30));
    b->setImage(buttonImageOfSize({240, 36}), UIControlStateNormal);
    b->layoutIfNeeded();
    EXPECT_EQ(b->imageView()->frame(), CGRectMake(0, 0, 230, 30));
    b->setContentEdgeInsets({0, 5, 0, 5});
    // Marks the view explicitly, so that layoutIfNeeded has a pass to run after the first one.
    b->setNeedsLayout();
    b->layoutIfNeeded();
    // The side insets leave 230 - 5 - 5 = 220 points, starting at 5.
    EXPECT_EQ(b->imageView()->frame(), CGRectMake(5, 0, 220, 30));
    // The fitting size starts from the image's own 240 x 36 and adds the 10 points of side insets;
    // the current frame plays no part.
    EXPECT_EQ(b->sizeThatFits(CGSizeZero), CGSizeMake(250, 36));
}

TEST_F(ButtonTest, TitleInsetsGiveTheTitleItsRoom) {
    // Image stacked above the title in a button narrower than both side by side: the title's
    // negative left inset gives it the room the image takes, so it is not cut.
    auto b = addView<UIButton>(CGRectMake(0, 0, 40, 55));
    b->setTitle("导航", UIControlStateNormal);
    b->titleLabel()->setFont(UIFont::systemFontOfSize(12));
    b->setImage(buttonImageOfSize({20, 20}), UIControlStateNormal);
    const CGSize T = b->titleLabel()->sizeThatFits(CGSizeZero);
    // The premise of the test: if the two fitted side by side in 40 points, the title would not
    // need the extra room and the checks below would prove nothing.
    ASSERT_GT(20 + T.width, 40);
    // Half of left minus right moves the image 5 to the right, and half of top minus bottom, (-10
    // - 10) / 2, moves it up by 10.
    b->setImageEdgeInsets(UIEdgeInsetsMake(-10, 10, 10, 0));
    // The left inset of -20 widens the title's room from 40 - 20 to 40 points and moves it left by
    // 10; the top inset of 20 moves it down by 10.
    b->setTitleEdgeInsets(UIEdgeInsetsMake(20, -20, 0, 0));
    b->layoutIfNeeded();
    const CGFloat start = (40 - 20 - T.width) / 2;  // the pair, centred before the insets move it
    // Compares the four numbers of a frame with a tolerance, as both sides are computed from
    // fractional text sizes.
    auto near = [](const CGRect& a, const CGRect& b) {
        return std::abs(a.origin.x - b.origin.x) < 1e-9 && std::abs(a.origin.y - b.origin.y) < 1e-9 &&
               std::abs(a.size.width - b.size.width) < 1e-9 && std::abs(a.size.height - b.size.height) < 1e-9;
    };
    EXPECT_PRED2(near, b->imageView()->frame(), CGRectMake(start + 5, (55 - 20) / 2.0 - 10, 20, 20));
    EXPECT_PRED2(near, b->titleLabel()->frame(), CGRectMake(start + 20 - 10, (55 - T.height) / 2 + 10, T.width, T.height));
    // The image ends at 17.5 - 10 + 20 = 27.5, so the title has to start at that height or lower
    // for the two to be stacked.
    EXPECT_LE(CGRectGetMaxY(b->imageView()->frame()), b->titleLabel()->frame().origin.y);

    // Without the insets the title gets what the image leaves; a positive inset takes room.
    b->setTitleEdgeInsets(UIEdgeInsetsZero);
    b->layoutIfNeeded();
    // 40 - 20 = 20 points are left beside the image, less than the title asks for.
    EXPECT_EQ(b->titleLabel()->frame().size.width, 20);
    b->setTitleEdgeInsets(UIEdgeInsetsMake(0, 0, 0, 8));
    b->layoutIfNeeded();
    // The right inset takes 8 of those 20 points.
    EXPECT_EQ(b->titleLabel()->frame().size.width, 12);

    // A title that may take several lines wraps at its room and grows in height.
    auto wide = addView<UIButton>(CGRectMake(0, 100, 120, 80));
    wide->titleLabel()->setNumberOfLines(0);
    wide->setTitle("以上内容没有帮助到您？联系在线客服", UIControlStateNormal);
    wide->layoutIfNeeded();
    const CGRect t = wide->titleLabel()->frame();
    EXPECT_LE(t.size.width, 120);
    EXPECT_EQ(t.size.height, wide->titleLabel()->sizeThatFits(CGSizeMake(120, 0)).height);
    // More than two line heights shows that the text really wrapped, which the width check alone
    // would not.
    EXPECT_GT(t.size.height, 2 * wide->titleLabel()->font()->lineHeight());
}

TEST_F(ButtonTest, FittingSizeIsImagePlusTitlePlusInsets) {
    auto b = UIButton::buttonWithType(UIButtonTypeCustom);
    b->setImage(buttonImageOfSize({20, 30}), UIControlStateNormal);
    EXPECT_EQ(b->sizeThatFits(CGSizeZero), CGSizeMake(20, 30));
    b->setTitle("Go", UIControlStateNormal);
    // Measured before the insets are set, and from the title label itself, so the sum below checks
    // the button's own arithmetic.
    const CGSize title = b->titleLabel()->sizeThatFits(CGSizeZero);
    b->setContentEdgeInsets(UIEdgeInsetsMake(4, 6, 8, 10));
    // The insets add 6 + 10 = 16 across and 4 + 8 = 12 down. Side by side, the widths add up,
    // while the height is that of the taller part, here the 30-point image.
    EXPECT_EQ(b->sizeThatFits(CGSizeZero), CGSizeMake(20 + title.width + 16, 30 + 12));
    EXPECT_EQ(b->intrinsicContentSize(), b->sizeThatFits(CGSizeZero));
    b->sizeToFit();
    EXPECT_EQ(b->frame().size, CGSizeMake(20 + title.width + 16, 42));
}

TEST_F(ButtonTest, TouchInsetsWidenTheHitAreaWhileEnabledAndShown) {
    struct Case {
        const char* name;
        UIEdgeInsets insets;
        bool enabled;
        CGPoint point;  // in the superview; the button is 44 x 44 at (100, 100)
        bool hits;
    };
    // Negative insets widen the area: with -10 it runs from 90 to 154, so 91 and 153 hit and 89
    // misses. Positive insets of 10 shrink it to 110 to 134, so 105 misses although it lies within
    // the frame. The disabled row uses a point that hits when the button is enabled.
    const std::vector<Case> cases = {
        {"inside", {}, true, {120, 120}, true},
        {"outside without insets", {}, true, {95, 120}, false},
        {"10 pt outside with -10", {-10, -10, -10, -10}, true, {91, 120}, true},
        {"11 pt outside with -10", {-10, -10, -10, -10}, true, {89, 120}, false},
        {"below with -10", {-10, -10, -10, -10}, true, {120, 153}, true},
        {"disabled", {-10, -10, -10, -10}, false, {91, 120}, false},
        {"narrowed", {10, 10, 10, 10}, true, {105, 120}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = addView<UIButton>(CGRectMake(100, 100, 44, 44));
        b->setHitTestEdgeInsets(c.insets);
        b->setEnabled(c.enabled);
        EXPECT_EQ(window->hitTest(c.point, nullptr) == b, c.hits);
        // The rows share one frame, so each button leaves the window before the next is added.
        b->removeFromSuperview();
    }
    auto hidden = addView<UIButton>(CGRectMake(100, 100, 44, 44));
    hidden->setHitTestEdgeInsets({-10, -10, -10, -10});
    hidden->setHidden(true);
    // The point is in the button's own coordinates, 5 points left of its edge and thus within the
    // widened area; being hidden is what rules it out.
    EXPECT_FALSE(hidden->pointInside(CGPointMake(-5, 5), nullptr));
}

TEST_F(ButtonTest, ATapSendsTouchUpInsideAndHighlightsMeanwhile) {
    auto b = addView<UIButton>(CGRectMake(100, 100, 80, 40));
    b->setTitle("确定", UIControlStateNormal);
    b->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
    b->setTitleColor(UIColor::grayColor(), UIControlStateHighlighted);
    int taps = 0;
    // The handler counts through a reference to a local, which works because the touches are
    // delivered before the test returns.
    b->addAction([&](const std::shared_ptr<UIControl>&, const UIEventRef&) { ++taps; }, UIControlEventTouchUpInside);
    auto id = fingers.down({120, 120});
    EXPECT_TRUE(b->isHighlighted());
    EXPECT_EQ(b->titleLabel()->textColor(), UIColor::grayColor());
    // The finger lifts where it went down, inside the 80 x 40 frame, so the control reports a
    // touch up inside and drops the highlight.
    fingers.up(id);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(b->titleLabel()->textColor(), UIColor::blackColor());
}

}  // namespace

namespace {

using ButtonImageTest = kelotest::UIKitTest;

TEST_F(ButtonImageTest, PressedAndDisabledImagesAreAdjustedUnlessTurnedOff) {
    auto image = buttonImageOfSize({10, 10});  // opaque blue
    // The unadjusted colour, kept as the reference for the darkening check.
    const auto blue = platform::pixelAt(image->CGImage(), 2, 2);
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setImage(image, UIControlStateNormal);
    button->setBackgroundImage(image, UIControlStateNormal);
    struct Case {
        bool adjusts;
        bool highlighted;
        bool enabled;
        bool changed;
    };
    // One button runs through the rows in turn, so each row sets all three flags. The highlighted
    // image changes when the flag is on and stays when it is off; the last two rows show that a
    // disabled image changes either way.
    const std::vector<Case> cases = {
        {true, false, true, false}, {true, true, true, true},    {false, true, true, false},
        {true, false, false, true}, {false, false, false, true},  // the disabled adjustment is its own flag
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.adjusts << c.highlighted << c.enabled);
        button->setAdjustsImageWhenHighlighted(c.adjusts);
        button->setHighlighted(c.highlighted);
        button->setEnabled(c.enabled);
        const auto shown = button->imageView()->image();
        ASSERT_NE(shown, nullptr);
        // An unadjusted image must be the very object that was set, not a copy that looks the
        // same.
        EXPECT_EQ(shown != image, c.changed);
        EXPECT_EQ(shown->size(), image->size());
        if (c.changed && c.highlighted) {
            const auto p = platform::pixelAt(shown->CGImage(), 2, 2);
            EXPECT_LT(p.b, blue.b);  // darker
            EXPECT_EQ(p.a, 255);
        }
    }
    // An image of the state's own is shown untouched.
    auto pressed = buttonImageOfSize({10, 10});
    // The last row left the button disabled with the highlight adjustment off; both are undone so
    // that darkening would happen if the image were not the state's own.
    button->setEnabled(true);
    button->setAdjustsImageWhenHighlighted(true);
    button->setImage(pressed, UIControlStateHighlighted);
    button->setHighlighted(true);
    EXPECT_EQ(button->imageView()->image(), pressed);
    // A system button does not darken.
    auto system = UIButton::buttonWithType(UIButtonTypeSystem);
    system->setImage(image, UIControlStateNormal);
    system->setHighlighted(true);
    EXPECT_EQ(system->imageView()->image(), image);
}

}  // namespace
