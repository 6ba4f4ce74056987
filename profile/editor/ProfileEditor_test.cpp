// The own profile editor against a scripted peer: completeness and the table's shape, the
// right-hand texts, each row opening its screen with the stored value, results kept in the
// working dictionary and sent whole by "提交", leaving with and without changes, and the
// editor's "User_Update" registration ending with the editor.

#include "shell/session/AccountTestFixture_test.h"

#include <nlohmann/json.hpp>

#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "map/KLNormalCityAddressController.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/ImageCache.h"
#include "platform/uikit/controllers/UIBarButtonItem.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/picker/UIPickerView.h"
#include "platform/uikit/text/UITextField.h"
#include "profile/editor/KLAgePicker.h"
#include "profile/editor/KLCompanyViewController.h"
#include "profile/editor/KLListShowViewController.h"
#include "profile/editor/KLMyStyleViewController.h"
#include "profile/editor/KLPersonGenderController.h"
#include "profile/editor/KLPersonMarriedStatusController.h"
#include "profile/editor/KLPersonMaterialTableViewController.h"
#include "profile/editor/KLPersonNormalCell.h"
#include "profile/editor/KLSelfSignViewController.h"
#include "profile/editor/KLViewPersonNameController.h"
#include "tests/support/TestImages.h"
#include "ui/KLAlertManager.h"
#include "ui/KLBarButtonItem.h"

