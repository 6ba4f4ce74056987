// Cancelling a taken or paid order with a reason: the reasons by the order's state and their
// day-long store, the choice, the confirmation, the path by type, each outcome, the way back;
// the success page's two ways on and its back arrow.

#include <gtest/gtest.h>

#include "core/model/RideEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "platform/uikit/text/UITextView.h"
#include "platform/uikit/view/CALayer.h"
#include "tests/support/ExpectProblem.h"
#include "trip/KLOrderInfoGKController.h"
#include "trip/riding/CancelReasonEntity.h"
#include "trip/riding/KLCancelInputView.h"
#include "trip/riding/KLCancelReasonCell.h"
#include "trip/riding/KLCancelTripSuccessController.h"
#include "trip/riding/KLCancelTripViewController.h"
#include "ui/KLAlertManager.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/TripTest_test.h"

namespace {

using triptest::kMe;

// Tests address these reasons by row: row 0 is "已联系过了", row 1 "行程有变" and row 2 "车主迟到". Row 3 would
// be the free-text row, which the table does not list.
const Json kReasons = {{"code", 0},
                       {"list",
                        {{{"id", 1}, {"content", "已联系过了"}, {"create_time", "20300101000000"}},
                         {{"id", 2}, {"content", "行程有变"}, {"create_time", "20300101000000"}},
                         {{"id", 3}, {"content", "车主迟到"}, {"create_time", "20300101000000"}}}}};

class CancelTripTest : public triptest::TripTest {
protected:
    // The user is set after the base setup and before a screen opens, because the cancellation
    // request is expected to carry kMe as user_cid. A toast left on screen is hidden so that it
    // cannot cover what a test taps.
    void SetUp() override {
        TripTest::SetUp();
        auto me = alloc<UserInfoEntity>();
        me->cid = kMe;
        GlobalObj::setUserInfoEntity(me);
        KLNotifyView::hide();
    }
    void TearDown() override {
        // A test may end with its dialog still open, and the alert manager is shared, so the
        // dialog is dismissed here to keep it out of the next test.
        if (auto alert = KLAlertManager::defaultManager()->currentAlert()) KLAlertManager::defaultManager()->dismissAlert(alert);
        TripTest::TearDown();
    }
    // A cancellation screen pushed for the ride over an order screen, as the order screen does.
    std::shared_ptr<KLCancelTripViewController> open(const Json& ride) {
        // Together with the root this makes three controllers: root, order screen, cancellation
        // screen. The stack sizes checked below count on it: 3 means the screen stayed, 2 means
        // one step back.
        auto order = alloc<KLBaseController>();
        order->init();
        pushNow(order);
        auto screen = alloc<KLCancelTripViewController>();
        screen->initWithRideInfo(RideEntity::fromDictionary(ride));
        pushNow(screen);
        settleNow();
        return screen;
    }
    // The status is written after the other changes are applied, so the argument wins over a
    // status key inside more.
    static Json taken(const char* status, const Json& more = Json::object()) {
        Json ride = triptest::ride(more);
        ride["status"] = status;
        return ride;
    }
    // Taps the reason's row.
    void choose(const std::shared_ptr<KLCancelTripViewController>& screen, long row) {
        // A toast may lie over the row and take the touch, so it is removed and the interface
        // settled before the cell is looked up.
        KLNotifyView::hide();
        ui.settle();
        auto cell = screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(row, 0));
        ASSERT_TRUE(cell);
        check(ui.tap(UIViewRef(cell)));
        settleNow();
    }
    // Names the row's tick box by comparing its image with the two known ones. The bracketed
    // results match neither name, so a missing cell or another image fails the caller's comparison
    // with a readable text.
    static std::string icon(const std::shared_ptr<KLCancelTripViewController>& screen, long row) {
        auto cell = std::dynamic_pointer_cast<KLCancelReasonCell>(
            screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(row, 0)));
        if (!cell) return "<no cell>";
        for (const char* name : {"b14_checkbox", "b14_checkbox_check"}) {
            if (cell->selectIcon()->image() == UIImage::imageNamed(name)) return name;
        }
        return "<other>";
    }
    static std::shared_ptr<KLAlertView> alert() { return KLAlertManager::defaultManager()->currentAlert(); }
    // The messages shown so far, the newest last. Tests compare the count before and after an
    // action, or read the last entry.
    static std::vector<std::string> toasts() { return KLNotifyViewManager::defaultManager()->shownMessages(); }
    // The dialog slides up before its buttons can be reached.
    void openDialog(const std::shared_ptr<KLCancelTripViewController>& screen) {
        // A toast from the last answer lies over the bar.
        KLNotifyView::hide();
        ui.settle();
        check(ui.tap(UIViewRef(screen->submitButton())));
        advance(0.3);
        ui.settle();
    }
    void submitAndConfirm(const std::shared_ptr<KLCancelTripViewController>& screen) {
        openDialog(screen);
        // A failed ASSERT leaves this helper but not the test that called it, so the checks after
        // the call still run.
        ASSERT_TRUE(alert());
        tap("确认");
        settleNow();
        // The dialog's veil takes touches until it has slid out.
        advance(0.3);
        ui.settle();
    }
};

