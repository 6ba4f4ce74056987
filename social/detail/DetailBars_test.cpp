// The detail's bars: the collapsed bar with and without the greeting button, opening and
// closing, the send button kept visible while open, the delegate and callbacks, the simpler
// bar's two layouts, and the title row's colours.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/graphics/UIColor.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/extras/GrowingTextView.h"
#include "platform/uikit/view/UIScreen.h"
#include "social/detail/KLSendMessageView.h"
#include "tests/support/UIKitTest.h"
#include "ui/KLPalette.h"

namespace {

// Counts the presses reported to the delegate and keeps the sender as a raw pointer, which serves
// only for an identity comparison and so does not own the view.
class BarPressWatcher : public NSObject, public KLSendMessageViewDelegate {
public:
    int presses = 0;
    UIView* from = nullptr;
    void messageViewDidPressSendButton(const std::shared_ptr<UIView>& view, const id&) override {
        ++presses;
        from = view.get();
    }
};

class DetailBarsTest : public kelotest::UIKitTest {
protected:
    // Puts the nib-loaded bar into the window, since UIKit gives first-responder status to views
    // in a window and the focus checks need it.
    std::shared_ptr<KLSendMessageView> bar() {
        auto view = KLSendMessageView::loadFromNib();
        EXPECT_TRUE(view);
        view->setFrame(CGRectMake(0, 612, 375, KLSendMessageView::kBarHeight));
        window->addSubview(view);
        return view;
    }
    static bool visible(const std::weak_ptr<UIButton>& button) { return button.lock() && !button.lock()->isHidden(); }
};

TEST_F(DetailBarsTest, CollapsedBarOnOwnAndOthersPosts) {
    auto view = bar();
    EXPECT_TRUE(view->showSendMsgBtn);
    EXPECT_TRUE(view->showContactBtn);
    EXPECT_TRUE(CGColorEqualToColor(view->layer()->borderColor(), KLPalette::textPlaceholder()->CGColor()));
    auto field = view->textField.lock();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->placeholder(), " 发布留言");
    EXPECT_EQ(field->maxNumberOfLines(), 3);

    // Another user's post: message button and the orange greeting button.
    auto send = view->sendBtn();
    EXPECT_TRUE(send->isHidden());
    EXPECT_TRUE(field->isHidden());
    auto message = view->sendMsgBtn.lock();
    auto contact = view->contactBtn.lock();
    EXPECT_FALSE(message->isHidden());
    EXPECT_FALSE(contact->isHidden());
    EXPECT_EQ(contact->titleForState(UIControlStateNormal), "打招呼");
    EXPECT_TRUE(contact->backgroundColor()->isEqual(KLPalette::accent().get()));
    // Kept as the reference for the own-post layout: there the button must keep this origin and
    // height, and only its width may change.
    const CGRect narrow = message->frame();

    // My own post: no greeting button, the message button across the bar with equal margins.
    view->showContactBtn = false;
    // The result is dropped: the call is made so that the bar applies the changed flag before the
    // frames are read.
    view->sendBtn();
    EXPECT_TRUE(contact->isHidden());
    const CGRect wide = message->frame();
    EXPECT_EQ(wide.origin, narrow.origin);
    EXPECT_EQ(wide.size.height, narrow.size.height);
    // The right edge must lie as far from the screen's right side as the left edge from its left.
    // With x at 15 on a 375-wide screen, the edge would be at 360.
    EXPECT_DOUBLE_EQ(wide.origin.x + wide.size.width, UIScreen::mainScreen()->bounds().size.width - wide.origin.x);
}

