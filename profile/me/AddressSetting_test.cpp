// The home and company of a commuting booking: which end is home per ride type, when "保存"
// is on, what the save sends, the once-a-day refusal ending the screen, the question before
// leaving with a change, and where the picker opens.

#include "shell/session/AccountTestFixture_test.h"

#include "booking/KLAddressView.h"
#include "core/location/KLLocation.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "profile/me/AdressSettingViewController.h"
#include "ui/KLAlertManager.h"
#include "ui/KLAlertView.h"

namespace {

// Stands in for the booking form: it counts how often a saved pair is handed back and keeps the
// start's name from the last call.
class AddressPairReceiver : public NSObject, public adressSetingDelegate {
public:
    void adressSetingDataBack(const std::shared_ptr<NSObject>& page) override {
        ++calls;
        // The page arrives as a plain NSObject, so the name is read by key. A missing page or
        // value becomes an empty string.
        startName = page ? page->valueForKey("start_address").stringValue().value_or("") : "";
    }
    int calls = 0;
    std::string startName;
};

// The latitude has two decimals on purpose: an untouched home must go out as the same text,
// "39.98", while a picked place is sent with six decimals.
const ValueDictionary kHomePoint{{"latitude", "39.98"}, {"longitude", "116.31"}, {"short_address", "中关村广场"},
                                 {"long_address", "北京市中关村广场"}};
const ValueDictionary kWorkPoint{{"latitude", "39.917261"}, {"longitude", "116.440307"}, {"short_address", "国贸大厦"},
                                 {"long_address", "北京市国贸大厦"}};

class AddressSettingTest : public kelotest::AccountTest {
protected:
    // The screen compares the form's pair with the user's stored places, so the login and both
    // points must be in place before a test opens it.
    void SetUp() override {
        AccountTest::SetUp();
        KLAuth::saveSession("C88", "tk-88");
        KLUser::currentUser()->refreshWithEntities(
            ValueDictionary{{"cid", "C88"}, {"user_profile_info", ValueDictionary{{"living_point", kHomePoint}, {"working_point", kWorkPoint}}}});
        receiver = alloc<AddressPairReceiver>();
    }
    // The form's pair: home → company for types 1 and 4, company → home for 2 and 5.
    static ValueDictionary pairOf(std::int64_t rideType) {
        // Type 3 falls into the home-first case along with 1 and 4. For type 2 the start becomes
        // 国贸大厦 and the end 中关村广场.
        const bool companyFirst = rideType == 2 || rideType == 5;
        const ValueDictionary& start = companyFirst ? kWorkPoint : kHomePoint;
        const ValueDictionary& end = companyFirst ? kHomePoint : kWorkPoint;
        auto text = [](const ValueDictionary& point, const char* key) { return point[key].stringValue().value_or(""); };
        // The form names its values differently from the profile: latitude becomes start_la or
        // end_la, and short_address becomes start_adr or end_adr.
        return ValueDictionary{{"start_adr", text(start, "short_address")}, {"start_long_adr", text(start, "long_address")},
                               {"start_la", text(start, "latitude")},       {"start_lon", text(start, "longitude")},
                               {"end_adr", text(end, "short_address")},     {"end_long_adr", text(end, "long_address")},
                               {"end_la", text(end, "latitude")},           {"end_lon", text(end, "longitude")}};
    }
    // The receiver, the ride type and the pair are all given at construction, before the push
    // loads the screen.
    std::shared_ptr<AdressSettingViewController> open(std::int64_t rideType, const ValueDictionary& info) {
        auto screen = AdressSettingViewController::initWithtargetRideTypeAndadressInfo(receiver, rideType, info);
        EXPECT_TRUE(screen);
        nav->pushViewController(screen, false);
        ui.settle();
        return screen;
    }
    // Picks the start (0) or the end (1) and returns the picker it opened.
    std::shared_ptr<KLLocateSearchController> pick(const std::shared_ptr<AdressSettingViewController>& screen, int type,
                                                   const std::string& name, double lat, double lon) {
        type == 0 ? screen->setStartPoint() : screen->setEndPoint();
        ui.settle();
        // The cast gives null if the top screen is not the picker, which catches a tap that opened
        // nothing.
        auto picker = std::dynamic_pointer_cast<KLLocateSearchController>(nav->topViewController());
        EXPECT_TRUE(picker);
        auto location = KLLocation::initWithCoordinate({lat, lon});
        location->setShort_address(name);
        location->setAddress("北京市" + name);
        screen->searchDidFinished(picker, location);
        // The pop runs only while the picker is still on top; without the check it could take the
        // settings screen off the stack.
        if (nav->topViewController() != screen) nav->popViewControllerAnimated(false);
        ui.settle();
        return picker;
    }
    static std::shared_ptr<KLAlertView> alert() { return KLAlertManager::defaultManager()->currentAlert(); }

