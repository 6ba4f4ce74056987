// The driver's followed passengers: the grid and its geometry, the navigation states through
// editing, selection and removal, the empty and failed loads, the follow-rules page, and a
// passenger leaving the list from the profile page (an index outside the list changes nothing).

#include <nlohmann/json.hpp>

#include "core/api/KLServerConfig.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/collection/UICollectionViewLayout.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CAAnimation.h"
#include "platform/uikit/view/UIScreen.h"
#include "profile/pages/KLUserProfileCheckController.h"
#include "shell/routing/KLWebViewController.h"
#include "social/feed/SocialFeedTest_test.h"
#include "social/friends/KLMyAttentionCollectionCell.h"
#include "social/friends/KLMyAttentionController.h"
#include "ui/KLBarButtonItem.h"
#include "ui/controls/KLBookOrderWatermarkView.h"

namespace socialtest {
namespace {

// One list entry as the server sends it. The removal and profile tests look for this cid again,
// and the cell test varies the gender.
Json followed(const std::string& cid, const std::string& name, int gender) {
    return {{"passenger_cid", cid}, {"passenger_nick_name", name}, {"passenger_gender", gender}, {"passenger_image_url", ""}};
}

// A successful reply with exactly one full grid row. The genders 1, 2 and 0 differ on purpose, and
// tests address the entries by index, so index 2 is "p-3".
Json threeFollowed() {
    return {{"code", 0}, {"passengers", Json::array({followed("p-1", "阿杰", 1), followed("p-2", "小鹿", 2), followed("p-3", "老周", 0)})}};
}

// Fixture with a logged-in driver and a working reply for both endpoints. A test that needs
// another reply calls answer() again for the same path before the request goes out.
class MyAttentionTest : public SocialFeedTest {
protected:
    void SetUp() override {
        SocialFeedTest::SetUp();
        login("d-9");
        nav = showNavigation();
        answer("/BookingDriver/getWatchedPassengers", threeFollowed());
        answer("/BookingDriver/removeWatchedPassenger", {{"code", 0}, {"message", "已取消关注"}});
    }
    // Builds the screen from the storyboard and settles after the push, so the list reply has been
    // handled when it returns. A missing screen is recorded with EXPECT and returned as nullptr,
    // so callers must still ASSERT on the result.
    std::shared_ptr<KLMyAttentionController> open() {
        auto board = UIStoryboard::storyboardWithName(KLMyAttentionController::kStoryboardName, nullptr);
        auto screen = std::dynamic_pointer_cast<KLMyAttentionController>(
            board ? board->instantiateViewControllerWithIdentifier(KLMyAttentionController::kIdentifier) : nullptr);
        EXPECT_TRUE(screen);
        if (!screen) return nullptr;
        nav->pushViewController(screen, false);
        settle();
        return screen;
    }
    // Gives nullptr when the grid has no cell there or the cell is of another class, so the result
    // is asserted before use.
    static std::shared_ptr<KLMyAttentionCollectionCell> cell(const std::shared_ptr<KLMyAttentionController>& screen, long index) {
        return std::dynamic_pointer_cast<KLMyAttentionCollectionCell>(
            screen->collectionView()->cellForItemAtIndexPath(NSIndexPath::indexPathForItemInSection(index, 0)));
    }
    // Calls the delegate method directly instead of simulating a touch, so the result does not
    // depend on what lies over the grid.
    void tapItem(const std::shared_ptr<KLMyAttentionController>& screen, long index) {
        screen->collectionViewDidSelectItemAtIndexPath(screen->collectionView(), NSIndexPath::indexPathForItemInSection(index, 0));
        settle();
    }
    static std::string itemTitle(const std::shared_ptr<KLBarButtonItem>& item) { return item ? item->title() : "<none>"; }

    // Hides the base class method, so each plain settle() in these tests also settles the ui after
    // the base has finished.
    void settle() {
        SocialFeedTest::settle();
        ui.settle();
    }

