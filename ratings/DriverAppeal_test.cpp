// A blocked driver's appeal: the rules page's agree box, the order-pick list (pages of 20, ticks
// kept by ride id across a reordering refresh, the empty mark), the details form (7 characters,
// "ride_ids", the one submit, back to the home) and the record's status rows and agreement.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/RideItemInfoEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/text/UTF16.h"
#include "platform/foundation/values/Json.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/text/UITextView.h"
#include "ratings/KLAppealRuleViewController.h"
#include "ratings/KLAppealScreen.h"
#include "ratings/KLAppearInfoViewController.h"
#include "ratings/KLCheatInOrderViewController.h"
#include "ratings/KLComplainReasonCell.h"
#include "ratings/RatingsScreenTest_test.h"
#include "tests/support/HeldReplies.h"

namespace {

// The tests use these paths both to queue an answer and to count or read the requests sent, so
// they have to match what the screens ask for.
constexpr const char* kOrdersPath = "/V3/BookingDriver/getRideOrderList";
constexpr const char* kSubmitPath = "/V3/BookingDriver/submitDriverComplaint";
constexpr const char* kConfirmPath = "/V3/BookingDriver/confirmDriverComplaint";

// Builds a record straight from its fields, without JSON. The amounts run confirmed income, paid,
// debt, and default to zero, so a case spells out just what its state needs.
std::shared_ptr<DriverComplaintEntity> record(int state, std::string rides, std::string confirmed, float con = 0, float paid = 0,
                                              float debt = 0, std::string reason = {}) {
    auto r = alloc<DriverComplaintEntity>();
    r->state = state;
    r->ride_ids = std::move(rides);
    r->con_ride_ids = std::move(confirmed);
    r->con_money = con;
    r->pay_money = paid;
    r->debt_money = debt;
    r->reject_reson = std::move(reason);
    return r;
}

// Checks the mapping from record to row texts as a plain function, with no screen or server.
// States 0, 4 and 7 give no row content at all, even when the record carries ids and an amount.
TEST(AppealStatusRows, EveryStateShowsItsRow) {
    using S = std::optional<std::string>;
    struct Case {
        const char* name;
        std::shared_ptr<DriverComplaintEntity> rec;
        // An unset value and an empty text are different results here: none means the part was not
        // given, while S("") means it was given as empty. Swapping one for the other fails the
        // comparison.
        S title, one, two, three, icon;
    };
    const S none;
    // In state 2 the two id lists are compared as text. "101;205" against "205;101" gets the
    // deviation wording although both hold the same two orders, and the count is still 2. An empty
    // confirmed list leads to the unblocking text without amounts. In state 3 the third amount
    // line appears for a debt of 40 (120 due, 80 paid) and is left out when the debt is 0.
    const Case cases[] = {
        {"0", record(0, "101", ""), none, none, none, none, none},
        {"1", record(1, "101", ""), S("申诉提交成功"), S("处理时间一般为10个工作日，请您耐心等待。"), none, none, none},
        {"2 same orders", record(2, "101;205", "101;205", 120), S("小可洛反馈"),
         S("您提交的违规订单无误，本次申诉已经审核通过。点击下方同意按钮后将进行扣款和解封操作"),
         S("违规订单数：2 \n订单总收入：120.00元"), S("如果您同意，扣除相应金额后，申诉成功，账户恢复正常。"), S("")},
        {"2 same ids in another order", record(2, "101;205", "205;101", 120), S("小可洛反馈"),
         S("您提交的违规订单有偏差，系统建议按照以下数量进行扣款："), S("违规订单数：2 \n订单总收入：120.00元"),
         S("如果您同意，扣除相应金额后，申诉成功，账户恢复正常。"), S("")},
        {"2 none confirmed", record(2, "101", ""), S("小可洛反馈"),
         S("小可洛已核实情况，期间给您带来的不便敬请谅解，请点击下方按钮完成解封！"), S(""), S(""), S("")},
        {"3 with debt", record(3, "101", "101", 120, 80, 40), S("申诉成功"), S("您的账户已经恢复正常。"),
         S("应扣除：120.00元(订单总收入)\n已经扣除：80.00元\n未扣除：40.00元"), S("后续拼车收入会优先冲抵未扣除部分金额。"),
         S("icon_state_success_circle")},
        {"3 no debt", record(3, "101", "101", 120, 120, 0), S("申诉成功"), S("您的账户已经恢复正常。"),
         S("应扣除：120.00元(订单总收入)\n已经扣除：120.00元"), S("后续拼车收入会优先冲抵未扣除部分金额。"),
         S("icon_state_success_circle")},
        {"5 none confirmed", record(5, "", ""), S("申诉成功"), S("您的账户已经恢复正常。"), S(""), S(""), S("icon_state_success_circle")},
        {"6", record(6, "101", "", 0, 0, 0, "订单确有违规"), S("申诉失败"), S("您的申诉被驳回。驳回原因：订单确有违规"), none, none,
         S("icon_state_failure_circle")},
        {"4", record(4, "101", "101", 5), none, none, none, none, none},
        {"7", record(7, "101", "101", 5), none, none, none, none, none},
    };
    for (const Case& c : cases) {
        // Puts the case name into a failure message, as the expectations below are shared by the
        // whole table.
        SCOPED_TRACE(c.name);
        const KLAppealStatus s = KLAppearInfoViewController::statusOf(*c.rec);
        EXPECT_EQ(s.title, c.title);
        EXPECT_EQ(s.label1, c.one);
        EXPECT_EQ(s.label2, c.two);
        EXPECT_EQ(s.label3, c.three);
        EXPECT_EQ(s.icon, c.icon);
    }
}

// Pure text helpers of the two screens. The ids come out in ascending order whatever order they
// were ticked in: 205 is given first here, yet the result is "101;205".
TEST(AppealOrders, RideIdsAndMaskedPhones) {
    EXPECT_EQ(KLAppearInfoViewController::rideIdsOf({}), "");
    EXPECT_EQ(KLAppearInfoViewController::rideIdsOf({{"205", "205"}, {"101", "101"}}), "101;205");
    // The first three digits stay and up to four after them become stars. Eleven digits keep their
    // last four, seven end in four stars, six give "123***", and two have nothing to mask. With no
    // phone the brackets go as well.
    EXPECT_EQ(KLCheatInOrderTableViewCell::nameAndPhone("小张", "13812345678"), "小张 (138****5678)");
    EXPECT_EQ(KLCheatInOrderTableViewCell::nameAndPhone("小张", "1234567"), "小张 (123****)");
    EXPECT_EQ(KLCheatInOrderTableViewCell::nameAndPhone("小张", "123456"), "小张 (123***)");
    EXPECT_EQ(KLCheatInOrderTableViewCell::nameAndPhone("小张", "12"), "小张 (12)");
    EXPECT_EQ(KLCheatInOrderTableViewCell::nameAndPhone("小张", ""), "小张");
    EXPECT_EQ(KLCheatInOrderTableViewCell::priceText(12.5)->string(), "¥12.50");
}

// One order as the server lists it. The id is repeated in the passenger's name, so a test can find
// a particular row by its text, such as "乘客101".
Json order(int id) {
    return {{"id", id},
            {"plan_start_time", "20260105083000"},
            {"driver_received_price", 30},
            {"from_poi", {{"short_address", "天安门"}}},
            {"to_poi", {{"short_address", "中关村"}}},
            {"passenger_user_info", {{"name", "乘客" + std::to_string(id)}, {"gender", "1"}, {"phone", "13812345678"}}}};
}

// The total is passed apart from the ids because a page may hold fewer orders than exist, for
// example 20 ids with a total of 45.
Json ordersPage(std::vector<int> ids, int total) {
    Json list = Json::array();
    for (int id : ids) list.push_back(order(id));
    return {{"code", 0}, {"list", list}, {"total_count", total}};
}

// Adds two ways of opening a screen to the shared ratings fixture, which supplies the scripted
// server, the simulated user and the navigation stack used below.
class DriverAppealTest : public kelotest::RatingsScreenTest {
protected:
    // Opens the order list with its first page loaded. The answer is queued before the push
    // because opening the screen sends the first request. The wait is for a count of 1, so this
    // suits a test that has not asked for orders yet.
    std::shared_ptr<KLCheatInOrderViewController> openOrders(const Json& first) {
        peer.answer(kOrdersPath, 200, first.dump());
        auto screen = alloc<KLCheatInOrderViewController>();
        screen->init();
        pushScreen(screen);
        waitForRequests(kOrdersPath, 1);
        return screen;
    }
    // Opens the details in one of two modes: a null record gives the appeal form for the ticked
    // orders, a record gives its status rows. Both are set before the push so that the screen has
    // them when it appears.
    std::shared_ptr<KLAppearInfoViewController> openDetails(const std::shared_ptr<DriverComplaintEntity>& rec,
                                                            std::shared_ptr<KLAppealSelection> ticked) {
        auto screen = alloc<KLAppearInfoViewController>();
        screen->init();
        screen->setDriver_complaint(rec);
        screen->setSelectedItems(std::move(ticked));
        pushScreen(screen);
        if (rec == nullptr) {
            // The form is reached over the order pick, as in the app.
            auto between = alloc<UIViewController>();
            between->init();
            // The stack becomes root, between, form. With three screens, a plain pop (two left)
            // can be told from a return to the root (one left).
            navigation->setViewControllers({navigation->viewControllers().front(), between, screen}, false);
        }
        ui.settle();
        return screen;
    }
};

// Walks the agree box through on, off and on again, then follows the appeal button to the order
// list and checks its first request.
TEST_F(DriverAppealTest, TheRulesPageGoesOnOnlyWhenAgreed) {
    auto screen = alloc<KLAppealRuleViewController>();
    screen->init();
    pushScreen(screen);
    ui.settle();
    EXPECT_EQ(screen->title(), "申诉规则");
    EXPECT_FALSE(screen->ruleTextView.lock()->isEditable());
    auto appeal = screen->appealBtn.lock();
    EXPECT_FALSE(appeal->isEnabled());
    // ui.tap returns something that tests true when the tap could not be made, so ASSERT_FALSE
    // stops the test at a failed tap.
    ASSERT_FALSE(ui.tap(screen->agreeRuleSelectBtn.lock()));
    EXPECT_TRUE(appeal->isEnabled());
    ASSERT_FALSE(ui.tap(screen->agreeRuleSelectBtn.lock()));
    EXPECT_FALSE(appeal->isEnabled());
    // The third tap leaves the box ticked, which the appeal button needs to be enabled for the tap
    // further down.
    ASSERT_FALSE(ui.tap(screen->agreeRuleSelectBtn.lock()));
    peer.answer(kOrdersPath, 200, ordersPage({}, 0).dump());
    ASSERT_FALSE(ui.tap(appeal));
    waitForRequests(kOrdersPath, 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<KLCheatInOrderViewController>(navigation->topViewController()));
    const std::string sent = peer.requestsTo(kOrdersPath)[0].body;
    // Looks for the parameters one by one, so their order in the body does not matter.
    for (const char* part : {"user_cid=1001", "order_by=time_desc", "filter_by=driver_complaint", "page=1", "page_size=20"}) {
        EXPECT_NE(sent.find(part), std::string::npos) << part;
    }
    EXPECT_TRUE(shows("暂无订单"));
}

// 45 orders split into pages of 20, 20 and 5. page() is the number to ask for next: 2 after the
// first page, 3 after the second, and still 3 after the last because nothing is left to ask.
TEST_F(DriverAppealTest, FortyFiveOrdersComeInThreePages) {
    std::vector<int> first, second, third;
    // Indexes 0 to 19 go to the first page, 20 to 39 to the second and 40 to 44 to the third,
    // giving ids 1000 to 1044.
    for (int i = 0; i < 45; ++i) (i < 20 ? first : i < 40 ? second : third).push_back(1000 + i);
    auto screen = openOrders(ordersPage(first, 45));
    EXPECT_TRUE(screen->hasMore());
    EXPECT_EQ(screen->page(), 2);
    peer.answer(kOrdersPath, 200, ordersPage(second, 45).dump());
    // The argument false asks for the next page and appends it; true is the pull, which starts the
    // list over.
    screen->sendRequset(false);
    waitForRequests(kOrdersPath, 2);
    EXPECT_TRUE(screen->hasMore());
    EXPECT_EQ(screen->page(), 3);
    peer.answer(kOrdersPath, 200, ordersPage(third, 45).dump());
    screen->sendRequset(false);
    waitForRequests(kOrdersPath, 3);
    EXPECT_FALSE(screen->hasMore());
    EXPECT_EQ(screen->page(), 3);
    EXPECT_EQ(screen->dataSource().size(), 45u);
    EXPECT_NE(peer.requestsTo(kOrdersPath)[2].body.find("page=3"), std::string::npos);
    EXPECT_FALSE(shows("暂无订单"));
}

// The list asks for another page while the pages so far hold fewer than the total: a table
// around each page's edge.
TEST_F(DriverAppealTest, MorePagesOnlyWhileTheTotalIsNotReached) {
    struct Case {
        int total;
        std::vector<bool> moreAfterEachPage;
    };
    // The rows sit on either side of a full page. With a total of 20 the first page already
    // reaches it, so no more is offered. With 21 a second page of one order follows, and 41 needs
    // a third because 40 is still below the total.
    const Case cases[] = {
        {19, {false}},
        {20, {false}},
        {21, {true, false}},
        {39, {true, false}},
        {40, {true, false}},
        {41, {true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        // The cases share one server whose requests add up, so the waits count from the number
        // already there. This is also why the screen is opened by hand rather than through
        // openOrders, which waits for a fixed count.
        const std::size_t asked = peer.requestsTo(kOrdersPath).size();
        int handed = 0;
        // Queues the next page of at most 20 orders. handed carries on between calls, so a total
        // of 41 is dealt out as 20, 20 and 1 without repeating an id.
        auto answerNextPage = [&] {
            std::vector<int> ids;
            for (int i = 0; i < 20 && handed < c.total; ++i) ids.push_back(1000 + handed++);
            peer.answer(kOrdersPath, 200, ordersPage(ids, c.total).dump());
        };
        answerNextPage();
        auto screen = alloc<KLCheatInOrderViewController>();
        screen->init();
        pushScreen(screen);
        waitForRequests(kOrdersPath, asked + 1);
        // Page 0 was loaded by opening the screen, so just the later rounds send a request of
        // their own.
        for (std::size_t page = 0; page < c.moreAfterEachPage.size(); ++page) {
            if (page > 0) {
                answerNextPage();
                screen->sendRequset(false);
                waitForRequests(kOrdersPath, asked + page + 1);
            }
            EXPECT_EQ(screen->hasMore(), c.moreAfterEachPage[page]) << "after page " << page + 1;
        }
        EXPECT_EQ(screen->dataSource().size(), static_cast<std::size_t>(c.total));
    }
}

// A pull while the next page is on its way: the older page, landing last, adds nothing.
TEST_F(DriverAppealTest, APullDropsThePageAskedBeforeIt) {
    std::vector<int> first, second;
    for (int i = 0; i < 20; ++i) first.push_back(1000 + i);
    for (int i = 0; i < 20; ++i) second.push_back(2000 + i);
    auto screen = openOrders(ordersPage(first, 45));
    // Keeps back the reply to the next page until release(), which lets the pull overtake it in a
    // fixed order instead of by timing.
    kelotest::HeldReplies held(peer.baseURL());
    auto& next = held.hold(kOrdersPath, ordersPage(second, 45).dump(), 2);
    screen->sendRequset(false);
    peer.answer(kOrdersPath, 200, ordersPage({7, 8, 9}, 3).dump());
    screen->sendRequset(true);
    // The list drops from 20 to 3 once the pull has landed. Waiting for this makes sure the older
    // page really arrives second.
    ASSERT_TRUE(runUntil([&] { return screen->dataSource().size() == 3u; }));
    next.release();
    // The held reply has to be delivered and processed before the checks. Otherwise they would
    // pass merely because it had not arrived, while an append would show as 23 orders.
    ASSERT_TRUE(held.land());
    ui.settle();
    ASSERT_EQ(screen->dataSource().size(), 3u);
    EXPECT_EQ(screen->dataSource().front()->_id, 7);
    EXPECT_FALSE(screen->hasMore());
    // The pull brought 3 of 3 orders, so the page number is not moved on from 1.
    EXPECT_EQ(screen->page(), 1);
}

// Ticks three rows and unticks one, then refreshes with a new order, a refused answer and an empty
// list in turn, and finally hands the selection to the details.
TEST_F(DriverAppealTest, TicksFollowTheirOrdersAcrossARefresh) {
    auto screen = openOrders(ordersPage({101, 205, 300}, 3));
    auto table = screen->orderListTableViewController()->table();
    auto tap = [&](int row) { return ui.tap(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(row, 0))); };
    ASSERT_FALSE(tap(0));
    ASSERT_FALSE(tap(1));
    ASSERT_FALSE(tap(2));
    ASSERT_FALSE(tap(2));  // ticked and unticked
    EXPECT_EQ(screen->cheatInOrderNumLable.lock()->text(), "2");
    // The selection is keyed by ride id and not by row, which is what lets it survive the
    // reordering below.
    EXPECT_EQ(*screen->selection(), (KLAppealSelection{{"101", "101"}, {"205", "205"}}));
    EXPECT_TRUE(shows("乘客101 (138****5678)"));

    // The refresh puts a new order first: the ticks stay on 101 and 205.
    peer.answer(kOrdersPath, 200, ordersPage({400, 101, 205, 300}, 4).dump());
    screen->sendRequset(true);
    waitForRequests(kOrdersPath, 2);
    // Fetches the cell anew at each call, since a refresh may put another cell at the row.
    auto ticked = [&](int row) {
        auto cell = std::dynamic_pointer_cast<KLCheatInOrderTableViewCell>(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(row, 0)));
        return cell && cell->selectedBtn.lock()->isSelected();
    };
    // Order 101 moved from row 0 to 1 and 205 from row 1 to 2. Ticks kept by row would show on
    // rows 0 and 1 instead.
    EXPECT_FALSE(ticked(0));
    EXPECT_TRUE(ticked(1));
    EXPECT_TRUE(ticked(2));
    EXPECT_FALSE(ticked(3));

    // A refused page changes nothing; a list that turns empty shows the mark, the ticks stay.
    peer.answer(kOrdersPath, 200, R"({"code":215,"message":"参数错误"})");
    screen->sendRequset(true);
    waitForRequests(kOrdersPath, 3);
    EXPECT_EQ(lastToast(), "参数错误");
    EXPECT_EQ(screen->dataSource().size(), 4u);
    peer.answer(kOrdersPath, 200, ordersPage({}, 0).dump());
    screen->sendRequset(true);
    waitForRequests(kOrdersPath, 4);
    EXPECT_TRUE(shows("暂无订单"));
    EXPECT_EQ(screen->selection()->size(), 2u);

    // The details get the selection itself (once the toast has gone from over the bar).
    ui.advance(5);
    ui.settle();
    ASSERT_FALSE(ui.tap(screen->OKBtn.lock()));
    ui.settle();
    auto details = std::dynamic_pointer_cast<KLAppearInfoViewController>(navigation->topViewController());
    ASSERT_TRUE(details);
    // Compares the pointers, so the details must hold the very same selection object; an equal
    // copy would fail.
    EXPECT_EQ(details->selectedItems(), screen->selection());
    EXPECT_TRUE(shows("违规订单数"));
    EXPECT_TRUE(shows("2"));
}

// Follows the form from its length limits through a refused submit and an accepted one to the way
// back.
TEST_F(DriverAppealTest, TheFormSubmitsOnceAndLeavesForTheHome) {
    // Empty but not null: the form opens without any ticked order, and an appeal can still be
    // submitted.
    auto ticked = std::make_shared<KLAppealSelection>();
    auto screen = openDetails(nullptr, ticked);
    EXPECT_TRUE(shows("无违规订单"));
    EXPECT_TRUE(screen->agreeBtn.lock()->isHidden());
    auto submit = screen->submitButton();
    ASSERT_TRUE(submit);
    EXPECT_FALSE(submit->isEnabled());
    auto text = ui.find(platform::ViewQuery::className("UITextView"));
    ASSERT_TRUE(text);
    ASSERT_FALSE(ui.tap(text));
    // These are six characters, one short of the minimum. The full stop makes seven and enables
    // the button, and deleting it disables the button again.
    ASSERT_FALSE(ui.type("六个字不够了"));
    EXPECT_FALSE(submit->isEnabled());
    ASSERT_FALSE(ui.type("。"));
    EXPECT_TRUE(submit->isEnabled());
    ASSERT_FALSE(ui.deleteBackward());
    EXPECT_FALSE(submit->isEnabled());
    // A paste past the limit is cut and not refused: of 600 letters 500 stay, counted in UTF-16
    // units.
    ASSERT_FALSE(ui.paste(std::string(600, 'a')));
    EXPECT_EQ(platform::utf16Length(screen->explanation()), 500u);
    EXPECT_TRUE(submit->isEnabled());

    // The refusal is tried first to show that it does not use up the one submit: the message is
    // shown, submitted() stays false and the same button works again.
    peer.answer(kSubmitPath, 200, R"({"code":215,"message":"申诉理由为7到500个字"})");
    ASSERT_FALSE(ui.tap(submit));
    ui.settle();
    EXPECT_TRUE(shows("确定提交吗？"));
    EXPECT_TRUE(shows("您只有一次申诉的机会。请谨慎提交。"));
    ASSERT_FALSE(ui.tap(platform::ViewQuery::text("确定")));
    waitForRequests(kSubmitPath, 1);
    EXPECT_EQ(lastToast(), "申诉理由为7到500个字");
    EXPECT_FALSE(screen->submitted());

    peer.answer(kSubmitPath, 200,
                R"({"code":0,"driver_complaint":{"state":1,"ride_ids":"","con_ride_ids":"","explanation":"x"}})");
    // Lets the toast of the refusal run out before the button is tapped again.
    ui.advance(5);
    ui.settle();
    ASSERT_FALSE(ui.tap(submit));
    ui.settle();
    ASSERT_FALSE(ui.tap(platform::ViewQuery::text("确定")));
    waitForRequests(kSubmitPath, 2);
    const std::string sent = peer.requestsTo(kSubmitPath)[1].body;
    // The & right after the equals sign shows that the parameter is sent with an empty value
    // rather than left out when no order is ticked.
    EXPECT_NE(sent.find("ride_ids=&"), std::string::npos) << sent;
    EXPECT_TRUE(screen->submitted());
    EXPECT_TRUE(submit->isHidden());
    EXPECT_TRUE(shows("申诉提交成功"));
    EXPECT_TRUE(shows("无违规订单"));
    // The way back leads past the screens that led here (a stand-in sits between root and form).
    EXPECT_TRUE(ui.back());
    ui.settle();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

// Starts from a record in state 2, agrees, and expects the record from the reply to replace the
// one shown, along with its rows and button.
TEST_F(DriverAppealTest, AgreeingTakesTheNewRecord) {
    auto screen = openDetails(record(2, "101;205", "205", 30), nullptr);
    // A record on display has no submit button at all, whereas the form keeps its button and hides
    // it after the submit.
    EXPECT_FALSE(screen->submitButton());
    auto agree = screen->agreeBtn.lock();
    EXPECT_FALSE(agree->isHidden());
    EXPECT_TRUE(shows("小可洛反馈"));
    peer.answer(kConfirmPath, 200,
                R"({"code":0,"driver_complaint":{"state":3,"ride_ids":"101;205","con_ride_ids":"205","con_money":30,"pay_money":30}})");
    ASSERT_FALSE(ui.tap(agree));
    ui.settle();
    // The amount comes from the record already shown, because the confirm request is not sent
    // until this dialog is accepted.
    EXPECT_TRUE(shows("同意本次操作后，小可洛将：\n1.扣除违规订单总收入：30.00元。\n2.账号恢复正常"));
    ASSERT_FALSE(ui.tap(platform::ViewQuery::text(NSLocalizedString("ok"))));
    waitForRequests(kConfirmPath, 1);
    EXPECT_NE(peer.requestsTo(kConfirmPath)[0].body.find("confirm=1"), std::string::npos);
    EXPECT_TRUE(agree->isHidden());
    EXPECT_TRUE(shows("申诉成功"));
    EXPECT_EQ(screen->driver_complaint()->state, 3);
    // The row that collapsed its icon in state 2 shows the success icon again.
    auto row = std::dynamic_pointer_cast<KLAppealStatusTableViewCell>(
        screen->tableView.lock()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(2, 0)));
    ASSERT_TRUE(row);
    auto icon = row->statusImageView.lock();
    EXPECT_EQ(icon->image(), UIImage::imageNamed("icon_state_success_circle"));
    // Size is checked besides the image, since a row still collapsed from state 2 could hold the
    // right image and show nothing.
    EXPECT_EQ(icon->frame().size, CGSizeMake(20, 20));
}

// A new record whose amounts fail the money check is no record: the one shown stays.
TEST_F(DriverAppealTest, AgreeingKeepsTheRecordWhenTheNewOnesAmountsFail) {
    auto screen = openDetails(record(2, "101;205", "205", 30), nullptr);
    auto agree = screen->agreeBtn.lock();
    // 1e308 is a valid JSON number and fits a double, but lies far beyond the largest float, about
    // 3.4e38. The other fields are those of an acceptable reply, so the amount alone decides.
    peer.answer(kConfirmPath, 200,
                R"({"code":0,"driver_complaint":{"state":3,"ride_ids":"101;205","con_ride_ids":"205","con_money":30,"pay_money":1e308}})");
    ASSERT_FALSE(ui.tap(agree));
    ui.settle();
    ASSERT_FALSE(ui.tap(platform::ViewQuery::text(NSLocalizedString("ok"))));
    waitForRequests(kConfirmPath, 1);
    // Lets the reply take effect first; the checks below expect no change and would otherwise
    // prove nothing.
    ui.settle();
    EXPECT_EQ(screen->driver_complaint()->state, 2);
    EXPECT_FALSE(shows("申诉成功"));
}

}  // namespace

namespace {

// Loads the cell from its nib, so the outlets and the cell class named there are checked too, then
// changes the selection in both directions.
TEST(ComplainReasonCell, ASelectionChangeHidesTheMark) {
    auto objects = UINib::nibWithNibName(KLComplainReasonCell::kNibName, nullptr)->instantiateWithOwner(nullptr, ValueDictionary{});
    ASSERT_EQ(objects.size(), 1u);
    auto cell = std::dynamic_pointer_cast<KLComplainReasonCell>(objects.front());
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->leftLabel.lock());
    auto mark = cell->checkImgView.lock();
    ASSERT_TRUE(mark);
    EXPECT_TRUE(mark->isHidden());
    // The mark is hidden on selecting as well as on deselecting, so an owner that wants it visible
    // has to show it after the selection change. Showing it anew in each round keeps the second
    // check from passing on the first one's result.
    for (bool selected : {true, false}) {
        mark->setHidden(false);  // the owner showed it for the row chosen last
        cell->setSelected(selected, false);
        EXPECT_TRUE(mark->isHidden()) << selected;
        EXPECT_EQ(cell->isSelected(), selected);
    }
}

}  // namespace
