// The wallet history against a scripted operator: paging of 45 entries by 20, the rows' sums,
// numbers, dates and heights, the filter table and switching the filter from the drop-down
// (the empty state naming it), and the driver-income page.

#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/api/KLHttpClient.h"
#include "core/session/KLAuth.h"
#include "payment/PaymentPeerTest_test.h"
#include "payment/wallet/KLAccountDetailCell.h"
#include "payment/wallet/KLAccountDetailViewController.h"
#include "payment/wallet/KLUserPayaccountHisEntity.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "shell/routing/KLWebViewController.h"
#include "tests/support/HeldReplies.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLPalette.h"
#include "ui/KLWaterMarkView.h"

namespace {

// Serves both to script the reply and to pick out the recorded requests.
constexpr const char* kHistoryPath = "/V3/Menu/getMyAccountInfo";

// total and count are independent, so one page can announce more entries than it carries:
// historyPage(45, 5, 41) says 45 and holds ids 41 to 45. With a count of 0 the caller can append
// entries of its own.
Json historyPage(int total, int count, int firstId = 1) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        list.push_back({{"id", firstId + i}, {"change_type", "income"}, {"sub_change_type", "ride"}, {"order_cid", "KL" + std::to_string(firstId + i)},
                        {"user_balance_change", 0}, {"driver_balance_change", 12.5}, {"create_time", "20160305080900"},
                        {"name", "车主收入"}});
    }
    return {{"code", 0}, {"message", "成功"}, {"user_balance", 10}, {"total_count", total}, {"user_payaccount_his_list", list}};
}

// Gives the raw value of a form field, without percent-decoding, or "?" when the field is absent.
// A match counts only at the start of the body or after '&': looking for "cid" in "user_cid=1001"
// finds position 5, sees '_' before it and goes on.
std::string formField(const std::string& body, const std::string& key) {
    const std::string tag = key + "=";
    std::size_t at = body.find(tag);
    while (at != std::string::npos && at > 0 && body[at - 1] != '&') at = body.find(tag, at + 1);
    if (at == std::string::npos) return "?";
    // The last field has no '&' after it and runs to the end of the body. In "page=2&x=1" the end
    // is 6, so 6 - 0 - 5 leaves one character, "2".
    const std::size_t end = body.find('&', at);
    return body.substr(at + tag.size(), end == std::string::npos ? std::string::npos : end - at - tag.size());
}

class AccountHistoryTest : public paymenttest::PaymentPeerTest {
protected:
    // The fixture lets go of its screen before the base teardown runs.
    void TearDown() override {
        screen.reset();
        PaymentPeerTest::TearDown();
    }
    // Can be called several times in one test: it counts the requests made so far and waits for
    // one more. The reply is scripted before the push, because loading the view already sends the
    // first request.
    void open(std::int32_t sortState, const Json& reply) {
        const std::size_t before = peer.requestsTo(kHistoryPath).size();
        peer.answer(kHistoryPath, 200, reply.dump());
        navigation = freshNavigation();
        screen = alloc<KLAccountDetailViewController>();
        screen->init();
        // Has to precede the push, since viewDidLoad reads the code, corrects it and preselects
        // the menu with it.
        screen->setSortState(sortState);
        navigation->pushViewController(screen, false);
        waitFor(before + 1);
    }
    // The number is the total since the test began, not the number of new requests. A request seen
    // by the peer has not been answered on the screen yet, hence the further wait for the loads
    // and the layout. A failed ASSERT leaves only this helper, and the test goes on.
    void waitFor(std::size_t requests) {
        ASSERT_TRUE(runUntil([&] { return peer.requestsTo(kHistoryPath).size() >= requests; }, 20));
        kelotest::runUntilLoadsLanded();
        ui.settle();
    }
    // The index counts from 0 over the requests to the history path; at() throws when there is no
    // such request.
    std::string sent(std::size_t index, const char* key) const { return formField(peer.requestsTo(kHistoryPath).at(index).body, key); }

    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<KLAccountDetailViewController> screen;
};