    // Tests read its top controller to learn which page a tap has opened.
    std::shared_ptr<UINavigationController> nav;
};

TEST_F(MyAttentionTest, TheGridShowsThreeFollowedPassengersARow) {
    auto screen = open();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), "我的关注");
    ASSERT_EQ(sent("/BookingDriver/getWatchedPassengers").size(), 1u);
    EXPECT_EQ(text(sent("/BookingDriver/getWatchedPassengers")[0]["user_cid"]), "d-9");
    ASSERT_EQ(screen->passengers().size(), 3u);
    EXPECT_TRUE(shows("小鹿"));

    // Twenty points go to margins and gaps and the rest is split in three: a screen 320 wide gives
    // (320 - 20) / 3 = 100 for the width and 110 for the height.
    const CGFloat width = (UIScreen::mainScreen()->bounds().size.width - 20) / 3;
    auto first = screen->collectionView()->layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItemInSection(0, 0));
    auto third = screen->collectionView()->layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItemInSection(2, 0));
    ASSERT_TRUE(first && third);
    EXPECT_DOUBLE_EQ(first->frame().size.width, width);
    EXPECT_DOUBLE_EQ(first->frame().size.height, width + 10);
    EXPECT_DOUBLE_EQ(third->frame().origin.y, first->frame().origin.y) << "three on one row";

    EXPECT_FALSE(screen->shownEmptyView());
    EXPECT_FALSE(screen->attentionBtn()->isHidden());
    EXPECT_EQ(screen->attentionBtn()->titleForState(UIControlStateNormal), "关注规则说明");
    // The link button takes the lowest 45 points, so the grid's frame must be shorter than the
    // content by the same amount.
    EXPECT_EQ(screen->bottomDistance(), 45);
    EXPECT_EQ(screen->collectionView()->frame().size.height, screen->contentView()->bounds().size.height - 45);

    // The follow-rules page of the web host.
    tap(ViewQuery::text("关注规则说明"));
    settle();
    auto page = std::dynamic_pointer_cast<KLWebViewController>(nav->topViewController());
    ASSERT_TRUE(page);
    // The rules path begins with a slash, so slashes at the end of the host are dropped first;
    // otherwise the expected address would contain two in a row.
    std::string host = KLServerConfig::WebHost();
    while (!host.empty() && host.back() == '/') host.pop_back();
    const std::string rules = host + "/static/h5/zhuanche/follow/";
    // Only the beginning is compared, so parameters after the rules path do not matter.
    EXPECT_EQ(page->webUrl().substr(0, rules.size()), rules) << page->webUrl();
}

