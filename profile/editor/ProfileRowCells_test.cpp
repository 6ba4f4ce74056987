// The own profile's row cells: the "new" badge rule (filled or empty, the seen mark, per user),
// the relationship row's colour, the voice row's icon, the avatar row's touches and the masked
// phone number.

#include "shell/session/AccountTestFixture_test.h"

#include "core/session/KLAuth.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "profile/editor/KLPersonNormalCell.h"
#include "profile/editor/KLSelfSetInfoLogoCell.h"
#include "profile/editor/KLStyleTagsBtn.h"
#include "ui/KLPalette.h"
#include "ui/media/KLImageViewForCheck.h"

namespace {

// The seen mark is looked up per user, so the badge tests log in before they configure a row.
class ProfileRowCellsTest : public kelotest::AccountTest {
protected:
    static void logIn(const std::string& cid) { KLAuth::saveSession(cid, "tk-" + cid); }
    // The key is the cid directly followed by the row title, for example "C100公司", which ties a
    // mark to one user and one row.
    static void markSeen(const std::string& cid, const std::string& title) {
        NSUserDefaults::standardUserDefaults()->setObject(Value("haveClicked"), cid + title);
    }
    static std::shared_ptr<KLPersonNormalCell> normalCell() {
        auto cell = alloc<KLPersonNormalCell>();
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, KLPersonRows::kNormalIdentifier);
        return cell;
    }
    static std::shared_ptr<KLPersonalVoiceCell> voiceCell() {
        auto cell = alloc<KLPersonalVoiceCell>();
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, KLPersonRows::kVoiceIdentifier);
        return cell;
    }
    // A null on either side counts as unequal, so a missing colour fails the check instead of
    // being dereferenced.
    static bool sameColor(const UIColorRef& a, const UIColorRef& b) { return a && b && a->isEqual(b.get()); }
};

TEST_F(ProfileRowCellsTest, TheBadgeShowsOnEmptyRowsTheUserNeverOpened) {
    struct Row {
        const char* name;
        std::int64_t flag;
        const char* seenBy;  // the cid whose mark is stored for "公司", "" none
        bool badge;
        bool textShown;
    };
    // The badge needs flag 0 and no mark under the logged-in cid C100. In each case the text is
    // shown exactly when the badge is not, because the two take turns on the right side.
    const Row rows[] = {
        {"empty, never opened", 0, "", true, false},
        {"empty, opened by this user", 0, "C100", false, true},
        {"empty, opened by another user on this device", 0, "C200", true, false},
        {"filled, never opened", 1, "", false, true},
        {"filled, opened", 1, "C100", false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Marks live in the shared defaults and would carry over into the next case, so the keys
        // of both users are cleared first.
        for (const char* cid : {"C100", "C200"}) NSUserDefaults::standardUserDefaults()->removeObjectForKey(std::string(cid) + "公司");
        logIn("C100");
        if (*row.seenBy) markSeen(row.seenBy, "公司");
        auto cell = normalCell();
        // The value is the reverse of the flag: a filled row has flag 1 and isempty 0. The check
        // after configuring makes sure the two still agree.
        cell->setIsempty(row.flag == 1 ? 0 : 1);
        cell->configCellWithLeftTitleAndRightContentAndRightClourFlag("公司", row.flag == 1 ? "可洛" : "点击填写公司信息", row.flag);
        EXPECT_EQ(cell->leftLabel()->text(), "公司");
        EXPECT_EQ(cell->isempty(), row.flag == 1 ? 0 : 1);
        EXPECT_EQ(!cell->tipNewsBtn()->isHidden(), row.badge);
        EXPECT_EQ(!cell->rightLabel()->isHidden(), row.textShown);
        // The colour follows the flag alone and is checked even while the badge hides the text. An
        // empty row that was opened therefore shows its prompt in the placeholder colour.
        EXPECT_TRUE(sameColor(cell->rightLabel()->textColor(),
                              row.flag == 1 ? KLPalette::textSecondary() : KLPalette::textPlaceholder()));
        EXPECT_EQ(cell->labelWidth(), 375 / 2.0);
        EXPECT_EQ(cell->tipNewsBtn()->titleForState(UIControlStateNormal), "new");
        // With interaction off, a touch on the badge is not taken by the button and can reach the
        // row beneath it.
        EXPECT_FALSE(cell->tipNewsBtn()->isUserInteractionEnabled());
    }
}

TEST_F(ProfileRowCellsTest, RelationshipRowKeepsTheValueColourAndGenderRowHasATopLine) {
    logIn("C100");
    auto cell = normalCell();
    cell->configCellWithLeftTitleAndRightContentAndRightClourFlag("情感状态", "保密", 0);
    // Flag 0 gives the placeholder colour on the company row, but this title keeps the secondary
    // colour.
    EXPECT_TRUE(sameColor(cell->rightLabel()->textColor(), KLPalette::textSecondary()));
    EXPECT_EQ(cell->isempty(), 1);
    EXPECT_FALSE(cell->tipNewsBtn()->isHidden()) << "never opened";
    markSeen("C100", "情感状态");
    // The same cell is configured again after the mark is stored, and this time it shows the text
    // in place of the badge.
    cell->configCellWithLeftTitleAndRightContentAndRightClourFlag("情感状态", "保密", 0);
    EXPECT_TRUE(cell->tipNewsBtn()->isHidden());
    EXPECT_FALSE(cell->rightLabel()->isHidden());

    EXPECT_FALSE(cell->hasTopLine());
    cell->configCellWithLeftTitleAndRightContentAndRightClourFlag("性别", "男", 1);
    EXPECT_TRUE(cell->hasTopLine());

    // Style chips hide the text even when the row is empty.
    auto styled = normalCell();
    // The mark rules out the badge as the reason for a hidden text, so the label can only be
    // hidden because of the style array set next.
    markSeen("C100", "我的范儿");
    styled->setStyleAry({std::make_shared<StylishEntity>()});
    styled->configCellWithLeftTitleAndRightContentAndRightClourFlag("我的范儿", "点击填写我的范儿", 0);
    EXPECT_TRUE(styled->rightLabel()->isHidden());
    EXPECT_TRUE(styled->tipNewsBtn()->isHidden());
}

TEST_F(ProfileRowCellsTest, VoiceRowShowsOnlyItsIconOnceANoteExists) {
    logIn("C100");
    auto cell = voiceCell();
    cell->configCellWithLeftTitleAndRightContentAndRightClourFlag("个人语音", "我的语音", 1);
    EXPECT_FALSE(cell->rightImgView()->isHidden());
    EXPECT_TRUE(cell->rightLabel()->isHidden());
    EXPECT_TRUE(cell->tipNewsBtn()->isHidden());

    // The cell is reused from the filled state, so the icon shown before has to be hidden again.
    // Empty and unseen leaves just the badge, with neither icon nor prompt.
    cell->configCellWithLeftTitleAndRightContentAndRightClourFlag("个人语音", "点击录制", 0);
    EXPECT_TRUE(cell->rightImgView()->isHidden());
    EXPECT_TRUE(cell->rightLabel()->isHidden());
    EXPECT_FALSE(cell->tipNewsBtn()->isHidden());

    // Once the row was opened, the prompt takes the place of the badge and the icon stays hidden.
    markSeen("C100", "个人语音");
    cell->configCellWithLeftTitleAndRightContentAndRightClourFlag("个人语音", "点击录制", 0);
    EXPECT_FALSE(cell->rightLabel()->isHidden());
    EXPECT_TRUE(sameColor(cell->rightLabel()->textColor(), KLPalette::textPlaceholder()));
    EXPECT_TRUE(cell->tipNewsBtn()->isHidden());
}

TEST_F(ProfileRowCellsTest, AvatarRowGivesTouchesOnTheImageToTheImage) {
    logIn("C100");
    auto cell = normalCell();
    // The frame and the layout pass come before the hit test, because the touch point is worked
    // out from the laid-out position of the logo.
    cell->setFrame(CGRectMake(0, 0, 375, KLPersonRows::kAvatarRowHeight));
    cell->configCell();
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->leftLabel()->text(), "头像");
    EXPECT_TRUE(cell->rightLabel()->isHidden());
    EXPECT_TRUE(cell->hasTopLine());
    auto logo = cell->headLogo();
    ASSERT_FALSE(logo->isHidden());
    EXPECT_EQ(logo->layer()->cornerRadius(), 30);
    EXPECT_TRUE(logo->isRoundedCornerFrom());
    // The bounds are in the logo's own coordinates, while hitTest on the cell expects a point in
    // the cell's, hence the conversion.
    const CGRect inCell = logo->convertRectToView(logo->bounds(), cell);
    EXPECT_EQ(cell->hitTest(CGPointMake(CGRectGetMidX(inCell), CGRectGetMidY(inCell)), nullptr), logo);
    // A point near the left edge must still hit some view of the row, so that a tap outside the
    // image is not lost.
    auto elsewhere = cell->hitTest(CGPointMake(20, 40), nullptr);
    EXPECT_NE(elsewhere, logo);
    EXPECT_TRUE(elsewhere);
}

