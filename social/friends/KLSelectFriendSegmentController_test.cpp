// The friend picker: its two tabs (stored friends, recent partners from the server) and their
// empty tips, the earlier choice's bar and the two ways out, the message screen's limits, and
// the choice handed to the caller, a partner who is no friend included.

#include <nlohmann/json.hpp>

#include "core/api/KLBundleSettings.h"
#include "core/api/NSString+Encoding.h"
#include "core/model/ChatUserEntity.h"
#include "core/model/KLRealmUserInfo.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/text/UITextView.h"
#include "shell/session/KLFriendManger.h"
#include "social/feed/SocialFeedTest_test.h"
#include "social/friends/KLConnectedCell.h"
#include "social/friends/KLFriendsNotifyMessageController.h"
#include "social/friends/KLSelectFriendSegmentController.h"
#include "social/friends/KLSelectedFriendView.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLSegementControl.h"
#include "ui/controls/KLBookOrderWatermarkView.h"
#include "ui/screens/KLBaseNavigationController.h"
#include "ui/text/KLTextInputView.h"

namespace socialtest {
namespace {

// Builds one person as both list answers carry them: details under "user_info", ride time and
// phone beside it. An empty ride time or phone leaves its key out altogether, so the tests can
// cover an absent field. The fixed stats, 2 and 3, are what the "拼车5次" check adds up.
Json friendRecord(const std::string& cid, const std::string& name, int gender, int driverState = 0, const std::string& lastRide = {},
            const std::string& phone = {}) {
    Json entry = {{"user_info",
                   {{"cid", cid},
                    {"name", name},
                    {"gender", gender},
                    {"logourl", ""},
                    {"driver_state", driverState},
                    {"stats", {{"booking_pay_num", 2}, {"booking_serve_num", 3}}}}}};
    if (!lastRide.empty()) entry["last_ride_time"] = lastRide;
    if (!phone.empty()) entry["phone"] = phone;
    return entry;
}

// Keeps every call in order, nil included, so the tests can tell "not called" (empty list) from
// "called with nil" (one empty entry).
class ChoiceRecorder : public NSObject, public KLSelectFriendSegmentControllerDelegate {
public:
    void selectedFriend(const std::optional<ValueDictionary>& dic) override { heard.push_back(dic); }
    std::vector<std::optional<ValueDictionary>> heard;
};

std::string choiceText(const ValueDictionary& choice, const char* key) {
    auto object = choice["selectFriendInfo"].object();
    return object ? object->valueForKey(key).stringValue().value_or("") : "<none>";
}

// Logs in, prepares both server lists and opens the picker the way a caller would, inside its own
// navigation controller. The recorder is a member because the picker holds its delegate weakly; a
// local one would be gone before the choice arrives.
class FriendPickerTest : public SocialFeedTest {
protected:
    void SetUp() override {
        SocialFeedTest::SetUp();
        login("u-7");
        nav = showNavigation();
        recorder = alloc<ChoiceRecorder>();
        // The answers have to be in place before the picker is presented, since a tab sends its
        // requests as soon as it shows. Of the two friends, 王五 has driver state 3 and 赵六 the
        // default 0, which the badge checks rely on.
        answer("/User/getFriends", {{"code", 0}, {"timestamp", "T1"}, {"friends", Json::array({friendRecord("c-51", "王五", 1, 3), friendRecord("c-52", "赵六", 2)})}});
        answer("/User/getRecommendedFriends",
               {{"code", 0},
                {"friends", Json::array({friendRecord("c-61", "车主老李", 1, 3, "20161010101010", "ENCIPHERED=="), friendRecord("c-62", "小美", 2)})}});
    }