namespace {

// The stylishes value is JSON text inside a JSON string, hence the escaped quotes. fullRecord
// relies on the closing brace being the last character.
const char* const kFullPersonality =
    R"({"ageSection":"80后","profession":"工程师","homeTown":"浙江|杭州","stylishes":"[{\"id\":1,\"type\":1,\"content\":\"文艺\"}]",)"
    R"("company_name":"可洛","married_status":1})";

// Tests put a user record in place with record(), present the editor with open(), and then drive
// it by row codes or by calling the methods its field screens report to. The editor reads the
// current user, so the record has to come before open().
class ProfileEditorTest : public kelotest::AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        answer("/User/getIndustries", R"({"code":0,"industries":[{"id":1,"name":"IT/互联网"},{"id":12,"name":"学生"}]})");
        // Answered without user data and with a code other than the 0 of the successes below, so
        // the editor goes on showing what record() put in place.
        answer("/User/userInfoGet", R"({"code":1})");
        KLAuth::saveSession("C930", "tk-930");
    }
    // The current user's record: the base fields plus the given JSON members.
    static void record(const std::string& extra) {
        // The extra text is bare JSON members without braces. The comma is added only when there
        // are some, as a trailing comma would not parse.
        auto json = platform::parseJson("{\"cid\":\"C930\",\"phone\":\"13800000030\"" + (extra.empty() ? "" : "," + extra) + "}");
        // A failed ASSERT leaves only this helper; the test is marked as failed but goes on with
        // the record it had.
        ASSERT_TRUE(json);
        const Value value = Value::fromJson(*json);
        ASSERT_TRUE(value.dictionary());
        KLUser::currentUser()->refreshWithEntities(*value.dictionary());
    }
    static std::string fullRecord(bool voice) {
        std::string personality = kFullPersonality;
        // Inserted in front of the closing brace, so the member needs its own leading comma.
        if (voice) personality.insert(personality.size() - 1, R"(,"voice_msg":{"url":"http://v/1.amr","duration_seconds":5})");
        return std::string(R"("name":"可洛","gender":2,"logourl":"http://a/1.jpg","user_profile_info":{"industry_id":1,"signature":"你好"},)") +
               R"("personality":)" + personality;
    }
    // Replaces the editor member, so the previous editor must be closed first. Waiting for the
    // replies lets the requests made on opening finish before a test looks at the rows.
    std::shared_ptr<KLPersonMaterialTableViewController> open() {
        auto wrapper = alloc<KLBaseNavigationController>();
        editor = std::dynamic_pointer_cast<KLPersonMaterialTableViewController>(
            UIStoryboard::storyboardWithName("KLMyMaterial", nullptr)->instantiateInitialViewController());
        EXPECT_TRUE(editor);
        wrapper->initWithRootViewController(editor);
        nav->presentViewController(wrapper, false);
        settleReplies();
        return editor;
    }
    // The call also sets flagclour for the row just asked, so a test must read the flag before
    // asking for another row.
    std::string rowText(int code) { return editor->returnRightLabelText(code); }
    // Asks the data source directly, so the row need not be scrolled into view.
    UITableViewCellRef cellOf(NSInteger section, NSInteger row) {
        auto table = editor->tableView();
        return editor->tableViewCellForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(row, section));
    }
    // A code is ten times the section plus the row, counted with the percent section as 0. At 100
    // percent that section is gone and the others move up by one: code 23 is section 2, row 3
    // while the profile is incomplete, and section 1, row 3 once it is full.
    void select(int code) {
        const bool percent = editor->getCurrentFinishItemPercent() < 100;
        const NSInteger section = code / 10 - (percent ? 0 : 1);
        editor->tableViewDidSelectRowAtIndexPath(editor->tableView(), NSIndexPath::indexPathForRowInSection(code % 10, section));
        ui.settle();
    }
    // Gives null when nothing is presented, when the presented controller is not a navigation
    // controller, or when its top screen has another type, so a single ASSERT covers all three.
    template <class T>
    std::shared_ptr<T> presentedField() {
        auto wrapper = std::dynamic_pointer_cast<UINavigationController>(editor->presentedViewController());
        return wrapper ? std::dynamic_pointer_cast<T>(wrapper->topViewController()) : nullptr;
    }
    // Dismisses from outside instead of pressing the screen's buttons, so no result is confirmed.
    // Does nothing when no screen is presented.
    void closeField() {
        if (auto presented = editor->presentedViewController()) presented->dismissViewControllerAnimated(false);
        ui.settle();
    }

    std::shared_ptr<KLPersonMaterialTableViewController> editor;
};

TEST_F(ProfileEditorTest, CompletenessAndTheTableShape) {
    struct Row {
        const char* name;
        std::string record;
        int percent;
        int count;
        NSInteger sections;
    };
    // The voice note alone is worth 15 percent and one item: 85 percent with 10 of 11 becomes 100
    // with 11 of 11, and the percent section goes, leaving three. The full row has to stay last,
    // because its voice note would remain in the merged record and spoil the rows that expect
    // none.
    const Row rows[] = {
        {"nothing filled", "", 10, 1, 4},
        {"gender 0 and a relationship status count nothing", R"("gender":0,"personality":{"married_status":3})", 10, 1, 4},
        {"all but the voice note", fullRecord(false), 85, 10, 4},
        {"a deleted voice note is none",
         std::string(fullRecord(false)).insert(fullRecord(false).size() - 1, R"(,"voice_msg":{"url":"_SYS_DELETE","duration_seconds":0})"), 85, 10, 4},
        {"everything", fullRecord(true), 100, 11, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows only add to the record (it is merged), so each builds on the one before.
        record(row.record);
        open();
        EXPECT_EQ(editor->getCurrentFinishItemPercent(), row.percent);
        EXPECT_EQ(editor->getCurrentFinishItemCount(), row.count);
        EXPECT_EQ(editor->numberOfSectionsInTableView(editor->tableView()), row.sections);
        // Only an incomplete profile has the percent cell; with everything filled, section 0
        // starts with the avatar row instead.
        if (row.sections == 4) {
            auto percent = std::dynamic_pointer_cast<KLPercentCell>(cellOf(0, 0));
            ASSERT_TRUE(percent);
            EXPECT_EQ(percent->leftLabel()->text(), "基本资料(" + std::to_string(row.count) + "/11)");
            EXPECT_EQ(percent->rightLabel()->text(), "资料完善" + std::to_string(row.percent) + "%");
            EXPECT_EQ(editor->tableViewHeightForRowAtIndexPath(editor->tableView(), NSIndexPath::indexPathForRowInSection(0, 0)), 50);
        } else {
            EXPECT_EQ(editor->rowCode(NSIndexPath::indexPathForRowInSection(0, 0)), 10) << "the avatar row comes first";
        }
        // Closed before the next row, which presents a new editor on the same navigation
        // controller.
        editor->dismiss();
        ui.settle();
    }
}

TEST_F(ProfileEditorTest, RightHandTexts) {
    // Industry 12 is 学生 in the scripted list and the profession has the same text, so joining the
    // two would show the word twice.
    record(R"("gender":0,"user_profile_info":{"industry_id":12},"personality":{"profession":"学生","married_status":7})");
    open();
    EXPECT_EQ(rowText(30), "女");
    // 1 means the text is drawn as a filled value, 0 as a prompt. Gender 0 counts nothing towards
    // completeness, but still reads 女 and is drawn filled.
    EXPECT_EQ(editor->flagclour(), 1) << "gender is always drawn filled";
    EXPECT_EQ(rowText(31), "保密");
    EXPECT_EQ(editor->flagclour(), 0);
    EXPECT_EQ(rowText(21), "学生") << "student with the profession 学生 shows once";
    EXPECT_EQ(rowText(11), "请输入");
    EXPECT_EQ(rowText(12), "点击录制");
    EXPECT_EQ(rowText(20), "请选择");

    // With an industry but no profession, the name from the list is followed by the prompt for the
    // missing half. Id 0 stands for no industry, which leaves the prompt alone.
    editor->comitBtnClickreturnIndustryIdAndProfession(1, "");
    settleReplies();
    EXPECT_EQ(rowText(21), "IT/互联网 请输入");
    editor->comitBtnClickreturnIndustryIdAndProfession(0, "");
    EXPECT_EQ(rowText(21), "点击填写职业信息");
    EXPECT_EQ(editor->flagclour(), 0);
    editor->comitBtnClickreturnIndustryIdAndProfession(99, "医生");
    settleReplies();
    EXPECT_EQ(rowText(21), "医生") << "an industry the list does not name: the profession, filled";

    // Stored as province, bar, city. Equal halves collapse to one name for 北京 but not for 吉林,
    // where province and city are different places; a text without a bar is shown as it is.
    const std::pair<const char*, const char*> towns[] = {
        {"浙江|杭州", "浙江  杭州"}, {"北京|北京", "北京"}, {"吉林|吉林", "吉林  吉林"}, {"上海", "上海"}};
    for (const auto& [stored, shown] : towns) EXPECT_EQ(KLPersonMaterialTableViewController::hometownText(stored), shown) << stored;

    // Style: all tags when they fit in half the width, else the first ones and "等n个范儿".
    const std::vector<std::string> few{"文艺", "宅"};
    EXPECT_EQ(KLPersonMaterialTableViewController::myStyleStr(few), "文艺、宅");
    // The exact cut depends on font measurements, so the checks name no fixed result: the text
    // must carry the total of five and be no wider than 187.5, half of 375.
    const std::vector<std::string> many{"文艺青年", "运动达人", "资深吃货", "旅行爱好者", "摄影"};
    const std::string shown = KLPersonMaterialTableViewController::myStyleStr(many);
    EXPECT_NE(shown.find("等5个范儿"), std::string::npos) << shown;
    EXPECT_LE(NSStringDrawing::sizeWithFont(shown, UIFont::systemFontOfSize(16)).width, 375 / 2.0);
    const std::string oneMore = "文艺青年、运动达人、" + std::string("资深吃货") + "等5个范儿";
    // A prefix test. Only when the text stops after two tags does the candidate with a third one
    // tell anything: it must be too wide, or the cut came too early.
    if (shown.rfind("文艺青年、运动达人等", 0) == 0) {
        EXPECT_GT(NSStringDrawing::sizeWithFont(oneMore, UIFont::systemFontOfSize(16)).width, 375 / 2.0) << "as many as fit";
    }

    editor->comitBtnClickStylishes("not json");
    EXPECT_EQ(rowText(33), "") << "bad stored text: nothing parsed, drawn filled";
    EXPECT_EQ(editor->flagclour(), 1);
}

TEST_F(ProfileEditorTest, EachRowOpensItsScreenWithTheStoredValue) {
    // Without the voice note the profile stands at 85 percent, so the percent section is there and
    // the codes below equal the section and row on screen.
    record(fullRecord(false));
    open();
    select(11);
    // The stored name reaches the screen through its property. The blocks below do the same for
    // the other rows, each closing its screen before the next row is selected.
    auto name = presentedField<KLViewPersonNameController>();
    ASSERT_TRUE(name);
    EXPECT_EQ(name->userName(), "可洛");
    closeField();
    select(21);
    auto industry = presentedField<KLListShowViewController>();
    ASSERT_TRUE(industry);
    EXPECT_EQ(industry->industryId(), 1);
    EXPECT_EQ(industry->profession(), "工程师");
    closeField();
    select(22);
    auto company = presentedField<KLCompanyViewController>();
    ASSERT_TRUE(company);
    EXPECT_EQ(company->companyName(), "可洛");
    closeField();
    select(23);
    auto sign = presentedField<KLSelfSignViewController>();
    ASSERT_TRUE(sign);
    EXPECT_EQ(sign->signatureStr(), "你好");
    closeField();
    select(30);
    auto gender = presentedField<KLPersonGenderController>();
    ASSERT_TRUE(gender);
    EXPECT_EQ(gender->gender(), 2);
    closeField();
    select(31);
    auto married = presentedField<KLPersonMarriedStatusController>();
    ASSERT_TRUE(married);
    EXPECT_EQ(married->marriedStatus(), 1);
    closeField();
    select(32);
    EXPECT_TRUE(presentedField<KLNormalCityAddressController>());
    closeField();
    select(33);
    auto style = presentedField<KLMyStyleViewController>();
    ASSERT_TRUE(style);
    // The nested text arrives with one level of escaping gone, ready to be parsed as JSON.
    EXPECT_EQ(style->stylishesStr(), R"([{"id":1,"type":1,"content":"文艺"}])");
    closeField();
    EXPECT_FALSE(editor->isUpdate()) << "cancelled screens change nothing";
    EXPECT_FALSE(editor->commitButton()->isEnabled());
    // Every opened row is marked seen for this user.
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->stringForKey("C930公司").value_or(""), "haveClicked");
    // Row 20 was never selected here, so its key is absent. The key is the user's cid followed by
    // the title of the row.
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->stringForKey("C930年龄层"));
}

