// The cost breakdown against a scripted operator: the lines each role's table keeps from the
// bills, the single pay way, the multi-person group only when the opener marked the ride, the
// note and its picture by role, the request per role, the empty page on failure, and the
// group view's spacing.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/api/KLHttpClient.h"
#include "core/session/KLAuth.h"
#include "payment/PaymentPeerTest_test.h"
#include "payment/bills/KLOrderCostBreakdownController.h"
#include "payment/bills/KLOrderCostBreakdownGroupView.h"
#include "payment/bills/KLOrderCostBreakdownItemView.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "platform/uikit/view/CALayer.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/UIDriverTest.h"
#include "ui/UIView+Loading.h"

namespace {

// The page's request names carry no "/V3"; the scripted answers are registered and counted under
// the full path with it.
constexpr const char* kPassengerPath = "/V3/BookingPassenger/getRideBills";
constexpr const char* kDriverPath = "/V3/BookingDriver/getRideBills";

// "group: name=amount | name=amount" per shown group, one per line.
std::string shownGroups(const KLOrderCostBreakdownController& page) {
    // Every line is written with a space in front, so the text after a group's colon is "
    // name=amount" repeated in display order. Comparing the whole text checks which lines were
    // kept, their order, the prefix and the rounding in one go.
    std::string out;
    for (const auto& group : page.groups()) {
        out += group->groupName + ":";
        for (const auto& item : group->items) out += " " + item->costName + "=" + item->costString;
        out += "\n";
    }
    return out;
}

// Opens the real page on a scripted answer and keeps it for the checks. A test may call `open`
// several times; each call replaces `page` with a newly built one, so no state of the page object
// carries over between cases.
class CostBreakdownTest : public paymenttest::PaymentPeerTest {
protected:
    // The page is let go before the base fixture tears down, so this reference does not keep it
    // alive past the fixture it was opened in.
    void TearDown() override {
        page.reset();
        PaymentPeerTest::TearDown();
    }
    // Scripts the answer, then opens a page on it. Role 2 goes to the driver's path and any other
    // role to the passenger's. The HTTP status stays 200 even for a failing `code`, so such a case
    // tests the code inside the answer and not a transport error. The ride, role and mark are set
    // before the push, because the page sends its request when its view loads.
    void open(int role, const Json& bills, bool multi = false, int code = 0) {
        const char* path = role == 2 ? kDriverPath : kPassengerPath;
        peer.answer(path, 200, Json{{"code", code}, {"message", code ? "该订单还没有账单" : "成功"}, {"ride_bills", bills}}.dump());
        auto navigation = freshNavigation();
        page = alloc<KLOrderCostBreakdownController>();
        page->init();
        page->setRideId("8812");
        page->setRoleType(role);
        page->setIsMultiRideSuccess(multi);
        // The count is taken before the push because one test can open the same role repeatedly.
        // With three earlier passenger requests the wait below ends at the fourth; waiting for "at
        // least one" would end at once on an old request.
        const std::size_t before = peer.requestsTo(path).size();
        navigation->pushViewController(page, false);
        // A fatal assertion in a helper returns from the helper only: if no request arrives, the
        // test fails but its body goes on with the code after `open`.
        ASSERT_TRUE(runUntil([&] { return peer.requestsTo(path).size() > before; }, 20));
        // The request having reached the peer does not mean its answer is on the page, so the
        // pending loads and then the screen are waited for before anything is read.
        kelotest::runUntilLoadsLanded();
        ui.settle();
    }