// Follows currentPage() through a whole history: 1 asked leaves 2, 2 asked leaves 3, and the third
// page leaves it at 3.
TEST_F(AccountHistoryTest, FortyFiveEntriesComeInThreePages) {
    open(1, historyPage(45, 20, 1));
    EXPECT_EQ(sent(0, "page"), "1");
    EXPECT_EQ(sent(0, "page_size"), "20");
    EXPECT_EQ(sent(0, "filter_by"), "all");
    EXPECT_EQ(sent(0, "user_cid"), "1001");
    EXPECT_EQ(screen->dataArray().size(), 20u);
    // Already the page to ask next, because 1 x 20 is below 45.
    EXPECT_EQ(screen->currentPage(), 2);
    peer.answer(kHistoryPath, 200, historyPage(45, 20, 21).dump());
    // Passes false, as for a further page, so the number sent comes from currentPage_ and the rows
    // are appended.
    screen->sendRequset(false);
    waitFor(2);
    EXPECT_EQ(sent(1, "page"), "2");
    EXPECT_EQ(screen->dataArray().size(), 40u);
    EXPECT_EQ(screen->currentPage(), 3);
    peer.answer(kHistoryPath, 200, historyPage(45, 5, 41).dump());
    screen->sendRequset(false);
    waitFor(3);
    EXPECT_EQ(sent(2, "page"), "3");
    EXPECT_EQ(screen->dataArray().size(), 45u);
    EXPECT_EQ(screen->currentPage(), 3);  // 3 x 20 >= 45: no more pages
    // Id 45 at the end shows that the pages were appended in the order they were asked.
    EXPECT_EQ(screen->dataArray().back()->_id, 45);
    // A pull-down starts again from the first page.
    peer.answer(kHistoryPath, 200, historyPage(45, 20, 1).dump());
    screen->sendRequset(true);
    waitFor(4);
    EXPECT_EQ(sent(3, "page"), "1");
    // 20 and not 65: the reply to page 1 replaces the rows instead of adding to them.
    EXPECT_EQ(screen->dataArray().size(), 20u);
}

// A next page is offered while page x 20 < total_count: a history of exactly 20 or 40 entries
// has none after its last full page; one entry more asks one page more.
TEST_F(AccountHistoryTest, ANextPageOnlyWhileEntriesAreLeftAtTheBoundary) {
    // The pages are the expected "page" fields of the requests, as text and in order.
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
        const std::size_t before = peer.requestsTo(kHistoryPath).size();
        // Cuts the page out of a history of row.total entries. For 41 entries page 2 has 21 left
        // and is clamped to 20, while page 3 has one, with id 41.
        auto pageOf = [&](int page) { return historyPage(row.total, std::clamp(row.total - (page - 1) * 20, 0, 20), (page - 1) * 20 + 1); };
        open(1, pageOf(1));
        // At the start of each pass that many pages have landed; the first comes from open.
        for (std::size_t loaded = 1; loaded <= row.pages.size(); ++loaded) {
            SCOPED_TRACE(loaded);
            advance(0.1);  // the list takes in what the page says a moment after it lands
            ui.settle();
            // Worked out from the row's total alone, so the list's own answer is compared with a
            // separate calculation.
            const bool more = static_cast<int>(loaded) * 20 < row.total;
            EXPECT_EQ(screen->mainTableView()->havaNextPage(), more);
            EXPECT_EQ(screen->dataArray().size(), static_cast<std::size_t>(std::min(row.total, static_cast<int>(loaded) * 20)));
            if (!more) break;
            peer.answer(kHistoryPath, 200, pageOf(static_cast<int>(loaded) + 1).dump());
            screen->sendRequset(false);
            // open accounts for one request and each earlier pass for one more, so after the first
            // pass the total is before + 2.
            waitFor(before + loaded + 1);
        }
        // Collects what was really sent since this row began, so a request too many or in the
        // wrong order shows up in the comparison.
        std::vector<std::string> asked;
        for (std::size_t i = before; i < peer.requestsTo(kHistoryPath).size(); ++i) asked.push_back(sent(i, "page"));
        EXPECT_EQ(asked, row.pages);
        EXPECT_EQ(screen->dataArray().size(), static_cast<std::size_t>(row.total));
    }
}