TEST_F(ProfileEditorTest, ResultsAreKeptAndSentWholeByCommit) {
    record(R"("name":"旧名","gender":1)");
    open();
    // Calls what the field screens call when they are confirmed. Gender comes as text and married
    // status as a number, yet both are read as strings from the form.
    editor->comitBtnClickreturnName("新名");
    editor->comitBtnClickWithGender("2");
    editor->comitBtnClickWithMarriedStatus(1);
    editor->comitBtnClickReturnCompany("可洛科技");
    editor->comitBtnClickReturnSignature("慢慢来");
    editor->comitBtnClickStylishes(R"([{"id":2,"type":1,"content":"宅"}])");
    // No data, no duration and no URL mean that the voice note was removed. The deletion is kept
    // as a marker value, so it is sent with the commit instead of the key being left out.
    editor->voiceMsgSettedWithDataDurationURL(std::nullopt, 0, nullptr);
    EXPECT_TRUE(editor->isUpdate());
    EXPECT_TRUE(editor->commitButton()->isEnabled());
    EXPECT_EQ(editor->userInfoDic()["voice_url"].stringValue(), "_SYS_DELETE");

    // The refusal comes first, so that the second press proves the same edits are still there to
    // be sent again.
    answer("/User/updateUserInfo", R"({"code":215,"message":"签名不可用"})");
    tapAndWait("提交", "/User/updateUserInfo");
    EXPECT_EQ(lastToast(), "签名不可用");
    EXPECT_TRUE(nav->presentedViewController()) << "a refusal keeps the editor and its edits";
    EXPECT_EQ(editor->userInfoDic()["nick_name"].stringValue(), "新名");

    answer("/User/updateUserInfo", R"({"code":0,"userinfo":{"cid":"C930","name":"新名","gender":2}})");
    tapAndWait("提交", "/User/updateUserInfo");
    EXPECT_EQ(lastToast(), "修改成功");
    EXPECT_FALSE(nav->presentedViewController());
    // The refused attempt is among the sent forms too, so only the last one is the accepted
    // commit.
    const auto form = sent("/User/updateUserInfo").back();
    EXPECT_EQ(form["nick_name"].stringValue(), "新名");
    EXPECT_EQ(form["gender"].stringValue(), "2");
    EXPECT_EQ(form["married_status"].stringValue(), "1");
    EXPECT_EQ(form["company_name"].stringValue(), "可洛科技");
    EXPECT_EQ(form["signature"].stringValue(), "慢慢来");
    EXPECT_EQ(form["stylishes"].stringValue(), R"([{"id":2,"type":1,"content":"宅"}])");
    EXPECT_EQ(form["user_cid"].stringValue(), "C930");
    EXPECT_EQ(form["voice_url"].stringValue(), "_SYS_DELETE");
}

