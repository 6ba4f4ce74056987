// The home and work screen: the save rules (the certified driver asked only when a place
// changed, a missing place refused, missing times leave unsaved, a refusal keeps "提交"), the
// request it sends, the wheel's start, the question before dropping a change, and the rows.

#include "shell/session/AccountTestFixture_test.h"

#include "core/location/KLLocation.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "profile/me/KLAddressController.h"
#include "profile/me/KLSetAddressCell.h"
#include "profile/pages/KLWorkTimeCell.h"
#include "ui/KLAlertManager.h"
#include "ui/KLAlertView.h"
#include "ui/KLBarButtonItem.h"

namespace {

// Counts the success callbacks, so a test can tell a save that was reported from a screen that
// merely closed.
class AddressSaveCounter : public NSObject, public KLAddressControllerDelegate {
public:
    void addressAndTimeSetSuccess() override { ++saved; }
    int saved = 0;
};

// Coordinates are kept as strings, so an end the test leaves alone can be compared with the
// request as text.
const ValueDictionary kStoredHome{{"latitude", "39.98"}, {"longitude", "116.31"}, {"short_address", "中关村广场"},
                                  {"long_address", "北京市中关村广场"}};
const ValueDictionary kStoredWork{{"latitude", "39.917261"}, {"longitude", "116.440307"}, {"short_address", "国贸大厦"},
                                  {"long_address", "北京市国贸大厦"}};

class AddressScreenTest : public kelotest::AccountTest {
protected:
    // The base fixture is set up first, and the counter exists before open() hands it to a screen.
    void SetUp() override {
        AccountTest::SetUp();
        counter = alloc<AddressSaveCounter>();
    }
    // Logged in with the given profile; allVerified 3 makes a certified driver.
    static void logIn(const ValueDictionary& profile, int allVerified = 0) {
        // The session is saved under the same cid, "C88", that the profile carries and that the
        // request is later expected to send as user_cid.
        KLAuth::saveSession("C88", "tk-88");
        KLUser::currentUser()->refreshWithEntities(ValueDictionary{
            {"cid", "C88"}, {"user_profile_info", profile}, {"driverinfo", ValueDictionary{{"allVerified", allVerified}}}});
    }
    // Without times the two keys are left out altogether rather than stored as empty strings,
    // which is the state the unsaved leave and the "00:00" wheel depend on.
    static ValueDictionary fullProfile(bool withTimes = true) {
        ValueDictionary profile{{"living_point", kStoredHome}, {"working_point", kStoredWork}};
        if (withTimes) {
            profile.set("onwork_time", "08:30");
            profile.set("offwork_time", "18:00");
        }
        return profile;
    }
    // Gives null when the push yields no screen, so the delegate is set only on a real one.
    std::shared_ptr<KLAddressController> open() {
        auto screen = push<KLAddressController>(kAddressSceneIdentifier);
        if (screen) screen->setDelegate(counter);
        return screen;
    }
    // The long address is the short one with a city in front, so a request that swapped the two
    // fields would fail the comparison.
    static KLLocationRef place(double lat, double lon, const std::string& name) {
        auto location = KLLocation::initWithCoordinate({lat, lon});
        location->setShort_address(name);
        location->setAddress("北京市" + name);
        return location;
    }
    // Picks a place for the home (0) or the work (1) and comes back from the picker.
    void pick(const std::shared_ptr<KLAddressController>& screen, int type, const KLLocationRef& location) {
        // The picker opens for the given end, but the choice is delivered by calling the screen's
        // callback directly, with no picker as sender. The pop runs only if something still covers
        // the screen; otherwise it would remove the screen itself.
        screen->pickAddress(type);
        ui.settle();
        screen->searchDidFinished(nullptr, location);
        if (nav->topViewController() != screen) nav->popViewControllerAnimated(false);
        ui.settle();
    }
    static std::shared_ptr<KLAlertView> alert() { return KLAlertManager::defaultManager()->currentAlert(); }

