// The coupon list against a scripted operator: in choose mode only a usable coupon can be taken
// (an unusable row does nothing), the code typed into the add bar goes out without its blanks,
// the validity texts, and the rule that another page follows while page × 10 is below the count.

#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/api/KLHttpClient.h"
#include "core/model/RideEntity.h"
#include "core/session/KLAuth.h"
#include "payment/PaymentPeerTest_test.h"
#include "payment/coupon/KLDiscountCell.h"
#include "payment/coupon/KLDiscountHeadView.h"
#include "payment/coupon/KLDiscountViewController.h"
#include "payment/coupon/UserCouponEntity.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/table/UITableView.h"
#include "tests/support/HeldReplies.h"
#include "tests/support/ScriptedForms.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/UIDriverTest.h"
#include "ui/overlays/KLNotifyView.h"

namespace {

constexpr const char* kListPath = "/V3/Menu/getMyCouponsInfo";
constexpr const char* kAddPath = "/V3/User/addCoupon";

Json coupon(int id, int enable) {
    return Json{{"id", id},
                {"price", 5},
                {"enable", enable},
                {"expire_time", "20160531235959"},
                {"coupon_set_info", {{"title", "同城券"}, {"coupon_type", 1}}}};
}

std::string page(int total, const std::vector<Json>& coupons) {
    Json reply{{"code", 0}, {"message", ""}, {"total_count", total}};
    reply["list"] = coupons;
    return reply.dump();
}

// Records what the screen hands back.
class Chooser : public NSObject, public discountDelegate {
public:
    void discountChooseBack(const std::shared_ptr<KLDiscountViewController>& controller) override {
        chosen.push_back(controller->couponEntity() ? controller->couponEntity()->_id : -1);
    }
    std::vector<int> chosen;
};

class CouponScreenTest : public paymenttest::PaymentPeerTest {
protected:
    void TearDown() override {
        screen.reset();
        navigation.reset();
        PaymentPeerTest::TearDown();
    }
    void open(bool menu, const std::string& firstPage) {
        peer.answer(kListPath, 200, firstPage);
        navigation = freshNavigation();
        screen = alloc<KLDiscountViewController>();
        screen->initWithIsFromMenu(menu);
        if (!menu) {
            screen->setRideEntity(RideEntity::fromDictionary(Json{{"id", 8812}}));
            screen->setDelegate(chooser);
        }
        const std::size_t before = peer.requestsTo(kListPath).size();
        navigation->pushViewController(screen, false);
        land(before + 1);
    }
    // Until the list path has been asked `count` times and its reply taken.
    void land(std::size_t count) {
        ASSERT_TRUE(runUntil([&] { return peer.requestsTo(kListPath).size() >= count; }, 20));
        kelotest::runUntilLoadsLanded();
        ui.settle();
        // The list takes a page's outcome a moment after the page.
        advance(0.1);
        ui.settle();
    }
    void select(NSInteger section, NSInteger row) {
        auto table = screen->listController()->table();
        ASSERT_LT(row, table->numberOfRowsInSection(section));
        screen->tableViewDidSelectRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(row, section));
        ui.settle();
    }

    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<KLDiscountViewController> screen;
    std::shared_ptr<Chooser> chooser = alloc<Chooser>();
};

TEST_F(CouponScreenTest, OnlyAUsableCouponCanBeChosen) {
    open(false, page(3, {coupon(1, 0), coupon(2, 1), coupon(3, 0)}));
    EXPECT_EQ(kelotest::formOf(peer.requestsTo(kListPath)[0].body)["ride_id"], "8812");
    auto table = screen->listController()->table();
    ASSERT_EQ(table->numberOfRowsInSection(0), 1);
    ASSERT_EQ(table->numberOfRowsInSection(1), 2);
    EXPECT_TRUE(shows("不可用优惠券")) << screenTexts();
    // The server marked these unusable: a tap neither chooses nor leaves.
    for (NSInteger row : {0, 1}) {
        select(1, row);
        EXPECT_TRUE(chooser->chosen.empty());
        EXPECT_EQ(screen->couponEntity(), nullptr);
        EXPECT_EQ(navigation->topViewController(), screen);
    }
    select(0, 0);
    EXPECT_EQ(chooser->chosen, std::vector<int>{2});
    ASSERT_TRUE(screen->couponEntity());
    EXPECT_EQ(screen->couponEntity()->_id, 2);
    EXPECT_NE(navigation->topViewController(), screen);
}