TEST_F(ProfileEditorTest, LeavingAsksOnlyAfterAChange) {
    record(R"("name":"旧名","gender":1)");
    open();
    press("取消");
    ui.settle();
    EXPECT_FALSE(nav->presentedViewController()) << "nothing changed: closes at once";
    EXPECT_TRUE(sent("/User/updateUserInfo").empty());

    open();
    // Any edit will do; it only serves to make the editor ask before leaving.
    editor->comitBtnClickReturnCompany("可洛");
    press("取消");
    ui.settle();
    EXPECT_TRUE(shows("确定放弃此次编辑？"));
    // The button index decides: 0 stays in the editor, 1 discards the edits and closes. The alert
    // is passed as null in both calls, and the second answer is given without raising the question
    // again.
    editor->alertDissmissedBy(nullptr, 0);
    ui.settle();
    EXPECT_TRUE(nav->presentedViewController()) << "取消 keeps the edits";
    editor->alertDissmissedBy(nullptr, 1);
    ui.settle();
    EXPECT_FALSE(nav->presentedViewController());
    EXPECT_TRUE(sent("/User/updateUserInfo").empty()) << "edits are never sent when leaving";

    // Nothing changed: 提交 just closes.
    open();
    // With no edits the commit takes the same way out as leaving: it closes and sends nothing.
    editor->comit();
    ui.settle();
    EXPECT_FALSE(nav->presentedViewController());
    EXPECT_TRUE(sent("/User/updateUserInfo").empty());
}

