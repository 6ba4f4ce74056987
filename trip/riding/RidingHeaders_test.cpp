// The passenger's riding headers, single ride and 1+1: the driver card and the fellow
// passenger's card by record (masked phone, genders, 999/1000 rides, jobs, no car), the
// fellow passenger chosen by cid, the avatar and call button by the driver record, chat reused
// from the root stack or opened with the ride, profiles, the call sheet, and the route strip
// shown only where the order screen gives the header room for it.

#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/model/RideEntity.h"
#include "core/model/SimpleUserEntity.h"
#include "core/model/UserInfoEntity.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/host/UIDriver.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controls/UIPageControl.h"
#include "shell/links/LinkRecorder_test.h"
#include "trip/KLOrderInfoBaseController.h"
#include "trip/KLOrderInfoGKController.h"
#include "trip/detail/KLOrderInfoFactory.h"
#include "trip/riding/KLDriverInfoActionController.h"
#include "trip/riding/KLMultiRideOtherPassengerView.h"
#include "trip/riding/KLOrderDriverInfoView.h"
#include "trip/riding/KLOrderRouteController.h"
#include "trip/riding/KLPassengerRidingHeaderController.h"
#include "ui/media/KLAvatar.h"
#include "ui/screens/TripTest_test.h"

namespace {

using triptest::detail;
using triptest::kMe;
using triptest::kOther;
using triptest::kThird;
using triptest::ride;

// The shared full driver record. Its counts, 12 served and 3 paid, are added by the driver card,
// so the expected text is 拼车15次. The gender is a string here, while headersPassenger() gives a
// number, so the tests cover both forms of the field.
const Json kHeadersDriver = {{"cid", kOther},
                             {"name", "车主老李"},
                             {"gender", "1"},
                             {"phone", "13800000002"},
                             {"logourl", ""},
                             {"driverinfo", {{"cartypename", "大众 朗逸"}, {"carplate", "京A12345"}, {"carcolor", "1"}}},
                             {"stat_info", {{"as_driver_average_score", 4.8}, {"booking_serve_num", 12}, {"booking_pay_num", 3}}}};

// Builds a fellow passenger record from defaults, then lays the entries of more over them: a key
// that is already there is replaced, a new one is added. The default gender is the number 2, which
// the fellow passenger's card shows as female.
Json headersPassenger(const char* cid, const char* name, const Json& more = Json::object()) {
    Json p = {{"cid", cid}, {"name", name}, {"gender", 2}, {"phone", "13800000004"}, {"logourl", ""}};
    for (const auto& [k, v] : more.items()) p[k] = v;
    return p;
}

// Builds the "multi_ride" value that pairs ride 8812, the one these tests open, with ride 8813. A
// null argument leaves its passenger key out altogether instead of storing a null, which is how
// the rows without passenger1 or passenger2 are made.
Json headersMulti(const Json& first, const Json& second) {
    Json m = {{"id", 1}, {"ride_id1", 8812}, {"ride_id2", 8813}, {"status", "paid"}};
    if (!first.is_null()) m["passenger1"] = first;
    if (!second.is_null()) m["passenger2"] = second;
    return m;
}

// Looks for the exact event name among all events recorded so far. Events stay until
// clearReports(), so a test that expects no event after an earlier action has logged the same one
// must clear first.
bool headersLogged(const std::string& event) {
    const auto events = UsageAnalytics::primary()->events();
    return std::find(events.begin(), events.end(), event) != events.end();
}

class RidingHeadersTest : public triptest::TripTest {
protected:
    // The base fixture is set up first, then the recorder's screens are installed in place of the
    // profile and chat screens. A header that opens one of them leaves a link in links, which the
    // tests read back field by field.
    void SetUp() override {
        TripTest::SetUp();
        links.installScreens();
    }
    // The passenger's order screen for the ride, through the entry.
    std::shared_ptr<KLOrderInfoBaseController> open(const Json& r) {
        // The reply has to be registered before the entry is pushed, because the entry loads the
        // order by its rid while settle() runs. What top() returns afterwards is the order screen
        // that the loaded ride led to, not the entry itself.
        answer("BookingDriver/getRideOrderDetail", detail(r));
        auto entry = alloc<KLOrderInfoGKController>();
        entry->init();
        entry->setRid("8812");
        entry->setRole(1);
        push(entry);
        settle();
        return top<KLOrderInfoBaseController>();
    }
    // Gives null for a null screen, for a screen without a factory and for a header of another
    // type than H. One ASSERT_TRUE on the result therefore covers a failed load as well as the
    // wrong header being chosen for the ride.
    template <class H>
    static std::shared_ptr<H> headerOf(const std::shared_ptr<KLOrderInfoBaseController>& screen) {
        return screen && screen->factory() ? std::dynamic_pointer_cast<H>(screen->factory()->headerController()) : nullptr;
    }
    // A header shown alone on the stack, for what does not depend on its height.
    template <class H>
    std::shared_ptr<H> show(const Json& r) {
        // The ride is handed over before the push, so the header already has its record when its
        // view is loaded and laid out. No order screen is involved, so the header's height is not
        // the one the order page would give it.
        auto header = alloc<H>();
        header->init();
        header->setRideInfo(r);
        push(header);
        settle();
        return header;
    }
    // A paid ride with the full driver, changed key by key. A null value removes the key, so
    // {"multi_ride", Json()} gives a ride with no such key. Other values replace the whole
    // top-level entry without merging: passing "driver_user_info" drops every field of
    // kHeadersDriver that the new record does not repeat.
    static Json paid(const Json& changes = Json::object()) {
        Json r = ride({{"status", "paid"}, {"driver_user_info", kHeadersDriver}, {"fate_score", 87}, {"fate_url", "https://h5.kelo.test/fate"}});
        for (const auto& [k, v] : changes.items()) {
            if (v.is_null()) r.erase(k);
            else r[k] = v;
        }
        return r;
    }
    // Loops over rows call this at the end of a pass, so that the next header is pushed on the
    // bare root and not on top of the previous row's screens. Without it stack().back() and taps
    // by label could meet leftovers.
    void backToRoot() {
        nav->popToRootViewControllerAnimated(false);
        settle();
    }

