/*
 * Moves the post detail's bottom bar and the table's bottom inset as one, so that the last reply
 * can be scrolled clear of the bar. The screen is passed into each call and is not kept here; the
 * one piece of state is the saved inset, which must be stored through keepInset before a keyboard
 * event, as the bottom value is written over a copy of it. The keyboard handlers compute the bar's
 * target first, then animate bar, inset and scroll together, while a growing text field shifts the
 * current frame without animation.
 */
#include "social/detail/PostDetailBar.h"

#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/extras/GrowingTextView.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/text/KeyboardController.h"
#include "platform/uikit/view/NSValue.h"
#include "platform/uikit/view/UIScreen.h"
#include "social/detail/KLPostDetailController.h"
#include "social/detail/KLSendMessageView.h"
#include "ui/KLPalette.h"

namespace {

constexpr CGFloat kDetailInCallStatusBar = 40;

}  // namespace

// The height is matched exactly: 40 gives 20, and another height, such as the usual 20, gives 0.
CGFloat PostDetailBar::statusBarExtra() {
    return UIApplication::sharedApplication()->statusBarFrame().size.height == kDetailInCallStatusBar ? 20 : 0;
}

std::shared_ptr<KLSendMessageView> PostDetailBar::build(const Screen& screen) {
    constexpr CGFloat barHeight = KLPostDetailController::kBarHeight;
    auto root = screen->view();
    auto bar = KLSendMessageView::loadFromNib();
    bar->setFrame(CGRectMake(0, root->bounds().size.height - barHeight, screen->tableView()->frame().size.width, barHeight));
    bar->delegate = screen;
    if (auto field = bar->textField.lock()) field->setDelegate(screen);
    bar->showSendMsgBtn = true;
    auto line = alloc<UIView>();
    line->initWithFrame(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, 1));
    line->setBackgroundColor(KLPalette::rgb(216, 216, 216));
    bar->addSubview(line);
    if (screen->isMyPost()) {
        bar->showContactBtn = false;
    } else {
        bar->showContactBtn = true;
        // Copied once, at build, so the screen must already know about the friendship when the bar
        // is made.
        bar->isMyFriend = screen->isMyFriend();
    }
    // The bar sits in the screen's own view, so a strong pointer in these closures would let the
    // screen keep itself alive. A tap after the screen is gone does nothing.
    std::weak_ptr<KLPostDetailController> weak = screen;
    bar->contactBtnTouched = [weak] {
        if (auto shown = weak.lock()) shown->contactFriend();
    };
    bar->sendBtnTouched = [weak] {
        if (auto shown = weak.lock()) shown->replyPostRequest();
    };
    bar->popBtnTouched = [weak] {
        if (auto shown = weak.lock()) shown->popKeyboard();
    };
    bar->setNeedsLayout();
    root->addSubview(bar);
    return bar;
}

void PostDetailBar::setTableBottomInset(const Screen& screen, CGFloat bottom) const {
    // Starting from the saved inset keeps its top, left and right and replaces the bottom, so
    // repeated keyboard events do not add up.
    UIEdgeInsets inset = savedInset_;
    inset.bottom = bottom;
    screen->tableView()->setContentInset(inset);
}

void PostDetailBar::keyboardWillShow(const Screen& screen, const std::shared_ptr<NSNotification>& notification) {
    auto bar = screen->messageView();
    if (!bar || !notification) return;
    const ValueDictionary& info = notification->userInfo();
    auto end = info[UIKeyboardFrameEndUserInfoKey].object<NSValue>();
    auto view = screen->view();
    // The end frame comes in window coordinates and is converted to the view's, since the bar is
    // placed in the view. Without a frame the keyboard counts as 0 high.
    const CGRect keyboard = end ? view->convertRectFromView(end->CGRectValue(), static_cast<const UIView*>(nullptr)) : CGRectZero;
    const double duration = info[UIKeyboardAnimationDurationUserInfoKey].doubleValue();
    const CGFloat height = view->bounds().size.height;
    const CGFloat barHeight = bar->frame().size.height;
    // In a view 667 high, with a bar of 55 and a keyboard of 258, y is 354 and the bottom inset
    // below becomes 667 − 354 − 55 − 210 = 48. With the extra 20 they are 334 and 68.
    const CGFloat y = height - barHeight - keyboard.size.height - statusBarExtra();
    auto me = self<PostDetailBar>();
    UIView::animateWithDuration(duration, [bar, screen, me, y, height] {
        CGRect frame = bar->frame();
        frame.origin.y = y;
        bar->setFrame(frame);
        me->setTableBottomInset(screen, height - y - KLPostDetailController::kBarHeight - 210);
        // Scrolling comes after the new inset, so it works with the room just made.
        screen->scrollToBottom();
    });
    bar->popKeyBoard();
}

void PostDetailBar::keyboardWillHide(const Screen& screen, const std::shared_ptr<NSNotification>& notification) {
    auto bar = screen->messageView();
    if (!bar) return;
    // Text not sent is dropped.
    bar->clearText();
    if (auto field = bar->textField.lock()) field->setPlaceholder("发布留言");
    // A null notification is accepted here, unlike in keyboardWillShow: the bar still returns,
    // with a duration of 0.
    const double duration = notification ? notification->userInfo()[UIKeyboardAnimationDurationUserInfoKey].doubleValue() : 0;
    const CGFloat height = screen->view()->bounds().size.height;
    // Read after the text is cleared, so that a height change brought by clearing is counted. A
    // bar of 55 leaves a bottom inset of 210.
    const CGFloat barHeight = bar->frame().size.height;
    auto me = self<PostDetailBar>();
    const CGFloat extra = statusBarExtra();
    UIView::animateWithDuration(duration, [bar, screen, me, height, barHeight, extra] {
        screen->scrollToBottom();
        CGRect frame = bar->frame();
        frame.origin.y = height - barHeight - extra;
        bar->setFrame(frame);
        me->setTableBottomInset(screen, barHeight + 155);
    });
    bar->hideKeyBoard();
}

void PostDetailBar::textWillChangeHeight(const Screen& screen, const std::shared_ptr<GrowingTextView>& view, CGFloat oldHeight,
                                         CGFloat newHeight) {
    const auto& bar = screen->messageView();
    if (!bar) return;
    // Negative when the field grows: from 35 to 50 it is −15, so the bar's top rises by 15, its
    // height gains 15 and its bottom edge stays put. The inset grows by the same 15.
    const CGFloat delta = oldHeight - newHeight;
    CGRect frame = bar->frame();
    frame.origin.y += delta;
    frame.size.height -= delta;
    bar->setFrame(frame);
    auto table = screen->tableView();
    if (view && view->hasText()) {
        UIEdgeInsets inset = table->contentInset();
        inset.bottom -= delta;
        table->setContentInset(inset);
    } else {
        // With no text the inset is set afresh to the space below the bar instead of being
        // adjusted: 667 − 354 − 55 = 258.
        setTableBottomInset(screen, screen->view()->bounds().size.height - frame.origin.y - frame.size.height);
    }
    screen->scrollToBottom();
}
