// The own-profile rows: the "new" badge rule per user, the separator lines per place in a group,
// the pressed colour, and the record row's styles, chips and top line.

#include <gtest/gtest.h>

#include "certification/KLSelfInfoCellFM.h"
#include "core/model/StylishEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/NSLayoutConstraint.h"
#include "profile/editor/KLPersonMaterialTableViewController.h"
#include "profile/editor/KLSelfInfoNormalCell.h"
#include "profile/editor/KLStyleTagsBtn.h"
#include "tests/support/UIKitTest.h"
#include "ui/KLPalette.h"

namespace {

class SelfInfoRowsTest : public kelotest::UIKitTest {
protected:
    // The user is kept globally, so a second call simply replaces the first. Tests use this to
    // switch users on the same device.
    static void logInAs(const std::string& cid) {
        auto user = alloc<UserInfoEntity>();
        user->cid = cid;
        GlobalObj::setUserInfoEntity(user);
    }
    static std::shared_ptr<KLSelfInfoNormalCell> normalRow(CGFloat height = 45) {
        auto cell = alloc<KLSelfInfoNormalCell>();
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, "normal");
        cell->setFrame(CGRectMake(0, 0, 375, height));
        return cell;
    }
    // Builds a model and wraps it in the object that holds the row's frames. The tags are numbered
    // from 0 so that a test can check their order. The height is assigned after setBaseModel, so
    // the row is laid out with the 80 that the chip positions are computed from.
    static KLSelfInfoCellFMRef record(int style, const std::string& title, std::size_t tags, bool empty = false) {
        auto model = KLSelfInfoCellModel::modelWithTitleAndStyle(title, style);
        model->detailText = "点击选择";
        model->isEmpty = empty;
        for (std::size_t i = 0; i < tags; ++i) {
            auto tag = std::make_shared<StylishEntity>();
            tag->type = 1;
            tag->content = "文艺" + std::to_string(i);
            model->tags.push_back(tag);
        }
        auto fm = alloc<KLSelfInfoCellFM>();
        fm->setBaseModel(model);
        fm->cellHeight = 80;
        return fm;
    }
    static bool sameColor(const UIColorRef& a, const UIColorRef& b) { return a && b && a->isEqual(b.get()); }
    static UIColorRef grey(int level) { return KLPalette::rgb(level, level, level); }
};

TEST_F(SelfInfoRowsTest, TheBadgeIsDueOnlyForAnEmptyFieldTheUserNeverOpened) {
    struct Row {
        const char* name;
        const char* markedBy;  // whose "haveClicked" is stored for "公司", "" none
        const char* marker;
        bool empty;
        bool badge;
    };
    // The badge is due when the field is empty and the current user C1 has no non-empty marker. A
    // stored but empty marker still counts as never opened, and a marker of C2 has no effect on
    // C1.
    const Row rows[] = {
        {"empty, never opened", "", "", true, true},
        {"empty, an empty marker", "C1", "", true, true},
        {"empty, opened", "C1", "haveClicked", true, false},
        {"empty, opened by another user of the device", "C2", "haveClicked", true, true},
        {"filled, never opened", "", "", false, false},
        {"filled, opened", "C1", "haveClicked", false, false},
    };
    auto defaults = NSUserDefaults::standardUserDefaults();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The defaults outlive a single case, so both keys are removed before the marker of this
        // case is stored.
        defaults->removeObjectForKey("C1公司");
        defaults->removeObjectForKey("C2公司");
        // The test is on the user and not on the marker, so the case with an empty marker really
        // stores one instead of leaving the key absent.
        if (*row.markedBy) defaults->setObject(Value(row.marker), std::string(row.markedBy) + "公司");
        logInAs("C1");

        auto normal = normalRow();
        normal->setIsEmpty(row.empty);
        // The title is passed in here, and the badge's visibility is read right after the call,
        // with no layout pass in between.
        EXPECT_EQ(normal->needNew("公司"), row.badge);
        EXPECT_EQ(!normal->tipsNew()->isHidden(), row.badge);

        // A null table is enough to get a usable cell. The record row takes its empty state from
        // the model, whereas the normal row above was given it directly, and both must reach the
        // same answer.
        auto custom = KLSelfInfoCustomCell::dequeueReusableCellWithTable(nullptr);
        custom->configCellWithModel(record(1, "公司", 0, row.empty));
        EXPECT_EQ(!custom->tipsNew()->isHidden(), row.badge);
    }
    // The other user sees the badge the first one cleared.
    defaults->setObject(Value("haveClicked"), "C1公司");
    // The last pass of the loop removed the C2 key, so C1's marker is the one mark left and it
    // must not hide the badge from C2.
    logInAs("C2");
    auto normal = normalRow();
    normal->setIsEmpty(true);
    EXPECT_TRUE(normal->needNew("公司"));
}

