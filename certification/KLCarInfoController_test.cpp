// The car screens against a scripted operator: the information page's rows by certification
// state, its one-value saves with the fields sent; the first-time editor's save order and what
// follows a save; the certified car's screen with its note, its hairlines and the opening rule
// of the certification row.

#include "shell/session/AccountTestFixture_test.h"

#include "certification/KLAuthenticationPhotoViewController.h"
#include "certification/KLCarBrandListController.h"
#include "certification/KLCarInfoCertifyController.h"
#include "certification/KLCarInfoController.h"
#include "certification/KLCarInfoEditController.h"
#include "certification/KLCarNoEditController.h"
#include "certification/KLCarNoPicker.h"
#include "certification/KLColorPicker.h"
#include "certification/KLFastVerifiedApproachController.h"
#include "certification/KLRuleSubAlertView.h"
#include "certification/KLUserDriverInfoCell.h"
#include "core/api/KLBundleSettings.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "platform/foundation/net/NSURLRequest.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/services/web/UIWebView.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "platform/uikit/text/UITextField.h"

namespace {

// A colour chosen as a finger does: the row selected, then the picker told.
void pickColour(const std::shared_ptr<KLColorPicker>& picker, NSInteger row) {
    // Selecting a row from code does not call the delegate in UIKit, so the picker is told
    // separately. Rows are not colour codes: row 3 gives "2" and row 8 gives "6".
    const NSIndexPath path = NSIndexPath::indexPathForRowInSection(row, 0);
    picker->colorTable()->selectRowAtIndexPath(path, false, UITableViewScrollPositionNone);
    picker->tableViewDidSelectRowAtIndexPath(picker->colorTable(), path);
}

// The colour is a number here, while the scripted server answer gives it as text, so the page
// meets both forms. infoState defaults to 1, with which the certification row leads to the photo
// screen and not the fast form.
ValueDictionary carRecord(std::int32_t allVerified, std::int32_t infoState = 1) {
    return ValueDictionary{{"cid", "C501"},
                           {"gender", "1"},
                           {"driverinfo", Value(ValueDictionary{{"carplate", "京A12345"},
                                                                {"cartypename", "奔雷-M3"},
                                                                {"cartype", "301"},
                                                                {"carcolor", 6},
                                                                {"allVerified", allVerified},
                                                                {"driver_info_state", infoState}})}};
}

class CarScreensTest : public kelotest::AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        // Carries no user record, so what the screens show comes from storeUser or from a scripted
        // driverInfoSet answer.
        answer("/User/userInfoGet", R"({"code":1})");
        answer("/Common/carTypeList", R"({"code":0,"list":[]})");
        answer("/User/submitVerifyRequest", R"({"code":1})");
        // The session comes after the answers, so a request it may start already finds one. The id
        // matches the record's "cid" and the end of the defaults key used further down.
        KLAuth::saveSession("C501", "tk-501");
    }
    void storeUser(const ValueDictionary& record) {
        KLUser::currentUser()->refreshWithEntities(record);
        ui.settle();
    }
    // An empty scene name means the storyboard's first scene. The push is not animated, so the
    // screen is in place once the interface has settled.
    template <class T>
    std::shared_ptr<T> open(const std::string& board, const std::string& scene = {}) {
        auto storyboard = UIStoryboard::storyboardWithName(board, nullptr);
        auto screen = std::dynamic_pointer_cast<T>(scene.empty() ? storyboard->instantiateInitialViewController()
                                                                 : storyboard->instantiateViewControllerWithIdentifier(scene));
        // EXPECT and not ASSERT, because a googletest ASSERT cannot be used in a function that
        // returns a value. The caller gets null and has to check it.
        EXPECT_TRUE(screen) << board << "/" << scene;
        if (screen) nav->pushViewController(screen, false);
        ui.settle();
        return screen;
    }
    // Takes section before row, the reverse of indexPathForRowInSection; section 1, row 0 is the
    // certification row on both screens.
    UITableViewCellRef cellAt(const UITableViewRef& table, NSInteger section, NSInteger row) {
        return table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(row, section));
    }
    void select(const UITableViewRef& table, NSInteger section, NSInteger row) {
        waitForToast();
        // Calls the table's delegate directly, so the page's own handler is tested without
        // simulating a touch.
        auto delegate = table->delegate();
        delegate->tableViewDidSelectRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(row, section));
        ui.settle();
    }
    // Every case in a loop starts from the same stack, with only the home screen left.
    void backToHome() {
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
    }
};