    std::shared_ptr<AddressPairReceiver> receiver;
};

// Ride types 1-5: the names of the ends, "保存" before and after a new company, and where the
// new company goes in the request.
TEST_F(AddressSettingTest, RideTypesNameTheEndsAndSendTheCompanyAsWork) {
    struct Row {
        std::int64_t rideType;
        const char* startName;
        const char* endName;
        // The index doubles as the argument to pick(): for type 2 the company is the start, so 0
        // is picked, and for type 1 it is the end, so 1.
        int companyEnd;  // the end that is the company; -1: not a commute
    } const rows[] = {{1, "家", "公司", 1}, {2, "公司", "家", 0}, {3, "家", "公司", -1}, {4, "家", "公司", 1}, {5, "公司", "家", 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.rideType);
        // The form's pair equals the stored places, so each row begins unmodified, with "保存" off.
        auto screen = open(r.rideType, pairOf(r.rideType));
        EXPECT_EQ(screen->title(), "地址设置");
        EXPECT_EQ(screen->startLabel()->text(), r.startName);
        EXPECT_EQ(screen->endLabel()->text(), r.endName);
        EXPECT_FALSE(screen->hasModifiedAddress()) << "the stored pair";
        EXPECT_FALSE(screen->rightBtn()->isEnabled());
        EXPECT_TRUE(screen->startHoldLabel()->isHidden());
        // The address block is as high as the window is wide.
        EXPECT_EQ(screen->addressBackViewHeight(), window->bounds().size.width);

        // Type 3 has no company end, so its end is picked instead. That pick must not count as a
        // change: hasModifiedAddress() stays false and "保存" stays off.
        pick(screen, r.companyEnd < 0 ? 1 : r.companyEnd, "北京西站", 39.894, 116.321);
        EXPECT_EQ(screen->hasModifiedAddress(), r.companyEnd >= 0);
        EXPECT_EQ(screen->rightBtn()->isEnabled(), r.companyEnd >= 0);
        if (r.companyEnd >= 0) {
            // Requests pile up over the rows, so the wait below is for one more than were there
            // before this save.
            const std::size_t before = peer.requestsTo("/V3/User/updateUserInfo").size();
            answer("/User/updateUserInfo", R"({"code":0,"message":"保存成功","userinfo":{"cid":"C88"}})");
            screen->saveAdress();
            ASSERT_TRUE(waitForRequests("/User/updateUserInfo", before + 1));
            settleReplies();
            auto form = sent("/User/updateUserInfo").back();
            EXPECT_EQ(form["user_cid"].stringValue(), "C88");
            // The new company belongs in the working_ fields whichever end it was picked for.
            // Sending the start as the home would pass for types 1 and 4 and fail here for 2 and
            // 5.
            EXPECT_EQ(form["working_short_address"].stringValue(), "北京西站");
            EXPECT_EQ(form["working_long_address"].stringValue(), "北京市北京西站");
            // The picked 39.894 is written with six decimals, while the untouched home keeps the
            // text it had in the form.
            EXPECT_EQ(form["working_lat"].stringValue(), "39.894000");
            EXPECT_EQ(form["working_lon"].stringValue(), "116.321000");
            EXPECT_EQ(form["living_short_address"].stringValue(), "中关村广场");
            EXPECT_EQ(form["living_lat"].stringValue(), "39.98");
            EXPECT_EQ(nav->topViewController(), home) << "saved: the screen is gone";
            EXPECT_EQ(receiver->calls, 1);
            // The form gets its pair back by end, not by meaning: for types 2 and 5 the start is
            // the new company, for 1 and 4 it is still the home.
            EXPECT_EQ(receiver->startName, r.companyEnd == 0 ? "北京西站" : "中关村广场");
            // One receiver serves all the rows, so its count starts again from zero.
            receiver->calls = 0;
            // The stored pair is the old one again for the next row.
            KLUser::currentUser()->refreshWithEntities(ValueDictionary{
                {"user_profile_info", ValueDictionary{{"living_point", kHomePoint}, {"working_point", kWorkPoint}}}});
        }
        // Type 3 saves nothing and its screen is still open, so it is removed before the next row.
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
    }
}

// Missing ends keep "保存" off; a value the form lacks is left out of the request.
TEST_F(AddressSettingTest, BothEndsAreNeededAndMissingValuesAreLeftOut) {
    // Type 1 makes this start the home. The end is missing entirely, and so is the start's long
    // address, which the last checks rely on.
    auto screen = open(1, ValueDictionary{{"start_adr", "中关村广场"}, {"start_la", "39.98"}, {"start_lon", "116.31"}});
    EXPECT_FALSE(screen->endHoldLabel()->isHidden()) << "no end: the prompt shows";
    // The empty end differs from the stored company, so the pair counts as modified before a pick.
    // "保存" needs both a change and two filled ends.
    EXPECT_TRUE(screen->hasModifiedAddress());
    EXPECT_FALSE(screen->rightBtn()->isEnabled()) << "modified, but without an end";
    pick(screen, 1, "北京西站", 39.894, 116.321);
    EXPECT_TRUE(screen->rightBtn()->isEnabled());
    EXPECT_TRUE(screen->endHoldLabel()->isHidden());
    EXPECT_EQ(screen->endAdressLabel()->text(), "北京西站");
    answer("/User/updateUserInfo", R"({"code":0,"message":"保存成功","userinfo":{"cid":"C88"}})");
    screen->saveAdress();
    ASSERT_TRUE(waitForRequests("/User/updateUserInfo", 1));
    settleReplies();
    auto form = sent("/User/updateUserInfo").back();
    // The stored profile does have a long home address, but the request is built from the form's
    // pair. The key must be absent, neither sent empty nor filled in from the profile.
    EXPECT_FALSE(form.contains("living_long_address"));
    EXPECT_EQ(form["living_short_address"].stringValue(), "中关村广场");
}

// 1612 explains the rule and "知道了" ends the screen unsaved; another refusal is a toast and the
// screen stays; a transport failure likewise.
TEST_F(AddressSettingTest, TheOncePerDayRefusalEndsTheScreen) {
    auto screen = open(1, pairOf(1));
    pick(screen, 1, "北京西站", 39.894, 116.321);

    // An ordinary refusal comes first. The screen keeps the picked company, so the second save
    // below can be sent without another pick.
    answer("/User/updateUserInfo", R"({"code":215,"message":"公司地址的位置不正确"})");
    screen->saveAdress();
    ASSERT_TRUE(waitForRequests("/User/updateUserInfo", 1));
    settleReplies();
    EXPECT_EQ(lastToast(), "公司地址的位置不正确");
    EXPECT_EQ(nav->topViewController(), screen);

    answer("/User/updateUserInfo", R"({"code":1612,"message":"家/公司地址每天只能修改一次"})");
    screen->saveAdress();
    // Two counts the refused request above as well as this one.
    ASSERT_TRUE(waitForRequests("/User/updateUserInfo", 2));
    settleReplies();
    ASSERT_TRUE(alert());
    // The alert joins the server's message to a fixed sentence that points the user to the other
    // kind of booking, so a new server text changes only the first part.
    EXPECT_EQ(alert()->content(), "家/公司地址每天只能修改一次。如要选择此路线出行，请返回首页到其他预约下单。");
    EXPECT_EQ(alert()->cancelText(), "知道了");
    // The one button left is the cancel button, so its index is 0, and here 0 ends the screen. In
    // the question before leaving, 0 means stay.
    EXPECT_TRUE(alert()->hideConfirm()) << "its one button";
    waitForToast();
    EXPECT_TRUE(shot("address_setting_1612.png"));
    screen->alertDissmissedBy(alert(), 0);
    ui.settle();
    EXPECT_EQ(nav->topViewController(), home);
    // The screen closes without calling the receiver; only a successful save hands a pair back.
    EXPECT_EQ(receiver->calls, 0) << "the form keeps its pair";
}

TEST_F(AddressSettingTest, LeavingAfterAPickAsks) {
    auto screen = open(2, pairOf(2));
    screen->back();
    ui.settle();
    EXPECT_EQ(nav->topViewController(), home) << "unchanged: it leaves at once";

    screen = open(2, pairOf(2));
    // For type 2 the start is the company, so this pick changes the stored pair and back() has to
    // ask.
    pick(screen, 0, "北京西站", 39.894, 116.321);
    EXPECT_TRUE(shot("address_setting.png"));
    screen->back();
    ui.settle();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "提示");
    EXPECT_EQ(alert()->content(), "资料已修改，真的不保存退出？");
    // Answering 0 must leave the edit open; answering 1 then drops it and closes the screen, with
    // nothing sent.
    screen->alertDissmissedBy(alert(), 0);
    ui.settle();
    EXPECT_EQ(nav->topViewController(), screen) << "取消 stays";
    screen->alertDissmissedBy(alert(), 1);
    ui.settle();
    EXPECT_EQ(nav->topViewController(), home);
    EXPECT_TRUE(peer.requestsTo("/V3/User/updateUserInfo").empty());
}

