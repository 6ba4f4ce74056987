/*
 * Places the chat's input bar and moves it when the keyboard, the emoji panel or a growing text
 * changes the room it has. A move goes in step with the table's bottom inset and ends with the
 * list scrolled to its end. The keyboard and the emoji panel replace each other: keyboardWillShow
 * removes the panel, and showEmoji sends the keyboard away, leaving otherPanelShown_ as a one-time
 * message for keyboardWillHide. The inset's other sides come from tableInset_, so the screen has
 * to set it before the first move.
 */
#include "chat/screen/ChatInputPanels.h"

#include "chat/screen/KLChatInputToolbar.h"
#include "chat/screen/SPrivateChatViewController.h"
#include "chat/screen/ZBEmojiView.h"
#include "core/api/SystemUtil.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/text/KeyboardController.h"
#include "platform/uikit/view/NSValue.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/overlays/KLPopoverView.h"

namespace {

// Taken off the distance from the bar's top to the content's bottom to get the table's bottom
// inset: a bar top at 350 in a content 700 high gives 700 - 350 - 46 = 304.
constexpr CGFloat kPanelsBarOffset = 46;
constexpr CGFloat kPanelsInCallStatusBarHeight = 40;
constexpr double kEmojiPanelDuration = 0.25;
constexpr double kVersionTipDelay = 0.5;

}  // namespace

CGFloat ChatInputPanels::statusBarExtra() {
    return UIApplication::sharedApplication()->statusBarFrame().size.height == kPanelsInCallStatusBarHeight ? 20 : 0;
}

// Each call adds another dividing line to the bottom bar, even when there is no input bar to
// place, so one call per screen is enough.
void ChatInputPanels::placeInputBar(const Screen& screen) {
    if (const auto& bar = screen->inputToolBarView()) {
        bar->chatTextView()->setDelegate(screen);
        bar->setDelegate(screen);
        auto content = screen->contentView();
        const CGRect bottom = screen->chatBottomBarView()->frame();
        // With a content 600 high and a bottom bar of 50, the bar starts at 550, or at 600 - 50 -
        // 2 * 20 = 510 during a call.
        bar->setFrame(CGRectMake(bottom.origin.x, content->bounds().size.height - bottom.size.height - 2 * statusBarExtra(),
                                 UIScreen::mainScreen()->bounds().size.width, bottom.size.height));
        content->addSubview(bar);
        showVersionTip(screen);
    }
    auto line = alloc<UIView>();
    line->initWithFrame(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, 0.5));
    line->setBackgroundColor(UIColor::colorWithRed(236 / 255.0, 236 / 255.0, 236 / 255.0, 1));
    screen->chatBottomBarView()->addSubview(line);
}

void ChatInputPanels::showVersionTip(const Screen& screen) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    const std::string current = SystemUtil::getCurrentVersion();
    const auto stored = defaults->stringForKey(kChatAppVersionKey);
    // The numeric comparison reads runs of digits as numbers, so a stored 1.9 counts as older than
    // 1.10. An equal or newer stored version ends here.
    if (stored && NSString::compare(*stored, current, NSNumericSearch) != NSOrderedAscending) return;
    // Stored before the tip is due, so a tip dropped by the checks below is not tried again for
    // this version.
    defaults->setObject(Value(current), kChatAppVersionKey);
    defaults->synchronize();
    // Weak references: the wait must not keep a closed screen or its panels alive.
    std::weak_ptr<SPrivateChatViewController> weak = screen;
    std::weak_ptr<ChatInputPanels> panels = self<ChatInputPanels>();
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>(kVersionTipDelay * 1e9)), dispatch_get_main_queue(), [weak, panels] {
        auto me = weak.lock();
        auto owner = panels.lock();
        if (!me || !owner || !me->inputToolBarView() || !me->view()->window()) return;
        const auto state = me->appearState();
        // A screen that is on its way out can still have a window, so the window check alone would
        // let the tip appear over the next screen.
        if (state == UIViewController::AppearState::Disappearing || state == UIViewController::AppearState::Disappeared) return;
        auto label = alloc<UILabel>();
        label->initWithFrame(CGRectZero);
        label->setFont(UIFont::systemFontOfSize(15));
        label->setTextColor(UIColor::colorWithWhite(0.4, 1));
        label->setText("点击可以发送位置哦");
        label->sizeToFit();
        label->setFrame(CGRectMake(0, 0, label->frame().size.width, 20));
        auto popover = alloc<KLPopoverView>();
        popover->initWithContentView(label);
        popover->setPosition(KLPopoverView::kPositionAbove);
        popover->setShowArrow(true);
        popover->presentFromView(me->inputToolBarView()->locationBtn());
        owner->versionTip_ = popover;
    });
}

