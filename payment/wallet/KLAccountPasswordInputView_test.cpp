// The six-box password view: text cut to six characters, the redraw rule of setString, where
// `show` puts it by its host's height, and the two buttons' reports.

#include <gtest/gtest.h>

#include "payment/wallet/KLAccountPasswordInputView.h"
#include "platform/uikit/controls/UIButton.h"
#include "tests/support/UIDriverTest.h"

namespace {

// Records the delegate calls in order, so one comparison checks both their content and their
// sequence.
struct InputListener : public NSObject, public KLInputViewDelegate {
    std::vector<std::string> heard;
    void inputViewCancel() override { heard.push_back("cancel"); }
    void inputViewOK(const std::string& text) override { heard.push_back("ok " + text); }
};

class PasswordViewTest : public kelotest::UIDriverTest {};

TEST_F(PasswordViewTest, SixCharactersAndItsButtons) {
    struct Case {
        // The heights 501 and 500 sit on either side of the limit in `show`, which pins the
        // comparison as strictly greater than 500.
        CGFloat hostHeight;
        CGFloat shownY;
    } const cases[] = {{667, 70}, {501, 70}, {500, 20}, {480, 20}};
    for (const Case& c : cases) {
        auto host = alloc<UIView>();
        host->initWithFrame(CGRectMake(0, 0, 375, c.hostHeight));
        window->addSubview(host);
        auto view = KLAccountPasswordInputView::initWithView(host);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->frame().origin, CGPointMake((375 - view->frame().size.width) / 2, 150));
        host->addSubview(view);
        view->show();
        // `show` animates the move, so the frame is compared after the driver has let the
        // interface settle.
        ui.settle();
        EXPECT_DOUBLE_EQ(view->frame().origin.y, c.shownY) << c.hostHeight;
        EXPECT_TRUE(view->field->isFirstResponder());
        // Each case builds its own host and takes it out of the window, so the next one starts
        // without the previous card on screen.
        host->removeFromSuperview();
    }
    auto host = alloc<UIView>();
    host->initWithFrame(window->bounds());
    window->addSubview(host);
    auto view = KLAccountPasswordInputView::initWithView(host);
    host->addSubview(view);
    // The view keeps its delegate weakly; this local variable is what keeps the listener alive
    // until the end of the test.
    auto listener = alloc<InputListener>();
    view->setDelegate(listener);
    view->show();
    check(ui.type("12345678"));
    EXPECT_EQ(view->field->text(), "123456");
    EXPECT_EQ(view->string(), "123456");
    EXPECT_EQ(KLAccountPasswordInputView::dotRect(5), CGRectMake(230, 125, 10, 10));
    EXPECT_EQ(KLAccountPasswordInputView::boxRect(5), CGRectMake(215, 110, 40, 40));
    // setString keeps nothing and redraws only for another length.
    const std::size_t redraws = view->redraws();
    // Six different characters still count as no change, because the comparison is by length
    // against the kept "123456".
    view->setString("abcdef");
    EXPECT_EQ(view->redraws(), redraws);
    view->setString("abc");
    EXPECT_EQ(view->redraws(), redraws + 1);
    EXPECT_EQ(view->string(), "123456");
    auto ok = view->viewWithTag(KLAccountPasswordInputView::kCancelTag + 1);
    auto cancel = view->viewWithTag(KLAccountPasswordInputView::kCancelTag);
    // The handler is called directly with the real buttons, so this checks the tag decision and
    // the reports rather than touch delivery.
    view->btnClick(std::dynamic_pointer_cast<UIButton>(ok));
    view->btnClick(std::dynamic_pointer_cast<UIButton>(cancel));
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"ok 123456", "cancel"}));
    // The focus is lost through the cancel call; the OK call before it does not touch the
    // responder.
    EXPECT_FALSE(view->field->isFirstResponder());
}

}  // namespace
