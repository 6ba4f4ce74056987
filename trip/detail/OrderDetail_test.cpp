// The way into an order: which order screen, factory, header and content each status and
// relation gets, with its header height, bar item and title; the entry's failures, its one
// "insert_ride_id", the stack it leaves and a reply that comes too late; and the order
// screen's reloads on a push, the notification and its children, on top, covered and back.

#include <gtest/gtest.h>

#include "core/model/MapPointEntity.h"
#include "core/model/MultiRideEntity.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "shell/push/KLOrderPushEvents.h"
#include "tests/support/ExpectProblem.h"
#include "trip/KLOrderInfoGKController.h"
#include "trip/detail/KLPassengerOrderController.h"
#include "trip/riding/KLDriverInfoActionController.h"
#include "trip/riding/KLDriverRidingMainController.h"
#include "trip/riding/KLPassengerRidingMainController.h"
#include "trip/riding/KLToPassengerMainController.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLPalette.h"
#include "ui/UIView+Loading.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/TripTest_test.h"

namespace {

using triptest::detail;
using triptest::kMe;
using triptest::kOther;
using triptest::kThird;
using triptest::ride;

// The tests drive a navigation stack against scripted server replies. The helpers read back class
// names, toasts and bar titles, so expectations can be written as plain strings.
class OrderDetailTest : public triptest::TripTest {
protected:
    // Opens the entry for ride 8812 with a role, the server answering with the reply.
    std::shared_ptr<KLOrderInfoGKController> open(const Json& reply, long role = 0, const std::string& insert = {}) {
        // The reply is in place before the push because the entry asks the server as it comes on
        // screen. After settle() a good reply has put the order screen where the entry was, so
        // callers go on with screen() rather than with the returned entry.
        answer("BookingDriver/getRideOrderDetail", reply);
        auto entry = alloc<KLOrderInfoGKController>();
        entry->init();
        entry->setRid("8812");
        entry->setRole(role);
        entry->setInsert(insert);
        push(entry);
        settle();
        return entry;
    }
    std::shared_ptr<KLOrderInfoBaseController> screen() const { return top<KLOrderInfoBaseController>(); }
    static std::string nameOf(const UIViewControllerRef& c) { return c ? c->className() : std::string(); }
    static std::vector<std::string> toasts() { return KLNotifyViewManager::defaultManager()->shownMessages(); }
    // Gives "none" for a missing item or one of another class, the title where there is one, and
    // "menu" for an untitled item, which is taken for the menu icon without looking at its image.
    static std::string rightItem(const std::shared_ptr<KLOrderInfoBaseController>& s) {
        auto item = std::dynamic_pointer_cast<KLBarButtonItem>(s->rightItem());
        if (!item) return "none";
        if (!item->title().empty()) return item->title();
        return "menu";
    }
};

// The user's part in the order decides first, and the role counts where the user is neither its
// passenger nor its driver. The passenger's own order opened with role 2 still gets
// KLPassengerOrderController, and the driver's own with role 1 still gets KLDriverOrderController.
// Someone else's order gets KLToPassengerOrderController with role 1 and the driver screen with 0
// or 2.
TEST_F(OrderDetailTest, EachStatusAndRelationGetsItsScreenFactoryHeaderAndContent) {
    const Json driver = {{"cid", kOther}, {"name", "车主老李"}};
    const Json meDriving = {{"cid", kMe}};
    const Json otherPassenger = {{"cid", kThird}};
    const Json roundTrip = {{"plan_return_time", "20300106180000"}};
    struct Row {
        const char* label;
        Json changes;
        long role;
        const char* screen;
        const char* factory;
        const char* header;  // "" none
        const char* content;
        double headerHeight;
        const char* bar;  // passenger screens only
    };
    // The changes are laid over the helper's standard ride, a new order of kMe, so {} is the plain
    // waiting case. A return time makes the header taller: 86 becomes 115 and 65 becomes 115 on
    // the waiting screens, while the driver's grows by 46, from 110 to 156 or from 150 to 196.
    // "Paid" differs from "paid" in its case alone and counts as an unlisted word, since statuses
    // are compared exactly.
    const std::vector<Row> rows = {
        {"new intercity", {{"type", 7}}, 0, "KLPassengerOrderController", "KLPassengerWaitingFactory",
         "KLWatingRouteInfoController", "KLWaitingCityAndSenceMainController", 86, "取消"},
        {"new tourism round trip", {{"type", 21}, {"tourism_info", roundTrip}}, 1, "KLPassengerOrderController",
         "KLPassengerWaitingFactory", "KLWatingRouteInfoController", "KLWaitingCityAndSenceMainController", 115, "取消"},
        {"new same city", {}, 1, "KLPassengerOrderController", "KLPassengerWaitingFactory", "KLWaitingBroadCastController",
         "KLWaitingMainController", 65, "取消"},
        {"new round trip of another type", {{"tourism_info", roundTrip}}, 1, "KLPassengerOrderController",
         "KLPassengerWaitingFactory", "KLWaitingBroadCastController", "KLWaitingMainController", 115, "取消"},
        {"replied 1+1", {{"status", "replied"}, {"driver_user_info", driver}, {"multi_ride", {{"ride_id1", 8812}}}}, 1,
         "KLPassengerOrderController", "KLPassengerRidingFactory", "KLPassengerRidingHeaderController",
         "KLPassengerRidingMainController", 86, "取消"},
        {"paid", {{"status", "paid"}, {"driver_user_info", driver}}, 1, "KLPassengerOrderController",
         "KLPassengerRidingFactory", "KLDriverInfoActionController", "KLPassengerRidingMainController", 86, "menu"},
        {"offride", {{"status", "offride"}, {"driver_user_info", driver}}, 1, "KLPassengerOrderController",
         "KLPassengerRidingFactory", "KLDriverInfoActionController", "KLPassengerRidingMainController", 86, "menu"},
        {"a word not listed", {{"status", "Paid"}}, 1, "KLPassengerOrderController", "KLPassengerRidingFactory",
         "KLDriverInfoActionController", "KLPassengerRidingMainController", 86, "menu"},
        {"onride", {{"status", "onride"}, {"driver_user_info", driver}}, 1, "KLPassengerOrderController",
         "KLPassengerFinishedFactory", "KLDriverInfoActionController", "KLPassengerFinishedMainController", 126, "menu"},
        {"cancelled before a grab", {{"status", "cancelled"}}, 1, "KLPassengerOrderController", "KLPassengerFinishedFactory", "",
         "KLPassengerCancelledMainController", 0, "menu"},
        {"cancelled 1+1", {{"status", "cancelled"}, {"multi_ride", {{"ride_id1", 1}}}}, 1, "KLPassengerOrderController",
         "KLPassengerFinishedFactory", "KLPassengerRidingHeaderController", "KLPassengerCancelledMainController", 126, "menu"},
        {"own, opened from the driver side", {}, 2, "KLPassengerOrderController", "KLPassengerWaitingFactory",
         "KLWaitingBroadCastController", "KLWaitingMainController", 65, "取消"},
        {"driver's own, onride", {{"status", "onride"}, {"passenger_user_info", otherPassenger}, {"driver_user_info", meDriving}},
         2, "KLDriverOrderController", "KLDriverFinishedFactory", "KLPassengerInfoActionController",
         "KLDriverFinishedMainController", 150, ""},
        {"driver's own, cancelled round trip",
         {{"status", "cancelled"}, {"passenger_user_info", otherPassenger}, {"driver_user_info", meDriving}, {"tourism_info", roundTrip}},
         0, "KLDriverOrderController", "KLDriverFinishedFactory", "KLPassengerInfoActionController",
         "KLDriverCancelledMainController", 196, ""},
        {"driver's own, replied", {{"status", "replied"}, {"passenger_user_info", otherPassenger}, {"driver_user_info", meDriving}},
         1, "KLDriverOrderController", "KLDriverRidingFactory", "KLPassengerInfoActionController",
         "KLDriverRidingMainController", 110, ""},
        {"driver's own round trip", {{"status", "paid"}, {"passenger_user_info", otherPassenger}, {"driver_user_info", meDriving}, {"tourism_info", roundTrip}},
         2, "KLDriverOrderController", "KLDriverRidingFactory", "KLPassengerInfoActionController",
         "KLDriverRidingMainController", 156, ""},
        {"another's, role 2", {{"passenger_user_info", otherPassenger}}, 2, "KLDriverOrderController", "KLDriverRidingFactory",
         "KLPassengerInfoActionController", "KLDriverRidingMainController", 110, ""},
        {"another's, no role", {{"passenger_user_info", otherPassenger}}, 0, "KLDriverOrderController", "KLDriverRidingFactory",
         "KLPassengerInfoActionController", "KLDriverRidingMainController", 110, ""},
        {"another's grabbed, role 2", {{"status", "replied"}, {"passenger_user_info", otherPassenger}, {"driver_user_info", driver}},
         2, "KLDriverOrderController", "KLDriverRidingFactory", "KLPassengerInfoActionController",
         "KLDriverRidingMainController", 110, ""},
        {"another passenger's, role 1", {{"passenger_user_info", otherPassenger}}, 1, "KLToPassengerOrderController",
         "KLToPassengerFactory", "KLPassengerInfoActionController", "KLToPassengerMainController", 150, ""},
        {"another passenger's round trip, role 1", {{"passenger_user_info", otherPassenger}, {"tourism_info", roundTrip}}, 1,
         "KLToPassengerOrderController", "KLToPassengerFactory", "KLPassengerInfoActionController",
         "KLToPassengerMainController", 196, ""},
    };
    // The word not listed is logged once, however often its screens are built.
    kelotest::ExpectProblem unknownStatus("status \"Paid\" is unknown", 1);
    // Each row starts with fresh server rules and the stack cut back to its root, so a reply or a
    // screen left by the row before cannot satisfy its checks.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        net().reset();
        net().install();
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
        open(detail(ride(row.changes)), row.role);
        // The whole stack is compared, which also shows that the entry has taken itself out: the
        // order screen sits directly on the opener.
        ASSERT_EQ(stack(), (std::vector<std::string>{"KLBaseController", row.screen}));
        auto s = screen();
        ASSERT_TRUE(s && s->factory());
        EXPECT_EQ(s->factory()->className(), row.factory);
        // nameOf() turns a null controller into "", so the row cancelled before a grab checks that
        // there is no header at all, together with a header height of 0.
        EXPECT_EQ(nameOf(s->factory()->headerController()), row.header);
        EXPECT_EQ(nameOf(s->factory()->contentController()), row.content);
        EXPECT_EQ(s->headerView()->frame().size.height, row.headerHeight);
        const CGRect content = s->contentView()->bounds();
        // The main area begins where the header ends and takes the rest of the content view. With
        // a header of 86 it starts at y 86 and is 86 shorter than the content; with no header it
        // starts at 0 and fills it.
        EXPECT_EQ(s->mainView()->frame().origin.y, row.headerHeight);
        EXPECT_EQ(s->mainView()->frame().size.height, content.size.height - row.headerHeight);
        EXPECT_EQ(s->mainView()->frame().size.width, content.size.width);
        // Header and content are children of the screen, pinned into their areas.
        if (auto header = s->factory()->headerController()) {
            // Both links are checked: the parent controller and the superview. A header whose view
            // was added without the controller becoming a child would pass the second check and
            // fail this one.
            EXPECT_EQ(header->parentViewController(), s);
            EXPECT_EQ(header->view()->superview(), s->headerView());
            EXPECT_EQ(header->view()->frame().size.height, row.headerHeight);
        }
        if (auto main = s->factory()->contentController()) {
            EXPECT_EQ(main->parentViewController(), s);
            EXPECT_EQ(main->view()->frame().size, s->mainView()->bounds().size);
        }
        // The other screens' rows carry "" as their bar, a value rightItem() cannot return, so
        // they have to be left out of this check.
        if (std::string(row.screen) == "KLPassengerOrderController") {
            EXPECT_EQ(rightItem(s), row.bar);
        }
    }
}

