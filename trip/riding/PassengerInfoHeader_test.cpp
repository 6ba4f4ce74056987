// The passenger info header that drivers and other passengers see: the info block by record
// (masked phone, genders, 998/999 + 1 rides, the box's width), the avatar and call button by
// record, the outbound and return strip of a tourism ride, the route strip by the height each
// order screen gives the header, the profile by the viewer's role and the chat reused.

#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/model/UserInfoEntity.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/graphics/UIImage.h"
#include "platform/host/LayoutCheck.h"
#include "platform/host/UIDriver.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "shell/links/LinkRecorder_test.h"
#include "trip/KLOrderInfoBaseController.h"
#include "trip/KLOrderInfoGKController.h"
#include "trip/detail/KLOrderInfoFactory.h"
#include "trip/riding/KLOrderPassengerInfoView.h"
#include "trip/riding/KLPassengerInfoActionController.h"
#include "ui/screens/TripTest_test.h"

namespace {

using triptest::detail;
using triptest::kMe;
using triptest::kOther;
using triptest::ride;

// The full record that the tests start from. Its values decide the first row of
// TheInfoBlockByRecord: gender 2 gives the female icon, the score 4.9 reads "4.9分", and the two
// booking numbers are added, 20 + 1, for "拼车21次".
const Json kInfoPassenger = {{"cid", kOther},
                             {"name", "乘客小王"},
                             {"gender", 2},
                             {"phone", "13800000004"},
                             {"logourl", ""},
                             {"stat_info", {{"as_passenger_average_score", 4.9}, {"booking_pay_num", 20}, {"booking_serve_num", 1}}}};

// Looks for an exact name among the events gathered since the last clearReports. It cannot tell
// which action logged the event, so a test clears the reports before the step it asks about.
bool infoHeaderLogged(const std::string& event) {
    const auto events = UsageAnalytics::primary()->events();
    return std::find(events.begin(), events.end(), event) != events.end();
}

class PassengerInfoHeaderTest : public triptest::TripTest {
protected:
    void SetUp() override {
        TripTest::SetUp();
        links.installScreens();
    }
    // Another passenger's order (the passenger kOther), with changes.
    static Json theirs(const Json& changes = Json::object()) {
        Json r = ride({{"passenger_user_info", kInfoPassenger}});
        // Changes work on top-level keys: a value replaces the old one whole, without merging, so
        // a row with its own passenger_user_info must repeat the cid it wants.
        for (const auto& [k, v] : changes.items()) {
            // A null stands for a missing key. The row "no passenger" passes Json(), and the ride
            // then has no passenger_user_info at all, rather than one holding null.
            if (v.is_null()) r.erase(k);
            else r[k] = v;
        }
        return r;
    }
    // Pushes the header as a screen of its own, with no order screen around it to set its height.
    // Tests that depend on the height go through open() instead.
    std::shared_ptr<KLPassengerInfoActionController> show(const Json& r) {
        auto header = alloc<KLPassengerInfoActionController>();
        header->init();
        header->setRideInfo(r);
        push(header);
        settle();
        return header;
    }
    // Takes the whole road to the header: the entry for order 8812 gets r as its reply and gives
    // way to an order screen, whose factory holds the header. The result is null if another kind
    // of screen is on top or its header is of another class, so callers assert it before use.
    std::shared_ptr<KLPassengerInfoActionController> open(const Json& r, long role) {
        answer("BookingDriver/getRideOrderDetail", detail(r));
        auto entry = alloc<KLOrderInfoGKController>();
        entry->init();
        entry->setRid("8812");
        entry->setRole(role);
        push(entry);
        settle();
        auto screen = top<KLOrderInfoBaseController>();
        return screen && screen->factory()
                   ? std::dynamic_pointer_cast<KLPassengerInfoActionController>(screen->factory()->headerController())
                   : nullptr;
    }
    void backToRoot() {
        nav->popToRootViewControllerAnimated(false);
        settle();
    }

