// The friend row and the header row: the person's icon, placeholder and badge for every
// gender and driver state, whichever kind of record fills a reused row; the header's nib
// defaults and its count badge.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/ChatUserEntity.h"
#include "core/model/KLRealmUserInfo.h"
#include "core/model/SimpleUserEntity.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "social/friends/KLFriendInfoViewCell.h"
#include "social/friends/KLFriendsHeaderView.h"
#include "tests/support/UIKitTest.h"
#include "ui/UILabel+Extention.h"

namespace {

// Feeds people and counts into views loaded from nibs and compares what their labels, images and
// frames show afterwards. Two helpers build the same person as a chat partner or as a stored
// record, so one table of cases can run through both setters of a single friend row. The layout
// tests put the view in the fixture's window, set content and call commit() before reading the
// frames they compare. The content tests read the views straight after the setter.
class FriendViewsTest : public kelotest::UIKitTest {
protected:
    static std::shared_ptr<KLFriendInfoViewCell> loadCell() {
        return loadLastNibObject<KLFriendInfoViewCell>(KLFriendInfoViewCell::kNibName);
    }
    // The person sits one level down, under "user_info", and the cid is derived from the name:
    // "人2" gives "c-人2". The row tests rely on that prefix.
    static std::shared_ptr<ChatUserEntity> partner(const std::string& name, long long gender, long long driverState) {
        return ChatUserEntity::fromJson(Json{{"user_info",
                                              {{"cid", "c-" + name},
                                               {"name", name},
                                               {"gender", gender},
                                               {"logourl", ""},
                                               {"driver_state", driverState}}}});
    }
    // Same five keys as partner(), but flat. Keep the two in step, because the tests expect
    // identical rows from both.
    static std::shared_ptr<KLRealmUserInfo> record(const std::string& name, long long gender, long long driverState) {
        auto person = alloc<KLRealmUserInfo>();
        person->init();
        person->setEntityWithDictionary(ValueDictionary{
            {"cid", "c-" + name}, {"name", name}, {"gender", gender}, {"logourl", ""}, {"driver_state", driverState}});
        return person;
    }
};

TEST_F(FriendViewsTest, ARowShowsEachPersonsOwnIconPhotoAndBadge) {
    auto cell = loadCell();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->photoImageView()->layer()->cornerRadius(), cell->photoImageView()->bounds().size.width / 2);
    EXPECT_TRUE(cell->operationBtn()->isHidden()) << "the screens show the button";

    struct Case {
        long long gender;
        long long driverState;
        const char* icon;  // "" for none
        const char* placeholder;
        // Follows driverState alone: in the table only 3 expects the badge, even with the unlisted
        // gender 7.
        bool certified;
    };
    // One reused row, filled in turn: a gender outside 1 and 2 must clear what the person
    // before left, under either kind of record.
    const Case cases[] = {
        {2, 3, "icon_female", "F0_default_female_colour", true},
        {0, 0, "", "F0_default_male_colour", false},
        {1, 2, "icon_male", "F0_default_male_colour", false},
        {2, 0, "icon_female", "F0_default_female_colour", false},
        {7, 3, "", "F0_default_male_colour", true},
        {-1, 1, "", "F0_default_male_colour", false},
    };
    // The cell is not reloaded between passes, so the first stored record lands on a row last
    // filled by a partner.
    for (bool stored : {false, true}) {
        for (const Case& c : cases) {
            // All twelve fills share the assertions below, so the trace tells which one failed.
            SCOPED_TRACE(testing::Message() << (stored ? "stored record" : "partner record") << ", gender " << c.gender);
            // Gender 2 occurs twice and yields the same name and cid with driver states 3 and 0,
            // so the badge must follow the record, not the identity.
            const std::string name = "人" + std::to_string(c.gender);
            if (stored) {
                cell->setRealmUserInfo(record(name, c.gender, c.driverState));
                EXPECT_EQ(cell->realmUserInfo()->cid(), "c-" + name);
            } else {
                cell->setChatUser(partner(name, c.gender, c.driverState));
                EXPECT_EQ(cell->chatUser()->user_info->cid, "c-" + name);
            }
            EXPECT_EQ(cell->nameLabel()->text(), name);
            auto icon = cell->genderImageView();
            // Tests the first character, so "" takes the branch that expects no image and a hidden
            // view.
            if (*c.icon) {
                EXPECT_EQ(icon->image(), UIImage::imageNamed(c.icon));
                EXPECT_FALSE(icon->isHidden());
            } else {
                EXPECT_EQ(icon->image(), nullptr);
                EXPECT_TRUE(icon->isHidden());
            }
            EXPECT_EQ(cell->photoImageView()->image(), UIImage::imageNamed(c.placeholder));
            EXPECT_EQ(!cell->certifiedImageView()->isHidden(), c.certified);
        }
    }
    // No person at all: an empty row, nothing left over.
    cell->setChatUser(nullptr);
    // The last fill was a stored record named "人-1", so clearing through the partner setter must
    // also remove a name set through the other one.
    EXPECT_EQ(cell->nameLabel()->text(), "");
    EXPECT_TRUE(cell->genderImageView()->isHidden());
    EXPECT_TRUE(cell->certifiedImageView()->isHidden());
}