    // Sets the earlier choice before presenting, because the picker reads it while its view loads.
    // On return the first tab has shown and its answers have been taken in.
    std::shared_ptr<KLSelectFriendSegmentController> present(const std::optional<ValueDictionary>& before = std::nullopt) {
        auto picker = alloc<KLSelectFriendSegmentController>();
        picker->init();
        picker->setDelegate(recorder);
        picker->setSelectFriendInfoDic(before);
        auto wrapper = alloc<KLBaseNavigationController>();
        wrapper->initWithRootViewController(picker);
        nav->presentViewController(wrapper, false, nullptr);
        settle();
        return picker;
    }
    // Gives nullptr when the table has no such row on hand or the cell is of another class.
    std::shared_ptr<KLConnectedCell> row(const std::shared_ptr<KLSelectFriendController>& tab, long index) {
        return std::dynamic_pointer_cast<KLConnectedCell>(
            tab->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(index, 0)));
    }
    // The message screen is pushed inside the presented wrapper, not on nav, so it is looked for
    // at the top of that inner stack. While another screen is on top, or nothing is presented, the
    // result is nullptr.
    std::shared_ptr<KLFriendsNotifyMessageController> messageScreen() {
        auto wrapper = std::dynamic_pointer_cast<UINavigationController>(nav->presentedViewController());
        return wrapper ? std::dynamic_pointer_cast<KLFriendsNotifyMessageController>(wrapper->topViewController()) : nullptr;
    }
    // The choice a caller kept from an earlier opening.
    static ValueDictionary earlierChoice() {
        // The person is a record object rather than a dictionary, so the bar's name is read
        // through valueForKey.
        auto wang = alloc<KLRealmUserInfo>();
        wang->init();
        wang->setEntityWithDictionary(ValueDictionary{{"cid", "c-51"}, {"name", "王五"}, {"gender", 1}});
        ValueDictionary choice;
        choice.set("selectFriendInfo", Value(std::static_pointer_cast<NSObject>(wang)));
        choice.set("message", "老地方见");
        return choice;
    }

    // Adds the ui's own settling after the base's, so each wait in these tests covers both.
    void settle() {
        SocialFeedTest::settle();
        ui.settle();
    }

