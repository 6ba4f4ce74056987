// Table cells: content placed by style, accessories narrowing the content, selection looks,
// separators, fitting heights.

#include "platform/uikit/table/UITableViewCell.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "platform/graphics/CGImage.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "tests/support/UIKitTest.h"

namespace {

// Builds cells and checks the frames, looks and heights they end up with. The fixture makes a cell
// of a given style, 375 by 44 points unless a test asks for another size, and the test then sets
// an accessory, a separator, text or a state. Placement happens in layoutSubviews, so frames are
// read only after layoutIfNeeded or commit; selection looks and fitting heights are read without a
// layout pass. The two tests about drawn accessories also put the cell into the fixture's window,
// because they depend on the tint and on a layer that has been drawn.
class CellTest : public kelotest::UIKitTest {
protected:
    // The frame is set after the initializer because that one takes just a style and an
    // identifier. Nothing inside the cell is placed yet; a caller lays the cell out before it
    // reads frames.
    std::shared_ptr<UITableViewCell> make(UITableViewCellStyle style, CGFloat width = 375, CGFloat height = 44) {
        auto cell = alloc<UITableViewCell>();
        cell->initWithStyleReuseIdentifier(style, "cell");
        cell->setFrame(CGRectMake(0, 0, width, height));
        return cell;
    }
};

TEST_F(CellTest, StandardAccessoriesNarrowTheContentView) {
    struct Case {
        UITableViewCellAccessoryType type;
        CGFloat contentWidth;
    };
    // Each width is the cell's 375 less the 15 point margin less the accessory's own width: 352
    // beside the disclosure indicator (8 wide), 346 beside the check mark (14), 338 beside the
    // detail button (22). Without an accessory the margin goes too, so the content keeps all 375.
    const Case cases[] = {
        {UITableViewCellAccessoryNone, 375},
        {UITableViewCellAccessoryDisclosureIndicator, 375 - 15 - 8},
        {UITableViewCellAccessoryCheckmark, 375 - 15 - 14},
        {UITableViewCellAccessoryDetailButton, 375 - 15 - 22},
    };
    for (const Case& c : cases) {
        auto cell = make(UITableViewCellStyleDefault);
        cell->setAccessoryType(c.type);
        cell->layoutIfNeeded();
        EXPECT_EQ(cell->contentView()->frame(), CGRectMake(0, 0, c.contentWidth, 44)) << c.type;
    }
    // A view of the app's replaces the standard one.
    auto cell = make(UITableViewCellStyleDefault);
    auto custom = alloc<UIView>();
    custom->initWithFrame(CGRectMake(0, 0, 50, 20));
    // The check mark type is set as well, so the content can end at the right place only if the
    // custom view wins over the type.
    cell->setAccessoryType(UITableViewCellAccessoryCheckmark);
    cell->setAccessoryView(custom);
    cell->layoutIfNeeded();
    // The view keeps its size but not its origin: x is 375 - 15 - 50 = 310, and y centres it in
    // the row, (44 - 20) / 2 = 12.
    EXPECT_EQ(custom->frame(), CGRectMake(375 - 15 - 50, 12, 50, 20));
    EXPECT_EQ(cell->contentView()->frame().size.width, 375 - 15 - 50);
}

TEST_F(CellTest, TheCheckMarkIsDrawnAgainInANewTint) {
    auto cell = make(UITableViewCellStyleDefault);
    cell->setAccessoryType(UITableViewCellAccessoryCheckmark);
    window->addSubview(cell);
    commit();
    UIViewRef mark;
    // The cell has no accessor for its standard accessory, so it is looked up among the subviews
    // by its size. Another subview of that same size would make this lookup ambiguous.
    for (const auto& sub : cell->subviews()) {
        if (sub->frame().size == platform::standardAccessorySize(UITableViewCellAccessoryCheckmark)) mark = sub;
    }
    ASSERT_NE(mark, nullptr);
    // The commit has already drawn the mark. If it still waited to be drawn here, the same
    // question after the tint change would prove nothing.
    EXPECT_FALSE(mark->layer()->needsDisplay());
    window->setTintColor(UIColor::redColor());
    EXPECT_TRUE(mark->layer()->needsDisplay());
}

TEST_F(CellTest, TheDetailDisclosureButtonIsATintedInfoCircleThenAGreyChevron) {
    auto cell = make(UITableViewCellStyleDefault);
    cell->setAccessoryType(UITableViewCellAccessoryDetailDisclosureButton);
    window->addSubview(cell);
    commit();
    UIViewRef button;
    for (const auto& sub : cell->subviews()) {
        if (sub->frame().size == platform::standardAccessorySize(UITableViewCellAccessoryDetailDisclosureButton))
            button = sub;
    }
    ASSERT_NE(button, nullptr);
    // The check reads drawn pixels, so it needs the commit above; the cast gives null when the
    // layer holds no image.
    auto image = std::dynamic_pointer_cast<CGImage>(button->layer()->contents());
    ASSERT_NE(image, nullptr);
    bool tintedLeft = false, greyLeft = false, tintedRight = false, greyRight = false;
    for (int y = 0; y < image->height(); ++y) {
        for (int x = 0; x < image->width(); ++x) {
            const std::uint32_t p = image->pixel(x, y);
            // The top byte is the alpha. Pixels less than half covered are skipped, since blended
            // edges would blur the colour test.
            if ((p >> 24) < 0x80) continue;
            const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            // Tinted means blue exceeds red by more than 60; grey means neighbouring channels
            // differ by less than 8. A pixel of (0, 122, 255) is tinted, one of (199, 199, 204) is
            // grey. None can be both, because grey keeps blue within 14 of red, but many can be
            // neither.
            const bool tinted = b > r + 60, grey = std::abs(r - g) < 8 && std::abs(g - b) < 8;
            // In an image 100 pixels wide, columns 0 to 49 count as left and 61 to 99 as right; 50
            // to 60 count for neither.
            if (x < image->width() / 2) {
                tintedLeft |= tinted;
                greyLeft |= grey;
            } else if (x > image->width() * 6 / 10) {  // clear of the circle's edge
                tintedRight |= tinted;
                greyRight |= grey;
            }
        }
    }
    EXPECT_TRUE(tintedLeft);
    EXPECT_FALSE(greyLeft);
    EXPECT_TRUE(greyRight);
    EXPECT_FALSE(tintedRight);
}

TEST_F(CellTest, SelectionShowsTheSelectedBackgroundUnlessTheStyleIsNone) {
    auto cell = make(UITableViewCellStyleDefault);
    cell->setSelected(true);
    ASSERT_NE(cell->selectedBackgroundView(), nullptr);
    EXPECT_EQ(cell->selectedBackgroundView()->superview(), cell);
    cell->setSelected(false);
    // Deselecting detaches the view but keeps it: the getter still returns one, now without a
    // superview.
    EXPECT_EQ(cell->selectedBackgroundView()->superview(), nullptr);
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    // The background is detached at this point, so a superview after this call could come only
    // from the highlight.
    cell->setHighlighted(true);
    EXPECT_EQ(cell->selectedBackgroundView()->superview(), nullptr);
}

TEST_F(CellTest, TheSeparatorSitsAtTheBottomBelowTheContent) {
    auto cell = make(UITableViewCellStyleDefault);
    cell->applySeparator(UITableViewCellSeparatorStyleSingleLine, UIColor::grayColor(), 15);
    cell->layoutIfNeeded();
    // The line is one device pixel thick: at a scale of 2 that is 0.5 points, which leaves 43.5
    // for the content.
    const CGFloat line = 1 / UIScreen::mainScreen()->scale();
    EXPECT_EQ(cell->contentView()->frame().size.height, 44 - line);
    EXPECT_EQ(cell->separatorHeight(), line);
    cell->applySeparator(UITableViewCellSeparatorStyleNone, nullptr, 15);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->contentView()->frame().size.height, 44);
}