    // The profile and the chat are other features' screens: what the header asks of them.
    kelotest::LinkRecorder links;
};

// One block serves the four rows, so a row also proves that the former values are overwritten:
// after "4.9分" the second record, which has no stat_info, must read "0.0分" and "拼车0次".
TEST_F(PassengerInfoHeaderTest, TheInfoBlockByRecord) {
    auto block = KLOrderPassengerInfoView::loadFromNib();
    ASSERT_TRUE(block);
    struct Row {
        const char* label;
        Json record;
        const char* name;
        const char* sex;
        const char* score;
        const char* times;
    };
    // The count is booking_pay_num plus booking_serve_num. 998 + 1 = 999 is still written in full,
    // while 999 + 1 = 1000 becomes "999+". A record without a name shows the first three digits of
    // the phone and eight stars. Gender 1, gender 0 and a missing gender share the male icon.
    const std::vector<Row> rows = {
        {"named, female", kInfoPassenger, "乘客小王", "icon_female", "4.9分", "拼车21次"},
        {"no name: masked phone", {{"name", ""}, {"phone", "13800000004"}, {"gender", 1}}, "138********", "icon_male", "0.0分",
         "拼车0次"},
        {"gender 0, 998 + 1", {{"name", "甲"}, {"gender", 0}, {"stat_info", {{"booking_pay_num", 998}, {"booking_serve_num", 1}}}},
         "甲", "icon_male", "0.0分", "拼车999次"},
        {"no gender, 999 + 1", {{"name", "乙"}, {"stat_info", {{"booking_pay_num", 999}, {"booking_serve_num", 1}}}}, "乙",
         "icon_male", "0.0分", "拼车999+次"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        block->setOrderUserInfo(UserInfoEntity::fromDictionary(row.record));
        EXPECT_EQ(block->userNameLabel()->text(), row.name);
        EXPECT_EQ(block->sexIcon()->image(), UIImage::imageNamed(row.sex));
        EXPECT_EQ(block->starNumLabel()->text(), row.score);
        EXPECT_EQ(block->timesLabel()->text(), row.times);
        // The box fits the count's one line beside the score box.
        block->layoutIfNeeded();
        // The expected width is built from its parts: the count's text as the app's own helper
        // measures it, the score box as laid out, and 3 more. The score box's frame is read here,
        // so the layout pass has to come first.
        const CGFloat count = ApplicationUtils::CGSizeWithSize(CGSizeMake(0, 18), row.times, 12).width;
        EXPECT_DOUBLE_EQ(block->startimeViewConswidth(), count + block->starView()->frame().size.width + 3);
    }
}

TEST_F(PassengerInfoHeaderTest, TheHeaderByRecord) {
    struct Row {
        const char* label;
        Json passenger;  // null: none
        const char* avatar;  // nullptr: no image
        bool badge;
        bool callable;
    };
    const Json voice = {{"url", "https://cdn.kelo.test/p.amr"}, {"duration_seconds", 3}};
    // A voice message under personality.voice_msg brings the badge, and a phone number enables the
    // call button. The gender may come as the string "1" and still counts as male. The row without
    // a gender expects no picture, although it has a logourl.
    const std::vector<Row> rows = {
        {"female with phone and voice", [&] { Json p = kInfoPassenger; p["personality"] = {{"voice_msg", voice}}; return p; }(),
         "F0_default_female_colour", true, true},
        {"male, empty phone", {{"cid", kOther}, {"gender", "1"}, {"phone", ""}}, "F0_default_male_colour", false, false},
        {"no gender, no phone", {{"cid", kOther}, {"logourl", "https://cdn.kelo.test/a.png"}}, nullptr, false, false},
        {"no passenger", Json(), nullptr, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        auto header = show(theirs({{"passenger_user_info", row.passenger}}));
        EXPECT_EQ(header->avatar()->avatarImageView()->image(), row.avatar ? UIImage::imageNamed(row.avatar) : nullptr);
        EXPECT_EQ(!header->avatar()->iconImageView()->isHidden(), row.badge);
        EXPECT_EQ(header->callButton()->isEnabled(), row.callable);
        EXPECT_TRUE(header->messageButton()->isEnabled());
        // A disabled button must also do nothing. The result of ui.tap is left unread, since a tap
        // on a disabled button may be turned down; what counts is that "选择操作" does not come up.
        if (!row.callable) {
            EXPECT_EQ(header->callButton()->imageForState(UIControlStateDisabled), UIImage::imageNamed("b22_icon_phone_grey"));
            ui.tap(platform::ViewQuery::label("打电话"));
            settle();
            EXPECT_FALSE(shows("选择操作"));
        }
        // The addresses of a same-city ride.
        EXPECT_NE(header->passengerInfo()->startAddrLabel()->text().find("天安门"), std::string::npos);
        EXPECT_NE(header->passengerInfo()->endAddrLabel()->text().find("国贸"), std::string::npos);
        backToRoot();
    }
}

TEST_F(PassengerInfoHeaderTest, AReturnTimeAddsTheStripAboveTheBlock) {
    struct Row {
        const char* label;
        Json changes;
        bool strip;
    };
    // The strip takes both type 21 and a return time; the other three rows lack one or both.
    const std::vector<Row> rows = {
        {"tourism with a return", {{"type", 21}, {"tourism_info", {{"plan_return_time", "20300107180000"}}}}, true},
        {"tourism without one", {{"type", 21}, {"tourism_info", {{"plan_return_time", ""}}}}, false},
        {"tourism, no tourism part", {{"type", 21}}, false},
        {"same city", Json::object(), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        auto header = show(theirs(row.changes));
        EXPECT_EQ(header->planTimesView() != nullptr, row.strip);
        // The strip pushes the rest down by 45: the block starts at 45 instead of 0, and the
        // avatar, 16 below the block's top, at 61 instead of 16.
        EXPECT_EQ(header->passengerInfo()->frame().origin.y, row.strip ? 45 : 0);
        EXPECT_EQ(header->avatar()->frame().origin.y, (row.strip ? 45 : 0) + 16);
        if (row.strip) {
            EXPECT_TRUE(shows("去程"));
            EXPECT_TRUE(shows("返程"));
            // The rows set no start time; 20300105083000 comes from the shared ride fixture. Both
            // expected texts go through the app's own formatter, so this checks which time lands
            // in which label, not how it is worded.
            EXPECT_EQ(header->startTimeLabel()->text(), ApplicationUtils::staticDateFormatSmartWeekdayWithTimeString("20300105083000"));
            EXPECT_EQ(header->returnTimeLabel()->text(), ApplicationUtils::staticDateFormatSmartWeekdayWithTimeString("20300107180000"));
        }
        backToRoot();
    }
}

TEST_F(PassengerInfoHeaderTest, TheRouteStripByTheHeightEachScreenGives) {
    const Json driverMe = {{"cid", kMe}, {"name", "我"}};
    const Json tourism = {{"type", 21}, {"tourism_info", {{"plan_return_time", "20300107180000"}}}};
    struct Row {
        const char* label;
        Json changes;
        long role;
        CGFloat height;
        bool route;
        bool wholeBlock;
    };
    // The height follows role and status: 110 for the driver of a paid order, 150 once the status
    // is onride, and 150 for a passenger viewer. The route button lies low in the header, so 110
    // cuts it off and 150 shows it, while the block stays whole in the three rows.
    const std::vector<Row> rows = {
        {"driver, riding", {{"status", "paid"}, {"driver_user_info", driverMe}}, 2, 110, false, true},
        {"driver, finished", {{"status", "onride"}, {"driver_user_info", driverMe}}, 2, 150, true, true},
        {"another passenger", Json::object(), 1, 150, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        auto header = open(theirs(row.changes), row.role);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->view()->frame().size.height, row.height);
        EXPECT_EQ(platform::UIDriver::isVisible(*header->routeButton()), row.route);
        const CGRect shown = platform::UIDriver::visibleScreenRect(*header->passengerInfo());
        EXPECT_EQ(shown.size.height >= KLOrderPassengerInfoView::kHeight, row.wholeBlock);
        backToRoot();
    }
    // With the strip: the driver's riding header grows to 156 and still cuts the route off.
    auto header = open(theirs({{"status", "paid"}, {"driver_user_info", driverMe}, {"type", 21}, {"tourism_info", tourism["tourism_info"]}}), 2);
    ASSERT_TRUE(header);
    // 156 is 46 more than the 110 of the same header without the strip. The strip moves the block
    // down by 45, and this growth makes up for it.
    EXPECT_EQ(header->view()->frame().size.height, 156);
    EXPECT_FALSE(platform::UIDriver::isVisible(*header->routeButton()));
}

// The screens whose header shows the route: the whole block (the end address at its foot) and
// the route button stand clear of the content below, the strip of a round trip or not.
TEST_F(PassengerInfoHeaderTest, HeadersShowingTheRouteHoldAllTheyShow) {
    const Json driverMe = {{"cid", kMe}, {"name", "我"}};
    const Json roundTrip = {{"type", 21}, {"tourism_info", {{"plan_return_time", "20300107180000"}}}};
    struct Row {
        const char* label;
        Json changes;
        long role;
    };
    const std::vector<Row> rows = {
        {"another passenger", Json::object(), 1},
        {"another passenger, round trip", roundTrip, 1},
        {"driver, finished", {{"status", "onride"}, {"driver_user_info", driverMe}}, 2},
        {"driver, finished round trip", {{"status", "onride"}, {"driver_user_info", driverMe}, {"type", 21}, {"tourism_info", roundTrip["tourism_info"]}}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        auto header = open(theirs(row.changes), row.role);
        ASSERT_TRUE(header);
        std::string found;
        // The layout check can report other kinds of finding too, which are passed over here. The
        // covered views are gathered into one string, so that a failure prints their paths and
        // details.
        for (const auto& f : platform::checkLayout()) {
            if (f.kind == platform::LayoutFinding::Kind::Covered) found += f.path + ": " + f.detail + "\n";
        }
        EXPECT_EQ(found, "");
        const CGRect address = platform::UIDriver::visibleScreenRect(*header->passengerInfo()->endAddrLabel());
        EXPECT_EQ(address.size.height, header->passengerInfo()->endAddrLabel()->bounds().size.height);
        const CGRect route = platform::UIDriver::visibleScreenRect(*header->routeButton());
        EXPECT_EQ(route.size.height, 30);
        EXPECT_LE(CGRectGetMaxY(route), CGRectGetMaxY(platform::UIDriver::visibleScreenRect(*header->view())));
        backToRoot();
    }
}

TEST_F(PassengerInfoHeaderTest, TheProfileByTheViewersRoleAndTheChatReused) {
    struct Row {
        const char* label;
        long roleType;
        bool ignoreRole;
    };
    // The stored role_type decides ignoreRole: 1 gives true, 2 gives false. The role asked for is
    // 1 in both rows, whoever is looking. The last row leaves 2 in the defaults, so the chat steps
    // after the loop run in the driver role.
    const Row rows[] = {{"viewer in the passenger role", 1, true}, {"viewer in the driver role", 2, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        NSUserDefaults::standardUserDefaults()->setInteger(row.roleType, "role_type");
        // Without this the second row would pass on the event that the first one logged.
        UsageAnalytics::primary()->clearReports();
        show(theirs());
        const auto asked = links.profiles.size();
        tap(platform::ViewQuery::label("乘客头像"));
        settle();
        ASSERT_EQ(links.profiles.size(), asked + 1);
        EXPECT_EQ(nav->topViewController(), links.last());
        const KLProfileLink& profile = links.profiles.back();
        EXPECT_EQ(profile.cid, kOther);
        EXPECT_EQ(profile.role, 1);
        EXPECT_EQ(profile.ignoreRole, row.ignoreRole);
        EXPECT_TRUE(infoHeaderLogged("d_orderdetail_homepage"));
        backToRoot();
    }
    // A chat with the passenger below: the message button goes back to it.
    auto chat = links.openChatWith(kOther);
    // The stack is now root, chat, header. The button has to find the chat beneath and go back to
    // it rather than open a second one.
    push(chat);
    auto header = show(theirs());
    UsageAnalytics::primary()->clearReports();
    tap(platform::ViewQuery::label("聊天"));
    settle();
    EXPECT_EQ(nav->topViewController(), chat);
    // Reuse asks for no new chat and logs no event. The chat made by openChatWith does not count
    // in links.chats, or the list could not be empty here.
    EXPECT_TRUE(links.chats.empty());
    EXPECT_FALSE(infoHeaderLogged("taxi_driver_chat"));
    // None open: a new chat with the passenger and the ride.
    backToRoot();
    // The test still holds the old chat, yet it is off the stack, and so the header opens another.
    // fate_score is given as a string and has to arrive as the number 12.
    header = show(theirs({{"fate_score", "12"}, {"fate_url", "https://h5.kelo.test/f"}}));
    header->sendMessageToPassenger();
    settle();
    ASSERT_EQ(links.chats.size(), 1u);
    EXPECT_EQ(nav->topViewController(), links.last());
    EXPECT_NE(nav->topViewController(), chat);
    const KLChatLink& opened = links.chats.back();
    EXPECT_EQ(opened.otherCid, kOther);
    EXPECT_EQ(opened.otherName, "乘客小王");
    EXPECT_EQ(opened.tripId, "8812");
    EXPECT_EQ(opened.fateScore, 12);
    EXPECT_EQ(opened.fateUrl, "https://h5.kelo.test/f");
    EXPECT_TRUE(infoHeaderLogged("taxi_driver_chat"));
}

}  // namespace
