// The small views of the matching lists: the sort and filter option list, the order address
// block, the same-way driver and route cells, and the same-way avatar strip.

#include <gtest/gtest.h>

#include "matching/KLDriverRouteCell.h"
#include "matching/KLOrderAddressView.h"
#include "matching/KLOrderSortController.h"
#include "matching/KLSameWayDriverCell.h"
#include "matching/KLSameWayView.h"
#include "matching/MatchingTest_test.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "shell/session/KLFriendManger.h"
#include "ui/KLLabel.h"

namespace {

using matchingtest::rgbOf;

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class MatchingViewsTest : public matchingtest::MatchingTest {};

// Keeps every delegate call in order, so that choosing the same row twice shows as two entries.
class SortChoices : public NSObject, public KLOrderSortControllerDelegate {
public:
    void didSelectWithTagType(std::int32_t tag, std::int32_t type) override { chosen.emplace_back(tag, type); }
    std::vector<std::pair<std::int32_t, std::int32_t>> chosen;
};

TEST_F(MatchingViewsTest, AnOptionListMarksOneRowAndReportsEveryChoice) {
    // The closing 1 is the list's tag, handed back first with every choice. It is neither a row
    // nor an option's value: the mark starts on row 0, although the option with value 1 is in row
    // 1.
    auto list = alloc<KLOrderSortController>();
    list->initWithOptionsWithTagType({KLOrderSortOption::optionWithTitleAndValue("离我最近", 2),
                                      KLOrderSortOption::optionWithTitleAndValue("最快出发", 1),
                                      KLOrderSortOption::optionWithTitleAndValue("感谢费优先", 3)},
                                     1);
    // The controller's view is the table itself, so the table's height is the list's: 3 options of
    // 50 points make 150.
    EXPECT_EQ(list->view(), std::static_pointer_cast<UIView>(list->optionTable()));
    EXPECT_EQ(list->optionTable()->frame().size.height, 150);
    auto table = list->optionTable();
    EXPECT_EQ(table->indexPathForSelectedRow(), NSIndexPath::indexPathForRowInSection(0, 0));
    // Asks the data source for the cell directly, so a row can be examined without the table
    // having laid it out.
    auto cell = [&](NSInteger row) {
        return std::dynamic_pointer_cast<KLOrderSortCell>(list->tableViewCellForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(row, 0)));
    };
    EXPECT_EQ(cell(1)->textLabel()->text(), "最快出发");
    // Without a delegate a choice only moves the mark.
    list->tableViewDidSelectRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(1, 0));
    auto choices = alloc<SortChoices>();
    list->setDelgate(choices);
    // Row 2 holds the value 3, so each choice reports {1, 3}. The second call picks the row
    // already marked and must be reported as well.
    list->tableViewDidSelectRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(2, 0));
    list->tableViewDidSelectRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(2, 0));
    EXPECT_EQ(choices->chosen, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 3}, {1, 3}}));
    // The look follows the selection.
    auto marked = cell(0);
    // The cell is driven by hand here: setSelected by itself has to set both the text colour and
    // the checkmark, and take both back.
    marked->setSelected(true, false);
    EXPECT_EQ(rgbOf(marked->textLabel()->textColor()), "255,139,15");
    EXPECT_EQ(marked->accessoryType(), UITableViewCellAccessoryCheckmark);
    marked->setSelected(false, false);
    EXPECT_EQ(rgbOf(marked->textLabel()->textColor()), "102,102,102");
    EXPECT_EQ(marked->accessoryType(), UITableViewCellAccessoryNone);
    EXPECT_EQ(list->tableViewHeightForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(0, 0)), 50);
}

