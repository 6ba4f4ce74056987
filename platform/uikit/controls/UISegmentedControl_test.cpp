/*
 * Checks the segmented control through injected taps and through direct edits, reading the results
 * back from the index, the segment rectangles and the labels. The tests pick round widths so that
 * the expected geometry can be worked out by hand. The main rules covered are when ValueChanged is
 * sent, how the two enabled flags combine, how edits move the selection and how attributes fall
 * back.
 */
#include "platform/uikit/controls/UISegmentedControl.h"

#include <gtest/gtest.h>

#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "tests/support/UIKitTest.h"

namespace {

using SegmentedControlTest = kelotest::UIKitTest;

// initWithItems sizes the control to its titles, so the frame is set afterwards to give the tests
// a known width.
std::shared_ptr<UISegmentedControl> segmented(const std::vector<std::string>& titles, const CGRect& frame) {
    auto s = alloc<UISegmentedControl>();
    s->initWithItems(titles);
    s->setFrame(frame);
    return s;
}

TEST_F(SegmentedControlTest, TapsOnOtherSegmentsSendValueChangedOnce) {
    // Three segments share 180 points, 60 each, so x = 90 is in the middle one, 10 in the first
    // and 170 in the third. The control spans y = 100 to 130.
    auto s = segmented({"全部", "车主", "乘客"}, CGRectMake(0, 100, 180, 30));
    window->addSubview(s);
    auto changes = std::make_shared<std::vector<long>>();
    s->addAction([changes, s](const std::shared_ptr<UIControl>&, const UIEventRef&) {
        // The index is read inside the action, which shows that the selection is already in place
        // when the event is sent.
        changes->push_back(s->selectedSegmentIndex());
    }, UIControlEventValueChanged);
    s->setSelectedSegmentIndex(0);  // code: no event
    EXPECT_TRUE(changes->empty());
    s->setSelectedSegmentIndex(7);  // out of range: ignored
    EXPECT_EQ(s->selectedSegmentIndex(), 0);

    fingers.tap({90, 115});   // middle segment
    fingers.tap({90, 115});   // again: already selected
    fingers.tap({10, 115});
    EXPECT_EQ(*changes, (std::vector<long>{1, 0}));

    s->setEnabled(false, 2);
    fingers.tap({170, 115});
    EXPECT_EQ(s->selectedSegmentIndex(), 0);
    EXPECT_EQ(changes->size(), 2u);

    // The action still sees index 1 during the tap, and the selection is gone once the tap has
    // been handled.
    s->setMomentary(true);
    fingers.tap({90, 115});
    EXPECT_EQ(changes->back(), 1);
    EXPECT_EQ(s->selectedSegmentIndex(), UISegmentedControlNoSegment);
}

TEST_F(SegmentedControlTest, DisablingTheControlDimsEveryTitle) {
    auto s = segmented({"a", "b"}, CGRectMake(0, 0, 120, 30));
    s->setEnabled(false, 1);
    // This is the overload for the whole control; the line before turned off segment 1 alone. A
    // label is enabled only when both flags are.
    s->setEnabled(false);
    EXPECT_FALSE(s->labelForSegmentAtIndex(0)->isEnabled());
    EXPECT_FALSE(s->labelForSegmentAtIndex(1)->isEnabled());
    s->setEnabled(true);
    EXPECT_TRUE(s->labelForSegmentAtIndex(0)->isEnabled());
    EXPECT_FALSE(s->labelForSegmentAtIndex(1)->isEnabled());  // still off on its own
}

TEST_F(SegmentedControlTest, SegmentsShareTheWidthAndEditsKeepTheSelection) {
    auto s = segmented({"a", "b", "c"}, CGRectMake(0, 0, 180, 30));
    EXPECT_EQ(s->rectForSegmentAtIndex(1), CGRectMake(60, 0, 60, 30));
    // The first segment takes 100, leaving 80 for two, so each gets 40 and the last starts at 100
    // + 40 = 140.
    s->setWidth(100, 0);
    EXPECT_EQ(s->rectForSegmentAtIndex(0), CGRectMake(0, 0, 100, 30));
    EXPECT_EQ(s->rectForSegmentAtIndex(2), CGRectMake(140, 0, 40, 30));
    s->setSelectedSegmentIndex(1);
    // Inserting in front moves the selected "b" from 1 to 2. Removing index 2 then removes that
    // same segment, which leaves no selection.
    s->insertSegmentWithTitle("new", 0, false);
    EXPECT_EQ(s->selectedSegmentIndex(), 2);
    EXPECT_EQ(s->titleForSegmentAtIndex(0), "new");
    s->removeSegmentAtIndex(2, false);
    EXPECT_EQ(s->selectedSegmentIndex(), UISegmentedControlNoSegment);
    s->removeAllSegments();
    EXPECT_EQ(s->numberOfSegments(), 0);
    EXPECT_EQ(s->titleForSegmentAtIndex(0), "");
}

TEST_F(SegmentedControlTest, FittingSizeAndTitleAttributesByState) {
    auto s = alloc<UISegmentedControl>();
    s->initWithItems({"短", "一个很长的标题"});
    // The title is measured in the 13-point system font, the one a label gets when no font
    // attribute is set.
    const CGSize longTitle = platform::measureLabelText(
        *NSAttributedString::attributedStringWithString("一个很长的标题", {{NSFontAttributeName, Value(UIFont::systemFontOfSize(13))}}),
        CGSizeZero, 1, NSLineBreakByTruncatingTail);
    // Both segments are as wide as the widest title with its padding.
    EXPECT_EQ(s->frame().size, CGSizeMake(2 * (longTitle.width + 20), UISegmentedControl::kHeight));

    const auto bold = UIFont::boldSystemFontOfSize(14);
    s->setTitleTextAttributes({{NSFontAttributeName, Value(bold)}}, UIControlStateNormal);
    // Only a colour is given for Selected, so the font checked below has to come from the Normal
    // attributes.
    s->setTitleTextAttributes({{NSForegroundColorAttributeName, Value(UIColor::orangeColor())}}, UIControlStateSelected);
    s->setSelectedSegmentIndex(0);
    EXPECT_EQ(s->labelForSegmentAtIndex(0)->font(), bold);  // selected falls back to normal's font
    EXPECT_EQ(s->labelForSegmentAtIndex(0)->textColor(), UIColor::orangeColor());
    EXPECT_EQ(s->labelForSegmentAtIndex(1)->font(), bold);
    EXPECT_TRUE(s->labelForSegmentAtIndex(1)->textColor()->isEqual(s->tintColor().get()));
    // Segment 1 has no colour attribute, so its title must follow the new tint.
    s->setTintColor(UIColor::redColor());
    EXPECT_EQ(s->labelForSegmentAtIndex(1)->textColor(), UIColor::redColor());
}

}  // namespace