TEST_F(CarScreensTest, InformationPageRowsByState) {
    struct Row {
        std::int32_t state;
        const char* word;
        bool verified;
    };
    // State 7 stands for a number the page has no word for; it has to read like 0. Only 3 makes
    // the page read-only.
    const Row rows[] = {{3, "已认证", true}, {2, "未通过", false}, {1, "审核中", false}, {0, "未认证", false}, {7, "未认证", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        // Stored before the page opens, because the page copies the certification state when it
        // appears.
        storeUser(carRecord(row.state));
        auto page = open<KLCarInfoController>("CarInfo");
        ASSERT_TRUE(page);
        EXPECT_EQ(page->verified(), row.verified);
        auto table = page->infoTable();
        const char* labels[] = {"车牌号", "品牌型号", "车辆颜色"};
        const char* values[] = {"京A12345", "奔雷-M3", "蓝色"};
        for (int r = 0; r < 3; ++r) {
            auto cell = cellAt(table, 0, r);
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->textLabel()->text(), labels[r]);
            EXPECT_EQ(cell->detailTextLabel()->text(), values[r]);
            EXPECT_EQ(cell->accessoryType(), row.verified ? UITableViewCellAccessoryNone : UITableViewCellAccessoryDisclosureIndicator);
        }
        auto certify = cellAt(table, 1, 0);
        EXPECT_EQ(certify->textLabel()->text(), "车主认证");
        EXPECT_EQ(certify->detailTextLabel()->text(), row.word);
        EXPECT_EQ(certify->accessoryType(), UITableViewCellAccessoryDisclosureIndicator);
        EXPECT_EQ(shows(KLCarInfoController::kCertifiedNote), row.verified);
        EXPECT_TRUE(shows(" 认证常见问题"));
        // A certified car's values ignore taps.
        select(table, 0, 1);
        // Holds in both directions: a certified page is still on top after the tap, and any other
        // has been covered by the brand list.
        EXPECT_EQ(nav->topViewController() == page, row.verified);
        backToHome();
    }
}