    std::shared_ptr<UINavigationController> nav;
    std::shared_ptr<ChoiceRecorder> recorder;
};

// Only the tab on screen loads: the partners are not asked for until their tab is tapped, and then
// once.
TEST_F(FriendPickerTest, TheTabsListStoredFriendsAndRecentPartners) {
    auto picker = present();
    EXPECT_EQ(picker->title(), "选择拼友");
    EXPECT_EQ(picker->segementControl()->titles(), (std::vector<std::string>{"我的好友", "最近拼友"}));
    ASSERT_EQ(sent("/User/getFriends").size(), 1u) << "the tab shown syncs the store";
    // The request leaves before the answer with "T1" arrives, so it cannot carry that stamp yet.
    EXPECT_EQ(text(sent("/User/getFriends")[0]["timestamp"]), "1");

    auto friends = picker->tab(KLSelectFriendController::kMyFriends);
    ASSERT_EQ(friends->friends().size(), 2u);
    EXPECT_EQ(friends->tableView()->rowHeight(), KLConnectedCell::kRowHeight);
    // Highest ID first: the second friend of the reply on top.
    auto top = row(friends, 0);
    auto second = row(friends, 1);
    ASSERT_TRUE(top && second);
    EXPECT_EQ(top->nameLabel()->text(), "赵六");
    EXPECT_EQ(top->genderView()->image(), UIImage::imageNamed("icon_female"));
    // 赵六 was built without a driver state, so the badge is hidden; 王五's state of 3 shows it below.
    EXPECT_TRUE(top->certifiedView()->isHidden());
    EXPECT_EQ(second->nameLabel()->text(), "王五");
    // 2 bookings paid plus 3 served make the 5.
    EXPECT_EQ(second->descLabel()->text(), "拼车5次");
    EXPECT_FALSE(second->certifiedView()->isHidden());
    EXPECT_FALSE(friends->shownEmptyView());

    tap("最近拼友");
    settle();
    auto partners = picker->tab(KLSelectFriendController::kRecentPartners);
    ASSERT_EQ(sent("/User/getRecommendedFriends").size(), 1u);
    const auto asked = sent("/User/getRecommendedFriends")[0];
    EXPECT_EQ(text(asked["user_cid"]), "u-7");
    EXPECT_EQ(text(asked["page"]), "1");
    EXPECT_EQ(text(asked["page_size"]), "15");
    ASSERT_EQ(partners->partners().size(), 2u);
    EXPECT_EQ(row(partners, 0)->nameLabel()->text(), "车主老李");
    // Of "20161010101010" the row shows just the month and the day.
    EXPECT_EQ(row(partners, 0)->descLabel()->text(), "最近拼车:10月10日");
    EXPECT_EQ(row(partners, 1)->descLabel()->text(), "") << "no ride together yet";
    EXPECT_TRUE(shows("车主老李"));
}

TEST_F(FriendPickerTest, EmptyListsShowTheirTipsAndAFailedPartnerListStaysQuiet) {
    // An answer given later takes the place of the one from SetUp, so both lists come back empty
    // here.
    answer("/User/getFriends", {{"code", 0}, {"timestamp", "1"}, {"friends", Json::array()}});
    answer("/User/getRecommendedFriends", {{"code", 0}, {"friends", Json::array()}});
    auto picker = present();
    auto friends = picker->tab(KLSelectFriendController::kMyFriends);
    ASSERT_TRUE(friends->shownEmptyView());
    EXPECT_EQ(friends->shownEmptyView()->tipLabel()->text(), "暂时还没有好友哦");
    EXPECT_TRUE(friends->shownEmptyView()->linkBtn()->isHidden());
    EXPECT_EQ(friends->shownEmptyView()->blankImageView()->image(), UIImage::imageNamed("icon_friends_blank"));

    tap("最近拼友");
    settle();
    auto partners = picker->tab(KLSelectFriendController::kRecentPartners);
    ASSERT_TRUE(partners->shownEmptyView());
    EXPECT_EQ(partners->shownEmptyView()->tipLabel()->text(), "暂时还没有拼友哦");
    EXPECT_TRUE(shows("暂时还没有拼友哦"));

    // Shown again, the tab asks again; a refusal leaves it empty without a tip or a toast.
    answer("/User/getRecommendedFriends", {{"code", 216}, {"message", "无权查看"}});
    // The count is taken before the refusal, so a toast from earlier in the test cannot blur the
    // comparison.
    const auto toastsBefore = toasts().size();
    // Hiding and showing the tab by hand runs the same appearance callbacks as leaving it and
    // coming back. That makes the second request: one from the tap, one from here.
    partners->beginAppearanceTransition(false, false);
    partners->endAppearanceTransition();
    partners->beginAppearanceTransition(true, false);
    partners->endAppearanceTransition();
    settle();
    EXPECT_EQ(sent("/User/getRecommendedFriends").size(), 2u);
    EXPECT_TRUE(partners->partners().empty());
    EXPECT_EQ(toasts().size(), toastsBefore);
}

// The partners tab shown twice, the first showing's answer held back: it lands last and the
// tab keeps the second's partners.
TEST_F(FriendPickerTest, ThePartnersOfAnEarlierShowingLandingLastAreDropped) {
    auto picker = present();
    // Held back and good for a single request: the first showing gets this answer, the second
    // falls through to SetUp's two partners.
    auto& older = answer("/User/getRecommendedFriends", {{"code", 0}, {"friends", Json::array({friendRecord("c-71", "旧拼友", 1)})}})
                      .hold()
                      .times(1);
    tap("最近拼友");
    settle();
    auto partners = picker->tab(KLSelectFriendController::kRecentPartners);
    // Makes sure the held answer was really claimed by the first showing; otherwise nothing would
    // be outstanding and the test would prove nothing.
    ASSERT_EQ(older.hitCount(), 1);
    partners->beginAppearanceTransition(false, false);
    partners->endAppearanceTransition();
    partners->beginAppearanceTransition(true, false);
    partners->endAppearanceTransition();
    settle();
    ASSERT_EQ(partners->partners().size(), 2u);
    // Now the old answer lands, after the newer one. Were it taken, the list would shrink from two
    // partners to one and 旧拼友 would stand in row 0.
    older.release();
    settle();
    ASSERT_EQ(partners->partners().size(), 2u);
    EXPECT_EQ(row(partners, 0)->nameLabel()->text(), "车主老李");
}

// Opens the picker without a choice first to learn the full page height, then with one, and
// expects exactly 60 points less on both tabs.
TEST_F(FriendPickerTest, AnEarlierChoiceShowsTheBarAndShortensBothTabs) {
    auto plain = present();
    const double pageHeight = plain->controllerCollection()->bounds().size.height;
    EXPECT_FALSE(plain->selectedView());
    EXPECT_EQ(plain->tab(0)->height(), pageHeight);
    EXPECT_EQ(plain->tab(1)->height(), pageHeight);
    // The height is checked on the laid-out view as well as on the property, since the property
    // alone does not show that layout applied it.
    EXPECT_EQ(plain->tab(0)->contentView()->frame().size.height, pageHeight);
    // The first picker must be gone before nav can present the second.
    plain->cancel();
    settle();

    auto picker = present(earlierChoice());
    ASSERT_TRUE(picker->selectedView());
    EXPECT_EQ(picker->selectedView()->titleLabel()->text(), "您已选择了王五");
    EXPECT_EQ(picker->selectedView()->descLabel()->text(), "老地方见");
    EXPECT_EQ(picker->selectedView()->frame().size.height, 60);
    // Top edge plus height equals the content's height, so the bar ends exactly at the bottom.
    EXPECT_EQ(picker->selectedView()->frame().origin.y + 60, picker->contentView()->bounds().size.height);
    EXPECT_EQ(picker->selectedView()->cancelBtn()->layer()->cornerRadius(), 4);
    EXPECT_EQ(picker->tab(0)->height(), pageHeight - 60);
    EXPECT_EQ(picker->tab(1)->height(), pageHeight - 60);
    EXPECT_EQ(picker->tab(0)->contentView()->frame().size.height, pageHeight - 60);
}

// Leaves the picker twice with the same earlier choice, once by each button. The recorder is
// shared, so the single entry at the end also shows that the first way out stayed silent.
TEST_F(FriendPickerTest, TheNavigationCancelKeepsTheChoiceAndTheBarsCancelDropsIt) {
    present(earlierChoice());
    // The bar's own button reads "取消选择"; this one belongs to the navigation bar.
    tap(ViewQuery::text("取消"));
    settle();
    EXPECT_FALSE(nav->presentedViewController());
    EXPECT_TRUE(recorder->heard.empty()) << "the caller keeps its choice";

    auto picker = present(earlierChoice());
    tap("取消选择");
    settle();
    EXPECT_FALSE(nav->presentedViewController());
    ASSERT_EQ(recorder->heard.size(), 1u);
    EXPECT_FALSE(recorder->heard[0]) << "nil: the caller drops its choice";
    // The local pointer keeps the dismissed picker alive, so its own copy of the choice can still
    // be checked.
    EXPECT_FALSE(picker->selectFriendInfoDic());
}

// Follows a choice all the way: the tapped row opens the message screen with its ready-made text,
// and confirming closes everything and leaves one entry with the recorder.
TEST_F(FriendPickerTest, AFriendChosenWithTheMessageReachesTheCallerAfterTheDismissal) {
    auto picker = present();
    tap("王五");
    settle();
    auto message = messageScreen();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->title(), "通知拼友");
    EXPECT_EQ(message->textInput()->text(), "我有个出行订单，要不要一起走！");
    EXPECT_EQ(message->textInput()->maxTextNumber(), 200);
    EXPECT_TRUE(message->textInput()->isFirstResponder());
    EXPECT_EQ(message->confirmItem()->title(), "确认");
    EXPECT_TRUE(message->confirmItem()->enable());
    // 王五 has an empty logo address and gender 1, hence the male placeholder.
    EXPECT_EQ(message->photoView()->image(), UIImage::imageNamed("F0_default_male_colour"));