// The two order states are stored apart: the paid pass still sends its own request although the
// taken pass has just filled its store. The second half then ages the paid list up to the limit.
TEST_F(CancelTripTest, TheScreenListsTheServersReasonsForTheOrdersStateAndStoresThemForADay) {
    answer("getCancelReasonList", kReasons);
    struct Row {
        const char* status;
        const char* type;
    };
    for (const Row& row : {Row{"replied", "2"}, Row{"paid", "1"}}) {
        SCOPED_TRACE(row.status);
        // The log is emptied in each pass, so the one request counted below belongs to the screen
        // just opened.
        net().clearLog();
        auto screen = open(taken(row.status));
        EXPECT_EQ(screen->title(), "选择取消理由");
        // The screen's own kind and the type sent to the server are numbered differently: a
        // replied order has cancelType 0 but asks with type "2", while a paid one uses 1 for both.
        EXPECT_EQ(screen->cancelType(), std::string(row.status) == "paid" ? 1u : 0u);
        auto form = sent("getCancelReasonList");
        ASSERT_EQ(form.size(), 1u);
        EXPECT_EQ(param(form[0], "type"), row.type);
        ASSERT_EQ(screen->reasons().size(), 3u);
        EXPECT_TRUE(shows(KLCancelTripViewController::kRefusalNotice));
        EXPECT_TRUE(shows("已联系过了"));
        EXPECT_TRUE(shows("车主迟到"));
        for (long r = 0; r < 3; ++r) EXPECT_EQ(icon(screen, r), "b14_checkbox");
        // No row is chosen at the start, which selectRow reports as -1, and submitting stays
        // disabled until there is a choice.
        EXPECT_FALSE(screen->submitButton()->isEnabled());
        EXPECT_EQ(screen->selectRow(), -1);
        // The table ends 64 points above the content's bottom, at the content's size on screen.
        const CGRect content = screen->contentView()->bounds();
        EXPECT_EQ(screen->tableView()->frame(), CGRectMake(0, 0, content.size.width, content.size.height - 64));
        EXPECT_EQ(CGRectGetMaxY(screen->contentView()->frame()), CGRectGetMaxY(screen->view()->bounds()));
        nav->popToRootViewControllerAnimated(false);
        settleNow();
    }
    // Stored for a day per kind: a second paid screen just inside the day asks nothing, one at
    // the day's end asks again.
    net().clearLog();
    // The paid list was stored in the loop's second pass. With a day of 86400 seconds, the clock
    // moves 86398 here, still inside the limit, and the 2 seconds added further down bring the age
    // to the full day.
    advance(KLCancelTripViewController::kReasonCacheSeconds - 2);
    auto cached = open(taken("paid"));
    EXPECT_TRUE(sent("getCancelReasonList").empty());
    EXPECT_EQ(cached->reasons().size(), 3u);
    nav->popToRootViewControllerAnimated(false);
    settleNow();
    advance(2);
    open(taken("paid"));
    // The log was cleared before the cached screen opened and that one asked nothing, so the
    // single request comes from this last screen.
    EXPECT_EQ(sent("getCancelReasonList").size(), 1u);
}

