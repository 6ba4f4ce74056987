// The profile header (ride counts, names, industries, the mark, the voice), the detail rows,
// the statistics, the folding tag row, and the personal home page against a scripted peer:
// tags reloaded on every appearance, the tag editor, "编辑" and the dots.

#include "shell/session/AccountTestFixture_test.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "core/model/IndustryEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/model/UserSimpleEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "core/store/KLLocalCache.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/NSParagraphStyle.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "profile/pages/KLPersonalHomePageController.h"
#include "profile/pages/PersonalHomePageRows.h"
#include "ratings/tags/KLMyImpressionTagsEditController.h"
#include "shell/session/KLReddotInfo.h"
#include "tests/support/HeldReplies.h"
#include "ui/UIView+Reddot.h"
#include "ui/media/KLVoiceRecordView.h"

namespace {

// Builds a cell through the nib registry, as a table would, so the tests also cover the registered
// builder and its outlets. Gives null when the nib yields no object or its first object is of
// another class.
template <class Cell>
std::shared_ptr<Cell> loadCell(const char* nib) {
    auto objects = UINib::nibWithNibName(nib, nullptr)->instantiateWithOwner(nullptr, {});
    return objects.empty() ? nullptr : std::dynamic_pointer_cast<Cell>(objects.front());
}

std::shared_ptr<IndustryEntity> industry(std::int32_t id, const std::string& name) {
    auto entity = std::make_shared<IndustryEntity>();
    entity->_id = id;
    entity->name = name;
    return entity;
}

// The JSON has the shape of a server record; keys left out of it let a test exercise the
// fallbacks.
std::shared_ptr<UserSimpleEntity> otherUser(const Json& json) { return UserSimpleEntity::fromDictionary(json); }

// The index makes each text different, and the long wording lets thirty of them need more than
// four lines. A count of 0 gives an empty list, not a null one.
KLImpressionTagModelList manyTags(std::size_t count) {
    auto list = std::make_shared<std::vector<KLImpressionTagModelRef>>();
    for (std::size_t i = 0; i < count; ++i) list->push_back(makeImpressionTag("标签" + std::to_string(i) + "号很长", 12));
    return list;
}

// Shared by the cell tests and, through PersonalHomeTest, by the page tests.
class ProfilePagesTest : public kelotest::AccountTest {
protected:
    // The line spacing of the detail row's right text (0 without a paragraph style).
    static CGFloat lineSpacing(const std::shared_ptr<KLUserInfoDetailCell>& cell) {
        auto text = cell->rightLabel()->attributedText();
        // An empty text has no character at index 0 to ask for attributes.
        if (!text || text->length() == 0) return 0;
        // Looking at the first character is enough, since the row sets its paragraph style over
        // the whole text.
        auto style = text->attributeAtIndex(NSParagraphStyleAttributeName, 0).object<NSParagraphStyle>();
        return style ? style->lineSpacing() : 0;
    }
};

// One header cell goes through all the cases in turn, so a value left over from the case before
// would show up as a failure.
TEST_F(ProfilePagesTest, HeaderShowsCountsNamesIndustriesAndTheMark) {
    auto header = loadCell<KLUserProfileHeaderV2Cell>(KLUserProfileHeaderV2Cell::kNibName);
    ASSERT_TRUE(header);
    const KLUserProfileHeaderV2Cell::Industries industries = {industry(3, "互联网"), industry(7, "学生")};
    // The cases sit on the edges: 500 + 499 rides print as 999 while 1000 becomes "999+";
    // allVerified 3 shows the mark and 2 does not; an empty name falls back to the phone's first
    // three digits and eight stars. Industry 0 reads as not set, 3 is looked up in the list, and
    // 99 is not in it.
    struct Case {
        Json user;
        const char* name;
        const char* count;
        const char* industry;  // nullptr: no industry text set
        bool mark;
    } const cases[] = {
        {{{"name", "老李"}, {"stat_info", {{"booking_pay_num", 500}, {"booking_serve_num", 499}}},
          {"driverinfo", {{"allVerified", 3}}}, {"user_profile_info", {{"industry_id", 0}}}},
         "老李", "拼车999次", "行业未设置", true},
        {{{"name", ""}, {"phone", "13812345678"}, {"stat_info", {{"booking_pay_num", 500}, {"booking_serve_num", 500}}},
          {"driverinfo", {{"allVerified", 2}}}, {"user_profile_info", {{"industry_id", 3}}}},
         "138********", "拼车999+次", "互联网", false},
        {{{"name", "小王"}, {"user_profile_info", {{"industry_id", 3}}}, {"personality", {{"profession", "设计师"}}}},
         "小王", "拼车0次", "互联网  设计师", false},
        {{{"name", "小张"}, {"user_profile_info", {{"industry_id", 99}}}, {"personality", {{"profession", "设计师"}}}},
         "小张", "拼车0次", nullptr, false},
    };
    for (const Case& c : cases) {
        // A marker text set before each configuring. If it survives, the header did not touch the
        // label, which is what the unknown industry 99 has to show.
        header->industryLabel()->setText("(before)");
        header->configCellWithUserEntityRoleTypeIndustryCacheArr(otherUser(c.user), 2, industries);
        EXPECT_EQ(header->nameLabel()->text(), c.name);
        EXPECT_EQ(header->countLabel()->text(), c.count);
        EXPECT_EQ(header->industryLabel()->text(), c.industry ? c.industry : "(before)") << c.name;
        EXPECT_EQ(header->vipImageView()->isHidden(), !c.mark) << c.name;
        // None of the records carries a gender, and the icon is still expected to be visible.
        EXPECT_FALSE(header->genderImageView()->isHidden());
        EXPECT_TRUE(header->voiceRecordView()->isHidden()) << "no voice address";
    }
    // The cell still holds the last case, which has no statistics and therefore counts 0.
    EXPECT_EQ(header->getTripTimesDes(), "拼车0次");
    // The header was last filled for "小张", so that name must survive the null record.
    header->configCellWithUserEntityRoleTypeIndustryCacheArr(nullptr, 1, industries);
    EXPECT_EQ(header->nameLabel()->text(), "小张") << "a nil record changes nothing";
}

// Goes through play, stop and play again on one cell, then releases it in the middle of the
// playback.
TEST_F(ProfilePagesTest, VoiceIntroductionPlaysOnTheFirstTapAndStopsOnTheSecond) {
    auto header = loadCell<KLUserProfileHeaderV2Cell>(KLUserProfileHeaderV2Cell::kNibName);
    ASSERT_TRUE(header);
    header->configCellWithUserEntityRoleTypeIndustryCacheArr(
        otherUser({{"name", "老李"}, {"personality", {{"voice_msg", {{"url", peer.url("/voice/1.amr")}, {"duration_seconds", 12}}}}}}), 2,
        {});
    // The address alone brings the voice view out; the header test checks that it stays hidden
    // without one.
    EXPECT_FALSE(header->voiceRecordView()->isHidden());
    EXPECT_EQ(header->voiceURL(), peer.url("/voice/1.amr"));
    EXPECT_FALSE(KLUserProfileHeaderV2Cell::isPlaying());
    header->playVoice();
    EXPECT_TRUE(KLUserProfileHeaderV2Cell::isPlaying());
    header->playVoice();
    EXPECT_FALSE(KLUserProfileHeaderV2Cell::isPlaying());
    // Starts a third time so that the release below happens while the voice is playing; after the
    // stop above it would prove nothing.
    header->playVoice();
    EXPECT_TRUE(KLUserProfileHeaderV2Cell::isPlaying());
    // Drops the test's only reference to the cell. The state can still be asked for because
    // isPlaying is a static method.
    header.reset();
    EXPECT_FALSE(KLUserProfileHeaderV2Cell::isPlaying()) << "a released cell stops the playback";
}

// Checks each figure twice: as computed by figuresOf and as text in a loaded row.
TEST_F(ProfilePagesTest, StatisticsCutKilometresAndRoundKilograms) {
    struct Case {
        int passenger, driver, pay, serve;
        // The first case adds up to 2999 m, cut to 2 km, and 2 × 0.27 = 0.54 rounds to 1 kg. 999 m
        // stay below one kilometre and give 0 for both. 50 km give 13.5, which rounds to 14.
        int rides, km, kg;
    } const cases[] = {{1999, 1000, 2, 3, 5, 2, 1}, {999, 0, 0, 0, 0, 0, 0}, {50000, 0, 0, 0, 0, 50, 14}};
    for (const Case& c : cases) {
        auto user = UserInfoEntity::fromDictionary(Json{{"cid", "C1"},
                                                        {"stat_info",
                                                         {{"as_passenger_sum_meters", c.passenger},
                                                          {"as_driver_sum_meters", c.driver},
                                                          {"booking_pay_num", c.pay},
                                                          {"booking_serve_num", c.serve}}}});
        ASSERT_TRUE(user);
        const auto figures = KLPersonalHomePageInfoCell::figuresOf(*user);
        EXPECT_EQ(figures.rides, c.rides);
        EXPECT_EQ(figures.kilometres, c.km) << c.passenger << "+" << c.driver;
        EXPECT_EQ(figures.kilograms, c.kg) << c.passenger << "+" << c.driver;
        // getInfo takes no argument and reads the stored user, so the record has to be stored
        // before the row is filled.
        GlobalObj::setUserInfoEntity(user);
        auto cell = loadCell<KLPersonalHomePageInfoCell>(KLPersonalHomePageInfoCell::kNibName);
        cell->getInfo();
        // Compares the number and its unit as one string; the smaller grey style of the unit is
        // not looked at here.
        EXPECT_EQ(cell->kilometre()->attributedText()->string(), std::to_string(c.km) + "公里");
        EXPECT_EQ(cell->kilogram()->attributedText()->string(), std::to_string(c.kg) + "千克");
        EXPECT_EQ(cell->number()->attributedText()->string(), std::to_string(c.rides) + "次");
    }
}

// The posts row shows a slot per picture address; a slot never given one is out of sight (no
// empty frames), and one that showed a picture keeps it when a later list is shorter.
TEST_F(ProfilePagesTest, ThePostsRowShowsOnlySlotsWithPictures) {
    auto cell = loadCell<KLUserDynamicInfoCell>(KLUserDynamicInfoCell::kNibName);
    ASSERT_TRUE(cell);
    const auto& slots = cell->avatarImageViews();
    ASSERT_EQ(slots.size(), 4u);
    for (const auto& slot : slots) EXPECT_TRUE(slot->isHidden()) << "before any list";
    // Three addresses for four slots, so the last slot must stay hidden.
    cell->configCellWithImgs({"http://img.kelo.example/p1.png", "http://img.kelo.example/p2.png", "http://img.kelo.example/p3.png"});
    const bool shown[] = {true, true, true, false};
    for (std::size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(slots[i]->isHidden(), !shown[i]) << i;
    // Puts a picture into the second slot by hand, so that the check below does not depend on a
    // download.
    slots[1]->setImage(UIImage::imageNamed("F0_default_male_colour"));
    cell->configCellWithImgs({"http://img.kelo.example/p9.png"});
    EXPECT_FALSE(slots[0]->isHidden());
    EXPECT_FALSE(slots[1]->isHidden()) << "keeps the picture it shows";
    // Whether the third slot has received a picture by now is left open. The rule holds either
    // way: it is hidden exactly when it has no image.
    EXPECT_TRUE(slots[2]->isHidden() == (slots[2]->image() == nullptr));
    // This slot was beyond both lists and never had a picture.
    EXPECT_TRUE(slots[3]->isHidden());
}

// Uses one cell for a short and a long text, and reads the label after asking for the height,
// because that call also fills the row.
TEST_F(ProfilePagesTest, DetailRowsTitleTheirTypeAndGrowWithALongText) {
    auto user = UserInfoEntity::fromDictionary(
        Json{{"cid", "C1"},
             {"personality", {{"homeTown", "浙江|杭州"}, {"company_name", "可洛"}}},
             {"user_profile_info", {{"signature", std::string("早八不迟到，") + "每天都准时出发，从不让司机等候，一路上安静看书听音乐"}}}});
    auto cell = loadCell<KLUserInfoDetailCell>(KLUserInfoDetailCell::kNibName);
    ASSERT_TRUE(cell);
    const std::pair<long, const char*> titles[] = {{10, "家乡"}, {11, "常出没地"}, {12, "年龄层"}, {13, "公司"},
                                                   {14, "情感状态"}, {20, "个性签名"}, {21, "我的范儿"}};
    for (const auto& [type, title] : titles) EXPECT_EQ(KLUserInfoDetailCell::titleForItemType(type), title);
    // The group of 10 to 14 has five titles, so 15 is the first type past its end.
    EXPECT_EQ(KLUserInfoDetailCell::titleForItemType(15), "");
    // Every field is filled, so an empty result can only come from the unknown type.
    EXPECT_EQ(KLUserInfoDetailCell::textForItemType(UserBasicInfo{"签名", "范儿", "80后", "家乡", "常去", "单身", "公司"}, 30), "");

    cell->rightLabel()->setNumberOfLines(2);
    // The company name takes a single line, so the row keeps its minimum height.
    EXPECT_DOUBLE_EQ(cell->heightOfCellByUserEntityItemType(user, 13), 45);
    EXPECT_EQ(cell->rightLabel()->text(), "可洛");
    EXPECT_NE(lineSpacing(cell), 8) << "one line keeps the plain text";
    cell->rightLabel()->setNumberOfLines(3);
    // The signature has 32 wide characters, about 480 pt at font size 15. On a 320 pt screen the
    // right column is 210 pt, which makes three lines, and the limit of 3 set above lets them all
    // count.
    const CGFloat tall = cell->heightOfCellByUserEntityItemType(user, 20);
    EXPECT_GT(tall, 45);
    EXPECT_EQ(lineSpacing(cell), 8);
}

// Follows one cell through no tags, a few and many, each time comparing the folded with the open
// state where it matters.
TEST_F(ProfilePagesTest, TagRowFoldsPastFourLinesAndIsEmptyWithoutTags) {
    auto cell = loadCell<KLMyTagsCell>(KLMyTagsCell::kNibName);
    ASSERT_TRUE(cell);
    cell->setIsMyImpressionTags(true);
    EXPECT_EQ(cell->titleLabel()->text(), "我的标签");
    // The height is asked for before the cell is configured, with the list passed in as an
    // argument.
    EXPECT_DOUBLE_EQ(cell->heightByTagModels(manyTags(0)), 94);
    cell->configCellWithTagModels(manyTags(0));
    EXPECT_FALSE(cell->emptyLabel()->isHidden());
    EXPECT_EQ(cell->emptyLabel()->text(), "暂无标签");
    // Without tags there is nothing to edit or unfold, so both buttons are hidden.
    EXPECT_TRUE(cell->editeButton()->isHidden());
    EXPECT_TRUE(cell->checkMoreTagsButton()->isHidden());

    // A few tags fit in four lines: no more button, the same height open or folded.
    auto few = manyTags(3);
    cell->configCellWithTagModels(few);
    EXPECT_TRUE(cell->checkMoreTagsButton()->isHidden());
    EXPECT_FALSE(cell->editeButton()->isHidden());
    const CGFloat folded = cell->heightByTagModels(few);
    cell->setIsOpenUp(true);
    EXPECT_DOUBLE_EQ(cell->heightByTagModels(few), folded);
    // Folds the row again, because the next part expects it to start closed.
    cell->setIsOpenUp(false);

    // Many tags fold at four lines and unfold to all of them.
    auto many = manyTags(30);
    cell->configCellWithTagModels(many);
    EXPECT_FALSE(cell->checkMoreTagsButton()->isHidden());
    // The expected height is taken from the tag view itself, so the test does not depend on font
    // or tag sizes.
    const CGFloat four = cell->tagsView()->heightByNumberOfLinesShowing(4);
    EXPECT_DOUBLE_EQ(cell->tagAreaHeight(), four);
    const CGFloat closed = cell->heightByTagModels(many);
    // Opening acts at once on the area height and the button title, without configuring the cell
    // again.
    cell->setIsOpenUp(true);
    EXPECT_GT(cell->tagAreaHeight(), four);
    EXPECT_EQ(cell->checkMoreTagsButton()->titleForState(UIControlStateNormal), "收起");
    EXPECT_GT(cell->heightByTagModels(many), closed);
    // The tags are still there, so the edit button can only be hidden because they are no longer
    // the user's own.
    cell->setIsMyImpressionTags(false);
    EXPECT_EQ(cell->titleLabel()->text(), "印象标签");
    EXPECT_TRUE(cell->editeButton()->isHidden());
}

class PersonalHomeTest : public ProfilePagesTest {
protected:
    // Returns the page with its first tag reply already applied. One getUserTags request has been
    // counted by then, so the next load a test waits for is number 2.
    std::shared_ptr<KLPersonalHomePageController> openHome() {
        // Session, current user and stored entity all carry the same cid, so the page opens as the
        // user's own.
        KLAuth::saveSession("C960", "tk-960");
        KLUser::currentUser()->refreshWithEntities(ValueDictionary{{"cid", "C960"}, {"phone", "13800000060"}});
        GlobalObj::setUserInfoEntity(UserInfoEntity::fromDictionary(
            Json{{"cid", "C960"}, {"name", "乘客小王"}, {"gender", "1"}, {"personality", {{"homeTown", "北京|北京"}}}}));
        // The replies must be in place before the push, since showing the page sends the requests.
        answer("/User/getIndustries", R"({"code":0,"message":"","industries":[{"id":3,"name":"互联网"}]})");
        answer("/User/getUserTags", R"({"code":0,"tags":[{"name":"靠谱","approve_count":3},{"name":"准时","approve_count":2}]})");
        auto home = alloc<KLPersonalHomePageController>();
        home->init();
        nav->pushViewController(home, false);
        EXPECT_TRUE(waitForRequests("/User/getUserTags", 1));
        settleReplies();
        return home;
    }
};

TEST_F(PersonalHomeTest, ShowsTheUsersTagsAndReloadsThemOnEveryAppearance) {
    auto home = openHome();
    EXPECT_EQ(home->title(), "我的主页");
    auto form = sent("/User/getUserTags").at(0);
    EXPECT_EQ(form["user_cid"].stringValue(), "C960");
    // On the own page the asking user and the user asked about are the same.
    EXPECT_EQ(form["query_cid"].stringValue(), "C960");
    EXPECT_EQ(form["sort_by"].stringValue(), "approve_desc");
    ASSERT_EQ(home->tagModels()->size(), 2u);
    EXPECT_EQ(home->tagModels()->front()->tagContent(), "靠谱");
    // Users cannot agree with their own tags.
    EXPECT_FALSE(home->tagModels()->front()->agreeEnabled());
    EXPECT_TRUE(shows("乘客小王"));
    EXPECT_TRUE(toasts().empty());

    // The tag editor gets a copy; coming back asks again.
    home->editeTags();
    ui.settle();
    auto editor = std::dynamic_pointer_cast<KLMyImpressionTagsEditController>(nav->topViewController());
    ASSERT_TRUE(editor);
    // Compares the list pointers: the editor works on another list, so its changes reach the page
    // only through a reload.
    EXPECT_NE(editor->tagModels(), home->tagModels());
    EXPECT_EQ(editor->tagModels()->size(), 2u);
    // Set before the pop, because reappearing sends the next request. The single tag tells this
    // reply from the first one, which had two.
    answer("/User/getUserTags", R"({"code":0,"tags":[{"name":"准时","approve_count":2}]})");
    nav->popViewControllerAnimated(false);
    EXPECT_TRUE(waitForRequests("/User/getUserTags", 2));
    settleReplies();
    ASSERT_EQ(home->tagModels()->size(), 1u);
    EXPECT_EQ(home->tagModels()->front()->tagContent(), "准时");

    // Any message is toasted; a failure keeps the tags.
    answer("/User/getUserTags", R"({"code":500,"message":"服务器繁忙"})");
    // Loads directly this time, without leaving the page. The failed reply has no tags, and the
    // one shown before must remain.
    home->loadTags();
    EXPECT_TRUE(waitForRequests("/User/getUserTags", 3));
    settleReplies();
    EXPECT_EQ(lastToast(), "服务器繁忙");
    EXPECT_EQ(home->tagModels()->size(), 1u);
}

// Back from the tag editor while the page's earlier load is on its way: that load, landing
// last, leaves the newer tags.
TEST_F(PersonalHomeTest, AnEarlierLoadOfTheTagsLandingLastIsDropped) {
    auto home = openHome();
    kelotest::HeldReplies held(peer.baseURL());
    // Holds back the reply to the next load; the path is the full one, including the version
    // prefix that answer leaves out.
    auto& older = held.hold("/V3/User/getUserTags", R"({"code":0,"tags":[{"name":"靠谱","approve_count":3}]})");
    home->loadTags();
    // Waits until the older request has reached the peer; otherwise the two loads could swap
    // places and the test would check nothing.
    ASSERT_TRUE(runUntil([&] { return older.hitCount() == 1; }));
    answer("/User/getUserTags", R"({"code":0,"tags":[{"name":"健谈","approve_count":5},{"name":"准时","approve_count":4},{"name":"干净","approve_count":1}]})");
    home->loadTags();
    // The lists differ in size: two tags from opening the page, one in the held reply, three in
    // the newer one. Three thus proves that the newer reply has been applied.
    ASSERT_TRUE(runUntil([&] { return home->tagModels()->size() == 3u; }));
    older.release();
    ASSERT_TRUE(held.land());
    ui.settle();
    // Had the late reply been taken, a single tag would be left.
    ASSERT_EQ(home->tagModels()->size(), 3u);
    EXPECT_EQ(home->tagModels()->front()->tagContent(), "健谈");
}

TEST_F(PersonalHomeTest, EditClearsBothDotsAndPresentsTheEditor) {
    auto dots = KLReddotInfo::shareInfo();
    // Both dots are set before the page opens, so that its edit button shows one from the start.
    dots->setMaterialEdit(true);
    dots->setUserProfile(true);
    auto home = openHome();
    ASSERT_TRUE(home->editeButton());
    EXPECT_TRUE(UIView_Reddot::showReddot(home->editeButton()));
    // The user's stored dot record: the profile items marked seen.
    auto markedSeen = [] {
        std::vector<std::string> fields;
        // The record is stored per user under the cid plus "_reddot". A missing or unreadable
        // record counts as empty, and only the field names are gathered, not their values.
        auto data = KLLocalCache::defaultCache()->cacheForKey(KLAuth::userCid().value_or("") + "_reddot");
        const Json record = data ? platform::parseJson(*data).value_or(Json::object()) : Json::object();
        const Json* marked = platform::jsonMember(record, "personality");
        if (marked && marked->is_object()) {
            for (const auto& [field, value] : marked->items()) fields.push_back(field);
        }
        // Sorted so that the comparison below does not depend on the order in which the record
        // stores its fields.
        std::sort(fields.begin(), fields.end());
        return fields;
    };
    // Opening the page must not mark anything as seen; only the press below may.
    EXPECT_TRUE(markedSeen().empty());
    press("编辑");
    ui.settle();
    EXPECT_FALSE(UIView_Reddot::showReddot(home->editeButton()));
    EXPECT_FALSE(dots->showMaterialEdit());
    EXPECT_FALSE(dots->userProfile());
    EXPECT_TRUE(home->presentedViewController());
    // The press marks all five profile items at once, in the stored record as well as in the two
    // flags.
    EXPECT_EQ(markedSeen(), (std::vector<std::string>{"ageSection", "appearArea", "homeTown", "profession", "stylishes"}));
}

TEST_F(PersonalHomeTest, FoldingKeepsTheRowHeightAcrossReloads) {
    auto home = openHome();
    // -1 stands for a height not yet reported by the tag row.
    EXPECT_EQ(home->tagsCellHeight(), -1);
    home->unfoldingTags(300);
    EXPECT_EQ(home->tagsCellHeight(), 300);
    EXPECT_TRUE(home->tagsCellOpen());
    home->tableView()->reloadData();
    // The tag row is row 3 of section 0. It must return the reported 300 after the reload, not a
    // newly measured height.
    EXPECT_EQ(home->tableViewHeightForRowAtIndexPath(home->tableView(), NSIndexPath::indexPathForRowInSection(0, 3)), 300);
    home->foldingTags(200);
    EXPECT_FALSE(home->tagsCellOpen());
}

}  // namespace