// Reaches only a tip already presented. One still waiting is not cancelled here; the checks in its
// delayed block stop it.
void ChatInputPanels::dismissVersionTip() {
    if (auto tip = versionTip_.lock()) tip->dismiss();
    versionTip_.reset();
}

// ---- Keyboard and panels ----

void ChatInputPanels::setTableBottomInset(const Screen& screen, CGFloat bottom) {
    const auto& table = screen->chatContentTableView();
    if (!table) return;
    UIEdgeInsets inset = table->contentInset();
    inset.top = tableInset_.top;
    inset.left = tableInset_.left;
    inset.right = tableInset_.right;
    // A bar lower than the offset would give a negative inset: 40 - 46 = -6 becomes 0.
    inset.bottom = std::max<CGFloat>(bottom, 0);
    table->setContentInset(inset);
}

void ChatInputPanels::moveInputBarTo(const Screen& screen, CGFloat y, double duration) {
    auto bar = screen->inputToolBarView();
    if (!bar) return;
    CGRect frame = bar->frame();
    frame.origin.y = y;
    // The fate ball keeps its place above the bar.
    auto ball = screen->fateBallView();
    UIView::animateWithDuration(duration, [bar, frame, ball] {
        bar->setFrame(frame);
        if (ball) {
            CGRect at = ball->frame();
            // The ball's top stays 74 points above the bar's: a bar at 350 puts it at 276.
            at.origin.y = frame.origin.y - 28 - 46;
            ball->setFrame(at);
        }
    });
}

void ChatInputPanels::keyboardWillShow(const Screen& screen, const std::shared_ptr<NSNotification>& notification) {
    const auto& bar = screen->inputToolBarView();
    if (!bar || !notification) return;
    // The panel is removed directly, because hideEmoji would also call exitSendState on the bar
    // while the user starts typing.
    if (emojiView_) {
        emojiView_->removeFromSuperview();
        emojiView_.reset();
    }
    const ValueDictionary& info = notification->userInfo();
    auto end = info[UIKeyboardFrameEndUserInfoKey].object<NSValue>();
    const CGFloat keyboard = end ? end->CGRectValue().size.height : 0;
    const double duration = info[UIKeyboardAnimationDurationUserInfoKey].doubleValue();
    const CGFloat height = screen->contentView()->bounds().size.height;
    // With a content of 700, a bar of 50 and a keyboard of 300, the bar's top goes to 350. A
    // notification without an end frame counts as a keyboard of height 0.
    const CGFloat y = height - (bar->frame().size.height + keyboard) - statusBarExtra();
    moveInputBarTo(screen, y, duration);
    setTableBottomInset(screen, height - y - kPanelsBarOffset);
    screen->scrollToBottomAnimated(false);
}

void ChatInputPanels::keyboardWillHide(const Screen& screen, const std::shared_ptr<NSNotification>& notification) {
    // showEmoji is placing the bar itself, so this one hide is skipped. Moving the bar here would
    // send it to the bottom while the panel comes up. The flag is cleared at once so that the next
    // hide works as usual.
    if (otherPanelShown_) {
        otherPanelShown_ = false;
        return;
    }
    const auto& bar = screen->inputToolBarView();
    if (!bar) return;
    const double duration = notification ? notification->userInfo()[UIKeyboardAnimationDurationUserInfoKey].doubleValue() : 0;
    const CGFloat barHeight = bar->frame().size.height;
    moveInputBarTo(screen, screen->contentView()->bounds().size.height - barHeight - statusBarExtra(), duration);
    setTableBottomInset(screen, barHeight - kPanelsBarOffset);
    screen->scrollToBottomAnimated(false);
}

void ChatInputPanels::showEmoji(const Screen& screen) {
    auto bar = screen->inputToolBarView();
    if (!bar) return;
    if (bar->isInputFirstResponder()) {
        // Set before the resign, since the hide handler may run inside that call. It is set only
        // when the input has focus; otherwise no hide would follow to clear it, and a later, real
        // one would be swallowed.
        otherPanelShown_ = true;
        bar->resignInputFirstResponder();
    }
    bar->readyToSendMessage();
    auto content = screen->contentView();
    const CGFloat height = content->bounds().size.height;
    const CGFloat width = content->bounds().size.width;
    constexpr CGFloat panelHeight = SPrivateChatViewController::kEmojiPanelHeight;
    if (!emojiView_) {
        emojiView_ = alloc<ZBEmojiView>();
        // Starts just below the content's bottom edge, so that the animation slides it up into
        // view.
        emojiView_->initWithFrame(CGRectMake(0, height, width, panelHeight));
        emojiView_->setDelegate(screen);
        content->addSubview(emojiView_);
    }
    auto panel = emojiView_;
    CGRect barFrame = bar->frame();
    barFrame.origin.y = height - (barFrame.size.height + panelHeight);
    UIView::animateWithDuration(kEmojiPanelDuration, 0, UIViewAnimationOptionCurveEaseIn,
                                [panel, bar, barFrame, height, width] {
                                    panel->setFrame(CGRectMake(0, height - panelHeight, width, panelHeight));
                                    bar->setFrame(barFrame);
                                },
                                nullptr);
    setTableBottomInset(screen, height - barFrame.origin.y - kPanelsBarOffset);
    screen->scrollToBottomAnimated(false);
}