// Follows values set on the entry through the order screen and its factory down to the content
// controllers, where a value dropped at one of these steps would show.
TEST_F(OrderDetailTest, FactoriesHandTheirChildrenTheOrderAndTheDriversContext) {
    // Passenger riding: the header the ride record, the content the whole order information.
    const Json paid = ride({{"status", "paid"}, {"driver_user_info", {{"cid", kOther}}}});
    // tip_info lies outside the ride record, so the comparison with the content's orderInfos()
    // fails if the factory passes on the ride alone.
    const Json reply = detail(paid, {{"tip_info", {{"min", 1}}}});
    open(reply, 1);
    auto s = screen();
    auto header = std::dynamic_pointer_cast<KLDriverInfoActionController>(s->factory()->headerController());
    auto content = std::dynamic_pointer_cast<KLPassengerRidingMainController>(s->factory()->contentController());
    ASSERT_TRUE(header && content);
    EXPECT_EQ(header->rideInfo(), paid);
    EXPECT_EQ(content->orderInfos(), reply);
    // The children are built once for the factory's life.
    EXPECT_EQ(s->factory()->headerController(), s->factory()->headerController());

    // A driver's view of another's order: the insert, the from-type and the line reach the
    // grab content.
    nav->popToRootViewControllerAnimated(false);
    // The order belongs to kThird and has no driver_user_info change, so role 2 below leads to the
    // driver screen, and role 1 further down leads to the to-passenger screen for the same order.
    const Json others = ride({{"passenger_user_info", {{"cid", kThird}}}});
    answer("BookingDriver/getRideOrderDetail", detail(others));
    auto entry = alloc<KLOrderInfoGKController>();
    entry->init();
    entry->setRid("8812");
    entry->setRole(2);
    entry->setInsert("7001");
    entry->setFromType(4);
    // An empty line is enough here, because the check on the content asks whether a line arrived
    // and not where it runs. All the setters come before push(), since the entry hands its values
    // on when it opens the order.
    entry->setAccessoryLine(std::make_shared<MapLineEntity>());
    push(entry);
    settle();
    auto driverContent = std::dynamic_pointer_cast<KLDriverRidingMainController>(screen()->factory()->contentController());
    ASSERT_TRUE(driverContent);
    EXPECT_EQ(driverContent->insert(), "7001");
    EXPECT_EQ(driverContent->fromType(), 4);
    EXPECT_TRUE(driverContent->accessoryLine());
    EXPECT_EQ(driverContent->orderInfos()["ride"], others);

    // A fellow passenger's order from the nearby list (role 1, no from-ride, no line): no line.
    nav->popToRootViewControllerAnimated(false);
    // No new reply is set: the rule for the order of kThird registered above answers this entry
    // too, and the one after it. Only the role and the from-ride differ between the three
    // openings.
    auto nearby = alloc<KLOrderInfoGKController>();
    nearby->init();
    nearby->setRid("8812");
    nearby->setRole(1);
    push(nearby);
    settle();
    ASSERT_EQ(stack().back(), "KLToPassengerOrderController");
    EXPECT_FALSE(screen()->accessoryLine());
    auto toContent = std::dynamic_pointer_cast<KLToPassengerMainController>(screen()->factory()->contentController());
    ASSERT_TRUE(toContent);
    EXPECT_FALSE(toContent->accessoryLine());
    // From the same-way list: the line is made from the from-ride's places.
    nav->popToRootViewControllerAnimated(false);
    auto sameWay = alloc<KLOrderInfoGKController>();
    sameWay->init();
    sameWay->setRid("8812");
    sameWay->setRole(1);
    // to_poi has no longitude on purpose. The line must still get both of its points, so a place
    // that is only partly filled in does not stop it from being made.
    sameWay->setFromRide(Json{{"from_poi", {{"latitude", "30.0"}, {"longitude", "120.0"}}}, {"to_poi", {{"latitude", "30.1"}}}});
    push(sameWay);
    settle();
    ASSERT_TRUE(screen()->accessoryLine());
    ASSERT_TRUE(screen()->accessoryLine()->from_poi && screen()->accessoryLine()->to_poi);
    EXPECT_EQ(screen()->accessoryLine()->from_poi->latitude, "30.0");
    EXPECT_EQ(screen()->fromRide()["from_poi"]["longitude"], "120.0");
    auto sameWayContent = std::dynamic_pointer_cast<KLToPassengerMainController>(screen()->factory()->contentController());
    ASSERT_TRUE(sameWayContent);
    // The line is compared as a pointer, so the content must hold the very object the screen
    // holds. The from-ride on the next line is compared by value, because fromRide() on the screen
    // returns a copy.
    EXPECT_EQ(sameWayContent->accessoryLine(), screen()->accessoryLine());
    EXPECT_EQ(sameWayContent->fromRide(), screen()->fromRide());
}