TEST_F(CellTest, StylesPlaceTheirLabels) {
    auto plain = make(UITableViewCellStyleDefault);
    plain->textLabel()->setText("标题");
    EXPECT_EQ(plain->detailTextLabel(), nullptr);
    plain->layoutIfNeeded();
    // The label takes the full row height and keeps 15 points free on both sides: 375 - 30 = 345
    // wide.
    EXPECT_EQ(plain->textLabel()->frame(), CGRectMake(15, 0, 375 - 30, 44));

    auto value1 = make(UITableViewCellStyleValue1);
    value1->textLabel()->setText("余额");
    value1->detailTextLabel()->setText("¥35.5");
    value1->layoutIfNeeded();
    const CGRect detail = value1->detailTextLabel()->frame();
    // The detail text ends at 360, the right inset, and the title has to stop before the detail
    // begins, so the two do not overlap.
    EXPECT_EQ(CGRectGetMaxX(detail), 375 - 15);
    EXPECT_EQ(value1->textLabel()->frame().origin.x, 15);
    EXPECT_LT(CGRectGetMaxX(value1->textLabel()->frame()), detail.origin.x);

    auto subtitle = make(UITableViewCellStyleSubtitle, 375, 60);
    subtitle->textLabel()->setText("北京西站");
    subtitle->detailTextLabel()->setText("明早8:30出发");
    subtitle->layoutIfNeeded();
    const CGRect top = subtitle->textLabel()->frame(), bottom = subtitle->detailTextLabel()->frame();
    // The two lines touch without a gap, so they can be centred as one block.
    EXPECT_EQ(CGRectGetMaxY(top), bottom.origin.y);
    // The pair is centred in the row.
    EXPECT_NEAR(top.origin.y, 60 - CGRectGetMaxY(bottom), 1);
}

