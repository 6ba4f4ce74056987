// The fast review form: the checks table (each group's first failing row, the last failing group
// winning, its values left out), completeness with the buttons, the draft read back on
// reopening, a cancelled date picker that puts the row's earlier date back, the skip and next
// flags, and the back dialog.

#include <gtest/gtest.h>

#include "certification/KLAuthenticationPhotoViewController.h"
#include "certification/KLFastVerifiedApproachController.h"
#include "certification/KLLicenseDatePicker.h"
#include "core/model/DriverEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLUser.h"
#include "platform/foundation/runloop/VirtualClock.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "tests/support/Dates.h"
#include "tests/support/PlainNavigation.h"
#include "tests/support/UIDriverTest.h"

namespace {

// The defaults make up a form that passes the checks, and each table row changes only the field or
// two it is about. Dates are in the compact yyyyMMdd form; the term keeps its unit, as it is sent
// that way too.
struct Values {
    std::string name = "陈明";
    std::string licence = "110101199001011234";
    std::string first = "20200305";
    std::string begin = "20200305";
    std::string term = "6年";
    std::string engine = "ENG12345";
    std::string registered = "20210101";
};

// Gives each test a fixed day, a signed-in user and an empty navigation stack. The forms are
// pushed onto a real stack because leaving a form, and what lies on top afterwards, is part of
// what is checked.
class FastFormTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        // The day has to be fixed before a form opens: the expected "20270305" below takes its
        // year from this clock, and the day 5 March is on offer because it comes before 20 March.
        platform::VirtualClock::advanceTo(kelotest::wallClock(2027, 3, 20, 12));
        // Made first, the current user finds the record set here instead of dropping it.
        KLUser::currentUser();
        auto user = alloc<UserInfoEntity>();
        // This id ends the key "fastVerified_C88" that the last test reads from the user defaults,
        // so the two must change together.
        user->cid = "C88";
        user->driverInfo = alloc<DriverEntity>();
        GlobalObj::setUserInfoEntity(user);
        navigation = kelotest::makePlainNavigation();
        window->setRootViewController(navigation);
        ui.settle();
    }
    // Each call makes a new controller, so whatever a reopened form shows has come from storage
    // and not from the earlier object. The settle lets the push finish before a test reaches for
    // rows or buttons.
    std::shared_ptr<KLFastVerifiedApproachController> open(bool toValidatePhoto = true) {
        auto form = alloc<KLFastVerifiedApproachController>();
        form->setStyleNumber(1);
        form->setToValidatePhoto(toValidatePhoto);
        navigation->pushViewController(form, false);
        ui.settle();
        return form;
    }
    // Writes straight into the row models, past the text fields and pickers. Nothing on screen
    // hears of it, so the tests that go on to the buttons reload the table afterwards.
    static void fill(const std::shared_ptr<KLFastVerifiedApproachController>& form, const Values& v) {
        auto text = [&](const char* key, const std::string& value) {
            auto model = form->rowWithKey(key)->baseModel();
            model->detailText = value;
            // The flag is kept in step with the text, so a row blanked here looks to the form like
            // one never filled.
            model->isEmpty = value.empty();
        };
        auto date = [&](const char* key, const std::string& value) {
            // A date row holds its value twice: "20200305" here and "2020年03月05日" as the text. An
            // empty value must skip the cutting, since substr(4, 2) on an empty string throws.
            form->rowWithKey(key)->onlyForDate = value;
            text(key, value.empty() ? "" : value.substr(0, 4) + "年" + value.substr(4, 2) + "月" + value.substr(6, 2) + "日");
        };
        text("real_name", v.name);
        text("driver_license_id_no", v.licence);
        date("driver_license_cdate", v.first);
        date("driver_license_valid_begin_date", v.begin);
        text("driver_license_valid_years", v.term);
        text("car_license_engine_num", v.engine);
        date("car_license_cdate", v.registered);
    }

    std::shared_ptr<KLBaseNavigationController> navigation;
};