// Conditions of two lines show both: the row's label is as high as two lines of its font.
TEST_F(CouponScreenTest, ConditionsOfTwoLinesShowBoth) {
    Json twoLines = coupon(1, 1);
    twoLines["coupon_set_info"]["description"] = "同城拼车订单可用，工作日早晚高峰时段均可使用";
    open(true, page(1, {twoLines}));
    auto table = screen->listController()->table();
    auto cell = std::dynamic_pointer_cast<KLDiscountCell>(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0)));
    ASSERT_TRUE(cell && cell->discountDetail);
    auto drawn = cell->discountDetail->textLayoutInRect(cell->discountDetail->bounds());
    ASSERT_TRUE(drawn);
    ASSERT_EQ(drawn->layout->lines().size(), 2u);
    // The second line holds the conditions' end (the clear filler follows it).
    EXPECT_LT(drawn->layout->lines().back().range.location, 22u);
}

// A coupon whose amounts are no amount is neither shown nor offered.
TEST_F(CouponScreenTest, ACouponWithAnAmountThatIsNoAmountIsLeftOut) {
    Json noPrice = coupon(1, 1);
    noPrice["price"] = "NaN";
    Json noCap = coupon(3, 1);
    noCap["coupon_set_info"]["unit_price"] = 1e308;
    Json noCost = coupon(4, 1);
    noCost["coupon_set_info"]["unit_cost"] = "-Infinity";
    Json zero = coupon(5, 1);
    zero["price"] = "-0";
    open(false, page(5, {noPrice, coupon(2, 1), noCap, noCost, zero}));
    auto table = screen->listController()->table();
    ASSERT_EQ(table->numberOfRowsInSection(0), 2);
    const std::string texts = screenTexts();
    for (const char* figure : {"nan", "inf", "-0.00", "3402823"}) EXPECT_EQ(texts.find(figure), std::string::npos) << figure << " in " << texts;
    select(0, 1);
    EXPECT_EQ(chooser->chosen, std::vector<int>{5});
    ASSERT_TRUE(screen->couponEntity());
    EXPECT_EQ(screen->couponEntity()->price, 0.0);
    EXPECT_FALSE(std::signbit(screen->couponEntity()->price));
}

// A coupon's face value, cap and cost are never below 0: such a coupon is neither listed nor
// offered for a payment.
TEST_F(CouponScreenTest, ACouponWithAnAmountBelowZeroIsLeftOut) {
    Json face = coupon(1, 1);
    face["price"] = -5;
    Json cap = coupon(3, 1);
    cap["coupon_set_info"]["unit_price"] = "-5";
    Json cost = coupon(4, 1);
    cost["coupon_set_info"]["unit_cost"] = -0.01;
    Json unit = coupon(5, 1);
    unit["real_unit_price"] = -1;
    open(false, page(5, {face, coupon(2, 1), cap, cost, unit}));
    auto table = screen->listController()->table();
    ASSERT_EQ(table->numberOfRowsInSection(0), 1);
    EXPECT_EQ(screenTexts().find("-5"), std::string::npos) << screenTexts();
    select(0, 0);
    EXPECT_EQ(chooser->chosen, std::vector<int>{2});
}

// An added coupon whose amounts are no amount is not put into the list (its reload brings
// what the server holds).
TEST_F(CouponScreenTest, AnAddedCouponWithAnAmountThatIsNoAmountIsNotListed) {
    open(true, page(0, {}));
    peer.answer(kAddPath, 200, R"({"code":0,"message":"","info":{"id":9,"enable":1,"price":"Infinity"}})");
    auto bar = screen->headView();
    ASSERT_TRUE(bar);
    bar->inputField->setText("KELO");
    bar->textChanged();
    bar->addCoupon();
    ASSERT_TRUE(runUntil([&] { return peer.requestsTo(kAddPath).size() == 1; }, 20));
    kelotest::runUntilLoadsLanded();
    ui.settle();
    EXPECT_EQ(bar->couponEntity(), nullptr);
    EXPECT_EQ(screen->listController()->table()->numberOfRowsInSection(0), 0);
}

TEST_F(CouponScreenTest, MenuModeTakesNothing) {
    open(true, page(2, {coupon(1, 0), coupon(2, 1)}));
    ASSERT_EQ(screen->listController()->table()->numberOfRowsInSection(0), 2);
    select(0, 1);
    EXPECT_EQ(screen->couponEntity(), nullptr);
    EXPECT_EQ(navigation->topViewController(), screen);
}