    // The profiles and chats are other features' screens: what the headers ask of them.
    kelotest::LinkRecorder links;
};

TEST_F(RidingHeadersTest, TheDriverCardByRecord) {
    // One card serves all rows, so every row after the first also checks that the text and
    // pictures of the record before it are replaced, not just that an empty card is filled
    // properly.
    auto card = KLOrderDriverInfoView::loadFromNib();
    ASSERT_TRUE(card);
    card->setFrame(CGRectMake(0, 0, 205, 83));
    struct Row {
        const char* label;
        Json record;  // null: no record
        const char* name;
        const char* sex;  // nullptr: not checked
        const char* score;
        const char* times;
        const char* car;
        bool marks;  // certified mark and score box shown
    };
    // These two records sit on either side of the display limit: 998 + 1 = 999 is written out in
    // full, while 999 + 1 = 1000 turns into 999+. The whole number 5 in the second one also checks
    // that a score keeps its decimal, as 5.0分.
    const Json stats999 = {{"as_driver_average_score", 4.5}, {"booking_serve_num", 998}, {"booking_pay_num", 1}};
    const Json stats1000 = {{"as_driver_average_score", 5}, {"booking_serve_num", 999}, {"booking_pay_num", 1}};
    // A phone used as a name keeps its first three digits and turns the other eight into stars.
    // The plate 京A12345 keeps its first character and last three, giving 京***345, while the
    // three-character 京A1 is shown as it is. Colour code 1 reads 白色 and 3 reads 黑色, but a colour
    // without type and plate still counts as no car.
    const std::vector<Row> rows = {
        {"full record", kHeadersDriver, "车主老李", "icon_male", "4.8分", "拼车15次", "大众 朗逸 [京***345] 白色", true},
        {"no name: masked phone", {{"name", ""}, {"phone", "13800000002"}, {"gender", "2"}}, "138********", "icon_female", "0.0分",
         "拼车0次", "暂无车辆信息", true},
        {"gender 0 is male here", {{"name", "甲"}, {"gender", "0"}, {"stat_info", stats999}}, "甲", "icon_male", "4.5分", "拼车999次",
         "暂无车辆信息", true},
        {"no gender, 1000 rides", {{"name", "乙"}, {"stat_info", stats1000}}, "乙", "icon_male", "5.0分", "拼车999+次", "暂无车辆信息", true},
        {"car without type and plate", {{"name", "丙"}, {"driverinfo", {{"carcolor", "3"}}}}, "丙", "icon_male", "0.0分", "拼车0次",
         "暂无车辆信息", true},
        {"short plate kept", {{"name", "丁"}, {"driverinfo", {{"cartypename", "本田"}, {"carplate", "京A1"}, {"carcolor", "3"}}}}, "丁",
         "icon_male", "0.0分", "拼车0次", "本田 [京A1] 黑色", true},
        {"no record", Json(), "匹配车主中...", nullptr, nullptr, nullptr, "暂无车辆信息", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // A null row is passed as a null entity, not as an entity made from an empty record. The
        // card tells the two apart: a record with few fields gets zeros and the marks, no record
        // gets the waiting text.
        card->setOrderUserInfo(row.record.is_null() ? nullptr : UserInfoEntity::fromDictionary(row.record));
        EXPECT_EQ(card->userNameLabel()->text(), row.name);
        EXPECT_EQ(card->carInfoLabel()->text(), row.car);
        if (row.sex) {
            EXPECT_EQ(card->sexIcon()->image(), UIImage::imageNamed(row.sex));
        }
        if (row.score) {
            EXPECT_EQ(card->starNumLabel()->text(), row.score);
        }
        if (row.times) {
            EXPECT_EQ(card->timesLabel()->text(), row.times);
        }
        // The row without a record comes last, after rows that showed both marks, so here the card
        // has to hide them again and cannot pass just because they started out hidden.
        EXPECT_EQ(card->certifiedImageView()->isHidden(), !row.marks);
        EXPECT_EQ(card->startimeView()->isHidden(), !row.marks);
    }
}

TEST_F(RidingHeadersTest, TheFellowPassengersCardByRecord) {
    auto card = KLMultiRideOtherPassengerView::loadFromNib(nullptr);
    ASSERT_TRUE(card);
    // Before any record: chat usable, call not.
    EXPECT_TRUE(card->chatBtn()->isEnabled());
    EXPECT_FALSE(card->callPhoneBtn()->isEnabled());
    EXPECT_EQ(card->chatBtn()->backgroundImageForState(UIControlStateDisabled), UIImage::imageNamed("icon_message_gray"));
    struct Row {
        const char* label;
        Json record;
        const char* photo;
        const char* gender;
        const char* times;
        const char* job;
        bool callable;
    };
    // The ride count is again the sum of both fields: 999 + 0 stays 拼车999次, and the 999 + 1 of the
    // next record becomes 拼车999+次.
    const Json stats = {{"as_passenger_average_score", 4.25}, {"booking_pay_num", 999}, {"booking_serve_num", 0}};
    const Json many = {{"booking_pay_num", 999}, {"booking_serve_num", 1}};
    // Gender 0 gives the female pictures on this card, the opposite of the driver card, so the two
    // must not share one gender rule. The job line is industry, a space, then profession. With no
    // industry the space stays in front, hence " 教师", and with neither part a fixed text takes
    // over. The female row has no phone key, which leaves the call button off.
    const std::vector<Row> rows = {
        {"male, industry and profession", {{"gender", 1}, {"industry_name", "互联网"}, {"personality", {{"profession", "工程师"}}},
                                           {"phone", "13800000004"}, {"stats", stats}},
         "F0_default_male_colour", "icon_male", "拼车999次", "互联网 工程师", true},
        {"female, industry only", {{"gender", 2}, {"industry_name", "教育"}, {"stats", many}}, "F0_default_female_colour",
         "icon_female", "拼车999+次", "教育", false},
        {"gender 0 is female here, profession only", {{"gender", 0}, {"personality", {{"profession", "教师"}}}, {"phone", ""}},
         "F0_default_female_colour", "icon_female", "拼车0次", " 教师", false},
        {"neither", {{"gender", 1}}, "F0_default_male_colour", "icon_male", "拼车0次", "行业未设置", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // The rows are const, so the name and logo common to all of them are put into a copy.
        Json record = row.record;
        record["name"] = "小王";
        record["logourl"] = "";
        card->updateViewWithUserInfo(SimpleUserEntity::fromDictionary(record));
        EXPECT_EQ(card->photoImageView()->image(), UIImage::imageNamed(row.photo));
        EXPECT_EQ(card->genderImageView()->image(), UIImage::imageNamed(row.gender));
        EXPECT_EQ(card->userNameLabel()->text(), "小王");
        EXPECT_EQ(card->timesLabel()->text(), row.times);
        EXPECT_EQ(card->professionLabel()->text(), row.job);
        EXPECT_EQ(card->callPhoneBtn()->isEnabled(), row.callable);
    }
    // 4.25 is exact in binary, so formatting it with one decimal meets a true tie. Rounding half
    // to even gives 4.2, where rounding half up would give 4.3. A change of the formatting method
    // would show up here.
    card->updateViewWithUserInfo(SimpleUserEntity::fromDictionary(Json{{"gender", 1}, {"stats", stats}}));
    EXPECT_EQ(card->starNumLabel()->text(), "4.2分");
}

TEST_F(RidingHeadersTest, TheFellowPassengerIsTheOtherOfThePairByCid) {
    // kMe is the signed-in user's cid. The other two passengers have different names, so the label
    // on page 2 tells which of the pair was picked.
    const Json me = headersPassenger(kMe, "我");
    const Json second = headersPassenger(kOther, "乘客小王");
    const Json third = headersPassenger(kThird, "乘客小张");
    struct Row {
        const char* label;
        Json multi;  // null: no "multi_ride"
        const char* fellow;  // nullptr: none
    };
    const std::vector<Row> rows = {
        {"I am passenger1", headersMulti(me, second), "乘客小王"},
        {"I am passenger2", headersMulti(third, me), "乘客小张"},
        {"I am neither", headersMulti(third, second), "乘客小张"},
        {"no passenger1", headersMulti(Json(), second), nullptr},
        {"I am passenger1, no passenger2", headersMulti(me, Json()), nullptr},
        {"no multi_ride", Json(), nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        auto header = show<KLPassengerRidingHeaderController>(paid({{"multi_ride", row.multi}}));
        const auto fellow = header->multiPassengerInfo();
        ASSERT_EQ(fellow.has_value(), row.fellow != nullptr);
        // Pages are as wide as the scrolling row, so the expected sizes are taken from its frame
        // and not from the screen. With a fellow passenger the content is two widths long and can
        // be paged; without one it is a single width and has no dots.
        const CGFloat width = header->containerScroll()->frame().size.width;
        EXPECT_EQ(header->pageControl()->numberOfPages(), row.fellow ? 2 : 1);
        EXPECT_EQ(header->pageControl()->dotViews().empty(), !row.fellow);
        EXPECT_EQ(header->containerScroll()->contentSize().width, row.fellow ? 2 * width : width);
        // Page 2 is built either way, one row width along; filled only with a fellow passenger.
        ASSERT_TRUE(header->passengerView());
        EXPECT_EQ(header->passengerView()->frame(), CGRectMake(width, 0, width, KLPassengerRidingHeaderController::kRowHeight));
        EXPECT_EQ(header->passengerView()->userNameLabel()->text(), row.fellow ? row.fellow : "");
        // The card's chat button is enabled before any record is set, so on an unfilled page 2 it
        // is the lack of a target that keeps it from acting.
        EXPECT_EQ(header->passengerView()->chatBtn()->allTargets().empty(), !row.fellow);
        backToRoot();
    }
}

TEST_F(RidingHeadersTest, TheDriverPageByRecord) {
    struct Row {
        const char* label;
        Json driver;  // null: none
        const char* avatar;  // nullptr: no image
        bool callable;
    };
    // Here gender 0 and a missing gender both give the male picture. The call button follows the
    // phone alone: the female row has a number and can be called, the row with gender 0 has none
    // and cannot.
    const std::vector<Row> rows = {
        {"male with phone", kHeadersDriver, "F0_default_male_colour", true},
        {"female", {{"cid", kOther}, {"gender", "2"}, {"phone", "13800000002"}}, "F0_default_female_colour", true},
        {"gender 0", {{"cid", kOther}, {"gender", "0"}}, "F0_default_male_colour", false},
        {"no gender", {{"cid", kOther}, {"phone", ""}}, "F0_default_male_colour", false},
        {"no driver record", Json(), nullptr, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // The fellow passenger stays in every row, also in the one without a driver, so page 1 is
        // checked for an absent driver while the shared ride itself is complete.
        Json r = paid({{"multi_ride", headersMulti(headersPassenger(kMe, "我"), headersPassenger(kOther, "小王"))}});
        if (row.driver.is_null()) r.erase("driver_user_info");
        else r["driver_user_info"] = row.driver;
        auto header = show<KLPassengerRidingHeaderController>(r);
        EXPECT_EQ(header->avatarView()->image(), row.avatar ? UIImage::imageNamed(row.avatar) : nullptr);
        EXPECT_EQ(header->callButton()->isEnabled(), row.callable);
        EXPECT_TRUE(header->messageButton()->isEnabled());
        // The driver's lines stop before the chat and call buttons.
        EXPECT_LE(CGRectGetMaxX(header->driverInfoView()->frame()), CGRectGetMinX(header->messageButton()->frame()));
        if (row.driver.is_null()) {
            // The name is blank, not the 匹配车主中... that the card writes when it is given a null
            // record: without a driver the header leaves its card unfilled.
            EXPECT_EQ(header->driverInfoView()->userNameLabel()->text(), "");
            // Nobody to open: avatar and message stay on the order.
            ui.tap(platform::ViewQuery::label("车主头像"));
            tap("聊天");
            settle();
            EXPECT_EQ(stack().back(), "KLPassengerRidingHeaderController");
            EXPECT_TRUE(links.profiles.empty());
            EXPECT_TRUE(links.chats.empty());
            EXPECT_FALSE(headersLogged("taxi_driver_chat"));
        }
        backToRoot();
    }
}

TEST_F(RidingHeadersTest, TheSingleRideHeaderByRecord) {
    struct Row {
        const char* label;
        Json driver;  // null: none
        const char* avatar;  // nullptr: no image
        bool badge;
        bool callable;
    };
    const Json voice = {{"url", "https://cdn.kelo.test/v.amr"}, {"duration_seconds", 5}};
    const Json silent = {{"url", ""}, {"duration_seconds", 0}};
    // The single ride header has a gender rule of its own: 0 gives the female picture and no
    // gender gives no picture, whatever the logo. The badge needs a real voice note, so a record
    // with zero duration does not show it. A phone of three digits is enough to enable calling, so
    // the length is not checked.
    const std::vector<Row> rows = {
        {"male with a voice note", {{"cid", kOther}, {"gender", "1"}, {"phone", "138"}, {"personality", {{"voice_msg", voice}}}},
         "F0_default_male_colour", true, true},
        {"gender 0 shows the female picture", {{"cid", kOther}, {"gender", "0"}, {"personality", {{"voice_msg", silent}}}},
         "F0_default_female_colour", false, false},
        {"no gender: no picture even with a logo", {{"cid", kOther}, {"logourl", "https://cdn.kelo.test/a.png"}, {"phone", ""}},
         nullptr, false, false},
        {"no driver record", Json(), nullptr, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        Json r = paid();
        if (row.driver.is_null()) r.erase("driver_user_info");
        else r["driver_user_info"] = row.driver;
        auto header = show<KLDriverInfoActionController>(r);
        EXPECT_EQ(header->avatar()->avatarImageView()->image(), row.avatar ? UIImage::imageNamed(row.avatar) : nullptr);
        EXPECT_EQ(!header->avatar()->iconImageView()->isHidden(), row.badge);
        EXPECT_EQ(header->callButton()->isEnabled(), row.callable);
        EXPECT_EQ(header->callButton()->imageForState(UIControlStateDisabled), UIImage::imageNamed("b22_icon_phone_grey"));
        // The driver's lines stop before the chat and call buttons.
        EXPECT_LE(CGRectGetMaxX(header->driverInfoView()->frame()), CGRectGetMinX(header->messageButton()->frame()));
        // The three driver rows have gender 1, 0 and none, and the card inside the header shows
        // the male mark for all of them, although the avatar beside it differs from row to row.
        if (!row.driver.is_null()) {
            // The card's own mark stays male for gender 0.
            EXPECT_EQ(header->driverInfoView()->sexIcon()->image(), UIImage::imageNamed("icon_male"));
        } else {
            // The handlers are called directly here. With no driver they must return without
            // pushing a screen or asking for a link, so the header is still on top.
            header->avatarViewDidClicked();
            header->sendMessageToDriver();
            settle();
            EXPECT_EQ(stack().back(), "KLDriverInfoActionController");
            EXPECT_TRUE(links.profiles.empty());
            EXPECT_TRUE(links.chats.empty());
        }
        backToRoot();
    }
}

// On both phone widths the order page's driver card shows its car line whole: a line too long
// for the card's width takes a second line, under the score, inside the card.
TEST_F(RidingHeadersTest, TheCarLineShowsWholeOnBothPhoneWidths) {
    for (const CGSize size : {CGSizeMake(375, 667), CGSizeMake(320, 568)}) {
        SCOPED_TRACE(size.width);
        // The screen size is set before the order opens, so the page is laid out for that width
        // from the start. The full order screen is used because the card's width comes from the
        // header's place on it.
        usePhoneScreen(size);
        auto header = headerOf<KLDriverInfoActionController>(open(paid()));
        ASSERT_TRUE(header);
        auto card = header->driverInfoView();
        const auto car = card->carInfoLabel();
        EXPECT_EQ(car->text(), "大众 朗逸 [京***345] 白色");
        EXPECT_TRUE(showsWholeText(*car));
        // Both rectangles are in the card's own coordinates. A second line that ran past the
        // bottom edge would fail here even if the label itself were tall enough for its text.
        EXPECT_TRUE(CGRectContainsRect(card->bounds(), car->frame())) << CGRectGetMaxY(car->frame());
        EXPECT_LE(CGRectGetMaxY(card->startimeView()->frame()), car->frame().origin.y);
        EXPECT_LE(CGRectGetMaxX(card->frame()), CGRectGetMinX(header->messageButton()->frame()));
        backToRoot();
    }
}

TEST_F(RidingHeadersTest, TheRouteStripShowsOnlyWhereTheHeaderHasRoom) {
    const Json multi = headersMulti(headersPassenger(kMe, "我"), headersPassenger(kOther, "小王"));
    struct Row {
        const char* label;
        Json changes;
        bool shared;
        CGFloat height;
    };
    // The status decides the height and the kind of ride does not: paid gives 86 and onride gives
    // 126 under both headers. Each header is therefore tested once below and once above the room
    // the strip needs.
    const std::vector<Row> rows = {
        {"single, riding", {{"status", "paid"}}, false, 86},
        {"single, finished", {{"status", "onride"}}, false, 126},
        {"1+1, riding", {{"status", "paid"}, {"multi_ride", multi}}, true, 86},
        {"1+1, finished", {{"status", "onride"}, {"multi_ride", multi}}, true, 126},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        auto screen = open(paid(row.changes));
        // The two branches give pointers to unrelated header types, so both are converted to the
        // common base reference for the conditional to compile. A header of the wrong type is
        // still null after that and stops at the assertion.
        UIViewControllerRef header = row.shared ? UIViewControllerRef(headerOf<KLPassengerRidingHeaderController>(screen))
                                                : UIViewControllerRef(headerOf<KLDriverInfoActionController>(screen));
        ASSERT_TRUE(header);
        EXPECT_EQ(header->view()->frame().size.height, row.height);
        auto route = row.shared ? headerOf<KLPassengerRidingHeaderController>(screen)->routeButton()
                                : headerOf<KLDriverInfoActionController>(screen)->routeButton();
        // The strip shows whole where there is room, else not at all: no sliver of it above
        // the edge, nothing laid out under the content below.
        const bool room = row.height >= 118;
        // What counts is the part of the strip seen on screen after clipping. A null rectangle or
        // a hidden button counts as 0, so at height 126 the full 30 must show and at 86 nothing,
        // and a strip cut off halfway fails in both cases.
        const CGRect seen = platform::UIDriver::visibleScreenRect(*route);
        const CGFloat shown = CGRectIsNull(seen) || !platform::UIDriver::isVisible(*route) ? 0 : seen.size.height;
        EXPECT_EQ(shown, room ? 30 : 0);
        if (!row.shared) {
            // The line along the bottom: under the card when riding, under the strip when finished.
            auto line = headerOf<KLDriverInfoActionController>(screen)->bottomLine();
            // The line is half a point high and ends exactly at the header's bottom edge: it
            // starts at 85.5 for height 86 and at 125.5 for height 126. Its position follows the
            // header's height and must not be fixed to the card.
            EXPECT_EQ(line->frame(), CGRectMake(0, row.height - 0.5, header->view()->frame().size.width, 0.5));
            EXPECT_GE(line->frame().origin.y, room ? CGRectGetMaxY(route->frame()) : KLDriverInfoActionController::kCardHeight);
        }
        if (room) {
            ui.tap(route);
            settle();
            auto map = top<KLOrderRouteController>();
            ASSERT_TRUE(map);
            EXPECT_EQ(platform::integerValue(map->order(), "id"), 8812);
        }
        backToRoot();
    }
}

TEST_F(RidingHeadersTest, AChatWithTheSameUserOnTheRootStackIsReused) {
    const Json fellow = headersPassenger(kOther, "乘客小王");
    // The driver has the cid kThird here, unlike kHeadersDriver, which shares kOther with the
    // fellow passenger. Chats are matched by user, so the two people need different cids for the
    // last part of the test to open a second chat.
    const Json driver = {{"cid", kThird}, {"name", "车主老李"}, {"gender", "1"}, {"phone", "13800000002"}, {"logourl", "https://cdn.kelo.test/d.png"}};
    const Json r = paid({{"driver_user_info", driver}, {"multi_ride", headersMulti(headersPassenger(kMe, "我"), fellow)}});
    // No chat open: a new one with the driver's and the ride's data, logged.
    auto header = show<KLPassengerRidingHeaderController>(r);
    header->sendMessageToDriver();
    settle();
    ASSERT_EQ(links.chats.size(), 1u);
    auto chat = nav->topViewController();
    EXPECT_EQ(chat, links.last());
    {
        // The reference is kept inside this block, so it is out of reach by the time the second
        // chat is added to links.chats.
        const KLChatLink& link = links.chats.back();
        EXPECT_EQ(link.otherCid, kThird);
        EXPECT_EQ(link.otherName, "车主老李");
        EXPECT_EQ(link.otherAvatar, "https://cdn.kelo.test/d.png");
        EXPECT_EQ(link.otherPhone, "13800000002");
        EXPECT_EQ(link.tripId, "8812");
        EXPECT_EQ(link.fateScore, 87);
        EXPECT_EQ(link.fateUrl, "https://h5.kelo.test/fate");
        ASSERT_TRUE(link.ride);
        EXPECT_EQ(link.ride->_id, 8812);
    }
    EXPECT_TRUE(headersLogged("taxi_driver_chat"));
    // That chat below the order: the message button goes back to it, no second chat, no event.
    auto again = alloc<KLPassengerRidingHeaderController>();
    again->init();
    again->setRideInfo(r);
    push(again);
    // The first chat has already logged this event, so the record is cleared before checking that
    // going back logs nothing. The depth is read after the push, so one less means that just the
    // second header was popped.
    UsageAnalytics::primary()->clearReports();
    const auto depth = nav->viewControllers().size();
    again->sendMessageToDriver();
    settle();
    EXPECT_EQ(nav->topViewController(), chat);
    EXPECT_EQ(nav->viewControllers().size(), depth - 1);
    EXPECT_EQ(links.chats.size(), 1u);
    EXPECT_FALSE(headersLogged("taxi_driver_chat"));
    // The fellow passenger's chat is another user's: a new chat on top.
    push(again);
    again->sendMessageToPassenger();
    settle();
    ASSERT_EQ(links.chats.size(), 2u);
    EXPECT_EQ(nav->topViewController(), links.last());
    EXPECT_NE(nav->topViewController(), chat);
    EXPECT_EQ(links.chats.back().otherCid, kOther);
    EXPECT_EQ(links.chats.back().otherName, "乘客小王");
    EXPECT_TRUE(headersLogged("taxi_driver_chat"));
}

TEST_F(RidingHeadersTest, ProfilesAndTheCallSheet) {
    // Driver and fellow passenger both have the cid kOther here, so the two profile links differ
    // in how the role is given and not in the user: the driver's asks for role 2, the passenger's
    // sets ignoreRole.
    const Json r = paid({{"multi_ride", headersMulti(headersPassenger(kMe, "我"), headersPassenger(kOther, "乘客小王"))}});
    auto header = show<KLPassengerRidingHeaderController>(r);
    // The driver's avatar: the profile page in the driver role.
    tap(platform::ViewQuery::label("车主头像"));
    settle();
    ASSERT_EQ(links.profiles.size(), 1u);
    EXPECT_EQ(nav->topViewController(), links.last());
    EXPECT_EQ(links.profiles.back().cid, kOther);
    EXPECT_EQ(links.profiles.back().role, 2);
    EXPECT_FALSE(links.profiles.back().ignoreRole);
    nav->popViewControllerAnimated(false);
    settle();
    // The fellow passenger's photo: the profile page in whatever role it chooses.
    header->passengerView()->photoBtn()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    settle();
    ASSERT_EQ(links.profiles.size(), 2u);
    EXPECT_EQ(nav->topViewController(), links.last());
    EXPECT_EQ(links.profiles.back().cid, kOther);
    EXPECT_TRUE(links.profiles.back().ignoreRole);
    nav->popViewControllerAnimated(false);
    settle();
    // Calling the driver offers dialling and texting.
    tap(platform::ViewQuery::label("打电话"));
    settle();
    EXPECT_TRUE(shows("选择操作"));
    EXPECT_TRUE(shows("打电话"));
    EXPECT_TRUE(shows("发短信"));
}

TEST_F(RidingHeadersTest, TheDotsFollowThePageWherePagingRests) {
    const Json r = paid({{"multi_ride", headersMulti(headersPassenger(kMe, "我"), headersPassenger(kOther, "乘客小王"))}});
    auto header = show<KLPassengerRidingHeaderController>(r);
    auto row = header->containerScroll();
    const CGFloat width = row->frame().size.width;
    EXPECT_EQ(header->pageControl()->currentPage(), 0);
    check(ui.swipe(row, platform::SwipeDirection::Left));
    settle();
    EXPECT_EQ(row->contentOffset().x, width);
    EXPECT_EQ(header->pageControl()->currentPage(), 1);
    // A drag that ends still, without deceleration: the page under the offset, truncated.
    row->setContentOffset(CGPointMake(width * 0.6, 0));
    header->scrollViewDidEndDraggingWillDecelerate(row, false);
    EXPECT_EQ(header->pageControl()->currentPage(), 0);
    row->setContentOffset(CGPointMake(width, 0));
    // With deceleration still to come the handler must leave the dots alone: the offset is already
    // a full width, yet the page stays 0. It turns to 1 when scrollViewDidEndDecelerating()
    // reports that the row has come to rest.
    header->scrollViewDidEndDraggingWillDecelerate(row, true);
    EXPECT_EQ(header->pageControl()->currentPage(), 0);
    header->scrollViewDidEndDecelerating(row);
    EXPECT_EQ(header->pageControl()->currentPage(), 1);
}

}  // namespace
