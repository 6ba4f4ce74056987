// The my-orders page: the trip cell's texts, colours, marks and buttons by status and role; the
// passenger's and the driver's paged lists (pages, empty marks, failures, opening an order, the
// driver's removal by id); the segmented container's children and its clamped index.

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>

#include "core/model/MapPointEntity.h"
#include "core/model/RideEntity.h"
#include "core/model/RideItemInfoEntity.h"
#include "core/util/ApplicationUtils.h"
#include "matching/KLMultiRideListController.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/NSLayoutConstraint.h"
#include "platform/uikit/table/UITableView.h"
#include "tests/support/LeavingRoads.h"
#include "trip/KLOrderInfoGKController.h"
#include "trip/lists/KLBookMyOrderListViewController.h"
#include "trip/lists/KLMyOrderListController.h"
#include "trip/lists/KLMyTripCell.h"
#include "trip/lists/KLPassengerTripListController.h"
#include "ui/KLHoleGuideManager.h"
#include "ui/KLHoleGuideView.h"
#include "ui/KLPalette.h"
#include "ui/KLSegementControl.h"
#include "ui/UIView+Loading.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/TripTest_test.h"

namespace triptest {
namespace {

// The passenger controller asks for this path with "V3/" in front. Where a test writes its own
// network rule, it puts "*" on both sides of the path.
constexpr const char* kPassengerListPath = "BookingPassenger/getBookingRideList";
constexpr const char* kDriverListPath = "BookingDriver/getRideOrderList";
constexpr const char* kHidePath = "BookingDriver/hideBookingRide";

// A list row: same-city, the logged-in passenger's, with a driver unless removed.
Json listOrder(std::int64_t id, const Json& changes = Json::object()) {
    // The two prices differ, 30 and 27, and so do the two genders, so a check can tell which
    // party's value the cell took. The passenger is the logged-in user.
    Json order = {{"id", id},
                  {"status", "onride"},
                  {"type", 3},
                  {"plan_start_time", "20300105083000"},
                  {"price", 30},
                  {"driver_received_price", 27},
                  {"from_poi", {{"short_address", "天安门"}, {"city", {{"city_name", "北京"}}}}},
                  {"to_poi", {{"short_address", "国贸"}, {"city", {{"city_name", "天津"}}}}},
                  {"passenger_user_info", {{"cid", kMe}, {"name", "乘客小王"}, {"gender", "1"}}},
                  {"driver_user_info",
                   {{"cid", kOther},
                    {"name", "车主老李"},
                    {"gender", "2"},
                    {"driverinfo", {{"cartypename", "大众 朗逸"}, {"carplate", "京A12345"}, {"carcolor", "1"}, {"allVerified", 3}}}}}};
    // A null change removes the key, so {"driver_user_info", nullptr} makes an order without a
    // driver. Another value replaces the whole entry, nested objects included; nothing is merged.
    for (const auto& [key, value] : changes.items()) {
        if (value.is_null()) {
            order.erase(key);
        } else {
            order[key] = value;
        }
    }
    return order;
}

Json listPage(std::int64_t firstId, int count, int total) {
    Json list = Json::array();
    // Ids count up from firstId, so listPage(300, 5, 45) holds 300 to 304 and a row's id tells
    // which page it came from. The total is free of the count, which lets one page claim more
    // orders behind it.
    for (int i = 0; i < count; ++i) list.push_back(listOrder(firstId + i));
    return Json{{"code", 0}, {"message", "ok"}, {"list", list}, {"total_count", total}};
}

std::shared_ptr<RideItemInfoEntity> entity(const Json& order) { return RideItemInfoEntity::fromDictionary(order); }

std::shared_ptr<KLMyTripCell> nibCell(const char* name) {
    return loadLastNibObject<KLMyTripCell>(name);
}

// A missing colour on either side counts as different, so a label without a colour fails the check
// instead of passing it.
bool sameColour(const UIColorRef& a, const UIColorRef& b) { return a && b && a->isEqual(b.get()); }

class TripListsTest : public TripTest {
protected:
    // The paging table brings its flags up to date a moment after a page arrived.
    void settle() {
        TripTest::settle();
        ui.advance(0.1);
        // The second pass lets the work that the timers set off run to its end.
        TripTest::settle();
    }
    // Answers one page of a list path (newer answers win).
    static platform::ScriptedRule& answerPage(const std::string& path, int page, const Json& reply) {
        auto& rule = answer(path, reply);
        // Decodes the form and compares the whole field: a rule for page 2 must not also take page
        // 20, as a text search for "page=2" would.
        rule.whenBody([page](const NSData& body) {
            const ValueDictionary form = NSDictionary_URLEncoding::decodeString(std::string(body.bytes(), body.bytes() + body.length()));
            return form["page"].stringValue() == std::optional<std::string>(std::to_string(page));
        });
        return rule;
    }
    static std::vector<std::string> pagesAsked(const std::string& path) {
        // Lists requests, not replies: a page asked twice appears twice, and one whose reply is
        // later dropped still appears.
        std::vector<std::string> pages;
        for (const auto& form : sent(path)) pages.push_back(param(form, "page"));
        return pages;
    }
    void tapRow(const UITableViewRef& table, const NSIndexPath& indexPath) {
        // The row is scrolled into view first, because a table has no cell for a row that is off
        // the screen. A failed ASSERT leaves only this helper, so the tests go on to check the
        // opened screen themselves.
        ASSERT_FALSE(ui.scrollToRow(table, indexPath));
        ASSERT_FALSE(ui.tap(table->cellForRowAtIndexPath(indexPath)));
    }
    static std::vector<std::string> toasts() { return KLNotifyViewManager::defaultManager()->shownMessages(); }