TEST_F(MatchingViewsTest, TheAddressBlockShowsWhatItIsGivenTheBusinessWinning) {
    auto block = addView<KLOrderAddressView>(CGRectMake(10, 100, 300, KLOrderAddressView::kHeight));
    ASSERT_TRUE(block->startAddressLabel());
    block->configWithStartAddressEndAddress(std::string("人民广场"), std::string("陆家嘴"));
    // Fresh: addresses only.
    EXPECT_TRUE(block->startDistanceLabel()->isHidden());
    EXPECT_TRUE(block->endDistanceLabel()->isHidden());
    EXPECT_TRUE(block->endBusinessBtn()->isHidden());
    EXPECT_FALSE(block->endBusinessBtn()->isEnabled());
    // The layer holds a CGColor that may be null. It is wrapped again for rgbOf, and a missing
    // border comes out as "none", which fails the comparison rather than crashing the test.
    EXPECT_EQ(rgbOf(block->startDistanceLabel()->layer()->borderColor() ? UIColor::colorWithCGColor(block->startDistanceLabel()->layer()->borderColor())
                                                                         : nullptr),
              "236,236,236");
    // One pair of inputs for the end of the trip, with which of its two views should then be
    // visible.
    struct Case {
        std::optional<std::string> distance, business;
        bool distanceShown, badgeShown;
    };
    // The distance shows only when there is no business: "3.2km" with "陆家嘴" leaves just the badge,
    // while "3.2km" alone shows the distance.
    const std::vector<Case> cases = {
        {std::string("3.2km"), std::string("陆家嘴"), false, true},
        {std::string("3.2km"), std::nullopt, true, false},
        {std::nullopt, std::string("陆家嘴"), false, true},
        {std::nullopt, std::nullopt, false, false},
    };
    // One block goes through the cases in turn, so each configuration must also undo what the one
    // before it left showing.
    for (const auto& c : cases) {
        block->configWithEndDistanceEndBusiness(c.distance, c.business);
        EXPECT_EQ(!block->endDistanceLabel()->isHidden(), c.distanceShown);
        EXPECT_EQ(!block->endBusinessBtn()->isHidden(), c.badgeShown);
    }
    // A badge taken away does not bring back a distance it hid.
    block->configWithEndDistanceEndBusiness(std::string("1.0km"), std::nullopt);
    block->configWithEndBusiness(std::string("外滩"));
    EXPECT_TRUE(block->endDistanceLabel()->isHidden());
    block->configWithEndBusiness(std::nullopt);
    EXPECT_TRUE(block->endBusinessBtn()->isHidden());
    EXPECT_TRUE(block->endDistanceLabel()->isHidden());
    block->configWithStartDistance(std::string("0.5km"));
    EXPECT_FALSE(block->startDistanceLabel()->isHidden());
    block->configWithStartDistance(std::nullopt);
    EXPECT_TRUE(block->startDistanceLabel()->isHidden());
    // The badge never reacts: a tap on it does nothing.
    block->configWithEndBusiness(std::string("外滩"));
    commit();
    // The tap is aimed 2 points inside the badge's corner and converted to window coordinates, so
    // it follows the badge wherever the block lies.
    fingers.tap(block->endBusinessBtn()->convertPointToView(CGPointMake(2, 2), window));
    EXPECT_FALSE(block->endBusinessBtn()->isHighlighted());
}