TEST_F(CellTest, HighlightingReachesTheLabelsAndFittingGrowsWithText) {
    auto cell = make(UITableViewCellStyleSubtitle);
    cell->textLabel()->setText("一");
    cell->setHighlighted(true);
    EXPECT_TRUE(cell->textLabel()->isHighlighted());
    cell->setHighlighted(false);
    EXPECT_FALSE(cell->textLabel()->isHighlighted());

    const CGFloat one = cell->fittingHeightForWidth(375);
    EXPECT_EQ(one, 44);  // at least the standard height
    // Zero lifts the limit on lines; with a single line the longer text could not make the cell
    // taller.
    cell->textLabel()->setNumberOfLines(0);
    cell->textLabel()->setText(std::string(60, 'W'));
    EXPECT_GT(cell->fittingHeightForWidth(375), one);
}

TEST_F(CellTest, ConstraintsInTheContentViewSizeTheCell) {
    auto cell = make(UITableViewCellStyleDefault);
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectZero);
    label->setNumberOfLines(0);
    label->setText("可洛拼车 Kelo: 明早8:30从望京出发去北京西站，顺路可接两位乘客，车费 ¥35.5，到达后请在出口等候。");
    cell->contentView()->addSubview(label);
    // The insets take 15 points at each side and 10 above and below. The label is thus 30 narrower
    // than the cell, and the cell is 20 taller than the label.
    cb::make(label, [](cb::Maker& m) { m.edges().equalToSuperview().insets(UIEdgeInsetsMake(10, 15, 10, 15)); });
    for (CGFloat width : {375.0, 200.0}) {
        // The expected height comes from the label itself, measured at the width the constraints
        // leave: 345 of 375, 170 of 200. No separator was applied, so nothing is added for one.
        const CGFloat text = label->sizeThatFits({width - 30, 0}).height;
        EXPECT_EQ(cell->fittingHeightForWidth(width), text + 20) << width;
    }
    EXPECT_GT(cell->fittingHeightForWidth(200), cell->fittingHeightForWidth(375));
}

}  // namespace