// Runs one form through good and bad values, checking the message and which keys end up in params,
// first when the check stops at failures and then when it keeps going.
TEST_F(FastFormTest, ChecksTable) {
    auto form = open();
    struct Row {
        const char* what;
        Values values;
        const char* message;
        std::vector<std::string> sentKeys;
    };
    const std::vector<std::string> all = {"real_name", "driver_license_id_no", "driver_license_cdate", "driver_license_valid_begin_date",
                                          "driver_license_valid_years", "car_license_engine_num", "car_license_cdate"};
    // Fifteen characters is the shortest licence number accepted and fourteen the first one
    // refused; the default has eighteen, the upper end.
    Values fifteen;
    fifteen.licence = "11010119900101X";
    Values fourteen;
    fourteen.licence = "11010119900101";
    Values badName;
    badName.name = "陈1";
    // Fails in two groups at once, the name in the first and the engine number in the last, to
    // show whose message is returned.
    Values badNameAndEngine = badName;
    badNameAndEngine.engine = "ENG-1";
    Values noTerm;
    noTerm.term = "";
    Values noDate;
    noDate.first = "";
    Values longEngine;
    // One character over the limit of 30, with letters that are otherwise accepted, so only the
    // length can fail.
    longEngine.engine = std::string(31, 'A');
    // A failing row takes the rows below it in its group along, while the rows above it are still
    // sent. A missing first date therefore drops three keys (both dates and the term) but keeps
    // the licence number, and a missing term, last in its group, drops just itself.
    const Row rows[] = {
        {"all good", Values{}, "", all},
        {"fifteen characters", fifteen, "", all},
        {"fourteen characters", fourteen, "驾驶证号 只能输入15-18个英文/数字",
         {"real_name", "car_license_engine_num", "car_license_cdate"}},
        {"name with a digit", badName, "姓名只能输入10个中文或20个英文",
         {"driver_license_id_no", "driver_license_cdate", "driver_license_valid_begin_date", "driver_license_valid_years",
          "car_license_engine_num", "car_license_cdate"}},
        {"the last failing group wins", badNameAndEngine, "发动机号 最多只能输入30个英文/数字",
         {"driver_license_id_no", "driver_license_cdate", "driver_license_valid_begin_date", "driver_license_valid_years"}},
        {"no term", noTerm, "(有效期限) 好像忘填了",
         {"real_name", "driver_license_id_no", "driver_license_cdate", "driver_license_valid_begin_date", "car_license_engine_num",
          "car_license_cdate"}},
        {"no first date", noDate, "(初次领证日期) 好像忘填了",
         {"real_name", "driver_license_id_no", "car_license_engine_num", "car_license_cdate"}},
        {"engine too long", longEngine, "发动机号 最多只能输入30个英文/数字",
         {"real_name", "driver_license_id_no", "driver_license_cdate", "driver_license_valid_begin_date", "driver_license_valid_years"}},
    };
    // The same form serves each row. The keep-going call at the end of one pass leaves up to seven
    // keys in params, so the next checkInfoFormat(false) has to start from an empty set: "fourteen
    // characters" expects three keys right after a pass that held seven.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fill(form, row.values);
        EXPECT_EQ(form->checkInfoFormat(false), row.message);
        std::vector<std::string> keys = form->params().keys();
        // Both lists are sorted because the order of the keys is not part of the check.
        std::sort(keys.begin(), keys.end());
        std::vector<std::string> expected = row.sentKeys;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(keys, expected);
        // Keep-going takes every non-empty value, failing or not, and still answers the message.
        EXPECT_EQ(form->checkInfoFormat(true), row.message);
        std::size_t filled = 0;
        // Counts the known keys that hold a non-empty value. When the size equals that count,
        // params has no empty entry and no key beyond the seven; without a term both sides are 6.
        for (const auto& key : all) filled += !form->params()[key].stringValue().value_or("").empty();
        EXPECT_EQ(form->params().size(), filled);
    }
    // The last table row left a bad engine number behind, so the form is filled afresh. The date
    // must go out in its compact form, not as displayed, and the term with its unit.
    fill(form, Values{});
    form->checkInfoFormat(false);
    EXPECT_EQ(form->params()["driver_license_cdate"].stringValue(), "20200305");
    EXPECT_EQ(form->params()["driver_license_valid_years"].stringValue(), "6年");
}

