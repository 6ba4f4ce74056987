// The dialog: its width rules and default title, one dialog and one veil at a time, replacement
// without the delegate, waiting for the keyboard, the slide out on the clock, extra buttons,
// and a delegate that shows a new dialog from its callback.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/text/KeyboardController.h"
#include "platform/uikit/text/UITextField.h"
#include "tests/support/TestBundle.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLAlertManager.h"
#include "ui/KLAlertView.h"

namespace {

// Keeps each delegate call with its dialog and button index. The optional hook runs after the call
// is stored, so a hook that shows another dialog already finds the closing one on record. The
// stored pointers also keep the dialogs alive for later checks.
class AlertRecorder : public KLAlertDelegate {
public:
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override {
        calls.emplace_back(alert, index);
        if (then) then(alert, index);
    }
    std::vector<std::pair<std::shared_ptr<KLAlertView>, long>> calls;
    std::function<void(const std::shared_ptr<KLAlertView>&, long)> then;
};

// Gives each test its own recorder and builds dialogs that report to it. Time moves only when a
// test calls advance() or settles the driver, which is why the checks can look into the middle of
// a slide.
class AlertViewTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        window->setBackgroundColor(UIColor::whiteColor());
        recorder = std::make_shared<AlertRecorder>();
    }
    // Only prepares the dialog, so a test can still change it before show() or initViews().
    // Passing nullopt leaves it without a body, which is different from leaving the argument out.
    std::shared_ptr<KLAlertView> alert(const std::optional<std::string>& content = std::string("确定要取消订单吗？")) {
        auto view = alloc<KLAlertView>();
        view->init();
        view->setContent(content);
        view->setAlertDelegate(recorder);
        return view;
    }
    static std::shared_ptr<KLAlertManager> manager() { return KLAlertManager::defaultManager(); }
    // The veils in the window.
    std::size_t veils() const {
        // A veil is recognised by its content: a window subview whose single child is a dialog.
        // Each match adds 1, so a veil that held two dialogs would not be counted.
        std::size_t n = 0;
        for (const auto& view : window->subviews()) n += view->subviews().size() == 1 && std::dynamic_pointer_cast<KLAlertView>(view->subviews()[0]) != nullptr;
        return n;
    }
    std::shared_ptr<AlertRecorder> recorder;
};

TEST_F(AlertViewTest, ItSlidesUpOverTheVeilAndConfirmSlidesItOut) {
    auto dialog = alert();
    dialog->show();
    EXPECT_TRUE(dialog->isVisible());
    // Held here because the manager lets go of its host at the end of the slide, while the test
    // still has to ask the view for its superview.
    auto host = manager()->hostView();
    ASSERT_TRUE(host);
    EXPECT_EQ(host->superview(), window);
    EXPECT_EQ(host->frame(), window->bounds());
    EXPECT_EQ(dialog->frame().size.width, 300) << "80 % of 375";
    // The middle of a window of 375 by 667.
    EXPECT_EQ(dialog->center(), CGPointMake(187.5, 333.5));
    EXPECT_EQ(dialog->titleLabel()->text(), "提示") << "a plain body gets the default title";
    advance(0.25);
    ui.settle();
    EXPECT_TRUE(host->backgroundColor()->isEqual(UIColor::colorWithWhite(0.1, 0.4).get()));
    EXPECT_EQ(dialog->alpha(), 1);
    check(ui.screenshot(kelotest::testOutputPath("ui", "alert-view.png")));

    // The veil takes the touches outside the dialog and does nothing with them.
    ui.tap(CGPointMake(10, 10));
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_TRUE(manager()->hostView());

    // The confirm button reports index 1; the cancel button reports 0, as OneButtonReportsZero
    // shows.
    tap("确认");
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_EQ(recorder->calls[0].first, dialog);
    EXPECT_EQ(recorder->calls[0].second, 1);
    // Visibility ends with the tap, not with the animation: the veil is still in the window at
    // this point.
    EXPECT_FALSE(dialog->isVisible());
    // The two steps close in on a slide of 0.25 seconds: at 0.24 the veil must still be there, at
    // 0.26 it must be gone.
    advance(0.24);
    EXPECT_EQ(host->superview(), window) << "still sliding out";
    // The presentation layer carries the transform as it is at this moment of the animation, so it
    // shows how far the dialog has moved down.
    EXPECT_GT(dialog->layer()->presentationLayer()->affineTransform().ty, 500);
    advance(0.02);
    EXPECT_FALSE(host->superview());
    EXPECT_FALSE(manager()->currentAlert());
    EXPECT_FALSE(manager()->hostView());
}