void ChatInputPanels::hideEmoji(const Screen& screen, bool animated) {
    auto bar = screen->inputToolBarView();
    if (bar) bar->exitSendState();
    if (!emojiView_) return;
    auto panel = emojiView_;
    // Cleared before the animation, so toggleEmoji already sees the panel as hidden. The local
    // pointer, captured by the blocks, keeps the view alive until the completion removes it.
    emojiView_.reset();
    // Without animation the bar and the inset stay where they are; in toggleEmoji the keyboard
    // coming up then places them.
    if (!animated) {
        panel->removeFromSuperview();
        return;
    }
    const CGFloat height = screen->contentView()->bounds().size.height;
    CGRect barFrame = bar->frame();
    barFrame.origin.y = height - barFrame.size.height;
    UIView::animateWithDuration(
        kEmojiPanelDuration, 0, UIViewAnimationOptionCurveEaseIn,
        [panel, bar, barFrame, height] {
            CGRect frame = panel->frame();
            frame.origin.y = height;
            panel->setFrame(frame);
            bar->setFrame(barFrame);
        },
        [panel](bool) { panel->removeFromSuperview(); });
    setTableBottomInset(screen, barFrame.size.height - kPanelsBarOffset);
    screen->scrollToBottomAnimated(false);
}

void ChatInputPanels::toggleEmoji(const Screen& screen) {
    if (emojiView_) {
        hideEmoji(screen, false);
        if (const auto& bar = screen->inputToolBarView()) bar->chatTextView()->becomeFirstResponder();
    } else {
        showEmoji(screen);
    }
}

// ---- The text ----

void ChatInputPanels::textDidChange(const Screen& screen, const std::shared_ptr<GrowingTextView>& view) {
    // Text still being composed in an input method is not counted; the limit applies once it is
    // committed.
    if (view->hasMarkedText()) return;
    const std::string text = view->text();
    const auto bytes = platform::gb18030Length(text);
    constexpr std::size_t limit = SPrivateChatViewController::kInputLimitBytes;
    if (bytes <= limit) {
        lastAcceptedText_ = text;
    } else if (bytes == limit + 1) {
        // One byte over, so dropping the last character is enough: 1999 bytes plus a two-byte
        // character make 2001 and go back to 1999. It is the text's last character that goes, even
        // if the typing was in the middle.
        lastAcceptedText_ = KLChatInputToolbar::withoutLastCharacter(text);
        view->setText(lastAcceptedText_);
        return;
    } else {
        // Two or more bytes over, as after a long paste: the whole change is undone, back to the
        // last accepted text.
        view->setText(lastAcceptedText_);
        return;
    }
    if (const auto& bar = screen->inputToolBarView()) bar->readyToSendMessage();
}

void ChatInputPanels::textWillChangeHeight(const Screen& screen, const std::shared_ptr<GrowingTextView>& view, CGFloat oldHeight,
                                           CGFloat newHeight) {
    const auto& bar = screen->inputToolBarView();
    if (!bar) return;
    // Negative when the text grows: from 36 to 56 gives d = -20, so the bar's top rises by 20, its
    // height gains 20 and its bottom stays.
    const CGFloat d = oldHeight - newHeight;
    CGRect frame = bar->frame();
    frame.origin.y += d;
    frame.size.height -= d;
    bar->setFrame(frame);
    if (const auto& ball = screen->fateBallView()) {
        CGRect at = ball->frame();
        at.origin.y += d;
        ball->setFrame(at);
    }
    // With text the inset changes by the same difference. Once the text is empty it is worked out
    // afresh from the room left under the bar.
    if (view->hasText())
        setTableBottomInset(screen, screen->chatContentTableView()->contentInset().bottom - d);
    else
        setTableBottomInset(screen, screen->contentView()->bounds().size.height - frame.origin.y - frame.size.height);
    screen->scrollToBottomAnimated(false);
}