TEST_F(CancelTripTest, AReasonListThatCannotBeHadLeavesOnlyTheWayBack) {
    struct Row {
        const char* label;
        // Run inside the loop after the network has been set up anew, so that a row meets its own
        // answer and not the one before.
        std::function<void()> server;
        // Null where the error's wording is not fixed by the test; then just the number of toasts
        // is checked.
        const char* toast;
    };
    const std::vector<Row> rows = {
        {"refused", [] { refuse("getCancelReasonList", 215, "请稍后再试"); }, "请稍后再试"},
        {"no network", [] { net().on("POST", "*getCancelReasonList*").fail(-1009); }, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        net().reset();
        net().install();
        row.server();
        const auto before = toasts().size();
        // The ride id is derived from the toast count so that the rows open different rides: with
        // no toast so far it is 9000, and after the first row's toast 9001.
        auto screen = open(taken("replied", {{"id", 9000 + static_cast<int>(before)}}));
        EXPECT_TRUE(screen->reasons().empty());
        EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 0);
        EXPECT_FALSE(screen->submitButton()->isEnabled());
        // Both rows open a replied order, so the second row's toast also shows that a refused list
        // is not stored: the screen had to ask again.
        ASSERT_EQ(toasts().size(), before + 1);
        if (row.toast) {
            EXPECT_EQ(toasts().back(), row.toast);
        }
        screen->back();
        ui.settle();
        // The root and the order screen remain, so one screen was popped.
        EXPECT_EQ(stack().size(), 2u);
        nav->popToRootViewControllerAnimated(false);
        settleNow();
    }
}

TEST_F(CancelTripTest, ChoosingAReasonTicksItAloneAndEnablesSubmitting) {
    answer("getCancelReasonList", kReasons);
    auto screen = open(taken("replied"));
    choose(screen, 1);
    EXPECT_EQ(screen->selectRow(), 1);
    EXPECT_TRUE(screen->submitButton()->isEnabled());
    EXPECT_EQ(icon(screen, 1), "b14_checkbox_check");
    choose(screen, 2);
    EXPECT_EQ(icon(screen, 1), "b14_checkbox");
    EXPECT_EQ(icon(screen, 2), "b14_checkbox_check");
    // The chosen row again: nothing changes.
    choose(screen, 2);
    EXPECT_EQ(screen->selectRow(), 2);
    EXPECT_EQ(icon(screen, 2), "b14_checkbox_check");
    // Declining the confirmation sends nothing and keeps the choice.
    openDialog(screen);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "提示");
    EXPECT_EQ(alert()->content(), "确认取消订单？");
    tap("取消");
    settleNow();
    // Both cancellation paths contain "cancelBooking", so this covers the ordinary and the
    // intercity request alike.
    EXPECT_TRUE(sent("cancelBooking").empty());
    EXPECT_EQ(screen->selectRow(), 2);
    // The reason is the text of the chosen row, here row 2, and outlives a declined dialog.
    EXPECT_EQ(screen->reason(), "车主迟到");
}

TEST_F(CancelTripTest, TheCancellationGoesByTheOrdersTypeWithItsWholeId) {
    answer("getCancelReasonList", kReasons);
    struct Row {
        std::int64_t type;
        std::int64_t id;
        const char* path;
        const char* sentId;
    };
    // Type 7 goes to the intercity path, while 3 and 21 share the ordinary one. The last id does
    // not fit in 32 signed bits: 3000000123 is above 2147483647 and would wrap to -1294967173.
    const Row rows[] = {
        {7, 8812, "V3/BookingPassenger/cancelBookingInterCityRideOrder", "8812"},
        {3, 8812, "V3/BookingPassenger/cancelBookingRideOrder", "8812"},
        {21, 8812, "V3/BookingPassenger/cancelBookingRideOrder", "8812"},
        // Above 2^31 - 1 the id stays whole: a cut id would cancel another order.
        {3, 3000000123, "V3/BookingPassenger/cancelBookingRideOrder", "3000000123"},
    };
    for (const auto& row : rows) {
        // Both values are traced because three rows share the same id and two share the same type;
        // neither alone tells which row failed.
        SCOPED_TRACE(row.sentId);
        SCOPED_TRACE(row.type);
        net().clearLog();
        // A refusal keeps the cancellation screen in place, so the request can be examined without
        // a pop to the first screen or a success page coming into play.
        refuse("cancelBooking", 215, "订单状态已变化");
        auto screen = open(taken("replied", {{"type", row.type}, {"id", row.id}}));
        choose(screen, 0);
        submitAndConfirm(screen);
        // The path is read from the raw log because sent() hands back the form parameters without
        // the address. The count is asserted before the first entry is used.
        std::vector<std::string> paths;
        for (const auto& r : net().requestLog()) {
            if (r.url.find("cancelBooking") != std::string::npos) paths.push_back(r.url);
        }
        ASSERT_EQ(paths.size(), 1u);
        EXPECT_NE(paths[0].find(row.path), std::string::npos) << paths[0];
        auto form = sent("cancelBooking");
        EXPECT_EQ(param(form[0], "ride_id"), row.sentId);
        EXPECT_EQ(param(form[0], "user_cid"), kMe);
        EXPECT_EQ(param(form[0], "token"), "token-1");
        EXPECT_EQ(param(form[0], "reason"), "已联系过了");
        nav->popToRootViewControllerAnimated(false);
        settleNow();
    }
}