TEST_F(DetailBarsTest, OpeningClosingAndTheSendButton) {
    auto view = bar();
    int sends = 0, contacts = 0, pops = 0;
    view->sendBtnTouched = [&] { ++sends; };
    view->contactBtnTouched = [&] { ++contacts; };
    view->popBtnTouched = [&] { ++pops; };
    view->layoutIfNeeded();
    // Each press must reach its own callback: the message button popBtnTouched, the greeting
    // button contactBtnTouched.
    view->sendMsgBtn.lock()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    view->contactBtn.lock()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(pops, 1);
    EXPECT_EQ(contacts, 1);

    view->popKeyBoard();
    // In the open mode showSendMsgBtn is false: the field and the send button show, and the two
    // collapsed buttons are hidden.
    EXPECT_FALSE(view->showSendMsgBtn);
    EXPECT_FALSE(view->textField.lock()->isHidden());
    EXPECT_FALSE(view->sendBtn()->isHidden());
    EXPECT_TRUE(view->sendMsgBtn.lock()->isHidden());
    EXPECT_TRUE(view->contactBtn.lock()->isHidden());
    // sendBtn() has been called several times by now. If each call added another target, this
    // single press would be counted more than once.
    view->sendBtn()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(sends, 1) << "one target however often the mode is applied";

    // Text or not, the open bar keeps its send button.
    view->setTextInput("我也想去");
    EXPECT_TRUE(view->hasInputText());
    view->readyToSendMessage();
    EXPECT_FALSE(view->sendBtn()->isHidden());
    view->clearText();
    EXPECT_FALSE(view->hasInputText());
    EXPECT_FALSE(view->sendBtn()->isHidden());

    // A text change opens a collapsed bar.
    view->hideKeyBoard();
    EXPECT_TRUE(view->sendBtn()->isHidden());
    // The text was cleared above, so it is this call, and not text in the field, that has to open
    // the bar.
    view->readyToSendMessage();
    EXPECT_FALSE(view->showSendMsgBtn);
    EXPECT_FALSE(view->sendBtn()->isHidden());

    // Focus: resigning without it changes nothing.
    EXPECT_FALSE(view->isInputFirstResponder());
    view->resignInputFirstResponder();
    EXPECT_FALSE(view->isInputFirstResponder());
    // Focus goes straight to the inner field; the bar must report it as its own and be able to
    // give it up.
    view->textField.lock()->becomeFirstResponder();
    EXPECT_TRUE(view->isInputFirstResponder());
    view->resignInputFirstResponder();
    EXPECT_FALSE(view->isInputFirstResponder());

    // The local pointer keeps the watcher alive through the press, whether or not the bar owns its
    // delegate.
    auto watcher = alloc<BarPressWatcher>();
    view->delegate = watcher;
    // Calls the handler with no sender, which shows that the delegate is given the bar itself and
    // not the button that was pressed.
    view->sendBtnPressed(nullptr);
    EXPECT_EQ(watcher->presses, 1);
    EXPECT_EQ(watcher->from, view.get());
}

TEST_F(DetailBarsTest, PostMessageViewLayouts) {
    auto view = addView<KLPostMessageView>(CGRectMake(0, 600, 375, 55));
    EXPECT_TRUE(view->backgroundColor()->isEqual(KLPalette::pageBackground().get()));
    EXPECT_EQ(view->textField->placeholder(), " 发布留言");
    view->layoutIfNeeded();
    // Without the button the field takes the whole width: 375 less 15 on each side is 345. A
    // height of 40 in 55 leaves 7.5 above and below.
    EXPECT_EQ(view->textField->frame(), CGRectMake(15, 7.5, 345, 40));
    view->showSendBtn = true;
    // layoutIfNeeded does nothing while no layout is pending, so the view is marked first for the
    // new flag to take effect.
    view->setNeedsLayout();
    view->layoutIfNeeded();
    // The button ends at 235 + 125 = 360, which is 15 from the right side. The field ends at 15 +
    // 205 = 220, which leaves 15 between the two.
    EXPECT_EQ(view->sendBtn()->frame(), CGRectMake(235, 7.5, 125, 40));
    EXPECT_EQ(view->textField->frame(), CGRectMake(15, 7.5, 205, 40));
    EXPECT_EQ(view->sendBtn()->titleForState(UIControlStateNormal), "打招呼");
    int sends = 0;
    view->sendBtnTouched = [&] { ++sends; };
    view->sendBtn()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(sends, 1);
    view->clearText();
    EXPECT_FALSE(view->sendBtn()->isHidden());
}

TEST_F(DetailBarsTest, ShowMoreCellColours) {
    struct Case {
        long flag;
        UIColorRef colour;
    };
    // Flag 2 is there to show that the colour turns on exactly 1 and not on a non-zero value in
    // general.
    const Case cases[] = {{1, KLPalette::textSecondary()}, {0, KLPalette::textPlaceholder()}, {2, KLPalette::textPlaceholder()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        // A new cell for each case, so that a colour set by an earlier case cannot make a later
        // one pass.
        auto cell = loadLastNibObject<KLShowMoreCell>(KLShowMoreCell::kNibName);
        ASSERT_TRUE(cell);
        cell->configCellWithLeftTitleAndRightContentAndRightClourFlag("大家也想去", "查看更多", c.flag);
        EXPECT_EQ(cell->leftLabel.lock()->text(), "大家也想去");
        EXPECT_EQ(cell->rightLabel.lock()->text(), "查看更多");
        EXPECT_EQ(cell->rightLabel.lock()->numberOfLines(), 1);
        EXPECT_TRUE(cell->rightLabel.lock()->textColor()->isEqual(c.colour.get()));
    }
}

}  // namespace
