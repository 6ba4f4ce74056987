// The line title and the equal-slot row.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "tests/support/UIKitTest.h"
#include "ui/KLHorizoneLayoutView.h"
#include "ui/KLLineTitleView.h"

namespace {

class LayoutViewsTest : public kelotest::UIKitTest {};

// The frames come from a layout pass, so layoutIfNeeded has to follow every setTitle before they
// are read. The checks by index also rely on the left line being added before the right one.
TEST_F(LayoutViewsTest, TheTitleSitsBetweenTwoLines) {
    auto title = addView<KLLineTitleView>(CGRectMake(0, 100, 375, 30));
    title->setTitle("行程信息");
    window->layoutIfNeeded();
    const CGRect label = title->titleLabel()->frame();
    EXPECT_NEAR(CGRectGetMidX(label), 187.5, 0.5);
    EXPECT_NEAR(CGRectGetMidY(label), 15, 0.5);
    std::vector<CGRect> lines;
    for (const auto& sub : title->subviews()) {
        if (sub != title->titleLabel()) lines.push_back(sub->frame());
    }
    ASSERT_EQ(lines.size(), 2u);
    // Centred vertically on the pixel grid.
    for (const CGRect& line : lines) {
        // A half-point line whose top falls on a half point cannot be centred on 15 exactly: a top
        // of 14.5 or 15 gives a middle of 14.75 or 15.25, hence the tolerance.
        EXPECT_NEAR(CGRectGetMidY(line), 15, 0.25);
        EXPECT_EQ(line.size.height, 0.5);
    }
    EXPECT_EQ(lines[0].origin.x, 15);
    EXPECT_EQ(CGRectGetMaxX(lines[0]), CGRectGetMinX(label) - 15);
    EXPECT_EQ(lines[1].origin.x, CGRectGetMaxX(label) + 15);
    EXPECT_EQ(CGRectGetMaxX(lines[1]), 375 - 15);

    title->setTitle("");
    window->layoutIfNeeded();
    std::vector<CGRect> empty;
    for (const auto& sub : title->subviews()) {
        if (sub != title->titleLabel()) empty.push_back(sub->frame());
    }
    EXPECT_NEAR(CGRectGetMinX(empty[1]) - CGRectGetMaxX(empty[0]), 30, 0.5) << "the lines meet 30 points apart";
}

TEST_F(LayoutViewsTest, EverySubviewGetsAnEqualSlot) {
    auto row = addView<KLHorizoneLayoutView>(CGRectMake(0, 200, 300, 44));
    std::vector<UIViewRef> buttons;
    for (int i = 0; i < 3; ++i) {
        auto button = alloc<UIButton>();
        button->initWithFrame(CGRectMake(0, 0, 50, i == 2 ? 60 : 30));
        row->addSubview(button);
        buttons.push_back(button);
    }
    struct Slot {
        CGFloat x, y, w, h;
    };
    // A slot is 300 / 3 = 100 wide, and 3 points go on each side, leaving 94. Heights are kept and
    // centred in 44: (44 - 30) / 2 = 7, while the 60-point button overhangs at (44 - 60) / 2 = -8.
    const Slot slots[] = {{3, 7, 94, 30}, {103, 7, 94, 30}, {203, -8, 94, 60}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(buttons[i]->frame(), CGRectMake(slots[i].x, slots[i].y, slots[i].w, slots[i].h));
    }
    // Taking one away closes the gap.
    buttons[1]->removeFromSuperview();
    // Two slots of 150 remain, so the last button starts at 150 + 3. No layout pass is requested,
    // so the row has to re-place its subviews on removal itself.
    EXPECT_EQ(buttons[0]->frame(), CGRectMake(3, 7, 144, 30));
    EXPECT_EQ(buttons[2]->frame(), CGRectMake(153, -8, 144, 60));
    buttons[0]->removeFromSuperview();
    buttons[2]->removeFromSuperview();
    EXPECT_TRUE(row->subviews().empty());
}

}  // namespace