TEST_F(SelfInfoRowsTest, TheBadgeIsTheSmallRedPill) {
    auto badge = KLSelfInfoRows::makeNewBadge();
    EXPECT_EQ(badge->frame(), CGRectMake(0, 0, 30, 16));
    // The radius is half the height of 16, which makes both ends fully round.
    EXPECT_EQ(badge->layer()->cornerRadius(), 8);
    EXPECT_TRUE(badge->clipsToBounds());
    EXPECT_EQ(badge->titleForState(UIControlStateNormal), "new");
    EXPECT_EQ(badge->titleLabel()->font()->pointSize(), 11);
}

TEST_F(SelfInfoRowsTest, NormalRowLinesFollowItsPlaceInTheGroup) {
    struct Row {
        int type;
        bool top;
        CGRect topFrame;
        CGRect bottomFrame;
    };
    const CGFloat W = 375, H = 45;
    // A full line starts at x 0 and is 375 wide; an inset one starts at 10 and is 365 wide. Types
    // 1 to 3 put the bottom line at y 45, just below the row's own bounds, while the others draw
    // it at 44.5, inside them. Types 0 and 7 give the same frames, with full lines on both edges.
    const Row rows[] = {
        {1, true, CGRectMake(0, 0, W, 0.5), CGRectMake(10, H, W - 10, 0.5)},
        {2, true, CGRectMake(10, 0, W - 10, 0.5), CGRectMake(0, H, W, 0.5)},
        {3, true, CGRectMake(10, 0, W - 10, 0.5), CGRectMake(10, H, W - 10, 0.5)},
        {4, false, CGRectZero, CGRectMake(0, H - 0.5, W, 0.5)},
        {0, true, CGRectMake(0, 0, W, 0.5), CGRectMake(0, H - 0.5, W, 0.5)},
        {7, true, CGRectMake(0, 0, W, 0.5), CGRectMake(0, H - 0.5, W, 0.5)},
    };
    logInAs("C1");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        auto cell = normalRow(H);
        // A row that was the first of a group before is laid out again for its new place.
        cell->setType(1);
        cell->layoutIfNeeded();
        cell->setType(row.type);
        cell->layoutIfNeeded();
        auto top = cell->viewWithTag(KLSelfInfoRows::kTopLineTag);
        // Type 4 has no top line. The cell was laid out as type 1 before, so that line has to be
        // removed and not just moved, or the lookup by tag would still find it.
        ASSERT_EQ(top != nullptr, row.top);
        if (top) {
            EXPECT_EQ(top->frame(), row.topFrame);
        }
        auto bottom = cell->viewWithTag(KLSelfInfoRows::kBottomLineTag);
        ASSERT_TRUE(bottom);
        EXPECT_EQ(bottom->frame(), row.bottomFrame);
        EXPECT_TRUE(sameColor(bottom->backgroundColor(), grey(236)));
    }
}