TEST_F(ProfileRowCellsTest, PhoneNumbersAreMaskedFromTheFourthCharacter) {
    // Characters four to seven become stars and the rest stays. Eleven digits keep their last
    // four, seven digits end in the stars, and three digits have nothing to mask.
    const std::pair<const char*, const char*> rows[] = {
        {"13800001234", "138****1234"},
        {"1380000", "138****"},
        {"138", "138"},
        {"", ""},
    };
    for (const auto& [phone, shown] : rows) EXPECT_EQ(KLSelfSetInfoLogoCell::maskedPhone(phone), shown) << phone;
}

TEST_F(ProfileRowCellsTest, StyleChipColoursFollowTheDimension) {
    const std::tuple<int, int, int, int> rows[] = {{1, 255, 145, 130}, {2, 172, 227, 113}, {3, 143, 222, 234}};
    for (const auto& [type, r, g, b] : rows) {
        SCOPED_TRACE(type);
        EXPECT_TRUE(sameColor(KLStyleTagsBtn::colorOfType(type), KLPalette::rgb(r, g, b, 0.85)));
    }
    // Type 4 has no colour and yields null, which is why the chip below gets its title but no
    // background image.
    EXPECT_FALSE(KLStyleTagsBtn::colorOfType(4));
    auto chip = alloc<KLStyleTagsBtn>();
    chip->initWithFrame(CGRectMake(0, 0, 60, 20));
    auto tag = std::make_shared<StylishEntity>();
    tag->type = 4;
    tag->content = "文艺";
    chip->setModel(tag);
    EXPECT_EQ(chip->titleForState(UIControlStateNormal), "文艺");
    EXPECT_FALSE(chip->backgroundImageForState(UIControlStateNormal)) << "a fourth type keeps the background";
    // The chip ignores the highlighted state, so its look does not change while it is pressed.
    chip->setHighlighted(true);
    EXPECT_FALSE(chip->isHighlighted());
}

}  // namespace
