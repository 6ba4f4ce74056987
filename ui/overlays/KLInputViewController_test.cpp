// The input bar on the keyboard: presenting in a screen, following the keyboard, the count
// near the maximum, growing with the text, confirming and leaving with the keyboard.

#include <gtest/gtest.h>

#include "platform/foundation/text/NSString.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "tests/support/PlainNavigation.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLInputViewController.h"
#include "ui/screens/KLBaseController.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace {

// Stands in for the screen: it records each confirmed text and, while accept is true, dismisses
// the bar. The bar holds it weakly, so each test keeps it in a local variable.
class ReplyDelegate : public NSObject, public InputViewDelegate {
public:
    void InputViewFinished(const std::shared_ptr<KLInputViewController>& bar, const std::string& text) override {
        texts.push_back(text);
        if (accept) bar->dismiss();
    }
    std::vector<std::string> texts;
    bool accept = true;
};

class KLInputViewControllerTest : public kelotest::UIDriverTest {
protected:
    // The bar is initialised but its view is not loaded, which leaves each test free to set the
    // placeholder or maximum before presenting.
    void SetUp() override {
        UIDriverTest::SetUp();
        navigation = kelotest::makePlainNavigation();
        host = std::dynamic_pointer_cast<KLBaseController>(navigation->topViewController());
        window->setRootViewController(navigation);
        ui.settle();
        bar = alloc<KLInputViewController>();
        bar->init();
    }
    // Calling view() loads the view if needed, so this is meant for a bar that has been presented.
    CGRect barFrame() const { return bar->view()->frame(); }

    std::shared_ptr<KLBaseNavigationController> navigation;
    std::shared_ptr<KLBaseController> host;
    std::shared_ptr<KLInputViewController> bar;
};

TEST_F(KLInputViewControllerTest, TheBarRidesOnTheKeyboardAndLeavesWithIt) {
    bar->setPlaceHolder("回复 小王");
    auto delegate = alloc<ReplyDelegate>();
    bar->setInputDelegate(delegate);
    bar->presentInController(host);
    EXPECT_EQ(bar->hostController(), host);
    EXPECT_EQ(bar->view()->superview(), navigation->view());
    EXPECT_TRUE(bar->inputTextView()->isFirstResponder());
    // The presentation layer gives the position on screen at this moment, while the view's own
    // frame may already hold the end value of the running animation.
    EXPECT_NEAR(bar->view()->layer()->presentationLayer()->frame().origin.y, 667, 1) << "starts under the bottom edge";
    ui.settle();
    const CGRect keyboard = ui.keyboardFrame();
    EXPECT_EQ(barFrame(), CGRectMake(0, CGRectGetMinY(keyboard) - 45, 375, 45));
    EXPECT_TRUE(shows("回复 小王"));
    EXPECT_EQ(bar->placeholderLabel()->frame(), CGRectMake(15, 15, 375 - 40, 14));
    // The left edge follows from the right margin of 10 and the width of 60: 375 - 70 = 305.
    EXPECT_EQ(bar->sendButton()->frame(), CGRectMake(375 - 70, 5, 60, 35));
    EXPECT_EQ(bar->inputTextView()->frame(), CGRectMake(10, 5, 375 - 90, 35));
    EXPECT_TRUE(bar->inputTextView()->enablesReturnKeyAutomatically());

    type("谢谢你的评价");
    EXPECT_FALSE(shows("回复 小王")) << "the placeholder hides";
    check(ui.screenshot(kelotest::testOutputPath("ui", "input-bar.png")));
    check(ui.tap(bar->sendButton()));
    EXPECT_EQ(delegate->texts, std::vector<std::string>{"谢谢你的评价"});
    // The host is cleared within the tap itself, through the delegate's dismiss, while the view
    // waits for the completion of the keyboard animation.
    EXPECT_EQ(bar->hostController(), nullptr);
    EXPECT_FALSE(bar->inputTextView()->isFirstResponder());
    EXPECT_EQ(bar->view()->superview(), navigation->view()) << "still going down with the keyboard";
    advance(0.25);
    ui.settle();
    EXPECT_EQ(bar->view()->superview(), nullptr);

    // Presented again after it left: empty, the placeholder back.
    bar->presentInController(host);
    ui.settle();
    EXPECT_EQ(bar->inputTextView()->text(), "");
    EXPECT_TRUE(shows("回复 小王"));
}

TEST_F(KLInputViewControllerTest, FocusTakenFromAnotherInputPutsTheBarOnTheKeyboardAtOnce) {
    // The screen's own text box holds the keyboard (adding a tag while writing a review).
    auto box = alloc<UITextView>();
    box->initWithFrame(CGRectMake(15, 100, 345, 100));
    host->contentView()->addSubview(box);
    box->becomeFirstResponder();
    ui.settle();
    const CGRect keyboard = ui.keyboardFrame();
    ASSERT_GT(keyboard.size.height, 0);

    bar->presentInController(host);
    EXPECT_TRUE(bar->inputTextView()->isFirstResponder());
    // Checked before settling, so the position must come from the direct placement in
    // presentInController and not from a later animation.
    EXPECT_EQ(barFrame(), CGRectMake(0, CGRectGetMinY(keyboard) - 45, 375, 45));
    ui.settle();
    EXPECT_EQ(barFrame(), CGRectMake(0, CGRectGetMinY(keyboard) - 45, 375, 45)) << "and stays there";
    type("准时");

    // Its button is reachable on the keyboard; accepted, it leaves with the keyboard.
    auto delegate = alloc<ReplyDelegate>();
    // Setting the delegate after presenting is enough, since confirmed looks it up at the time of
    // the tap.
    bar->setInputDelegate(delegate);
    check(ui.tap(bar->sendButton()));
    EXPECT_EQ(delegate->texts, std::vector<std::string>{"准时"});
    advance(0.25);
    ui.settle();
    EXPECT_EQ(bar->view()->superview(), nullptr);
}