TEST_F(MatchingViewsTest, SameWayDriverRowsGreetStrangersAndChatWithFriends) {
    // The place has to be stored before anything asks the location service, as the row's distance
    // is measured from it.
    placeDevice(31.2300, 121.4700);
    login("u-7", "tok");
    auto cell = loadLastNibObject<KLSameWayDriverCell>(KLSameWayDriverCell::kNibName);
    ASSERT_TRUE(cell);
    const Json driver = {{"driver_info", {{"cid", "d-1"}, {"name", "王师傅"}, {"gender", 1}, {"img_url", ""}}},
                         {"start_point", {{"short_address", "家"}}},
                         {"end_point", {{"short_address", "公司"}}},
                         {"latest_point", {{"latitude", "31.240000"}, {"longitude", "121.470000"}}},
                         {"general_start_time", "08:30"},
                         {"update_time", "20160727160000"}};
    cell->configWithSameWayDriverEntity(driver);
    // The greeting's title begins with a space that belongs to the expected text; the friend's
    // title below has none.
    EXPECT_EQ(cell->requestFriendButton()->titleForState(UIControlStateNormal), " 打招呼");
    EXPECT_TRUE(cell->friendTagLabel()->isHidden());
    EXPECT_EQ(cell->homeLabel()->text(), "家");
    EXPECT_EQ(cell->workLabel()->text(), "公司");
    // The driver's latest point is 0.01 degrees of latitude north of the device on the same
    // longitude, about 1.11 km, shown with one decimal.
    EXPECT_EQ(cell->distanceLabel()->text(), "1.1km");
    EXPECT_EQ(cell->generalTimeLabel()->text(), "通常出发时间 08:30");
    // The fixture's time is 16:41:05 and the update was at 16:00:00, so the odd 5 seconds are
    // dropped.
    EXPECT_EQ(cell->timeAgoLabel()->text(), "41分钟前");
    EXPECT_EQ(cell->sexIcon()->image()->resourceName(), "icon_male");
    // The driver's record has no "voice_msg", so there is nothing to play.
    EXPECT_TRUE(cell->voiceIcon()->isHidden());
    // A friend, then no longer one.
    KLFriendManger::createOrUpdateWithValue({{"ID", std::int64_t(1)}, {"cid", "d-1"}, {"isMyFriend", std::int64_t(1)}});
    // The driver's record is the same as before. The title and the tag follow the friend store,
    // looked up by cid, so the row is configured again after each change there.
    cell->configWithSameWayDriverEntity(driver);
    EXPECT_EQ(cell->requestFriendButton()->titleForState(UIControlStateNormal), "发起私聊");
    EXPECT_FALSE(cell->friendTagLabel()->isHidden());
    KLFriendManger::createOrUpdateWithValue({{"ID", std::int64_t(1)}, {"cid", "d-1"}, {"isMyFriend", std::int64_t(0)}});
    cell->configWithSameWayDriverEntity(driver);
    EXPECT_EQ(cell->requestFriendButton()->titleForState(UIControlStateNormal), " 打招呼");
    // Gender 0 and 2 by the one rule (2 female, anything else male).
    Json zero = driver;
    zero["driver_info"]["gender"] = 0;
    cell->configWithSameWayDriverEntity(zero);
    EXPECT_EQ(cell->sexIcon()->image()->resourceName(), "icon_male");
    zero["driver_info"]["gender"] = 2;
    cell->configWithSameWayDriverEntity(zero);
    EXPECT_EQ(cell->sexIcon()->image()->resourceName(), "icon_female");
    // The avatar opens the profile, the id encoded.
    platform::resetSystemOpenedURLs();
    Json hostile = driver;
    hostile["driver_info"]["cid"] = "d&x=1";
    cell->configWithSameWayDriverEntity(hostile);
    cell->userProfile();
    // The & and = of the id come out as %26 and %3D, so "d&x=1" stays the single value of checkid
    // and adds no parameter x to the link.
    EXPECT_EQ(platform::systemOpenedURLs(), (std::vector<std::string>{"kelorusomi://user?ignoreRole=1&checkid=d%26x%3D1"}));
}