    std::shared_ptr<KLOrderCostBreakdownController> page;
};

// Runs one table of answers through the page and compares the whole shown text. When two pay ways
// have money, 2 and 3, the expected line is the one with 2: the order of the item table decides,
// not the larger amount.
TEST_F(CostBreakdownTest, EachRoleKeepsTheLinesOfItsTable) {
    struct Case {
        const char* what;
        int role;
        bool multi;
        Json bills;
        // The edge amounts follow from single precision. 99999.995 lies between neighbours 1/128
        // apart, and the nearest is 99999.9921875, so "%.2f" gives 99999.99 and not 100000.00.
        // 12.345 becomes about 12.3450003 and prints as 12.35. 1e308 is beyond the
        // single-precision range and is expected to give no line, like "NaN" and "Infinity".
        const char* groups;
    } const cases[] = {
        {"all from the balance", 1, false,
         {{"base_price", "21.50"}, {"tip_price", "2.00"}, {"coupon_price", "0.00"}, {"balance_price", "23.50"}},
         "费用: 拼车费用=￥21.50 感谢费=￥2.00 余额抵扣=-23.50\n"},
        {"the rest by the chat app", 1, false,
         {{"base_price", 21.5}, {"tip_price", 2}, {"coupon_price", 3}, {"balance_price", "10.00"}, {"weixin_price", "10.50"}},
         "费用: 拼车费用=￥21.50 感谢费=￥2.00 优惠券抵扣=-3.00 余额抵扣=-10.00\n支付: 微信支付=￥10.50\n"},
        {"one pay way even when several have money", 1, false,
         {{"base_price", "5"}, {"alipay_price", "2"}, {"alipay_wap_price", "3"}},
         "费用: 拼车费用=￥5.00\n支付: 支付宝支付=￥2.00\n"},
        {"the card page", 1, false, {{"base_price", "5"}, {"alipay_wap_price", "5"}}, "费用: 拼车费用=￥5.00\n支付: 银行卡支付=￥5.00\n"},
        {"a multi-person refund on a marked ride", 1, true, {{"base_price", "5"}, {"multi_refund_money", "5"}},
         "费用: 拼车费用=￥5.00\n多人拼车: 多拼返款=+5.00\n"},
        {"the refund left out when the ride is not marked", 1, false, {{"base_price", "5"}, {"multi_refund_money", "5"}},
         "费用: 拼车费用=￥5.00\n"},
        {"null, missing and non-numeric amounts are 0", 1, false,
         {{"base_price", "12.5"}, {"tip_price", nullptr}, {"coupon_price", "abc"}, {"weixin_price", Json::array()}},
         "费用: 拼车费用=￥12.50\n"},
        {"the driver: fee, thanks, award", 2, false, {{"base_price", "21.50"}, {"tip_price", "2.00"}, {"award_price", "3"}},
         "费用: 拼车费用=￥21.50 感谢费=￥2.00 好评奖励=￥3.00\n"},
        {"the driver has no pay group nor passenger lines", 2, false,
         {{"base_price", "21.50"}, {"weixin_price", "10"}, {"balance_price", "3"}, {"coupon_price", "3"}}, "费用: 拼车费用=￥21.50\n"},
        {"the driver's multi-person charge", 2, true, {{"base_price", "10"}, {"multi_sub_money", "2.5"}},
         "费用: 拼车费用=￥10.00\n多人拼车: 多拼扣款=-2.50\n"},
        {"every amount 0: no group at all", 1, true, {{"base_price", "0"}, {"multi_refund_money", 0}}, ""},
        {"amounts that are no amount show no line", 1, true,
         {{"base_price", "21.50"}, {"tip_price", "2元"}, {"coupon_price", "NaN"}, {"balance_price", 1e308},
          {"weixin_price", "Infinity"}, {"alipay_price", "-1e308"}, {"multi_refund_money", "-Infinity"}},
         "费用: 拼车费用=￥21.50\n"},
        // A line's direction is its sign label: a bill below 0 is no amount ("--5.00" never shows).
        {"bills below 0 show no line", 1, true,
         {{"base_price", "21.50"}, {"tip_price", -2}, {"coupon_price", "-5"}, {"balance_price", "-0.01"},
          {"weixin_price", -10}, {"multi_refund_money", -3}},
         "费用: 拼车费用=￥21.50\n"},
        {"the driver's bills below 0 show no line", 2, true, {{"base_price", "10"}, {"award_price", -3}, {"multi_sub_money", "-2.5"}},
         "费用: 拼车费用=￥10.00\n"},
        {"texts, -0 and the fen's edge", 1, false,
         {{"base_price", "12.345"}, {"tip_price", "-0"}, {"coupon_price", -0.0}, {"balance_price", 99999.995}},
         "费用: 拼车费用=￥12.35 余额抵扣=-99999.99\n"},
    };
    for (const Case& c : cases) {
        open(c.role, c.bills, c.multi);
        // These checks are not fatal, so one wrong case does not hide the later ones; `what` names
        // the failing case in the output.
        EXPECT_EQ(shownGroups(*page), c.groups) << c.what;
        // There is one view per kept group, which also covers the cases where both lists are
        // empty.
        EXPECT_EQ(page->groupViews().size(), page->groups().size()) << c.what;
    }
}

// Checks the link button, the small text and the heights that follow from them, with one plain
// line and one explained line side by side in the same group.
TEST_F(CostBreakdownTest, ExplainedLinesCarryTheirPagesAndSmallTexts) {
    open(2, {{"base_price", "10"}, {"award_price", "3"}, {"multi_sub_money", "1"}}, true);
    ASSERT_EQ(page->groupViews().size(), 2u);
    auto fees = page->groupViews()[0];
    auto plain = fees->itemView(0);
    // The award is at index 1 because the bills have no "tip_price": indexes count the lines that
    // were kept, not the rows of the item table.
    auto award = fees->itemView(1);
    // `itemView` gives null when there is no line at the index, so this stops the test before the
    // pointers are used.
    ASSERT_TRUE(plain && award);
    EXPECT_TRUE(plain->costDescriptionLinkBtn()->isHidden());
    // The small label is created only when a text first needs it, so a plain line has no label at
    // all rather than a hidden one.
    EXPECT_FALSE(plain->costExtraDescriptionLabel());
    EXPECT_FALSE(award->costDescriptionLinkBtn()->isHidden());
    // `value_or` turns a missing link into an empty text, so the comparison fails with a readable
    // message instead of reading an empty optional.
    EXPECT_EQ(award->itemData()->costDescriptionLink.value_or(""), KLOrderCostBreakdownController::fiveStarPolicyPage());
    ASSERT_TRUE(award->costExtraDescriptionLabel());
    EXPECT_EQ(award->costExtraDescriptionLabel()->text(), "(限首次搭乘，每天限4单)");
    EXPECT_TRUE(shows("(限首次搭乘，每天限4单)")) << screenTexts();
    // The small text sits 4 pt under the label and the line ends 4 pt under it.
    EXPECT_DOUBLE_EQ(award->costExtraDescriptionLabel()->frame().origin.y, CGRectGetMaxY(award->costNameLabel()->frame()) + 4);
    EXPECT_DOUBLE_EQ(award->bounds().size.height, CGRectGetMaxY(award->costExtraDescriptionLabel()->frame()) + 4);
    // Without a small text the height ends 4 pt under the name, so the line does not reserve room
    // for the label it lacks.
    EXPECT_DOUBLE_EQ(plain->bounds().size.height, CGRectGetMaxY(plain->costNameLabel()->frame()) + 4);
    auto multi = page->groupViews()[1]->itemView(0);
    ASSERT_TRUE(multi);
    EXPECT_EQ(multi->itemData()->costDescriptionLink.value_or(""), KLOrderCostBreakdownController::multiRulesPage());
    // Only the path is looked for, so the check does not depend on the web host put in front of
    // it.
    EXPECT_NE(KLOrderCostBreakdownController::multiRulesPage().find("/static/h5/zhuanche/duopin/rule.html"), std::string::npos);
}

// Three fee lines and one pay way give two groups. The positions are compared with neighbouring
// frames rather than fixed numbers, so the test does not depend on the measured height of the
// font.
TEST_F(CostBreakdownTest, GroupsStackWithTheirOwnMargins) {
    open(1, {{"base_price", "21.50"}, {"tip_price", "2.00"}, {"balance_price", "10"}, {"weixin_price", "13.5"}});
    ASSERT_EQ(page->groupViews().size(), 2u);
    const CGRect title = page->titleLabel()->frame();
    EXPECT_DOUBLE_EQ(title.origin.y, 45);  // no picture
    auto first = page->groupViews()[0];
    auto second = page->groupViews()[1];
    EXPECT_DOUBLE_EQ(first->frame().origin.y, CGRectGetMaxY(title) + 25);
    // No gap is added between groups: the 20 pt under the last line already belongs to the first
    // group's height.
    EXPECT_DOUBLE_EQ(second->frame().origin.y, CGRectGetMaxY(first->frame()));
    // The scrolled content ends exactly at the last group's bottom, so the last line can be
    // reached on a short screen.
    EXPECT_DOUBLE_EQ(page->scrollView()->contentSize().height, CGRectGetMaxY(second->frame()));
    // Inside a group: 20 pt under the name, 13 between lines, 20 under the last one; tags 100 + index.
    const CGRect name = first->groupNameLabel()->frame();
    EXPECT_DOUBLE_EQ(name.origin.y, 4);
    auto a = first->itemView(0), b = first->itemView(1), c = first->itemView(2);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->tag(), 100);
    EXPECT_EQ(c->tag(), 102);
    EXPECT_DOUBLE_EQ(a->frame().origin.y, CGRectGetMaxY(name) + 20);
    EXPECT_DOUBLE_EQ(b->frame().origin.y, CGRectGetMaxY(a->frame()) + 13);
    // Only the 20 pt bottom gap follows the last line; the 13 pt between lines must not be added
    // to it.
    EXPECT_DOUBLE_EQ(first->bounds().size.height, CGRectGetMaxY(c->frame()) + 20);
    // Two thirds of the screen wide, centred with the note.
    EXPECT_DOUBLE_EQ(first->frame().size.width, window->bounds().size.width * 2 / 3);
    EXPECT_DOUBLE_EQ(CGRectGetMidX(first->frame()), CGRectGetMidX(title));
    // The amount is right-aligned at the line's right edge.
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(a->costLabel()->frame()), a->bounds().size.width);
    EXPECT_TRUE(shows("￥13.50")) << screenTexts();
}