    template <class List>
    std::shared_ptr<List> showList(long listType) {
        auto list = alloc<List>();
        list->init();
        // The type has to be set before the push: loading the view sends the first request, and
        // its "filter_by" comes from the type.
        list->setListType(listType);
        push(list);
        settle();
        return list;
    }
};

// ---- The trip cell ----

TEST_F(TripListsTest, StatusTitlesByStatusRoleReviewAndClosing) {
    // One cell goes through all the rows below, so a title or colour left over from the row before
    // would show up as a failure.
    auto cell = nibCell("KLMyTripCellWithNoCarInfo");
    ASSERT_TRUE(cell);
    const auto orange = KLPalette::rgb(255, 139, 15), grey = KLPalette::rgb(179, 179, 179);
    struct Row {
        const char* status;
        long role;
        // driverReviewed means that the driver has been rated, which is the passenger's doing, and
        // passengerReviewed the reverse. The viewer's own rating is therefore the flag of the
        // other party.
        bool driverReviewed, passengerReviewed, closed;
        std::optional<std::string> title;
        bool isOrange;
    } rows[] = {
        {"new", 1, false, false, false, "待抢单", true},
        {"replied", 1, false, false, false, "待支付", true},
        {"paid", 2, false, false, false, "待搭乘", true},
        // Reviewed by the viewer: the passenger rated the driver, or the driver the passenger.
        {"onride", 1, true, false, false, "已评价", false},
        {"onride", 2, false, true, true, "已评价", false},
        // The other side's review does not count.
        {"onride", 1, false, true, false, "待评价", true},
        {"onride", 2, true, false, false, "待评价", true},
        {"onride", 1, false, false, true, "", false},
        {"onride", 2, false, false, true, "", false},
        {"cancelled", 1, false, false, false, "已取消", false},
        {"offride", 2, false, false, false, "我已下车", false},
        {"unknown", 1, false, false, false, std::nullopt, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.status) + " role " + std::to_string(row.role));
        auto order = entity(listOrder(1, {{"status", row.status},
                                          {"driver_be_reviewed", row.driverReviewed ? 1 : 0},
                                          {"passenger_be_reviewed", row.passengerReviewed ? 1 : 0},
                                          {"reviewClosed", row.closed ? 1 : 0}}));
        // Each row is configured as a finished order, which keeps the order-again button from
        // taking the title's place.
        cell->configCellWithRideItemInfoEntity(order, row.role, true);
        // The call sets the title colour as well as returning the text. It repeats the arguments
        // of the configuration, so the colour checked below is still that of this row.
        EXPECT_EQ(cell->titleWithStatusRoleType(order, row.role), row.title);
        auto state = cell->tripStateLabel.lock();
        // A status without a title leaves the label empty, not with the text of the row before.
        EXPECT_EQ(state->text(), row.title.value_or(""));
        EXPECT_TRUE(sameColour(state->textColor(), row.isOrange ? orange : grey));
    }
}

TEST_F(TripListsTest, PriceAddressesAndTheIntercityMark) {
    auto cell = nibCell("KLMyTripCellWithNoCarInfo");
    ASSERT_TRUE(cell);
    struct Row {
        const char* what;
        long role;
        bool history;
        int type;
        const char* price;
        const char* start;
        bool mark;
    } rows[] = {
        {"driver, open", 2, false, 3, "￥23.50", "天安门", false},
        {"passenger, open", 1, false, 3, "￥30.00", "天安门", false},
        {"finished", 1, true, 3, "", "天安门", false},
        {"intercity, open", 2, false, 7, "￥23.50", "北京 天安门", false},
        {"intercity, finished", 2, true, 7, "", "北京 天安门", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Every row gets a driver's price of 23.5, while the passenger's price stays 30 from
        // listOrder. The price text thus shows which field was read, and that two decimals are
        // written.
        cell->configCellWithRideItemInfoEntity(entity(listOrder(1, {{"type", row.type}, {"driver_received_price", 23.5}, {"status", "paid"}})),
                                               row.role, row.history);
        EXPECT_EQ(cell->priceLabel.lock()->text(), row.price);
        EXPECT_EQ(cell->startPoint.lock()->text(), row.start);
        // Type 7 puts the city in front of the short address, at the end as at the start; type 3
        // shows the short address alone.
        EXPECT_EQ(cell->endPoint.lock()->text(), row.type == 7 ? "天津 国贸" : "国贸");
        // The mark needs both conditions: the open intercity row and the finished same-city row
        // leave it hidden.
        EXPECT_EQ(cell->interCityRideLabel.lock()->isHidden(), !row.mark);
        EXPECT_EQ(cell->timeLabel.lock()->text(), ApplicationUtils::staticDateFormatWithTimeString("20300105083000"));
    }
}

TEST_F(TripListsTest, ThePassengerSeesTheDriverTheCarOrTheSearch) {
    auto cell = nibCell("KLMyTripCellWithCarInfo");
    ASSERT_TRUE(cell);
    cell->configCellWithRideItemInfoEntity(entity(listOrder(1)), 1, false);
    EXPECT_EQ(cell->nameLabel.lock()->text(), "车主老李");
    EXPECT_FALSE(cell->genderImageView.lock()->isHidden());
    // The driver's gender is "2" and the passenger's "1", so the female picture proves that the
    // driver's was used.
    EXPECT_EQ(cell->genderImageView.lock()->image(), UIImage::imageNamed("icon_female"));
    // The plate 京A12345 keeps its first character and its last three; the three between, A12,
    // become asterisks.
    EXPECT_EQ(cell->carInfoLabel.lock()->text(), "Ta的车   大众 朗逸[京***345]" + ApplicationUtils::getColorWithNum(1));
    EXPECT_TRUE(sameColour(cell->carInfoView.lock()->backgroundColor(), KLPalette::rgb(250, 250, 250)));

    // Nobody holds the order yet.
    cell->configCellWithRideItemInfoEntity(entity(listOrder(2, {{"status", "new"}, {"driver_user_info", nullptr}})), 1, false);
    // The same cell showed a driver a moment ago, so the name, picture, gender mark and car line
    // must all be undone, not merely left unset.
    EXPECT_EQ(cell->nameLabel.lock()->text(), "匹配车主中...");
    EXPECT_EQ(cell->avatarImageView.lock()->image(), UIImage::imageNamed("icon_myorder_userblank"));
    EXPECT_TRUE(cell->genderImageView.lock()->isHidden());
    EXPECT_TRUE(cell->voiceIcon.lock()->isHidden());
    EXPECT_EQ(cell->carInfoLabel.lock()->text(), "");
    EXPECT_TRUE(sameColour(cell->carInfoView.lock()->backgroundColor(), UIColor::whiteColor()));
}

TEST_F(TripListsTest, StarsBadgeAndFriendMarkOfTheOtherParty) {
    auto cell = nibCell("KLMyTripCellWithNoCarInfo");
    ASSERT_TRUE(cell);
    auto yellowStars = [&] {
        int yellow = 0;
        // The stars carry the tags 533 to 537. A tag without an image view counts as not yellow,
        // so missing stars lower the count instead of crashing the test.
        for (int i = 0; i < 5; ++i) {
            auto star = std::dynamic_pointer_cast<UIImageView>(cell->starsView.lock()->viewWithTag(KLMyTripCell::kFirstStarTag + i));
            if (star && star->image() == UIImage::imageNamed("F0_icon_star_small_yellow")) ++yellow;
        }
        return yellow;
    };
    // Five stars is the limit: a count of 7 lights five of them, and 0 lights none.
    for (auto [count, yellow] : {std::pair{0, 0}, {3, 3}, {7, 5}}) {
        SCOPED_TRACE(count);
        cell->starsWithNum(count);
        EXPECT_EQ(yellowStars(), yellow);
    }
    // The driver sees the passenger's score only once the driver rated the passenger.
    cell->configCellWithRideItemInfoEntity(entity(listOrder(1, {{"passenger_be_reviewed", 1}, {"as_passenger_review_score", 4}})), 2, true);
    EXPECT_FALSE(cell->starsView.lock()->isHidden());
    EXPECT_EQ(yellowStars(), 4);
    // The reverse case: the driver has been rated, by the passenger. That score is the viewer's
    // own, so the stars stay hidden.
    cell->configCellWithRideItemInfoEntity(entity(listOrder(1, {{"driver_be_reviewed", 1}, {"as_driver_review_score", 4}})), 2, true);
    EXPECT_TRUE(cell->starsView.lock()->isHidden());

    // Of the values tried, only 3 shows the badge. Hiding it also shrinks the space constraint
    // from 22 to 5, so that no gap is left where the badge stood.
    for (auto [verified, shown, space] : {std::tuple{3, true, 22.0}, {2, false, 5.0}, {0, false, 5.0}}) {
        SCOPED_TRACE(verified);
        Json order = listOrder(1);
        // Set in place, because a change passed to listOrder would replace the driver's whole
        // entry, name and car included.
        order["driver_user_info"]["driverinfo"]["allVerified"] = verified;
        cell->configCellWithRideItemInfoEntity(entity(order), 1, true);
        EXPECT_EQ(!cell->certifiedImageView.lock()->isHidden(), shown);
        EXPECT_DOUBLE_EQ(cell->certifiedImageSpace->constant(), space);
    }
    // listOrder carries no friend data, so the mark stays hidden.
    EXPECT_TRUE(cell->friendTagLabel.lock()->isHidden());
}

TEST_F(TripListsTest, TheOrderAgainButtonTakesTheTitlesPlaceOnAnOpenOneMoreOrder) {
    auto cell = nibCell("KLMyTripCellWithNoCarInfo");
    ASSERT_TRUE(cell);
    const Json prices = {{"one_price", 20}, {"two_price", 15}};
    // The first row meets all the conditions for the button. Each row after it breaks exactly one
    // of them: the list, the status, the prices or the pairing.
    struct Row {
        const char* what;
        Json changes;
        bool history;
        bool button;
    } rows[] = {
        {"open with 1+1 prices", {{"status", "paid"}, {"mride_price_info", prices}}, false, true},
        {"finished list", {{"status", "paid"}, {"mride_price_info", prices}}, true, false},
        {"on the ride", {{"status", "onride"}, {"mride_price_info", prices}}, false, false},
        {"no 1+1 prices", {{"status", "paid"}}, false, false},
        {"paired already", {{"status", "paid"}, {"mride_price_info", prices}, {"multi_ride", {{"id", 1}}}}, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        cell->configCellWithRideItemInfoEntity(entity(listOrder(1, row.changes)), 2, row.history);
        EXPECT_EQ(!cell->multiButton.lock()->isHidden(), row.button);
        // The title and the button share one place: one of them is hidden exactly when the other
        // shows.
        EXPECT_EQ(cell->tripStateLabel.lock()->isHidden(), row.button);
        // The end address gives up 10 points of width while the button shows and gets them back
        // without it, which matters in a reused cell.
        EXPECT_DOUBLE_EQ(cell->endPointWidthConstraint->constant(), row.button ? -10 : 0);
    }
    // At 0 the badge is hidden although its text is still written. 99 is the largest number tried
    // that appears as digits; 120 is past the limit and becomes dots.
    for (auto [count, hidden, text] : {std::tuple{0, true, "0"}, {5, false, "5"}, {99, false, "99"}, {120, false, "···"}}) {
        SCOPED_TRACE(count);
        cell->configCellWithRideItemInfoEntity(entity(listOrder(1, {{"status", "paid"}, {"mride_price_info", prices}, {"multi_ride_count", count}})), 2, false);
        EXPECT_EQ(cell->oneMoreOrderNumLabel.lock()->isHidden(), hidden);
        EXPECT_EQ(cell->oneMoreOrderNumLabel.lock()->text(), text);
    }
    // The passenger's layout has neither; nothing breaks.
    auto carCell = nibCell("KLMyTripCellWithCarInfo");
    // Role 2 with 1+1 prices is the case that would bring up the button, so here the cell has to
    // cope with views its layout does not have.
    carCell->configCellWithRideItemInfoEntity(entity(listOrder(1, {{"status", "paid"}, {"mride_price_info", prices}})), 2, false);
    EXPECT_FALSE(carCell->multiButton.lock());
    EXPECT_FALSE(carCell->endPointWidthConstraint);
}

TEST_F(TripListsTest, OrderAgainOpensTheOneMoreListOfTheRideOnTheRootStack) {
    auto cell = nibCell("KLMyTripCellWithNoCarInfo");
    // This is 2^32 + 1: cut to 32 bits it would become 1, so a narrowed id cannot pass the
    // comparison below.
    const std::int64_t bigId = 4294967297;  // past 32 bits
    cell->configCellWithRideItemInfoEntity(entity(listOrder(bigId, {{"status", "paid"}, {"mride_price_info", {{"one_price", 20}}}})), 2, false);
    // The action is sent straight to the button, as this cell was never placed in a window where
    // it could be tapped.
    cell->multiButton.lock()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    settle();
    auto list = top<KLMultiRideListController>();
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->rideItem());
    EXPECT_EQ(list->rideItem()->_id, bigId);
    // The list gets the order itself and not just its id: the start address comes along.
    ASSERT_TRUE(list->rideItem()->from_poi);
    EXPECT_EQ(list->rideItem()->from_poi->short_address, "天安门");
    // The press is also reported to the usage analytics under its own event name.
    const auto events = UsageAnalytics::primary()->events();
    EXPECT_NE(std::find(events.begin(), events.end(), "d_home_order_again"), events.end());
}

TEST_F(TripListsTest, LayoutsHaveTheirRowHeights) {
    EXPECT_EQ(KLMyTripCell::heightIfHasCarInfo(true), 126);
    EXPECT_EQ(KLMyTripCell::heightIfHasCarInfo(false), 111);
    // The table takes its heights from heightIfHasCarInfo, so the nibs must be built to the same
    // figures or their content would be cut off or leave a gap.
    EXPECT_EQ(nibCell("KLMyTripCellWithCarInfo")->frame().size.height, 126);
    EXPECT_EQ(nibCell("KLMyTripCellWithNoCarInfo")->frame().size.height, 111);
}

// ---- The passenger's list ----

TEST_F(TripListsTest, PassengerListPagesFortyFiveOrdersAsTwentyTwentyAndFive) {
    // The three pages start at the ids 100, 200 and 300, and each one reports the same total of
    // 45.
    answerPage(kPassengerListPath, 1, listPage(100, 20, 45));
    answerPage(kPassengerListPath, 2, listPage(200, 20, 45));
    answerPage(kPassengerListPath, 3, listPage(300, 5, 45));
    auto list = showList<KLPassengerTripListController>(KLPassengerTripListController::kListTypeHistory);
    ASSERT_EQ(sent(kPassengerListPath).size(), 1u);
    const auto first = sent(kPassengerListPath)[0];
    EXPECT_EQ(param(first, "filter_by"), "history");
    EXPECT_EQ(param(first, "page"), "1");
    EXPECT_EQ(param(first, "page_size"), "20");
    EXPECT_EQ(param(first, "user_cid"), kMe);
    EXPECT_EQ(list->dataArray().size(), 20u);
    // One page of 20 is less than 45, so a further page is offered.
    EXPECT_TRUE(list->mainTableView()->havaNextPage());
    // Two load-mores: page 2 brings the rows to 40, and page 3, with its 5 orders, to 45.
    for (std::size_t rows : {40u, 45u}) {
        list->sendRequset(false);
        settle();
        EXPECT_EQ(list->dataArray().size(), rows);
    }
    EXPECT_EQ(pagesAsked(kPassengerListPath), (std::vector<std::string>{"1", "2", "3"}));
    // After page 3 the count is 60, past the total of 45, so no further page is offered.
    EXPECT_FALSE(list->mainTableView()->havaNextPage());
    // The last of the five orders that start at 300.
    EXPECT_EQ(list->dataArray().back()->_id, 304);
}

// A next page is offered while page × 20 < total_count: a list of exactly 20 or 40 has none
// after its last full page; one more order asks one more page.
TEST_F(TripListsTest, PassengerListOffersANextPageOnlyWhileOrdersAreLeftAtTheBoundary) {
    struct Row {
        int total;
        std::vector<std::string> pages;
    };
    const Row rows[] = {
        {20, {"1"}},
        {21, {"1", "2"}},
        {40, {"1", "2"}},
        {41, {"1", "2", "3"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.total);
        // Page 3 is answered even for totals that should not reach it, so a request too many shows
        // up in the pages asked.
        for (int page = 1; page <= 3; ++page) {
            // For a total of 21 this gives 20, then 1, then 0: the third page would be 21 - 40 =
            // -19, which the clamp raises to 0.
            const int count = std::clamp(row.total - (page - 1) * 20, 0, 20);
            answerPage(kPassengerListPath, page, listPage(page * 100, count, row.total));
        }
        // The request log runs on over the loop's turns, so each turn compares only what was added
        // after this count.
        const std::size_t asked = sent(kPassengerListPath).size();
        auto list = showList<KLPassengerTripListController>(KLPassengerTripListController::kListTypeHistory);
        for (std::size_t loaded = 1; loaded <= row.pages.size(); ++loaded) {
            SCOPED_TRACE(loaded);
            const bool more = static_cast<int>(loaded) * 20 < row.total;
            EXPECT_EQ(list->mainTableView()->havaNextPage(), more);
            // With a total of 21, page 1 gives min(21, 20) = 20 rows and page 2 gives min(21, 40)
            // = 21.
            EXPECT_EQ(list->dataArray().size(), static_cast<std::size_t>(std::min(row.total, static_cast<int>(loaded) * 20)));
            if (!more) break;
            list->sendRequset(false);
            settle();
        }
        const auto all = pagesAsked(kPassengerListPath);
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(asked), all.end()), row.pages);
        EXPECT_EQ(list->dataArray().size(), static_cast<std::size_t>(row.total));
    }
}

TEST_F(TripListsTest, PassengerListStartsAgainFromPageOneWhenItReappears) {
    answerPage(kPassengerListPath, 1, listPage(100, 20, 45));
    answerPage(kPassengerListPath, 2, listPage(200, 20, 45));
    auto list = showList<KLPassengerTripListController>(KLPassengerTripListController::kListTypeTodo);
    // Page 1 has landed with more behind it, so the next page to ask for is already 2.
    EXPECT_EQ(list->currentPage(), 2);
    // Out to an order and back: the rows stay, the page is 1 again.
    answer("BookingDriver/getRideOrderDetail", detail(ride())).hold();
    // Each order is a section of its own, so row 0 of section 3 is the fourth order.
    tapRow(list->mainTableView()->table(), NSIndexPath::indexPathForRowInSection(0, 3));
    settle();
    ASSERT_TRUE(top<KLOrderInfoGKController>());
    // Popping the order screen makes the list appear again, and its viewWillAppear is what sets
    // the page back.
    nav->popViewControllerAnimated(false);
    settle();
    EXPECT_EQ(list->currentPage(), 1);
    EXPECT_EQ(list->dataArray().size(), 20u);
    // So the next load-more asks for page 1 and replaces the rows with it.
    list->sendRequset(false);
    settle();
    EXPECT_EQ(pagesAsked(kPassengerListPath).back(), "1");
    // 20 and not 40: the reply replaced the rows instead of being added to them.
    EXPECT_EQ(list->dataArray().size(), 20u);
    EXPECT_EQ(list->dataArray().front()->_id, 100);
}

// Replies that cross: each counts as the page it asked for; a refresh drops older replies, a
// page asked twice lands once, and the overlay of a request goes with its own reply. Held
// replies: time moves by small steps only.
TEST_F(TripListsTest, PassengerListAppliesEachReplyAsThePageItAskedFor) {
    answerPage(kPassengerListPath, 1, listPage(100, 20, 45));
    auto list = showList<KLPassengerTripListController>(KLPassengerTripListController::kListTypeHistory);
    ASSERT_EQ(list->dataArray().size(), 20u);
    const auto ids = [&] {
        std::vector<std::int64_t> out;
        for (const auto& order : list->dataArray()) out.push_back(order->_id);
        return out;
    };
    // Counts the whole log, the first page's request included: 3 means that one and two more. The
    // requests have to be out before a held reply is released.
    const auto waitForAsks = [&](std::size_t count) {
        ASSERT_TRUE(runUntil([&] { return sent(kPassengerListPath).size() == count; }));
    };
    // Gives released replies one second, in five steps, to reach the list.
    const auto land = [&] {
        for (int i = 0; i < 5; ++i) ui.advance(0.2);
    };

    // Page 2 asked twice, and the list back on screen before the replies: page 2 lands once,
    // after page 1, although the list would ask for page 1 next.
    auto& second = answerPage(kPassengerListPath, 2, listPage(200, 20, 45)).hold();
    // No reply has landed in between, so currentPage is still 2 and both calls ask for page 2.
    list->sendRequset(false);
    list->sendRequset(false);
    waitForAsks(3);
    // Called by hand to stand for a return to the screen while the replies are out; it puts
    // currentPage back to 1.
    list->viewWillAppear(false);
    ASSERT_EQ(list->currentPage(), 1);
    second.release();
    land();
    const auto rows = ids();
    // 40 rows: the second copy of page 2 no longer follows the last page shown, so it is dropped.
    // Were it added, there would be 60.
    ASSERT_EQ(rows.size(), 40u);
    EXPECT_EQ(rows.front(), 100);
    EXPECT_EQ(rows[20], 200);
    EXPECT_EQ(rows.back(), 219);
    // The reply counts as page 2, whatever currentPage says by now. Since 40 < 45, it moves the
    // number on to 3.
    EXPECT_EQ(list->currentPage(), 3);

    // A load-more overtaken by a refresh: the refresh's page stays alone.
    auto& third = answerPage(kPassengerListPath, 3, listPage(300, 5, 45)).hold();
    list->sendRequset(false);
    waitForAsks(4);
    // The refresh gets new ids, 600 to 619, so leftovers of the old rows or of the held page 3
    // would be seen at once.
    answerPage(kPassengerListPath, 1, listPage(600, 20, 45));
    list->sendRequset(true);
    land();
    ASSERT_EQ(list->dataArray().size(), 20u);
    // Page 3 would follow page 2, but the refresh has started the list over since it was asked, so
    // its late reply must change nothing.
    third.release();
    land();
    EXPECT_EQ(list->dataArray().size(), 20u);
    EXPECT_EQ(list->dataArray().front()->_id, 600);
    EXPECT_EQ(list->dataArray().back()->_id, 619);
    // The refresh leaves page 2 as the next to ask for; the dropped reply does not move it.
    EXPECT_EQ(list->currentPage(), 2);
    EXPECT_TRUE(list->mainTableView()->havaNextPage());

    // A load with the overlay, then a pull while it is out: the overlay goes with its reply,
    // and only the newer first page counts.
    list->viewWillAppear(false);
    // Both of the next two requests match this rule, so both are held and then released together.
    auto& first = answerPage(kPassengerListPath, 1, listPage(700, 20, 45)).hold();
    // Called directly, because sendRequset would mark the load as a pull and show no overlay. The
    // viewWillAppear before it has cleared that flag.
    list->loadRideListRequestWithPageAndStatus(1, list->currentStatus());
    ASSERT_TRUE(UIView_Loading::loadingView(list->contentView()));
    list->sendRequset(true);
    // The count is the first load, page 2 twice, page 3, the refresh, then the overlay's load and
    // the pull: seven in all.
    waitForAsks(7);
    first.release();
    land();
    // The overlay's own request was overtaken and its rows are dropped, yet its reply still has to
    // take the overlay away.
    EXPECT_FALSE(UIView_Loading::loadingView(list->contentView()));
    EXPECT_EQ(list->dataArray().size(), 20u);
    EXPECT_EQ(list->dataArray().front()->_id, 700);
    EXPECT_EQ(list->currentPage(), 2);
}

TEST_F(TripListsTest, PassengerListMarksAnEmptyListUntilTheNextRequest) {
    for (auto [type, mark] : {std::pair{KLPassengerTripListController::kListTypeTodo, "暂无待处理订单"},
                              {KLPassengerTripListController::kListTypeHistory, "暂无完成订单"}}) {
        SCOPED_TRACE(mark);
        // The empty mark depends on the total of 0, which this reply reports along with its empty
        // list.
        answer(kPassengerListPath, listPage(1, 0, 0));
        auto list = showList<KLPassengerTripListController>(type);
        ASSERT_TRUE(list->waterView());
        EXPECT_FALSE(list->waterView()->isHidden());
        EXPECT_TRUE(ui.find(platform::ViewQuery::text(mark)));
        // A later request hides it; a reply with rows leaves it hidden.
        answer(kPassengerListPath, listPage(1, 2, 2));
        list->sendRequset(true);
        // Checked before settle(): the request hides the mark as it is sent, without waiting for a
        // reply.
        EXPECT_TRUE(list->waterView()->isHidden());
        settle();
        EXPECT_TRUE(list->waterView()->isHidden());
        EXPECT_EQ(list->dataArray().size(), 2u);
        nav->popToRootViewControllerAnimated(false);
        settle();
    }
}

TEST_F(TripListsTest, PassengerRowsTakeTheLayoutOfTheirDriverAndTheDriversVoice) {
    // Starts with no rows but a total of 2; the two orders are then added by hand, as they differ
    // from each other.
    Json page = listPage(1, 0, 2);
    page["list"].push_back(listOrder(1, {{"status", "new"}, {"driver_user_info", nullptr}}));
    Json withVoice = listOrder(2);
    // The list shows the icon for a voice message whose address is not empty.
    withVoice["driver_user_info"]["voice_msg"] = {{"url", "http://127.0.0.1:1/v.amr"}, {"duration_seconds", 6}};
    page["list"].push_back(withVoice);
    answer(kPassengerListPath, page);
    auto list = showList<KLPassengerTripListController>(KLPassengerTripListController::kListTypeTodo);
    auto table = list->mainTableView()->table();
    // Two orders make two sections of one row each.
    EXPECT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(list->tableViewHeightForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(0, 0)), 111);
    // The section with a driver is 15 points higher, and must also get the cell of that layout,
    // checked by its identifier below.
    EXPECT_EQ(list->tableViewHeightForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(0, 1)), 126);
    auto plain = std::dynamic_pointer_cast<KLMyTripCell>(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0)));
    auto withCar = std::dynamic_pointer_cast<KLMyTripCell>(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 1)));
    ASSERT_TRUE(plain && withCar);
    EXPECT_EQ(plain->reuseIdentifier(), "tripCellWithNoCarInfo");
    EXPECT_EQ(withCar->reuseIdentifier(), "tripCellWithCarInfo");
    // The first order has no driver and so no voice message; the second has both, which covers the
    // two sides of the check.
    EXPECT_TRUE(plain->voiceIcon.lock()->isHidden());
    EXPECT_FALSE(withCar->voiceIcon.lock()->isHidden());
}