// The steps run on one screen and each starts from the state the one before left, so they cannot
// be reordered or dropped singly.
TEST_F(MyAttentionTest, EditingWalksTheNavigationStates) {
    auto screen = open();
    ASSERT_TRUE(screen);
    // An action with everything expected after it. The fields left and deleteEnabled are not
    // compared in state 0, where the left item is an arrow and the right one is "编辑".
    struct Step {
        const char* what;
        std::function<void()> act;
        long state;
        const char* left;
        const char* right;
        bool deleteEnabled;
        std::vector<std::string> marks;  // "deleSelected" of each item
    };
    // The mark is stored in the passenger's own Json. An item never tapped has no such key and
    // reads as "", while a deselected one reads "0".
    auto mark = [&](std::size_t i) { return platform::stringValue(*screen->passengers()[i], "deleSelected").value_or(""); };
    // Taking away one of two selected items stays in state 2; only taking away the last goes back
    // to 1. Cancelling from state 2 writes "0" over the remaining "1", which is why the final row
    // has no empty marks.
    const Step steps[] = {
        {"loaded", [] {}, 0, "", "编辑", false, {"", "", ""}},
        {"edit", [&] { tap("编辑"); settle(); }, 1, "取消", "删除", false, {"", "", ""}},
        {"select the third", [&] { tapItem(screen, 2); }, 2, "取消", "删除", true, {"", "", "1"}},
        {"select the first", [&] { tapItem(screen, 0); }, 2, "取消", "删除", true, {"1", "", "1"}},
        {"deselect the third", [&] { tapItem(screen, 2); }, 2, "取消", "删除", true, {"1", "", "0"}},
        {"deselect the first", [&] { tapItem(screen, 0); }, 1, "取消", "删除", false, {"0", "", "0"}},
        {"select the second", [&] { tapItem(screen, 1); }, 2, "取消", "删除", true, {"0", "1", "0"}},
        {"cancel", [&] { tap("取消"); settle(); }, 0, "", "编辑", false, {"0", "0", "0"}},
    };
    for (const Step& step : steps) {
        // The assertions below are shared by all steps, so a failure has to name the step it
        // belongs to.
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(screen->navState(), step.state);
        if (step.state == 0) {
            ASSERT_TRUE(screen->leftItem() && screen->leftItem()->realButton());
            EXPECT_EQ(screen->leftItem()->realButton()->imageForState(UIControlStateNormal) != nullptr, true) << "the back arrow";
        } else {
            EXPECT_EQ(itemTitle(screen->leftItem()), step.left);
        }
        EXPECT_EQ(itemTitle(screen->rightItem()), step.right);
        if (step.state != 0) {
            EXPECT_EQ(screen->rightItem()->enable(), step.deleteEnabled);
        }
        for (std::size_t i = 0; i < step.marks.size(); ++i) EXPECT_EQ(mark(i), step.marks[i]) << "item " << i;
        // Ties the two records of a selection together: marks of "1", "" and "1" require two
        // entries in selection().
        EXPECT_EQ(screen->selection().size(),
                  static_cast<std::size_t>(std::count(step.marks.begin(), step.marks.end(), std::string("1"))));
        // The cells show the gender in state 0 and the selection mark while editing.
        for (long i = 0; i < 3; ++i) {
            // Fetched again in every step, so the check looks at the cell the grid holds now.
            auto shown = cell(screen, i);
            ASSERT_TRUE(shown);
            EXPECT_EQ(shown->selectView()->isHidden(), step.state == 0) << "cell " << i;
            if (step.state != 0) {
                // Both "" and "0" must show the unselected picture; only "1" shows the check mark.
                EXPECT_EQ(shown->selectView()->image(),
                          UIImage::imageNamed(step.marks[i] == "1" ? "b14_checkbox_check" : "icon_attention_unselect"));
            }
        }
    }
    // The walk included selections and a cancel but no press on an enabled "删除", so nothing may
    // have been sent.
    EXPECT_TRUE(sent("/BookingDriver/removeWatchedPassenger").empty());
}

// Removes two of three passengers and then the last one, because the bar and the grid end up
// differently when the list runs empty.
TEST_F(MyAttentionTest, DeletingTheSelectionRemovesItAndAfterTheLastShowsTheEmptyView) {
    auto screen = open();
    ASSERT_TRUE(screen);
    tap("编辑");
    settle();
    // The third is tapped before the first so that selection order and list order differ; a
    // list-ordered join would give "p-1;p-3" and fail below.
    tapItem(screen, 2);
    tapItem(screen, 0);
    tap("删除");
    settle();
    ASSERT_EQ(sent("/BookingDriver/removeWatchedPassenger").size(), 1u);
    const auto asked = sent("/BookingDriver/removeWatchedPassenger")[0];
    EXPECT_EQ(text(asked["passenger_cid"]), "p-3;p-1") << "in the order selected";
    EXPECT_EQ(text(asked["user_cid"]), "d-9");
    ASSERT_EQ(screen->passengers().size(), 1u);
    EXPECT_EQ(platform::stringValue(*screen->passengers()[0], "passenger_cid"), "p-2");
    EXPECT_EQ(screen->navState(), 0);
    EXPECT_FALSE(screen->shownEmptyView());

    // Editing again starts with nothing selected.
    tap("编辑");
    settle();
    // State 1 instead of 2 shows that the successful removal also emptied the selection.
    EXPECT_EQ(screen->navState(), 1);
    EXPECT_FALSE(screen->rightItem()->enable());
    tapItem(screen, 0);
    tap("删除");
    settle();
    EXPECT_TRUE(screen->passengers().empty());
    EXPECT_EQ(screen->navState(), 0);
    EXPECT_FALSE(screen->rightItem()) << "no 编辑 for an empty list";
    ASSERT_TRUE(screen->shownEmptyView());
    EXPECT_EQ(screen->shownEmptyView()->tipLabel()->text(), "还没有关注任何人哦");
    EXPECT_FALSE(screen->shownEmptyView()->linkBtn()->isHidden());
    EXPECT_EQ(screen->shownEmptyView()->linkBtn()->titleForState(UIControlStateNormal), "关注规则说明");
    EXPECT_TRUE(screen->attentionBtn()->isHidden());
    // With the link button hidden the grid needs no room under it, so the distance drops from 45
    // to 0.
    EXPECT_EQ(screen->bottomDistance(), 0);
}