    tap("确认");
    settle();
    EXPECT_FALSE(nav->presentedViewController());
    ASSERT_EQ(recorder->heard.size(), 1u);
    ASSERT_TRUE(recorder->heard[0]);
    const ValueDictionary& choice = *recorder->heard[0];
    EXPECT_EQ(choiceText(choice, "cid"), "c-51");
    EXPECT_EQ(choice["message"].stringValue(), "我有个出行订单，要不要一起走！");
    auto record = std::dynamic_pointer_cast<KLRealmUserInfo>(choice["selectFriendInfo"].object());
    ASSERT_TRUE(record);
    // Comparing IDs with the store's own record ties the choice to the stored friend, which a
    // matching cid alone would not do.
    EXPECT_EQ(record->ID(), KLFriendManger::friendInfoWithCid(std::string("c-51"))->ID()) << "the stored record";
    // The picker keeps the choice as well as handing it on.
    ASSERT_TRUE(picker->selectFriendInfoDic());
}

// Tries both sides of both limits: 0 and 201 characters disable the confirm item, 1 and 200 enable
// it.
TEST_F(FriendPickerTest, TheMessageMustHoldOneTo200Characters) {
    present();
    tap("王五");
    settle();
    auto message = messageScreen();
    ASSERT_TRUE(message);
    auto input = message->textInput();
    const struct {
        std::size_t length;
        bool enabled;
    } rows[] = {{0, false}, {1, true}, {200, true}, {201, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.length);
        std::string text;
        // This character takes three bytes in UTF-8, so 200 of them are 600 bytes; the limit
        // therefore has to count characters, not bytes.
        for (std::size_t i = 0; i < row.length; ++i) text += "路";
        input->setText(text);
        // UIKit reports typing through this callback but not text set in code, so the test calls
        // it itself to have the confirm item updated.
        message->textViewDidChange(input->textInputView());
        EXPECT_EQ(message->confirmItem()->enable(), row.enabled);
    }
    // A line end is not typed: it ends editing.
    input->setText("走吧");
    message->textViewDidChange(input->textInputView());
    // The input must hold the focus here, or finding it without focus after the line end would
    // mean nothing.
    ASSERT_TRUE(input->isFirstResponder() || input->becomeFirstResponder());
    // The range (2, 0) is the insertion point behind the two characters of "走吧". False keeps the
    // line end out of the text.
    EXPECT_EQ(message->textViewShouldChangeTextInRangeReplacementText(input->textInputView(), NSMakeRange(2, 0), "\n"), false);
    EXPECT_FALSE(input->isFirstResponder());
    // Ordinary text is still accepted at the same place, so the refusal above concerns the line
    // end alone.
    EXPECT_EQ(message->textViewShouldChangeTextInRangeReplacementText(input->textInputView(), NSMakeRange(2, 0), "！"), true);
}