TEST_F(TripListsTest, PassengerListFailuresToastAndKeepRowsAndPage) {
    answerPage(kPassengerListPath, 1, listPage(100, 20, 45));
    auto list = showList<KLPassengerTripListController>(KLPassengerTripListController::kListTypeTodo);
    // The refusal is limited to the second page. It carries the server's own message, which
    // becomes the toast's text.
    refuse(kPassengerListPath, 215, "服务器忙").whenBodyContains("page=2");
    list->sendRequset(false);
    settle();
    EXPECT_EQ(toasts().back(), "服务器忙");
    EXPECT_EQ(list->dataArray().size(), 20u);
    // The failed page stays the next one to ask for, so another load-more tries it again.
    EXPECT_EQ(list->currentPage(), 2);
    const auto shown = toasts().size();
    // Here the request itself fails and no server message exists. The test therefore asks for
    // exactly one more toast with some text in it, not for a certain wording.
    net().on("POST", std::string("*") + kPassengerListPath + "*").fail(-1009);
    list->sendRequset(false);
    settle();
    ASSERT_EQ(toasts().size(), shown + 1);
    EXPECT_FALSE(toasts().back().empty());
    EXPECT_EQ(list->dataArray().size(), 20u);
    EXPECT_EQ(list->currentPage(), 2);
    // A failed request must also end the table's loading state, or the list would look busy for
    // good.
    EXPECT_FALSE(list->mainTableView()->refreshing());
}