// The three saves build on one another: each expects the values left in storage by the one before,
// so their order matters.
TEST_F(CarScreensTest, InformationPageSavesOneValueWithTheOthersAsStored) {
    storeUser(carRecord(0));
    // The answer holds the colour alone. The plate is still sent in the next save, which shows
    // that the answer is merged into the stored car and does not replace it.
    answer("/User/driverInfoSet", R"({"code":0,"userinfo":{"driverinfo":{"carcolor":"2"}}})");
    auto page = open<KLCarInfoController>("CarInfo");
    ASSERT_TRUE(page);
    auto table = page->infoTable();

    // The colour: the picker shows the stored colour, a tap saves at once.
    select(table, 0, 2);
    ASSERT_TRUE(page->colorField());
    EXPECT_TRUE(page->colorField()->isFirstResponder());
    EXPECT_EQ(page->colorPicker()->color(), "6");
    // Counted before the action so that each wait can ask for one more than was there. The peer is
    // asked by the full path with "/V3", the fixture's helpers by the path without it.
    const std::size_t before = peer.requestsTo("/V3/User/driverInfoSet").size();
    pickColour(page->colorPicker(), 3);
    // Has to stop the test on failure, since back() on an empty list of sent forms would be
    // undefined.
    ASSERT_TRUE(waitForRequests("/User/driverInfoSet", before + 1));
    settleReplies();
    EXPECT_FALSE(page->colorField()->isFirstResponder());
    auto form = sent("/User/driverInfoSet").back();
    EXPECT_EQ(form["carcolor"].stringValue(), "2");
    EXPECT_EQ(form["carno"].stringValue(), "京A12345");
    EXPECT_EQ(form["cartype"].stringValue(), "301");
    EXPECT_EQ(form["gender"].stringValue(), "1");
    EXPECT_EQ(form["cid"].stringValue(), "C501");
    // The first-time editor does send one, "2", which the next test checks.
    EXPECT_FALSE(form["type"].stringValue()) << "the page sends no type";
    EXPECT_EQ(cellAt(table, 0, 2)->detailTextLabel()->text(), "红色") << "reloaded from the stored answer";

    // A model from the brand list.
    select(table, 0, 1);
    auto brands = std::dynamic_pointer_cast<KLCarBrandListController>(nav->topViewController());
    ASSERT_TRUE(brands);
    EXPECT_EQ(brands->delegate(), page);
    // Leaves the brand list without choosing, then shows the same page object again. It therefore
    // appears a second time with its table and button already made.
    backToHome();
    nav->pushViewController(page, false);
    ui.settle();
    // The choice is handed over as the brand list would do it. The number 402 goes out as the text
    // "402".
    page->cartypeSelected(ValueDictionary{{"id", 402}, {"brand_name", "奔雷"}, {"model", "M5"}});
    ASSERT_TRUE(waitForRequests("/User/driverInfoSet", before + 2));
    settleReplies();
    form = sent("/User/driverInfoSet").back();
    EXPECT_EQ(form["cartype"].stringValue(), "402");
    EXPECT_EQ(form["carno"].stringValue(), "京A12345");
    // The colour saved a moment ago, not the 6 of the first record: the untouched values are read
    // again for each save.
    EXPECT_EQ(form["carcolor"].stringValue(), "2");

    // A plate from the plate editor, and the server's refusal shown as it says.
    answer("/User/driverInfoSet", R"({"code":215,"message":"车牌号格式不正确"})");
    select(table, 0, 0);
    auto plateEditor = std::dynamic_pointer_cast<KLCarNoEditController>(nav->topViewController());
    ASSERT_TRUE(plateEditor);
    EXPECT_EQ(plateEditor->editDelegate(), page);
    // The stored plate is split for editing: "京A12345" becomes "京A" on the button and "12345" in
    // the field.
    EXPECT_EQ(plateEditor->prefixBtn()->titleForState(UIControlStateNormal), "京A");
    EXPECT_EQ(plateEditor->carnoField()->text(), "12345");
    page->CarnoEditFinished(plateEditor, "沪B54321");
    ASSERT_TRUE(waitForRequests("/User/driverInfoSet", before + 3));
    settleReplies();
    form = sent("/User/driverInfoSet").back();
    EXPECT_EQ(form["carno"].stringValue(), "沪B54321");
    // Still the first model, although 402 was sent: the answer to that save named no model, and
    // only what the server returns is stored.
    EXPECT_EQ(form["cartype"].stringValue(), "301");
    EXPECT_EQ(lastToast(), "车牌号格式不正确");
    EXPECT_EQ(cellAt(table, 0, 0)->detailTextLabel()->text(), "京A12345") << "a refused plate is not shown";
}