// One screen is refused, then loses the network, then succeeds. The order matters: success removes
// the screen from the stack, so it has to come last. Each answer registered later takes over from
// the earlier one for the same request.
TEST_F(CancelTripTest, EachOutcomeLeadsItsOwnWay) {
    answer("getCancelReasonList", kReasons);
    // Refused: the server's message; the screen and the choice stay, and it may submit again.
    refuse("cancelBooking", 215, "今日取消次数已用完");
    auto screen = open(taken("replied"));
    choose(screen, 0);
    submitAndConfirm(screen);
    EXPECT_EQ(toasts().back(), "今日取消次数已用完");
    EXPECT_EQ(stack().size(), 3u);
    EXPECT_EQ(screen->selectRow(), 0);
    // No network: the error's text.
    net().on("POST", "*cancelBookingRideOrder*").fail(-1009);
    const auto before = toasts().size();
    // The reason need not be chosen again, because neither the refusal nor the network error
    // clears it.
    submitAndConfirm(screen);
    EXPECT_EQ(toasts().size(), before + 1);
    EXPECT_EQ(stack().size(), 3u);
    // A taken order cancelled: "取消成功" on the first screen.
    answer("cancelBooking", Json{{"code", 0}, {"message", "ok"}});
    submitAndConfirm(screen);
    EXPECT_EQ(toasts().back(), "取消成功");
    EXPECT_EQ(stack(), (std::vector<std::string>{"KLBaseController"}));
    // Cancelling a taken order records no usage event. This is checked before the paid case, which
    // does record one and would hide a stray event.
    EXPECT_TRUE(UsageAnalytics::primary()->events().empty());
    // A paid one: the success page with only the first screen under it.
    answer("getUserInfo", Json{{"code", 0}});
    // The id is above the 32-bit range, so that the check of rideID below also shows it reaches
    // the success page uncut.
    auto paid = open(taken("paid", {{"id", 3000000123}}));
    choose(paid, 1);
    // The same steps as for the taken order; the difference in where they lead comes from the
    // ride's status alone.
    submitAndConfirm(paid);
    EXPECT_EQ(stack(), (std::vector<std::string>{"KLBaseController", "KLCancelTripSuccessController"}));
    auto page = top<KLCancelTripSuccessController>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->rideID(), "3000000123");
    const auto events = UsageAnalytics::primary()->events();
    EXPECT_NE(std::find(events.begin(), events.end(), "taxi_passenger_cancel_success3"), events.end());
}

// The same back() is tried in both states: before the cancellation it pops one screen, and after
// an accepted one it goes to the root, since the order screen below would show an order that is
// gone.
TEST_F(CancelTripTest, BackReturnsOneScreenUntilTheOrderIsCancelledThenToTheFirst) {
    answer("getCancelReasonList", kReasons);
    auto screen = open(taken("replied"));
    screen->back();
    ui.settle();
    EXPECT_EQ(stack().size(), 2u);
    // After an accepted cancellation (the pop to the first screen undone by hand): to the first.
    screen = open(taken("replied"));
    answer("cancelBooking", Json{{"code", 0}});
    choose(screen, 0);
    submitAndConfirm(screen);
    auto order = alloc<KLBaseController>();
    order->init();
    // The same screen object is put back over an order screen, so it still knows that its
    // cancellation was accepted. With three controllers on the stack the two ways back differ: one
    // step would leave 2, going to the first leaves 1.
    nav->setViewControllers(std::vector<UIViewControllerRef>{root, order, screen}, false);
    settleNow();
    screen->back();
    ui.settle();
    EXPECT_EQ(stack(), (std::vector<std::string>{"KLBaseController"}));
}