// Both lists: a first page that fails on an empty list leaves, with the toast, the failure's
// message and "重新加载", which asks for the first page again; its rows hide the mark. A
// failure while rows are shown leaves them and shows no mark.
TEST_F(TripListsTest, AFirstPageFailingOnAnEmptyListOffersToLoadAgain) {
    // The two controllers share no common list interface and name their rows differently,
    // dataArray and dataSource, so functions wrap what the test needs from each.
    struct List {
        const char* name;
        const char* path;
        std::function<UIViewControllerRef()> show;
        std::function<void(const UIViewControllerRef&)> refresh;
        std::function<std::size_t(const UIViewControllerRef&)> rows;
    };
    auto passenger = [](const UIViewControllerRef& c) { return std::dynamic_pointer_cast<KLPassengerTripListController>(c); };
    auto driver = [](const UIViewControllerRef& c) { return std::dynamic_pointer_cast<KLBookMyOrderListViewController>(c); };
    const List lists[] = {
        {"passenger", kPassengerListPath,
         [this] { return UIViewControllerRef(showList<KLPassengerTripListController>(KLPassengerTripListController::kListTypeTodo)); },
         [passenger](const UIViewControllerRef& c) { passenger(c)->sendRequset(true); },
         [passenger](const UIViewControllerRef& c) { return passenger(c)->dataArray().size(); }},
        {"driver", kDriverListPath,
         [this] { return UIViewControllerRef(showList<KLBookMyOrderListViewController>(KLBookMyOrderListViewController::kListTypeHistory)); },
         [driver](const UIViewControllerRef& c) { driver(c)->sendRequset(true); },
         [driver](const UIViewControllerRef& c) { return driver(c)->dataSource().size(); }},
    };
    for (const List& l : lists) {
        SCOPED_TRACE(l.name);
        refuse(l.path, 215, "服务器忙");
        auto list = l.show();
        EXPECT_EQ(toasts().back(), "服务器忙");
        // The list must be empty for the mark to come up; the same failure with rows listed is
        // tried further down.
        EXPECT_EQ(l.rows(list), 0u);
        EXPECT_TRUE(ui.find(platform::ViewQuery::text("服务器忙")));
        ASSERT_TRUE(ui.find(platform::ViewQuery::text("重新加载")));
        // The newer answer wins over the refusal, so the retry finds the server working again.
        answer(l.path, listPage(1, 2, 2));
        // The toast holds the touches while it shows.
        ui.advance(3);
        settle();
        tap("重新加载");
        settle();
        // The refused request and the retry: the link sends exactly one.
        EXPECT_EQ(sent(l.path).size(), 2u);
        EXPECT_EQ(l.rows(list), 2u);
        EXPECT_FALSE(ui.find(platform::ViewQuery::text("重新加载")));
        // With rows: the toast only.
        net().on("POST", std::string("*") + l.path + "*").fail(-1009);
        l.refresh(list);
        settle();
        // A refresh does not clear the rows when it is sent; only a reply that lands replaces
        // them. That is why a failure leaves them standing.
        EXPECT_EQ(l.rows(list), 2u);
        EXPECT_FALSE(ui.find(platform::ViewQuery::text("重新加载")));
        nav->popToRootViewControllerAnimated(false);
        settle();
        net().reset();
        net().install();
    }
}