TEST_F(AlertViewTest, WidthRules) {
    // Long enough to wrap, and used both as a body and as a title to push the width past its
    // minimum.
    const std::string longText = "这是一段很长的提示文字，说明为什么这个订单现在不能取消，请联系客服或者稍后再试一次。";
    // The body's fitting width when wrapped at 230, as the measuring API gives it.
    auto measure = alloc<UILabel>();
    measure->init();
    measure->setNumberOfLines(0);
    measure->setFont(UIFont::systemFontOfSize(15));
    measure->setText(longText);
    const CGFloat bodyWidth = measure->sizeThatFits(CGSizeMake(230, 1e6)).width;
    ASSERT_GT(bodyWidth, 220) << "the text fills the lines";
    struct Case {
        const char* name;
        double screen;
        std::function<void(KLAlertView&)> fill;
        CGFloat width;
    };
    auto wide = [](CGFloat width) {
        auto view = alloc<UIView>();
        view->initWithFrame(CGRectMake(0, 0, width, 40));
        return view;
    };
    // The width is at least 80 % of the screen, 256 on 320 and 300 on 375, and grows for wider
    // content. A long body adds 20 on each side: more than 220 + 40 beats 256 on the narrow
    // screen, but at most 230 + 40 stays under 300 on the wide one. The long title gives 230 + 30
    // = 260. A custom view or title image counts with its own width, so 350 and 330 win over 300,
    // and 100 does not.
    const Case cases[] = {
        {"a long body on 320", 320, [&](KLAlertView& a) { a.setContent(longText); }, bodyWidth + 40},
        {"a short body on 320", 320, [](KLAlertView& a) { a.setContent("好"); }, 256},
        {"a long body on 375", 375, [&](KLAlertView& a) { a.setContent(longText); }, 300},
        {"a long title on 320", 320, [&](KLAlertView& a) { a.setTitle(longText); }, 260},
        {"a wide custom view", 375, [&](KLAlertView& a) { a.setCustomContentView(wide(350)); }, 350},
        {"a narrow custom view", 375, [&](KLAlertView& a) { a.setCustomContentView(wide(100)); }, 300},
        {"a wide title image", 375, [](KLAlertView& a) { a.setTitleImageName("wide_banner"); }, 330},
    };
    // Declared outside the loop so that the image can be found by its name for as long as the
    // cases run.
    kelotest::TestBundle bundle;
    bundle.addImage("wide_banner", kelotest::filledImage(CGSizeMake(330, 60), UIColor::orangeColor()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::settings().screenWidth = c.screen;
        auto dialog = alloc<KLAlertView>();
        // Built without the alert() helper, whose default body would take part in the width.
        dialog->init();
        c.fill(*dialog);
        // Builds and sizes the views without showing them, so neither the manager nor the window
        // is involved.
        dialog->initViews();
        EXPECT_EQ(dialog->frame().size.width, c.width);
    }
}

TEST_F(AlertViewTest, TitlesImagesAndBodies) {
    // Only content: the title "提示" at (15, 15), the body centred 20 inside below it.
    auto plain = alert("好");
    plain->initViews();
    const CGFloat w = plain->frame().size.width;
    // The title's line fits whole: at least 20 high, as tall as its glyphs need.
    const CGFloat titleHeight =
        std::max<CGFloat>(20, std::ceil(plain->titleLabel()->sizeThatFits(CGSizeMake(230, 1e6)).height));
    EXPECT_EQ(plain->titleLabel()->frame(), CGRectMake(15, 15, w - 30, titleHeight));
    // The title starts at 15 and leaves 20 below it: a title 20 high puts the body at 55.
    const CGFloat bodyTop = 15 + titleHeight + 20;
    // The title's face: the bold one, at 18 points.
    EXPECT_EQ(plain->titleLabel()->font()->pointSize(), 18);
    EXPECT_TRUE(plain->titleLabel()->font()->symbolicTraits() & UIFontDescriptorTraitBold);
    const CGSize fit = plain->contentLabel()->sizeThatFits(CGSizeMake(w - 40, 1e6));
    EXPECT_EQ(plain->contentLabel()->frame(), CGRectMake((w - fit.width) / 2, bodyTop, w - 40, fit.height + 15));
    // The body's label is 15 taller than its text and another 15 follows. With the body at 55 and
    // a text 18 high, the buttons start at 103 and the dialog is 148 high.
    const CGFloat buttons = bodyTop + fit.height + 15 + 15;
    // The two buttons meet in the middle and leave 4 free at the outer edges.
    EXPECT_EQ(plain->cancelButton()->frame(), CGRectMake(4, buttons, w / 2 - 4, 45));
    EXPECT_EQ(plain->confirmButton()->frame(), CGRectMake(w / 2, buttons, w / 2 - 4, 45));
    EXPECT_EQ(plain->frame().size.height, buttons + 45);
    EXPECT_EQ(plain->cancelButton()->titleForState(UIControlStateNormal), "取消");
    EXPECT_EQ(plain->confirmButton()->titleForState(UIControlStateNormal), "确认");
    // The separator lines are checked only after a layout pass, so the frame is set and the layout
    // forced first.
    plain->setFrame(CGRectMake(0, 0, w, buttons + 45));
    plain->layoutIfNeeded();
    EXPECT_EQ(plain->horizontalLine()->frame(), CGRectMake(0, buttons - 0.5, w, 0.5));
    const CGRect vertical = plain->verticalLine()->frame();
    EXPECT_NEAR(CGRectGetMidX(vertical), w / 2, 0.25) << "centred, on the pixel grid";
    EXPECT_EQ(vertical.origin.y, buttons);
    EXPECT_EQ(vertical.size.height, 45);

    // An image and content: the image, no title.
    auto pictured = alert("已成功支付");
    pictured->setTitleImageName("icon_all_reddot");
    pictured->initViews();
    EXPECT_FALSE(pictured->titleLabel());
    ASSERT_TRUE(pictured->titleImageView());
    EXPECT_EQ(pictured->titleImageView()->frame().origin.y, 20);
    EXPECT_EQ(pictured->contentLabel()->frame().origin.y, 20 + 8 + 15);

    // Title and image: the image goes under the title.
    auto both = alert(std::nullopt);
    both->setTitle("恭喜");
    both->setTitleImageName("icon_all_reddot");
    both->initViews();
    // Under a title the image takes the place that the body has in a dialog without an image.
    EXPECT_EQ(both->titleImageView()->frame().origin.y, bodyTop);

    // A custom view and no title: no title.
    auto custom = alert(std::nullopt);
    auto body = alloc<UIView>();
    body->initWithFrame(CGRectMake(0, 0, 200, 80));
    custom->setCustomContentView(body);
    custom->initViews();
    EXPECT_FALSE(custom->titleLabel());
    // The dialog is 300 wide, so a view of 200 is centred at (300 - 200) / 2 = 50. Without a title
    // it starts 20 from the top.
    EXPECT_EQ(body->frame(), CGRectMake(50, 20, 200, 80));

    // Nothing at all: only the buttons.
    auto empty = alert(std::nullopt);
    empty->initViews();
    EXPECT_FALSE(empty->titleLabel());
    EXPECT_FALSE(empty->contentLabel());
    EXPECT_EQ(empty->frame().size.height, 20 + 45);
}

// With the confirm button hidden, the cancel button takes the whole row except 4 on each side, and
// the line between the two buttons goes as well.
TEST_F(AlertViewTest, OneButtonReportsZero) {
    auto dialog = alert();
    dialog->setCancelText("去支付");
    dialog->setHideConfirm(true);
    dialog->show();
    const CGFloat w = dialog->frame().size.width;
    EXPECT_EQ(dialog->cancelButton()->frame().size.width, w - 8);
    EXPECT_TRUE(dialog->confirmButton()->isHidden());
    EXPECT_TRUE(dialog->verticalLine()->isHidden());
    // Lets the slide in finish, so that the tap meets the button at its final place.
    ui.settle();
    tap("去支付");
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_EQ(recorder->calls[0].second, 0);
    ui.settle();
    EXPECT_FALSE(dialog->superview()) << "slid out and gone";
}

// Extra buttons are stacked 45 apart above the cancel button and hide the confirm button without
// being asked to. A tap on one runs its action and closes the dialog, but the delegate hears
// nothing.
TEST_F(AlertViewTest, ExtraButtonsRunTheirActionsAndTellNoDelegate) {
    auto dialog = alert();
    std::vector<std::string> ran;
    auto first = alloc<KLAlertAction>();
    first->initWithTitleAndAction("分享到微信", [&](const std::shared_ptr<KLAlertAction>& a) { ran.push_back(a->title()); });
    auto second = alloc<KLAlertAction>();
    // An action without a handler is accepted and still gets its button.
    second->initWithTitleAndAction("分享到微博", nullptr);
    dialog->setDismissActions({first, second});
    dialog->show();
    EXPECT_TRUE(dialog->hideConfirm());
    ASSERT_EQ(dialog->dismissButtons().size(), 2u);
    EXPECT_EQ(dialog->dismissButtons()[0]->frame().origin.y + 45, dialog->dismissButtons()[1]->frame().origin.y);
    EXPECT_EQ(dialog->cancelButton()->frame().origin.y, dialog->dismissButtons()[1]->frame().origin.y + 45);
    ui.settle();
    tap("分享到微信");
    EXPECT_EQ(ran, std::vector<std::string>{"分享到微信"});
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_FALSE(dialog->isVisible());
    ui.settle();
    EXPECT_FALSE(dialog->superview()) << "slid out and gone";
}

// The clock does not move between the two show() calls and the checks, so the first dialog must go
// without a slide. Its visible flag stays set, so that flag alone does not tell whether a dialog
// is on screen.
TEST_F(AlertViewTest, ANewDialogReplacesTheOneOnScreenWithoutItsDelegate) {
    auto first = alert();
    first->show();
    auto second = alert("换一个");
    second->show();
    EXPECT_FALSE(first->superview()) << "taken away at once";
    EXPECT_EQ(manager()->currentAlert(), second);
    EXPECT_EQ(veils(), 1u);
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_TRUE(first->isVisible()) << "not cleared by a replacement";

    second->show();  // twice: one dialog, one veil
    EXPECT_EQ(veils(), 1u);
}

TEST_F(AlertViewTest, ADialogShownDuringTheSlideOutStays) {
    auto first = alert();
    first->show();
    advance(0.25);
    first->confirm();
    // The second dialog comes 0.1 seconds into the first one's slide out. The next 0.3 seconds
    // carry the clock past the 0.25 at which that slide would end, and its clean-up must not take
    // away the new dialog or its veil.
    advance(0.1);
    auto second = alert("第二个");
    second->show();
    advance(0.3);
    ui.settle();
    EXPECT_EQ(manager()->currentAlert(), second);
    ASSERT_TRUE(manager()->hostView());
    EXPECT_EQ(manager()->hostView()->superview(), window);
    EXPECT_EQ(second->superview(), manager()->hostView());
    EXPECT_TRUE(shows("第二个"));
}

TEST_F(AlertViewTest, ADelegateThatShowsANewDialogFromItsCallback) {
    auto first = alert();
    std::shared_ptr<KLAlertView> next;
    recorder->then = [&](const std::shared_ptr<KLAlertView>& closed, long) {
        // Only the first dialog opens another; without this check, closing the next one would open
        // one more.
        if (closed != first) return;
        next = alert("接着来");
        next->show();
    };
    first->show();
    ui.settle();
    tap("确认");
    ASSERT_TRUE(next);
    EXPECT_EQ(manager()->currentAlert(), next);
    // The new dialog takes the place of the closing one at once, before the clock moves.
    EXPECT_FALSE(first->superview());
    // Goes past the end of the first slide out, so that a late clean-up would show as a missing
    // dialog or veil.
    advance(0.3);
    ui.settle();
    EXPECT_TRUE(shows("接着来"));
    EXPECT_EQ(veils(), 1u);
}

TEST_F(AlertViewTest, ADialogWaitsForTheKeyboardToStartHiding) {
    // A keyboard up for something that is not ending: the dialog waits.
    NSNotificationCenter::defaultCenter()->postNotificationName(UIKeyboardDidShowNotification, nullptr);
    EXPECT_TRUE(manager()->hasKeyboard());
    auto dialog = alert();
    dialog->show();
    // The waiting dialog is already the manager's current one, although it has no veil and no
    // superview yet.
    EXPECT_EQ(manager()->currentAlert(), dialog);
    EXPECT_FALSE(manager()->hostView()) << "waiting";
    EXPECT_FALSE(dialog->superview());
    // The announcement that the keyboard will hide is enough: the dialog comes up during this
    // call, without any time passing.
    NSNotificationCenter::defaultCenter()->postNotificationName(UIKeyboardWillHideNotification, nullptr);
    EXPECT_FALSE(manager()->hasKeyboard());
    ASSERT_TRUE(manager()->hostView());
    EXPECT_EQ(dialog->superview(), manager()->hostView());
}

// Here the keyboard belongs to a field that can stop editing. show() ends the editing, that starts
// the hiding, and the hiding lets the dialog up, all before the clock moves again.
TEST_F(AlertViewTest, ShowingWhileATextFieldEditsEndsTheEditing) {
    auto field = addView<UITextField>(CGRectMake(20, 100, 300, 40));
    check(ui.tap(UIViewRef(field)));
    // Time for the keyboard to come up, so that the manager knows about it before the dialog is
    // shown.
    advance(0.3);
    ASSERT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(manager()->hasKeyboard());
    auto dialog = alert();
    dialog->show();
    EXPECT_FALSE(field->isFirstResponder()) << "editing ended";
    EXPECT_FALSE(manager()->hasKeyboard()) << "the keyboard started to hide";
    ASSERT_TRUE(manager()->hostView()) << "so the dialog comes up";
    ui.settle();
    EXPECT_TRUE(shows("确定要取消订单吗？"));
    EXPECT_TRUE(CGRectIsNull(ui.keyboardFrame()));
}

}  // namespace