// On a 320-point screen a short name shows whole, and a long one stops before the marks after
// it and the time at the right, whatever of them the row shows.
TEST_F(MatchingViewsTest, SameWayDriverNamesTakeTheRoomTheRowLeaves) {
    // Friend records are written for each case below, so a user is logged in first.
    login("u-7", "tok");
    auto cell = loadLastNibObject<KLSameWayDriverCell>(KLSameWayDriverCell::kNibName);
    ASSERT_TRUE(cell);
    cell->setFrame(CGRectMake(0, 0, 320, 130));
    // A name together with what competes with it for the row's width: the time text, the friend
    // tag and the voice mark.
    struct Case {
        const char* name;
        const char* updateTime;
        bool friendNow;
        bool voice;
    };
    // The short name is tried with and without a time. The long one is tried with no time, tag or
    // voice mark, then with all three, which leaves it the least room.
    const Case cases[] = {
        {"背包客老王", "", false, false},
        {"背包客老王", "20160727160000", false, false},
        {"一位名字非常非常长的顺路车主师傅", "", false, false},
        {"一位名字非常非常长的顺路车主师傅", "20160727160000", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.updateTime);
        // The row reads friendship while it is being configured, so the store is written first.
        KLFriendManger::createOrUpdateWithValue({{"ID", std::int64_t(1)}, {"cid", "d-1"}, {"isMyFriend", std::int64_t(c.friendNow ? 1 : 0)}});
        Json info = {{"cid", "d-1"}, {"name", c.name}, {"gender", 1}, {"img_url", ""}};
        // The key is added only for the voice case, since its presence is what brings up the mark.
        if (c.voice) info["voice_msg"] = {{"url", "http://v/1.amr"}};
        cell->configWithSameWayDriverEntity({{"driver_info", info}, {"general_start_time", "08:00"}, {"update_time", c.updateTime}});
        // The frames read below are only meaningful after this layout pass.
        cell->layoutIfNeeded();
        const CGRect name = cell->nameLabel()->frame();
        // Given a zero size, sizeThatFits returns the width the whole text wants; a frame narrower
        // than that means the name is cut.
        const CGFloat fitted = cell->nameLabel()->sizeThatFits({0, 0}).width;
        const CGRect core = cell->coreView()->bounds();
        // The right end of whatever follows the name.
        CGFloat end = CGRectGetMaxX(cell->certifiedDriverIcon()->frame());
        // A hidden mark can still have a frame, so only visible ones may move the end. The
        // certified icon, where the count starts, is included in every case.
        if (!cell->friendTagLabel()->isHidden()) end = std::max(end, CGRectGetMaxX(cell->friendTagLabel()->frame()));
        if (!cell->voiceIcon()->isHidden()) end = std::max(end, CGRectGetMaxX(cell->voiceIcon()->frame()));
        const CGRect time = cell->timeAgoLabel()->frame();
        // The left edge of the time's text, not of its label: the text is taken as right-aligned,
        // so it begins one text width before the label's right end. With no time, the limit is the
        // right edge of the core view.
        const CGFloat timeText = cell->timeAgoLabel()->text().empty() ? CGRectGetMaxX(core)
                                                                      : CGRectGetMaxX(time) - cell->timeAgoLabel()->sizeThatFits({0, 0}).width;
        if (std::string(c.name) == "背包客老王") EXPECT_EQ(name.size.width, fitted) << "a short name is not cut";
        else EXPECT_LT(name.size.width, fitted);
        EXPECT_LE(end, timeText) << "the marks run into the time";
        EXPECT_LE(end, CGRectGetMaxX(core));
    }
}

TEST_F(MatchingViewsTest, RouteRowsShowTheDriverAndTheRoute) {
    auto cell = loadLastNibObject<KLDriverRouteCell>(KLDriverRouteCell::kNibName);
    ASSERT_TRUE(cell);
    cell->setFrame(CGRectMake(0, 0, 375, 161));
    Json route = {{"driver_user_info", {{"cid", "d-1"}, {"name", ""}, {"gender", 2}, {"car_info", {{"cartypename", "大众 朗逸"}}},
                                        {"voice_msg", {{"url", "http://v/1.amr"}}}}},
                  {"route_info", {{"id", 88}, {"route_type", 3}, {"create_time", "20160727150000"}, {"plan_start_time", "20160728083000"},
                                  {"plan_return_time", ""}, {"start_point", {{"short_address", "人民广场"}}},
                                  {"end_point", {{"short_address", "陆家嘴"}}}}}};
    // The description is asked for first, so that the false passed to the next call has something
    // to override.
    cell->showInviteDesc();
    cell->configWithRouteHasFromRide(route, false);
    EXPECT_TRUE(cell->descriptionLabel()->isHidden()) << "NO hides it even after showInviteDesc";
    EXPECT_EQ(cell->nameLabel()->text(), "");
    EXPECT_EQ(cell->sexIcon()->image()->resourceName(), "icon_female");
    EXPECT_FALSE(cell->voiceIcon()->isHidden());
    EXPECT_EQ(cell->driverCarInfoLabel()->text(), "Ta的车 大众 朗逸");
    // Created at 15:00:00 and read at 16:41:05: 1 hour and 41 minutes is given in whole hours.
    EXPECT_EQ(cell->createTimeLabel()->text(), "1小时前");
    // The fixture's today is Wednesday 27 July 2016, so a start on the 28th is tomorrow, a
    // Thursday.
    EXPECT_EQ(cell->startTimeLabel()->text(), "明天(周四)08:30");
    EXPECT_EQ(cell->addressView()->startAddressLabel()->text(), "人民广场");
    EXPECT_TRUE(cell->routeImg()->isHidden()) << "an empty return time";
    route["route_info"]["plan_return_time"] = "20160729180000";
    // Two things differ from the first configuration: the record now has a return time, which
    // routeImg follows, and the flag is true, which lets the description show.
    cell->configWithRouteHasFromRide(route, true);
    EXPECT_FALSE(cell->routeImg()->isHidden());
    EXPECT_FALSE(cell->descriptionLabel()->isHidden());
    // Without "route_info" only the driver part is filled.
    auto bare = loadLastNibObject<KLDriverRouteCell>(KLDriverRouteCell::kNibName);
    // This cell has shown no other route, so its empty creation time comes from the absent
    // "route_info" and not from an earlier reset.
    bare->configWithRouteHasFromRide(Json{{"driver_user_info", {{"cid", "d-2"}, {"name", "李"}}}}, false);
    EXPECT_EQ(bare->nameLabel()->text(), "李");
    EXPECT_EQ(bare->createTimeLabel()->text(), "");
    EXPECT_EQ(bare->driverCid(), "d-2");
    // Reuse empties the row.
    cell->prepareForReuse();
    // The cid is cleared along with the texts; left behind, it would tie the row's next route to
    // the previous driver.
    EXPECT_EQ(cell->driverCid(), "");
    EXPECT_EQ(cell->addressView()->startAddressLabel()->text(), "");
    EXPECT_TRUE(cell->addressView()->startDistanceLabel()->isHidden());
}