TEST_F(SelfInfoRowsTest, NormalRowCentresItsPartsAndPutsTheBadgeBesideTheArrow) {
    logInAs("C1");
    // Without a mark and with the empty flag set below, the badge is due, so its frame can be
    // checked.
    NSUserDefaults::standardUserDefaults()->removeObjectForKey("C1家乡");
    auto cell = normalRow(60);
    cell->leftLabel()->setText("家乡");
    cell->setIsEmpty(true);
    cell->layoutIfNeeded();
    const CGRect arrow = cell->arrowImage()->frame();
    // Each part is centred by its own height in the 60-point row: the arrow of 13 starts at 23.5,
    // the label of 21 at 19.5 and the badge of 16 at 22.
    EXPECT_EQ(arrow.origin.y, (60 - 13) / 2.0);
    EXPECT_EQ(cell->leftLabel()->frame().origin.y, (60 - 21) / 2.0);
    const CGRect badge = cell->tipsNew()->frame();
    EXPECT_FALSE(cell->tipsNew()->isHidden());
    // The badge ends 6 points left of the arrow, so its origin is the arrow's less that gap and
    // its own width of 30.
    EXPECT_EQ(badge.origin.x, arrow.origin.x - 6 - 30);
    EXPECT_EQ(badge.origin.y, (60 - 16) / 2.0);
    EXPECT_EQ(cell->rightLabelDistance()->constant(), -10);

    cell->arrowImage()->setHidden(true);
    // layoutIfNeeded does nothing unless a layout is pending, so the hidden arrow is followed by
    // an explicit request. The pass then changes the label's distance from -10 to -1.
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->rightLabelDistance()->constant(), -1);
}

TEST_F(SelfInfoRowsTest, OnlyARowWithItsArrowDarkensWhilePressed) {
    auto cell = normalRow();
    cell->setHighlighted(true, false);
    EXPECT_TRUE(sameColor(cell->contentView()->backgroundColor(), grey(231)));
    // Releasing the row brings back the resting grey of 253. The last press therefore starts from
    // that colour and must leave it unchanged once the arrow is hidden.
    cell->setHighlighted(false, false);
    EXPECT_TRUE(sameColor(cell->contentView()->backgroundColor(), grey(253)));
    cell->arrowImage()->setHidden(true);
    cell->setHighlighted(true, false);
    EXPECT_TRUE(sameColor(cell->contentView()->backgroundColor(), grey(253)));
}

TEST_F(SelfInfoRowsTest, RecordRowPlacesOneChipPerTagInTwoRowsOfThreeFromTheRight) {
    logInAs("C1");
    const CGFloat S = 375, h = 80;
    for (std::size_t n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        auto cell = KLSelfInfoCustomCell::dequeueReusableCellWithTable(nullptr);
        auto fm = record(3, "我的范儿", n);
        cell->configCellWithModel(fm);
        EXPECT_TRUE(cell->detailLab()->isHidden());
        EXPECT_FALSE(fm->baseModel()->isEmpty);
        const auto& chips = cell->tagsView()->subviews();
        ASSERT_EQ(chips.size(), n);
        // One line of chips 20 high is centred in 80 and starts at 30. Two lines take 20 + 10 + 20
        // = 50, so they start at 15 and the second one lies at 45.
        const CGFloat y0 = n <= 3 ? (h - 20) / 2 : (h - 50) / 2;
        // Chips are 60 wide with 10 between them and fill a line from the right, so the origins
        // step by 70: 283, 213, 143.
        const CGFloat xs[] = {S - 92, S - 162, S - 232};
        for (std::size_t i = 0; i < n; ++i) {
            auto chip = std::dynamic_pointer_cast<KLStyleTagsBtn>(chips[i]);
            ASSERT_TRUE(chip);
            // Chip 4, for example, takes the second column and the second line, so its origin is
            // (213, 45).
            EXPECT_EQ(chip->frame(), CGRectMake(xs[i % 3], y0 + (i < 3 ? 0 : 30), 60, 20)) << i;
            EXPECT_EQ(chip->titleForState(UIControlStateNormal), "文艺" + std::to_string(i));
            EXPECT_EQ(chip->layer()->cornerRadius(), 10);
        }
        // A second record replaces the chips.
        cell->configCellWithModel(record(3, "我的范儿", 1));
        // This runs for each count, so a cell that held six chips must also drop to one.
        EXPECT_EQ(cell->tagsView()->subviews().size(), 1u);
    }
}