TEST_F(TripListsTest, ARowOpensItsOrderByItsFullId) {
    // 2^32 + 1 again: an id that lost its upper half would read 1.
    const std::int64_t bigId = 4294967297;
    Json page = listPage(bigId, 1, 1);
    answer(kPassengerListPath, page);
    auto passengerList = showList<KLPassengerTripListController>(KLPassengerTripListController::kListTypeTodo);
    // The order's details are held back, so the checks see what the list handed over and not a
    // loaded order.
    answer("BookingDriver/getRideOrderDetail", detail(ride())).hold();
    tapRow(passengerList->mainTableView()->table(), NSIndexPath::indexPathForRowInSection(0, 0));
    settle();
    auto entry = top<KLOrderInfoGKController>();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->rid(), "4294967297");
    // The passenger's list sets the order's id and nothing else, so the role stays at 0.
    EXPECT_EQ(entry->role(), 0);

    nav->popToRootViewControllerAnimated(false);
    answer(kDriverListPath, page);
    auto driverList = showList<KLBookMyOrderListViewController>(KLBookMyOrderListViewController::kListTypeInProgress);
    // The driver's list keeps its orders as rows of section 0, unlike the passenger's one section
    // per order.
    tapRow(driverList->tableViewController()->table(), NSIndexPath::indexPathForRowInSection(0, 0));
    settle();
    ASSERT_TRUE(top<KLOrderInfoGKController>());
    EXPECT_EQ(top<KLOrderInfoGKController>()->rid(), "4294967297");
}

