// The pieces of another user's page: the car cell from a user record (colour and plate, an
// unknown colour without a plate, a nil record), the bottom bar's button and the footer row.

#include "shell/session/AccountTestFixture_test.h"

#include <nlohmann/json.hpp>

#include "certification/KLUserDriverInfoCell.h"
#include "core/model/UserSimpleEntity.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "profile/pages/KLUserCommentsFooterCell.h"
#include "profile/pages/KLUserHomePageBottomView.h"
#include "ui/KLPalette.h"

namespace {

// Builds the pieces on their own, with no page around them, and compares their texts, colours and
// heights with fixed values. The car cell comes from its nib and is fed user records made from
// JSON; one cell serves all the cases, so its labels carry over from one to the next. The bottom
// bar is loaded from a nib as well, while the footer row is made in code and tapped by sending its
// button the control event.
class ProfilePiecesTest : public kelotest::AccountTest {};

TEST_F(ProfilePiecesTest, CarCellShowsTheModelTheColourAndTheMaskedPlate) {
    auto objects = UINib::nibWithNibName(kDriverCarInfoCellNib, nullptr)->instantiateWithOwner(nullptr, {});
    auto cell = std::dynamic_pointer_cast<KLUserDriverInfoCell>(objects.at(0));
    ASSERT_TRUE(cell);
    struct Case {
        Json driver;
        const char* name;
        const char* line;
    } const cases[] = {
        {{{"cartypename", "大众 朗逸"}, {"carcolor", "1"}, {"carplate", "京A12345"}}, "大众 朗逸", "白色  京***345"},
        {{{"cartypename", "大众-"}, {"carcolor", "0"}, {"carplate", ""}}, "大众", "  "},
        {{{"cartypename", "大众-朗逸"}}, "大众-朗逸", "  "},
    };
    // The plate keeps its first character and its last three, so 京A12345 becomes 京***345. Without
    // a colour and a plate just the two separating spaces remain. A hyphen is dropped at the end
    // of the name but kept inside it.
    for (const Case& c : cases) {
        auto user = UserSimpleEntity::fromDictionary(Json{{"cid", "D1"}, {"driverinfo", c.driver}});
        ASSERT_TRUE(user);
        // Asking for the height also fills the labels, which are read below with no configure call
        // in between.
        const CGFloat height = cell->heightOfCellByUserEntity(user);
        EXPECT_GT(height, 1);
        EXPECT_EQ(cell->carNameLabel->text(), c.name);
        EXPECT_EQ(cell->carColorAndNumberLabel->text(), c.line) << c.name;
    }
    // The text expected next was left by the last case, so the order of the cases matters.
    cell->configCellWithUserEntity(nullptr);
    EXPECT_EQ(cell->carNameLabel->text(), "大众-朗逸") << "a nil record leaves the cell as it was";
}

TEST_F(ProfilePiecesTest, BottomButtonIsOrangeAndTheFooterTapNeedsABlock) {
    auto bar = KLUserHomePageBottomView::initWithNibName(KLUserHomePageBottomView::kNibName);
    ASSERT_TRUE(bar && bar->sendMsgBtn());
    EXPECT_EQ(bar->sendMsgBtn()->titleEdgeInsets(), UIEdgeInsetsMake(0, 0, 0, -20));
    EXPECT_TRUE(bar->sendMsgBtn()->titleColorForState(UIControlStateNormal)->isEqual(KLPalette::rgb(255, 139, 15).get()));
    EXPECT_FALSE(KLUserHomePageBottomView::initWithNibName("NoSuchNib"));

    auto footer = alloc<KLUserCommentsFooterCell>();
    footer->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, "commentsFooterCell");
    EXPECT_EQ(KLUserCommentsFooterCell::heightOfCell(), 46);
    EXPECT_EQ(footer->moreCommentsButton()->titleForState(UIControlStateNormal), "更多评价");
    footer->moreCommentsButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);  // no block: nothing
    int taps = 0;
    footer->setTapBlock([&] { ++taps; });
    footer->moreCommentsButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // One and not two: the tap sent before the block was set is not kept for later.
    EXPECT_EQ(taps, 1);
}

}  // namespace