TEST_F(CouponScreenTest, TheTypedCodeGoesOutWithoutBlanks) {
    open(true, page(0, {}));
    peer.answer(kAddPath, 200, R"({"code":0,"message":"","info":{"id":9,"enable":1}})");
    auto bar = screen->headView();
    ASSERT_TRUE(bar);
    struct Case {
        const char* typed;
        const char* sent;  // nullptr: nothing is sent
        const char* toast;
    } const cases[] = {
        {" KE LO 2016 ", "KELO2016", "添加成功"},
        {"   ", nullptr, "优惠券码不能为空"},
        {"KELO", "KELO", "添加成功"},
    };
    std::size_t sends = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        bar->inputField->setText(c.typed);
        bar->textChanged();
        ASSERT_TRUE(bar->addBtn->isEnabled());
        bar->addCoupon();
        // The field shows the code as it goes out.
        EXPECT_EQ(bar->inputField->text(), c.sent ? c.sent : "");
        if (c.sent) {
            ++sends;
            ASSERT_TRUE(runUntil([&] { return peer.requestsTo(kAddPath).size() == sends; }, 20));
            kelotest::runUntilLoadsLanded();
            ui.settle();
            EXPECT_EQ(kelotest::formOf(peer.requestsTo(kAddPath).back().body)["coupon_code"], c.sent);
        }
        EXPECT_EQ(KLNotifyViewManager::defaultManager()->shownMessages().back(), c.toast);
    }
    EXPECT_EQ(peer.requestsTo(kAddPath).size(), 2u);
}

TEST_F(CouponScreenTest, ValidityTexts) {
    struct Case {
        const char* begin;
        const char* end;
        const char* shown;
    } const cases[] = {
        {"20160501000000", "20160531235959", "2016/5/1至2016/5/31有效"},
        {"20150531000000", "20160531235959", "2016/5/31有效"},  // same month and day, other year
        {"20160531080000", "20160531235959", "2016/5/31有效"},
        {"", "20160531235959", "2016/5/31前有效"},
        {"20161201000000", "20170105120000", "2016/12/1至2017/1/5有效"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.begin) + " " + c.end);
        EXPECT_EQ(KLDiscountCell::validityText(c.begin, c.end), c.shown);
    }
}

TEST_F(CouponScreenTest, AnotherPageWhilePageTimesTenIsBelowTheCount) {
    struct Case {
        int total;
        bool moreAfterFirst, moreAfterSecond;
    } const cases[] = {
        {10, false, false},  // 1 × 10 is not below 10
        {11, true, false},
        {20, true, false},  // 2 × 10 is not below 20
        {21, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        open(true, page(c.total, {coupon(1, 1)}));
        auto list = screen->listController();
        EXPECT_EQ(list->havaNextPage(), c.moreAfterFirst);
        EXPECT_EQ(screen->currentPage(), c.moreAfterFirst ? 2 : 1);
        if (!c.moreAfterFirst) continue;
        peer.answer(kListPath, 200, page(c.total, {coupon(2, 1)}));
        const std::size_t before = peer.requestsTo(kListPath).size();
        screen->sendRequset(false);
        land(before + 1);
        EXPECT_EQ(kelotest::formOf(peer.requestsTo(kListPath).back().body)["page"], "2");
        EXPECT_EQ(list->havaNextPage(), c.moreAfterSecond);
        EXPECT_EQ(screen->currentPage(), c.moreAfterSecond ? 3 : 2);
        EXPECT_EQ(screen->availableArray().size(), 2u) << "page 2 is appended";
    }
}

// A pull while the next page is on its way: the older page, landing last, is not appended to
// the newer first page.
TEST_F(CouponScreenTest, APullDropsThePageAskedBeforeIt) {
    open(true, page(30, {coupon(1, 1)}));
    ASSERT_EQ(screen->currentPage(), 2);
    kelotest::HeldReplies held(peer.baseURL());
    auto& next = held.hold(kListPath, page(30, {coupon(2, 1)}), 2);
    screen->sendRequset(false);
    ASSERT_TRUE(runUntil([&] { return next.hitCount() == 1; }));
    peer.answer(kListPath, 200, page(1, {coupon(7, 1)}));
    screen->refresh();
    ASSERT_TRUE(runUntil([&] { return screen->availableArray().size() == 1u && screen->availableArray()[0]->_id == 7; }));
    next.release();
    ASSERT_TRUE(held.land());
    ui.settle();
    ASSERT_EQ(screen->availableArray().size(), 1u);
    EXPECT_EQ(screen->availableArray()[0]->_id, 7);
    EXPECT_EQ(screen->currentPage(), 1);
}

}  // namespace