TEST_F(KLInputViewControllerTest, ARefusedTextKeepsTheBarUpAndTheSameHostTwiceDoesNothing) {
    auto delegate = alloc<ReplyDelegate>();
    delegate->accept = false;
    bar->setInputDelegate(delegate);
    bar->presentInController(host);
    ui.settle();
    type("不好");
    // The same host makes the call return before the line that clears the text.
    bar->presentInController(host);
    EXPECT_EQ(bar->inputTextView()->text(), "不好") << "the second present changes nothing";
    check(ui.tap(bar->sendButton()));
    ui.settle();
    EXPECT_EQ(delegate->texts, std::vector<std::string>{"不好"});
    EXPECT_TRUE(bar->inputTextView()->isFirstResponder());
    EXPECT_EQ(bar->view()->superview(), navigation->view());
    EXPECT_EQ(bar->inputTextView()->text(), "不好");

    // Without a delegate, confirming ends the editing, which dismisses.
    bar->setInputDelegate(nullptr);
    // The tap now resigns focus directly; textViewShouldEndEditing then calls dismiss, which
    // clears the host.
    check(ui.tap(bar->sendButton()));
    ui.settle();
    EXPECT_EQ(bar->hostController(), nullptr);
    EXPECT_EQ(bar->view()->superview(), nullptr);
}

TEST_F(KLInputViewControllerTest, TheCountShowsNearTheMaximum) {
    struct Case {
        std::int64_t max;
        std::size_t typed;
        const char* shown;  // nullptr: no count
        bool red;
    };
    // For 800 the count starts above 780. For 10 the threshold is -10, so a single character
    // already shows 9. Zero left is still grey; red starts at -1.
    const Case cases[] = {
        {800, 780, nullptr, false}, {800, 781, "19", false}, {800, 800, "0", false},
        {800, 801, "-1", true},     {10, 1, "9", false},     {10, 12, "-2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.max) + " / " + std::to_string(c.typed));
        auto b = alloc<KLInputViewController>();
        b->init();
        b->setMaxLength(c.max);
        b->presentInController(host);
        ui.settle();
        // One paste brings the text to its full length, and each 'a' counts as one character.
        check(ui.paste(std::string(c.typed, 'a')));
        if (!c.shown) {
            // Both are valid without a count: the label is not made until it is first needed, and
            // it is hidden when the text gets shorter again.
            EXPECT_TRUE(!b->lengthLabel() || b->lengthLabel()->isHidden());
        } else {
            ASSERT_TRUE(b->lengthLabel());
            EXPECT_FALSE(b->lengthLabel()->isHidden());
            EXPECT_EQ(b->lengthLabel()->text(), c.shown);
            EXPECT_GE(b->lengthLabel()->frame().size.height, b->lengthLabel()->font()->lineHeight()) << "the count is cut";
            EXPECT_TRUE(b->lengthLabel()->textColor()->isEqual(
                (c.red ? UIColor::redColor() : KLPalette::textPlaceholder()).get()));
        }
        EXPECT_EQ(NSString::length(b->inputTextView()->text()), c.typed) << "typing is not stopped";
        // Lets this bar and the keyboard leave, so that the next case starts with the keyboard
        // down.
        b->dismiss();
        ui.settle();
    }
}

TEST_F(KLInputViewControllerTest, TheBarGrowsUpwardsWithTheTextAndBack) {
    bar->presentInController(host);
    ui.settle();
    const CGFloat bottom = CGRectGetMaxY(barFrame());
    type("第一行");
    // No settling is needed here: one line fits in 35 points, and with the 10 points of margin the
    // wanted height equals the present 45.
    EXPECT_EQ(barFrame().size.height, 45);
    type("\n第二行");
    ui.settle();
    EXPECT_GT(barFrame().size.height, 45);
    EXPECT_EQ(CGRectGetMaxY(barFrame()), bottom) << "the bottom stays";
    // Twelve lines in all exceed the 100 points allowed for text, so the bar stops at 100 + 10.
    for (int i = 0; i < 10; ++i) type("\n更多");
    ui.settle();
    EXPECT_EQ(barFrame().size.height, 110) << "at most";
    // Removes everything after the first line: 4 characters for the second line with its break,
    // and 10 times 3 for the others, 34 in all.
    check(ui.deleteBackward(34));
    ui.settle();
    EXPECT_EQ(bar->inputTextView()->text(), "第一行");
    EXPECT_EQ(barFrame().size.height, 45);
    EXPECT_EQ(CGRectGetMaxY(barFrame()), bottom);
}

TEST_F(KLInputViewControllerTest, AHostOutsideANavigationControllerGetsNoBar) {
    auto lonely = alloc<KLBaseController>();
    lonely->init();
    bar->presentInController(lonely);
    EXPECT_EQ(bar->hostController(), nullptr);
    // Asks isViewLoaded first, because view() would load the view. Presenting returned before
    // loading it, as the host has no navigation controller.
    EXPECT_FALSE(bar->isViewLoaded() && bar->view()->superview());
}

}  // namespace