TEST_F(FriendViewsTest, TheIconsFollowTheName) {
    auto cell = loadCell();
    cell->setFrame(CGRectMake(0, 0, 375, KLFriendInfoViewCell::kRowHeight));
    window->addSubview(cell);
    cell->setRealmUserInfo(record("短", 1, 3));
    commit();
    // Kept as a number because the same cell is refilled below and its frames move.
    const CGFloat shortEnd = cell->genderImageView()->frame().origin.x;
    EXPECT_GT(shortEnd, CGRectGetMaxX(cell->nameLabel()->frame()));
    EXPECT_GT(cell->certifiedImageView()->frame().origin.x, CGRectGetMaxX(cell->genderImageView()->frame()));
    // Gender and driver state stay the same, so any shift of the icon comes from the longer name.
    cell->setRealmUserInfo(record("一个长得多的名字", 1, 3));
    commit();
    EXPECT_GT(cell->genderImageView()->frame().origin.x, shortEnd);
    // The upper limit: a longer name may push the badge right, but not as far as the button.
    EXPECT_LT(CGRectGetMaxX(cell->certifiedImageView()->frame()), cell->operationBtn()->frame().origin.x);
}

TEST_F(FriendViewsTest, TheHeaderShowsItsCountOnlyAboveZero) {
    auto header = KLFriendsHeaderView::loadFromNib();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->desLabel()->text(), "添加好友");
    EXPECT_EQ(header->friendIcon()->image(), UIImage::imageNamed("icon_add_friends"));
    EXPECT_TRUE(header->friendAddCountLabel()->isHidden());
    const UIEdgeInsets insets = UILabel_Extention::textEdgeInsets(*header->friendAddCountLabel());
    EXPECT_EQ(insets.top, 2);
    EXPECT_EQ(insets.left, 2);
    EXPECT_EQ(insets.bottom, 2);
    EXPECT_EQ(insets.right, 2);
    EXPECT_EQ(CGRectGetWidth(header->headerViewClickBtn()->frame()), CGRectGetWidth(header->bounds())) << "the whole row";

    window->addSubview(header);
    header->showCount(3);
    commit();
    auto badge = header->friendAddCountLabel();
    EXPECT_FALSE(badge->isHidden());
    EXPECT_EQ(badge->text(), "3");
    const CGFloat narrow = badge->frame().size.width;
    header->showCount(120);
    commit();
    EXPECT_EQ(badge->text(), "120");
    EXPECT_GT(badge->frame().size.width, narrow) << "the badge grows with its text";
    // The right edge stays 35 from the header's right side, so extra width goes left. In a header
    // 375 wide it would sit at 340.
    EXPECT_EQ(CGRectGetMaxX(badge->frame()), CGRectGetMaxX(header->bounds()) - 35) << "to the left";
    // Zero comes straight after 120, so both the visible badge and its old text have to go. The
    // negative count must give the same result.
    for (long long none : {0LL, -2LL}) {
        header->showCount(none);
        EXPECT_TRUE(badge->isHidden());
        EXPECT_EQ(badge->text(), "");
    }
}

}  // namespace