// The steps build on one another: the begin date left empty by the cancelled picker is what the
// draft stores, and it is the reason the reopened form cannot go on.
TEST_F(FastFormTest, CompletenessDraftAndCancelledDate) {
    auto form = open();
    EXPECT_EQ(form->title(), "认证资料");
    // With toValidatePhoto set the submit button is hidden and the next-step button takes its
    // place, disabled as long as fields are missing.
    EXPECT_TRUE(form->submitBtn()->isHidden());
    EXPECT_FALSE(form->nextStepBtn()->isEnabled());
    Values v;
    // The term is the one gap left, so choosing it is what completes the form.
    v.term = "";
    fill(form, v);
    form->tableView()->reloadData();
    EXPECT_FALSE(form->isComplete());

    // The term chosen last enables the buttons at once.
    const NSInteger termRow = 3;
    // Rows count from 0 within a section: the term is row 3 of section 1, the begin date row 2 of
    // it, and the registration date row 1 of section 2. The tap comes first so that the picker is
    // up for this row when its save is called directly.
    form->tableViewDidSelectRowAtIndexPath(form->tableView(), NSIndexPath::indexPathForRowInSection(termRow, 1));
    ui.settle();
    form->SaveBtnDidClickedInPickerViewAndSelectedString(form->licenseValidPicker(), "10年");
    ui.settle();
    EXPECT_TRUE(form->isComplete());
    EXPECT_TRUE(form->nextStepBtn()->isEnabled());
    EXPECT_EQ(form->rowWithKey("driver_license_valid_years")->baseModel()->detailText, "10年");

    // A cancelled date picker puts the row's earlier date back.
    auto begin = form->rowWithKey("driver_license_valid_begin_date");
    // Text, compact date and flag are blanked together, so that the value to be put back is an
    // empty one and differs from the date the picker is about to offer.
    begin->onlyForDate = "";
    begin->baseModel()->detailText = "";
    begin->baseModel()->isEmpty = true;
    form->tableViewDidSelectRowAtIndexPath(form->tableView(), NSIndexPath::indexPathForRowInSection(2, 1));
    ui.settle();
    // Opening the picker already writes a date into the row: month and day of the first licence
    // date, 20200305, with the year 2027. That is why cancelling has something to undo.
    EXPECT_EQ(begin->onlyForDate, "20270305") << "offered from the first-licence date, in this year";
    form->datePicker()->cancel();
    ui.settle();
    EXPECT_EQ(begin->onlyForDate, "");
    // The registration date offers this year and the ten before it.
    form->tableViewDidSelectRowAtIndexPath(form->tableView(), NSIndexPath::indexPathForRowInSection(1, 2));
    ui.settle();
    // Eleven rows ending in 2027 begin at 2017.
    EXPECT_EQ(form->datePicker()->minGapYears(), 11);
    form->datePicker()->confirm();
    ui.settle();

    // Leaving keeps a draft; reopening reads it back, dates in their display form.
    navigation->popToRootViewControllerAnimated(false);
    ui.settle();
    // The first form was filled in memory only, so these values can have reached the new one
    // through the draft alone. The compact date has to return along with the display text, since
    // it is the form that is sent.
    auto again = open();
    EXPECT_EQ(again->rowWithKey("real_name")->baseModel()->detailText, "陈明");
    EXPECT_EQ(again->rowWithKey("driver_license_cdate")->baseModel()->detailText, "2020年03月05日");
    EXPECT_EQ(again->rowWithKey("driver_license_cdate")->onlyForDate, "20200305");
    EXPECT_EQ(again->rowWithKey("driver_license_valid_years")->baseModel()->detailText, "10年");
    EXPECT_TRUE(again->rowWithKey("driver_license_valid_begin_date")->baseModel()->detailText.empty());
    // The begin date came back empty, so one gap is enough to keep the button disabled even though
    // the rest was restored.
    EXPECT_FALSE(again->nextStepBtn()->isEnabled());
}

// Goes through separate visits to the form, each ending with the form off the stack, so that the
// next open() starts from the root again.
TEST_F(FastFormTest, SkipNextAndBack) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    // "跳过": the photo screen, two screens back from it, and the flag.
    auto form = open();
    // Skipping is tried without filling anything in first, as it must not depend on the form being
    // complete.
    form->skipClicked();
    ui.settle();
    EXPECT_EQ(defaults->objectForKey("fastVerified_C88").stringValue(), "1");
    auto photos = std::dynamic_pointer_cast<KLAuthenticationPhotoViewController>(navigation->topViewController());
    // A fatal check, because the next line dereferences the pointer and a different top screen
    // would give null.
    ASSERT_TRUE(photos);
    EXPECT_TRUE(photos->backBeforeTwo());
    navigation->popToRootViewControllerAnimated(false);
    ui.settle();

    // "下一步>>": the flag as soon as the dialog shows.
    defaults->removeObjectForKey("fastVerified_C88");
    form = open();
    fill(form, Values{});
    form->tableView()->reloadData();
    form->nextClicked();
    ui.settle();
    EXPECT_TRUE(shows(KLFastVerifiedApproachController::kConfirmTitle));
    EXPECT_EQ(defaults->objectForKey("fastVerified_C88").stringValue(), "1");
    // Cancelling closes the dialog and leaves the form on top, still filled, which is the state
    // the back step below needs.
    tap("取消");
    ui.settle();

    // Back with every field filled asks first; "不保存" leaves.
    form->back();
    ui.settle();
    EXPECT_TRUE(shows(KLFastVerifiedApproachController::kSaveText));
    tap("不保存");
    ui.settle();
    EXPECT_NE(navigation->topViewController(), form);

    // With a field empty it leaves at once.
    form = open();
    // One blank field is enough to make the form incomplete, whatever the other rows hold, so no
    // question is expected on the way out.
    form->rowWithKey("real_name")->baseModel()->detailText = "";
    form->tableView()->reloadData();
    form->back();
    ui.settle();
    EXPECT_FALSE(shows(KLFastVerifiedApproachController::kSaveText));
    EXPECT_NE(navigation->topViewController(), form);
}

}  // namespace