// The server refuses with a code other than 0. The screen has to stay in state 2 with its
// selection, so the driver can press "删除" again, and the reply's message appears as a toast.
TEST_F(MyAttentionTest, AFailedRemovalKeepsTheListTheSelectionAndTheEditing) {
    answer("/BookingDriver/removeWatchedPassenger", {{"code", 215}, {"message", "未关注该用户"}});
    auto screen = open();
    ASSERT_TRUE(screen);
    tap("编辑");
    settle();
    tapItem(screen, 1);
    tap("删除");
    settle();
    EXPECT_EQ(screen->passengers().size(), 3u);
    EXPECT_EQ(screen->selection().size(), 1u);
    EXPECT_EQ(screen->navState(), 2);
    // Checked with ASSERT because back() on an empty container is undefined.
    ASSERT_FALSE(toasts().empty());
    EXPECT_EQ(toasts().back(), "未关注该用户");
}

// Both loads end with no passengers, but only the successful one may claim that nobody is
// followed; the failed one leaves the page blank.
TEST_F(MyAttentionTest, AnEmptyListExplainsItselfAndAFailedLoadShowsNothing) {
    answer("/BookingDriver/getWatchedPassengers", {{"code", 0}, {"passengers", Json::array()}});
    auto empty = open();
    ASSERT_TRUE(empty && empty->shownEmptyView());
    EXPECT_TRUE(shows("还没有关注任何人哦"));
    EXPECT_TRUE(shows("关注规则说明"));
    EXPECT_FALSE(empty->rightItem());
    EXPECT_TRUE(empty->attentionBtn()->isHidden());
    nav->popViewControllerAnimated(false);
    settle();

    answer("/BookingDriver/getWatchedPassengers", {{"code", 216}, {"message", "无权查看他人数据"}});
    // Counted just before the second screen opens, so the comparison at the end covers the failed
    // load alone. Its reply carries a message, yet no toast may appear.
    const auto before = toasts().size();
    auto failed = open();
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->passengers().empty());
    EXPECT_FALSE(failed->shownEmptyView());
    EXPECT_FALSE(failed->rightItem());
    EXPECT_EQ(toasts().size(), before);
}