TEST_F(SelfInfoRowsTest, RecordRowShowsEachStyle) {
    logInAs("C1");
    // A leftover mark for this title would hide the badge that the first record is expected to
    // show.
    NSUserDefaults::standardUserDefaults()->removeObjectForKey("C1我的范儿");
    auto cell = KLSelfInfoCustomCell::dequeueReusableCellWithTable(nullptr);

    // Style 3 without tags shows its value and counts as empty: grey value and the badge.
    auto styles = record(3, "我的范儿", 0);
    cell->configCellWithModel(styles);
    EXPECT_FALSE(cell->detailLab()->isHidden());
    // The record was built with the empty flag false, so the true read here was derived from the
    // missing tags.
    EXPECT_TRUE(styles->baseModel()->isEmpty);
    EXPECT_TRUE(sameColor(cell->detailLab()->textColor(), grey(179)));
    EXPECT_FALSE(cell->tipsNew()->isHidden());
    EXPECT_EQ(cell->titleLab()->text(), "我的范儿");
    // The label's frame comes from the record's frame object, not from a calculation in the test.
    EXPECT_EQ(cell->detailLab()->frame(), styles->detailFrame);

    // One cell goes through all the styles, as a reused row would. Style 0 hides the arrow and
    // style 1 must show it again.
    cell->configCellWithModel(record(0, "姓名", 0));
    EXPECT_TRUE(cell->arrowImgView()->isHidden());
    EXPECT_TRUE(sameColor(cell->detailLab()->textColor(), grey(102)));
    EXPECT_TRUE(cell->tipsNew()->isHidden());
    cell->configCellWithModel(record(1, "姓名", 0));
    EXPECT_FALSE(cell->arrowImgView()->isHidden());
    EXPECT_EQ(CGRectGetMaxX(cell->arrowImgView()->frame()), 375 - 20);

    for (bool extraEmpty : {true, false}) {
        auto two = record(2, "地址", 0);
        // These fields change after record() has already handed the model over. It is therefore
        // set again and the height assigned after it, in the same order as in record().
        two->baseModel()->isExtraEmpty = extraEmpty;
        two->baseModel()->extraText = "详细地址";
        two->setBaseModel(two->baseModel());
        two->cellHeight = 80;
        cell->configCellWithModel(two);
        EXPECT_EQ(cell->extraLab()->text(), "详细地址");
        // The second value has its own empty flag: grey 179 marks it as empty and 102 as filled.
        EXPECT_TRUE(sameColor(cell->extraLab()->textColor(), grey(extraEmpty ? 179 : 102)));
        EXPECT_EQ(cell->extraLab()->frame(), two->extraLabFrame);
    }
}

TEST_F(SelfInfoRowsTest, RecordRowOfKindOneGetsOneTopLine) {
    auto cell = KLSelfInfoCustomCell::dequeueReusableCellWithTable(nullptr);
    cell->setType(2);
    EXPECT_FALSE(cell->viewWithTag(KLSelfInfoRows::kCustomTopLineTag));
    cell->setType(1);
    // The repeated call is deliberate: setting the same type twice must not add a second line.
    cell->setType(1);
    int lines = 0;
    // Each comparison adds 0 or 1, which counts the tagged subviews. viewWithTag returns a single
    // view and would not reveal a duplicate.
    for (const auto& view : cell->subviews()) lines += view->tag() == KLSelfInfoRows::kCustomTopLineTag;
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(cell->viewWithTag(KLSelfInfoRows::kCustomTopLineTag)->frame(), CGRectMake(0, 0, 375, 0.5));
}

TEST_F(SelfInfoRowsTest, TheCompletenessRowDrawsItsPercentOrange) {
    auto cell = alloc<KLPercentCell>();
    cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, KLPercentCell::kReuseIdentifier);
    // The label starts out grey, so the orange found afterwards can only come from drawRect, which
    // is called directly instead of through a display pass.
    cell->rightLabel()->setTextColor(grey(102));
    cell->drawRect(cell->bounds());
    EXPECT_TRUE(sameColor(cell->rightLabel()->textColor(), KLPalette::rgb(255, 139, 15)));
}

}  // namespace