// The partner c-61 is not among the stored friends c-51 and c-52, so no stored record can stand
// behind this choice. The caller must still be able to read the fields by key, and choosing must
// not add the person to the store.
TEST_F(FriendPickerTest, APartnerWhoIsNoFriendIsChosenWithoutBeingStored) {
    present();
    tap("最近拼友");
    settle();
    tap("车主老李");
    settle();
    ASSERT_TRUE(messageScreen());
    tap("确认");
    settle();
    ASSERT_EQ(recorder->heard.size(), 1u);
    ASSERT_TRUE(recorder->heard[0]);
    const ValueDictionary& choice = *recorder->heard[0];
    EXPECT_EQ(choiceText(choice, "cid"), "c-61");
    EXPECT_EQ(choiceText(choice, "name"), "车主老李");
    EXPECT_EQ(choiceText(choice, "phone"), "ENCIPHERED==") << "as received";
    // The driver state is still a number when read by key from the chosen object, not a text.
    EXPECT_EQ(choice["selectFriendInfo"].object()->valueForKey("driver_state").integerValue(), 3);
    EXPECT_FALSE(KLFriendManger::friendInfoWithCid(std::string("c-61"))) << "never stored";
}

// Changes the friend list twice, once with each tab on screen, and expects a reload only from the
// friends tab.
TEST_F(FriendPickerTest, AFriendListChangeReloadsTheFriendsButLeavesThePartnersAlone) {
    auto picker = present();
    auto friends = picker->tab(KLSelectFriendController::kMyFriends);
    ASSERT_EQ(friends->friends().size(), 2u);
    // A new list while the friends tab shows: it is read again.
    KLFriendManger::updateLocalMyFriends(Json::array({friendRecord("c-53", "钱七", 1)}));
    settle();
    // The update carried one new person and the tab now holds three, so the store adds to the two
    // it had instead of replacing them.
    EXPECT_EQ(friends->friends().size(), 3u);

    tap("最近拼友");
    settle();
    auto partners = picker->tab(KLSelectFriendController::kRecentPartners);
    ASSERT_EQ(partners->partners().size(), 2u);
    // Counted after the tab's own request, so any further one would come from the list change.
    const auto asked = sent("/User/getRecommendedFriends").size();
    // From here on the server would answer with no partners. A stray reload would thus show twice:
    // as one more request and as an emptied list.
    answer("/User/getRecommendedFriends", {{"code", 0}, {"friends", Json::array()}});
    KLFriendManger::updateLocalMyFriends(Json::array({friendRecord("c-54", "孙八", 2)}));
    settle();
    EXPECT_EQ(partners->partners().size(), 2u);
    EXPECT_EQ(sent("/User/getRecommendedFriends").size(), asked);
    EXPECT_TRUE(shows("车主老李"));
}