    std::shared_ptr<AddressSaveCounter> counter;
};

// Who is asked before a save, and what the save does, row by row.
TEST_F(AddressScreenTest, SaveTable) {
    // A null asked means the save question must not appear. Where it is set, the row checks both
    // answers: cancel first, then confirm.
    struct Row {
        const char* what;
        bool certified;
        bool storedTimes;
        int pickType;  // -1 none
        bool setTime;  // the on-work time set on the wheel
        const char* asked;
        bool sends;
        bool leaves;
    } const rows[] = {
        // First: the stored record merges what later rows store.
        {"no times: leaves unsaved", false, false, 1, false, nullptr, false, true},
        {"driver changes work", true, true, 1, false, "已经修改信息，确认保存吗？", true, true},
        {"driver changes only a time", true, true, -1, true, nullptr, true, true},
        {"passenger changes work", false, true, 1, false, nullptr, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The peer keeps the requests of earlier rows, so each row compares against its own
        // starting count instead of zero.
        const std::size_t before = peer.requestsTo("/V3/User/updateUserInfo").size();
        // Cleared so that the value 2 checked after a save can only come from this row.
        NSUserDefaults::standardUserDefaults()->removeObjectForKey("role_type");
        answer("/User/updateUserInfo", R"({"code":0,"message":"保存成功","userinfo":{"cid":"C88"}})");
        logIn(fullProfile(r.storedTimes), r.certified ? 3 : 0);
        counter->saved = 0;
        auto screen = open();
        ASSERT_TRUE(screen);
        // The picked place differs from the stored work in name and coordinate, so the row counts
        // as a change of place. The third row has -1 and skips this, leaving both places as
        // stored.
        if (r.pickType >= 0) pick(screen, r.pickType, place(39.909574, 116.366521, "北京西站"));
        // Index 0 is the on-work time. The stored value is "08:30", so confirming "07:45" is a
        // real change, and it enables the save button without touching a place.
        if (r.setTime) {
            screen->pickTime(0);
            ui.settle();
            screen->timePicker()->setTime("07:45");
            screen->KLpickerViewSureBtnClick();
            ui.settle();
            EXPECT_EQ(screen->onworkTime(), "07:45");
        }
        EXPECT_TRUE(screen->saveItem()->enable());
        screen->save();
        ui.settle();
        if (r.asked) {
            ASSERT_TRUE(alert());
            EXPECT_EQ(alert()->content(), r.asked);
            EXPECT_EQ(alert()->tag(), 2);
            // Button 0 cancels and button 1 confirms. The count is checked between the two
            // answers, so a request sent too early, on the cancel, is caught here.
            screen->alertDissmissedBy(alert(), 0);
            ui.settle();
            EXPECT_EQ(peer.requestsTo("/V3/User/updateUserInfo").size(), before) << "cancelled: nothing sent";
            screen->alertDissmissedBy(alert(), 1);
        } else {
            // Only the save question is ruled out, by its text, so a different alert that happens
            // to be up does not fail the row.
            EXPECT_FALSE(alert() && alert()->content() == std::optional<std::string>("已经修改信息，确认保存吗？"));
        }
        if (r.sends) {
            ASSERT_TRUE(waitForRequests("/User/updateUserInfo", before + 1));
            // The request having arrived does not mean its reply was handled; the counter and
            // role_type are checked only after the replies settle.
            settleReplies();
            EXPECT_EQ(counter->saved, 1);
            EXPECT_EQ(NSUserDefaults::standardUserDefaults()->integerForKey("role_type"), 2);
        } else {
            // Settling first gives a wrongly sent request time to arrive before the count is
            // compared.
            settleReplies();
            EXPECT_EQ(peer.requestsTo("/V3/User/updateUserInfo").size(), before);
            EXPECT_EQ(counter->saved, 0);
        }
        // The row without times also leaves, so leaving alone does not prove a save; the counter
        // above separates the two cases.
        EXPECT_EQ(nav->topViewController() != screen, r.leaves);
        // The rows share one navigation stack and one alert manager, so the screen and a remaining
        // alert are removed before the next row opens its own.
        if (nav->topViewController() != home) nav->popToRootViewControllerAnimated(false);
        if (alert()) alert()->dismiss();
        ui.settle();
    }
}

TEST_F(AddressScreenTest, TheRequestCarriesBothPlacesTheTimesAndLeavesTheIndustry) {
    logIn(fullProfile());
    auto screen = open();
    // Only the home is picked. The working_ fields expected below must therefore come from the
    // stored profile, which shows that one changed place still sends the whole record.
    pick(screen, 0, place(39.99, 116.30, "颐和园"));
    answer("/User/updateUserInfo", R"({"code":0,"message":"保存成功","userinfo":{"cid":"C88"}})");
    screen->save();
    ASSERT_TRUE(waitForRequests("/User/updateUserInfo", 1));
    settleReplies();
    auto form = sent("/User/updateUserInfo").back();
    // A picked coordinate is sent with six decimals: 39.99 becomes "39.990000" and 116.30 becomes
    // "116.300000". The stored work values already have six, so they read the same as in the
    // profile. The industry goes out as "-1", since nothing here chooses one.
    const std::pair<const char*, const char*> expected[] = {
        {"user_cid", "C88"},           {"industry_id", "-1"},
        {"living_lat", "39.990000"},   {"living_lon", "116.300000"},
        {"living_short_address", "颐和园"}, {"living_long_address", "北京市颐和园"},
        {"working_lat", "39.917261"},  {"working_lon", "116.440307"},
        {"working_short_address", "国贸大厦"}, {"working_long_address", "北京市国贸大厦"},
        {"onwork_time", "08:30"},      {"offwork_time", "18:00"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(form[key].stringValue(), value) << key;
}

// A missing place is said and sends nothing; a refusal is shown and "提交" stays for another try.
TEST_F(AddressScreenTest, AMissingPlaceIsRefusedAndARefusalKeepsTheScreen) {
    // The home is the one thing missing. Both times are present, so the refusal comes from the
    // place and not from the rule that leaves unsaved without times.
    logIn(ValueDictionary{{"working_point", kStoredWork}, {"onwork_time", "08:30"}, {"offwork_time", "18:00"}});
    auto screen = open();
    pick(screen, 1, place(39.909574, 116.366521, "北京西站"));
    screen->save();
    ui.settle();
    EXPECT_EQ(lastToast(), "地址没填全哦");
    EXPECT_TRUE(peer.requestsTo("/V3/User/updateUserInfo").empty());

    // With the home added the record is complete, and the same screen can now send. The login is
    // not a certified driver, so no question comes in between.
    pick(screen, 0, place(39.99, 116.30, "颐和园"));
    // Any request that reaches the peer from here gets a nonzero code, whose message is expected
    // on screen word for word.
    answer("/User/updateUserInfo", R"({"code":215,"message":"家的地址不完整"})");
    screen->save();
    ASSERT_TRUE(waitForRequests("/User/updateUserInfo", 1));
    settleReplies();
    EXPECT_EQ(lastToast(), "家的地址不完整");
    EXPECT_EQ(nav->topViewController(), screen);
    EXPECT_TRUE(screen->saveItem()->enable());
    EXPECT_EQ(counter->saved, 0);
    // A successful save writes 2 to this key, as the save table checks; a refused one must leave
    // it unset.
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->objectForKey("role_type").isNothing());
}

// The wheel opens at the time shown, at the stored one, at the step below an uneven one; the
// cancel button changes nothing.
TEST_F(AddressScreenTest, TheWheelStartsAtTheShownOrStoredTime) {
    struct Row {
        const char* stored;
        const char* wheel;
    } const rows[] = {{nullptr, "00:00"}, {"07:45", "07:45"}, {"07:47", "07:45"}};
    for (const Row& r : rows) {
        ValueDictionary profile = fullProfile(false);
        // For the first row the key stays absent, so the wheel falls back to "00:00".
        if (r.stored) profile.set("onwork_time", r.stored);
        logIn(profile);
        auto screen = open();
        screen->pickTime(0);
        ui.settle();
        EXPECT_EQ(screen->timePicker()->time(), r.wheel) << (r.stored ? r.stored : "none");
        // The field may not have been created yet, so it is checked before it is used.
        ASSERT_TRUE(screen->timeFieldIfMade(0));
        EXPECT_TRUE(screen->timeFieldIfMade(0)->isFirstResponder());
        // "09:10" differs from the starting time of each row, so a value that slipped through on
        // cancel would show in the checks below.
        screen->timePicker()->setTime("09:10");
        screen->KLpickerViewCancelBtnClick();
        ui.settle();
        EXPECT_FALSE(screen->timeFieldIfMade(0)->isFirstResponder());
        // The field keeps the stored text, not the wheel's position: for "07:47" the wheel stands
        // at "07:45", yet onworkTime() is still "07:47". Opening the wheel must not round the
        // stored time.
        EXPECT_EQ(screen->onworkTime(), r.stored ? r.stored : "");
        // Opening and cancelling the wheel is no change, so there is nothing to save.
        EXPECT_FALSE(screen->saveItem()->enable());
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
    }
}

TEST_F(AddressScreenTest, CancellingAsksOnlyAfterAChange) {
    logIn(fullProfile());
    auto screen = open();
    screen->back();
    ui.settle();
    EXPECT_FALSE(alert());
    EXPECT_EQ(nav->topViewController(), home) << "nothing changed: it leaves at once";

    screen = open();
    // A picked work place that differs from the stored one is what makes back() ask instead of
    // leaving.
    pick(screen, 1, place(39.909574, 116.366521, "北京西站"));
    screen->back();
    ui.settle();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->content(), "确定放弃此次编辑？");
    // Button 0 keeps the screen and its edit, and button 1 drops the edit and leaves. Both answers
    // are given in turn to the same question.
    screen->alertDissmissedBy(alert(), 0);
    ui.settle();
    EXPECT_EQ(nav->topViewController(), screen);
    screen->alertDissmissedBy(alert(), 1);
    ui.settle();
    EXPECT_EQ(nav->topViewController(), home);
    EXPECT_TRUE(peer.requestsTo("/V3/User/updateUserInfo").empty());
}

// An empty place reads "请输入" without its full address and with one top line, even when the
// row is drawn again; a filled one shows both lines.
TEST_F(AddressScreenTest, RowsShowThePlacesOrTheirPrompt) {
    // The home is left out so that its row is empty, while the work and on-work time are filled to
    // give the contrasting rows.
    logIn(ValueDictionary{{"working_point", kStoredWork}, {"onwork_time", "08:30"}});
    auto screen = open();
    auto table = screen->tableView();
    // The lambda takes the section first, while the index path call takes the row first. Section 0
    // holds the places and section 1 the times.
    auto row = [&](int section, int index) {
        return screen->tableViewCellForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(index, section));
    };
    // Within this test home is the table cell and hides the fixture's root screen of the same
    // name.
    auto home = std::dynamic_pointer_cast<KLSetAddressCell>(row(0, 0));
    ASSERT_TRUE(home);
    EXPECT_EQ(home->title()->text(), "家庭住址");
    EXPECT_EQ(home->shortAddress()->text(), "请输入");
    EXPECT_TRUE(home->longAddress()->isHidden());
    // Fills the same cell a second time, as a table does when it reuses one. The top line is a
    // tagged subview, so counting the tags shows whether the second fill added another.
    home->setaddressWithLongAndShortAndTitle("", "", "家庭住址");
    int lines = 0;
    for (const auto& view : home->subviews()) lines += view->tag() == KLWorkTimeCell::kTopLineTag ? 1 : 0;
    EXPECT_EQ(lines, 1);

    auto work = std::dynamic_pointer_cast<KLSetAddressCell>(row(0, 1));
    ASSERT_TRUE(work);
    EXPECT_EQ(work->shortAddress()->text(), "国贸大厦");
    EXPECT_EQ(work->longAddress()->text(), "北京市国贸大厦");
    EXPECT_FALSE(work->longAddress()->isHidden());
    // The top line belongs to the first row only; the work row below it has none.
    EXPECT_FALSE(work->viewWithTag(KLWorkTimeCell::kTopLineTag));

    auto onwork = std::dynamic_pointer_cast<KLWorkTimeCell>(row(1, 0));
    ASSERT_TRUE(onwork);
    EXPECT_EQ(onwork->rightLable()->text(), "08:30");
    // A place row needs room for two address lines and is 90 high; a time row has one line and is
    // 45.
    EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(0, 0)), 90);
    EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(1, 1)), 45);
    EXPECT_TRUE(shot("address_screen.png"));
}

}  // namespace
