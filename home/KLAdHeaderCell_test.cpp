// The ad header cell: its carousel fills the cell's content at any size, and a carousel given
// in its place replaces it instead of piling up.

#include <gtest/gtest.h>

#include "home/KLAdHeaderCell.h"
#include "tests/support/UIDriverTest.h"
#include "ui/controls/KLCarouselView.h"

namespace {

class KLAdHeaderCellTest : public kelotest::UIDriverTest {};

TEST_F(KLAdHeaderCellTest, TheCarouselFillsTheContentAndIsReplacedWhole) {
    auto cell = alloc<KLAdHeaderCell>();
    cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, "ad");
    ASSERT_TRUE(cell->adView());
    EXPECT_EQ(cell->adView()->superview(), cell->contentView());

    cell->setFrame(CGRectMake(0, 0, 375, 120));
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->adView()->frame(), cell->contentView()->bounds());
    EXPECT_EQ(cell->adView()->frame().size, CGSizeMake(375, 120));

    auto first = cell->adView();
    auto other = alloc<KLCarouselView>();
    other->initWithFrame(CGRectMake(0, 0, 10, 10));
    cell->setAdView(other);
    EXPECT_FALSE(first->superview()) << "the old carousel leaves the cell";
    EXPECT_EQ(other->superview(), cell->contentView());
    EXPECT_EQ(other->frame(), cell->contentView()->bounds());
    int carousels = 0;
    for (const auto& view : cell->contentView()->subviews()) carousels += std::dynamic_pointer_cast<KLCarouselView>(view) ? 1 : 0;
    EXPECT_EQ(carousels, 1);
}

}  // namespace