// The start's picker opens at the start, or at the end while the start is empty; the end's at
// the end only; an invalid coordinate gives no default.
TEST_F(AddressSettingTest, ThePickerOpensAtTheDefaultLocation) {
    // Each row is opened as ride type 1, so only the pair and the tapped end vary.
    struct Row {
        const char* what;
        ValueDictionary info;
        int type;
        const char* expected;  // short address of the default, nullptr: none
    } const rows[] = {
        {"start with a start", pairOf(1), 0, "中关村广场"},
        {"start without a start", ValueDictionary{{"end_adr", "国贸大厦"}, {"end_la", "39.917261"}, {"end_lon", "116.440307"}}, 0, "国贸大厦"},
        {"end without an end", ValueDictionary{{"start_adr", "中关村广场"}, {"start_la", "39.98"}, {"start_lon", "116.31"}}, 1, nullptr},
        {"start at an invalid place", ValueDictionary{{"start_adr", "中关村广场"}, {"start_la", "139"}, {"start_lon", "116.31"}}, 0, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        auto screen = open(1, r.info);
        r.type == 0 ? screen->setStartPoint() : screen->setEndPoint();
        ui.settle();
        auto picker = std::dynamic_pointer_cast<KLLocateSearchController>(nav->topViewController());
        ASSERT_TRUE(picker);
        if (r.expected) {
            ASSERT_TRUE(picker->defaultLocation());
            EXPECT_EQ(picker->defaultLocation()->short_address(), r.expected);
        } else {
            EXPECT_FALSE(picker->defaultLocation());
        }
        // Both the picker and the settings screen are on the stack, so a single pop would not be
        // enough to get back to the root.
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
    }
}

}  // namespace
