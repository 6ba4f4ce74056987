// The account tabs: the purse and the coupon list side by side, and the red dots of the
// account and coupon flags by the page shown, on loading, on a change told while visible and
// after a tab tap.

#include <gtest/gtest.h>

#include "core/api/KLHttpClient.h"
#include "core/model/BookRedNoticeEntity.h"
#include "core/session/KLAuth.h"
#include "payment/PaymentPeerTest_test.h"
#include "payment/coupon/KLDiscountViewController.h"
#include "payment/wallet/KLMyAccountInfoViewController.h"
#include "payment/wallet/KLPurseViewController.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLSegmentBtn.h"
#include "ui/KLSegmentScrollView.h"

namespace {

class AccountTabsTest : public paymenttest::PaymentPeerTest {
protected:
    void SetUp() override {
        PaymentPeerTest::SetUp();
        peer.answer("/V3/User/getUserPayaccountInfo", 200, R"({"code":0,"info":{"total_balance":"0"}})");
        peer.answer("/V3/Menu/getMyCouponsInfo", 200, R"({"code":0,"total_count":0,"list":[]})");
    }
    void TearDown() override {
        tabs.reset();
        PaymentPeerTest::TearDown();
    }
    void open(long page, bool account, bool coupon) {
        // The screen of the case before goes first: it would still hear the flags change.
        auto navigation = freshNavigation();
        tabs.reset();
        auto flags = BookRedNoticeEntity::sharedInstance();
        flags->setAccount(account);
        flags->setCoupon(coupon);
        tabs = alloc<KLMyAccountInfoViewController>();
        tabs->initWithPage(page);
        navigation->pushViewController(tabs, false);
        ui.settle();
        kelotest::runUntilLoadsLanded();
        ui.settle();
    }
    // "dot0 dot1 account coupon" as 0/1.
    std::string state() const {
        auto flags = BookRedNoticeEntity::sharedInstance();
        auto dot = [&](long i) { return tabs->getBtnWithIndex(i) && tabs->getBtnWithIndex(i)->haveRedPot() ? "1" : "0"; };
        return std::string(dot(0)) + dot(1) + (flags->account() ? "1" : "0") + (flags->coupon() ? "1" : "0");
    }

    std::shared_ptr<KLMyAccountInfoViewController> tabs;
};

TEST_F(AccountTabsTest, TwoPagesSideBySide) {
    open(0, false, false);
    ASSERT_TRUE(tabs->purse());
    ASSERT_TRUE(tabs->coupons());
    EXPECT_TRUE(tabs->coupons()->isMenu());
    EXPECT_EQ(tabs->titleArray(), (std::vector<std::string>{"钱包", "优惠券"}));
    const CGSize page = tabs->mainScrollerView()->bounds().size;
    EXPECT_EQ(tabs->purse()->view()->frame(), CGRectMake(0, 0, page.width, page.height));
    EXPECT_EQ(tabs->coupons()->view()->frame(), CGRectMake(page.width, 0, page.width, page.height));
    EXPECT_TRUE(shows("账户余额(元)")) << screenTexts();
}

TEST_F(AccountTabsTest, RedDotsOnLoading) {
    struct Case {
        long page;
        bool account, coupon;
        const char* state;  // dot0 dot1 account coupon
    } const cases[] = {
        {0, true, true, "0101"},   // on the purse: its flag cleared, the coupon tab dotted
        {0, false, true, "0101"},
        {0, true, false, "0000"},
        {1, true, true, "1010"},   // on the coupons: theirs cleared, the wallet tab dotted
        {1, false, true, "0000"},
        {1, true, false, "1010"},
        {1, false, false, "0000"},
    };
    for (const Case& c : cases) {
        open(c.page, c.account, c.coupon);
        EXPECT_EQ(tabs->currentPage(), c.page);
        EXPECT_EQ(state(), c.state) << "page " << c.page << " account " << c.account << " coupon " << c.coupon;
    }
}

TEST_F(AccountTabsTest, ChangesWhileVisibleAndAfterATap) {
    open(0, false, false);
    const std::size_t purseLoads = peer.requestsTo("/V3/User/getUserPayaccountInfo").size();
    // A coupon arrives: the coupon tab gets its dot and the list asks again.
    const std::size_t couponLoads = peer.requestsTo("/V3/Menu/getMyCouponsInfo").size();
    BookRedNoticeEntity::sharedInstance()->setCoupon(true);
    ASSERT_TRUE(runUntil([&] { return peer.requestsTo("/V3/Menu/getMyCouponsInfo").size() > couponLoads; }, 20));
    EXPECT_EQ(state(), "0101");
    // Money arrives while the purse shows: its flag is cleared and the purse reloads.
    BookRedNoticeEntity::sharedInstance()->setAccount(true);
    ASSERT_TRUE(runUntil([&] { return peer.requestsTo("/V3/User/getUserPayaccountInfo").size() > purseLoads; }, 20));
    EXPECT_EQ(state(), "0101");
    // The coupon tab: its dot and flag go.
    tabs->buttonClicked(tabs->getBtnWithIndex(1));
    ui.settle();
    EXPECT_EQ(tabs->currentPage(), 1);
    EXPECT_EQ(state(), "0000");
    // Money arrives while the coupons show: the wallet tab is dotted and keeps the flag.
    BookRedNoticeEntity::sharedInstance()->setAccount(true);
    EXPECT_EQ(state(), "1010");
    tabs->buttonClicked(tabs->getBtnWithIndex(0));
    ui.settle();
    EXPECT_EQ(state(), "0000");
}

}  // namespace