TEST_F(OrderDetailTest, TitlesAreRunsOfTheTimeThePriceAndTheSharedRideMark) {
    // The expected time comes from the app's own formatter, so these rows check how the runs are
    // put together and stay valid if the date format changes.
    const std::string when = ApplicationUtils::staticDateFormatWithTimeString("20300105083000");
    const Json mride = {{"mride_price", 20}};
    struct Row {
        const char* label;
        Json changes;
        long role;
        std::string title;
    };
    // The runs are joined by "|", and a run that is missing takes its separator with it: a driver
    // with a price of 25.5 and no shared ride gets the time, "|" and "￥25.50", while 1e308 or
    // "NaN" leaves the time alone. For a passenger the mark needs a new order; for a driver it
    // shows on a paid one too. A return time replaces the passenger's date by "往返程", but another
    // passenger's order keeps the date and shows no mark.
    const std::vector<Row> rows = {
        {"passenger, new", {}, 1, when},
        {"passenger, new 1+1", {{"mride_price_info", mride}}, 1, when + "|拼车1+1"},
        {"passenger, replied 1+1: no mark", {{"status", "replied"}, {"mride_price_info", mride}}, 1, when},
        {"passenger, round trip", {{"tourism_info", {{"plan_return_time", "20300106000000"}}}}, 1, "往返程"},
        {"driver", {{"passenger_user_info", {{"cid", kThird}}}, {"driver_received_price", 25.5}}, 2, when + "|￥25.50"},
        {"driver, 1+1 whatever the status",
         {{"status", "paid"}, {"passenger_user_info", {{"cid", kThird}}}, {"driver_received_price", 8}, {"mride_price_info", mride}},
         2, when + "|￥8.00|拼车1+1"},
        {"driver, a received price that is no amount: none shown",
         {{"passenger_user_info", {{"cid", kThird}}}, {"driver_received_price", 1e308}}, 2, when},
        {"driver, a received price in words: none shown",
         {{"passenger_user_info", {{"cid", kThird}}}, {"driver_received_price", "NaN"}}, 2, when},
        {"another passenger's: the date alone", {{"passenger_user_info", {{"cid", kThird}}}, {"tourism_info", {{"plan_return_time", "20300106000000"}}}, {"mride_price_info", mride}},
         1, when},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        net().reset();
        net().install();
        nav->popToRootViewControllerAnimated(false);
        open(detail(ride(row.changes)), row.role);
        // The title is an attributed label set as the title view, so it is read from there and not
        // from the controller's title string.
        auto label = std::dynamic_pointer_cast<UILabel>(screen()->navigationItem()->titleView());
        ASSERT_TRUE(label);
        auto text = label->attributedText();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->string(), row.title);
        // Every run in the 15-point system font (the price bold); the separators grey.
        text->enumerateAttributesInRange(NSMakeRange(0, text->length()), {}, [&](const ValueDictionary& a, NSRange r, bool&) {
            // The range covers a stretch of equal attributes, so the separators come out as runs
            // of their own when their colour differs from the text beside them. The run's text is
            // added to each failure message to tell which part of the title is wrong.
            const std::string run = text->attributedSubstringFromRange(r)->string();
            auto font = a[NSFontAttributeName].object<UIFont>();
            ASSERT_TRUE(font) << run;
            EXPECT_EQ(font->pointSize(), 15) << run;
            if (run == "|") {
                auto colour = a[NSForegroundColorAttributeName].object<UIColor>();
                EXPECT_TRUE(colour && colour->isEqual(KLPalette::separator().get())) << run;
            }
        });
        // A title view needs a size of its own to be seen, so the label must have been sized after
        // its text was set.
        EXPECT_GT(label->frame().size.width, 0);
    }
}