// A row reused for a person of another gender keeps nothing of the one before: the gender's
// icon and placeholder, and none for an unknown gender.
TEST(KLConnectedCellTest, AReusedRowShowsOnlyThePersonItHolds) {
    // One cell serves all the cases below, as a table would reuse it, so whatever it fails to
    // clear shows up in the next check.
    auto cell = loadLastNibObject<KLConnectedCell>(KLConnectedCell::kNibName);
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->bottomLine() == nullptr || cell->bottomLine()->isHidden());
    // An empty icon name stands for "no gender icon". Genders 0 and 7 are both unknown: they lose
    // the icon but still get the male placeholder.
    const struct {
        std::int64_t gender;
        const char* icon;
        const char* placeholder;
    } rows[] = {{1, "icon_male", "F0_default_male_colour"},
                {2, "icon_female", "F0_default_female_colour"},
                {0, "", "F0_default_male_colour"},
                {7, "", "F0_default_male_colour"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.gender);
        // First fills the cell with a woman whose driver state is 3, so the female icon and the
        // badge are there to be left behind. The second person has no driver state, hence the
        // hidden badge expected in every case.
        auto before = alloc<KLRealmUserInfo>();
        before->init();
        before->setEntityWithDictionary(ValueDictionary{{"name", "甲"}, {"gender", 2}, {"driver_state", 3}, {"logourl", ""}});
        cell->setRealmUserInfo(before);
        auto record = alloc<KLRealmUserInfo>();
        record->init();
        record->setEntityWithDictionary(ValueDictionary{{"name", "乙"}, {"gender", row.gender}, {"logourl", ""}});
        cell->setRealmUserInfo(record);
        EXPECT_EQ(cell->nameLabel()->text(), "乙");
        EXPECT_TRUE(cell->certifiedView()->isHidden());
        EXPECT_EQ(cell->avatarView()->image(), UIImage::imageNamed(row.placeholder));
        if (*row.icon) {
            EXPECT_FALSE(cell->genderView()->isHidden());
            EXPECT_EQ(cell->genderView()->image(), UIImage::imageNamed(row.icon));
        } else {
            EXPECT_TRUE(cell->genderView()->isHidden());
            // Hiding is not enough: the image itself must be gone too, so the previous icon cannot
            // come back when the view is shown again.
            EXPECT_FALSE(cell->genderView()->image());
        }
    }
    // A partner row after one with a ride time shows no old date.
    cell->setChatUser(ChatUserEntity::fromJson(friendRecord("c-1", "丙", 1, 0, "20161010101010")));
    EXPECT_EQ(cell->descLabel()->text(), "最近拼车:10月10日");
    cell->setChatUser(ChatUserEntity::fromJson(friendRecord("c-2", "丁", 1)));
    // Without a ride time the line is emptied, not left at the date of the partner before.
    EXPECT_EQ(cell->descLabel()->text(), "");
}

}  // namespace
}  // namespace socialtest