// ---- The driver's list ----

TEST_F(TripListsTest, DriverListAsksNewestFirstAndStopsAfterTheLastPage) {
    // Two full pages make up the total of 40, the boundary at which the second page is also the
    // last.
    answerPage(kDriverListPath, 1, listPage(100, 20, 40));
    answerPage(kDriverListPath, 2, listPage(200, 20, 40));
    auto list = showList<KLBookMyOrderListViewController>(KLBookMyOrderListViewController::kListTypeHistory);
    ASSERT_EQ(sent(kDriverListPath).size(), 1u);
    const auto first = sent(kDriverListPath)[0];
    EXPECT_EQ(param(first, "order_by"), "time_desc");
    EXPECT_EQ(param(first, "filter_by"), "history");
    EXPECT_EQ(param(first, "page"), "1");
    EXPECT_EQ(param(first, "page_size"), "20");
    EXPECT_TRUE(list->tableViewController()->havaNextPage());
    list->sendRequset(false);
    settle();
    EXPECT_EQ(list->dataSource().size(), 40u);
    EXPECT_FALSE(list->tableViewController()->havaNextPage());
    // Rows are as high as the kept cell.
    auto table = list->tableViewController()->table();
    // The driver's list shows its rows in the layout without the car line.
    EXPECT_EQ(list->tableViewHeightForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(0, 0)), 111);
    auto cell = std::dynamic_pointer_cast<KLMyTripCell>(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0)));
    ASSERT_TRUE(cell);
    // The cell must know that its viewer is the driver and that the list is the finished one: its
    // price, title and button depend on both.
    EXPECT_EQ(cell->roleType(), 2);
    EXPECT_TRUE(cell->isHistoryTrip());
}

TEST_F(TripListsTest, DriverListAsksAFailedPageAgain) {
    answerPage(kDriverListPath, 1, listPage(100, 20, 60));
    auto list = showList<KLBookMyOrderListViewController>(KLBookMyOrderListViewController::kListTypeInProgress);
    EXPECT_EQ(param(sent(kDriverListPath)[0], "filter_by"), "in_pregress");
    refuse(kDriverListPath, 215, "稍后再试").whenBodyContains("page=2");
    list->sendRequset(false);
    settle();
    EXPECT_EQ(toasts().back(), "稍后再试");
    // page() is the last page that landed, so it stays 1 after the failure, whereas the
    // passenger's currentPage is the page to ask for next.
    EXPECT_EQ(list->page(), 1);
    EXPECT_EQ(list->dataSource().size(), 20u);
    answerPage(kDriverListPath, 2, listPage(200, 20, 60));
    list->sendRequset(false);
    settle();
    // Page 2 appears twice: the refused request, then the same page again and not page 3.
    EXPECT_EQ(pagesAsked(kDriverListPath), (std::vector<std::string>{"1", "2", "2"}));
    EXPECT_EQ(list->page(), 2);
    EXPECT_EQ(list->dataSource().size(), 40u);
    // Index 20 is the first row after page 1, so the retried page was added behind the old rows.
    EXPECT_EQ(list->dataSource()[20]->_id, 200);
}

// Two refreshes whose replies cross (the older, held back, lands after the newer), and a
// load-more overtaken by a refresh: the rows are the newer refresh's, once.
TEST_F(TripListsTest, DriverListAppliesEachReplyAsThePageItAskedFor) {
    answerPage(kDriverListPath, 1, listPage(100, 20, 60));
    auto list = showList<KLBookMyOrderListViewController>(KLBookMyOrderListViewController::kListTypeHistory);
    ASSERT_EQ(list->dataSource().size(), 20u);
    const auto firstId = [&] { return list->dataSource().empty() ? -1 : list->dataSource().front()->_id; };

    // The order of these two answers matters: the newer rule wins but serves only once. The first
    // refresh therefore takes the held 300s, and the second falls through to the 500s, which land
    // first.
    answerPage(kDriverListPath, 1, listPage(500, 20, 60));
    auto& older = answerPage(kDriverListPath, 1, listPage(300, 20, 60)).hold().times(1);
    list->sendRequset(true);
    list->sendRequset(true);
    settle();
    ASSERT_EQ(firstId(), 500);
    // The older refresh now lands last; its ticket is behind the newer one, so the 500s must stay.
    older.release();
    settle();
    EXPECT_EQ(firstId(), 500);
    EXPECT_EQ(list->dataSource().size(), 20u);
    EXPECT_EQ(list->page(), 1);

    auto& next = answerPage(kDriverListPath, 2, listPage(200, 20, 60)).hold();
    list->sendRequset(false);
    answerPage(kDriverListPath, 1, listPage(700, 20, 60));
    list->sendRequset(true);
    settle();
    // Page 2 belongs to the list as it was before the refresh. Added now, it would put the 200s
    // behind the 700s.
    next.release();
    settle();
    EXPECT_EQ(firstId(), 700);
    EXPECT_EQ(list->dataSource().size(), 20u);
    EXPECT_EQ(list->page(), 1);
    // The first load, the two crossing refreshes, the load-more and the last refresh: the requests
    // are all sent, and only replies are dropped.
    EXPECT_EQ(pagesAsked(kDriverListPath), (std::vector<std::string>{"1", "1", "1", "2", "1"}));
}

TEST_F(TripListsTest, DriverListMarksAnEmptyListAndDropsTheMarkWithRows) {
    answer(kDriverListPath, listPage(1, 0, 0));
    auto list = showList<KLBookMyOrderListViewController>(KLBookMyOrderListViewController::kListTypeInProgress);
    ASSERT_TRUE(list->waterMark());
    EXPECT_TRUE(ui.find(platform::ViewQuery::text("暂无待处理订单")));
    answer(kDriverListPath, listPage(1, 3, 3));
    list->sendRequset(true);
    settle();
    // Here the mark itself is gone once rows arrive, while the passenger's list keeps its mark and
    // hides it.
    EXPECT_FALSE(list->waterMark());
    EXPECT_EQ(list->dataSource().size(), 3u);
}