TEST_F(OrderDetailTest, TheEntryShowsWhyItCannotOpenTheOrder) {
    // "<no label>" keeps a label that was never made apart from one whose text is empty, which a
    // plain "" would hide.
    auto failureText = [](const std::shared_ptr<KLOrderInfoGKController>& entry) {
        return entry->failureLabel() ? entry->failureLabel()->text() : std::string("<no label>");
    };
    struct Row {
        const char* label;
        // A function and not a ready reply: the rule has to be registered after the loop has reset
        // the network, or the reset would remove it.
        std::function<void()> server;
        std::string text;
    };
    // The server's own message is shown when there is one; the other four cases fall back to the
    // same general text. Two of them are replies that arrive without an error but cannot be used:
    // code 0 with no ride in it, and a ride with no passenger, without whom the screen could not
    // be chosen. -1009 is the system's code for having no internet connection.
    const std::vector<Row> rows = {
        {"refused", [] { refuse("BookingDriver/getRideOrderDetail", 216, "无权查看该订单"); }, "无权查看该订单"},
        {"refused without a message", [] { answer("BookingDriver/getRideOrderDetail", Json{{"code", 1}}); },
         "无法加载订单详情，请稍后再试"},
        {"no network", [] { net().on("POST", "*BookingDriver/getRideOrderDetail*").fail(-1009); }, "无法加载订单详情，请稍后再试"},
        {"no ride", [] { answer("BookingDriver/getRideOrderDetail", Json{{"code", 0}}); }, "无法加载订单详情，请稍后再试"},
        {"a ride without its passenger",
         [] { answer("BookingDriver/getRideOrderDetail", detail(ride({{"passenger_user_info", nullptr}}))); },
         "无法加载订单详情，请稍后再试"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        net().reset();
        net().install();
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
        row.server();
        auto entry = alloc<KLOrderInfoGKController>();
        entry->init();
        entry->setRid("8812");
        push(entry);
        settle();
        // On failure the entry stays on the stack to show its text, and no order screen is pushed
        // over it.
        EXPECT_EQ(stack(), (std::vector<std::string>{"KLBaseController", "KLOrderInfoGKController"}));
        EXPECT_EQ(failureText(entry), row.text);
        // The loading box must be gone on each of these failures, or it would cover the text that
        // explains them.
        EXPECT_FALSE(UIView_Loading::loadingView(entry->contentView()));
        EXPECT_EQ(entry->title(), "订单详情");
        // Grey 15-point text, centred, its bottom on the middle of the content.
        auto label = entry->failureLabel();
        ASSERT_TRUE(label);
        EXPECT_EQ(label->font()->pointSize(), 15);
        EXPECT_TRUE(label->textColor()->isEqual(UIColor::colorWithRed(0.4, 0.4, 0.4, 1).get()));
        const CGRect content = entry->contentView()->bounds();
        // Half a point of tolerance allows for positions rounded to whole pixels.
        EXPECT_NEAR(CGRectGetMidX(label->frame()), CGRectGetMidX(content), 0.5);
        EXPECT_NEAR(CGRectGetMaxY(label->frame()), CGRectGetMidY(content), 0.5);
    }
    // The loading box stays up while the request runs.
    net().reset();
    net().install();
    nav->popToRootViewControllerAnimated(false);
    // hold() keeps the refusal back until release(), which gives the test a moment with the
    // request on its way. Without it settle() would run straight through to the failure, and the
    // loading box could not be seen.
    auto& held = refuse("BookingDriver/getRideOrderDetail", 216, "无权查看该订单").hold();
    auto waiting = alloc<KLOrderInfoGKController>();
    waiting->init();
    waiting->setRid("8812");
    push(waiting);
    settle();
    EXPECT_TRUE(UIView_Loading::loadingView(waiting->contentView()));
    held.release();
    settle();
    EXPECT_FALSE(UIView_Loading::loadingView(waiting->contentView()));
    EXPECT_EQ(failureText(waiting), "无权查看该订单");

    // Without a ride id: the toast, and nothing is asked.
    net().reset();
    net().install();
    nav->popToRootViewControllerAnimated(false);
    auto empty = alloc<KLOrderInfoGKController>();
    empty->init();
    push(empty);
    settle();
    // The missing id is found before a load is counted, so loadCount() stays 0 and no request
    // appears in the log.
    EXPECT_EQ(toasts().back(), "缺少订单ID，请检查参数传递");
    EXPECT_TRUE(sent("getRideOrderDetail").empty());
    EXPECT_EQ(empty->loadCount(), 0);
}

// insert_ride_id belongs to the opening alone. If the order screen sent it again with its own
// reloads, the server would get the same insert once for each reload.
TEST_F(OrderDetailTest, TheEntrySendsTheInsertOnceAndLeavesTheOpenerUnderTheOrder) {
    open(detail(ride()), 0, "7001");
    ASSERT_EQ(stack(), (std::vector<std::string>{"KLBaseController", "KLPassengerOrderController"}));
    auto first = sent("getRideOrderDetail");
    // A single request also shows that the order screen is built from the entry's reply and does
    // not ask again when it appears.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(param(first[0], "ride_id"), "8812");
    EXPECT_EQ(param(first[0], "user_cid"), kMe);
    EXPECT_EQ(param(first[0], "insert_ride_id"), "7001");
    // The screen's own reloads send no insert.
    screen()->setNeedsUpdate();
    settle();
    auto all = sent("getRideOrderDetail");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(param(all[1], "ride_id"), "8812");
    EXPECT_EQ(param(all[1], "insert_ride_id"), "<none>");
    // Going back from the order returns to the opener.
    nav->popViewControllerAnimated(false);
    ui.settle();
    EXPECT_EQ(stack(), (std::vector<std::string>{"KLBaseController"}));
    // Without an insert the key is not sent at all; the role defaults to 0.
    net().clearLog();
    // The log was emptied just before, so the size check below counts this entry's request and not
    // the two made earlier. The role is read before init() and before any setter, to see its
    // default.
    auto plain = alloc<KLOrderInfoGKController>();
    EXPECT_EQ(plain->role(), 0);
    plain->init();
    plain->setRid("8812");
    push(plain);
    settle();
    ASSERT_EQ(sent("getRideOrderDetail").size(), 1u);
    EXPECT_EQ(param(sent("getRideOrderDetail")[0], "insert_ride_id"), "<none>");
}

// Closing the entry while its request runs must let it go, and the late reply must neither reach
// it nor open an order screen over the opener.
TEST_F(OrderDetailTest, AReplyAfterTheEntryClosedIsDropped) {
    auto& held = answer("BookingDriver/getRideOrderDetail", detail(ride())).hold();
    std::weak_ptr<KLOrderInfoGKController> gone;
    {
        // The inner block ends the test's own reference to the entry. From there on, only
        // something that still owns it, such as the callback of the held request, could keep it
        // alive, and gone.expired() would then be false.
        auto entry = alloc<KLOrderInfoGKController>();
        entry->init();
        entry->setRid("8812");
        gone = entry;
        push(entry);
        nav->popViewControllerAnimated(false);
        ui.settle();
    }
    settle();
    EXPECT_TRUE(gone.expired());
    // The good reply is let through once the entry is gone. A callback that used it without
    // checking would fail here, and one that still opened the order would change the stack
    // compared below.
    held.release();
    settle();
    EXPECT_EQ(stack(), (std::vector<std::string>{"KLBaseController"}));
}

// The entry loads each time it comes on screen; two loads on their way at once: whichever lands
// first, the order screen is the newer load's.
TEST_F(OrderDetailTest, TheEntryShowsItsNewestLoadWhicheverLandsFirst) {
    // The two replies differ in status and in price, 30 against 42, so the checks at the end can
    // tell whose data the screen was built from.
    const Json grabbed = detail(ride({{"status", "replied"}, {"driver_user_info", {{"cid", kOther}}}, {"price", 30}}));
    const Json paid = detail(ride({{"status", "paid"}, {"driver_user_info", {{"cid", kOther}}}, {"price", 42}}));
    for (const bool olderFirst : {true, false}) {
        SCOPED_TRACE(olderFirst ? "the older load lands first" : "the newer load lands first");
        net().reset();
        net().install();
        answerNotifiedDrivers();
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
        // Newer rules are asked first: the first load matches `older`, the second `newer`.
        auto& newer = answer("BookingDriver/getRideOrderDetail", paid).hold();
        // times(1) uses this rule up with the first load, so the second load falls through to the
        // rule registered before it. Both replies are held, which leaves the order of landing to
        // the test.
        auto& older = answer("BookingDriver/getRideOrderDetail", grabbed).hold().times(1);
        auto entry = alloc<KLOrderInfoGKController>();
        entry->init();
        entry->setRid("8812");
        push(entry);
        // Something covers the entry and goes: it comes on screen again and loads again.
        auto cover = alloc<KLBaseController>();
        cover->init();
        push(cover);
        // Removing the cover brings the entry back on screen while its first request is still
        // held, and that starts the second load.
        nav->popViewControllerAnimated(false);
        ui.settle();
        // Makes sure that two loads are really on their way before either is released; with just
        // one, the rest would prove nothing about their order.
        ASSERT_EQ(entry->loadCount(), 2);
        ASSERT_EQ(sent("getRideOrderDetail").size(), 2u);
        (olderFirst ? older : newer).release();
        settle();
        (olderFirst ? newer : older).release();
        settle();
        // When the newer reply lands first, the order screen is already in the entry's place as
        // the older one arrives. When it lands last, the older has arrived while the newer was
        // still awaited. Both ways must end with "paid", 42 and a single order screen on the
        // stack.
        auto shown = screen();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->orderStatus(), "paid");
        EXPECT_EQ(platform::intValue(*shown->ride(), "price"), 42);
        EXPECT_EQ(stack(), (std::vector<std::string>{"KLBaseController", "KLPassengerOrderController"}));
    }
}