TEST_F(CancelTripTest, TheOtherRowIsPreparedButNeverListed) {
    answer("getCancelReasonList", kReasons);
    auto screen = open(taken("replied"));
    auto table = screen->tableView();
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_FALSE(shows(KLCancelTripViewController::kOtherReason));
    // As prepared: the row after the server's reasons, unticked; choosing it puts the box under
    // the list, and only ten characters or more are sent.
    const NSIndexPath other = NSIndexPath::indexPathForRowInSection(3, 0);
    // The table has three rows and cannot show or tap a fourth, so the cell and the selection are
    // requested by calling the screen's table methods directly.
    auto cell = std::dynamic_pointer_cast<KLCancelReasonCell>(screen->tableViewCellForRowAtIndexPath(table, other));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->resonLabel()->text(), "其他");
    EXPECT_EQ(cell->selectIcon()->image(), UIImage::imageNamed("b14_checkbox"));
    screen->tableViewDidSelectRowAtIndexPath(table, other);
    ASSERT_TRUE(screen->inputBox());
    // The box hangs under the list as the table's footer and is created by choosing this row.
    EXPECT_EQ(table->tableFooterView(), screen->inputBox());
    // Choosing the row is enough to enable the button; the length of the text is checked later, in
    // complete().
    EXPECT_TRUE(screen->submitButton()->isEnabled());
    // Nine characters, one short of the limit. They take 27 bytes in UTF-8, so the limit is
    // counted in characters: by bytes this text would pass.
    screen->inputBox()->textView()->setText("九个字九个字九个字");
    screen->complete();
    EXPECT_EQ(toasts().back(), "请至少输入至少10个字");
    // The length is checked before the confirmation is offered, so a short text ends in the toast.
    EXPECT_FALSE(alert());
    screen->inputBox()->textView()->setText("十个字十个字十个字十");
    screen->complete();
    ASSERT_TRUE(alert());
    // With the other row chosen, the reason comes from the box and not from the row's own text
    // "其他".
    EXPECT_EQ(screen->reason(), "十个字十个字十个字十");
}

// Follows the box through focus, typing, return, emptying and overflow. The steps build on one
// another, as the text and the focus carry over from one to the next.
TEST_F(CancelTripTest, TheFreeTextBoxCountsCutsAndKeepsToOneLine) {
    auto host = alloc<KLBaseController>();
    host->init();
    pushNow(host);
    auto box = KLCancelInputView::inputBox();
    ASSERT_TRUE(box);
    host->contentView()->addSubview(box);
    settleNow();
    EXPECT_EQ(box->backView()->layer()->cornerRadius(), 5);
    EXPECT_EQ(box->backView()->layer()->borderWidth(), 0.5);
    auto text = box->textView();
    // The placeholder goes by focus as well as by content: it hides as soon as the text view takes
    // the focus, even while the text is still empty.
    EXPECT_FALSE(box->holdLabel()->isHidden());
    ASSERT_TRUE(text->becomeFirstResponder());
    EXPECT_TRUE(box->holdLabel()->isHidden());
    type("行程有变");
    // The counter shows characters, not bytes: these four take 12 bytes in UTF-8.
    EXPECT_EQ(box->numLabel()->text(), "4");
    // The return key closes the keyboard and adds no line.
    type("\n");
    EXPECT_FALSE(text->isFirstResponder());
    EXPECT_EQ(text->text(), "行程有变");
    EXPECT_TRUE(box->holdLabel()->isHidden());
    // Emptied and left: the placeholder again.
    text->setText("");
    // Called by hand because the keyboard is already closed, so no end of editing would follow
    // from emptying the text. It restores the placeholder and brings the counter to 0.
    box->textViewDidEndEditing(text);
    EXPECT_FALSE(box->holdLabel()->isHidden());
    EXPECT_EQ(box->numLabel()->text(), "0");
    // Past 40: cut to 40 and the keyboard closes; a composition is left alone until committed.
    ASSERT_TRUE(text->becomeFirstResponder());
    type(std::string(39, 'a'));
    // 39 letters plus two marked ones make 41, one over the limit. While they are marked the text
    // is left as it is, because cutting it would break the input method's composition.
    text->setMarkedText("bb", NSMakeRange(2, 0));
    box->textViewDidChange(text);
    EXPECT_TRUE(text->isFirstResponder());
    text->unmarkText();
    // With the mark gone the same call cuts: 41 characters become 40, so one of the two b's is
    // kept, and the focus is given up.
    box->textViewDidChange(text);
    EXPECT_EQ(text->text(), std::string(39, 'a') + "b");
    EXPECT_FALSE(text->isFirstResponder());
    EXPECT_EQ(box->numLabel()->text(), "40");
}