// Each case leaves out or spoils one thing to show the order of the checks: plate, then model,
// then colour. A case that fails must stop there and send nothing.
TEST_F(CarScreensTest, EditorSavesInOrder) {
    storeUser(ValueDictionary{{"cid", "C501"}, {"gender", "2"}});
    answer("/User/driverInfoSet", R"({"code":0,"userinfo":{"driverinfo":{"carplate":"京AK8Q21"}}})");
    struct Row {
        const char* what;
        const char* tail;
        bool model, colour;
        const char* toast;         // "" none
        bool tailFocused, brandsOpen, colourOpen, sends;
    };
    // "K8Q2" is too short and "K8-21" has five characters but a wrong one, so they get different
    // messages. A small letter is accepted: "k8q21" goes out as "京AK8Q21". The saving case comes
    // last because its answer changes the stored user for whatever follows.
    const Row rows[] = {
        {"four characters", "K8Q2", true, true, "请输入完整的车牌号", true, false, false, false},
        {"bad tail", "K8-21", true, true, "车牌号格式不正确", false, false, false, false},
        {"no model", "k8q21", false, true, "", false, true, false, false},
        {"no colour", "K8Q21", true, false, "", false, false, true, false},
        {"complete", "k8q21", true, true, "", false, false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto editor = open<KLCarInfoEditController>("CarInfo", "carInfoEdit");
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->saveButton()->titleForState(UIControlStateNormal), "确认");
        auto tail = editor->carNoCell()->carnoField();
        tail->setText(row.tail);
        // Setting text from code raises no editing event in UIKit, so the editor is told by hand.
        editor->tailChanged();
        if (row.model) editor->cartypeSelected(ValueDictionary{{"id", 301}, {"brand_name", "奔雷"}, {"model", "M3"}});
        if (row.colour) {
            pickColour(editor->colorPicker(), 8);
            ui.settle();
        }
        const std::size_t before = peer.requestsTo("/V3/User/driverInfoSet").size();
        // Clears a message left by the previous case. The count taken next lets the silent cases
        // prove that no new one appeared, which lastToast alone could not show.
        KLNotifyViewManager::defaultManager()->hideNotify();
        const std::size_t toastsBefore = toasts().size();
        editor->save();
        ui.settle();
        if (*row.toast) {
            EXPECT_EQ(lastToast(), row.toast);
        } else {
            EXPECT_EQ(toasts().size(), toastsBefore);
        }
        // Only the short plate puts the cursor back into the field; the badly formed one shows its
        // message and leaves focus alone.
        EXPECT_EQ(tail->isFirstResponder(), row.tailFocused);
        EXPECT_EQ(std::dynamic_pointer_cast<KLCarBrandListController>(nav->topViewController()) != nullptr, row.brandsOpen);
        // The colour field may not exist yet in cases that never reach the colour, so it is tested
        // for null first.
        EXPECT_EQ(editor->colorField() && editor->colorField()->isFirstResponder(), row.colourOpen);
        if (row.sends) {
            ASSERT_TRUE(waitForRequests("/User/driverInfoSet", before + 1));
            settleReplies();
            const auto form = sent("/User/driverInfoSet").back();
            EXPECT_EQ(form["carno"].stringValue(), "京AK8Q21");
            EXPECT_EQ(form["cartype"].stringValue(), "301");
            EXPECT_EQ(form["carcolor"].stringValue(), "6");
            EXPECT_EQ(form["gender"].stringValue(), "2");
            EXPECT_EQ(form["type"].stringValue(), "2");
            EXPECT_EQ(nav->topViewController(), home) << "without a next screen the editor just closes";
        } else {
            // Compared with the count taken before save(), as earlier cases may already have sent
            // requests.
            EXPECT_EQ(peer.requestsTo("/V3/User/driverInfoSet").size(), before);
        }
        // Gives up focus before the editor is popped, so an open picker does not carry over into
        // the next case.
        if (editor->colorField()) editor->colorField()->resignFirstResponder();
        backToHome();
    }
}

TEST_F(CarScreensTest, EditorWithANextScreenLeavesItBelowIt) {
    storeUser(ValueDictionary{{"cid", "C501"}, {"gender", "1"}});
    answer("/User/driverInfoSet", R"({"code":0,"userinfo":{"driverinfo":{"carplate":"京AK8Q21"}}})");
    auto board = UIStoryboard::storyboardWithName("CarInfo", nullptr);
    auto editor = std::dynamic_pointer_cast<KLCarInfoEditController>(board->instantiateViewControllerWithIdentifier("carInfoEdit"));
    auto page = board->instantiateInitialViewController();
    // Set before the push, since the button's title depends on it: "下一步" with a next screen, "确认"
    // without one.
    editor->setNext(page);
    nav->pushViewController(editor, false);
    ui.settle();
    EXPECT_EQ(editor->saveButton()->titleForState(UIControlStateNormal), "下一步");
    // The prefix from the picker ("确认" puts it on the button).
    editor->choosePrefix();
    ui.settle();
    EXPECT_TRUE(editor->carNoField()->isFirstResponder());
    // The arguments are row, then component: row 8 of the first wheel and row 1 of the second.
    // Moving the wheels is only a choice; confirmPrefix puts it on the button.
    editor->carNoPicker()->view()->selectRow(8, 0, false);
    editor->carNoPicker()->view()->selectRow(1, 1, false);
    editor->confirmPrefix();
    ui.settle();
    const std::string prefix = editor->carNoCell()->prefixBtn()->titleForState(UIControlStateNormal);
    EXPECT_EQ(prefix, editor->carNoPicker()->carNo());
    // Guards against a confirm that does nothing: the button starts at "京A", and these rows have
    // to give something else.
    EXPECT_NE(prefix, "京A");
    editor->carNoCell()->carnoField()->setText("K8Q21");
    editor->cartypeSelected(ValueDictionary{{"id", 301}, {"brand_name", "奔雷"}, {"model", "M3"}});
    // The shown name is joined from the chosen model's two parts, brand and model, with a hyphen.
    EXPECT_EQ(cellAt(editor->infoTable(), 1, 0)->detailTextLabel()->text(), "奔雷-M3");
    pickColour(editor->colorPicker(), 0);
    ui.settle();
    EXPECT_EQ(cellAt(editor->infoTable(), 1, 1)->detailTextLabel()->text(), "白色");
    editor->save();
    // Counting from zero works here because this test sends no earlier save.
    ASSERT_TRUE(waitForRequests("/User/driverInfoSet", 1));
    settleReplies();
    EXPECT_EQ(sent("/User/driverInfoSet").back()["carno"].stringValue(), prefix + "K8Q21");
    // Home and the next page, with the editor taken out from between them. The size is asserted
    // first so that the indexing below is valid.
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(nav->topViewController(), page);
    EXPECT_EQ(nav->viewControllers()[0], home) << "next's way back leads below the editor";
    // The editor lets go of the next screen once it has been shown.
    EXPECT_FALSE(editor->next());
}

