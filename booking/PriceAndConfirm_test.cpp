// The price panel (prices, coupon line, 1+1 area, the not-served view), the confirm button's
// loading state and the small views of the family.

#include <algorithm>

#include "booking/BookingTest_test.h"
#include "booking/KLConfirmBookView.h"
#include "booking/KLPriceView.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/KLLabel.h"
#include "ui/KLPalette.h"
#include "ui/controls/UIButton+Loading.h"

namespace bookingtest {
namespace {

// Checks the price panel's amounts, texts and visibility, then the confirm button's loading state
// and two small views, by reading labels and flags after each step. The panel tests build an
// entity with price(), hand it to a new panel() and call updatePriceWithMultiRide, the full
// redraw, before they read anything. The expected main price is the suggested price less the
// coupon, not below 0, plus unit cost and thanks fee. The 1+1 area also needs the shared-ride
// configuration, which the fixture switches on and one test switches off midway.
class PriceViewTest : public BookingTest {
protected:
    void SetUp() override {
        BookingTest::SetUp();
        setConfigs({{"multi_ride_enable", 1}});
    }
    // Each call adds a new view to the window, so state that sticks to a panel, such as a hidden
    // info button, cannot reach the next case. The loops take their view out again at the end of a
    // case.
    KLPriceViewRef panel() {
        auto view = alloc<KLPriceView>();
        view->initWithFrame(CGRectMake(0, 500, 375, 73));
        window->addSubview(view);
        view->setTipsText("含二十万拼车保险");
        return view;
    }
    // With the defaults the entity has no saving text, so a three-argument price shows no 1+1 area
    // whatever the passenger chose. tip_info stays nil.
    static PriceEntityRef price(double suggest, double coupon, double unit, double multi = 0, const std::string& saving = "") {
        auto p = alloc<PriceEntity>();
        p->suggest_price = suggest;
        p->coupon_price = coupon;
        p->unit_cost = unit;
        p->multi_price = multi;
        p->multi_save_price_info = saving;
        return p;
    }
    // The text drawn orange in an attributed text.
    static std::string orangePart(const NSAttributedStringRef& text) {
        if (!text) return {};
        std::string out;
        const std::string whole = text->string();
        // Positions count NSString units, not bytes of the std::string: the Chinese characters
        // take several bytes each in it.
        for (NSUInteger i = 0; i < NSString::length(whole);) {
            NSRange effective{};
            const Value colour = text->attributeAtIndex(NSForegroundColorAttributeName, i, &effective);
            auto c = colour.object<UIColor>();
            if (c && c->isEqual(KLPalette::accent().get())) out += NSString::substringWithRange(whole, effective);
            // Jumps to the end of the run just read; the least step of 1 keeps the loop moving if
            // a run comes back with length 0.
            i = effective.location + std::max<NSUInteger>(effective.length, 1);
        }
        return out;
    }
};

TEST_F(PriceViewTest, EveryLabelAndTheVisibleStateFromThePriceAndTheFlags) {
    // The rows can be worked by hand. With a coupon, 20 - 4.96 + 2 + 3 gives 20.04 and the 1+1
    // price is 17 - 4.96 + 2 + 3 = 17.04. Without one, the 1+1 area leaves out the unit cost of 2:
    // 17 + 3 = 20.00 and 20 + 3 = 23.00, while the main price stays 25.00.
    struct Case {
        const char* what;
        PriceEntityRef p;
        double fee;
        bool multiRide, roundway;
        std::string price, tips, pinPrice, noPinPrice, discount;
        bool infoShown, noteShown;
    } cases[] = {
        {"plain", price(25, 0, 0), 0, false, false, "25.00元", "含二十万拼车保险", "", "", "", false, false},
        {"the difference clamped at 0 before cost and fee", price(10, 15, 0), 5, false, false, "5.00元", "优惠券已抵15.0元  含二十万拼车保险",
         "", "", "", false, false},
        {"unit cost always in the main price", price(20, 0, 2), 3, false, false, "25.00元", "含二十万拼车保险", "", "", "", false, false},
        {"1+1 without a coupon: no unit cost in its prices", price(20, 0, 2, 17, "15%"), 3, true, false, "25.00元", "含二十万拼车保险",
         "相当于20.00元", "23.00元", "享8.5折", true, false},
        {"1+1 with a coupon: unit cost in both", price(20, 4.96, 2, 17, "20%"), 3, true, false, "20.04元",
         "优惠券已抵5.0元  含二十万拼车保险", "相当于17.04元", "20.04元", "享8折", true, false},
        {"no 1+1 without the passenger's choice", price(20, 0, 0, 17, "15%"), 0, false, false, "20.00元", "含二十万拼车保险", "", "",
         "", false, false},
        {"no 1+1 without a saving", price(20, 0, 0, 17, ""), 0, true, false, "20.00元", "含二十万拼车保险", "", "", "", false, false},
        {"a round trip shows its note", price(40, 0, 0), 0, false, true, "40.00元", "含二十万拼车保险", "", "", "", false, true},
        // An older order's price below its suggested one leaves a fee below 0: no fee, never a
        // price below the suggested one.
        {"a fee below 0 is none", price(25, 0, 0), -2, false, false, "25.00元", "含二十万拼车保险", "", "", "", false, false},
        // Beyond 2^17 yuan every fen still counts, and the coupon's half a tenth rounds up.
        {"prices beyond 2^17 yuan", price(200000.01, 0.05, 0.01, 170000.03, "15%"), 5, true, false, "200004.97元",
         "优惠券已抵0.1元  含二十万拼车保险", "相当于170004.99元", "200004.97元", "享8.5折", true, false},
    };
    for (const auto& c : cases) {
        auto view = panel();
        view->setPriceEntity(c.p);
        view->setThanksfee(c.fee);
        // A negative fee is clamped when it is stored, not just when it is drawn: -2 reads back as
        // 0.
        EXPECT_EQ(view->thanksfee(), std::max(c.fee, 0.0)) << c.what;
        // The price and fee must both be set before this call, as the 1+1 labels take up a new fee
        // only in a full update.
        view->updatePriceWithMultiRide(c.multiRide, c.roundway);
        EXPECT_FALSE(view->isHidden()) << c.what;
        EXPECT_FALSE(view->contentView->isHidden()) << c.what;
        EXPECT_TRUE(view->unsupportedView->isHidden()) << c.what;
        EXPECT_EQ(view->priceLabel->text(), c.price) << c.what;
        EXPECT_EQ(view->tipsLabel->attributedText()->string(), c.tips) << c.what;
        EXPECT_EQ(!view->infoView->isHidden(), c.infoShown) << c.what;
        EXPECT_EQ(!view->infoLabel->isHidden(), c.noteShown) << c.what;
        // The three 1+1 texts are compared only while their area shows; the empty strings in the
        // other rows are not checked.
        if (c.infoShown) {
            EXPECT_EQ(view->pinPriceLabel->text(), c.pinPrice) << c.what;
            EXPECT_EQ(view->noPinPriceLabel->text(), c.noPinPrice) << c.what;
            EXPECT_EQ(view->discountLabel->text(), c.discount) << c.what;
        }
        view->removeFromSuperview();
    }
}

TEST_F(PriceViewTest, TheCouponLineRoundsToATenthWithTheAmountInOrange) {
    struct Case {
        double coupon;
        std::string text;
        std::string orange;
    } cases[] = {{4.96, "优惠券已抵5.0元", "5.0"},   {0.04, "优惠券已抵0.0元", "0.0"},
                 {0.05, "优惠券已抵0.1元", "0.1"},   {12.34, "优惠券已抵12.3元", "12.3"},
                 // Halves of a tenth up from the decimal, whatever side of it the binary lies.
                 {1.45, "优惠券已抵1.5元", "1.5"},   {1.449, "优惠券已抵1.4元", "1.4"},
                 {131072.05, "优惠券已抵131072.1元", "131072.1"}};
    // Coupons above the price of 30 are fine here, since only the coupon line is read.
    for (const auto& c : cases) {
        auto view = panel();
        view->setPriceEntity(price(30, c.coupon, 0));
        view->updatePriceWithMultiRide(false, false);
        EXPECT_EQ(view->tipsLabel->attributedText()->string(), c.text + "  含二十万拼车保险");
        EXPECT_EQ(orangePart(view->tipsLabel->attributedText()), c.orange) << c.coupon;
        view->removeFromSuperview();
    }
    // The prices take the full coupon off.
    auto view = panel();
    // 30 - 4.96 is 25.04; taking off the rounded 5.0 of the coupon line would give 25.00 instead.
    view->setPriceEntity(price(30, 4.96, 0));
    view->updatePriceWithMultiRide(false, false);
    EXPECT_EQ(view->priceLabel->text(), "25.04元");
}

TEST_F(PriceViewTest, DiscountTexts) {
    // The text gives the tenths left to pay: a saving of 15 leaves 85 percent, so 8.5, and a whole
    // result drops its decimal. The percent sign is optional, and text without a number counts as
    // no saving, hence 10.
    struct Case {
        std::string saving, discount;
    } cases[] = {{"15%", "享8.5折"}, {"20%", "享8折"}, {"20", "享8折"}, {"5%", "享9.5折"}, {"abc", "享10折"}, {"", "享10折"}};
    for (const auto& c : cases) EXPECT_EQ(KLPriceView::discountText(c.saving), c.discount) << c.saving;
}

TEST_F(PriceViewTest, StatesOfThePanel) {
    auto view = panel();
    EXPECT_TRUE(view->isHidden()) << "no price yet";
    // A redraw without a price must not bring the panel up.
    view->updatePriceWithMultiRide(false, false);
    EXPECT_TRUE(view->isHidden());

    // Setting a price only tells; the block redraws.
    view->setPriceEntity(price(20, 0, 0));
    EXPECT_TRUE(view->isHidden()) << "no block: nothing on screen changes";
    int updates = 0;
    // The block captures the test's locals by reference, so it may run only while this test body
    // does.
    view->setBlockPriceUpdated([&] {
        ++updates;
        view->updatePriceWithMultiRide(true, false);
    });
    view->setPriceEntity(price(20, 0, 0, 17, "15%"));
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(view->isHidden());
    EXPECT_EQ(view->pinPriceLabel->text(), "相当于17.00元");

    // The fee alone redraws only the main price.
    view->setThanksfee(5);
    // The main price becomes 20 + 5 at once, but the 1+1 label keeps 17 until the next full update
    // makes it 17 + 5.
    EXPECT_EQ(view->priceLabel->text(), "25.00元");
    EXPECT_EQ(view->pinPriceLabel->text(), "相当于17.00元");
    view->updatePriceWithMultiRide(true, false);
    EXPECT_EQ(view->pinPriceLabel->text(), "相当于22.00元");

    // Shared rides off in the configuration: no 1+1 area.
    setConfigs({{"multi_ride_enable", 0}});
    view->updatePriceWithMultiRide(true, false);
    EXPECT_TRUE(view->infoView->isHidden());

    // After one round-trip update the info button stays hidden.
    EXPECT_FALSE(view->infoButton->isHidden());
    view->updatePriceWithMultiRide(false, true);
    view->updatePriceWithMultiRide(false, false);
    EXPECT_TRUE(view->infoButton->isHidden());

    // Not served: its view until told otherwise.
    view->setIsUnsupported(true);
    // The flag is followed by an update before the views are read. The panel itself stays visible,
    // and just one of its two inner views shows at a time.
    view->updatePriceWithMultiRide(false, false);
    EXPECT_FALSE(view->isHidden());
    EXPECT_TRUE(view->contentView->isHidden());
    EXPECT_FALSE(view->unsupportedView->isHidden());
    view->setIsUnsupported(false);
    view->updatePriceWithMultiRide(false, false);
    EXPECT_FALSE(view->contentView->isHidden());
    EXPECT_TRUE(view->unsupportedView->isHidden());
    // None of the prices set above carries fee rules, so the panel has none to hand out.
    EXPECT_EQ(view->tipInfoEntity(), nullptr);

    // The buttons run their blocks.
    int insurance = 0, favour = 0, unsupported = 0;
    view->setBlockInsurance([&] { ++insurance; });
    view->setBlockCheckFavour([&] { ++favour; });
    view->setBlockUnsupport([&] { ++unsupported; });
    // The actions are sent directly rather than by touch, so the info button runs its block
    // although it is hidden by now. Separate counters would reveal a block wired to the wrong
    // button.
    view->insuranceInfoButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    view->infoButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    view->unSupportBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(std::vector<int>({insurance, favour, unsupported}), std::vector<int>({1, 1, 1}));
    view->setHideInsuranceBtn(true);
    EXPECT_TRUE(view->insuranceInfoButton->isHidden());
    // The setter works one way: once hidden, the insurance button cannot be brought back through
    // it.
    view->setHideInsuranceBtn(false);
    EXPECT_TRUE(view->insuranceInfoButton->isHidden()) << "NO changes nothing";
}

TEST_F(PriceViewTest, TheConfirmButtonShowsOneSpinnerAndTakesNoTouchWhileLoading) {
    auto button = alloc<KLConfirmBookView>();
    button->initWithFrame(CGRectMake(17, 600, 341, 40));
    window->addSubview(button);
    ui.settle();
    int taps = 0;
    // The button must accept a tap before it has a block to run.
    check(ui.tap(UIViewRef(button->confirmButton)));
    EXPECT_EQ(taps, 0) << "no action set";
    button->setBlockConfirmTouched([&] { ++taps; });
    check(ui.tap(UIViewRef(button->confirmButton)));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(button->confirmButton->layer()->cornerRadius(), 4);

    button->startLoading();
    // The second start comes while the first is still in effect and must not add another spinner.
    button->startLoading();
    ui.settle();
    EXPECT_TRUE(button->isLoading());
    EXPECT_TRUE(shows("费用计算中..."));
    std::size_t spinners = 0;
    for (const auto& sub : button->confirmButton->subviews()) spinners += sub == UIButton_Loading::loadingView(button->confirmButton) ? 1 : 0;
    EXPECT_EQ(spinners, 1u);
    // The result is not passed to check, unlike the other taps; the unchanged counter is what
    // decides here.
    ui.tap(UIViewRef(button->confirmButton));
    EXPECT_EQ(taps, 1) << "a tap while loading does nothing";
    button->stopLoading();
    EXPECT_FALSE(button->isLoading());
    EXPECT_EQ(button->confirmButton->currentTitle(), "确认预约");
    // A stop without a running load must leave the button usable, which the next tap proves by
    // raising the counter to 2.
    button->stopLoading();
    check(ui.tap(UIViewRef(button->confirmButton)));
    EXPECT_EQ(taps, 2);
}

TEST_F(PriceViewTest, TheSmallViewsOfTheFamily) {
    auto open = KLMultiRideOpenView::loadFromNib();
    ASSERT_TRUE(open);
    open->setMultiSavePriceInfo("5");
    EXPECT_EQ(open->descLabel->attributedText()->string(), "拼车成功后可返5元");
    // Here the unit is orange along with the number, whereas the coupon line colours the number
    // alone.
    EXPECT_EQ(orangePart(open->descLabel->attributedText()), "5元");
    auto dates = KLRoundTripInfoView::initViewWithNibNamed("KLRoundTripInfoView");
    ASSERT_TRUE(dates);
    dates->setGoDateReturnDate("20160727140000", "20160728180000");
    // The words for today and tomorrow hold only while the current day is that of the go date, so
    // both literals depend on the clock the test runs under.
    EXPECT_EQ(dates->goDateLabel->text(), "今天(周三)14:00");
    EXPECT_EQ(dates->returnDateLabel->text(), "明天(周四)18:00");
}

}  // namespace
}  // namespace bookingtest