TEST_F(TripListsTest, OnlyFinishedOrdersCanBeSwipedAway) {
    for (auto [type, editable] : {std::pair{KLBookMyOrderListViewController::kListTypeInProgress, false},
                                  {KLBookMyOrderListViewController::kListTypeHistory, true}}) {
        SCOPED_TRACE(type);
        answer(kDriverListPath, listPage(1, 3, 3));
        auto list = showList<KLBookMyOrderListViewController>(type);
        auto table = list->tableViewController()->table();
        // Editing is what allows the swipe, so an order in progress offers no removal.
        EXPECT_EQ(list->tableViewCanEditRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(0, 0)), editable);
        nav->popToRootViewControllerAnimated(false);
        settle();
    }
}

class DriverRemovalTest : public TripListsTest {
protected:
    void SetUp() override {
        TripListsTest::SetUp();
        // The removal guide is shown once per installation: already seen here.
        KLHoleGuideManager::defaultManager()->showGuide_MyOrder_FocusViewOnRect(CGRectMake(0, 0, 10, 10));
        // Taken down before the list opens, so that the guide does not lie over the table and
        // catch the swipes.
        KLHoleGuideManager::defaultManager()->dismiss();
        settle();
        // The orders are 1, 2 and 3 from the top, so a row's index is its id less one until a
        // reload changes the order.
        answer(kDriverListPath, listPage(1, 3, 3));
        list = showList<KLBookMyOrderListViewController>(KLBookMyOrderListViewController::kListTypeHistory);
        table = list->tableViewController()->table();
    }
    std::vector<std::int64_t> ids() const {
        std::vector<std::int64_t> out;
        for (const auto& order : list->dataSource()) out.push_back(order->_id);
        return out;
    }
    void swipeAndAnswer(NSInteger row, const char* button) {
        // The swipe returns an error on failure and nothing on success, hence the ASSERT_FALSE
        // that prints its description.
        const auto error = ui.swipeToDelete(table, NSIndexPath::indexPathForRowInSection(row, 0));
        ASSERT_FALSE(error) << error->localizedDescription();
        settle();
        // The confirmation has to be up before a button is tapped; its two texts are thus checked
        // in each removal test.
        ASSERT_TRUE(ui.find(platform::ViewQuery::text("是否进行删除？")));
        EXPECT_TRUE(ui.find(platform::ViewQuery::text("订单删除后无法恢复")));
        ASSERT_FALSE(ui.tap(platform::ViewQuery::text(button)));
        settle();
    }

    std::shared_ptr<KLBookMyOrderListViewController> list;
    UITableViewRef table;
};

TEST_F(DriverRemovalTest, CancellingKeepsTheRow) {
    // The server would accept a removal here, so a request sent in spite of the cancelling would
    // cost the row and be noticed.
    answer(kHidePath, Json{{"code", 0}, {"message", "ok"}});
    swipeAndAnswer(1, "取消");
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_TRUE(sent(kHidePath).empty());
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
}

TEST_F(DriverRemovalTest, ConfirmingRemovesTheOrderOnceTheServerAccepted) {
    // Held, so that the test can look at the list between the confirmation and the server's
    // answer.
    answer(kHidePath, Json{{"code", 0}, {"message", "ok"}}).hold();
    swipeAndAnswer(1, "确定");
    ASSERT_EQ(sent(kHidePath).size(), 1u);
    // Row 1 holds order 2, and it is the order's id that goes out, not its row.
    EXPECT_EQ(param(sent(kHidePath)[0], "ride_id"), "2");
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{1, 2, 3})) << "still listed while the request runs";
    net().releaseAll();
    settle();
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{1, 3}));
    // The table has to follow the data: its row count is checked apart from the list's ids.
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
}

TEST_F(DriverRemovalTest, ARefusedRemovalIsSilentAndKeepsTheRow) {
    refuse(kHidePath, 215, "进行中的订单不能删除");
    // The shown messages pile up over the test, so silence is proved by an unchanged count.
    const auto before = toasts().size();
    swipeAndAnswer(0, "确定");
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(toasts().size(), before);
}

TEST_F(DriverRemovalTest, TheReplyRemovesTheOrderByIdAfterAReload) {
    answer(kHidePath, Json{{"code", 0}, {"message", "ok"}}).hold();
    swipeAndAnswer(2, "确定");  // order 3
    // Meanwhile a pull-down brings another order first and drops order 1.
    Json page = listPage(9, 1, 3);
    page["list"].push_back(listOrder(3));
    page["list"].push_back(listOrder(2));
    // Order 3 was swiped in row 2, but after this reload row 2 holds order 2. A removal by the
    // remembered row would take order 2 and leave 9 and 3.
    answer(kDriverListPath, page);
    list->sendRequset(true);
    settle();
    ASSERT_EQ(ids(), (std::vector<std::int64_t>{9, 3, 2}));
    net().releaseAll();
    settle();
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{9, 2}));
    // An order no longer listed: nothing else goes.
    answer(kHidePath, Json{{"code", 0}, {"message", "ok"}}).hold();
    swipeAndAnswer(0, "确定");  // order 9
    // Only order 2 is left, now in row 0, where order 9 was swiped. The late reply for order 9
    // must not take it.
    answer(kDriverListPath, listPage(2, 1, 1));
    list->sendRequset(true);
    settle();
    net().releaseAll();
    settle();
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{2}));
}

// ---- The page and its container ----

class MyOrdersPageTest : public TripListsTest {
protected:
    std::shared_ptr<KLMyOrderListController> open(long role, long index) {
        auto page = alloc<KLMyOrderListController>();
        page->init();
        // Role and index are set before the push, so the page comes up with the right lists and
        // segment.
        page->setRole(role);
        page->setSelectedIndex(index);
        push(page);
        settle();
        return page;
    }
};

TEST_F(MyOrdersPageTest, EachRoleGetsItsTwoListsAndBothLoadAtOnce) {
    answer(kPassengerListPath, listPage(1, 2, 2));
    answer(kDriverListPath, listPage(1, 2, 2));
    struct Row {
        long role;
        const char* listClass;
        const char* path;
        std::vector<std::string> filters;
    } rows[] = {{1, "KLPassengerTripListController", kPassengerListPath, {"todo", "history"}},
                {2, "KLBookMyOrderListViewController", kDriverListPath, {"in_pregress", "history"}},
                {0, "KLBookMyOrderListViewController", kDriverListPath, {"in_pregress", "history"}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.role);
        // Empties the log, because two of the roles use the same path and earlier requests would
        // be counted again.
        net().clearLog();
        auto page = open(row.role, 1);
        EXPECT_EQ(page->title(), "我的订单");
        ASSERT_EQ(page->controllers().size(), 2u);
        EXPECT_EQ(page->segmentControl()->titles(), (std::vector<std::string>{"待处理", "已完成"}));
        EXPECT_EQ(page->segmentControl()->selectedIndex(), 1);
        std::vector<std::string> filters;
        for (const auto& form : sent(row.path)) filters.push_back(param(form, "filter_by"));
        // Sorted on both sides, since the test does not fix which of the two lists asks first.
        std::sort(filters.begin(), filters.end());
        auto expected = row.filters;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(filters, expected);
        // The shown list ends at the screen's bottom: its last rows can be scrolled into view.
        auto shown = page->controllers()[1];
        UITableViewRef table;
        // The list classes reach their table by different accessors; just one of these two casts
        // succeeds, depending on the role.
        if (auto list = std::dynamic_pointer_cast<KLPassengerTripListController>(shown)) table = list->mainTableView()->table();
        if (auto list = std::dynamic_pointer_cast<KLBookMyOrderListViewController>(shown)) table = list->tableViewController()->table();
        ASSERT_TRUE(table);
        // Converting to no view gives window coordinates, which can be compared with the window's
        // height and with the segments' lower edge.
        const CGRect onScreen = table->convertRectToView(table->bounds(), nullptr);
        EXPECT_DOUBLE_EQ(CGRectGetMaxY(onScreen), window->bounds().size.height);
        EXPECT_DOUBLE_EQ(onScreen.origin.y, CGRectGetMaxY(page->segmentControl()->convertRectToView(page->segmentControl()->bounds(), nullptr)));
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(page->controllers()[i]->className(), row.listClass);
            // Both children have loaded, but only the selected one is attached: the other has no
            // parent and its view hangs in no other view.
            EXPECT_EQ(page->controllers()[i]->parentViewController() == page, i == 1);
            EXPECT_EQ(page->controllers()[i]->view()->superview() != nullptr, i == 1);
        }
        nav->popToRootViewControllerAnimated(false);
        settle();
    }
}