// The sum shown is the user's change plus the driver's: -10 and -20 give "-30.00". The plus sign
// and the green go with the change type "income", not with a positive sum, as the 3.00 of "adjust"
// shows. Withdrawals and their returns take their number from changeId and ignore order_cid;
// without a number the row is 82 high instead of 102.
TEST_F(AccountHistoryTest, TheRows) {
    struct Case {
        const char* what;
        Json entry;
        const char* money;
        int colour[3];
        const char* number;
        CGFloat height;
    } const cases[] = {
        {"an income", {{"change_type", "income"}, {"user_balance_change", 12.5}, {"driver_balance_change", 0}, {"order_cid", "KL8812"}},
         "+12.50", {0, 187, 40}, "单号:KL8812", 102},
        {"a payment", {{"change_type", "payment"}, {"user_balance_change", -10}, {"driver_balance_change", -20}, {"order_cid", "KL8813"}},
         "-30.00", {61, 61, 61}, "单号:KL8813", 102},
        {"a withdrawal", {{"change_type", "withdraw"}, {"sub_change_type", "withdraw"}, {"driver_balance_change", -20}, {"changeId", "TX01"}, {"order_cid", "KL1"}},
         "-20.00", {61, 61, 61}, "提现交易号:TX01", 102},
        {"a returned withdrawal without a number",
         {{"change_type", "income"}, {"sub_change_type", "withdraw_return"}, {"driver_balance_change", 20}, {"changeId", ""}, {"order_cid", "KL1"}},
         "+20.00", {0, 187, 40}, "", 82},
        {"no order number", {{"change_type", "adjust"}, {"user_balance_change", 3}}, "3.00", {61, 61, 61}, "", 82},
    };
    // The total must not be 0 even though the list starts empty, or the screen would show its
    // empty state and ignore the entries added below.
    Json reply = historyPage(5, 0);
    for (const Case& c : cases) {
        Json entry = c.entry;
        // The label doubles as the entry's name, so the check of the title also proves that row i
        // belongs to case i.
        entry["name"] = c.what;
        entry["create_time"] = "20160305080900";
        reply["user_payaccount_his_list"].push_back(entry);
    }
    open(1, reply);
    ASSERT_EQ(screen->dataArray().size(), 5u);
    auto table = screen->mainTableView()->table();
    for (std::size_t i = 0; i < 5; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const NSIndexPath path = NSIndexPath::indexPathForRowInSection(static_cast<NSInteger>(i), 0);
        EXPECT_DOUBLE_EQ(screen->tableViewHeightForRowAtIndexPath(table, path), c.height);
        // Asks the controller itself for the cell, so a row is checked whether or not it is on the
        // screen.
        auto cell = std::dynamic_pointer_cast<KLAccountDetailCell>(screen->tableViewCellForRowAtIndexPath(table, path));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->detailNameLabel.lock()->text(), c.what);
        auto money = cell->moneyLabel.lock();
        EXPECT_EQ(money->text(), c.money);
        auto attributed = money->attributedText();
        ASSERT_TRUE(attributed);
        // The last character is always a decimal here: "-30.00" has length 6, and index 5 is its
        // final 0.
        const NSUInteger length = NSString::length(c.money);
        auto colour = attributed->attributeAtIndex(NSForegroundColorAttributeName, 0).object<UIColor>();
        ASSERT_TRUE(colour);
        EXPECT_TRUE(colour->isEqual(KLPalette::rgb(c.colour[0], c.colour[1], c.colour[2]).get()));
        auto decimals = attributed->attributeAtIndex(NSFontAttributeName, length - 1).object<UIFont>();
        ASSERT_TRUE(decimals);
        EXPECT_DOUBLE_EQ(decimals->pointSize(), 20);
        // Index 0 is the sign or the first digit, which must not have the size of the decimals.
        auto whole = attributed->attributeAtIndex(NSFontAttributeName, 0).object<UIFont>();
        EXPECT_NE(whole->pointSize(), 20);
        // Built from "20160305080900": month and day lose their leading zero, the hour keeps it,
        // and the seconds are dropped.
        EXPECT_EQ(cell->dateAndNumberLabel.lock()->text(), "2016年3月5日  08:09");
        EXPECT_EQ(cell->orderNumLabel.lock()->text(), c.number);
    }
}