TEST_F(CarScreensTest, CertifiedCarScreen) {
    storeUser(carRecord(3));
    auto screen = open<KLCarInfoCertifyController>("KLPersonalHomePage", "CarInfoCertify");
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), "车辆信息");
    auto table = screen->tableView();
    auto car = std::dynamic_pointer_cast<KLUserDriverInfoCell>(cellAt(table, 0, 0));
    ASSERT_TRUE(car);
    EXPECT_EQ(car->carNameLabel->text(), "奔雷-M3");
    // A match of rfind at position 0 is a test for the beginning, so the colour and its two spaces
    // are fixed and the rest of the line is left open.
    EXPECT_EQ(car->carColorAndNumberLabel->text().rfind("蓝色  ", 0), 0u);
    // The row's height was measured on a separate sizing cell; asking the displayed cell must give
    // the same number, or the card would be cut or leave a gap.
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0)).size.height,
              car->heightOfCellByUserInfoEntity(GlobalObj::userInfoEntity()));
    const std::string note = KLCarInfoCertifyController::footerNote();
    EXPECT_EQ(note, "您已是认证车主，部分信息不能修改\n如需修改，请联系微信号" + KLBundleSettings::infoString("KeloServiceChatAccount") + "客服");
    // The comparison above would also pass with a missing account, since both sides read the same
    // setting.
    EXPECT_FALSE(KLBundleSettings::infoString("KeloServiceChatAccount").empty());
    EXPECT_TRUE(shows(note));
    // The note is the second section's footer only.
    EXPECT_FALSE(screen->tableViewViewForFooterInSection(table, 0).value_or(nullptr));
    // value_or folds an absent optional and an empty view into one null, so these two checks only
    // ask whether there is a view to show.
    EXPECT_TRUE(screen->tableViewViewForFooterInSection(table, 1).value_or(nullptr));

    // Both hairlines, the top one once however often the cell is drawn.
    auto row = std::dynamic_pointer_cast<KLCarCertifyCell>(cellAt(table, 1, 0));
    ASSERT_TRUE(row);
    // Each round asks for the top line twice, once through layout and once directly; six requests
    // in all must still leave one line.
    for (int i = 0; i < 3; ++i) {
        row->setNeedsLayout();
        row->layoutIfNeeded();
        row->setType(1);
    }
    int topLines = 0;
    // Looks only at the cell's direct subviews, which is where setType adds the line. Each match
    // adds 1.
    for (const auto& view : row->subviews()) topLines += view->tag() == kCarCertifyTopLineTag;
    EXPECT_EQ(topLines, 1);
    EXPECT_EQ(row->lines()->frame().origin.y, row->bounds().size.height - 0.5);
    EXPECT_EQ(row->lines()->frame().size.height, 0.5);

    // Section 0 takes no taps.
    select(table, 0, 0);
    EXPECT_EQ(nav->topViewController(), screen);
}