// Puts the success page straight over the root, without running a cancellation, so that its
// buttons and its back arrow are tested on their own.
class CancelSuccessTest : public triptest::TripTest {
protected:
    void SetUp() override {
        TripTest::SetUp();
        // The wallet comes with the payment module; a plain page stands in where it is absent.
        if (!platform::storyboardExists(KLCancelTripSuccessController::kPurseStoryboard)) {
            ownWallet = true;
            platform::registerStoryboard(KLCancelTripSuccessController::kPurseStoryboard)
                .scene(KLCancelTripSuccessController::kPurseScene, [] {
                    auto wallet = alloc<KLBaseController>();
                    wallet->setTitle("我的钱包");
                    return wallet;
                });
        }
        page = alloc<KLCancelTripSuccessController>();
        page->init();
        page->setRideID("3000000123");
        nav->setViewControllers(std::vector<UIViewControllerRef>{root, page}, false);
        settleNow();
    }
    void TearDown() override {
        if (ownWallet) platform::unregisterStoryboard(KLCancelTripSuccessController::kPurseStoryboard);
        // The fixture gives up its own reference before the base class takes the rest down.
        page.reset();
        TripTest::TearDown();
    }
    bool ownWallet = false;
    std::shared_ptr<KLCancelTripSuccessController> page;
};

// Both buttons replace the success page instead of stacking on it: afterwards the root lies
// directly under the wallet or the order.
TEST_F(CancelSuccessTest, ThePageOffersTheWalletAndTheOrderEachAfterTheFirstScreen) {
    EXPECT_EQ(page->title(), "取消订单");
    EXPECT_TRUE(shows("订单已取消"));
    EXPECT_TRUE(shows("查看钱包"));
    EXPECT_TRUE(shows("查看订单"));
    EXPECT_EQ(page->successView()->checkPause()->layer()->cornerRadius(), 4);
    EXPECT_EQ(page->successView()->frame(), page->contentView()->bounds());
    tap("查看钱包");
    ui.settle();
    ASSERT_EQ(stack().size(), 2u);
    EXPECT_EQ(nav->viewControllers().front(), root);
    EXPECT_EQ(nav->topViewController()->title(), "我的钱包");
    // The order: a new entry for the ride, no role. (What the wallet said in passing has gone.)
    nav->setViewControllers(std::vector<UIViewControllerRef>{root, page}, false);
    advance(3);
    settleNow();
    // The detail request is answered with code 1, which is not success, and the entry screen is
    // what the stack then shows on top.
    answer("getRideOrderDetail", Json{{"code", 1}});
    tap("查看订单");
    ui.settle();
    ASSERT_EQ(stack(), (std::vector<std::string>{"KLBaseController", "KLOrderInfoGKController"}));
    auto entry = top<KLOrderInfoGKController>();
    EXPECT_EQ(entry->rid(), "3000000123");
    // Role 0 means none was given; the driver's tests open the same entry with role 2.
    EXPECT_EQ(entry->role(), 0);
}

// The middle screen makes the two possible ways back distinguishable: a single pop would leave two
// controllers, going home leaves one.
TEST_F(CancelSuccessTest, TheBackArrowLandsOnTheFirstScreenWithoutAnimation) {
    auto middle = alloc<KLBaseController>();
    middle->init();
    nav->setViewControllers(std::vector<UIViewControllerRef>{root, middle, page}, false);
    settleNow();
    page->backToHome();
    // No animation: the first screen is on top at once, before any time passes.
    EXPECT_EQ(stack(), (std::vector<std::string>{"KLBaseController"}));
    EXPECT_EQ(nav->topViewController(), root);
}

}  // namespace