// An entry keeps its texts; a change that is no amount shows no amount.
TEST_F(AccountHistoryTest, AChangeThatIsNoAmountShowsNone) {
    // The amounts are Json so that a case can send a number or a text. 1e308 and -1e308 add up to
    // 0 and still must show nothing, so a check of the sum alone would not do. Two negative zeros
    // show "0.00" without a minus, and the texts "12.50" and "-2.5" are added like numbers to
    // "10.00".
    struct Case {
        const char* what;
        Json user;
        Json driver;
        const char* money;
    } const cases[] = {
        {"NaN", "NaN", 0, ""},
        {"two overflows cancelling", 1e308, -1e308, ""},
        {"Infinity", 0, "Infinity", ""},
        {"a word", "十元", 0, ""},
        {"-0 both", "-0", -0.0, "0.00"},
        {"texts", "12.50", "-2.5", "10.00"},
    };
    Json reply = historyPage(6, 0);
    for (const Case& c : cases) {
        reply["user_payaccount_his_list"].push_back({{"change_type", "payment"}, {"name", c.what}, {"user_balance_change", c.user},
                                                     {"driver_balance_change", c.driver}, {"order_cid", "KL1"},
                                                     {"create_time", "20160305080900"}});
    }
    open(1, reply);
    // An entry without a valid amount still keeps its row.
    ASSERT_EQ(screen->dataArray().size(), std::size(cases));
    auto table = screen->mainTableView()->table();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        auto cell = std::dynamic_pointer_cast<KLAccountDetailCell>(
            screen->tableViewCellForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(static_cast<NSInteger>(i), 0)));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->detailNameLabel.lock()->text(), cases[i].what);
        EXPECT_EQ(cell->moneyLabel.lock()->text(), cases[i].money);
        // The number line does not depend on the amount: it is there even where the sum is blank.
        EXPECT_EQ(cell->orderNumLabel.lock()->text(), "单号:KL1");
    }
}

// Checks the static lookups and an opened screen side by side, so the table and what the bar, the
// menu and the request make of it cannot drift apart.
TEST_F(AccountHistoryTest, TheFilterCodes) {
    struct Case {
        std::int32_t code;
        const char* title;
        const char* filterBy;
    } const cases[] = {{1, "全部", "all"}, {2, "收入", "income"}, {3, "提现", "withdraw"}};
    for (const Case& c : cases) {
        EXPECT_EQ(KLAccountDetailViewController::filterTitle(c.code).value_or("-"), c.title);
        EXPECT_EQ(KLAccountDetailViewController::filterValue(c.code).value_or("-"), c.filterBy);
        open(c.code, historyPage(1, 1));
        EXPECT_EQ(screen->option()->title(), c.title);
        EXPECT_EQ(screen->walletMenu()->selected(), c.code);
        EXPECT_EQ(screen->rightBtn()->isHidden(), c.code != 1);
        // Each pass opens another screen and adds a request, so the latest one is at size() - 1.
        EXPECT_EQ(sent(peer.requestsTo(kHistoryPath).size() - 1, "filter_by"), c.filterBy);
    }
    // 0 and 4 lie just outside the range and -1 is negative: the lookup gives none for them, while
    // a screen opened with them falls back to code 1.
    for (std::int32_t other : {0, 4, -1}) {
        EXPECT_FALSE(KLAccountDetailViewController::filterValue(other));
        // Opened so, the whole history.
        open(other, historyPage(1, 1));
        EXPECT_EQ(screen->sortState(), 1);
        EXPECT_EQ(screen->option()->title(), "全部");
        EXPECT_EQ(sent(peer.requestsTo(kHistoryPath).size() - 1, "filter_by"), "all");
    }
}