// reloadCount() is followed through the whole test: 1 after the push on top, still 1 after a
// covered push, 2 and 3 after the two covered requests are made good on return, and 4 after the
// notification on top. Each expectation builds on the one before, so a new step in the middle
// shifts those after it.
TEST_F(OrderDetailTest, AnOrderScreenReloadsOnItsTriggersOnTopCoveredAndBack) {
    open(detail(ride()), 1);
    auto s = screen();
    ASSERT_TRUE(s);
    auto handler = KLOrderPushEvents::shared();
    // On top: a push about the order reloads at once; one about another order does not.
    handler->emit("8812");
    // The count is read without settle(), so it shows that the reload starts inside emit() itself
    // and does not wait for the run loop.
    EXPECT_EQ(s->reloadCount(), 1);
    handler->emit("8813");
    // The order's id is 8812, so 8813 must leave the count at 1. The handler is shared, and each
    // order screen has to pick out its own pushes.
    EXPECT_EQ(s->reloadCount(), 1);
    // The page view "Order" begins when it appears.
    const auto pages = UsageAnalytics::primary()->reports();
    EXPECT_NE(std::find_if(pages.begin(), pages.end(), [](const auto& r) { return r.kind == UsageAnalytics::Kind::PageBegin && r.name == "Order"; }),
              pages.end());

    // Covered: the push is lost; the notification and a child's request wait for the return.
    auto cover = alloc<KLBaseController>();
    cover->init();
    push(cover);
    handler->emit("8812");
    EXPECT_EQ(s->reloadCount(), 1);
    // needsUpdate() stays false, so the covered push leaves no trace, and coming back reloads
    // nothing: the count is still 1 after the pop.
    EXPECT_FALSE(s->needsUpdate());
    nav->popViewControllerAnimated(false);
    ui.settle();
    EXPECT_EQ(s->reloadCount(), 1);

    // The same cover is pushed again for each covered case; it stands for whatever screen may lie
    // over the order.
    push(cover);
    NSNotificationCenter::defaultCenter()->postNotificationName("Notification_setNeedsUpdate", nullptr);
    // Here the request is remembered in the flag and not acted on. Returning makes it good with
    // one reload and clears the flag, so a later return does not reload again.
    EXPECT_TRUE(s->needsUpdate());
    EXPECT_EQ(s->reloadCount(), 1);
    nav->popViewControllerAnimated(false);
    ui.settle();
    EXPECT_EQ(s->reloadCount(), 2);
    EXPECT_FALSE(s->needsUpdate());

    push(cover);
    // A direct call, as a child makes it, must wait in the same way as the notification. The count
    // stays at 2 until the cover is gone.
    s->setNeedsUpdate();
    EXPECT_EQ(s->reloadCount(), 2);
    nav->popViewControllerAnimated(false);
    ui.settle();
    EXPECT_EQ(s->reloadCount(), 3);
    // On top the notification reloads at once.
    NSNotificationCenter::defaultCenter()->postNotificationName("Notification_setNeedsUpdate", nullptr);
    EXPECT_EQ(s->reloadCount(), 4);
    // Gone, it hears nothing.
    nav->popViewControllerAnimated(false);
    ui.settle();
    handler->emit("8812");
    NSNotificationCenter::defaultCenter()->postNotificationName("Notification_setNeedsUpdate", nullptr);
    EXPECT_EQ(s->reloadCount(), 4);
}