TEST_F(MyOrdersPageTest, SwitchingSegmentsKeepsEachListsRows) {
    // The two lists share a path, so the filter tells them apart; 2 and 3 rows then show whose
    // reply each one got.
    answer(kPassengerListPath, listPage(1, 2, 2)).whenBodyContains("filter_by=todo");
    answer(kPassengerListPath, listPage(50, 3, 3)).whenBodyContains("filter_by=history");
    auto page = open(1, 0);
    auto todo = std::dynamic_pointer_cast<KLPassengerTripListController>(page->controllers()[0]);
    auto history = std::dynamic_pointer_cast<KLPassengerTripListController>(page->controllers()[1]);
    ASSERT_TRUE(todo && history);
    EXPECT_EQ(history->dataArray().size(), 3u) << "loaded before its segment shows";
    // Taken after both lists have loaded, so a request on any later switch would raise it.
    const auto asked = sent(kPassengerListPath).size();
    // Starts at 0 and goes there and back, so the finished list is also shown a second time.
    for (long index : {1L, 0L, 1L}) {
        // The test moves the control and then calls the page's handler itself, in the place of a
        // tap.
        page->segmentControl()->setSelectedIndex(index);
        page->segementChanged(page->segmentControl());
        settle();
        EXPECT_EQ(page->selectedIndex(), index);
        EXPECT_EQ(history->parentViewController() == page, index == 1);
        EXPECT_EQ(todo->parentViewController() == page, index == 0);
    }
    EXPECT_EQ(todo->dataArray().size(), 2u);
    EXPECT_EQ(history->dataArray().size(), 3u);
    // Showing a passenger list again resets its page number but sends no request.
    EXPECT_EQ(sent(kPassengerListPath).size(), asked) << "no reload on a switch";
    const auto reports = UsageAnalytics::primary()->reports();
    // The switch also has to report the beginning of a page view for the finished list.
    EXPECT_NE(std::find_if(reports.begin(), reports.end(),
                           [](const auto& r) { return r.kind == UsageAnalytics::Kind::PageBegin && r.name == "History_Ride"; }),
              reports.end());
}

TEST_F(MyOrdersPageTest, TheRemovalGuideWaitsForTheFinishedListToShow) {
    answer(kDriverListPath, listPage(1, 2, 2));
    auto page = open(2, 0);
    auto guideUp = [] {
        // A guide that exists without being in a window does not count as up.
        auto guide = KLHoleGuideManager::defaultManager()->guideView();
        return guide && guide->window() != nullptr;
    };
    EXPECT_FALSE(guideUp()) << "the finished list loaded behind the open one";
    page->segmentControl()->setSelectedIndex(1);
    page->segementChanged(page->segmentControl());
    settle();
    EXPECT_TRUE(guideUp());
    // Once per installation.
    KLHoleGuideManager::defaultManager()->dismiss();
    settle();
    // Leaves the finished list and comes back to it, which is when a guide not marked as seen
    // would return.
    for (long index : {0L, 1L}) {
        page->segmentControl()->setSelectedIndex(index);
        page->segementChanged(page->segmentControl());
        settle();
    }
    EXPECT_FALSE(guideUp());
}

// The removal guide floats over the window: it goes with the page by any road, at once, and
// the screen that comes gets the next tap.
TEST_F(MyOrdersPageTest, TheRemovalGuideGoesWithThePageByEveryRoad) {
    answer(kDriverListPath, listPage(1, 2, 2));
    auto guideUp = [] {
        auto guide = KLHoleGuideManager::defaultManager()->guideView();
        // Besides being in a window, the guide has to be visible, so one that is left behind but
        // cannot be seen counts as gone.
        return guide && guide->window() != nullptr && platform::UIDriver::isVisible(*guide);
    };
    // The roads are built from a plain pop and a push of a further screen, so the page is left
    // both backwards and forwards.
    const auto roads = kelotest::leavingRoads([&] { nav->popViewControllerAnimated(false); }, ui, [&](const UIViewControllerRef& next) { nav->pushViewController(next, false); });
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        // Forgets that the guide was shown; without this it would come up on the first road only
        // and the ASSERT below would fail on the second.
        NSUserDefaults::standardUserDefaults()->removeObjectForKey("showed");
        nav->popToRootViewControllerAnimated(false);
        settle();
        // Opens straight on the finished list, whose showing brings up the guide.
        auto page = open(2, 1);
        ASSERT_TRUE(guideUp());
        road.leave();
        settle();
        auto top = nav->topViewController();
        ASSERT_NE(top, page);
        const CGRect screen = window->bounds();
        // Asks the window who would get a touch in the middle of the screen. A guide left over the
        // window would answer in place of the new screen, even if it could not be seen.
        auto hit = window->hitTest(CGPointMake(CGRectGetMidX(screen), CGRectGetMidY(screen)), nullptr);
        EXPECT_TRUE(hit && hit->isDescendantOfView(top->view()))
            << "the next tap is the next screen's, not " << (hit ? hit->className() : "nothing's");
        EXPECT_FALSE(guideUp());
    }
}

TEST_F(MyOrdersPageTest, TheSelectedIndexIsClampedToTheChildren) {
    answer(kDriverListPath, listPage(1, 1, 1));
    // With two children the valid indexes are 0 and 1: 5 comes down to 1, -3 goes up to 0, and 1
    // stays as it is.
    for (auto [asked, shown] : {std::pair{5L, 1L}, {-3L, 0L}, {1L, 1L}}) {
        SCOPED_TRACE(asked);
        auto page = open(2, asked);
        EXPECT_EQ(page->selectedIndex(), shown);
        EXPECT_EQ(page->segmentControl()->selectedIndex(), shown);
        EXPECT_EQ(page->controllers()[static_cast<std::size_t>(shown)]->parentViewController(), page);
        nav->popToRootViewControllerAnimated(false);
        settle();
    }
    // A bare container: no children, only the control; a child without a title shows its class.
    auto bare = alloc<KLMyOrderSegmentController>();
    bare->initWithControlles({});
    // An index past an empty set of children: it must end at 0 without a child being looked up.
    bare->setSelectedIndex(3);
    push(bare);
    bare->configSegments();
    EXPECT_TRUE(bare->segmentControl()->titles().empty());
    EXPECT_EQ(bare->selectedIndex(), 0);
    auto child = alloc<KLBaseController>();
    child->init();
    // Children given after the page is on the screen still bring their titles to the control, and
    // the first one is attached.
    bare->setControllers({child});
    EXPECT_EQ(bare->segmentControl()->titles(), (std::vector<std::string>{"KLBaseController"}));
    EXPECT_EQ(child->parentViewController(), bare);
}

}  // namespace
}  // namespace triptest