TEST_F(CostBreakdownTest, TheNoteAndPictureByRole) {
    // The driver: the default sentence; the server's note replaces it, but never a picture.
    open(2, {{"base_price", "10"}});
    EXPECT_EQ(page->titleLabel()->text(), "本次收益将于次日转入您的账户");
    // The picture is sent on purpose: the driver must take the note from this answer and still
    // ignore its picture.
    open(2, {{"base_price", "10"}, {"freeText", "本单免单"}, {"freeImg", "http://127.0.0.1:1/free.png"}});
    EXPECT_EQ(page->titleLabel()->text(), "本单免单");
    EXPECT_FALSE(page->freeImageView());
    EXPECT_DOUBLE_EQ(page->titleLabel()->frame().origin.y, 45);
    // The passenger: nothing by default; a note with a round picture 15 pt above it.
    open(1, {{"base_price", "10"}, {"freeText", nullptr}, {"freeImg", ""}});
    EXPECT_EQ(page->titleLabel()->text(), "");
    EXPECT_FALSE(page->freeImageView());
    open(1, {{"base_price", "0"}, {"freeText", "本单免单"}, {"freeImg", "http://127.0.0.1:1/free.png"}});
    ASSERT_TRUE(page->freeImageView());
    // The picture is 50 pt square and centred: in a window 375 pt wide its left edge is at 162.5.
    EXPECT_EQ(page->freeImageView()->frame(), CGRectMake((window->bounds().size.width - 50) / 2, 30, 50, 50));
    EXPECT_DOUBLE_EQ(page->freeImageView()->layer()->cornerRadius(), 25);
    // 30 pt above the picture, its 50 pt and the 15 pt gap make 95.
    EXPECT_DOUBLE_EQ(page->titleLabel()->frame().origin.y, 95);
    EXPECT_TRUE(page->groups().empty());  // only the note
}