TEST_F(OrderDetailTest, AReloadRebuildsForTheNewStatusAndAFailedOneKeepsWhatIsShown) {
    open(detail(ride()), 1);
    auto s = screen();
    ASSERT_EQ(s->factory()->className(), "KLPassengerWaitingFactory");
    // The old header is kept so that it can be checked after the reload, when the screen has a new
    // factory and no longer leads to it.
    auto oldHeader = s->factory()->headerController();
    // A driver grabs the order while the passenger watches it.
    net().reset();
    net().install();
    answer("BookingDriver/getRideOrderDetail", detail(ride({{"status", "replied"}, {"driver_user_info", {{"cid", kOther}}}})));
    KLOrderPushEvents::shared()->emit("8812");
    settle();
    EXPECT_EQ(s->factory()->className(), "KLPassengerRidingFactory");
    EXPECT_EQ(s->orderStatus(), "replied");
    // The old header must lose both its parent controller and its superview. Left attached, it
    // would stay on screen beneath or above the new one.
    EXPECT_FALSE(oldHeader->parentViewController());
    EXPECT_FALSE(oldHeader->view()->superview());
    // Two children are the new header and the new content. A count of four would mean that those
    // of the waiting layout were never removed.
    EXPECT_EQ(s->childViewControllers().size(), 2u);
    EXPECT_EQ(s->headerView()->frame().size.height, 86);
    EXPECT_EQ(rightItem(s), "取消");

    // A refused reload: the server's message as a toast, the flag cleared, the screen as it was.
    auto shownHeader = s->factory()->headerController();
    net().reset();
    net().install();
    refuse("BookingDriver/getRideOrderDetail", 215, "服务繁忙");
    s->setNeedsUpdate();
    // The flag is already down before settle(), so it is cleared when the reload starts and not
    // when it succeeds. A refused reload therefore does not run again by itself on the next
    // return; a new trigger is needed.
    EXPECT_FALSE(s->needsUpdate());
    settle();
    EXPECT_EQ(toasts().back(), "服务繁忙");
    // The same header object, and not just the same class, shows that the refusal did not rebuild
    // the layout, so whatever the user had open in it is kept.
    EXPECT_EQ(s->factory()->headerController(), shownHeader);
    EXPECT_EQ(s->orderStatus(), "replied");
    // The next trigger tries again.
    answer("BookingDriver/getRideOrderDetail", detail(ride({{"status", "paid"}, {"driver_user_info", {{"cid", kOther}}}})));
    // The reply registered just above is asked before the refusal, which is still in place, so no
    // reset is needed for the next try to succeed.
    s->setNeedsUpdate();
    settle();
    EXPECT_EQ(s->orderStatus(), "paid");
    EXPECT_EQ(rightItem(s), "menu");
}