TEST_F(MatchingViewsTest, TheStripShowsAvatarsOrItsPlaceholderAndNeverStacksThem) {
    auto strip = addView<KLSameWayView>(CGRectMake(0, 100, 375, 80));
    commit();
    EXPECT_EQ(strip->titleLabel()->text(), "发现顺路小伙伴");
    strip->setAvatars(std::vector<std::string>{"http://a/1.png", "http://a/2.png", "http://a/3.png"});
    // An assertion rather than an expectation, because the first avatar is indexed below and must
    // exist.
    ASSERT_EQ(strip->listView()->subviews().size(), 3u);
    std::vector<CGFloat> xs;
    for (const auto& avatar : strip->listView()->subviews()) xs.push_back(avatar->frame().origin.x);
    // Avatars are 25 points wide and start 30 apart, which leaves gaps of 5.
    EXPECT_EQ(xs, (std::vector<CGFloat>{0, 30, 60}));
    EXPECT_EQ(strip->listView()->subviews()[0]->frame().size.width, 25);
    EXPECT_FALSE(strip->premoteLabel()->isHidden());
    EXPECT_TRUE(strip->placeHodlerLabel()->isHidden());
    // A second configuration replaces the first.
    strip->setAvatars(std::vector<std::string>{"http://a/4.png"});
    // Going from three avatars to one shows that the old views are removed, not covered by the new
    // one.
    EXPECT_EQ(strip->listView()->subviews().size(), 1u);
    strip->setAvatars(std::vector<std::string>{});
    // An empty list and no list at all end alike: the placeholder takes the place of the avatars
    // and the call to action.
    EXPECT_TRUE(strip->listView()->isHidden());
    EXPECT_TRUE(strip->premoteLabel()->isHidden());
    EXPECT_FALSE(strip->placeHodlerLabel()->isHidden());
    EXPECT_EQ(strip->placeHodlerLabel()->text(), "暂时还没有发现顺路小伙伴哦");
    strip->setAvatars(std::nullopt);
    EXPECT_FALSE(strip->placeHodlerLabel()->isHidden());
    // The call to action sits 10 points before the arrow.
    strip->setAvatars(std::vector<std::string>{"http://a/1.png"});
    // The strip has just gone from its placeholder back to an avatar, so layout has to run before
    // the frames are compared.
    commit();
    strip->layoutIfNeeded();
    EXPECT_NEAR(CGRectGetMaxX(strip->premoteLabel()->frame()), CGRectGetMinX(strip->arrowView()->frame()) - 10, 0.5);
}

}  // namespace