TEST_F(ProfileEditorTest, AvatarUploadsAtOnceAndIsShownFromTheCache) {
    record(R"("name":"旧名","gender":1,"logourl":"http://a/old.jpg")");
    open();
    // Ten times as wide as high and well over the size limit, so the upload has to scale it down
    // by its width.
    const auto wide = kelotest::filledImage(CGSizeMake(3000, 300), UIColor::redColor());

    // A refusal: the toast and "重新上传", which sends the same picture again.
    answer("/User/infoModify", R"({"code":215,"message":"图片需为5MB以内的JPEG"})");
    editor->imagePickerFinished(nullptr, wide);
    EXPECT_TRUE(shows("上传中..."));
    ASSERT_TRUE(waitForRequests("/User/infoModify", 1));
    settleReplies();
    EXPECT_EQ(lastToast(), "图片需为5MB以内的JPEG");
    auto retry = editor->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->title(), "重新上传");
    EXPECT_FALSE(editor->commitButton()->isEnabled());
    // The peer lists requests under the full path with /V3, while answer() and waitForRequests()
    // take the path without it.
    auto first = peer.requestsTo("/V3/User/infoModify").back();
    // Finds the picture by the two bytes that open a JPEG, so the test does not depend on the
    // order or the names of the form's parts.
    auto jpeg = std::find_if(first.parts.begin(), first.parts.end(), [](const auto& part) {
        return part.content.rfind("\xFF\xD8", 0) == 0;
    });
    ASSERT_NE(jpeg, first.parts.end());
    auto sentImage = UIImage::imageWithData(NSData::fromString(jpeg->content));
    ASSERT_TRUE(sentImage);
    // Width times scale gives pixels: 1024 points are 1024 pixels at scale 1 and 2048 at scale 2,
    // and the two bounds admit either.
    EXPECT_LE(sentImage->size().width * sentImage->scale(), 2048) << "scaled to 1024 points wide";
    EXPECT_GE(sentImage->size().width * sentImage->scale(), 1024);

    answer("/User/infoModify", R"({"code":0,"userinfo":{"cid":"C930","logourl":"http://a/new.jpg","biglogourl":"http://a/new_big.jpg"}})");
    // Called without picking again, so the picture of the refused attempt must have been kept.
    editor->upload();
    ASSERT_TRUE(waitForRequests("/User/infoModify", 2));
    settleReplies();
    EXPECT_EQ(peer.requestsTo("/V3/User/infoModify").back().parts.size(), first.parts.size()) << "the same upload again";
    auto cache = ImageCache::sharedImageCache();
    // Both addresses from the reply must be in the memory cache, so the new avatar can be shown
    // without being fetched.
    EXPECT_TRUE(cache->imageFromMemoryCacheForKey("http://a/new.jpg"));
    EXPECT_TRUE(cache->imageFromMemoryCacheForKey("http://a/new_big.jpg"));
    // The button is enabled although isUpdate() is false: the press below therefore closes the
    // editor without sending a form.
    EXPECT_TRUE(editor->commitButton()->isEnabled());
    EXPECT_FALSE(editor->isUpdate()) << "the avatar is saved already";

    // "提交" after the avatar alone just closes.
    press("提交");
    ui.settle();
    EXPECT_FALSE(nav->presentedViewController());
    EXPECT_TRUE(sent("/User/updateUserInfo").empty());
}

TEST_F(ProfileEditorTest, AgeGroupFromTheWheel) {
    record(R"("name":"旧名","gender":1,"personality":{"ageSection":"70后"})");
    open();
    select(20);
    ASSERT_TRUE(editor->agepicker());
    EXPECT_EQ(editor->agepicker()->age(), "70后") << "the wheel starts at the stored group";
    EXPECT_TRUE(shows("年龄层"));
    editor->agepicker()->setAge("80后");
    // The wheel already stands at 80后, but only confirmAge carries its value over; cancel leaves
    // the row and the change flag as they were.
    editor->cancel();
    EXPECT_EQ(rowText(20), "70后");
    EXPECT_FALSE(editor->isUpdate());
    select(20);
    editor->agepicker()->setAge("80后");
    editor->confirmAge();
    EXPECT_EQ(rowText(20), "80后");
    EXPECT_TRUE(editor->isUpdate());
    // The working dictionary uses the form's key age_section, while the user record calls the same
    // value ageSection.
    EXPECT_EQ(editor->userInfoDic()["age_section"].stringValue(), "80后");
}

TEST_F(ProfileEditorTest, AClosedEditorIsNeitherKeptNorReloaded) {
    record(R"("name":"旧名")");
    // An event without an entry counts as zero handlers, so the comparison also works when the
    // editor's registration would be the first.
    auto handlers = [] {
        const auto& all = KLUser::currentUser()->eventHandlers();
        auto it = all.find(kUserUpdateEvent);
        return it == all.end() ? std::size_t{0} : it->second.size();
    };
    // Compared with a starting count, because others may listen for the same event.
    const std::size_t before = handlers();
    std::weak_ptr<KLPersonMaterialTableViewController> first;
    // The middle visit closes with dismiss() and the other two with 取消, so both ways out must end
    // the registration. Three visits would also show registrations adding up.
    for (int visit = 0; visit < 3; ++visit) {
        open();
        if (visit == 0) first = editor;
        EXPECT_EQ(handlers(), before + 1) << "one registration, whatever the visits before";
        if (visit == 1) {
            editor->dismiss();
        } else {
            press("取消");
        }
        ui.settle();
        EXPECT_EQ(handlers(), before);
        // Drops the fixture's own strong reference; otherwise the fixture itself would keep the
        // last editor alive.
        editor.reset();
    }
    // Sent after all the editors are closed, so a handler left behind would run now. The weak
    // pointer then shows that nothing still owns the first editor.
    KLUser::currentUser()->emit(kUserUpdateEvent);
    EXPECT_TRUE(first.expired()) << "the current user does not keep a closed editor alive";
}

}  // namespace