// A reload that was started earlier may be answered later with an older state of the order. It
// must not overwrite what a newer reload has shown, nor count when the newer one has failed.
TEST_F(OrderDetailTest, AReplyOfAnOlderReloadThatLandsLastIsDropped) {
    open(detail(ride()), 1);
    auto s = screen();
    const Json grabbed = detail(ride({{"status", "replied"}, {"driver_user_info", {{"cid", kOther}}}}));
    const Json paid = detail(ride({{"status", "paid"}, {"driver_user_info", {{"cid", kOther}}}}));
    struct Row {
        const char* label;
        bool newerFails;
    };
    // Both rows run on the same screen, so the second begins with the "paid" order left by the
    // first, and the reload count carries on from 2 to 4.
    for (const Row& row : {Row{"the newer reply came first", false}, Row{"the newer reload failed", true}}) {
        SCOPED_TRACE(row.label);
        net().reset();
        net().install();
        // The first reload (a push) is answered late, with the order as it was when it was read.
        if (row.newerFails) {
            refuse("BookingDriver/getRideOrderDetail", 215, "服务繁忙");
        } else {
            answer("BookingDriver/getRideOrderDetail", paid);
        }
        // Registered last and good for one use, this rule takes the first request, the one emit()
        // starts, and holds it. The second request finds the rule used up and gets the answer
        // registered in the branch above.
        auto& late = answer("BookingDriver/getRideOrderDetail", grabbed).hold().times(1);
        KLOrderPushEvents::shared()->emit("8812");
        // The second (a child changed the order) is answered at once.
        s->setNeedsUpdate();
        settle();
        // Taken after the newer reload has finished and before the late reply is let go. In the
        // second row the refusal has left "paid" from the first, so applying the late reply would
        // turn it into "replied" and show up as a difference.
        const std::string shown = s->orderStatus();
        late.release();
        settle();
        EXPECT_EQ(s->reloadCount(), row.newerFails ? 4 : 2);
        EXPECT_EQ(s->orderStatus(), shown);
        // The first row also has to prove that the newer reply was applied; otherwise a screen
        // that ignored both replies would pass.
        if (!row.newerFails) {
            EXPECT_EQ(shown, "paid");
        }
    }
}

// Without order information there is no status to choose a layout by, so the screen has neither a
// factory nor children, and must get through being pushed in that state.
TEST_F(OrderDetailTest, AScreenWithoutOrderInformationStaysEmpty) {
    auto bare = alloc<KLPassengerOrderController>();
    bare->init();
    push(bare);
    EXPECT_FALSE(bare->factory());
    EXPECT_TRUE(bare->childViewControllers().empty());
    bare->setNeedsUpdate();
    settle();
    // With no order there is no ride to ask for, so the request for an update does not even count
    // as a reload.
    EXPECT_EQ(bare->reloadCount(), 0);
    // A factory asked for a class nobody registered makes nothing.
    EXPECT_FALSE(KLOrderInfoFactory::controllerNamed("KLNoSuchController"));
    // The name of a factory gives nothing either, since a factory is not a view controller and
    // cannot serve as a header or content.
    EXPECT_FALSE(KLOrderInfoFactory::controllerNamed("KLPassengerWaitingFactory"));
}

}  // namespace