TEST_F(AccountHistoryTest, SwitchingToIncomeEmptiesTheListAndAsksAgain) {
    open(1, historyPage(3, 3));
    EXPECT_EQ(screen->dataArray().size(), 3u);
    EXPECT_FALSE(screen->rightBtn()->isHidden());
    // Scripted before the tap, because choosing the row sends the request straight away.
    peer.answer(kHistoryPath, 200, historyPage(0, 0).dump());
    // The drop-down: a tap on the menu, then on "收入".
    check(ui.tap(screen->option()->content()));
    ui.settle();
    EXPECT_TRUE(shows("收入")) << screenTexts();
    auto menuTable = screen->walletMenu()->tableView();
    // The menu has more rows than there are filters, so a row number is not an index into the
    // options: "收入" is the second option, index 1, but sits in row 2.
    EXPECT_EQ(menuTable->numberOfRowsInSection(0), 5);
    menuTable->delegate()->tableViewDidSelectRowAtIndexPath(menuTable, NSIndexPath::indexPathForRowInSection(2, 0));
    // Checked before waiting for the reply: the code, the button and the empty list must change
    // with the choice itself, not with the answer.
    EXPECT_EQ(screen->sortState(), 2);
    EXPECT_TRUE(screen->rightBtn()->isHidden());
    EXPECT_TRUE(screen->dataArray().empty());
    waitFor(2);
    EXPECT_EQ(sent(1, "filter_by"), "income");
    EXPECT_EQ(sent(1, "page"), "1");
    EXPECT_EQ(screen->option()->title(), "收入");
    // An empty result names the filter.
    ASSERT_TRUE(screen->waterView());
    // The mark exists from the moment the filter changes; having a superview shows that the empty
    // reply attached it.
    EXPECT_TRUE(screen->waterView()->superview());
    EXPECT_TRUE(shows("暂无收入")) << screenTexts();
}

// A pull of "全部" is on its way when the filter turns to "收入": the older reply, landing
// last, is dropped; the list stays the income's.
TEST_F(AccountHistoryTest, AReplyOfTheFilterBeforeLandingLastIsDropped) {
    open(1, historyPage(45, 20, 1));
    kelotest::HeldReplies held(peer.baseURL());
    // Ids from 500 here and from 900 for the newer reply tell afterwards which of the two filled
    // the list.
    auto& older = held.hold(kHistoryPath, historyPage(45, 20, 500).dump(), 1);
    screen->sendRequset(true);
    // The pull must have reached the server before the filter changes, otherwise no older reply
    // would be on its way.
    ASSERT_TRUE(runUntil([&] { return older.hitCount() == 1; }));
    peer.answer(kHistoryPath, 200, historyPage(2, 2, 900).dump());
    check(ui.tap(screen->option()->content()));
    ui.settle();
    auto menuTable = screen->walletMenu()->tableView();
    menuTable->delegate()->tableViewDidSelectRowAtIndexPath(menuTable, NSIndexPath::indexPathForRowInSection(2, 0));
    // The newer reply has to be in the list before the older one is released; only then does the
    // older one land last.
    ASSERT_TRUE(runUntil([&] { return screen->dataArray().size() == 2u; }));
    older.release();
    ASSERT_TRUE(held.land());
    ui.settle();
    ASSERT_EQ(screen->dataArray().size(), 2u);
    EXPECT_EQ(screen->dataArray().front()->_id, 900);
    // Two entries leave no next page, so it stays 1. The older reply, with its total of 45, would
    // have moved it to 2.
    EXPECT_EQ(screen->currentPage(), 1);
}

// Calls the button's action directly and reads the address from the page that ends up on top of
// the navigation.
TEST_F(AccountHistoryTest, TheDriverIncomePage) {
    open(1, historyPage(1, 1));
    screen->rightButtonClick();
    ui.settle();
    auto page = std::dynamic_pointer_cast<KLWebViewController>(navigation->topViewController());
    ASSERT_TRUE(page);
    // Only this part is compared, since the host in front of it comes from the configuration.
    EXPECT_NE(page->webUrl().find("H5/Driver/income?user_cid=1001"), std::string::npos) << page->webUrl();
    // rightButtonClick puts no key_sign into the address, so finding one shows that the address
    // was completed on its way into the web page.
    EXPECT_NE(page->webUrl().find("key_sign="), std::string::npos) << page->webUrl();
}

}  // namespace
