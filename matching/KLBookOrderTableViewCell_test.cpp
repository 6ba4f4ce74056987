// The hall order cell: who posted the order, how well it matches, its marks, its status line
// and takeable or grey look, in the general lists and in a tourist scene's list, reuse, the
// profile link with hostile user ids, and hostile prices (also on the hall map's card).

#include "matching/KLBookOrderTableViewCell.h"
#include "shell/session/KLFriendManger.h"

#include <cmath>

#include "core/model/RideItemInfoEntity.h"
#include "matching/KLOrderMapInfoView.h"
#include "matching/MatchingTest_test.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "shell/routing/KLURLHandler.h"
#include "ui/KLLabel.h"

namespace {

using matchingtest::rgbOf;
using matchingtest::rideItem;

std::string imageOf(const std::shared_ptr<UIImageView>& view) {
    return view && view->image() ? view->image()->resourceName() : std::string("<none>");
}

// Fixture for the cell tests. Orders go in as JSON and pass through the real parser, cells come
// out of the nib, and the role is a stored default, so a test covers the way from the server's
// fields to the drawn views.
class OrderCellTest : public matchingtest::MatchingTest {
protected:
    // Loads a new cell on every call, so rows of a table cannot inherit views or constants from
    // one another. The frame is set because the layout checks compare positions and widths, which
    // need a cell with a real size.
    std::shared_ptr<KLBookOrderTableViewCell> cell() {
        auto made = loadLastNibObject<KLBookOrderTableViewCell>(KLBookOrderTableViewCell::kNibName);
        EXPECT_TRUE(made);
        made->setFrame(CGRectMake(0, 0, 375, 161));
        return made;
    }
    static std::shared_ptr<RideItemInfoEntity> item(const Json& json) { return RideItemInfoEntity::fromDictionary(json); }
    // The role lives in the standard user defaults and outlasts a single row, so a row that
    // depends on it must set it before the cell is filled. In the tables here 2 is the driver and
    // 1 the passenger.
    static void setRole(int role) { NSUserDefaults::standardUserDefaults()->setInteger(role, "role_type"); }
};

// Fills a fresh cell for each row and checks text, colours, icons and layout together. The login
// as d-1 comes first, because a cancelled order reads differently when its driver is the logged-in
// one.
TEST_F(OrderCellTest, StatusDriverListAndRoleDecideTextsAndLooks) {
    login("d-1", "tok");
    struct Row {
        const char* name;
        const char* status;
        std::optional<std::string> driverCid;  // on the order
        long fromType;
        int role;
        std::string priceText;  // the order's
        std::string bottomLine;
        bool bottomShown;
        bool takeable;  // the look
        // Written as rgbOf gives it. Where the price itself is shown the colour is read from the
        // attributed text, and where a status replaces it from the label's own text colour.
        std::string priceColour;
        std::string priceLabelText;  // "" for the price itself
        std::string mark;
    };
    // On a general list the reason replaces the order's price text, as the "x" of the first
    // cancelled row shows. Cancelled with no driver or with d-1 reads as cancelled, with d-9 as
    // taken by someone else. In a scene list (21) a taken order names its driver instead, and a
    // passenger still sees it in the takeable look.
    const std::vector<Row> rows = {
        {"new, with a price text", "new", std::nullopt, 0, 2, "感谢费5元", "感谢费5元", true, true, "255,139,15", "", "icon_transport"},
        {"new, no price text", "new", std::nullopt, 0, 2, "", "", false, true, "255,139,15", "", "icon_transport"},
        {"cancelled, nobody on it", "cancelled", std::nullopt, 0, 2, "x", "订单已被取消啦", true, false, "179,179,179", "", "icon_transport_gray"},
        {"cancelled by this driver", "cancelled", std::string("d-1"), 0, 2, "", "订单已被取消啦", true, false, "179,179,179", "", "icon_transport_gray"},
        {"cancelled, another driver", "cancelled", std::string("d-9"), 0, 2, "", "订单已被抢走啦", true, false, "179,179,179", "", "icon_transport_gray"},
        {"replied", "replied", std::string("d-9"), 0, 2, "", "订单已被抢走啦", true, false, "179,179,179", "", "icon_transport_gray"},
        // The driver's own grabbed order reads as taken too.
        {"paid by this driver", "paid", std::string("d-1"), 0, 2, "", "订单已被抢走啦", true, false, "179,179,179", "", "icon_transport_gray"},
        {"scene list, driver, new", "new", std::nullopt, 21, 2, "", "", false, true, "255,139,15", "", "icon_transport"},
        {"scene list, driver, taken", "replied", std::string("d-9"), 21, 2, "", "王师傅 大众", true, false, "179,179,179", "", "icon_transport"},
        {"scene list, passenger, new", "new", std::nullopt, 21, 1, "", "", false, true, "255,139,15", "待抢单", "icon_transport"},
        {"scene list, passenger, taken", "paid", std::string("d-9"), 21, 1, "", "王师傅 大众", true, true, "255,255,255", "可加入",
         "icon_transport"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        setRole(row.role);
        Json json = rideItem(8812, row.status, {{"priceText", row.priceText}});
        // The name and car type are both given because the scene rows expect them joined by a
        // space: "王师傅" and "大众" become "王师傅 大众". Without a driverCid the order carries no driver
        // block from this test.
        if (row.driverCid) json["driver_user_info"] = {{"cid", *row.driverCid}, {"name", "王师傅"}, {"driverinfo", {{"cartypename", "大众"}}}};
        auto c = cell();
        // The setter only stores the number and redraws nothing, so it has to run before the cell
        // is filled.
        c->setOrderFromType(row.fromType);
        c->configWithRideItem(item(json));
        EXPECT_EQ(c->priceTextLabel()->text(), row.bottomLine);
        EXPECT_EQ(!c->bottomView()->isHidden(), row.bottomShown);
        // Hiding the bottom line is not enough, as its constraint would still hold 27 points free;
        // the height has to drop to 0 with it.
        EXPECT_EQ(c->bottomViewConsHeight(), row.bottomShown ? 27 : 0);
        EXPECT_EQ(rgbOf(c->nameLable()->textColor()), row.takeable ? "102,102,102" : "179,179,179");
        EXPECT_EQ(rgbOf(c->startDateLable()->textColor()), row.takeable ? "68,68,68" : "179,179,179");
        EXPECT_EQ(imageOf(c->startAddrIconImageView()), row.takeable ? "f5_icon_start" : "f5_icon_start_gray");
        // The grey look uses one picture for both ends, so the expected grey end icon really is
        // the start one.
        EXPECT_EQ(imageOf(c->endAddrIconImageView()), row.takeable ? "f5_icon_end" : "f5_icon_start_gray");
        EXPECT_EQ(imageOf(c->sexImage()), row.takeable ? "icon_female" : "icon_female_grey");
        EXPECT_EQ(rgbOf(c->businessAddrBtn()->backgroundColor()), row.takeable ? "98,200,254" : "216,216,216");
        // The mark has a column of its own because it does not follow the look: a driver's scene
        // list shows a taken order in grey texts but keeps the coloured icon_transport.
        EXPECT_EQ(imageOf(c->togetherImageView()), row.mark);
        if (row.priceLabelText.empty()) {
            EXPECT_EQ(c->priceLable()->text(), "¥35.50");
            auto price = c->priceLable()->attributedText();
            EXPECT_EQ(rgbOf(price->attributeAtIndex(NSForegroundColorAttributeName, 0).object<UIColor>()), row.priceColour);
        } else {
            EXPECT_EQ(c->priceLable()->text(), row.priceLabelText);
            EXPECT_EQ(rgbOf(c->priceLable()->textColor()), row.priceColour);
        }
        // The price or status, within its padding, ends above the time and the match mark.
        c->layoutIfNeeded();
        const CGFloat priceEnd = CGRectGetMaxY(c->priceLable()->frame()) - c->priceLable()->edgeInsets().bottom;
        EXPECT_LE(priceEnd, CGRectGetMinY(c->createTimeLable()->frame()));
        EXPECT_LE(priceEnd, CGRectGetMinY(c->matchLevelView()->frame()));
        // The tag needs both a scene list and a driver on the order. "paid by this driver" has a
        // driver but list type 0, so its tag stays hidden and takes width 0 instead of 44.
        const bool driverTag = row.fromType == 21 && row.driverCid.has_value();
        EXPECT_EQ(!c->driverTagLabel()->isHidden(), driverTag);
        EXPECT_EQ(c->driverTagConsW(), driverTag ? 44 : 0);
    }
}

// First one order with nearly every mark at once, then small variations on new cells, so that each
// expected change can be traced to the fields of its own row.
TEST_F(OrderCellTest, ThePassengerBlockMatchAndMarks) {
    auto c = cell();
    // No name: the masked phone; a certified passenger with a voice note.
    c->configWithRideItem(item(rideItem(1, "new",
                                        {{"passenger_user_info", {{"cid", "p-1"}, {"name", ""}, {"phone", "13812345678"}, {"gender", "1"},
                                                                  {"driverinfo", {{"allVerified", 3}}},
                                                                  {"voice_msg", {{"url", "http://v/1.amr"}, {"duration_seconds", 3}}}}},
                                         {"match_level", 2}, {"time_type", 1}, {"mride_price_info", {{"mride_price", 20}}}})));
    EXPECT_EQ(c->nameLable()->text().substr(0, 3), "138");
    // Checks only that the number's last eight digits do not appear in a row, next to the "138" it
    // begins with. The exact form of the mask stays open.
    EXPECT_EQ(c->nameLable()->text().find("12345678"), std::string::npos);
    EXPECT_FALSE(c->certifiedImageView()->isHidden());
    // With the badge the space is 22 points, without it the field's default of 5; the reuse test
    // checks the way back.
    EXPECT_EQ(c->certifiedImageSpace(), 22);
    EXPECT_FALSE(c->voiceIcon()->isHidden());
    EXPECT_EQ(imageOf(c->sexImage()), "icon_male");
    EXPECT_EQ(c->matchLevelView()->text(), "超顺路");
    EXPECT_FALSE(c->matchLevelView()->isHidden());
    // The match tag and the age exclude each other: at level 2 the tag is shown, so the age must
    // be hidden.
    EXPECT_TRUE(c->createTimeLable()->isHidden());
    EXPECT_FALSE(c->timeTypeImage()->isHidden());
    EXPECT_EQ(imageOf(c->timeTypeImage()), "e12_icon_whenever");
    EXPECT_FALSE(c->togetherImageView()->isHidden());
    EXPECT_EQ(imageOf(c->togetherImageView()), "icon_list_1+1");
    // Relative text: it holds only while the current day is the one before the departure. The
    // "41分钟前" further down depends on the current time in the same way.
    EXPECT_EQ(c->startDateLable()->text(), "明天(周四)08:30");
    EXPECT_EQ(c->startAddrLable()->text(), "人民广场");
    EXPECT_EQ(c->businessAddrBtn()->titleForState(UIControlStateNormal), "陆家嘴");

    // Level 3: neither tag nor age; time type 3 and 0: no mark; a return trip.
    struct MatchRow {
        Json extra;
        std::string tag;
        bool ageShown;
        bool timeMark;
        std::string mark;
    };
    // Levels 1 and 2 give a tag, and an order without a level shows its age instead. A planned
    // return time in tourism_info changes the mark to icon_round_trip, while pkg_ride alone leaves
    // the ordinary icon_transport.
    const std::vector<MatchRow> rows = {
        {{{"match_level", 1}, {"time_type", 2}}, "较顺路", false, true, "icon_transport"},
        {{{"match_level", 3}, {"time_type", 3}}, "", false, false, "icon_transport"},
        {{{"time_type", 0}, {"tourism_info", {{"plan_return_time", "20160729180000"}}}}, "", true, false, "icon_round_trip"},
        {{{"pkg_ride", 1}}, "", true, false, "icon_transport"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.extra.dump());
        auto other = cell();
        other->configWithRideItem(item(rideItem(2, "new", row.extra)));
        EXPECT_EQ(other->matchLevelView()->text(), row.tag);
        EXPECT_EQ(!other->matchLevelView()->isHidden(), !row.tag.empty());
        EXPECT_EQ(!other->createTimeLable()->isHidden(), row.ageShown);
        if (row.ageShown) {
            EXPECT_EQ(other->createTimeLable()->text(), "41分钟前");
        }
        EXPECT_EQ(!other->timeTypeImage()->isHidden(), row.timeMark);
        EXPECT_EQ(imageOf(other->togetherImageView()), row.mark);
    }
}

// Checks reuse in two stages: the marks are gone right after prepareForReuse, and filling the cell
// with a plain order does not bring them back.
TEST_F(OrderCellTest, AReusedCellKeepsNothingOfItsLastOrder) {
    auto c = cell();
    Json marked = rideItem(1, "new", {{"match_level", 2}, {"mride_price_info", Json::object()}, {"time_type", 2}});
    marked["passenger_user_info"]["driverinfo"] = {{"allVerified", 3}};
    login("u-7", "tok");
    // The friend tag does not come from the order's JSON but from a stored friend record with the
    // passenger's cid. Order 1 matches p-1; order 2 has to show no tag although the record still
    // exists.
    KLFriendManger::createOrUpdateWithValue({{"ID", std::int64_t(1)}, {"cid", "p-1"}, {"isMyFriend", std::int64_t(1)}});
    c->configWithRideItem(item(marked));
    EXPECT_FALSE(c->friendTagLabel()->isHidden());
    EXPECT_FALSE(c->certifiedImageView()->isHidden());
    c->prepareForReuse();
    // With an empty id the avatar opens nothing, so a tap between reuse and the next fill cannot
    // lead to the previous passenger.
    EXPECT_TRUE(c->orderUserCid().empty());
    EXPECT_TRUE(c->matchLevelView()->isHidden());
    EXPECT_TRUE(c->friendTagLabel()->isHidden());
    EXPECT_TRUE(c->certifiedImageView()->isHidden());
    EXPECT_TRUE(c->togetherImageView()->isHidden());
    EXPECT_TRUE(c->timeTypeImage()->isHidden());
    c->configWithRideItem(item(rideItem(2)));
    EXPECT_TRUE(c->friendTagLabel()->isHidden());
    EXPECT_TRUE(c->certifiedImageView()->isHidden());
    EXPECT_TRUE(c->matchLevelView()->isHidden());
    EXPECT_EQ(c->certifiedImageSpace(), 5);
    // Nothing to configure leaves the cell as it is.
    c->configWithRideItem(nullptr);
    EXPECT_EQ(c->nameLable()->text(), "乘客2");
}

// Checks the link the avatar opens, then gives its query to the router's filter, so that sender
// and receiver are tested against the same ids.
TEST_F(OrderCellTest, TheAvatarOpensTheProfileWithTheCidEncoded) {
    struct Row {
        std::string cid;
        long fromType;
        int role;
        std::string url;
    };
    // The list type and the role choose the first key. Type 10 sends ignoreRole=1 even for a
    // driver, type 21 does so only for a passenger, and the other cases send checkrole=1.
    const std::vector<Row> rows = {
        {"5f0c6a2e-9b1d-4c3e-8f7a-2d1b0c9e8a77", 0, 2, "kelorusomi://user?checkrole=1&checkid=5f0c6a2e-9b1d-4c3e-8f7a-2d1b0c9e8a77"},
        {"p-1", 10, 2, "kelorusomi://user?ignoreRole=1&checkid=p-1"},
        {"p-1", 21, 1, "kelorusomi://user?ignoreRole=1&checkid=p-1"},
        {"p-1", 21, 2, "kelorusomi://user?checkrole=1&checkid=p-1"},
        // A hostile id cannot add keys or cut the query.
        {"x&checkrole=2#y", 0, 2, "kelorusomi://user?checkrole=1&checkid=x%26checkrole%3D2%23y"},
        {"a b=c", 10, 2, "kelorusomi://user?ignoreRole=1&checkid=a%20b%3Dc"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.cid);
        // The record of opened links outlives a row. It is cleared first so that the comparison
        // with a one-element list also proves that the tap opened exactly one link.
        platform::resetSystemOpenedURLs();
        setRole(row.role);
        auto c = cell();
        c->setOrderFromType(row.fromType);
        Json json = rideItem(1);
        json["passenger_user_info"]["cid"] = row.cid;
        c->configWithRideItem(item(json));
        c->viewProfile();
        EXPECT_EQ(platform::systemOpenedURLs(), (std::vector<std::string>{row.url}));
        // The router takes exactly the id that was sent, or nothing.
        const auto query = row.url.substr(row.url.find('?') + 1);
        const auto kept = KLURLHandler::allowedQuery("user", query);
        // True when the id consists only of letters, digits, "_" and "-". The UUID passes; "a b=c"
        // is encoded properly by the cell, yet the router drops checkid altogether.
        const bool passes = row.cid.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") == std::string::npos;
        EXPECT_EQ(kept.contains("checkid"), passes);
        if (passes) {
            EXPECT_EQ(text(kept["checkid"]), row.cid);
        }
    }
    EXPECT_EQ(UsageAnalytics::primary()->events().back(), "d_orderlist_homepage");
    // No passenger: nothing opens.
    platform::resetSystemOpenedURLs();
    // This cell was never filled, so it has no passenger id; the record was cleared just before,
    // so an empty list means that this tap opened nothing.
    auto empty = cell();
    empty->viewProfile();
    EXPECT_TRUE(platform::systemOpenedURLs().empty());
}

// Filling the cell does not set the distances, which are the lists' work, so the test writes and
// shows one itself before hiding it.
TEST_F(OrderCellTest, HidingTheDistancesZeroesTheirWidths) {
    auto c = cell();
    c->configWithRideItem(item(rideItem(1)));
    c->startAddrDistance()->setText("3.2km");
    c->startAddrDistance()->setHidden(false);
    c->layoutIfNeeded();
    // Proves that the label took up room beforehand; without this the zeroes below could not show
    // a change.
    EXPECT_GT(c->startAddrDistance()->frame().size.width, 0);
    c->hideDistanceAndBusinessAddr();
    c->layoutIfNeeded();
    EXPECT_TRUE(c->startAddrDistance()->isHidden());
    EXPECT_TRUE(c->businessAddrBtn()->isHidden());
    EXPECT_EQ(c->startAddrDistanceConsWidth(), 0);
    EXPECT_EQ(c->businessAddrBtnConsWidth(), 0);
    // The highlight greys the card and the bottom line.
    c->setHighlighted(true, false);
    EXPECT_EQ(rgbOf(c->middleView()->backgroundColor()), "231,231,231");
    c->setHighlighted(false, false);
    EXPECT_EQ(rgbOf(c->middleView()->backgroundColor()), "255,255,255");
    EXPECT_EQ(rgbOf(c->bottomView()->backgroundColor()), "250,250,250");
}

// A price is shown only when it is an amount a ride can cost; anything else shows no price,
// in the cell and on the hall map's card alike, taken or not.
TEST_F(OrderCellTest, AHostilePriceShowsNoPrice) {
    // The range runs from 0 to 99999.99 with both ends included, and an empty "shown" means an
    // empty label. The same amount is given as number and as text, since both forms can come in
    // the JSON.
    const struct Row {
        const char* name;
        Json price;
        std::string shown;
    } rows[] = {
        {"a price", 35.5, "¥35.50"},
        {"a price as text", "35.5", "¥35.50"},
        {"nothing to earn", 0, "¥0.00"},
        {"the largest amount", 99999.99, "¥99999.99"},
        {"a cent beyond it", 100000.0, ""},
        {"negative", -5, ""},
        {"negative as text", "-5", ""},
        {"a negative cent", -0.01, ""},
        {"huge", 1e308, ""},
        {"overflowing text", "1e999", ""},
        {"overflowing the other way", "-1e999", ""},
        // The records read a text that is no number as 0, as every number field.
        {"NaN as text", "NaN", "¥0.00"},
        {"infinity as text", "inf", "¥0.00"},
    };
    // One card serves all rows, unlike the cells. A price left from the row before would therefore
    // show up: after "¥99999.99" the next row expects an empty label.
    auto card = KLOrderMapInfoView::loadFromNib();
    ASSERT_TRUE(card);
    card->setFrame(CGRectMake(10, 100, 351, 100));
    for (const Row& row : rows) {
        for (const char* status : {"new", "cancelled"}) {
            SCOPED_TRACE(std::string(row.name) + ", " + status);
            const Json order = rideItem(8812, status, {{"driver_received_price", row.price}});
            auto c = cell();
            c->configWithRideItem(item(order));
            c->layoutIfNeeded();
            EXPECT_EQ(c->priceLable()->text(), row.shown);
            // The label must begin inside the cell. An amount such as 1e308 written out has over
            // 300 digits, far more than 375 points can hold.
            EXPECT_GE(c->priceLable()->frame().origin.x, 0);
            // The card takes the raw JSON while the cell takes the parsed item, so both ways of
            // reading the price are held to the same result.
            card->configWithOrder(order);
            EXPECT_EQ(card->priceLabel()->text(), row.shown);
        }
    }
}

}  // namespace