// Checks what is sent for each role, then that a refused request adds nothing to the page.
TEST_F(CostBreakdownTest, TheRequestByRoleAndAFailureLeavesThePageEmpty) {
    open(1, {{"base_price", "10"}});
    auto sent = peer.requestsTo(kPassengerPath).back().body;
    EXPECT_NE(sent.find("ride_id=8812"), std::string::npos) << sent;
    EXPECT_NE(sent.find("user_cid=1001"), std::string::npos) << sent;
    EXPECT_TRUE(shows("费用详情"));
    open(2, {{"base_price", "10"}});
    // Counted before the second driver page opens, so exactly one request belongs to the one
    // driver page opened so far.
    EXPECT_EQ(peer.requestsTo(kDriverPath).size(), 1u);
    // Another code: no note, no group, no message.
    open(2, {{"base_price", "10"}}, false, 215);
    EXPECT_FALSE(page->hasBills());
    // Even the driver's default sentence is missing, since the label itself is not created without
    // accepted bills.
    EXPECT_FALSE(page->titleLabel());
    EXPECT_TRUE(page->groupViews().empty());
    EXPECT_FALSE(shows("该订单还没有账单")) << screenTexts();
    // The loading view must go away on failure too, or the empty page would seem to be still
    // waiting.
    EXPECT_FALSE(UIView_Loading::loadingView(page->contentView()));
}

}  // namespace