// The certification row of both car screens: the fast form only while it has not been sent,
// the flag is not stored and the driver is not certified.
TEST_F(CarScreensTest, CertificationRowOpeningRule) {
    struct Row {
        const char* flag;  // nullptr: none stored
        std::int32_t infoState, allVerified;
        bool fastForm;
    };
    // The fast form needs all three conditions: info state 0, not certified and no flag set. A
    // stored "0" counts as no flag, and a refused certification (2) still opens the form.
    const Row rows[] = {
        {nullptr, 0, 0, true},  {nullptr, 0, 2, true},  {nullptr, 0, 3, false}, {nullptr, 1, 0, false},
        {"1", 0, 0, false},     {"0", 0, 0, true},      {"1", 0, 3, false},
    };
    // Both screens hand the tap to the same function, so the same seven cases are run on each,
    // fourteen in all.
    for (bool certifiedScreen : {true, false}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(::testing::Message() << (certifiedScreen ? "CarInfoCertify " : "CarInfo ")
                                              << (row.flag ? row.flag : "-") << "/" << row.infoState << "/" << row.allVerified);
            auto defaults = NSUserDefaults::standardUserDefaults();
            // The defaults outlive a single case, so a case without a flag has to remove the one
            // an earlier case stored.
            if (row.flag) defaults->setObject(Value(row.flag), "fastVerified_C501");
            else defaults->removeObjectForKey("fastVerified_C501");
            storeUser(carRecord(row.allVerified, row.infoState));
            UITableViewRef table;
            if (certifiedScreen) table = open<KLCarInfoCertifyController>("KLPersonalHomePage", "CarInfoCertify")->tableView();
            else table = open<KLCarInfoController>("CarInfo")->infoTable();
            select(table, 1, 0);
            auto top = nav->topViewController();
            // Together with the next check this demands exactly one of the two screens, so a tap
            // that opens nothing fails as well.
            EXPECT_EQ(std::dynamic_pointer_cast<KLFastVerifiedApproachController>(top) != nullptr, row.fastForm);
            EXPECT_EQ(std::dynamic_pointer_cast<KLAuthenticationPhotoViewController>(top) != nullptr, !row.fastForm);
            backToHome();
        }
    }
}

// The rules card: made from its layout file with rounded corners, buttons left unwired, and the
// driver introduction page under the web host's "static" loaded scaled to fit.
TEST_F(CarScreensTest, RulesCardLoadsTheDriverIntroduction) {
    auto card = KLRuleSubAlertView::instanceView();
    ASSERT_TRUE(card);
    EXPECT_DOUBLE_EQ(card->layer()->cornerRadius(), 3);
    ASSERT_TRUE(card->ruleWebView());
    ASSERT_TRUE(card->toValidateBtn());
    ASSERT_TRUE(card->nextBtn());
    EXPECT_TRUE(card->toValidateBtn()->allTargets().empty());
    EXPECT_TRUE(card->nextBtn()->allTargets().empty());
    // Making the card loads nothing; the request exists only after the call below.
    EXPECT_FALSE(card->ruleWebView()->request());
    card->loadWebVeiwRequest();
    auto web = card->ruleWebView();
    EXPECT_TRUE(web->scalesPageToFit());
    ASSERT_TRUE(web->request());
    // Only the end of the address is compared, because the host in front of it comes from
    // configuration.
    const std::string address = web->request()->URL()->absoluteString();
    const std::string tail = "/static/h5/zhuanche/driver_intro.html";
    // Sizes are unsigned, so with a shorter address the subtraction below would wrap round to a
    // huge offset and substr would throw.
    ASSERT_GE(address.size(), tail.size());
    EXPECT_EQ(address.substr(address.size() - tail.size()), tail);
    // Ends the load so that it does not run on after the test.
    web->stopLoading();
}

// Needs no session or screen, as the function under test is static and works on the text alone.
TEST(KLUserDriverInfoCell, ModelNameAndColourLine) {
    struct Row {
        const char* typeName;
        const char* shown;
    };
    // A hyphen with no model after it is dropped, "奔雷-" becoming "奔雷"; one between two parts
    // stays. The last two cases check text without a hyphen and empty text, which must come back
    // unchanged.
    for (const Row& row : {Row{"奔雷-", "奔雷"}, Row{"奔雷-M3", "奔雷-M3"}, Row{"奔雷", "奔雷"}, Row{"", ""}}) {
        EXPECT_EQ(KLUserDriverInfoCell::shownModelName(row.typeName), row.shown) << row.typeName;
    }
}

}  // namespace