// Follows the index on its way out and back: the tap hands it to the profile page, and the page's
// delegate call returns it to the list.
TEST_F(MyAttentionTest, TheProfilePageRemovesItsPassengerAndAnIndexOutsideChangesNothing) {
    auto screen = open();
    ASSERT_TRUE(screen);
    tapItem(screen, 1);
    auto page = std::dynamic_pointer_cast<KLUserProfileCheckController>(nav->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->checkid(), "p-2");
    EXPECT_EQ(page->storedCheckrole(), 1);
    EXPECT_EQ(page->selectedIndex(), 1);
    EXPECT_EQ(page->type(), 1);
    ASSERT_EQ(page->delegate(), std::dynamic_pointer_cast<KLUserProfileCheckControllerDelegate>(screen));

    // One below the first index, one just past the last of three entries, and one far outside.
    for (std::int32_t outside : {-1, 3, 99}) {
        SCOPED_TRACE(outside);
        page->delegate()->removePassangerFromListByIndex(outside);
        EXPECT_EQ(screen->passengers().size(), 3u);
    }
    // Index 1 takes out "p-2", and the two others must close up in their old order.
    page->delegate()->removePassangerFromListByIndex(page->selectedIndex());
    ASSERT_EQ(screen->passengers().size(), 2u);
    EXPECT_EQ(platform::stringValue(*screen->passengers()[0], "passenger_cid"), "p-1");
    EXPECT_EQ(platform::stringValue(*screen->passengers()[1], "passenger_cid"), "p-3");
    EXPECT_EQ(screen->navState(), 0);
    // Two passengers remain, so editing must still be offered.
    EXPECT_EQ(itemTitle(screen->rightItem()), "编辑");

    // In edit mode nothing opens the profile page.
    nav->popViewControllerAnimated(false);
    settle();
    ASSERT_EQ(nav->topViewController(), screen) << nav->topViewController()->className();
    // (The profile page's failed loads left a toast over the bar.)
    screen->editClick();
    settle();
    EXPECT_EQ(screen->navState(), 1);
    tapItem(screen, 0);
    EXPECT_EQ(nav->topViewController(), screen) << nav->topViewController()->className();
}

// A reused cell keeps nothing of the passenger before; flipping runs the half-second turn.
TEST(KLMyAttentionCollectionCellTest, ACellShowsOnlyItsPassengerAndFlipsBothWays) {
    auto cell = alloc<KLMyAttentionCollectionCell>();
    // The size follows the grid's rule that a cell is 10 higher than wide.
    cell->initWithFrame(CGRectMake(0, 0, 118, 128));
    // Besides the two known genders, 0 and 3 stand for values without an icon, which fall back to
    // the male placeholder. An empty icon name means that no image is expected.
    const struct {
        int gender;
        const char* icon;
        const char* placeholder;
    } rows[] = {{1, "icon_male", "F0_default_male_colour"},
                {2, "icon_female", "F0_default_female_colour"},
                {0, "", "F0_default_male_colour"},
                {3, "", "F0_default_male_colour"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.gender);
        // The cell first shows a female passenger, so an icon, placeholder or name left over from
        // her would be caught by the checks after the second call.
        cell->configWithItem(followed("p-8", "前一位", 2), 0);
        cell->configWithItem(followed("p-9", "这一位", row.gender), 0);
        EXPECT_EQ(cell->nameLabel()->text(), "这一位");
        EXPECT_EQ(cell->avatarView()->image(), UIImage::imageNamed(row.placeholder));
        EXPECT_EQ(cell->genderView()->image(), *row.icon ? UIImage::imageNamed(row.icon) : nullptr);
    }
    // Turning to the selection side comes from the left and hides the gender icon; turning back
    // comes from the right and restores it.
    cell->flip(true);
    auto turn = std::dynamic_pointer_cast<CATransition>(cell->animationView()->layer()->animationForKey("transition"));
    ASSERT_TRUE(turn);
    EXPECT_EQ(turn->subtype(), kCATransitionFromLeft);
    EXPECT_DOUBLE_EQ(turn->duration(), 0.5);
    EXPECT_TRUE(cell->genderView()->isHidden());
    EXPECT_FALSE(cell->selectView()->isHidden());
    cell->flip(false);
    // Read again because the second flip puts its own animation under the same key.
    turn = std::dynamic_pointer_cast<CATransition>(cell->animationView()->layer()->animationForKey("transition"));
    ASSERT_TRUE(turn);
    EXPECT_EQ(turn->subtype(), kCATransitionFromRight);
    EXPECT_FALSE(cell->genderView()->isHidden());
    EXPECT_TRUE(cell->selectView()->isHidden());
}

}  // namespace
}  // namespace socialtest
